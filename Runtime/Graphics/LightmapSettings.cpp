/*
 * Keeps the scene's lightmap list together with a table of device texture IDs, so that a lookup by
 * lightmap index need not touch the texture objects. The list is serialized and the table is not,
 * so Awake, SetLightmaps and AppendLightmaps each end in Rebuild, which derives the table afresh.
 * Code that changes the list must do the same, or GetLightmapPair answers from the old one.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

LightmapSettings::LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_LightmapsMode(1), m_UseDualLightmapsInForward(false)
{
}

void LightmapSettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    Rebuild();
}

void LightmapSettings::Rebuild()
{
    // All entries start at (0, 0), so a missing texture keeps its 0 and table index i still
    // matches list index i.
    m_TextureIDs.assign(m_Lightmaps.size(), TexturePair(0, 0));
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        if (Texture2D* lightmap = m_Lightmaps[i].m_Lightmap)
            m_TextureIDs[i].first = lightmap->GetTextureID();
        if (Texture2D* indirect = m_Lightmaps[i].m_IndirectLightmap)
            m_TextureIDs[i].second = indirect->GetTextureID();
    }
}

void LightmapSettings::SetLightmaps(const LightmapArray& lightmaps)
{
    m_Lightmaps = lightmaps;
    Rebuild();
}

void LightmapSettings::AppendLightmaps(const LightmapArray& lightmaps)
{
    const size_t current = m_Lightmaps.size();
    size_t count = lightmaps.size();
    if (current + count > size_t(kMaxLightmaps))
    {
        // The comparison keeps the unsigned subtraction from wrapping when the list is already at
        // or over the limit. With 250 present and 10 offered, 4 are taken.
        const size_t allowed = current < size_t(kMaxLightmaps) ? size_t(kMaxLightmaps) - current : 0;
        char message[320];
        snprintf(message, sizeof(message),
                 "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i "
                 "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                 int(count), int(kMaxLightmaps), int(allowed));
        ErrorString(message);
        count = allowed;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + count);
    Rebuild();
}

LightmapSettings::TexturePair LightmapSettings::GetLightmapPair(int index) const
{
    // As unsigned, a negative index becomes a huge number, so one comparison rejects both ends.
    if (unsigned(index) < m_TextureIDs.size())
        return m_TextureIDs[index];
    return TexturePair(0, 0);
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return dynamic_pptr_cast<LightmapSettings>(GetGlobalManagerPtr(kLightmapSettingsIndex));
}

IMPLEMENT_CLASS(LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
