// The Mono tests share one runtime per process: it cannot be restarted once stopped.
#include "MonoTestSupport.h"

#include "Runtime/Export/BindingTableList.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
// Filled by main before the tests run. It stays empty when the tests are merely listed, as the
// runtime is not started then.
std::string g_StartupConsole;

// Run as a child process by the shutdown test: a full start, load, call and stop.
int RunShutdownProbe()
{
    // The exit code tells the parent which step failed: 3 the start, 4 entering the data folder, 5
    // a writer method that was not found or threw. Otherwise it is the result of the assembly
    // load.
    EnableEarlyConsole(true);
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        return 3;
    if (chdir(TOLVU_BINARY_DIR "/Data") != 0)
        return 4;
    RegisterEngineClasses();
    int result;
    {
        // The inner scope destroys the manager before the runtime is shut down below.
        ScopedMonoManager manager;
        manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"});
        result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
        MonoString* text = NewManagedStringFromUtf8("probe ran\n");
        MonoClass* writer = mono_class_from_name(manager->GetEngineImage(), "TolvuEngine", "TolvuLogWriter");
        MonoMethod* write = writer ? mono_class_get_method_from_name(writer, "WriteStringToTolvuLog", 1) : nullptr;
        void* args[] = {text};
        // The invoke stores a managed exception here, so a throwing writer ends in code 5.
        MonoObject* exception = nullptr;
        if (write)
            mono_runtime_invoke(write, nullptr, args, &exception);
        if (!write || exception)
            return 5;
    }
    ShutdownScriptRuntime();
    return result;
}
}

const std::string& StartupConsole()
{
    return g_StartupConsole;
}

std::string StagedManagedPath(const char* name)
{
    return std::string(TOLVU_MANAGED_DIR) + "/" + name;
}

std::string TestManagedPath(const char* name)
{
    return std::string(TOLVU_MONO_TEST_MANAGED_DIR) + "/" + name;
}

MonoImage* TestImage()
{
    // Opened on the first call and kept for the life of the process. A failed open is kept as
    // well: later calls return null without trying again. The runtime must have started before the
    // first call.
    static MonoImage* image = [] {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TestManagedPath("MonoTests.dll").c_str());
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    return image;
}

MonoImage* EngineImage()
{
    // Asks the current domain on every call instead of keeping the image, unlike TestImage.
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), StagedManagedPath("TolvuEngine.dll").c_str());
    return assembly ? mono_assembly_get_image(assembly) : nullptr;
}

// Calls a static method of TolvuTests.Probes, found by its name and number of arguments. A missing
// image, a missing method and a managed exception are each recorded as a test failure, but the
// test goes on, so a caller that needs the result has to check it for null.
MonoObject* InvokeProbe(const char* method, int argCount, void** args)
{
    MonoImage* image = TestImage();
    EXPECT_NE(image, nullptr);
    if (!image)
        return nullptr;
    MonoClass* probes = mono_class_from_name(image, "TolvuTests", "Probes");
    MonoMethod* m = probes ? mono_class_get_method_from_name(probes, method, argCount) : nullptr;
    EXPECT_NE(m, nullptr) << method;
    if (!m)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

ScopedMonoManager::ScopedMonoManager(bool inContext)
    : m_Manager(NewObject<MonoManager>()), m_InContext(inContext)
{
    // Puts the manager where code that looks it up in the global table will find it.
    if (inContext)
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = m_Manager;
}

ScopedMonoManager::~ScopedMonoManager()
{
    DestroySingleObject(m_Manager);
}

ScratchDataFolder::ScratchDataFolder()
{
    char buffer[4096];
    // If the current directory cannot be read, the stored path is empty; changing back to it fails
    // and the destructor reports that.
    m_PreviousDirectory = getcwd(buffer, sizeof(buffer)) ? buffer : "";
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/tolvu-mono-XXXXXX";
    m_Path = mkdtemp(pattern);
    std::filesystem::create_directories(m_Path + "/Managed");
    if (chdir(m_Path.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << m_Path;
}

ScratchDataFolder::~ScratchDataFolder()
{
    // Leaves the folder before deleting it. As the folders restore the directory they found,
    // nested ones must end in reverse order.
    if (chdir(m_PreviousDirectory.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << m_PreviousDirectory;
    // Taking an error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

void ScratchDataFolder::AddAssembly(const std::string& source, const std::string& name) const
{
    // Overwriting lets a test put another assembly in place under the same name. The symbol file,
    // if the source has one, is renamed along with it: a.dll.mdb copied as b.dll becomes
    // b.dll.mdb.
    auto overwrite = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(source, m_Path + "/Managed/" + name, overwrite);
    if (std::filesystem::exists(source + ".mdb"))
        std::filesystem::copy_file(source + ".mdb", m_Path + "/Managed/" + name + ".mdb", overwrite);
}

void ScratchDataFolder::WriteFile(const std::string& relativePath, const std::string& bytes) const
{
    // Replaces the whole file, and binary mode keeps the bytes as given. The stream creates no
    // folders, so the parent must exist; the constructor makes Managed.
    std::ofstream out(m_Path + "/" + relativePath, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void ScratchDataFolder::Remove(const std::string& relativePath) const
{
    std::filesystem::remove(m_Path + "/" + relativePath);
}

int main(int argc, char** argv)
{
    // The probes are handled before the test framework starts: they are child processes that
    // report through their exit code and run no tests.
    if (argc > 1 && strcmp(argv[1], "--shutdown-probe") == 0)
        return RunShutdownProbe();
    // A start-up from the one folder given, in a process of its own: 0 when it started.
    if (argc > 2 && strcmp(argv[1], "--start-probe") == 0)
    {
        EnableEarlyConsole(true);
        return StartScriptRuntime({argv[2]}, argv[2], GetAllBindingTables()) ? 0 : 1;
    }

    // Looked for before InitGoogleTest, which removes the flags it knows from argv. The comparison
    // covers the 18 characters of the flag, so a form with a value after it matches too.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    RegisterEngineClasses();
    InitializeManagerContext();
    if (!listing)
    {
        // Lives only for the start, so the start-up output is kept for StartupConsole and does not
        // mix with what the tests capture.
        LogCapture capture(true);
        bool started = StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables());
        g_StartupConsole = capture.Console();
        if (!started)
        {
            fprintf(stderr, "the script runtime did not start\n");
            return 1;
        }
    }
    // No shutdown here: the clean shutdown has its own process (--shutdown-probe).
    return RUN_ALL_TESTS();
}
