/*
 * Checks which script assemblies MonoManager selects from the Managed folder and what a reload
 * returns, logs and leaves in place when some are absent, unreadable or refused. A test fills a
 * scratch folder, gives the manager a list of names, and passes a selection to ReloadAssemblies.
 * The position in that list ties everything together: bit, path and image slot share one index,
 * with the engine assembly at 0. The selection is a snapshot of the folder, so files must be
 * written or removed on the right side of GetAvailableAssemblies.
 */
#include "MonoTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
// Begins with "MZ" as a Windows executable does, but goes on as plain text, so the file can be
// read yet not opened as an assembly.
const char* const kNotAnAssembly = "MZ this is not an assembly";

// Lists the set indices in ascending order, so one comparison covers set and clear bits alike:
// bits 0 and 2 of four give {0, 2}.
std::vector<int> SelectedBits(const AssemblySelection& selection)
{
    std::vector<int> bits;
    for (uint32_t i = 0; i < selection.GetBitCount(); ++i)
        if (selection.Test(i))
            bits.push_back(int(i));
    return bits;
}

// Counts by message text alone; no log mode is looked at.
size_t CountMode(const LogCapture& log, const std::string& fragment)
{
    return log.CountContaining(fragment);
}
}

TEST(AssemblyLoading, SelectionSkipsIndexOneAndAbsentFiles)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    data.AddAssembly(StagedManagedPath("Assembly-CSharp.dll"), "TolvuEditor.dll"); // present, still never loaded
    data.AddAssembly(StagedManagedPath("Assembly-CSharp.dll"), "Assembly-CSharp.dll");

    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll", "Absent.dll"});
    // An index whose file doesn't exist still has a path.
    EXPECT_EQ(manager->GetAssemblyPath(3), "Managed/Absent.dll");
    AssemblySelection selection = manager->GetAvailableAssemblies();
    EXPECT_EQ(selection.GetBitCount(), 4u);
    // Bit 1 is clear although its file exists, bit 3 because its file doesn't. The bit count above
    // still covers all four names.
    EXPECT_EQ(SelectedBits(selection), (std::vector<int>{0, 2}));

    LogCapture log;
    EXPECT_EQ(manager->ReloadAssemblies(selection), kAssembliesLoaded);
    // The streamed operand is evaluated only when the check fails, so Entries()[0] is read only
    // when there is an entry.
    EXPECT_EQ(log.Count(), 0u) << log.Entries()[0].message;
    // An ASSERT, because the lines below index up to slot 2.
    ASSERT_GE(manager->GetScriptImages().size(), 3u);
    EXPECT_NE(manager->GetScriptImages()[0], nullptr);
    EXPECT_EQ(manager->GetScriptImages()[1], nullptr);
    EXPECT_NE(manager->GetScriptImages()[2], nullptr);
    EXPECT_EQ(manager->GetAssemblyIndexFromName("Assembly-CSharp.dll"), 2);
    // Names are compared with case, and an unknown one gives -1.
    EXPECT_EQ(manager->GetAssemblyIndexFromName("assembly-csharp.dll"), -1);
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(manager->GetScriptImages()[2]), 2);
}

TEST(AssemblyLoading, ResultsForMissingAndUnreadableScriptAssemblies)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");

    {
        ScopedMonoManager manager;
        manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"});
        LogCapture log(true);
        // Assembly-CSharp.dll is absent and so never selected, which counts as no failure.
        EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(log.Console(), "");
    }
    {
        // Written after the first block, so only the second manager finds a file at index 2,
        // selects it and then fails to open it.
        data.WriteFile("Managed/Assembly-CSharp.dll", kNotAnAssembly);
        ScopedMonoManager manager;
        manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"});
        LogCapture log(true);
        EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssemblyFailed);
        // This console line marks a failed open attempt. A file that can't even be read gets just
        // the log entry, as the next test shows.
        EXPECT_NE(log.Console().find("Failed loading assembly Managed/Assembly-CSharp.dll\n"), std::string::npos);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Loading script assembly \"Managed/Assembly-CSharp.dll\" failed!");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        EXPECT_EQ(manager->GetScriptImages()[2], nullptr);
        EXPECT_NE(manager->GetCommonClasses().object, nullptr); // the engine assembly still binds
    }
}

TEST(AssemblyLoading, SelectedAssemblyThatVanishesIsLoggedAsFailed)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    data.AddAssembly(StagedManagedPath("Assembly-CSharp.dll"), "Extra.dll");

    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Absent.dll", "Extra.dll"});
    AssemblySelection selection = manager->GetAvailableAssemblies();
    EXPECT_EQ(SelectedBits(selection), (std::vector<int>{0, 3}));
    // The selection still has bit 3 set. A selected file that is gone is a failure, while an
    // unselected one such as Absent.dll is not.
    data.Remove("Managed/Extra.dll");

    LogCapture log(true);
    EXPECT_EQ(manager->ReloadAssemblies(selection), kAssemblyFailed);
    EXPECT_EQ(log.Console().find("Failed loading assembly"), std::string::npos); // unreadable: no open attempt
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Loading script assembly \"Managed/Extra.dll\" failed!");
}

TEST(AssemblyLoading, SecondReloadLogsFirstThenReloads)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);

    // Capturing starts after the first reload, so the single entry must come from the second.
    LogCapture log;
    EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Reload Assembly may not be called multiple times in the player");
    EXPECT_NE(manager->GetEngineImage(), nullptr);
}

