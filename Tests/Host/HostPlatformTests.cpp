/*
 * Checks the small platform services: folders, clock, device description and identifier, idle
 * timer and window. Most of them keep process-wide state or read the environment, so a test
 * replaces the clock, the description or a variable, checks the answers and then puts the real one
 * back. Tests that write files do so in temporary folders. A new test has to restore what it
 * replaces in the same way, since the tests share one process.
 */
#include "Host/HostClock.h"
#include "Host/HostDevice.h"
#include "Host/HostFolders.h"
#include "Host/HostWindow.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

TEST(HostFolders, RootComesFromTolvuHomeThenTheXdgDataFolder)
{
    // The returned string is allocated with malloc and belongs to the caller, so it is copied and
    // then freed.
    char* workingDirectory = get_current_dir_name();
    const std::string cwd = workingDirectory;
    free(workingDirectory);
    struct Case
    {
        const char* tolvuHome;
        const char* xdgData;
        const char* home;
        std::string root;
    };
    // TOLVU_HOME is used as the root itself, the XDG folder gets "/tolvu" added, and HOME gets
    // "/.local/share/tolvu". A relative TOLVU_HOME is resolved against the working directory, but
    // a relative XDG folder is passed over, and trailing slashes are dropped.
    const Case cases[] = {
        {"/srv/game", "/xdg", "/home/u", "/srv/game"},
        {"/srv/game//", nullptr, "/home/u", "/srv/game"},
        {"rel/dir", nullptr, "/home/u", cwd + "/rel/dir"},
        {"", "/xdg/", "/home/u", "/xdg/tolvu"},
        {nullptr, "/xdg", "/home/u", "/xdg/tolvu"},
        {nullptr, "relative-xdg", "/home/u", "/home/u/.local/share/tolvu"},
        {nullptr, nullptr, "/home/u/", "/home/u/.local/share/tolvu"},
    };
    for (const Case& c : cases)
    {
        ScopedEnvironment a("TOLVU_HOME", c.tolvuHome);
        ScopedEnvironment b("XDG_DATA_HOME", c.xdgData);
        ScopedEnvironment h("HOME", c.home);
        EXPECT_EQ(HostApplicationRoot(), c.root);
        EXPECT_EQ(HostDocumentsFolder(), c.root + "/Documents");
        EXPECT_EQ(HostCachesFolder(), c.root + "/Caches");
    }
    // Without any of them the answer is still a real absolute folder.
    ScopedEnvironment a("TOLVU_HOME", nullptr);
    ScopedEnvironment b("XDG_DATA_HOME", nullptr);
    ScopedEnvironment h("HOME", nullptr);
    std::string root = HostApplicationRoot();
    // Fatal, since the next line reads the first character.
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root[0], '/');
}

TEST(HostFolders, CreateFolderMakesParentsAndRefusesFiles)
{
    TemporaryFolder folder;
    EXPECT_TRUE(HostCreateFolder(folder / "a/b/c"));
    EXPECT_TRUE(PathExists(folder / "a/b/c"));
    // A folder that exists already counts as success, with or without a trailing slash.
    EXPECT_TRUE(HostCreateFolder(folder / "a/b/c/"));
    ASSERT_TRUE(WriteFileBytes(folder / "file", ""));
    std::string error;
    // A file in the middle of the path cannot become a parent; it is refused with a message, not
    // replaced.
    EXPECT_FALSE(HostCreateFolder(folder / "file/sub", &error));
    EXPECT_NE(error.find("not a folder"), std::string::npos);
    EXPECT_FALSE(HostCreateFolder(""));
}

TEST(HostClock, VirtualClockStandsUntilMoved)
{
    HostUseVirtualClock(5000);
    EXPECT_EQ(HostAbsoluteTime(), 5000u);
    EXPECT_EQ(HostAbsoluteTime(), 5000u);
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(1.5));
    // 5000 + 1.5 * 10^9 nanoseconds.
    EXPECT_EQ(HostAbsoluteTime(), 1500005000u);
    // Setting, unlike advancing, may move the clock backwards.
    HostSetVirtualTime(7);
    EXPECT_EQ(HostAbsoluteTime(), 7u);

    // A null source brings back the system's clock. Its readings may be equal but never fall,
    // hence LE and not LT.
    HostSetClockSource(nullptr);
    uint64_t a = HostAbsoluteTime();
    uint64_t b = HostAbsoluteTime();
    EXPECT_LE(a, b);
    EXPECT_GT(a, 7u);
    HostTimebase timebase;
    ASSERT_TRUE(HostGetTimebase(timebase));
    // Callers divide by it when they convert ticks.
    EXPECT_NE(timebase.denominator, 0u);
}

