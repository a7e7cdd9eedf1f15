// Clips over the kit's decoders: mode flags, the fixture formats, streams, downloads and bad data.
#include "Runtime/Audio/AudioTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// A file that can't be opened gives an empty vector and no error, so tests assert that the bytes
// aren't empty before they rely on them.
std::vector<unsigned char> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(TOLVU_FIXTURES_DIR) + "/Audio/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tone of the fixtures: 440 Hz at half scale, one second of 44.1 kHz mono.
double Tone(size_t i)
{
    return 0.5 * std::sin(2 * kPi * 440 * double(i) / 44100);
}

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped by the cast.
void Put16(std::vector<unsigned char>& b, unsigned v)
{
    b.push_back((unsigned char)(v & 0xFF));
    b.push_back((unsigned char)(v >> 8));
}

void Put32(std::vector<unsigned char>& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The tone as a 16-bit PCM WAV file, written here from the format's layout.
std::vector<unsigned char> ToneWav(size_t frames = 44100)
{
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make 36, then 2 bytes a frame. 44100 frames give 88236.
    Put32(b, unsigned(36 + frames * 2));
    for (char c : std::string("WAVEfmt "))
        b.push_back((unsigned char)c);
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, 44100);
    // Bytes per second: 44100 frames of one 2-byte sample. It has to agree with the rate above and
    // the block size and bit depth below.
    Put32(b, 88200);
    Put16(b, 2);
    Put16(b, 16);
    for (char c : std::string("data"))
        b.push_back((unsigned char)c);
    Put32(b, unsigned(frames * 2));
    // The step through uint16_t keeps the two's complement bits of negative samples, so -1 is
    // stored as FF FF.
    for (size_t i = 0; i < frames; ++i)
        Put16(b, unsigned(uint16_t(int16_t(std::lround(Tone(i) * 32767)))));
    return b;
}

// A four-channel module ("M.K.") of one pattern whose first row plays sample 1, a looped
// 32-byte square wave, at period 428 on channel 1; written from the format's published layout.
std::vector<unsigned char> OneNoteMod()
{
    std::vector<unsigned char> b(20, 0);  // title
    // The format has room for 31 sample headers of 30 bytes, used or not. Leaving out the empty
    // ones would shift all that follows: the "M.K." mark must land at offset 1080, which is 20 +
    // 930 + 2 + 128.
    for (int s = 0; s < 31; ++s)
    {
        std::vector<unsigned char> header(30, 0);
        if (s == 0)
        {
            header[22] = 0;
            header[23] = 16;  // length in words, big-endian: 32 bytes
            header[25] = 64;  // volume
            header[29] = 16;  // repeat length 16 words: the whole sample loops
        }
        else
            header[29] = 1;
        b.insert(b.end(), header.begin(), header.end());
    }
    // With a length of 1 only the first order entry is played. It is 0, the one pattern written
    // below.
    b.push_back(1);    // song length
    b.push_back(127);  // restart
    std::vector<unsigned char> orders(128, 0);
    b.insert(b.end(), orders.begin(), orders.end());
    for (char c : std::string("M.K."))
        b.push_back((unsigned char)c);
    // 64 rows of 4 channels with 4 bytes a note, 1024 bytes in all. Zero bytes are an empty note,
    // so the rest of the pattern adds no new notes.
    std::vector<unsigned char> pattern(64 * 4 * 4, 0);
    // Sample 1 (upper nibble 0, lower nibble of byte 2 = 1), period 428 = 0x1AC.
    pattern[0] = 0x01;
    // The low byte of the period; its top digit, 1, is in the low nibble of byte 0.
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    pattern[3] = 0x00;
    b.insert(b.end(), pattern.begin(), pattern.end());
    // Samples are signed 8-bit, so 0x60 is 96 and 0xA0 is -96: one even cycle of the square wave
    // in 32 bytes.
    for (int i = 0; i < 32; ++i)
        b.push_back(i < 16 ? 0x60 : 0xA0);
    return b;
}

// Needs a clip whose sound is already made. The samples are interleaved, so a stereo clip gives
// two floats for each frame.
std::vector<float> Decoded(AudioClip& clip)
{
    std::vector<float> samples(size_t(clip.GetSampleCount()) * size_t(clip.GetChannelCount()));
    unsigned read = 0;
    // Starts from the first frame even if the sound was read before.
    clip.GetSound()->seekData(0);
    clip.GetSound()->readData(samples.data(), clip.GetSampleCount(), &read);
    // Cut to what was really read, so that a decoder that stops early shows up as a size that
    // differs from the clip's sample count.
    samples.resize(size_t(read) * size_t(clip.GetChannelCount()));
    return samples;
}

