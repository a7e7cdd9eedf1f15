// The unused-asset collection against its floor, in the same run.
//
// The world: 10k scene game objects, each with one component that references two of 10k
// materials-like assets, each of which references one of 1k textures; beside them 10k
// assets and 1k textures that nothing references. Every iteration first makes the
// unreferenced half again (not timed), then times one collection, which marks the
// 31k-object scene and deletes the 11k unreferenced objects.
//
// The floor is what any mark-and-sweep of this world must do at least: one walk over all
// loaded objects that clears their marks and finds the scene's game objects; marking
// those and their components; one reference pass over every reached object that holds
// references, resolving each reference to its loaded object and marking it; and one
// sweep over the walked objects that deletes the unmarked ones (the same 11k). It leaves
// out what the engine adds: managers and bundles as roots, script wrappers, the second
// walk and the lists of IDs. The summary prints the collection's time divided by the
// floor's (1: no cost above the floor).
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

enum
{
    ClassID_BenchAsset = 190,
    ClassID_BenchPart = 191
};

class BenchAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(BenchAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(BenchAsset)
public:
    BenchAsset(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Texture, "m_Texture");
    }
    PPtr<Object> m_Texture;
};

class BenchPart : public Component
{
    REGISTER_DERIVED_CLASS(BenchPart, Component)
    DECLARE_OBJECT_SERIALIZE(BenchPart)
public:
    BenchPart(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Second, "m_Second");
    }
    PPtr<Object> m_First;
    PPtr<Object> m_Second;
};

IMPLEMENT_CLASS(BenchAsset)
IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)
IMPLEMENT_CLASS(BenchPart)
IMPLEMENT_OBJECT_SERIALIZE(BenchPart)

namespace
{
const int kSceneObjects = 10000;
const int kAssets = 10000;
const int kTextures = 1000;
const int kUnloadedPerIteration = kAssets + kTextures;

typedef std::chrono::steady_clock Clock;

template<class T>
T* New()
{
    return static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
}

// Assets and textures that reference each other as the scene's do.
void MakeAssets(int assets, int textures, std::vector<Object*>* made)
{
    std::vector<Texture2D*> pool;
    for (int i = 0; i < textures; ++i)
    {
        pool.push_back(New<Texture2D>());
        if (made)
            made->push_back(pool.back());
    }
    for (int i = 0; i < assets; ++i)
    {
        BenchAsset* asset = New<BenchAsset>();
        asset->m_Texture = pool[size_t(i % textures)];
        if (made)
            made->push_back(asset);
    }
}

struct World
{
    World()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClass_BenchAsset();
        RegisterClass_BenchPart();
        Object::InitializeClasses();
        InitializeManagerContext();

        std::vector<Object*> assets;
        MakeAssets(kAssets, kTextures, &assets);
        for (int i = 0; i < kSceneObjects; ++i)
        {
            GameObject* gameObject = New<GameObject>();
            BenchPart* part = New<BenchPart>();
            // Assets follow the textures in the list.
            part->m_First = assets[size_t(kTextures + (2 * i) % kAssets)];
            part->m_Second = assets[size_t(kTextures + (2 * i + 1) % kAssets)];
            gameObject->AddComponentInternal(part);
        }
        m_Null = std::fopen("/dev/null", "w");
        SetConsoleStream(m_Null);
    }
    ~World()
    {
        SetConsoleStream(nullptr);
        std::fclose(m_Null);
    }
    FILE* m_Null;
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}

// Resolves every reference a pass visits and marks the loaded objects not yet marked.
// Not inlined: the benchmark's classes share this file with it, and the compiler would
// otherwise fold the marking into their remap passes, which no collector outside the
// classes' own files can have.
class MarkingFunctor : public GenerateIDFunctor
{
public:
    __attribute__((noinline)) SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags) override
    {
        if (oldInstanceID != 0)
        {
            if (Object* object = FindLoadedObjectByInstanceID(oldInstanceID))
                Mark(*object);
        }
        return oldInstanceID;
    }
    void Mark(Object& object)
    {
        if (object.GetCollectorMarks() != 0)
            return;
        object.SetCollectorMarks(1);
        m_Stack.push_back(&object);
    }
    std::vector<Object*> m_Stack;
};

void Collection(benchmark::State& state)
{
    GetWorld();
    for (auto _ : state)
    {
        MakeAssets(kAssets, kTextures, nullptr);
        Clock::time_point start = Clock::now();
        GarbageCollectSharedAssets(true);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void Floor(benchmark::State& state)
{
    GetWorld();
    size_t deleted = 0;
    for (auto _ : state)
    {
        MakeAssets(kAssets, kTextures, nullptr);
        Clock::time_point start = Clock::now();
        std::vector<Object*> objects;
        Object::FindAllDerivedObjects(ClassID(Object), &objects);
        std::vector<GameObject*> scene;
        for (Object* object : objects)
        {
            object->SetCollectorMarks(0);
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
            if (gameObject != nullptr && !gameObject->IsPersistent())
                scene.push_back(gameObject);
        }
        MarkingFunctor functor;
        for (GameObject* gameObject : scene)
        {
            gameObject->SetCollectorMarks(1);
            for (const GameObject::ComponentPair& entry : gameObject->GetComponentContainerInternal())
            {
                Object* component = entry.component.IsResolved()
                                        ? static_cast<Component*>(entry.component)
                                        : FindLoadedObjectByInstanceID(entry.component.GetInstanceID());
                if (component != nullptr)
                    functor.Mark(*component);
            }
        }
        while (!functor.m_Stack.empty())
        {
            Object* object = functor.m_Stack.back();
            functor.m_Stack.pop_back();
            if (object->SkipsReferenceTraversal())
                continue;
            PPtrRemapTransfer transfer(functor, false);
            object->TransferPPtrRemap(transfer);
        }
        LockObjectMap();
        for (Object* object : objects)
        {
            if (object->GetCollectorMarks() == 0)
            {
                Object::DeleteWithAllocator(object);
                ++deleted;
            }
        }
        UnlockObjectMap();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (deleted != size_t(state.iterations()) * kUnloadedPerIteration)
        state.SkipWithError("the floor did not delete exactly the unreferenced objects");
}

BENCHMARK(Collection)->Name("Collect/UnusedAssets")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Name("Floor/WalkAndDelete")->UseManualTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const std::string measured = "Collect/UnusedAssets/manual_time";
        const std::string floor = "Floor/WalkAndDelete/manual_time";
        if (!Has(measured) || !Has(floor) || Time(floor) <= 0)
            return;
        std::printf("\nOne collection of %d loaded objects, %d of them unloaded\n",
                    kSceneObjects * 2 + kAssets * 2 + kTextures * 2, kUnloadedPerIteration);
        std::printf("  %-24s %8.2f ms  %5.2fx the floor (%s: %.2f ms)\n", "Collect/UnusedAssets", Time(measured),
                    Time(measured) / Time(floor), "Floor/WalkAndDelete", Time(floor));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
