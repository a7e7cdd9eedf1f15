/*
 * Fills, checks and applies the table of quality levels, with m_EditorQuality as the index of the
 * row in force. Reset supplies the built-in rows, CheckConsistency brings values back into range,
 * and Awake lets the player's stored choice replace the index. Awake and SetCurrentLevel both end
 * in ApplySettings, which reads the row through GetCurrent, so the index must be set before that
 * call.
 */
#include "Runtime/Graphics/QualitySettings.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>

namespace
{
// 1, 2 or 4: 3 becomes 2, others are held to 1 .. 4.
int ClampOneTwoFour(int value)
{
    // After the clamp, 3 is the one value left that is not a power of two: 0 gives 1, 3 gives 2, 9
    // gives 4.
    value = std::clamp(value, 1, 4);
    return value == 3 ? 2 : value;
}

// Filled by position, so the columns follow the member order of QualitySetting, where syncToVBL
// comes before softParticles although Transfer handles it last.
const QualitySetting kResetLevels[QualitySettings::kLevelCount] = {
    {0, 0, 0, 1, 30.0f, 1, 1, 0, 0, false, false, false},
    {0, 0, 0, 1, 30.0f, 2, 0, 0, 0, false, false, false},
    {1, 1, 0, 1, 30.0f, 2, 0, 1, 0, false, false, false},
    {2, 2, 1, 2, 100.0f, 2, 0, 1, 0, true, false, true},
    {3, 2, 2, 2, 150.0f, 4, 0, 2, 2, true, true, true},
    {4, 2, 2, 4, 300.0f, 4, 0, 2, 2, true, true, true},
};
}

const char* const QualitySettings::kPreferenceKey = "TolvuGraphicsQuality";

QualitySettings::QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    Reset();
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_DefaultStandaloneQuality = m_DefaultWebPlayerQuality = m_DefaultMobileQuality = m_EditorQuality = 3;
    std::copy(std::begin(kResetLevels), std::end(kResetLevels), m_Levels);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    for (QualitySetting& level : m_Levels)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = std::clamp(level.shadows, 0, 2);
        level.shadowResolution = std::clamp(level.shadowResolution, 0, 2);
        level.shadowCascades = ClampOneTwoFour(level.shadowCascades);
        level.shadowDistance = std::max(level.shadowDistance, 0.0f);
        level.blendWeights = ClampOneTwoFour(level.blendWeights);
        level.textureQuality = std::clamp(level.textureQuality, 0, 3);
        level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 3);
    }
    // GetCurrent and the setters index m_Levels with this value unchecked; one outside 0 .. 5
    // would reach past the array.
    m_EditorQuality = std::clamp(m_EditorQuality, 0, kLevelCount - 1);
}

void QualitySettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    m_EditorQuality = std::clamp(PlayerPrefs::GetInt(kPreferenceKey, m_EditorQuality), 0, kLevelCount - 1);
    // With no previous level and no expensive changes, the textures get their settings but the
    // screen is left alone.
    ApplySettings(-1, false);
}

void QualitySettings::SetCurrentLevel(int level, bool applyExpensiveChanges)
{
    level = std::clamp(level, 0, kLevelCount - 1);
    if (level == m_EditorQuality)
        return;
    // Kept before the index is overwritten, because ApplySettings compares the old row with the
    // new one.
    const int previous = m_EditorQuality;
    m_EditorQuality = level;
    PlayerPrefs::SetInt(kPreferenceKey, level);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previousLevel, bool applyExpensiveChanges)
{
    const QualitySetting& current = GetCurrent();
    Texture::SetAnisotropicFiltering(current.anisotropicTextures);
    Texture::SetMasterTextureLimit(current.textureQuality);
    if (!applyExpensiveChanges)
        return;
    // A previousLevel outside the table, such as -1, leaves nothing to compare, so the request
    // goes out. In the built-in rows, going from 1 to 2 changes neither value and stops here,
    // while 2 to 3 turns syncToVBL on and reaches the screen.
    if (previousLevel >= 0 && previousLevel < kLevelCount)
    {
        const QualitySetting& previous = m_Levels[previousLevel];
        if (previous.antiAliasing == current.antiAliasing && previous.syncToVBL == current.syncToVBL)
            return;
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(screen->GetWidth(), screen->GetHeight(), screen->IsFullScreen(),
                                  screen->GetCurrentResolution().refreshRate);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    // Changes the row itself, so the value is still there when the player leaves this level and
    // comes back.
    m_Levels[m_EditorQuality].shadowCascades = ClampOneTwoFour(cascades);
}

void QualitySettings::SetShadowDistance(float distance)
{
    m_Levels[m_EditorQuality].shadowDistance = std::max(distance, 0.0f);
}

QualitySettings& GetQualitySettings()
{
    return GetManagerFromContext<QualitySettings>(kQualitySettingsIndex);
}

QualitySettings* GetQualitySettingsPtr()
{
    return GetManagerPtrFromContext<QualitySettings>(kQualitySettingsIndex);
}

IMPLEMENT_CLASS(QualitySettings)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