TEST(AssemblyLoading, MissingEngineAssemblyClearsEverything)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("Assembly-CSharp.dll"), "Assembly-CSharp.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"});
    LogCapture log;
    // Losing the engine assembly has its own result, apart from the kAssemblyFailed of other
    // assemblies.
    EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kEngineAssemblyMissing);
    EXPECT_EQ(CountMode(log, "Loading script assembly \"Managed/TolvuEngine.dll\" failed!"), 1u);
    // This includes slot 2, whose file is present.
    for (MonoImage* image : manager->GetScriptImages())
        EXPECT_EQ(image, nullptr);
    const CommonManagedClasses& common = manager->GetCommonClasses();
    const char* bytes = reinterpret_cast<const char*>(&common);
    // Comparing raw bytes checks the whole record without naming its fields. Both strings get an
    // explicit length, so zero bytes don't end them.
    EXPECT_EQ(std::string(bytes, sizeof(common)), std::string(sizeof(common), '\0'));
    EXPECT_EQ(manager->GetEngineClass("Object", true), nullptr);
}

// The hooks of the other subsystems run in the reload's order, the rebinding ones only
// when the engine assembly loaded.
TEST(AssemblyLoading, ReloadRunsTheEngineStepsInOrder)
{
    // Static, so the lambdas reach it without capturing. It outlives the test body, hence the
    // clear.
    static std::vector<std::string> calls;
    calls.clear();
    AssemblyReloadHooks hooks;
    hooks.stopLoadingThread = [] { calls.push_back("stop"); };
    hooks.releaseScriptInstances = [](std::vector<int>& behaviours) {
        calls.push_back("release");
        // The reload carries this list on to recreateScriptInstances, which logs its size: two
        // values give "recreate2".
        behaviours = {-2, -4};
    };
    hooks.unlinkAllWrappers = [] { calls.push_back("unlink"); };
    // Expecting "rebind" also proves that the engine image is set before this hook runs.
    hooks.rebindScripts = [](MonoManager& m) { calls.push_back(m.GetEngineImage() ? "rebind" : "rebind-null"); };
    hooks.recreateScriptInstances = [](const std::vector<int>& b) { calls.push_back("recreate" + std::to_string(b.size())); };
    hooks.recreateGUIIDList = [](MonoManager&) { calls.push_back("gui"); };
    // The hooks are global and must be put back at the end. Only EXPECT checks follow, since a
    // failing ASSERT would return before that.
    AssemblyReloadHooks saved = GetAssemblyReloadHooks();
    SetAssemblyReloadHooks(hooks);

    ScratchDataFolder data;
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    {
        LogCapture log;
        EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kEngineAssemblyMissing);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "release", "unlink"}));

    calls.clear();
    // The same manager reloads again, with a new selection taken now that the file exists.
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    {
        LogCapture log;
        EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "release", "unlink", "rebind", "recreate2", "gui"}));
    SetAssemblyReloadHooks(saved);
}

// Stored assembly names that are not a file name inside Managed/ (the folder itself, the
// folder above, a path) or name a FIFO are refused without being opened: reading the
// folder as a file used to abort, a FIFO to block.
TEST(AssemblyLoading, StoredNamesThatAreNotRegularFilesInsideManagedAreRefused)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    const std::string fifo = data.Path() + "/Managed/Pipe.dll";
    // Nothing ever opens the writing end, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // The last name leads to an existing assembly, so its refusal comes from the form of the name,
    // not from a missing file.
    const char* const refusedNames[] = {"", "..", ".", "../Managed/TolvuEngine.dll"};
    for (const char* name : refusedNames)
    {
        ScopedMonoManager manager;
        manager->SetAssemblyNames({name, "TolvuEditor.dll", name, "Pipe.dll"});
        // Bit 0 is set even for a refused name, leaving the reload to report it; the same name at
        // index 2 is left out.
        EXPECT_EQ(SelectedBits(manager->GetAvailableAssemblies()), (std::vector<int>{0})) << "'" << name << "'";
        LogCapture log;
        EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kEngineAssemblyMissing);
        ASSERT_EQ(log.Count(), 2u) << "'" << name << "'";
        EXPECT_EQ(log.Entries()[0].message,
                  "The script assembly name \"" + std::string(name) + "\" is not a file name inside \"Managed\"; it is not loaded.");
        EXPECT_EQ(log.Entries()[1].message, "Loading script assembly \"" + manager->GetAssemblyPath(0) + "\" failed!");
    }

    // A FIFO under a plain name is not selected, and reading it when asked does not block.
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Pipe.dll"});
    EXPECT_EQ(SelectedBits(manager->GetAvailableAssemblies()), (std::vector<int>{0}));
    // Built by hand to force bit 2, which GetAvailableAssemblies left clear for the FIFO.
    AssemblySelection all(3);
    all.Set(0);
    all.Set(2);
    LogCapture log;
    // Slot 0 loads, so the result is kAssemblyFailed. "Pipe.dll" is a plain file name, so there is
    // one entry and no refusal before it.
    EXPECT_EQ(manager->ReloadAssemblies(all), kAssemblyFailed);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Loading script assembly \"Managed/Pipe.dll\" failed!");
}