// first and count are in floats, not frames, and the range must lie inside the samples and not be
// empty.
double Rms(const std::vector<float>& samples, size_t first, size_t count)
{
    double sum = 0;
    for (size_t i = first; i < first + count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(count));
}

// A download the test fills by hand.
class FakeDownload : public AudioDownload
{
public:
    explicit FakeDownload(std::string url) : url(std::move(url)) {}
    // Only counts. Reaching zero doesn't destroy the object, so a test can check the balance while
    // the download is still owned elsewhere.
    void Retain() override { ++references; }
    void Release() override { --references; }
    // Goes up and down with Unlock, so a test that ends with 0 knows that each lock was given
    // back.
    void Lock() override { ++locks; }
    void Unlock() override { --locks; }
    const uint8_t* GetPartialData() override { return bytes.data(); }
    // The bytes that have "arrived": a test fills bytes with the whole file and raises downloaded
    // step by step. The smaller of the two wins, so a reader isn't offered more than the vector
    // holds.
    size_t GetPartialSize() override { return std::min(bytes.size(), downloaded); }
    float GetProgress() override { return progress; }
    const char* GetUrl() override { return url.c_str(); }

    std::string url;
    std::vector<unsigned char> bytes;
    size_t downloaded = 0;
    float progress = 0;
    int references = 0;
    int locks = 0;
};
}

class AudioClipTest : public AudioTest
{
protected:
    // Only sets the clip up; the sound is made later by LoadSound or by playing. That leaves a
    // test room to add a stream range or raw layout first. The name "tone" is the one the error
    // test expects in its message.
    AudioClip& ClipOf(const std::vector<unsigned char>& bytes, int type, int stream = 0, bool is3D = true)
    {
        AudioClip& clip = Make<AudioClip>();
        clip.SetName("tone");
        clip.SetType(type);
        clip.SetStream(stream);
        clip.Set3D(is3D);
        clip.SetAudioData(bytes.data(), bytes.size());
        return clip;
    }
};

TEST_F(AudioClipTest, TheModeFlagsFollowTheStreamSettingAndTheType)
{
    MakeAwakeManager();
    struct Case
    {
        // Some rows differ in one setting and show its bits. With stream 1 and type 14, turning 3D
        // off swaps 0x10 for 0x08; with type 14 in 2D, going from stream 1 to 0 drops 0x80. With
        // stream 1 in 2D, type 12 has 0x200 where type 14 has 0x80.
        int stream, type;
        bool is3D, path;
        FMOD_MODE mode;
    } cases[] = {
        {1, 13, true, false, 0x4008A52},  {1, 14, true, false, 0x40088D2}, {1, 14, false, false, 0x40088CA},
        {0, 20, true, false, 0x4008852},  {0, 14, false, false, 0x400884A}, {2, 14, true, true, 0x40080D2},
        {1, 12, false, false, 0x4008A4A}, {0, 16, false, false, 0x400984A},
    };
    for (const Case& c : cases)
    {
        // The mode is asked for without loading, so three arbitrary bytes and a path that doesn't
        // exist are enough.
        AudioClip& clip = ClipOf({1, 2, 3}, c.type, c.stream, c.is3D);
        if (c.path)
            clip.SetStreamRange("/nowhere", 0, 3);
        EXPECT_EQ(clip.GetSoundMode(), c.mode) << c.stream << " " << c.type;
    }
}

TEST_F(AudioClipTest, ASampleDropsItsDataAndAStreamFromMemoryKeepsIt)
{
    MakeAwakeManager();
    const std::vector<unsigned char> ogg = ReadFixture("sine440.ogg");
    ASSERT_FALSE(ogg.empty());
    AudioClip& sample = ClipOf(ToneWav(), 20, 0);
    ASSERT_TRUE(sample.LoadSound());
    EXPECT_TRUE(sample.GetAudioData().empty());
    AudioClip& compressed = ClipOf(ToneWav(), 20, 1);
    ASSERT_TRUE(compressed.LoadSound());
    EXPECT_TRUE(compressed.GetAudioData().empty());  // the kit holds its own copy
    // A stream goes on decoding from the clip's bytes while it plays, so here they must outlive
    // LoadSound, unlike in the two cases above.
    AudioClip& stream = ClipOf(ogg, 14, 1);
    ASSERT_TRUE(stream.LoadSound());
    EXPECT_EQ(stream.GetAudioData().size(), ogg.size());
    EXPECT_EQ(stream.GetStreamInstanceCount(), 1u);
}

