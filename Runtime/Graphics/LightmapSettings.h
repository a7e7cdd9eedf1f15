#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <utility>
#include <vector>

class Texture2D;

// One lightmap of a scene: its texture and the indirect one (either may be missing).
struct LightmapData
{
    DECLARE_SERIALIZE(LightmapData)

    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
};

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

// The per-level list of lightmap textures; a renderer's lightmap index selects an entry.
class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(LightmapSettings)
public:
    typedef std::vector<LightmapData> LightmapArray;
    // Device texture IDs of (lightmap, indirect lightmap), 0 where missing.
    typedef std::pair<int, int> TexturePair;
    enum
    {
        // Renderer indices are bytes and 254 and 255 mean no lightmap.
        kMaxLightmaps = 254
    };

    LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;

    const LightmapArray& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const LightmapArray& lightmaps);
    // Appends up to the limit; the excess is dropped with a logged error.
    void AppendLightmaps(const LightmapArray& lightmaps);
    // The texture IDs again from the list.
    void Rebuild();

    const std::vector<TexturePair>& GetTextureIDs() const { return m_TextureIDs; }
    // The entry's texture IDs, or (0, 0) past the table.
    TexturePair GetLightmapPair(int index) const;

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

private:
    std::vector<TexturePair> m_TextureIDs;
    LightmapArray m_Lightmaps;
    int m_LightmapsMode;
    bool m_UseDualLightmapsInForward;
};

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

// The current level's lightmap settings, or null.
LightmapSettings* GetLightmapSettingsPtr();
