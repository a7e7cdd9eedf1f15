// Loading one serialized file of small stored objects (a name, a number and a reference to
// the next object), 10k and 50k of them, reported as MB/s of the file.
//   Load/SerializedFile: open the file (header, metadata, object table) and read every
//     object by local ID through the block cache: each object is made through the class
//     factory, entered in the instance-ID map and filled by its transfer routine.
//   Floor/freadObjects: the same work without the engine: fread the whole file, then for
//     every object of the table (its offsets taken from the file beforehand) allocate a
//     plain record of the same fields, decode its stored bytes into it (the name's length
//     and characters with their padding, the number, the reference's file and path IDs)
//     and enter it in a hash map by its ID.
// The file lies in the page cache for both. Destroying the loaded objects after each
// iteration is not timed. The summary prints the load's time divided by the floor's.
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/File.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum
{
    ClassID_BenchLoadedThing = 198
};

class BenchLoadedThing : public NamedObject
{
    REGISTER_DERIVED_CLASS(BenchLoadedThing, NamedObject)
    DECLARE_OBJECT_SERIALIZE(BenchLoadedThing)
public:
    BenchLoadedThing(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Next, "m_Next");
    }
    SInt32 m_Value = 0;
    PPtr<BenchLoadedThing> m_Next;
};

IMPLEMENT_CLASS(BenchLoadedThing)
IMPLEMENT_OBJECT_SERIALIZE(BenchLoadedThing)

namespace
{
typedef std::chrono::steady_clock Clock;

struct Workspace
{
    Workspace()
    {
        RegisterLinkedClasses();
        RegisterClass_BenchLoadedThing();
        Object::InitializeClasses();
        char pattern[] = "/tmp/tolvu-bench-serialized-XXXXXX";
        folder = mkdtemp(pattern);
        SetCurrentDirectory(folder);
        manager = new PathNamePersistentManager(0, 2);
    }
    ~Workspace()
    {
        delete manager;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Writes "things<count>.assets" once and answers its absolute path.
    const std::string& File(int count)
    {
        std::string& path = files[count];
        if (!path.empty())
            return path;
        const std::string name = "things" + std::to_string(count) + ".assets";
        std::vector<int> ids;
        for (int i = 1; i <= count; ++i)
            ids.push_back(manager->GetInstanceIDFromPathAndLocalID(name, i));
        for (int i = 0; i < count; ++i)
        {
            BenchLoadedThing* thing =
                static_cast<BenchLoadedThing*>(Object::CreateByClassID(ClassID(BenchLoadedThing), ids[size_t(i)]));
            thing->SetName("thing");
            thing->m_Value = i;
            thing->m_Next = PPtr<BenchLoadedThing>::FromInstanceID(ids[size_t((i + 1) % count)]);
        }
        if (!manager->WriteFile(name, ids))
            std::abort();
        DestroyAll();
        manager->UnloadStream(name);
        path = PathToAbsolute(name);
        return path;
    }

    static void DestroyAll()
    {
        std::vector<int> live;
        Object::FindAllDerivedInstanceIDs(ClassID(BenchLoadedThing), &live);
        LockObjectMap();
        for (int id : live)
            Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(id));
        UnlockObjectMap();
    }

    std::string folder;
    PathNamePersistentManager* manager;
    std::map<int, std::string> files;
};

Workspace& GetWorkspace()
{
    static Workspace* workspace = new Workspace();
    return *workspace;
}

void LoadSerializedFile(benchmark::State& state)
{
    const int count = int(state.range(0));
    Workspace& w = GetWorkspace();
    const std::string& path = w.File(count);
    const int64_t bytes = GetFileLength(path);
    std::vector<Object*> objects(size_t(count), nullptr);
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        SerializedFile file;
        if (!file.InitializeRead(path, ResourceImageGroup(), 16384, 2, kNoTransferOptions))
            return state.SkipWithError("the file does not open");
        const std::vector<ObjectInfo>& table = file.GetObjectTable();
        for (size_t i = 0; i < table.size(); ++i)
        {
            objects[i] = nullptr;
            file.ReadObject(table[i].localID, 0, kCreateDefault, false, objects[i]);
        }
        benchmark::DoNotOptimize(objects.data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (objects.back() == nullptr)
            return state.SkipWithError("an object was not read");
        Workspace::DestroyAll();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * count);
}

// A loaded thing without the engine: the fields, and the reference as stored.
struct PlainThing
{
    std::string name;
    SInt32 value = 0;
    SInt32 nextFileID = 0;
    SInt32 nextPathID = 0;
};

SInt32 ReadInt(const char*& at)
{
    SInt32 v;
    std::memcpy(&v, at, sizeof(v));
    at += sizeof(v);
    return v;
}

void FreadObjects(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string& path = GetWorkspace().File(count);
    const size_t bytes = size_t(GetFileLength(path));
    std::vector<ObjectInfo> table;
    {
        SerializedFile file;
        if (!file.InitializeRead(path, ResourceImageGroup(), 16384, 2, kNoTransferOptions))
            return state.SkipWithError("the file does not open");
        table = file.GetObjectTable();
    }
    std::vector<char> buffer(bytes);
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr || std::fread(buffer.data(), 1, bytes, f) != bytes)
            return state.SkipWithError("the file does not read");
        std::fclose(f);
        std::unordered_map<SInt32, PlainThing*> things;
        for (const ObjectInfo& info : table)
        {
            const char* at = buffer.data() + info.byteStart;
            PlainThing* thing = new PlainThing;
            const SInt32 length = ReadInt(at);
            thing->name.assign(at, size_t(length));
            at += (length + 3) & ~3;
            thing->value = ReadInt(at);
            thing->nextFileID = ReadInt(at);
            thing->nextPathID = ReadInt(at);
            if (at != buffer.data() + info.byteStart + info.byteSize)
                return state.SkipWithError("the floor does not decode the stored form");
            things.emplace(info.localID, thing);
        }
        benchmark::DoNotOptimize(things.size());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (auto& entry : things)
            delete entry.second;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(LoadSerializedFile)->Name("Load/SerializedFile")->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FreadObjects)->Name("Floor/freadObjects")->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nMB/s of the file, and the load's time divided by the floor's\n");
        for (const char* objects : {"10000", "50000"})
        {
            const std::string load = std::string("Load/SerializedFile/") + objects + "/manual_time";
            const std::string floor = std::string("Floor/freadObjects/") + objects + "/manual_time";
            if (!Has(load) || !Has(floor) || Time(floor) <= 0)
                continue;
            std::printf("  %s objects: load %8.1f MB/s, floor %8.1f MB/s, load / floor %6.1fx\n", objects,
                        Rate(load), Rate(floor), Time(load) / Time(floor));
        }
    }

private:
    double Rate(const std::string& name) const { return Counter(name, "bytes_per_second") / 1e6; }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter, [] { delete &GetWorkspace(); });
}