// The calendar follows the virtual clock while it runs, and the system's again after it.
TEST(HostClock, TheCalendarStandsAtTheVirtualTime)
{
    // The fraction is cut off, not rounded: 90061.75 gives 90061.
    HostUseVirtualClock(HostSecondsToNanoseconds(90061.75));
    EXPECT_EQ(HostCalendarSeconds(), 90061);
    HostSetVirtualTime(0);
    EXPECT_EQ(HostCalendarSeconds(), 0);

    HostSetClockSource(nullptr);
    // The system's time is read before and after, so a second that ticks over in between does not
    // fail the test.
    const int64_t before = int64_t(time(nullptr));
    const int64_t calendar = HostCalendarSeconds();
    EXPECT_GE(calendar, before);
    EXPECT_LE(calendar, int64_t(time(nullptr)));
}

TEST(HostDevice, DescriptionIsTheHostsUnlessReplaced)
{
    // Taken before the override, as the value that must come back when the override is removed.
    HostDeviceDescription real = HostGetDeviceDescription();
    EXPECT_EQ(real.systemName, "Linux");
    EXPECT_FALSE(real.hardwareModel.empty());
    EXPECT_FALSE(real.systemVersion.empty());

    HostDeviceDescription fake{"iPhone3,1", "iPhone", "Test phone", "iPhone OS", "4.0"};
    HostOverrideDeviceDescription(&fake);
    EXPECT_EQ(HostGetDeviceDescription().hardwareModel, "iPhone3,1");
    EXPECT_EQ(HostGetDeviceDescription().systemVersion, "4.0");
    HostOverrideDeviceDescription(nullptr);
    EXPECT_EQ(HostGetDeviceDescription().hardwareModel, real.hardwareModel);
}

// The identifier is 40 lowercase hex digits, made on first use and kept in the Documents folder
// under the root with a newline after it. Later calls return the stored one as long as it is well
// formed.
TEST(HostDevice, UniqueIdentifierIsKeptPerInstallation)
{
    TemporaryFolder first, second;
    std::string id;
    {
        ScopedEnvironment home("TOLVU_HOME", first.Path().c_str());
        id = HostGetDeviceUniqueIdentifier();
        ASSERT_EQ(id.size(), 40u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(HostGetDeviceUniqueIdentifier(), id);
        std::string stored;
        ASSERT_TRUE(ReadFileBytes(first / "Documents/DeviceIdentifier", stored));
        EXPECT_EQ(stored, id + "\n");

        // A damaged file is replaced by a new identifier.
        ASSERT_TRUE(WriteFileBytes(first / "Documents/DeviceIdentifier", "not-an-id\n"));
        std::string replaced = HostGetDeviceUniqueIdentifier();
        EXPECT_EQ(replaced.size(), 40u);
        EXPECT_NE(replaced, id);
    }
    // Another root has no stored identifier, so a new one is made.
    ScopedEnvironment home("TOLVU_HOME", second.Path().c_str());
    EXPECT_NE(HostGetDeviceUniqueIdentifier(), id);
}

TEST(HostDevice, IdleTimerNotifiesItsObserver)
{
    static int s_Calls = 0;
    static bool s_Last = false;
    // Captures nothing and reaches only the two statics. It is called within the set call, so the
    // count can be checked right after it.
    HostSetIdleTimerObserver([](bool disabled) {
        ++s_Calls;
        s_Last = disabled;
    });
    HostSetIdleTimerDisabled(true);
    EXPECT_TRUE(HostIsIdleTimerDisabled());
    EXPECT_EQ(s_Calls, 1);
    EXPECT_TRUE(s_Last);
    HostSetIdleTimerDisabled(false);
    EXPECT_FALSE(HostIsIdleTimerDisabled());
    EXPECT_FALSE(s_Last);
    // Takes the observer out again, so later tests do not call it.
    HostSetIdleTimerObserver(nullptr);
}

// Adding a view a second time neither duplicates it nor moves it to the top: plain stays first and
// gl second. A null view is ignored.
TEST(HostWindow, SubviewsKeepTheirOrderWithoutDuplicates)
{
    HostWindow window;
    HostView plain(HostLayerKind::kPlain), gl(HostLayerKind::kGLSurface);
    window.AddSubview(&plain);
    window.AddSubview(&gl);
    window.AddSubview(&plain);
    window.AddSubview(nullptr);
    ASSERT_EQ(window.GetSubviews().size(), 2u);
    EXPECT_EQ(window.GetSubviews()[1], &gl);
    window.RemoveSubview(&plain);
    ASSERT_EQ(window.GetSubviews().size(), 1u);
    EXPECT_EQ(window.GetSubviews()[0], &gl);
}
