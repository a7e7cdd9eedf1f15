#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

// One graphics quality level's settings.
struct QualitySetting
{
    DECLARE_SERIALIZE_NO_PPTR(QualitySetting)

    int pixelLightCount;
    int shadows;
    int shadowResolution;
    int shadowCascades;
    float shadowDistance;
    int blendWeights;
    int textureQuality;       // master texture limit
    int anisotropicTextures;  // 0 disable, 1 enable, 2 force enable
    int antiAliasing;
    bool syncToVBL;
    bool softParticles;
    bool softVegetation;
};

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pixelLightCount, "pixelLightCount", 2048);
    transfer.Transfer(shadows, "shadows", 2048);
    transfer.Transfer(shadowResolution, "shadowResolution", 2048);
    transfer.Transfer(shadowCascades, "shadowCascades", 2048);
    transfer.Transfer(shadowDistance, "shadowDistance", 2048);
    transfer.Transfer(blendWeights, "blendWeights", 2048);
    transfer.Transfer(textureQuality, "textureQuality", 2048);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 2048);
    transfer.Transfer(antiAliasing, "antiAliasing", 2048);
    transfer.Transfer(softParticles, "softParticles", 2048);
    transfer.Transfer(softVegetation, "softVegetation", 2049);
    transfer.Transfer(syncToVBL, "syncToVBL", 2048);
    transfer.Align();
}

// The six graphics quality levels, "Fastest" to "Fantastic", and the current one, which
// the player preferences keep across runs. Applying a level hands its anisotropic
// filtering and texture limit to the textures; with expensive changes, a different
// anti-aliasing or vertical-blank setting makes the screen apply its resolution again.
class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(QualitySettings)
public:
    enum
    {
        kLevelCount = 6
    };
    static const char* const kPreferenceKey;

    QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    // The current level from the preferences (the stored default when none), applied.
    void Awake(int awakeMode) override;

    int GetCurrentLevel() const { return m_EditorQuality; }
    const QualitySetting& GetCurrent() const { return m_Levels[m_EditorQuality]; }
    QualitySetting& GetLevel(int level) { return m_Levels[level]; }
    int GetDefaultMobileQuality() const { return m_DefaultMobileQuality; }

    // Held to 0 .. 5; a new level is stored in the preferences and applied.
    void SetCurrentLevel(int level, bool applyExpensiveChanges);
    void ApplySettings(int previousLevel, bool applyExpensiveChanges);

    void SetPixelLightCount(int count) { m_Levels[m_EditorQuality].pixelLightCount = count; }
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetSoftVegetation(bool soft) { m_Levels[m_EditorQuality].softVegetation = soft; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int m_DefaultStandaloneQuality;
    int m_DefaultWebPlayerQuality;
    int m_DefaultMobileQuality;
    int m_EditorQuality;  // also the current level at run time
    QualitySetting m_Levels[kLevelCount];
};

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", 2048);
    transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", 2048);
    transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality", 2048);
    transfer.Transfer(m_EditorQuality, "m_EditorQuality", 2048);
    static const char* const kNames[kLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    for (int i = 0; i < kLevelCount; ++i)
        transfer.Transfer(m_Levels[i], kNames[i], 2048);
    if constexpr (TransferFunction::IsReading())
        m_EditorQuality = m_DefaultMobileQuality;
}

QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