// A sample frees its data once the kit has them; made again, the clip reads them back
// from its file.
TEST_F(AudioClipTest, ASampleMadeAgainReloadsItsDataFromDisk)
{
    MakeAwakeManager();
    TemporaryFolder folder;
    const std::string previous = GetCurrentDirectory();
    // The persistent file is named by a relative path, so the working directory decides where it
    // is written and read. It is put back only after the inner block has destroyed the manager.
    SetCurrentDirectory(folder.Path());
    {
        PathNamePersistentManager files(0, 2);
        // The id stands for object 1 of clips.assets. Creating the clip under it is what lets the
        // same id find the clip in the file after the object is deleted.
        const int id = files.GetInstanceIDFromPathAndLocalID("clips.assets", 1);
        AudioClip* clip = static_cast<AudioClip*>(Object::CreateByClassID(ClassID(AudioClip), id));
        clip->Reset();
        clip->SetName("tone");
        clip->SetType(20);
        clip->Set3D(false);
        const std::vector<unsigned char> wav = ToneWav();
        clip->SetAudioData(wav.data(), wav.size());
        ASSERT_TRUE(files.WriteFile("clips.assets", {id}));
        // Removes the clip from memory, with the object map locked around the deletion, so that
        // the lookup by id below has to load it from the file.
        LockObjectMap();
        Object::DeleteWithAllocator(clip);
        UnlockObjectMap();
        // Loaded from its file, it wakes with its sound made and its data freed.
        clip = PPtr<AudioClip>::FromInstanceID(id);
        ASSERT_NE(clip, nullptr);
        ASSERT_TRUE(clip->IsPersistent());
        ASSERT_NE(clip->GetSound(), nullptr);
        EXPECT_TRUE(clip->GetAudioData().empty());
        // Now both the sound and the data are gone, and Reload can only succeed by reading the
        // file again.
        clip->ReleaseSound();
        EXPECT_EQ(clip->GetSound(), nullptr);
        clip->Reload();
        EXPECT_NE(clip->GetSound(), nullptr);
        EXPECT_EQ(clip->GetSampleCount(), 44100u);
        EXPECT_TRUE(clip->GetAudioData().empty());
        LockObjectMap();
        Object::DeleteWithAllocator(clip);
        UnlockObjectMap();
    }
    SetCurrentDirectory(previous);
}

TEST_F(AudioClipTest, EachFixtureFormatLoadsWithItsLengthRateAndChannels)
{
    MakeAwakeManager();
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int type;
        // The limits are equal in each row, so the count must be exact, with no extra encoder
        // padding.
        unsigned minSamples, maxSamples;
        // The WAV limit is one 16-bit step: rounding costs up to half a step, which leaves room
        // for the kit's own scaling to float.
        double maxError;  // largest difference from the tone
        // For the MP3, 5% off the level of 0.354 is about 0.018, which fits in its 0.025.
        double rmsError;
    } cases[] = {
        {"wav", ToneWav(), 20, 44100, 44100, 1.0 / 32767, 0.0001},
        {"ogg", ReadFixture("sine440.ogg"), 14, 44100, 44100, 0.02, 0.005},
        // The encoder's delay and padding are trimmed by the decoder from the file's tag; the
        // encoder leaves the tone about 5% quieter.
        {"mp3", ReadFixture("sine440.mp3"), 13, 44100, 44100, 0.04, 0.025},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        AudioClip& clip = ClipOf(c.bytes, c.type);
        ASSERT_TRUE(clip.LoadSound());
        EXPECT_EQ(clip.GetFrequency(), 44100);
        EXPECT_EQ(clip.GetChannelCount(), 1);
        EXPECT_GE(clip.GetSampleCount(), c.minSamples);
        EXPECT_LE(clip.GetSampleCount(), c.maxSamples);
        EXPECT_NEAR(clip.GetLength(), float(clip.GetSampleCount()) / 44100.0f, 0.001f);
        const std::vector<float> samples = Decoded(clip);
        ASSERT_EQ(samples.size(), clip.GetSampleCount());
        // Level: the tone's RMS over the middle half second, 0.5 / sqrt(2).
        EXPECT_NEAR(Rms(samples, 11025, 22050), 0.5 / std::sqrt(2.0), c.rmsError);
        // Compared sample by sample, because the RMS alone would miss a shift. One sample of delay
        // gives a difference of up to 0.031, over the limits for WAV and Ogg.
        double worst = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            worst = std::max(worst, std::fabs(samples[i] - Tone(i)));
        EXPECT_LE(worst, c.maxError);
    }
}

