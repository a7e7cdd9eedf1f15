/*
 * Checks the exact text, type and routing of log records on their way from the logging call
 * through the preprocess hook, callback and handlers to the console. A LogCapture built with true
 * lets a test read back the console text, and Clear() wipes it between cases. A callback, hook or
 * handler stays registered until it is taken out, so the tests that install one remove it again.
 * What these functions observe goes into globals at file level, which the test bodies then
 * compare.
 */
#include "Common/LogCapture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>
#include <atomic>

TEST(Log, MessageThroughLogMessageTakesTheMultiLineLayout)
{
    LogCapture capture(true);
    // The layout is message, newline, trace, a space, newline, then the location and a blank line.
    // The trace is empty here, which leaves the line holding a single space.
    LogMessage("Something broke", 0, "/src/Foo.cpp", 99, kError, 0, 0);
    EXPECT_EQ(capture.Console(), "Something broke\n \n(Filename: /src/Foo.cpp Line: 99)\n\n");

    capture.Clear();
    // A non-zero error number is printed in front of the file name; with 0, as above, the "Error:"
    // part is left out altogether.
    LogMessage("Bad read", 5, "/src/Foo.cpp", 7, kError, 0, 0);
    EXPECT_EQ(capture.Console(), "Bad read\n \n(Error: 5 Filename: /src/Foo.cpp Line: 7)\n\n");
}

TEST(Log, EmitWithoutPrintedStackTraceTakesOneLine)
{
    LogCapture capture(true);
    // With a null trace and no newline in the message, the location follows on the same line and
    // no blank line is added.
    EmitLogMessage("Something broke", "", nullptr, 0, "/src/Foo.cpp", 99, kError, 0, 0);
    EXPECT_EQ(capture.Console(), "Something broke (Filename: /src/Foo.cpp Line: 99)\n");

    capture.Clear();
    // Negative numbers are shown too: only zero means "no error number".
    EmitLogMessage("Oops", "", nullptr, -3, "f.cpp", 1, kError, 0, 0);
    EXPECT_EQ(capture.Console(), "Oops (Error: -3 Filename: f.cpp Line: 1)\n");

    // A newline in the message itself selects the multi-line layout.
    capture.Clear();
    EmitLogMessage("two\nlines", "", nullptr, 0, "f.cpp", 2, kError, 0, 0);
    EXPECT_EQ(capture.Console(), "two\nlines \n(Filename: f.cpp Line: 2)\n\n");

    capture.Clear();
    // A trace passed in also selects the multi-line layout, even though the message itself is a
    // single line.
    EmitLogMessage("with trace", "", "at Foo()", 0, "f.cpp", 3, kLog, 0, 0);
    EXPECT_EQ(capture.Console(), "with trace\nat Foo() \n(Filename: f.cpp Line: 3)\n\n");
}

// Whatever folder the tree was built in, and whether or not through the compiler cache, a log
// line names its source relative to the tree: an engine library's, and a test program's.
TEST(Log, LinesNameTheirSourceRelativeToTheTree)
{
    LogCapture capture(true);
    File file;
    // The open has to fail, because the failure is what makes File.cpp log a line. The search text
    // stops before the line number, so edits to that file don't break the check, and its opening
    // bracket proves that no folder stands before "Runtime".
    EXPECT_FALSE(file.Open("/nonexistent-folder/none.bin", kReadPermission, 0));
    EXPECT_NE(capture.Console().find("(Filename: Runtime/Utilities/File.cpp Line: "), std::string::npos)
        << capture.Console();

    capture.Clear();
    // ErrorString records the place it is called from, so the expected name is that of this test
    // source.
    ErrorString("from the test");
    EXPECT_NE(capture.Console().find("(Filename: Tests/Runtime/Utilities/LogTests.cpp Line: "), std::string::npos)
        << capture.Console();
}

TEST(Log, ModeMapsToLogTypeAndPrinter)
{
    struct Case { int mode; int logType; int consoleType; };
    // The two mappings rank the bits differently. 0x3 sets 0x1 and 0x2: the log type follows 0x1
    // (error), but the console type follows 0x2 (assert). Likewise 0x20104 contains 0x100, which
    // alone prints as an error, yet 0x4 wins and it prints as a plain log. Mode 0 is a plain log
    // by type but goes to the error printer.
    const Case cases[] = {
        {0x20104, kLogTypeException, kConsoleLog},
        {0x8011, kLogTypeError, kConsoleError},
        {0x200, kLogTypeWarning, kConsoleWarning},
        {0x2, kLogTypeAssert, kConsoleAssert},
        {0x0, kLogTypeLog, kConsoleError},
        {0x1, kLogTypeError, kConsoleError},
        {0x4, kLogTypeLog, kConsoleLog},
        {0x80, kLogTypeWarning, kConsoleWarning},
        {0x1000, kLogTypeWarning, kConsoleError},
        {0x400, kLogTypeLog, kConsoleLog},
        {0x100, kLogTypeError, kConsoleError},
        {0x2000, kLogTypeError, kConsoleError},
        {0x3, kLogTypeError, kConsoleAssert},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LogTypeForMessageFlags(c.mode), c.logType) << std::hex << c.mode;
        EXPECT_EQ(ConsoleTypeForMessageFlags(c.mode), c.consoleType) << std::hex << c.mode;
    }

    LogCapture capture;
    // Sends named modes through LogMessage itself, to see that the mapped type reaches the stored
    // record. The count is asserted first because the checks after it index into the entries.
    LogMessage("w", 0, "f", 1, kWarning, 0, 0);
    LogMessage("x", 0, "f", 1, kManagedException, 0, 0);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entries()[0].logType, kLogTypeWarning);
    EXPECT_EQ(capture.Entries()[1].logType, kLogTypeException);
}

