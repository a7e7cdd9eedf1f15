/*
 * These tests pin down the stored binary form of PlayerSettings from both sides. One writes a
 * fresh object and compares the bytes with its defaults, one checks the names and types of the
 * stored fields, and two read hand-built bytes and look at the members. StoredPlayerSettings
 * builds the input for the reading tests and also the expected output when the settings are
 * written back. A change to the order, type or default of a stored field therefore has to be made
 * in several places here at once.
 */
#include "Runtime/Misc/PlayerSettings.h"
#include "SettingsTestSupport.h"

namespace
{
// A stored form of version 2 with every field away from its default; the aspect ratios
// are given in stored order.
StoredBytes StoredPlayerSettings(const bool (&ratios)[5], const std::string& unusedText = "dropped", bool unusedFlag = true)
{
    // Only values are appended, without names, so the order of these calls alone decides which
    // field receives which value. It must match the list in StoredFieldsAreNamedInStoredOrder.
    StoredBytes b;
    b.Bool(true).Align();                    // AndroidProfiler
    // Four different numbers, so that two swapped fields would show up when read back. The
    // defaults are 0, 2, 1 and 0.
    b.Int(3).Int(1).Int(4).Int(2).Align();   // orientation, device, platform, resolution
    b.String("Studio").String("Puzzle").String(unusedText);
    b.Int(480).Int(320).Int(800).Int(600);   // default and web sizes
    // Both are 1 by default. In the row of flags below, the player log is the one stored as false,
    // because it alone is true by default.
    b.Int(2).Int(0);                         // rendering path, resolution dialog
    // full screen, alpha in dashboard, run in background, single screen, unused,
    // override music, player log
    b.Bool(true).Bool(true).Bool(true).Bool(true).Bool(unusedFlag).Bool(true).Bool(false).Align();
    // The flags go out as 4:3, 5:4, 16:10, 16:9, Others, so {true, false, true, false, false}
    // supports 4:3 and 16:10.
    for (bool ratio : ratios)
        b.Bool(ratio);
    // The closing padding counts towards the size that the tests compare with the result of
    // ReadStored.
    return b.Align();
}

class PlayerSettingsTest : public SettingsTest
{
};
}

TEST_F(PlayerSettingsTest, FreshSettingsHoldTheDefaults)
{
    PlayerSettings& settings = MakeManager<PlayerSettings>(kPlayerSettingsIndex);
    // Creating the object under its manager index is what makes both global accessors return it.
    // The other tests use Make, as they never go through the accessors.
    EXPECT_EQ(&settings, GetPlayerSettingsPtr());
    EXPECT_EQ(&settings, &GetPlayerSettings());
    // The whole byte sequence is compared, so an added, missing or moved field fails as well as a
    // changed default.
    EXPECT_EQ((StoredBytes()
                   .Bool(false).Align()
                   .Int(0).Int(2).Int(1).Int(0).Align()
                   .String("").String("").String("")
                   .Int(1024).Int(768).Int(600).Int(450).Int(1).Int(1)
                   .Bool(false).Bool(false).Bool(false).Bool(false).Bool(false).Bool(false).Bool(true).Align()
                   .Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Align()
                   .Bytes()),
              WriteStored(settings));
    EXPECT_EQ("", settings.GetAbsoluteURL());
    EXPECT_EQ("", settings.GetSrcValue());
}

TEST_F(PlayerSettingsTest, StoredFieldsAreNamedInStoredOrder)
{
    PlayerSettings& settings = Make<PlayerSettings>();
    // "Override IPod Music" is the stored name of the member overrideIPodMusic. The unused text
    // and flag keep their places in the form, though their values are not kept on reading.
    EXPECT_EQ((std::vector<std::string>{
                  "AndroidProfiler:bool", "defaultScreenOrientation:SInt32", "targetDevice:SInt32", "targetPlatform:SInt32",
                  "targetResolution:SInt32", "companyName:string", "productName:string", "unusedText:string",
                  "defaultScreenWidth:SInt32", "defaultScreenHeight:SInt32", "defaultScreenWidthWeb:SInt32",
                  "defaultScreenHeightWeb:SInt32", "m_RenderingPath:SInt32", "displayResolutionDialog:SInt32",
                  "defaultIsFullScreen:bool", "useAlphaInDashboard:bool", "runInBackground:bool",
                  "captureSingleScreen:bool", "unusedFlag:bool", "Override IPod Music:bool", "usePlayerLog:bool",
                  "m_SupportedAspectRatios:AspectRatios"}),
              StoredFieldNames(settings));
    // The list above shows the aspect ratios as a single entry, so the names inside it are checked
    // through the type tree.
    TypeTreeNode tree;
    GenerateTypeTree(settings, &tree);
    const TypeTreeNode* ratios = tree.FindChild("m_SupportedAspectRatios");
    ASSERT_NE(nullptr, ratios);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : ratios->m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ((std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}), names);
}

