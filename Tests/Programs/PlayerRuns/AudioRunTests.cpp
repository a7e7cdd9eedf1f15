// The player's sound written to a WAV file in headless runs.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs the player headless over small levels with --audio-wav and measures the WAV file it writes.
// The helpers form a round trip: Tone and MonoWav make clips, SourceObject and ClipAsset the level
// text, RunAudioLevel builds and runs the bundle, and ReadAll and Side bring the output back as
// samples for Rms, Frequency and ToneLevel. The checks rest on one layout: a 44-byte header, then
// 1470 stereo 16-bit samples for each run frame, so n frames take 44 + n x 5880 bytes. Each test
// asserts that size before it indexes samples by frame.
std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error, so callers check the size
    // before they read any byte.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a little-endian value, the byte order of WAV headers. It does not check bounds: b must
// hold at least at + 4 bytes.
uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
}

// Each audio update mixes one frame of the virtual clock: 30 frames of a level without sound
// are 30 x 1470 stereo frames of silence at 44100 Hz.
TEST(PlayerRunAudio, ThirtyHeadlessFramesWriteThirtyFramesOfSilence)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Audio/Levels", {"Quiet.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    // The WAV lies in the temporary folder, so each test reads only the file of its own run.
    const std::string wav = (std::filesystem::path(folder.Path()) / "out.wav").string();
    const CommandRun run = bundle.Run(30, "--audio-wav " + wav);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
    const std::vector<unsigned char> bytes = ReadAll(wav);
    // Stops here when the header is incomplete, since the checks below index bytes up to 43.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(U32(bytes, 24), 44100u);
    EXPECT_EQ(bytes[22], 2);  // stereo
    EXPECT_EQ(bytes[34], 16);
    // The data size counts bytes: 30 frames x 1470 samples x 2 sides x 2 bytes = 176400.
    EXPECT_EQ(U32(bytes, 40), 30u * 1470u * 4u);
    ASSERT_EQ(bytes.size(), 44u + 30u * 1470u * 4u);
    for (size_t i = 44; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "at byte " << i;
}

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Appends the low byte first and drops everything above 16 bits. 44100 is 0xAC44 and becomes the
// bytes 44 AC.
void PutU16(std::string& out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// The low half goes first, so the four bytes come out in the order U32 reads them: 44100 becomes
// 44 AC 00 00.
void PutU32(std::string& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A 16-bit mono WAV file of 44100 Hz samples in [-1, 1].
std::string MonoWav(const std::vector<double>& samples)
{
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes of tag and length: the remaining 36 header bytes
    // plus 2 bytes for each sample.
    PutU32(out, uint32_t(36 + 2 * samples.size()));
    out += "WAVEfmt ";
    // The format chunk is 16 bytes long: PCM (1), one channel, the sample rate, bytes per second,
    // bytes per sample frame and bits per sample. These must agree with each other and with the
    // 16-bit samples written below.
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, 44100);
    PutU32(out, 44100 * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out += "data";
    PutU32(out, uint32_t(2 * samples.size()));
    // The upper clamp is one step below 1, so a sample of 1.0 becomes 32767; 32768 does not fit in
    // 16 bits and would wrap to -32768. A sample of -1.0 reaches -32768 exactly.
    for (double s : samples)
        PutU16(out, unsigned(uint16_t(int16_t(std::lround(std::clamp(s, -1.0, 32767.0 / 32768.0) * 32768.0)))));
    return out;
}

// 440 Hz at full scale from frame `from` to frame `to` of `frames`, silence elsewhere.
std::vector<double> Tone(size_t frames, size_t from, size_t to)
{
    std::vector<double> samples(frames, 0.0);
    // The phase counts from the tone's own start, so it begins at 0 without a jump wherever it
    // lies in the clip. The caller must keep to within frames, because the loop writes up to it
    // unchecked.
    for (size_t i = from; i < to; ++i)
        samples[i] = std::sin(2 * kPi * 440.0 * double(i - from) / 44100.0);
    return samples;
}

// The WAV output's samples of one side as floats.
std::vector<double> Side(const std::vector<unsigned char>& wav, int side)
{
    std::vector<double> out;
    // Left and right samples alternate, 2 bytes each, so a side recurs every 4 bytes: side 0
    // starts at byte 44, side 1 at 46. A file shorter than its header gives no samples, and a
    // cut-off last sample is left out.
    for (size_t at = 44 + 2 * size_t(side); at + 1 < wav.size(); at += 4)
        out.push_back(double(int16_t(uint16_t(wav[at] | wav[at + 1] << 8))) / 32768.0);
    return out;
}

// The range is half-open, must not be empty (the sum is divided by its length) and must end within
// s. A full-scale sine over many periods gives 1 / sqrt(2), about 0.707, the reference level for
// the tests below.
double Rms(const std::vector<double>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += s[i] * s[i];
    return std::sqrt(sum / double(to - from));
}

// The frequency of a tone from its rising zero crossings, interpolated between samples.
double Frequency(const std::vector<double>& s, size_t from, size_t to)
{
    // Negative means that no crossing has been found yet; real positions are never below 0.
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
        {
            // A straight line between the two samples places the crossing: -0.1 followed by 0.3
            // crosses a quarter of the way, at i - 1 + 0.25. The division is sound because the
            // first sample is below 0 and the second is not.
            const double at = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0)
                first = at;
            else
                ++crossings;
            // The first crossing only marks the start, so crossings counts whole periods between
            // first and last.
            last = at;
        }
    // Periods divided by their length in samples, times the sample rate. Fewer than two crossings,
    // as in silence, give 0 and not a division by zero.
    return crossings > 0 ? 44100.0 * crossings / (last - first) : 0;
}

// Gives three comma-separated entries without enclosing brackets, so the result can stand as one
// element of RunAudioLevel's object list. The ids derive from the name (Speaker,
// Speaker/Transform, Speaker/Source) and link the entries, so names must be unique within a level.
// The clip must be the id of a ClipAsset. Name and clip go into the JSON unescaped. z is the
// distance ahead along the forward axis.
std::string SourceObject(const char* name, const char* clip, double z, double volume)
{
    const std::string n = name;
    std::ostringstream out;
    out << R"({"id": ")" << n << R"(", "class": "GameObject", "fields": {"m_Name": ")" << n
        << R"(", "m_IsActive": 1, "m_Component": [[4, {"ref": ")" << n << R"(/Transform"}], [82, {"ref": ")" << n
        << R"(/Source"}]]}},
    {"id": ")" << n << R"(/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": ")" << n
        << R"("}, "m_LocalPosition": [0, 0, )" << z << R"(]}},
    {"id": ")" << n << R"(/Source", "class": "AudioSource", "fields": {"m_GameObject": {"ref": ")" << n
        << R"("}, "m_Enabled": 1, "m_audioClip": {"ref": ")" << clip << R"("}, "m_PlayOnAwake": true, "m_Volume": )"
        << volume << R"(, "rolloffMode": 0, "MinDistance": 1}})";
    return out.str();
}

