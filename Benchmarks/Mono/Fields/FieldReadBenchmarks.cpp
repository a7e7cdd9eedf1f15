// Reading script fields: 10000 objects of a script with ten mixed fields read through the
// script read walker, beside 10000 native records of the same fields read through the
// native transfer, interleaved in the same run ("x_native": the goal is at most 3).
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The objects, the native records and the stored copies are all made to this count, so a pass that
// reads one copy per element ends exactly at the end of its bytes.
const int kObjectCount = 10000;

// The default values are the benchmark's data: a fresh record is serialized once and its bytes are
// repeated for both sides.
struct NativeTen
{
    SInt32 count = 3;
    float speed = 1.5f;
    UInt8 active = 1;
    std::string label = "label";
    Vector3f position{1, 2, 3};
    Vector4f tint{0.25f, 0.5f, 0.75f, 1};
    double time = 2.5;
    SInt32 layer = 8;
    float weight = 0.75f;
    Quaternionf rotation{0, 0, 0, 1};

    // The order of these calls is the stored layout. The script walker reads the same bytes, so
    // the fields of the managed class must match in type and order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(active, "active");
        // The byte before this ends at offset 9 of the record (4 + 4 + 1), so the padding has to
        // be passed before the label is read or written.
        transfer.Align();
        transfer.Transfer(label, "label");
        transfer.Transfer(position, "position");
        transfer.Transfer(tint, "tint");
        transfer.Transfer(time, "time");
        transfer.Transfer(layer, "layer");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(rotation, "rotation");
    }
};

struct Bench
{
    std::vector<MonoObject*> objects;
    MonoClass* klass = nullptr;
    std::vector<UInt8> scriptBytes; // kObjectCount copies of one object's fields
    std::vector<UInt8> nativeBytes;
    std::vector<NativeTen> records;
};

// The setup runs once, on the first call, and later calls return the same data. A failed step ends
// the process, so callers need no check.
Bench& GetBench()
{
    static Bench bench = [] {
        Bench b;
        EnableEarlyConsole(true);
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        RegisterLinkedClasses();
        Object::InitializeClasses();
        InitializeManagerContext();
        std::string folder = std::filesystem::temp_directory_path() / "tolvu-field-bench";
        std::filesystem::create_directories(folder + "/Managed");
        // The folder has a fixed name and stays after a run, so a copy from an earlier run has to
        // be overwritten instead of failing the copy.
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(TOLVU_FIELD_BENCH_ASSEMBLY, folder + "/Managed/FieldBench.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        // The script manager looks for Managed/ below the current directory, so this must come
        // before the assemblies are reloaded. The process stays in this folder afterwards.
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        // The position in this list is the index of the image: FieldBench.dll is third, so its
        // classes are looked up in image 2.
        manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", "FieldBench.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded ||
            manager->GetScriptImages().size() < 3 || !manager->GetScriptImages()[2])
        {
            fprintf(stderr, "the script assemblies did not load\n");
            exit(1);
        }
        b.klass = mono_class_from_name(manager->GetScriptImages()[2], "TolvuFieldBench", "TenFields");
        if (!b.klass)
        {
            fprintf(stderr, "no TenFields class\n");
            exit(1);
        }
        for (int i = 0; i < kObjectCount; ++i)
        {
            MonoObject* object = mono_object_new(mono_domain_get(), b.klass);
            // The vector is native memory that the garbage collector does not scan. The pinned
            // handle keeps the object alive and at the same address, and it is never freed, so the
            // raw pointer stays valid until the process ends.
            mono_gchandle_new(object, 1);
            b.objects.push_back(object);
        }
        // Both stored forms hold the same values in the same layout.
        NativeTen record;
        std::vector<UInt8> one;
        {
            MemoryCacher cache(one, false);
            BinaryWriteTransfer transfer;
            transfer.GetCachedWriter().Init(cache);
            record.Transfer(transfer);
            transfer.GetCachedWriter().CompleteWriting();
        }
        // The copies lie back to back with nothing between them. A reader must consume exactly one
        // record per element, or every later element is read from the wrong offset.
        for (int i = 0; i < kObjectCount; ++i)
            b.nativeBytes.insert(b.nativeBytes.end(), one.begin(), one.end());
        b.scriptBytes = b.nativeBytes;
        b.records.resize(kObjectCount);
        return b;
    }();
    return bench;
}

void ReadScriptFields()
{
    Bench& b = GetBench();
    MemoryCacher cache(b.scriptBytes, true);
    BinaryReadTransfer transfer;
    // Each pass starts a new reader at byte 0, so repeated passes read the same data into the same
    // objects.
    transfer.GetCachedReader().Init(cache, 0, b.scriptBytes.size());
    for (MonoObject* object : b.objects)
    {
        // The context belongs to one object and is built inside the loop, so its cost counts as
        // part of the script read.
        ScriptTransferContext context = MakeScriptTransferContext(object, b.klass);
        TransferScriptFields(context, transfer);
    }
    transfer.GetCachedReader().End();
}

// The reader is set up as in the script pass, so the two differ only in the work done per element.
void ReadNativeFields()
{
    Bench& b = GetBench();
    MemoryCacher cache(b.nativeBytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, b.nativeBytes.size());
    for (NativeTen& record : b.records)
        record.Transfer(transfer);
    transfer.GetCachedReader().End();
}
}

static void BM_ReadScriptFields10k(benchmark::State& state)
{
    // Called here so that the one-time setup is done before the first timed pass.
    GetBench();
    RunSideBySide(state, kObjectCount, &ReadScriptFields, {{"native", &ReadNativeFields}});
}
BENCHMARK(BM_ReadScriptFields10k)->Unit(benchmark::kMillisecond);

static void BM_ReadNativeFields10k(benchmark::State& state)
{
    GetBench();
    for (auto _ : state)
        ReadNativeFields();
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ReadNativeFields10k)->Unit(benchmark::kMillisecond);