TEST_F(AudioClipTest, AOneNoteModuleRendersItsPatternInStereo)
{
    MakeAwakeManager();
    // The clip is never told the channels or rate; the values checked below come from the kit's
    // module decoder.
    AudioClip& clip = ClipOf(OneNoteMod(), 12);
    ASSERT_TRUE(clip.LoadSound());
    EXPECT_EQ(clip.GetChannelCount(), 2);
    EXPECT_EQ(clip.GetFrequency(), 44100);
    // 64 rows at the default speed 6 and tempo 125: 64 x 6 x 20 ms = 7.68 s.
    EXPECT_NEAR(clip.GetLength(), 7.68f, 0.05f);
    const std::vector<float> samples = Decoded(clip);
    // The 44100 floats are interleaved stereo, so this covers the first half second. The low limit
    // only shows that the note is heard, not its exact level.
    EXPECT_GT(Rms(samples, 0, 44100), 0.01);
}

TEST_F(AudioClipTest, TwoSourcesOnOneStreamGetTwoSoundsAndLaterPlaysReuseThem)
{
    AudioManager& manager = MakeAwakeManager();
    // Loading makes the first stream instance. A stream has a single read position, so two sources
    // playing at once can't share it.
    AudioClip& clip = ClipOf(ReadFixture("sine440.ogg"), 14, 1, false);
    ASSERT_TRUE(clip.LoadSound());
    AudioSource& a = MakeSource(&clip);
    AudioSource& b = MakeSource(&clip);
    a.Play(0);
    b.Play(0);
    manager.Update();
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    ASSERT_NE(a.GetChannel(), nullptr);
    ASSERT_NE(b.GetChannel(), nullptr);
    FMOD::Sound* soundA = nullptr;
    FMOD::Sound* soundB = nullptr;
    a.GetChannel()->getCurrentSound(&soundA);
    b.GetChannel()->getCurrentSound(&soundB);
    // The count alone wouldn't show that the sources use different instances, so the sounds on
    // their channels are compared too.
    EXPECT_NE(soundA, soundB);
    a.Stop();
    b.Stop();
    // Stopped sources leave their instances free. If each play made a new one, the count below
    // would be 4 and not 2.
    a.Play(0);
    b.Play(0);
    manager.Update();
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    EXPECT_TRUE(a.IsPlaying());
    EXPECT_TRUE(b.IsPlaying());
}

