// The input script's lines as the recording writes them: each reads back as the same event.
#include "Programs/Player/InputScript.h"
#include "Programs/Player/PlayerOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Like the helpers below, sets only the fields of its own kind. The rest keep their defaults,
// which the reading side must also produce, since the test compares them all.
InputScriptEvent Touch(int frame, uint64_t id, int32_t phase, float x, float y, int32_t taps)
{
    InputScriptEvent event;
    event.frame = frame;
    event.kind = InputScriptEvent::kTouch;
    event.touch = id;
    event.phase = phase;
    event.location[0] = x;
    event.location[1] = y;
    event.tapCount = taps;
    return event;
}

InputScriptEvent Accelerate(int frame, double x, double y, double z)
{
    InputScriptEvent event;
    event.frame = frame;
    event.kind = InputScriptEvent::kAccelerate;
    event.acceleration[0] = x;
    event.acceleration[1] = y;
    event.acceleration[2] = z;
    return event;
}

InputScriptEvent Other(int frame, InputScriptEvent::Kind kind, const std::string& key = std::string(), bool down = false)
{
    InputScriptEvent event;
    event.frame = frame;
    event.kind = kind;
    event.key = key;
    event.down = down;
    return event;
}
} // namespace

TEST(InputScriptLine, EveryRecordedEventReadsBackTheSame)
{
    // The numbers are picked to break careless printing: the smallest normal and the largest
    // float, a negative zero, and fractions such as -1/3 that need all their digits. One key name
    // contains a space, and frame 4 holds two touches.
    const std::vector<InputScriptEvent> events = {
        Touch(0, 1, kHostTouchBegan, 193.255f, 240.0f, 1),
        Touch(3, 7, kHostTouchMoved, 0.1f, -1e30f, 2),
        Touch(4, 7, kHostTouchEnded, 1.17549435e-38f, 319.99997f, 2),
        Touch(4, 2, kHostTouchCancelled, -0.0f, 3.4028235e38f, 1),
        Accelerate(5, 0.0, -0.5, -0.8660254037844386),
        Accelerate(6, 1e-300, 0.1, -1.0 / 3.0),
        Other(7, InputScriptEvent::kKey, "down", true),
        Other(8, InputScriptEvent::kKey, "left shift", false),
        Other(9, InputScriptEvent::kResignActive),
        Other(10, InputScriptEvent::kBecomeActive),
        Other(11, InputScriptEvent::kTerminate),
    };
    std::string text;
    for (const InputScriptEvent& event : events)
        text += FormatInputScriptLine(event) + "\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text, error)) << error << "\n" << text;
    ASSERT_EQ(script.Count(), events.size()) << text;
    size_t checked = 0;
    for (const InputScriptEvent& expected : events)
    {
        SCOPED_TRACE(FormatInputScriptLine(expected));
        bool found = false;
        // A frame can hold several events, so the match is made by kind, touch and key. On frame 4
        // the touch ids 7 and 2 tell the two apart.
        for (const InputScriptEvent& read : script.EventsAt(expected.frame))
        {
            if (read.kind != expected.kind || read.touch != expected.touch || read.key != expected.key)
                continue;
            found = true;
            EXPECT_EQ(read.phase, expected.phase);
            EXPECT_EQ(read.tapCount, expected.tapCount);
            EXPECT_EQ(read.down, expected.down);
            // Bit for bit, so that a replay is the run that was recorded.
            EXPECT_EQ(std::memcmp(read.location, expected.location, sizeof(read.location)), 0);
            EXPECT_EQ(std::memcmp(read.acceleration, expected.acceleration, sizeof(read.acceleration)), 0);
        }
        EXPECT_TRUE(found);
        // Adds 1 for each event found, so the total below equals the number of events only if none
        // was lost.
        checked += found;
    }
    EXPECT_EQ(checked, events.size());
    // The terminate event was written for frame 11, the last one in the script.
    EXPECT_TRUE(script.TerminatesAfter(11));
}

TEST(PlayerOptionsRecord, NeedsTheWindowAFileAndNoInputScript)
{
    // Each case is refused for one reason, and the message is compared in full. An empty file name
    // and a missing value are told apart.
    const struct
    {
        std::vector<const char*> arguments;
        const char* error;
    } cases[] = {
        {{"--record", "run.input", "--headless"}, "--record needs the window, not --headless"},
        {{"--input", "a.input", "--record", "run.input"}, "--record cannot be combined with --input"},
        {{"--record", ""}, "--record needs a file"},
        {{"--record"}, "--record needs a value"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // The first argument is the program's own name, as in a real command line, so the options
        // start at index 1.
        std::vector<const char*> argv = {"tolvu-player"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(ParsePlayerOptions(int(argv.size()), argv.data(), options, error));
        EXPECT_EQ(error, c.error);
    }
    // The accepted form: a window, a file and no input script.
    const char* argv[] = {"tolvu-player", "--record", "run.input"};
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayerOptions(3, argv, options, error)) << error;
    EXPECT_EQ(options.record, "run.input");
}
