/*
 * Checks how the script runtime starts, which state and paths it leaves behind, and which starts
 * it refuses. Apart from the pure path test, the in-process tests work on one runtime that is
 * already started, so they must leave its state and its platform directories as they found them.
 * The two tests that need a start or stop of their own launch this same executable with a probe
 * switch and judge it by exit status and merged output.
 */
#include "MonoTestSupport.h"

#include "Runtime/Export/BindingTableList.h"
#include "Common/LogCapture.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

TEST(ScriptRuntimeStartup, PathsForOneAndTwoFolders)
{
    ScriptRuntimePaths one = MakeScriptRuntimePaths({"/a/Data/Managed"}, "/a/Data/Managed");
    EXPECT_EQ(one.assemblyDirectory, "/a/Data/Managed");
    EXPECT_EQ(one.configDirectory, "/a/Data/Managed");
    EXPECT_EQ(one.assembliesPath, "/a/Data/Managed");

    // The configuration folder is deliberately not in the list, which shows that it comes from the
    // second argument alone while the list is joined with a colon.
    ScriptRuntimePaths two = MakeScriptRuntimePaths({"/a/Data/Managed", "/b/Lib"}, "/c");
    EXPECT_EQ(two.assemblyDirectory, "/a/Data/Managed"); // the runtime's root gets only the first
    EXPECT_EQ(two.configDirectory, "/c");
    EXPECT_EQ(two.assembliesPath, "/a/Data/Managed:/b/Lib");
}

TEST(ScriptRuntimeStartup, PrintsEachPathAndKeepsThemForTheSecurityCheck)
{
    EXPECT_EQ(StartupConsole(), "Mono path[0] = '" TOLVU_MANAGED_DIR "'\n");
    ASSERT_EQ(GetPlatformDirectories().size(), 1u);
    EXPECT_EQ(GetPlatformDirectories()[0], TOLVU_MANAGED_DIR);
    EXPECT_EQ(GetScriptRuntimeState(), kScriptRuntimeStarted);
    EXPECT_NE(mono_get_root_domain(), nullptr);
    EXPECT_STREQ(mono_domain_get_friendly_name(mono_get_root_domain()), "Tolvu Root Domain");
}

TEST(ScriptRuntimeStartup, TheUnusedAssetCollectionRunsTheRuntimesCollector)
{
    const ScriptCollectionHooks* hooks = GetScriptCollectionHooks();
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->collectGarbage, nullptr);
    // Script behaviours have no managed instances to tear down or rebuild yet.
    EXPECT_EQ(hooks->teardownBeforeUnload, nullptr);
    EXPECT_EQ(hooks->rebuildScriptInstance, nullptr);
    hooks->collectGarbage();
}

// Large arrays would otherwise collect whenever the young heap has no free block for them.
TEST(ScriptRuntimeStartup, TheCollectorsHeapStartsAtSixteenMegabytes)
{
    // This is a lower bound of 16777216 bytes, because the heap may have grown by the time this
    // test runs.
    EXPECT_GE(mono_gc_get_heap_size(), int64_t(16) << 20);
}

TEST(ScriptRuntimeStartup, RefusesASecondStartAndAnEmptyList)
{
    LogCapture log;
    EXPECT_FALSE(StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()));
    EXPECT_TRUE(log.Contains("only be started once"));
    EXPECT_FALSE(StartScriptRuntime({}, "", GetAllBindingTables()));
    // Neither refused call may move the state, since other tests go on using the same runtime.
    EXPECT_EQ(GetScriptRuntimeState(), kScriptRuntimeStarted);
}

// The runtime would end the process itself without its class library: the start-up says
// so and fails, so that the player reports its failed stage.
TEST(ScriptRuntimeStartup, AFolderWithoutTheClassLibraryFailsTheStart)
{
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/tolvu-no-corlib-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The pid is written out because /proc/self would name the shell that popen starts, not this
    // program.
    std::string command = "'/proc/" + std::to_string(getpid()) + "/exe' --start-probe '" + folder + "' 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    size_t got;
    // Read to end of file before pclose, or a child that is still writing would lose its pipe.
    while ((got = fread(buffer, 1, sizeof(buffer), child)) > 0)
        output.append(buffer, got);
    int status = pclose(child);
    rmdir(folder);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // that the output starts with this line.
    EXPECT_EQ(output.rfind(std::string("Mono path[0] = '") + folder + "'\n", 0), 0u) << output;
    EXPECT_NE(output.find(std::string("The script runtime's class library mscorlib.dll is not in '") + folder + "'"),
              std::string::npos)
        << output;
}

TEST(ScriptRuntimeStartup, PlatformAssemblyCallback)
{
    std::vector<std::string> saved = GetPlatformDirectories();
    SetPlatformDirectories({"/a/Data/Managed"});
    // A path matches only directly inside a listed folder: backslashes count as slashes, sub/x.dll
    // lies one level too deep, and "managed" differs in case.
    struct Case
    {
        const char* path;
        bool platform;
    } cases[] = {
        {"/a/Data/Managed/mscorlib.dll", true},
        {"\\a\\Data\\Managed\\mscorlib.dll", true},
        {"/a/Data/Managed/sub/x.dll", false},
        {"/a/Data/x.dll", false},
        {"/a/Data/managed/x.dll", false},
        {"x.dll", false},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the earlier lines out of the exact comparison below.
        LogCapture log(true);
        EXPECT_EQ(IsPlatformAssembly(c.path) != 0, c.platform) << c.path;
        std::string line = std::string(c.platform ? "Platform assembly: " : "Non platform assembly: ") + c.path +
                           " (this message is harmless)\n";
        EXPECT_EQ(log.Console(), line);
    }
    // The loop uses only non-fatal checks, so a failed case still reaches this restore.
    SetPlatformDirectories(saved);
}

// Start, load the staged assemblies, run managed code and stop, in a process of its own:
// it must exit 0 and nothing but its own lines may reach the console or stderr.
TEST(ScriptRuntimeShutdown, CleanInItsOwnProcess)
{
    std::string command = "'/proc/" + std::to_string(getpid()) + "/exe' --shutdown-probe 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), child)) > 0)
        output.append(buffer, got);
    int status = pclose(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output, "Mono path[0] = '" TOLVU_MANAGED_DIR "'\nprobe ran\n");
}
