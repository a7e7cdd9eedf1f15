/*
 * Checks the quality settings object from its reset values through range clamping, saving and
 * loading of the chosen level, and the effects of switching levels. The fixture points the
 * preferences at a temporary folder and supplies a fresh settings object and screen manager to
 * each test. Choosing a level also changes static texture state, which the fixture puts back
 * afterwards. Changes of the screen resolution are seen as a pending request on the screen
 * manager.
 */
#include "Runtime/Graphics/QualitySettings.h"
#include "Common/StoredFormTestSupport.h"
#include "Common/TemporaryFolder.h"
#include "Host/HostUserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/ScreenManager.h"
#include "Common/LinkedClasses.h"

#include <gtest/gtest.h>

// The quality levels: their reset values, the clamps after loading, the level kept in
// the player preferences, and what applying a level changes.
namespace
{
class QualitySettingsTest : public ::testing::Test
{
protected:
    // The environment is redirected by the member initializer before the defaults are reset in the
    // body, so the reset already happens with the test's own folder in place.
    QualitySettingsTest() : m_Home("TOLVU_HOME", m_Folder.Path().c_str()) { HostResetStandardUserDefaults(); }
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        quality = static_cast<QualitySettings*>(Object::CreateByClassID(ClassID(QualitySettings)));
        SetScreenManager(new ScreenManager());
    }
    void TearDown() override
    {
        DestroySingleObject(quality);
        ReleaseScreenManager();
        // Anisotropy and the mip limit are static on Texture and outlive the settings object, so
        // values left by one test would leak into the next.
        Texture::SetAnisotropicFiltering(1);
        Texture::SetMasterTextureLimit(0);
        HostResetStandardUserDefaults();
    }

    // Members are built in declaration order and m_Home needs the folder's path, so the folder has
    // to be declared first.
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Home;
    QualitySettings* quality = nullptr;
};

TEST_F(QualitySettingsTest, ResetGivesTheSixLevels)
{
    EXPECT_EQ(ClassID(QualitySettings), 47);
    EXPECT_EQ(quality->GetCurrentLevel(), 3);
    EXPECT_EQ(quality->GetDefaultMobileQuality(), 3);
    // pixel lights, shadows, resolution, cascades, distance, weights, texture, aniso, AA, vbl
    const struct
    {
        int lights, shadows, resolution, cascades;
        float distance;
        int weights, texture, aniso, aa;
        bool vbl, softParticles, softVegetation;
    } expected[6] = {{0, 0, 0, 1, 30, 1, 1, 0, 0, false, false, false}, {0, 0, 0, 1, 30, 2, 0, 0, 0, false, false, false},
                     {1, 1, 0, 1, 30, 2, 0, 1, 0, false, false, false}, {2, 2, 1, 2, 100, 2, 0, 1, 0, true, false, true},
                     {3, 2, 2, 2, 150, 4, 0, 2, 2, true, true, true},    {4, 2, 2, 4, 300, 4, 0, 2, 2, true, true, true}};
    // The rows follow the level index, so row 3 describes the level that is current after a reset.
    for (int level = 0; level < 6; ++level)
    {
        const QualitySetting& s = quality->GetLevel(level);
        SCOPED_TRACE(level);
        EXPECT_EQ(s.pixelLightCount, expected[level].lights);
        EXPECT_EQ(s.shadows, expected[level].shadows);
        EXPECT_EQ(s.shadowResolution, expected[level].resolution);
        EXPECT_EQ(s.shadowCascades, expected[level].cascades);
        EXPECT_EQ(s.shadowDistance, expected[level].distance);
        EXPECT_EQ(s.blendWeights, expected[level].weights);
        EXPECT_EQ(s.textureQuality, expected[level].texture);
        EXPECT_EQ(s.anisotropicTextures, expected[level].aniso);
        EXPECT_EQ(s.antiAliasing, expected[level].aa);
        EXPECT_EQ(s.syncToVBL, expected[level].vbl);
        EXPECT_EQ(s.softParticles, expected[level].softParticles);
        EXPECT_EQ(s.softVegetation, expected[level].softVegetation);
    }
}

