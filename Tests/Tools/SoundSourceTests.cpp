/*
 * Builds levels whose one asset takes its data from a sound file and checks what is stored or why
 * the build is refused. WriteSoundContent lays out the content folder for both tests: the bundle,
 * a level and a copy of the fixture sound next to that level. The first test reads the built clip
 * back from the shared assets and compares it with the fixture's bytes. The second runs a table of
 * faulty entries and compares the first logged message with the expected one.
 */
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/Audio/AudioClip.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using nlohmann::json;
namespace fs = std::filesystem;

// Audio clip entries whose data come from a sound file beside their source; the sound is the
// fixture Tests/Fixtures/Audio/sine440.ogg.
namespace
{
const fs::path kTone = fs::path(TOLVU_FIXTURES_DIR) / "Audio/sine440.ogg";

// The file name changes only what the copy is called; its content stays the Ogg fixture. A refusal
// of Tone.flac can therefore come from the name alone.
void WriteSoundContent(const ContentFolder& folder, const json& clip, const char* fileName = "Tone.ogg")
{
    folder.Write("Bundle.json", json::parse(R"({"levels": ["Levels/First.json"]})"));
    // json::array makes a list of one entry explicit, where plain braces leave the library to
    // guess between a list, an object and a copy.
    folder.Write("Levels/First.json", json{{"objects", json::array()}, {"assets", json::array({clip})}});
    // Written into Levels because a sound's name is taken relative to the source that gives it,
    // not to the content folder.
    folder.Write(std::string("Levels/") + fileName, ReadBytes(kTone));
}
}

TEST_F(DataBuilderTest, AudioClipsTakeTheirBytesAndTypeFromASoundBesideTheSource)
{
    TemporaryFolder source, bundle;
    WriteSoundContent(ContentFolder(source.Path()),
                 {{"id", "Tone"}, {"class", "AudioClip"}, {"sound", "Tone.ogg"},
                  {"fields", {{"m_Name", "Tone"}, {"m_3D", false}, {"m_Stream", 1}}}});
    LogCapture log;
    // The message is read only if something was logged, since the first entry of an empty log does
    // not exist.
    ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entries()[0].message : "");

    std::unique_ptr<SerializedFile> shared = OpenDataFile(bundle / "Data/sharedassets0.assets");
    ASSERT_TRUE(shared);
    Object* object = nullptr;
    shared->ReadObject(2, 0, kCreateDefault, false, object);  // after the preload data
    AudioClip* clip = dynamic_pptr_cast<AudioClip>(object);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Tone");
    EXPECT_EQ(clip->GetType(), FMOD_SOUND_TYPE_OGGVORBIS);
    EXPECT_FALSE(clip->Is3D());
    EXPECT_EQ(clip->GetStream(), 1);
    const std::string expected = ReadBytes(kTone);
    // The sizes have to match first: std::equal below is given no end for the clip's data and
    // would read past a shorter one.
    ASSERT_EQ(clip->GetAudioData().size(), expected.size());
    // char may be signed, so the byte 240 could compare as -16; the cast brings both sides to 0 to
    // 255.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), clip->GetAudioData().begin(),
                           [](char a, UInt8 b) { return UInt8(a) == b; }));
    DestroySingleObject(clip);
}

TEST_F(DataBuilderTest, RefusesSoundsItCannotStore)
{
    struct Case
    {
        const char* what;
        json clip;
        const char* fileName;
        const char* message;
    };
    // Apart from the wrong path and the wrong kind, the entries can find their sound, so a missing
    // file is not what gets them refused. From Levels, "../../Tone.ogg" reaches the content folder
    // with the first step and leaves it with the second.
    const Case cases[] = {
        {"not a clip", {{"id", "Tone"}, {"class", "Texture2D"}, {"sound", "Tone.ogg"}}, "Tone.ogg",
         "Levels/First.json: object \"Tone\": only an AudioClip takes its data from a sound file"},
        {"not a name", {{"id", "Tone"}, {"class", "AudioClip"}, {"sound", 3}}, "Tone.ogg",
         "Levels/First.json: object \"Tone\": \"sound\" must name a sound file beside the source"},
        {"outside the content", {{"id", "Tone"}, {"class", "AudioClip"}, {"sound", "../../Tone.ogg"}}, "Tone.ogg",
         "Levels/First.json: object \"Tone\": the sound \"../../Tone.ogg\" is outside the content folder"},
        {"unknown kind", {{"id", "Tone"}, {"class", "AudioClip"}, {"sound", "Tone.flac"}}, "Tone.flac",
         "Levels/First.json: object \"Tone\": the sound \"Tone.flac\" is not of a known kind (.ogg, .wav, .aif, "
         ".aiff, .mp2, .mp3, .mod, .it, .s3m, .xm)"},
        {"the builder's field", {{"id", "Tone"}, {"class", "AudioClip"}, {"sound", "Tone.ogg"},
                                 {"fields", {{"m_Type", 20}}}}, "Tone.ogg",
         "Levels/First.json: object \"Tone\" (AudioClip), field \"m_Type\": the builder sets this field"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryFolder source, bundle;
        WriteSoundContent(ContentFolder(source.Path()), c.clip, c.fileName);
        LogCapture log;
        EXPECT_FALSE(Build(source.Path(), bundle.Path()));
        ASSERT_GE(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }
}
