// The player loop's own cost per frame, headless and without rendering (batch mode), with
// the engine's managers and frame hooks as the player installs them.
//   PlayerLoop/Behaviours:0     a frame with nothing to update;
//   PlayerLoop/Behaviours:1000  a frame that calls 1000 empty behaviours' Update;
//   Baseline/VirtualCalls:1000  the floor of the second: 1000 virtual calls of an empty
//                               method through an array of pointers to separately allocated
//                               objects, the callee out of the compiler's reach (Common/Floors).
// The time stands still (virtual clock), so no frame runs fixed steps. The summary prints
// microseconds per frame and the loop's overhead over its floor.
#include "Host/HostClock.h"
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Common/Floors.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
class EmptyBehaviour : public Behaviour
{
public:
    static constexpr int kClassID = 196;
    static constexpr int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "EmptyBehaviour"; }
    static constexpr bool IsAbstractStatic() { return false; }
    EmptyBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode), m_Node(this) {}
    int GetClassID() const override { return kClassID; }

    void Update() override {}
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }

private:
    BehaviourListNode m_Node;
};

void RegisterEmptyBehaviourClass()
{
    Object::RegisterClass(EmptyBehaviour::kClassID, ClassID(Behaviour), "EmptyBehaviour", sizeof(EmptyBehaviour),
                          &ProduceObject<EmptyBehaviour>, false);
}

struct Engine
{
    Engine()
    {
        RegisterClassIDCallbacks(EmptyBehaviour::kClassID, &RegisterEmptyBehaviourClass, nullptr, nullptr);
        new PathNamePersistentManager(0, 2);
        InitializeEngine();
        InitializeEngineGraphics();
        RebuildManagerTable(std::vector<int>());  // every manager fresh, as without data
        InstallEngineHooks();
        HostUseVirtualClock(0);
    }
};

Engine& GetEngine()
{
    static Engine engine;
    return engine;
}

void PlayerLoopFrames(benchmark::State& state)
{
    GetEngine();
    std::vector<Object*> behaviours;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        EmptyBehaviour* behaviour = static_cast<EmptyBehaviour*>(Object::CreateByClassID(EmptyBehaviour::kClassID));
        behaviour->AddToManager();
        behaviours.push_back(behaviour);
    }
    PlayerLoop(true, false);  // the first frame is special
    for (auto _ : state)
        PlayerLoop(true, false);
    state.SetItemsProcessed(state.iterations());
    for (Object* behaviour : behaviours)
        DestroySingleObject(behaviour);
    PlayerLoop(true, false);
}

void VirtualCalls(benchmark::State& state)
{
    std::vector<FloorCallee*> objects;
    for (int64_t i = 0; i < state.range(0); ++i)
        objects.push_back(NewFloorCallee());
    for (auto _ : state)
    {
        for (FloorCallee* object : objects)
            object->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    for (FloorCallee* object : objects)
        delete object;
}

BENCHMARK(PlayerLoopFrames)->Name("PlayerLoop/Behaviours")->Arg(0)->Arg(1000);
BENCHMARK(VirtualCalls)->Name("Baseline/VirtualCalls")->Arg(1000);

class SummaryReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const double empty = Microseconds("PlayerLoop/Behaviours/0");
        const double full = Microseconds("PlayerLoop/Behaviours/1000");
        const double floor = Microseconds("Baseline/VirtualCalls/1000");
        printf("\nPlayer loop per frame (headless, no rendering):\n");
        printf("  0 behaviours:     %8.2f us\n", empty);
        printf("  1000 behaviours:  %8.2f us  (floor of 1000 virtual calls %.2f us; behaviours cost %.2f us, "
               "%.2fx the floor)\n",
               full, floor, full - empty, floor > 0 ? (full - empty) / floor : 0.0);
    }

private:
    double Microseconds(const std::string& name) const { return Time(name) * 1e-3; }  // ns -> us
};
}

int main(int argc, char** argv)
{
    SummaryReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