TEST_F(PlayerSettingsTest, StoredSettingsAreReadIntoTheirFields)
{
    PlayerSettings& settings = Make<PlayerSettings>();
    const StoredBytes stored = StoredPlayerSettings({true, false, true, false, false});
    // The size must match exactly: a read that stops early or skips a field would make the checks
    // below meaningless, hence the ASSERT.
    ASSERT_EQ(stored.Bytes().size(), ReadStored(settings, stored.Bytes()));
    EXPECT_TRUE(settings.androidProfiler);
    EXPECT_EQ(3, settings.defaultScreenOrientation);
    EXPECT_EQ(1, settings.targetDevice);
    EXPECT_EQ(4, settings.targetPlatform);
    EXPECT_EQ(2, settings.targetResolution);
    EXPECT_EQ("Studio", settings.companyName);
    EXPECT_EQ("Puzzle", settings.productName);
    EXPECT_EQ(480, settings.defaultScreenWidth);
    EXPECT_EQ(320, settings.defaultScreenHeight);
    EXPECT_EQ(800, settings.defaultScreenWidthWeb);
    EXPECT_EQ(600, settings.defaultScreenHeightWeb);
    EXPECT_EQ(2, settings.m_RenderingPath);
    EXPECT_EQ(0, settings.displayResolutionDialog);
    EXPECT_TRUE(settings.defaultIsFullScreen && settings.useAlphaInDashboard && settings.runInBackground &&
                settings.captureSingleScreen && settings.overrideIPodMusic);
    EXPECT_FALSE(settings.usePlayerLog);
    const AspectRatios& ratios = settings.m_SupportedAspectRatios;
    EXPECT_TRUE(ratios.ratio4x3);
    EXPECT_FALSE(ratios.ratio5x4);
    EXPECT_TRUE(ratios.ratio16x10);
    EXPECT_FALSE(ratios.ratio16x9);
    EXPECT_FALSE(ratios.others);
}

TEST_F(PlayerSettingsTest, AspectRatiosAllFalseReadBackAllFalseWithOthersLastStored)
{
    PlayerSettings& settings = Make<PlayerSettings>();
    // Only the last stored flag set: it is "Others", which leads in memory.
    const StoredBytes onlyOthers = StoredPlayerSettings({false, false, false, false, true});
    // Were the flags read in memory order, others would take the first stored flag, which is false
    // here.
    ASSERT_EQ(onlyOthers.Bytes().size(), ReadStored(settings, onlyOthers.Bytes()));
    EXPECT_TRUE(settings.m_SupportedAspectRatios.others);
    EXPECT_FALSE(settings.m_SupportedAspectRatios.ratio4x3 || settings.m_SupportedAspectRatios.ratio16x9);

    // The same object is read a second time. Its others flag is still true from the first read, so
    // the check shows that stored false values overwrite what was there and do not fall back to
    // the default of all true.
    const StoredBytes none = StoredPlayerSettings({false, false, false, false, false});
    ASSERT_EQ(none.Bytes().size(), ReadStored(settings, none.Bytes()));
    const AspectRatios& ratios = settings.m_SupportedAspectRatios;
    EXPECT_FALSE(ratios.others || ratios.ratio4x3 || ratios.ratio5x4 || ratios.ratio16x10 || ratios.ratio16x9);

    // Written back, the form is the stored one with the unused values at their defaults.
    EXPECT_EQ(StoredPlayerSettings({false, false, false, false, false}, "", false).Bytes(), WriteStored(settings));
}