// The id is both the clip's name and what a source's m_audioClip refers to. The file is named
// relative to the level's folder, where the sounds are written.
std::string ClipAsset(const char* id, const char* file, bool is3D)
{
    return std::string(R"({"id": ")") + id + R"(", "class": "AudioClip", "sound": ")" + file +
           R"(", "fields": {"m_Name": ")" + id + R"(", "m_3D": )" + (is3D ? "true" : "false") + "}}";
}

// Builds a bundle of one level from its objects and clips with their sounds, runs it for
// the frames into a WAV file and answers the file's bytes ("" and a failure otherwise).
std::vector<unsigned char> RunAudioLevel(const TemporaryFolder& folder, const std::vector<std::string>& objects,
                                    const std::vector<std::string>& assets,
                                    const std::vector<std::pair<std::string, std::string>>& sounds, int frames)
{
    const std::filesystem::path levels = std::filesystem::path(folder.Path()) / "Levels";
    // The level and its sounds share this folder, while the bundle goes to a separate run folder
    // beside it.
    std::filesystem::create_directories(levels);
    std::string level = R"({"objects": [)";
    for (size_t i = 0; i < objects.size(); ++i)
        level += (i ? ", " : "") + objects[i];
    level += R"(], "assets": [)";
    for (size_t i = 0; i < assets.size(); ++i)
        level += (i ? ", " : "") + assets[i];
    level += "]}";
    // The stream is a temporary that closes at the end of the statement, so the whole text is on
    // disk before the bundle is built. The sound files below rely on the same.
    std::ofstream(levels / "Sound.json") << level;
    for (const auto& [name, bytes] : sounds)
        std::ofstream(levels / name, std::ios::binary) << bytes;
    PlayerBundle bundle(std::filesystem::path(folder.Path()) / "run");
    const std::string built = bundle.Build(levels, {"Sound.json"}, TOLVU_PLAYER_RUNS_SCRIPTS);
    // EXPECT and an early return take the place of ASSERT, which cannot be used in a function that
    // returns a value. The empty result then fails the caller's size check and ends the test
    // there.
    EXPECT_EQ(built, "");
    if (!built.empty())
        return {};
    const std::string wav = (std::filesystem::path(folder.Path()) / "out.wav").string();
    const CommandRun run = bundle.Run(frames, "--audio-wav " + wav);
    EXPECT_EQ(run.status, 0) << run.output;
    // The output is searched as well as the status, so a sound failure that is only printed still
    // fails the test.
    EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
    return ReadAll(wav);
}
}