TEST_F(AudioClipTest, AnMpegStreamRefusedByTheHardwareDecoderIsMadeAgainAsMpeg)
{
    MakeAwakeManager();
    TemporaryFolder folder;
    const std::vector<unsigned char> mp3 = ReadFixture("sine440.mp3");
    // The data sit in the middle of a resource file.
    std::string file(100, 'x');
    file.append(mp3.begin(), mp3.end());
    file.append(50, 'y');
    ASSERT_TRUE(WriteFileBytes(folder / "sharedassets0.resource", file));
    // No bytes in memory: with stream 2 the data come from the range set on the next line.
    AudioClip& clip = ClipOf({}, 13, 2);
    // Offset 100 skips the leading filler and the size stops before the trailing one, so a wrong
    // offset or length would feed the decoder x or y bytes.
    clip.SetStreamRange(folder / "sharedassets0.resource", 100, unsigned(mp3.size()));
    // The result is dropped on purpose: this empties the trace, so the count below covers
    // LoadSound alone.
    FMOD_Kit_TakeCallTrace();
    ASSERT_TRUE(clip.LoadSound());
    const std::vector<std::string> trace = FMOD_Kit_TakeCallTrace();
    // The first call is the one the hardware decoder refuses, the second is the retry as MPEG.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "System::createSound"), 2);
    EXPECT_EQ(clip.GetFrequency(), 44100);
    AudioSource& source = MakeSource(&clip);
    source.Play(0);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioClipTest, AWebClipWaitsForItsDownloadThenPlays)
{
    AudioManager& manager = MakeAwakeManager();
    AudioClip& clip = Make<AudioClip>();
    auto owned = std::make_unique<FakeDownload>("http://127.0.0.1/tone.wav");
    // The clip takes over the pointer below, but the object stays where it is, so the test can go
    // on feeding it through this reference while the clip keeps it.
    FakeDownload& download = *owned;
    download.bytes = ToneWav();
    download.downloaded = download.bytes.size() / 2;
    download.progress = 0.5f;
    ASSERT_TRUE(clip.InitStream(std::move(owned)));
    EXPECT_EQ(download.references, 1);
    // The test never sets a type, so this one is worked out by InitStream. The length stays 0
    // until a sound can be made.
    EXPECT_EQ(clip.GetType(), 20);
    EXPECT_EQ(clip.GetLength(), 0.0f);
    EXPECT_FALSE(clip.IsReadyToPlay());
    AudioSource& source = MakeSource(&clip);
    // Playing too early does nothing audible, and the test doesn't count on it being remembered:
    // it calls Play again once the clip is ready.
    source.Play(0);
    EXPECT_FALSE(source.IsPlaying());
    // Size and progress are raised together, as the clip may look at either to decide whether the
    // download is done.
    download.downloaded = download.bytes.size();
    download.progress = 1.0f;
    EXPECT_TRUE(clip.IsReadyToPlay());
    EXPECT_EQ(clip.GetSampleCount(), 44100u);
    source.Play(0);
    EXPECT_TRUE(source.IsPlaying());
    manager.Update();
    // Opening and reading the download took locks; each must be released by now.
    EXPECT_EQ(download.locks, 0);
}

TEST_F(AudioClipTest, AnOggDownloadIsRefusedByName)
{
    MakeAwakeManager();
    LogCapture log;
    AudioClip& clip = Make<AudioClip>();
    // The upper-case ending shows that the check ignores case. The download holds no bytes, so the
    // refusal can rest on the URL alone.
    auto download = std::make_unique<FakeDownload>("http://127.0.0.1/Music.OGG");
    FakeDownload* raw = download.get();
    EXPECT_FALSE(clip.InitStream(std::move(download)));
    (void)raw;
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Streaming of 'ogg' on this platform is not supported");
    // A refused download isn't kept by the clip.
    EXPECT_EQ(clip.GetDownload(), nullptr);
}

