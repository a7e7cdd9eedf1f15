/*
 * Checks BuildSettings mostly through its stored bytes: StoredSettings builds them field by field,
 * and Loaded reads them into a manager and wakes it. The tests then query levels, flags and
 * version, or write the object out and compare the bytes. Waking has to follow reading, since an
 * empty level list is turned into one level only then.
 */
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/StringUtility.h"
#include "SettingsTestSupport.h"

namespace
{
// The stored form of version 2: levels, eight switches, padding, version, a text.
StoredBytes StoredSettings(const std::vector<std::string>& levels, const std::string& version)
{
    StoredBytes b;
    // The number of levels comes first, then the strings; an empty list is just the number 0.
    b.Int(int32_t(levels.size()));
    for (const std::string& level : levels)
        b.String(level);
    // hasRenderTexture, unused, unused, unused, hasShadows, unused, batching, debug
    b.Bool(false).Bool(false).Bool(true).Bool(false).Bool(true).Bool(false).Bool(false).Bool(true).Align();
    // The last text belongs to an unused field. Its content shows whether it is kept: it is not,
    // and writing puts an empty string in its place.
    b.String(version).String("dropped");
    return b;
}

class BuildSettingsTest : public SettingsTest
{
protected:
    BuildSettings& Loaded(const std::vector<std::string>& levels, const std::string& version = "2.5.1")
    {
        BuildSettings& settings = MakeManager<BuildSettings>(kBuildSettingsIndex);
        const StoredBytes stored = StoredSettings(levels, version);
        // The read must use up all the bytes. A field too many or too few would show here as a
        // different length.
        EXPECT_EQ(stored.Bytes().size(), ReadStored(settings, stored.Bytes()));
        settings.Awake(kDidLoadFromDisk);
        return settings;
    }
};
}

TEST_F(BuildSettingsTest, FreshSettingsHoldTheDefaultsAndOneLevelInMainData)
{
    BuildSettings& settings = MakeManager<BuildSettings>(kBuildSettingsIndex);
    EXPECT_EQ(&settings, GetBuildSettingsPtr());
    EXPECT_EQ(&settings, &GetBuildSettings());
    EXPECT_TRUE(settings.hasRenderTexture && settings.hasShadows && settings.enableDynamicBatching &&
                settings.isDebugBuild);
    EXPECT_EQ("1.6.0", settings.GetVersion());
    EXPECT_EQ(int(VersionStringToNumber("1.6.0")), settings.GetNumericVersion());

    // The object has no level until it is woken, and then it has one with an empty path. The fresh
    // object written at the end of this test was never woken, so its level count is 0.
    settings.Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(1, settings.GetLevelCount());
    EXPECT_EQ("", settings.GetLevelPathName(0));
    EXPECT_EQ(std::vector<std::string>{"mainData"}, settings.GetLevelFileNames());

    // The defaults are what a fresh object stores; the unused switches keep theirs.
    EXPECT_EQ(StoredBytes()
                  .Int(0)
                  .Bool(true).Bool(true).Bool(false).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Align()
                  .String("1.6.0")
                  .String("")
                  .Bytes(),
              WriteStored(Make<BuildSettings>()));
}

TEST_F(BuildSettingsTest, StoredFieldsAreNamedInStoredOrder)
{
    // The order of the names is the order of the bytes, so moving a field changes the stored form.
    EXPECT_EQ((std::vector<std::string>{"levels:vector", "hasRenderTexture:bool", "unusedFlag1:bool",
                                        "unusedFlag2:bool", "unusedFlag3:bool", "hasShadows:bool",
                                        "unusedFlag4:bool", "enableDynamicBatching:bool", "isDebugBuild:bool",
                                        "m_Version:string", "unusedText:string"}),
              StoredFieldNames(Make<BuildSettings>()));
}