TEST_F(QualitySettingsTest, LoadedValuesAreHeldToTheirRanges)
{
    // This is a reference into the settings object, so the bad values go straight in without any
    // setter, and the corrected ones can be read through the same name.
    QualitySetting& good = quality->GetLevel(3);
    // Three lies between the accepted counts 2 and 4 and must come down to 2. The other clamped
    // fields move to the nearer end of their range, for example 7 to 3 and -2 to 0.
    good.shadowCascades = 3;
    good.blendWeights = 0;
    good.textureQuality = 7;
    good.pixelLightCount = -2;
    good.shadows = 5;
    good.shadowDistance = -1.0f;
    good.anisotropicTextures = -1;
    good.antiAliasing = 9;
    quality->CheckConsistency();
    EXPECT_EQ(good.shadowCascades, 2);
    EXPECT_EQ(good.blendWeights, 1);
    EXPECT_EQ(good.textureQuality, 3);
    EXPECT_EQ(good.pixelLightCount, 0);
    EXPECT_EQ(good.shadows, 2);
    EXPECT_EQ(good.shadowDistance, 0.0f);
    EXPECT_EQ(good.anisotropicTextures, 0);
    EXPECT_EQ(good.antiAliasing, 9);  // left alone
}

TEST_F(QualitySettingsTest, TheChosenLevelIsClampedStoredAndReadBackAtStart)
{
    // There are six levels, so 9 is held to the last index, 5. The preference must receive the
    // clamped 5 and not the 9 that was asked for.
    quality->SetCurrentLevel(9, false);
    EXPECT_EQ(quality->GetCurrentLevel(), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("TolvuGraphicsQuality", -1), 5);
    // Fantastic: forced anisotropy, no texture limit.
    EXPECT_EQ(Texture::GetAnisotropicFiltering(), 2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 0);

    // A stored 9 is clamped when read at start.
    PlayerPrefs::SetInt("TolvuGraphicsQuality", 9);
    // A second object plays the part of the next start: it has had no level set, so the 5 it
    // reports can come only from the stored value.
    QualitySettings* next = static_cast<QualitySettings*>(Object::CreateByClassID(ClassID(QualitySettings)));
    next->Awake(kDidLoadFromDisk);
    EXPECT_EQ(next->GetCurrentLevel(), 5);
    // Waking the same object again must read the preference afresh, or it would stay at 5.
    PlayerPrefs::SetInt("TolvuGraphicsQuality", 0);
    next->Awake(kDidLoadFromDisk);
    EXPECT_EQ(next->GetCurrentLevel(), 0);
    // Fastest leaves out the largest mip level and switches anisotropy off.
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_EQ(Texture::GetAnisotropicFiltering(), 0);
    DestroySingleObject(next);
}

TEST_F(QualitySettingsTest, WithoutAStoredLevelTheMobileDefaultIsUsed)
{
    // With the key gone, Awake has no stored level to take, so the result has to come from the
    // mobile default, which is 3 after a reset.
    PlayerPrefs::DeleteKey("TolvuGraphicsQuality");
    quality->SetCurrentLevel(3, false);
    quality->Awake(kDidLoadFromDisk);
    EXPECT_EQ(quality->GetCurrentLevel(), 3);
    EXPECT_EQ(Texture::GetAnisotropicFiltering(), 1);
}

TEST_F(QualitySettingsTest, ExpensiveChangesReapplyTheResolutionOnlyWhenAAOrVBlankDiffer)
{
    ScreenManager& screen = GetScreenManager();
    // Levels 3 and 4 both sync to the vertical blank, so anti-aliasing is the difference that asks
    // for the resolution again.
    quality->SetCurrentLevel(4, true);  // Good -> Beautiful: anti-aliasing 0 -> 2
    EXPECT_TRUE(screen.HasPendingResolution());
    // The new manager starts with no request pending. The name screen still refers to the replaced
    // one, so the checks from here on fetch the current manager.
    SetScreenManager(new ScreenManager());
    quality->SetCurrentLevel(5, true);  // Beautiful -> Fantastic: both alike
    EXPECT_FALSE(GetScreenManager().HasPendingResolution());
    // Level 0 differs from level 5 in both anti-aliasing and vertical sync, but with false as
    // second argument the expensive changes are left out and nothing is pending.
    quality->SetCurrentLevel(0, false);
    EXPECT_FALSE(GetScreenManager().HasPendingResolution());
}

TEST_F(QualitySettingsTest, ScriptSettersHoldTheirValues)
{
    // Each pair is the value given and the value kept: 0 rises to 1, 3 drops to 2 and 9 is held at
    // 4.
    const int cascades[][2] = {{0, 1}, {3, 2}, {4, 4}, {9, 4}, {2, 2}};
    for (const auto& c : cascades)
    {
        quality->SetShadowCascades(c[0]);
        EXPECT_EQ(quality->GetCurrent().shadowCascades, c[1]) << c[0];
    }
    quality->SetShadowDistance(-5.0f);
    EXPECT_EQ(quality->GetCurrent().shadowDistance, 0.0f);
    // Unlike the distance setter, this one keeps a negative value. It is CheckConsistency that
    // raises the count to 0.
    quality->SetPixelLightCount(-3);
    EXPECT_EQ(quality->GetCurrent().pixelLightCount, -3);
}
}