// A 2D source playing on awake at volume 0.5: the level loads before the first frame, so the
// first audio update starts the tone at its DSP clock, 0; 440 Hz at an RMS of 0.5 / sqrt(2).
TEST(PlayerRunAudio, ATwoDimensionalSourcePlaysItsToneFromTheFirstAudioUpdate)
{
    TemporaryFolder folder;
    // The clip lasts 44100 samples and the run covers 20 x 1470 = 29400, so the tone fills the
    // whole output and never reaches its end.
    const std::vector<unsigned char> wav =
        RunAudioLevel(folder, {SourceObject("Speaker", "Tone", 0, 0.5)}, {ClipAsset("Tone", "Tone.wav", false)},
                 {{"Tone.wav", MonoWav(Tone(44100, 0, 44100))}}, 20);
    ASSERT_EQ(wav.size(), 44u + 20u * 1470u * 4u);
    for (int side = 0; side < 2; ++side)
    {
        const std::vector<double> s = Side(wav, side);
        // The tone from sample 0: each sample is the clip's (16-bit both ways) at half level.
        for (size_t i = 0; i < 2000; ++i)
            ASSERT_NEAR(s[i], 0.5 * std::sin(2 * kPi * 440.0 * double(i) / 44100.0), 2.0 / 32768.0) << i;
        // The 29400 samples hold about 293 periods of 440 Hz, which makes the crossing count
        // precise.
        EXPECT_NEAR(Frequency(s, 0, 20 * 1470), 440.0, 0.5);
        EXPECT_NEAR(Rms(s, 0, 20 * 1470), 0.5 / std::sqrt(2.0), 0.01 * 0.5 / std::sqrt(2.0));
    }
}

