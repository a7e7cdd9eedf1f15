// The player's sound written to a WAV file in headless runs.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    const std::string wav = (std::filesystem::path(folder.Path()) / "out.wav").string();
    const CommandRun run = bundle.Run(30, "--audio-wav " + wav);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
    const std::vector<unsigned char> bytes = ReadAll(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(U32(bytes, 24), 44100u);
    EXPECT_EQ(bytes[22], 2);  // stereo
    EXPECT_EQ(bytes[34], 16);
    EXPECT_EQ(U32(bytes, 40), 30u * 1470u * 4u);
    ASSERT_EQ(bytes.size(), 44u + 30u * 1470u * 4u);
    for (size_t i = 44; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "at byte " << i;
}