TEST_F(BuildSettingsTest, LoadedSettingsNameTheLevelFilesAndAnswerTheFlagsAndVersion)
{
    BuildSettings& settings = Loaded({"Assets/Intro.scene", "Assets/Levels/Chapter1.scene", "Chapter2"});
    // The first level lives in mainData, and the level at index n after it in level(n - 1), so
    // index 2 gives level1. Index 3 is past the end and gives an empty name.
    EXPECT_EQ((std::vector<std::string>{"mainData", "level0", "level1"}), settings.GetLevelFileNames());
    EXPECT_EQ("level1", settings.GetLevelFileName(2));
    EXPECT_EQ("", settings.GetLevelFileName(3));
    EXPECT_FALSE(settings.hasRenderTexture);
    EXPECT_TRUE(settings.hasShadows);
    EXPECT_FALSE(settings.enableDynamicBatching);
    EXPECT_TRUE(settings.isDebugBuild);
    EXPECT_EQ("2.5.1", settings.GetVersion());
    EXPECT_EQ(int(VersionStringToNumber("2.5.1")), settings.GetNumericVersion());
    // The number must follow the loaded text and not stay at that of the default 1.6.0.
    EXPECT_NE(int(VersionStringToNumber("1.6.0")), settings.GetNumericVersion());

    // The level names drop folders and extensions; the lookup ignores letter case.
    EXPECT_EQ("Chapter1", settings.GetLevelName(1));
    EXPECT_EQ("Chapter2", settings.GetLevelName(2));
    EXPECT_EQ(1, settings.GetLevelIndexByName("chapter1"));
    EXPECT_EQ(0, settings.GetLevelIndexByName("INTRO"));
    // The comparison uses names without their extension, so a name that includes it matches
    // nothing.
    EXPECT_EQ(-1, settings.GetLevelIndexByName("Chapter1.scene"));
    EXPECT_EQ(-1, settings.GetLevelIndexByName("Chapter3"));
}

TEST_F(BuildSettingsTest, LevelQueriesOutsideTheListAnswerNothing)
{
    BuildSettings& settings = Loaded({"Assets/A.scene", "Assets/B.scene"});
    // With two levels, index 2 is the first one past the end.
    for (int index : {-1, 2, 1000})
    {
        EXPECT_EQ("", settings.GetLevelPathName(index)) << index;
        EXPECT_EQ("", settings.GetLevelName(index)) << index;
    }
    EXPECT_EQ("Assets/B.scene", settings.GetLevelPathName(1));
}

TEST_F(BuildSettingsTest, TheFirstOfTwoLevelsWithOneNameIsFound)
{
    BuildSettings& settings = Loaded({"Assets/Start.scene", "Assets/One/Same.scene", "Assets/Two/same.scene"});
    // Without regard to case, the name fits the levels at 1 and 2; the lower index wins.
    EXPECT_EQ(1, settings.GetLevelIndexByName("SAME"));
}

TEST_F(BuildSettingsTest, AnEmptyStoredLevelListBecomesOneLevelInMainData)
{
    BuildSettings& settings = Loaded({});
    EXPECT_EQ(1, settings.GetLevelCount());
    EXPECT_EQ("", settings.GetLevelPathName(0));
    EXPECT_EQ("mainData", settings.GetLevelFileName(0));
}

TEST_F(BuildSettingsTest, WritingKeepsTheStoredFieldsAndGivesTheUnusedOnesTheirDefaults)
{
    BuildSettings& settings = Loaded({"Assets/A.scene", "B"}, "3.0.0f4");
    StoredBytes expected;
    expected.Int(2).String("Assets/A.scene").String("B");
    // The four used flags come back as loaded: false, true, false, true for render texture,
    // shadows, batching and debug. The unused ones were loaded as false, true, false, false and
    // are written as their defaults true, false, true, true.
    expected.Bool(false).Bool(true).Bool(false).Bool(true).Bool(true).Bool(true).Bool(false).Bool(true).Align();
    expected.String("3.0.0f4").String("");
    EXPECT_EQ(expected.Bytes(), WriteStored(settings));
}
