// Fuzz target for the scripting API: a small C# driver (ScriptApiFuzz.cs) reads the bytes as a
// sequence of internal calls with their arguments (NaN, infinities, extreme integers, NUL
// characters, null and destroyed objects) and makes them, and a behaviour of its own calls
// back into it from its life-cycle calls and message handler, so that the engine is re-entered
// while it holds objects. The script runtime runs inside the target with every engine class
// and every manager of the player's context.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes a seed of every
// operation into the folder it is given.
#include "ScriptFuzzSupport.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
MonoMethod* gRun = nullptr;

// Every manager of the context the player would have, fresh (the physics one with an empty
// scene): the calls reach them as they do in the player.
void InstallManagers()
{
    InitializeManagerContext();
    ManagerContext& context = GetGlobalManagerTable();
    for (int index = 0; index < kManagerCount; ++index)
    {
        const int classID = context.m_ManagerClassIDs[index];
        const Object::RTTI* rtti = classID > 0 ? Object::FindRTTIByClassID(classID) : nullptr;
        if (context.m_Managers[index] != nullptr || rtti == nullptr || rtti->isAbstract)
            continue;
        GameManager* manager = static_cast<GameManager*>(Object::CreateByClassID(classID));
        if (manager == nullptr)
            continue;
        manager->Reset();
        context.m_Managers[index] = manager;
        manager->Awake(kDefaultAwakeFromLoad);
    }
}

// The script runtime with the driver, and the managers; what failed, or null.
const char* StartScripts()
{
    // Preferences the driver sets go to a home of the run's own.
    static char home[] = "/tmp/tolvu-fuzz-api-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return "no temporary folder";
    // The run ends through exit: its home goes with it rather than piling up run after run.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    });
    setenv("TOLVU_HOME", home, 1);
    MonoImage* image = nullptr;
    if (const char* failure = StartFuzzScripts("ScriptApiFuzz.dll", image))
        return failure;
    MonoClass* driver = mono_class_from_name(image, "TolvuFuzz", "ApiDriver");
    gRun = driver != nullptr ? mono_class_get_method_from_name(driver, "Run", 1) : nullptr;
    if (gRun == nullptr)
        return "the driver assembly has no TolvuFuzz.ApiDriver.Run";
    InstallManagers();
    return nullptr;
}

void RunInput(const uint8_t* data, size_t size)
{
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size != 0)
        memcpy(GetManagedArrayData<uint8_t>(bytes), data, size);
    void* arguments[] = {bytes};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(gRun, nullptr, arguments, &exception);
    // The driver catches what each call throws: an exception here is the driver's own fault.
    if (exception != nullptr)
        std::abort();
}
} // namespace

#if defined(TOLVU_FUZZ_SEED_WRITER)

// One seed per operation, each made against objects of every kind, and one that chains them all.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const int kOperations = 40;
    int written = 0;
    std::vector<uint8_t> all;
    for (int operation = 0; operation < kOperations; ++operation)
    {
        // A game object, a behaviour of the driver, a rigidbody, then the operation on them.
        const std::vector<uint8_t> seed = {0, 6, 1, 1, 4, 1, 1, 0, uint8_t(operation), 1, 2, 3, 4, 5, 6, 7, 8, 9};
        all.insert(all.end(), seed.begin(), seed.end());
        const std::string path = std::string(argv[1]) + "/operation-" + std::to_string(operation);
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            written += std::fwrite(seed.data(), 1, seed.size(), file) == seed.size();
            std::fclose(file);
        }
    }
    if (FILE* file = std::fopen((std::string(argv[1]) + "/all-operations").c_str(), "wb"))
    {
        written += std::fwrite(all.data(), 1, all.size(), file) == all.size();
        std::fclose(file);
    }
    return written == kOperations + 1 ? 0 : 1;
}

#else

namespace
{
void DiscardLog(const std::string&, const std::string&, int) {}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refusals are logged; the run does not need to see them.
    SetConsoleStream(std::fopen("/dev/null", "w"));
    SetLogCallback(DiscardLog, false);
    if (const char* failure = StartScripts())
    {
        std::fprintf(stderr, "fuzz_script_api: %s\n", failure);
#if defined(TOLVU_FUZZ_NO_SCRIPTS)
        return 0;
#else
        std::abort();
#endif
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096 || gRun == nullptr)
        return 0;
    RunInput(data, size);
    return 0;
}

#endif
