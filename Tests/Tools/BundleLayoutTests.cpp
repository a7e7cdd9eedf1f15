/*
 * Builds the default content into a temporary bundle, reads the build settings back out of the
 * built main data, and compares the names they give for each level with the level and shared
 * assets files present in the Data folder.
 */
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/BundleLayout.h"

#include <set>

// The files the builder writes for the levels are exactly those the player looks for: the
// level file the build settings give each level, and that level's shared assets.
TEST_F(DataBuilderTest, TheLevelFilesWrittenAreThoseThePlayerLooksFor)
{
    TemporaryFolder bundle;
    LogCapture log;
    ASSERT_EQ(BuildWithScripts(TOLVU_CONTENT_DIR, bundle.Path()), "");
    const std::map<std::string, std::string> files = ReadFolder(bundle / "Data");

    std::unique_ptr<SerializedFile> mainData = OpenDataFile(bundle / (std::string("Data/") + BundleLayout::kMainDataFile));
    ASSERT_TRUE(mainData);
    BuildSettings* settings = nullptr;
    for (const ObjectInfo& info : mainData->GetObjectTable())
    {
        if (info.classID != ClassID(BuildSettings))
            continue;
        Object* object = nullptr;
        mainData->ReadObject(info.localID, 0, kCreateDefault, false, object);
        settings = dynamic_pptr_cast<BuildSettings>(object);
    }
    ASSERT_NE(settings, nullptr);
    settings->Awake(0);

    std::set<std::string> lookedFor;
    // With two levels or more, the names are checked for an index above 0 as well.
    ASSERT_GE(settings->levels.size(), 2u);
    for (int i = 0; i < int(settings->levels.size()); ++i)
    {
        lookedFor.insert(settings->GetLevelFileName(i));
        lookedFor.insert(BundleLayout::SharedAssetsFileName(i));
    }
    // The main data counts as a level file here, so the sets can match only if GetLevelFileName
    // gives that name to one of the levels. A file left over for a level that is not in the
    // settings also breaks the match.
    std::set<std::string> written;
    for (const auto& [name, bytes] : files)
        if (name == BundleLayout::kMainDataFile || name.rfind(BundleLayout::kLevelFilePrefix, 0) == 0 ||
            name.rfind(BundleLayout::kSharedAssetsFilePrefix, 0) == 0)
            written.insert(name);
    EXPECT_EQ(written, lookedFor);
    EXPECT_TRUE(files.count(BundleLayout::kBuiltinResourcesFile));
    DestroySingleObject(settings);
}
