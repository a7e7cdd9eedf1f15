// Fuzz target for a script's stored fields: the bytes are read into a fresh instance of a
// script class with a field of every supported kind (ScriptFieldsFuzz.cs), then written
// back and walked by the reference remapping. The script runtime runs inside the target,
// started once with the staged class library; live engine objects (a game object, a
// transform and a behaviour of the script) give stored references something to resolve to.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes the stored
// fields of a fresh instance and of one with every field filled into the folder it is given.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// The script runtime keeps its metadata for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\nleak:__vasprintf_internal\n";
}

namespace
{
MonoClass* gClass = nullptr;
MonoBehaviour* gBehaviour = nullptr;

// Every engine class, the runtime, the scripting API and the fuzz script assembly, as the
// player loads them ("Managed/<name>" below the current folder); what failed, or null.
const char* StartScripts()
{
#if defined(TOLVU_FUZZ_NO_SCRIPTS)
    return "this fuzz build found no staged managed folder (TOLVU_FUZZ_MANAGED_DIR)";
#else
    RegisterAllClasses();
    Object::InitializeClasses();
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        return "the script runtime did not start";
    char pattern[] = "/tmp/tolvu-fuzz-fields-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return "no temporary folder";
    const std::filesystem::path folder(pattern);
    std::error_code error;
    std::filesystem::create_directories(folder / "Managed", error);
    std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder / "Managed/TolvuEngine.dll",
                               error);
    std::filesystem::copy_file(TOLVU_FUZZ_SCRIPT_ASSEMBLY, folder / "Managed/ScriptFieldsFuzz.dll", error);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    // Entry 1 is the engine's second assembly, absent here; scripts start at entry 2.
    manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", "ScriptFieldsFuzz.dll"});
    const AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder, error);
    if (result != kAssembliesLoaded || manager->GetScriptImages().size() != 3 || !manager->GetScriptImages()[2])
        return "the assemblies did not load";
    gClass = mono_class_from_name(manager->GetScriptImages()[2], "TolvuFuzz", "Everything");
    if (gClass == nullptr)
        return "the fuzz script assembly has no TolvuFuzz.Everything";

    // Objects of the kinds the script's references name, alive for the whole run.
    GameObject* gameObject = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject)));
    Object::CreateByClassID(ClassID(Transform));
    MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
    script->SetClassIdentity("Everything", "TolvuFuzz", "ScriptFieldsFuzz.dll");
    script->BuildMethodCache(gClass, mono_domain_get(), *manager);
    manager->RegisterScript(script);
    gBehaviour = static_cast<MonoBehaviour*>(Object::CreateByClassID(ClassID(MonoBehaviour)));
    gBehaviour->SetScript(PPtr<MonoScript>(script));
    return gameObject != nullptr && gBehaviour->GetInstance() != nullptr ? nullptr : "the behaviour has no instance";
#endif
}

MonoObject* NewInstance()
{
    MonoObject* instance = mono_object_new(mono_domain_get(), gClass);
    mono_runtime_object_init(instance);
    return instance;
}

std::vector<UInt8> WriteFields(MonoObject* instance)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    ScriptTransferContext context = MakeScriptTransferContext(instance, gClass);
    TransferScriptFields(context, transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Keeps every reference as it is, so that the walk visits each and writes it back.
class KeepReferences : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override { return instanceID; }
};
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    if (const char* failure = StartScripts())
    {
        std::fprintf(stderr, "%s\n", failure);
#if defined(TOLVU_FUZZ_NO_SCRIPTS)
        return 0;
#else
        return 1;
#endif
    }
    MonoObject* fresh = NewInstance();
    MonoObject* filled = NewInstance();
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(gClass, "Fill", 0), filled, nullptr, &exception);
    if (exception != nullptr)
        return 1;
    int written = 0;
    const std::pair<const char*, MonoObject*> seeds[] = {{"fresh", fresh}, {"filled", filled}};
    for (const auto& [name, instance] : seeds)
    {
        const std::vector<UInt8> bytes = WriteFields(instance);
        const std::string path = std::string(argv[1]) + "/fields-" + name;
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            written += std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            std::fclose(file);
        }
    }
    return written == 2 ? 0 : 1;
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
        std::fprintf(stderr, "fuzz_script_fields: %s\n", failure);
#if defined(TOLVU_FUZZ_NO_SCRIPTS)
        return 0;
#else
        std::abort();
#endif
    }
    // The type tree does not depend on the data: once, for the behaviour of the script.
    TypeTreeNode tree;
    GenerateTypeTree(*gBehaviour, &tree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16) || gClass == nullptr)
        return 0;
    std::vector<UInt8> bytes(data, data + size);
    MonoObject* instance = NewInstance();
    {
        MemoryCacher cache(bytes, true);
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(cache, 0, bytes.size());
        ScriptTransferContext context = MakeScriptTransferContext(instance, gClass);
        TransferScriptFields(context, transfer);
        transfer.GetCachedReader().End();
    }
    WriteFields(instance);
    KeepReferences keep;
    PPtrRemapTransfer remap(keep, true);
    ScriptTransferContext context = MakeScriptTransferContext(instance, gClass);
    TransferScriptFields(context, remap);
    return 0;
}

#endif
