#pragma once
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// What the start-up and life-cycle seams were asked, in order, and the exit statuses the
// entry points asked for (the process does not end: the entry point returns instead).
struct ShellRecord
{
    std::vector<std::string> calls;
    std::vector<int> exits;
    int pauseState = 0;
    int defaultScreenOrientation = 0;
    bool gfxDeviceSucceeds = true;
};
ShellRecord& Shell();

// A bundle folder with or without "Data/mainData", the preferences under a folder of
// their own, every hook recording (the graphics device stage succeeds without a GL
// back-end), and the console captured.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeMainData();
    std::string Bundle() const { return m_Bundle.Path(); }
    std::string Console() { return m_Log->Console(); }
    size_t CountLines(const std::string& line);

    TemporaryFolder m_Bundle;
    TemporaryFolder m_Home;
    std::unique_ptr<ScopedEnvironment> m_HomeVariable;
    std::unique_ptr<LogCapture> m_Log;
};
