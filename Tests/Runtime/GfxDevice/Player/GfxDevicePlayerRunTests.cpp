#include "Common/TemporaryFolder.h"
#include "Programs/Player/FrameCapture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

// The player program with the default data, headless: its graphics device is made at
// start-up, and a captured frame shows the background the frame without cameras clears to.
TEST(GfxDevicePlayerRun, HeadlessCaptureShowsTheClearedBackground)
{
    TemporaryFolder home;
    TemporaryFolder output;
    const std::string frame = output / "frame.png";
    const std::string command = "TOLVU_HOME='" + home.Path() + "' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '"
                                TOLVU_BINARY_DIR "/bin' --headless --frames 4 --capture 3:'" + frame + "' 2>&1";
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
    EXPECT_NE(log.find("No render loop in this build: cameras are not drawn, the screen is cleared"),
              std::string::npos)
        << log;

    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGAsRGB565(frame, pixels, width, height, error)) << error;
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    size_t wrong = 0;
    for (uint16_t pixel : pixels)
        wrong += pixel != 0;
    EXPECT_EQ(wrong, 0u);
}