// 3D sources on the default listener's forward axis at distances 1 and 10 with logarithmic
// rolloff from 1: the far one is heard at a tenth. They sound one after the other.
TEST(PlayerRunAudio, AThreeDimensionalSourceAtTenUnitsIsHeardAtATenth)
{
    TemporaryFolder folder;
    // 22050 samples are exactly 15 frames of 1470, so the two halves fill the 30 frames of the
    // run.
    const size_t half = 22050;
    // Both sources start together; the silence in each clip keeps them apart. The near tone fills
    // the first half and the far one the second, so each half of the output measures one source
    // alone.
    const std::vector<unsigned char> wav = RunAudioLevel(
        folder, {SourceObject("Near", "First", 1, 1), SourceObject("Far", "Second", 10, 1)},
        {ClipAsset("First", "First.wav", true), ClipAsset("Second", "Second.wav", true)},
        {{"First.wav", MonoWav(Tone(2 * half, 0, half))}, {"Second.wav", MonoWav(Tone(2 * half, half, 2 * half))}}, 30);
    ASSERT_EQ(wav.size(), 44u + 30u * 1470u * 4u);
    for (int side = 0; side < 2; ++side)
    {
        const std::vector<double> s = Side(wav, side);
        const double nearLevel = Rms(s, 0, half);
        const double farLevel = Rms(s, half, 2 * half);
        // At distance 1, the rolloff's minimum distance, the tone keeps its full level of 0.707.
        // On the forward axis neither side is favoured, so both must pass the same checks.
        EXPECT_NEAR(nearLevel, 1 / std::sqrt(2.0), 0.01);
        EXPECT_NEAR(farLevel / nearLevel, 0.1, 0.001);
    }
}

namespace
{
// The filter is on the object in both cases and only its m_Enabled differs, so the two runs
// compare the filter's effect and nothing else.
std::string ListenerWithLowPass(bool enabled)
{
    return std::string(R"({"id": "Ear", "class": "GameObject", "fields": {"m_Name": "Ear", "m_IsActive": 1, "m_Component": [[4, {"ref": "Ear/Transform"}], [81, {"ref": "Ear/Listener"}], [169, {"ref": "Ear/LowPass"}]]}},
    {"id": "Ear/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Ear"}}},
    {"id": "Ear/Listener", "class": "AudioListener", "fields": {"m_GameObject": {"ref": "Ear"}, "m_Enabled": 1}},
    {"id": "Ear/LowPass", "class": "AudioLowPassFilter", "fields": {"m_GameObject": {"ref": "Ear"}, "m_Enabled": )") +
           (enabled ? "1" : "0") + R"(, "m_CutoffFrequency": 2000, "m_LowpassResonanceQ": 1}})";
}

// The amplitude of one frequency in a stretch of samples (Goertzel).
double ToneLevel(const std::vector<double>& s, size_t from, size_t to, double frequency)
{
    // Each step of the recurrence adds the next sample to a resonator tuned to the frequency; only
    // its last two states are kept.
    const double w = 2 * kPi * frequency / 44100.0, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i)
    {
        const double v = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    // The expression under the root is the squared strength of the frequency over the stretch, and
    // 2 / length turns it into an amplitude: a sine of 0.4 over whole periods gives 0.4. Rounding
    // can push a value near 0 slightly below it, so it is held at 0 before the root.
    return 2 * std::sqrt(std::max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0)) / double(to - from);
}
}

