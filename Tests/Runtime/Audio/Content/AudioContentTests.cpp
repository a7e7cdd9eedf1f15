// The audio manager's stored settings as the data builder writes them into "mainData".
#include "Common/LinkedClasses.h"
#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Returns void because ASSERT_TRUE leaves the function with a bare return on failure.
void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WriteFileBytes(path, text));
}
}

TEST(AudioContent, TheSixStoredSettingsAreWrittenByteForByte)
{
    TemporaryFolder content, bundle;
    // The bundle description names the other two files, so their names here and below must agree.
    WriteText(content / "Bundle.json", R"({"globalManagers": "GlobalManagers.json", "levels": ["Level.json"]})");
    WriteText(content / "Level.json", R"({"objects": []})");
    WriteText(content / "GlobalManagers.json", R"({"objects": [{"class": "AudioManager", "fields": {
        "m_Volume": 0.75, "m_SpeedOfSound": 340, "Doppler Factor": 2, "Default Speaker Mode": 5,
        "Rolloff Scale": 1.5, "iOS DSP Buffer Size": 512}}]})");
    // ReadObject below creates the manager by its class, so the registry has to be filled first.
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    {
        // The capture covers the build alone. The first entry is read only when the count check
        // fails, so it exists whenever it is printed.
        LogCapture log;
        DataBuildOptions options;
        options.contentFolder = content.Path();
        options.bundleFolder = bundle.Path();
        ASSERT_TRUE(BuildBundleData(options));
        EXPECT_EQ(log.Count(), 0u) << log.Entries()[0].message;
    }
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(bundle / "Data/mainData", ResourceImageGroup(), 4096, 4, kNoTransferOptions));
    Object* object = nullptr;
    // Objects are numbered from one in the file: the manager at index 3 has ID 4.
    file.ReadObject(kAudioManagerIndex + 1, 0, kCreateDefault, false, object);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetClassID(), ClassID(AudioManager));
    AudioManager& manager = *static_cast<AudioManager*>(object);
    // The speed of sound is not among these getters; the byte comparison below covers it.
    EXPECT_EQ(manager.GetStoredVolume(), 0.75f);
    EXPECT_EQ(manager.GetDopplerFactor(), 2.0f);
    EXPECT_EQ(manager.GetSpeakerMode(), 5);
    EXPECT_EQ(manager.GetRolloffScale(), 1.5f);
    EXPECT_EQ(manager.GetDSPBufferSize(), 512);
    // Little-endian, in the stored order: 0.75, 340, 2, 5, 1.5, 512.
    const StoredFormTest::Bytes expected = {0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0xAA, 0x43, 0x00, 0x00, 0x00, 0x40,
                                            0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x02, 0x00, 0x00};
    // Six values of four bytes give 24 bytes. For example 340 is the float 0x43AA0000, stored as
    // 00 00 AA 43.
    EXPECT_EQ(StoredFormTest::Write(manager), expected);
    // Reading created the object for this test, so the test destroys it.
    DestroySingleObject(object);
}
