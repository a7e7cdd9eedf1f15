// Fuzz target for a script's stored fields: the bytes are read into a fresh instance of a
// script class with a field of every supported kind (ScriptFieldsFuzz.cs), then written
// back and walked by the reference remapping. The script runtime runs inside the target,
// started once with the staged class library; live engine objects (a game object, a
// transform and a behaviour of the script) give stored references something to resolve to.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes the stored
// fields of a fresh instance and of one with every field filled into the folder it is given.
#include "ScriptFuzzSupport.h"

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

namespace
{
MonoClass* gClass = nullptr;
MonoBehaviour* gBehaviour = nullptr;

// The script runtime with the script assembly, and objects of the kinds the script's
// references name; what failed, or null.
const char* StartScripts()
{
    MonoImage* image = nullptr;
    if (const char* failure = StartFuzzScripts("ScriptFieldsFuzz.dll", image))
        return failure;
    MonoManager* manager = GetMonoManagerPtr();
    gClass = mono_class_from_name(image, "TolvuFuzz", "Everything");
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