// The listener's 2000 Hz low-pass takes the 8 kHz part of a source's two tones at least
// 20 dB below the 500 Hz part; disabled, it leaves both at their level.
TEST(PlayerRunAudio, AListenersLowPassFilterCutsTheHighToneOfEverySource)
{
    // Each tone has amplitude 0.4, so their sum stays within 0.8 and MonoWav does not clip it,
    // which would add other frequencies.
    std::vector<double> tones(44100);
    for (size_t i = 0; i < tones.size(); ++i)
        tones[i] = 0.4 * std::sin(2 * kPi * 500 * double(i) / 44100) + 0.4 * std::sin(2 * kPi * 8000 * double(i) / 44100);
    for (bool enabled : {true, false})
    {
        TemporaryFolder folder;
        const std::vector<unsigned char> wav =
            RunAudioLevel(folder, {ListenerWithLowPass(enabled), SourceObject("Speaker", "Tones", 0, 1)},
                     {ClipAsset("Tones", "Tones.wav", false)}, {{"Tones.wav", MonoWav(tones)}}, 20);
        ASSERT_EQ(wav.size(), 44u + 20u * 1470u * 4u);
        const std::vector<double> s = Side(wav, 0);
        // The stretch is half a second, 250 periods of 500 Hz and 4000 of 8000 Hz; whole periods
        // keep each tone out of the other's measurement. The first 4410 samples, 3 frames, are
        // left out so that the start of the sound does not count.
        const double low = ToneLevel(s, 4410, 4410 + 22050, 500), high = ToneLevel(s, 4410, 4410 + 22050, 8000);
        // -20 dB is an amplitude ratio of 0.1: with the low tone at 0.4, the high one may be at
        // most 0.04. The 0.5 dB allowed without the filter is about 6 percent.
        if (enabled)
            EXPECT_LE(20 * std::log10(high / low), -20.0) << low << " " << high;
        else
            EXPECT_NEAR(20 * std::log10(high / low), 0.0, 0.5) << low << " " << high;
    }
}

