#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "Programs/Player/FrameCapture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The player program with the engine's demo data, headless: its graphics device is made at
// start-up, and a captured frame shows what the level's camera draws.
// The demo level's camera clears to its background colour (0.25, 0.375, 0.5) and draws the
// scene over it; the top rows show only the background.
TEST(GfxDevicePlayerRun, HeadlessCaptureShowsTheCamerasBackgroundAboveTheScene)
{
    TemporaryFolder home;
    TemporaryFolder output;
    TemporaryFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle.Path()), "");
    const std::string frame = output / "frame.png";
    const std::string command = "TOLVU_HOME='" + home.Path() + "' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" +
                                bundle.Path() + "' --headless --frames 4 --capture 3:'" + frame + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string log;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        log.append(buffer, read);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("Creating OpenGLES1.x graphics device\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("No render loop in this build"), std::string::npos) << log;

    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGAsRGB565(frame, pixels, width, height, error)) << error;
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // 0.25 * 31, 0.375 * 63 and 0.5 * 31: 7.75, 23.6 and 15.5, within a step of 8, 24, 16.
    const auto isBackground = [](uint16_t pixel) {
        return std::abs((pixel >> 11) - 8) <= 1 && std::abs(((pixel >> 5) & 63) - 24) <= 1 &&
               std::abs((pixel & 31) - 16) <= 1;
    };
    size_t wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint16_t pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
            if (y < 10 && x < width / 2)
                wrong += !isBackground(pixel);
        }
    EXPECT_EQ(wrong, 0u);
}