TEST_F(AudioClipTest, TheDownloadCallbacksAnswerWhatTheBytesAllow)
{
    // The callbacks are static and are called directly here, so this test needs no manager and no
    // clip.
    FakeDownload download("http://127.0.0.1/a.wav");
    download.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The kit's open callback only has a name to pass on, so the download travels as that pointer.
    // The cast to AudioDownload comes first because the address must be that of the base.
    const char* name = reinterpret_cast<const char*>(static_cast<AudioDownload*>(&download));
    void* handle = nullptr;
    void* state = nullptr;
    unsigned size = 0;
    // Nothing downloaded yet: not ready.
    EXPECT_EQ(AudioClip::WWWStreamOpen(name, 0, &size, &handle, &state), FMOD_ERR_NOTREADY);
    // Four bytes of an unknown total: the estimate is what is there, never a division by 0.
    download.downloaded = 4;
    download.progress = 0;
    ASSERT_EQ(AudioClip::WWWStreamOpen(name, 0, &size, &handle, &state), FMOD_OK);
    EXPECT_EQ(size, 4u);
    AudioClip::WWWStreamClose(handle, state);
    // Four bytes at half the download: estimated 8.
    download.progress = 0.5f;
    // The total is estimated as bytes present divided by progress: 4 / 0.5 = 8. The real 10 isn't
    // known to the callback.
    ASSERT_EQ(AudioClip::WWWStreamOpen(name, 0, &size, &handle, &state), FMOD_OK);
    EXPECT_EQ(size, 8u);
    unsigned char buffer[8] = {};
    unsigned read = 0;
    EXPECT_EQ(AudioClip::WWWStreamRead(handle, buffer, 3, &read, state), FMOD_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(buffer[2], 3);
    // Three of the four bytes are used up, so a request for 8 delivers the last one and reports
    // the end along with it.
    EXPECT_EQ(AudioClip::WWWStreamRead(handle, buffer, 8, &read, state), FMOD_ERR_FILE_EOF);  // short read
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(buffer[0], 4);
    // Seeking is checked against the estimated 8, not the 4 bytes present: 9 is refused, while 6
    // is accepted and the read after it has to wait for data.
    EXPECT_EQ(AudioClip::WWWStreamSeek(handle, 9, state), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioClip::WWWStreamSeek(handle, 6, state), FMOD_OK);
    EXPECT_EQ(AudioClip::WWWStreamRead(handle, buffer, 1, &read, state), FMOD_ERR_NOTREADY);  // past the bytes
    EXPECT_EQ(AudioClip::WWWStreamRead(nullptr, buffer, 1, &read, state), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::WWWStreamSeek(nullptr, 0, state), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::WWWStreamClose(nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::WWWStreamClose(handle, state), FMOD_OK);
    // Holds after the refused calls too, so an early return must also give its lock back.
    EXPECT_EQ(download.locks, 0);
}

// Data that break their format give no sound and one error naming the clip and the kit's
// text; nothing crashes and a source on the clip stays silent.
TEST_F(AudioClipTest, BadDataGiveNoSoundAndOneErrorNamingTheClip)
{
    AudioManager& manager = MakeAwakeManager();
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<unsigned char> noise(4000);
    for (unsigned char& b : noise)
        b = (unsigned char)(random() & 0xFF);
    std::vector<unsigned char> ogg = ReadFixture("sine440.ogg");
    std::vector<unsigned char> truncatedWav = ToneWav();
    // 30 bytes end inside the fmt chunk: 12 of RIFF header, 8 of chunk header and only 10 of its
    // 16 bytes of fields.
    truncatedWav.resize(30);
    std::vector<unsigned char> headerOnly(ogg.begin(), ogg.begin() + 60);
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        int type;
        // Raw data have no header to state these, so the clip must be given them; the last three
        // rows each make one of them unusable.
        int channels, rate;  // raw data only
    } cases[] = {
        {"noise as WAV", noise, 20, 0, 0},          {"noise as Ogg", noise, 14, 0, 0},
        {"noise as a module", noise, 10, 0, 0},     {"noise, no type", noise, 0, 0, 0},
        {"a cut WAV header", truncatedWav, 20, 0, 0}, {"an Ogg cut in its headers", headerOnly, 14, 0, 0},
        {"Ogg said to be WAV", ogg, 20, 0, 0},      {"raw with no channels", noise, 16, 0, 44100},
        {"raw with 1000 channels", noise, 16, 1000, 44100}, {"raw at rate 0", noise, 16, 1, 0},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the count of 1 below belongs to this clip alone.
        LogCapture log;
        AudioClip& clip = ClipOf(c.bytes, c.type);
        if (c.type == 16)
        {
            clip.SetFormat(FMOD_SOUND_FORMAT_PCM16);
            clip.SetRawLayout(c.channels, c.rate);
        }
        EXPECT_FALSE(clip.LoadSound());
        EXPECT_EQ(clip.GetSound(), nullptr);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        // rfind with position 0 only matches at the start, so this tests the prefix; the kit's
        // reason follows it.
        EXPECT_EQ(log.Entries()[0].message.rfind("The audio clip 'tone' could not be loaded: ", 0), 0u)
            << log.Entries()[0].message;
        // Compared before the source is played, while the manager's last result is still the one
        // from the failed load.
        EXPECT_NE(log.Entries()[0].message.find(FMOD_ErrorString(manager.GetLastFMODErrorResult())), std::string::npos);
        AudioSource& source = MakeSource(&clip);
        source.Play(0);
        EXPECT_FALSE(source.IsPlaying());
    }
    // A stream range outside its resource file.
    TemporaryFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder / "small.resource", std::string(100, 'x')));
    // Two ways to miss a file of 100 bytes with a range of 80: from 50 it starts inside and would
    // end at 130, from 200 it starts past the end.
    for (unsigned offset : {50u, 200u})
    {
        LogCapture log;
        AudioClip& clip = ClipOf({}, 20, 2);
        clip.SetStreamRange(folder / "small.resource", offset, 80);
        EXPECT_FALSE(clip.LoadSound());
        EXPECT_EQ(log.Count(), 1u);
    }
}