namespace
{
std::atomic<int> g_Calls{0};
// Logs from inside the callback. If that message were delivered here as well, the function would
// keep calling itself; the counter shows how often it was really entered.
void ReentrantCallback(const std::string& message, const std::string&, int)
{
    ++g_Calls;
    ErrorString("logged from inside the callback");
}

std::atomic<int> g_MainOnlyCalls{0};
void MainOnlyCallback(const std::string&, const std::string&, int) { ++g_MainOnlyCalls; }

void* LogFromWorker(void*)
{
    LogMessage("from the worker", 0, "w.cpp", 5, kLog, 0, 0);
    return nullptr;
}
}

TEST(Log, MessageLoggedInsideCallbackIsDropped)
{
    LogCapture console(true);
    SetLogCallback(&ReentrantCallback, true);
    ErrorString("outer");
    // Unregistered before the checks, so the "next" message further down does not raise the count.
    SetLogCallback(nullptr, false);
    EXPECT_EQ(g_Calls.load(), 1);
    std::string out = console.Console();
    EXPECT_NE(out.find("outer"), std::string::npos);
    EXPECT_EQ(out.find("inside the callback"), std::string::npos);

    // The guard is released afterwards.
    ErrorString("next");
    EXPECT_NE(console.Console().find("next"), std::string::npos);
}

TEST(Log, NonThreadedCallbackIsSkippedOnOtherThreads)
{
    LogCapture console(true);
    SetLogCallback(&MainOnlyCallback, false);
    Thread worker;
    ASSERT_TRUE(worker.Run(&LogFromWorker, nullptr, 0, 1));
    // The wait must come before the checks: without it a count of 0 could just mean that the
    // worker had not logged yet.
    worker.WaitForExit(false);
    EXPECT_EQ(g_MainOnlyCalls.load(), 0);
    // Only the callback is skipped for a worker thread; the console still gets the message.
    EXPECT_NE(console.Console().find("from the worker"), std::string::npos);

    LogMessage("from main", 0, "m.cpp", 1, kLog, 0, 0);
    // The same registration does fire on the main thread, which shows that the 0 above came from
    // the thread and not from a callback that was never installed.
    EXPECT_EQ(g_MainOnlyCalls.load(), 1);
    SetLogCallback(nullptr, false);
}

namespace
{
// Writes its results through the parameters: the printed trace shows up in the console text, and
// the file and line replace the ones the caller passed.
void FillHook(const std::string& message, std::string& listener, std::string& printed, int, std::string& file,
              int* line, int, int)
{
    listener = "listener:" + message;
    printed = "trace line";
    file = "Script.cs";
    *line = 12;
}

std::string g_Handled;
// Expands the format itself and appends to one string, so a single comparison covers the number,
// order and content of the records. Text beyond 255 characters would be cut by the buffer.
void Handler(int logType, const char* format, va_list args)
{
    char buf[256];
    vsnprintf(buf, sizeof(buf), format, args);
    g_Handled += std::to_string(logType) + ":" + buf;
}
}

TEST(Log, PreprocessHookFillsTracesAndReplacesFileAndLine)
{
    LogCapture console(true);
    SetLogPreprocessCallback(&FillHook);
    LogMessage("hooked", 0, "native.cpp", 3, kError, 0, 0);
    SetLogPreprocessCallback(nullptr);
    EXPECT_EQ(console.Console(), "hooked\ntrace line \n(Filename: Script.cs Line: 12)\n\n");
}

TEST(Log, HandlersReceiveTheFormattedRecord)
{
    LogCapture console(true);
    AddLogHandler(&Handler);
    LogMessage("plain", 0, "f", 1, kWarning, 0, 0);
    LogMessage("numbered", 9, "f", 1, kError, 0, 0);
    // The number before the colon is the log type, 2 for the warning and 0 for the error. Handlers
    // get no file or line, and the error number is added only when it is not zero.
    EXPECT_EQ(g_Handled, "2:plain\n\n0:numbered (Error: 9)\n\n");
    CleanupLogHandlers();
    LogMessage("after cleanup", 0, "f", 1, kError, 0, 0);
    EXPECT_EQ(g_Handled, "2:plain\n\n0:numbered (Error: 9)\n\n");
}

namespace
{
bool g_ManagersReady = false;
bool ProbeManagers() { return g_ManagersReady; }
}

// The order of the steps matters: the last ones make the console available for good, so the checks
// for a null stream have to come first.
TEST(Log, ConsoleWaitsForPlayerSettingsUnlessEarlyConsoleIsOn)
{
    EXPECT_EQ(GetConsoleStream(), nullptr);
    SetConsoleAvailabilityProbe(&ProbeManagers);
    EXPECT_EQ(GetConsoleStream(), nullptr);

    EnableEarlyConsole(true);
    EXPECT_EQ(GetConsoleStream(), stdout);
    // Unlike a positive answer from the probe, the early console does not stick: switching it off
    // takes the stream away again.
    EnableEarlyConsole(false);
    EXPECT_EQ(GetConsoleStream(), nullptr);

    g_ManagersReady = true;
    EXPECT_EQ(GetConsoleStream(), stdout);
    // Once available it stays standard output.
    g_ManagersReady = false;
    EXPECT_EQ(GetConsoleStream(), stdout);
}

TEST(Log, ConsolePrintfWritesNothingBeforeTheConsoleExists)
{
    // Nothing to capture: the call must simply not write or crash.
    ConsolePrintf("lost %d\n", 1);
    LogCapture capture(true);
    ConsolePrintf("seen %d\n", 2);
    // Normal and error output land in the same captured text, in the order of the calls.
    ConsoleErrorPrintf("e\n");
    EXPECT_EQ(capture.Console(), "seen 2\ne\n");
}