// The audio scripting API from a level's script: its read-backs, its retired members, a
// one-shot at a quarter volume and half scale (left), and the listener's pause over a
// looping source (right).
TEST(PlayerRunAudio, ScriptsSetSourcesFiltersZonesAndTheListener)
{
    TemporaryFolder folder;
    // The probe's source does not play on awake, so what it sounds is up to the script.
    const std::string probe =
        R"({"id": "Probe", "class": "GameObject", "fields": {"m_Name": "Probe", "m_IsActive": 1, "m_Component": [[4, {"ref": "Probe/Transform"}], [82, {"ref": "Probe/Source"}], [114, {"ref": "Probe/Script"}]]}},
    {"id": "Probe/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Probe"}}},
    {"id": "Probe/Source", "class": "AudioSource", "fields": {"m_GameObject": {"ref": "Probe"}, "m_Enabled": 1, "m_audioClip": {"ref": "Tone"}, "m_PlayOnAwake": false}},
    {"id": "Probe/Script", "class": "MonoBehaviour", "fields": {"m_GameObject": {"ref": "Probe"}, "m_Enabled": 1, "m_Script": {"ref": "Probe Script"}}})";
    // Pan2D 1 puts the looping source on the right only, which leaves the left side to the
    // one-shot so that each can be measured alone.
    const std::string speaker =
        R"({"id": "Speaker", "class": "GameObject", "fields": {"m_Name": "Speaker", "m_IsActive": 1, "m_Component": [[4, {"ref": "Speaker/Transform"}], [82, {"ref": "Speaker/Source"}]]}},
    {"id": "Speaker/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Speaker"}}},
    {"id": "Speaker/Source", "class": "AudioSource", "fields": {"m_GameObject": {"ref": "Speaker"}, "m_Enabled": 1, "m_audioClip": {"ref": "Tone"}, "m_PlayOnAwake": true, "Loop": true, "Pan2D": 1}})";
    const std::string script = R"({"id": "Probe Script", "class": "MonoScript", "fields": {"m_Name": "AudioProbe", "m_ClassName": "AudioProbe", "m_Namespace": "", "m_AssemblyName": "Assembly-CSharp.dll"}})";
    // The level is written here because RunAudioLevel returns only the WAV bytes, while this test
    // also reads what the script prints.
    const std::filesystem::path levels = std::filesystem::path(folder.Path()) / "Levels";
    std::filesystem::create_directories(levels);
    std::ofstream(levels / "Sound.json") << R"({"objects": [)" << probe << ", " << speaker << R"(], "assets": [)"
                                         << ClipAsset("Tone", "Tone.wav", false) << ", " << script << "]}";
    std::ofstream(levels / "Tone.wav", std::ios::binary) << MonoWav(Tone(44100, 0, 44100));
    PlayerBundle bundle(std::filesystem::path(folder.Path()) / "run");
    ASSERT_EQ(bundle.Build(levels, {"Sound.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::string wavPath = (std::filesystem::path(folder.Path()) / "out.wav").string();
    const CommandRun run = bundle.Run(45, "--audio-wav " + wavPath);
    ASSERT_EQ(run.status, 0) << run.output;
    // Each line is looked for anywhere in the output, so their order is not checked. Many show a
    // value set and the value read back: volume 2 is held to 1, priority 300 to 255, and an echo
    // delay of 250.9 loses its fraction, while pitch -10 and cutoff -100 come back unchanged.
    for (const char* line :
         {"AudioProbe clip = 1 44100 1 44100 True", "AudioProbe outputSampleRate = 44100", "AudioProbe volume 2 = 1",
          "AudioProbe volume -1 = 0", "AudioProbe spread 720 = 360", "AudioProbe spread 400 = 360",
          "AudioProbe spread 90 = 90", "AudioProbe panLevel -1 = 0", "AudioProbe priority 300 = 255",
          "AudioProbe pitch -10 = -10", "AudioProbe rolloffFactor 3 = 0", "AudioProbe minVolume 1 = 0",
          "AudioProbe maxVolume 1 = 0", "AudioProbe maxDistance 0.5 = 1", "AudioProbe echo delay 250.9 = 250",
          "AudioProbe echo delay 10.7 = 10", "AudioProbe echo delay -5 = 0", "AudioProbe cutoff -100 = -100",
          "AudioProbe reverb room under preset 1 = -1000", "AudioProbe zone decayTime 100 = 20",
          "AudioProbe zone decayTime 0 = 0.1", "AudioProbe zone room 500 = 0",
          "AudioProbe zone reflectionsDelay 0.02 = 0.02", "AudioProbe zone reflectionsDelay 1 = 0.3",
          "AudioProbe zone maxDistance 2 = 8", "AudioProbe zone room after the same preset = -2500",
          "AudioProbe clip null = True", "AudioProbe PlayOneShot null = nothing",
          "AudioProbe gone volume = NullReferenceException ''", "AudioProbe PlayClipAtPosition null made = False",
          "AudioProbe PlayClipAtPosition made = True", "AudioProbe one shot object at frame 20 = True",
          "AudioProbe one shot object at frame 40 = False"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    // The count must be exactly 2 for each member, so a message that is missing or repeated fails
    // too.
    for (const char* member : {"rolloffFactor", "minVolume", "maxVolume"})
        EXPECT_EQ(CountOccurrences(run.output, std::string(member) +
                                                   " is not supported anymore. Use min-, maxDistance and rolloffMode "
                                                   "instead."),
                  2u)
            << member;

    const std::vector<unsigned char> wav = ReadAll(wavPath);
    ASSERT_EQ(wav.size(), 44u + 45u * 1470u * 4u);
    const std::vector<double> left = Side(wav, 0), right = Side(wav, 1);
    // The one-shot: 0.25 x 0.5 of the full-scale tone.
    EXPECT_NEAR(Rms(left, 2 * 1470, 8 * 1470), 0.125 / std::sqrt(2.0), 0.01 * 0.125 / std::sqrt(2.0));
    // The looping source on the right: heard, silent while paused, heard again.
    EXPECT_NEAR(Rms(right, 2 * 1470, 8 * 1470), 1 / std::sqrt(2.0), 0.01);
    // Frames 11 to 13, with gaps to the stretches before and after so that the change itself is
    // not measured. The sum of squares is exactly 0 only when every sample is 0.
    EXPECT_EQ(Rms(right, 11 * 1470, 14 * 1470), 0.0);
    EXPECT_NEAR(Rms(right, 17 * 1470, 25 * 1470), 1 / std::sqrt(2.0), 0.01);
}

// Audio tweens from a level's script: a play-once clip on an object without a source (a
// source is added that does not play on awake; a 1 s clip at pitch 2 lasts half a second),
// and a looping speaker faded to silence over half a second, landing exactly on 0.
TEST(PlayerRunAudio, AudioTweensPlayOnceAndFadeASource)
{
    TemporaryFolder folder;
    // The tweener has a transform and a script but no audio source, so the source reported below
    // must have been added during the run.
    const std::string tweener =
        R"({"id": "Tweener", "class": "GameObject", "fields": {"m_Name": "Tweener", "m_IsActive": 1, "m_Component": [[4, {"ref": "Tweener/Transform"}], [114, {"ref": "Tweener/Script"}]]}},
    {"id": "Tweener/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Tweener"}}},
    {"id": "Tweener/Script", "class": "MonoBehaviour", "fields": {"m_GameObject": {"ref": "Tweener"}, "m_Enabled": 1, "m_Script": {"ref": "Tweener Script"}}})";
    const std::string speaker =
        R"({"id": "Speaker", "class": "GameObject", "fields": {"m_Name": "Speaker", "m_IsActive": 1, "m_Component": [[4, {"ref": "Speaker/Transform"}], [82, {"ref": "Speaker/Source"}]]}},
    {"id": "Speaker/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Speaker"}}},
    {"id": "Speaker/Source", "class": "AudioSource", "fields": {"m_GameObject": {"ref": "Speaker"}, "m_Enabled": 1, "m_audioClip": {"ref": "Tone"}, "m_PlayOnAwake": true, "Loop": true, "Pan2D": 1}})";
    const std::string script = R"({"id": "Tweener Script", "class": "MonoScript", "fields": {"m_Name": "AudioTweenProbe", "m_ClassName": "AudioTweenProbe", "m_Namespace": "", "m_AssemblyName": "Assembly-CSharp.dll"}})";
    const std::filesystem::path levels = std::filesystem::path(folder.Path()) / "Levels";
    std::filesystem::create_directories(levels);
    std::ofstream(levels / "Sound.json") << R"({"objects": [)" << tweener << ", " << speaker << R"(], "assets": [)"
                                         << ClipAsset("Tone", "Tone.wav", false) << ", " << script << "]}";
    std::ofstream(levels / "Tone.wav", std::ios::binary) << MonoWav(Tone(44100, 0, 44100));
    PlayerBundle bundle(std::filesystem::path(folder.Path()) / "run");
    ASSERT_EQ(bundle.Build(levels, {"Sound.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::string wavPath = (std::filesystem::path(folder.Path()) / "out.wav").string();
    // Half a second is 15 of the 30 frames, so the script's reports at frames 10 and 25 fall on
    // either side of the clip's end, and the speaker's fade is over by frame 25.
    const CommandRun run = bundle.Run(30, "--audio-wav " + wavPath);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line :
         {"AudioTweenProbe source added = True", "AudioTweenProbe plays on awake = False", "AudioTweenProbe pitch = 2",
          "AudioTweenProbe volume = 0.5", "AudioTweenProbe playing at frame 10 = True",
          "AudioTweenProbe playing at frame 25 = False", "AudioTweenProbe speaker volume at frame 25 = 0"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    // Searched for separately, since the expected lines could all be printed even if a script call
    // failed elsewhere.
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    const std::vector<unsigned char> wav = ReadAll(wavPath);
    ASSERT_EQ(wav.size(), 44u + 30u * 1470u * 4u);
    const std::vector<double> right = Side(wav, 1);
    // The speaker is heard at first and silent once its fade has ended.
    EXPECT_GT(Rms(right, 0, 3 * 1470), 0.3);
    // From frame 22 on, exact silence needs the speaker's fade to have ended and nothing of the
    // played clip to be left on this side.
    EXPECT_EQ(Rms(right, 22 * 1470, 30 * 1470), 0.0);
}
