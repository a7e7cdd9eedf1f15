// The physics benchmarks' summary is printed here (this file holds the program's main).
// One fixed step of boxes dropped onto a floor until they settle, through the engine (the
// physics manager stepping the kit, the bodies' poses written back to their transforms)
// beside the same scene built and stepped with Bullet directly. Each iteration drops the
// boxes from the same start and runs the same number of steps, so both sides go through
// the same falling, stacking and sleeping; the figure is the time per step, and the
// summary prints the engine's ratio to raw Bullet (goal: at most 1.3).
#include "Common/RunRecorder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <memory>
#include <vector>

// Times a fixed run of physics steps on two scene classes that offer the same calls, so that one
// template drives both. A scene is built once per run, and a drop must come before the steps,
// because the constructors leave the boxes where they were created. Heights and awake counts are
// read outside the timed part and stored as counters next to the time per step. When the runs are
// done, the reporter looks the results up by full benchmark name, including names registered in
// other benchmark files, and prints the ratios.
extern btScalar gDeactivationTime;

namespace
{
// At 0.02 s a step this is 3 s of simulated time per drop. SetPerStep divides by the same
// constant, so the figure stays a time per step if it changes.
const int kSteps = 150;
const float kStep = 0.02f;
const int kSolverIterations = 6;
// Only scales the per-move figures in the summary up to a whole round of moves, so it has to equal
// the count used there.
const int kControllerCount = 50;  // ControllerBenchmark.cpp's

// Boxes of 1 m in layers of 10 x 10, 1.5 m apart, the lowest 2 m above the floor.
Vector3f StartPosition(int i)
{
    // Box 234 is in layer 2, row 3, column 4, so its centre starts at (-0.75, 5, -2.25).
    // Subtracting 4.5 centres the ten columns and rows on the origin, from -6.75 to 6.75.
    const int layer = i / 100, row = (i % 100) / 10, column = i % 10;
    return Vector3f((column - 4.5f) * 1.5f, 2.0f + layer * 1.5f, (row - 4.5f) * 1.5f);
}

void SetPerStep(benchmark::State& state)
{
    // The rate is steps times iterations over the measured time, and kInvert turns it into seconds
    // per step. Ten iterations taking 3 s give 3 / (150 * 10) = 0.002 s.
    state.counters["per_step"] =
        benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class EngineScene
{
public:
    explicit EngineScene(int boxes)
    {
        // The registry is emptied first, so a second scene in the same process registers the
        // classes afresh. They must be registered before they are initialised, and all of this
        // comes before the first CreateByClassID.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        m_Manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        m_Manager->Reset();
        // The manager goes into the global table before any collider or body is created.
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Manager;
        m_Manager->PhysicsLevelDestroyed();
        m_Manager->SetSolverIterationCount(kSolverIterations);
        m_Manager->Awake(kDefaultAwakeFromLoad);

        GameObject* floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
        Transform& floorTransform = *floor->QueryComponent<Transform>();
        // Scaling a unit box to 40 x 1 x 40 and lowering it by half its height puts the top face
        // at y = 0. RawScene gets the same floor from half extents of (20, 0.5, 20).
        floorTransform.SetLocalScale(Vector3f(40, 1, 40));
        floorTransform.SetPosition(Vector3f(0, -0.5f, 0));
        m_Objects.push_back(floor);
        for (int i = 0; i < boxes; ++i)
        {
            GameObject* box = CreateGameObject("Box", "Transform", "BoxCollider", "Rigidbody", nullptr);
            m_Objects.push_back(box);
            // The index in m_Bodies is the index given to StartPosition, and the floor is not in
            // this list.
            m_Bodies.push_back(box->QueryComponent<Rigidbody>());
        }
    }

    ~EngineScene()
    {
        // The objects go while the manager still exists and is still in the table. The table entry
        // is then cleared before the manager is destroyed, so it never points at a dead one.
        for (GameObject* object : m_Objects)
            DestroyObjectImmediateChecked(object);
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }

    void Drop()
    {
        for (size_t i = 0; i < m_Bodies.size(); ++i)
        {
            Rigidbody& body = *m_Bodies[i];
            // The boxes lie settled and perhaps asleep from the previous drop. Pose, rotation and
            // both velocities are all reset, since anything left over would make the next fall
            // differ from the last.
            body.GetComponentTransform().SetPositionAndRotation(StartPosition(int(i)), Quaternionf(0, 0, 0, 1));
            body.SetVelocity(Vector3f(0, 0, 0));
            body.SetAngularVelocity(Vector3f(0, 0, 0));
            body.WakeUp();
        }
    }

    void Step() { m_Manager->Simulate(kStep); }
    int Awake() const
    {
        int awake = 0;
        for (Rigidbody* body : m_Bodies)
            awake += body->IsSleeping() ? 0 : 1;
        return awake;
    }

    // Returns the sum over the boxes, not the mean; DropAndSettle divides it by the box count.
    float Height() const
    {
        float sum = 0;
        for (Rigidbody* body : m_Bodies)
            sum += body->GetComponentTransform().GetPosition().y;
        return sum;
    }

private:
    PhysicsManager* m_Manager;
    std::vector<GameObject*> m_Objects;
    // Borrowed pointers to components of the objects in m_Objects, valid until those objects are
    // destroyed.
    std::vector<Rigidbody*> m_Bodies;
};

// The same scene as Bullet's own objects, with the kit's settings: solver iterations,
// friction along both tangents, friction 0.6, the default sleep velocities (0.15, 0.14) and
// angular damping 0.05.
class RawScene
{
public:
    explicit RawScene(int boxes)
        : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)
    {
        m_World.setGravity(btVector3(0, -9.81f, 0));
        m_World.getSolverInfo().m_numIterations = kSolverIterations;
        m_World.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        m_Shapes.push_back(std::make_unique<btBoxShape>(btVector3(20, 0.5f, 20)));
        // A mass of 0 makes the body static in Bullet, so the floor needs no inertia and is not
        // moved by the boxes. There is no motion state, so the pose is taken from
        // m_startWorldTransform.
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, m_Shapes.back().get());
        floorInfo.m_friction = 0.6f;
        floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        m_Bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
        m_World.addRigidBody(m_Bodies.back().get());
        for (int i = 0; i < boxes; ++i)
        {
            m_Shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
            btVector3 inertia;
            // Bullet does not derive the inertia from the shape by itself. For a unit cube of mass
            // 1 this gives 1/6 about each axis; a zero inertia would stop the box from turning.
            m_Shapes.back()->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, m_Shapes.back().get(), inertia);
            info.m_friction = 0.6f;
            info.m_angularDamping = 0.05f;
            info.m_linearSleepingThreshold = 0.15f;
            info.m_angularSleepingThreshold = 0.14f;
            m_Bodies.push_back(std::make_unique<btRigidBody>(info));
            m_World.addRigidBody(m_Bodies.back().get());
        }
    }

    ~RawScene()
    {
        // Members are destroyed in reverse order, so the bodies die before the world. They are
        // taken out here because the world keeps plain pointers to them and its destructor still
        // walks the ones it holds.
        for (auto& body : m_Bodies)
            m_World.removeRigidBody(body.get());
    }

    void Drop()
    {
        // Body 0 is the floor, so the loops over boxes start at 1 and box i takes start position i
        // - 1.
        for (size_t i = 1; i < m_Bodies.size(); ++i)
        {
            btRigidBody& body = *m_Bodies[i];
            const Vector3f p = StartPosition(int(i - 1));
            btTransform start;
            start.setIdentity();
            start.setOrigin(btVector3(p.x, p.y, p.z));
            body.setWorldTransform(start);
            // Bullet keeps a second pose for interpolation. Setting both leaves neither at the
            // place where the box came to rest.
            body.setInterpolationWorldTransform(start);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            // Setting a pose or velocity does not wake a Bullet body, so a sleeping box would hang
            // in the air at its start. Activating it also resets the time it has been counted as
            // resting.
            body.activate(true);
        }
    }

    // With 0 substeps allowed, Bullet advances by exactly the time passed in, as a single step,
    // instead of collecting time and cutting it into fixed pieces.
    void Step() { m_World.stepSimulation(kStep, 0, kStep); }
    int Awake() const
    {
        int awake = 0;
        // isActive is still true for a body that wants to sleep but whose island has not been put
        // to sleep yet.
        for (size_t i = 1; i < m_Bodies.size(); ++i)
            awake += m_Bodies[i]->isActive() ? 1 : 0;
        return awake;
    }

    float Height() const
    {
        float sum = 0;
        for (size_t i = 1; i < m_Bodies.size(); ++i)
            sum += m_Bodies[i]->getWorldTransform().getOrigin().y();
        return sum;
    }

private:
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    // Declared after the four objects it is built from, because members are constructed in
    // declaration order and the world keeps pointers to them.
    btDiscreteDynamicsWorld m_World;
    std::vector<std::unique_ptr<btBoxShape>> m_Shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};

// Scene needs a constructor taking the box count, and Drop, Step, Awake and Height; both scene
// classes provide these, so the two sides run identical benchmark code.
template<class Scene>
void DropAndSettle(benchmark::State& state)
{
    // A Bullet global: how long a body must stay below its sleep velocities before it may sleep.
    // 0.4 s is about 20 steps, which leaves room within the 150 for boxes to fall asleep.
    gDeactivationTime = 0.4f;
    Scene scene(int(state.range(0)));
    for (auto _ : state)
    {
        // Putting the boxes back is kept out of the time, so only the steps are measured.
        state.PauseTiming();
        scene.Drop();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            scene.Step();
    }
    // Both sides settle the same way: the boxes' mean height at the end, and how many
    // awake bodies the steps of one more drop had to move.
    state.counters["mean_height"] = scene.Height() / float(state.range(0));
    // The height has to be read before this drop, which lifts the boxes again. The extra pass runs
    // after the timed loop, so counting awake bodies costs the measurement nothing. With 100 boxes
    // the count can reach at most 150 * 100 = 15000.
    scene.Drop();
    int awakeBodySteps = 0;
    for (int step = 0; step < kSteps; ++step)
    {
        scene.Step();
        awakeBodySteps += scene.Awake();
    }
    state.counters["awake_body_steps"] = awakeBodySteps;
    SetPerStep(state);
}

// The name, argument name and repetition count together form the string that PrintSummary looks
// up, such as "Step/RawBullet/boxes:100/repeats:3". Change one and the summary silently drops the
// row.
BENCHMARK_TEMPLATE(DropAndSettle, RawScene)->Name("Step/RawBullet")->ArgName("boxes")->Arg(100)->Arg(500)
    ->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK_TEMPLATE(DropAndSettle, EngineScene)->Name("Step/Engine")->ArgName("boxes")->Arg(100)->Arg(500)
    ->Unit(benchmark::kMillisecond)->Repetitions(3);

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        std::printf("\none fixed step, the engine against raw Bullet (goal: at most 1.3x):\n");
        for (const char* boxes : {"100", "500"})
        {
            const std::string engine = std::string("Step/Engine/boxes:") + boxes + "/repeats:3";
            const std::string raw = std::string("Step/RawBullet/boxes:") + boxes + "/repeats:3";
            // A run may be absent, for instance when a filter left it out, and a zero raw time
            // cannot be divided by. In either case the row is left out.
            if (!HasCounter(engine, "per_step") || !HasCounter(raw, "per_step") || Counter(raw, "per_step") <= 0)
                continue;
            std::printf("  %3s boxes: engine %8.1f us/step, raw %8.1f us/step, %5.2fx\n", boxes,
                        Counter(engine, "per_step") * 1e6, Counter(raw, "per_step") * 1e6,
                        Counter(engine, "per_step") / Counter(raw, "per_step"));
        }
        // CollisionEventBenchmark.cpp: 200 resting bodies with and without collision handlers.
        const std::string with = "RestingBodies/handlers:1/repeats:3", without = "RestingBodies/handlers:0/repeats:3";
        if (Has(with) && Has(without) && Seconds(without) > 0)
            std::printf("\n200 resting bodies, one step: without handlers %8.1f us, with %8.1f us (%.0f stays), "
                        "extra %8.1f us, %5.2fx\n",
                        Seconds(without) * 1e6, Seconds(with) * 1e6, Counter(with, "stays_per_step"),
                        (Seconds(with) - Seconds(without)) * 1e6, Seconds(with) / Seconds(without));
        // ControllerBenchmark.cpp: 50 controllers' moves beside their sweeps in raw Bullet.
        const std::string moves = "ControllerMoves/repeats:3";
        // The counters hold nanoseconds for one move. Times 50 moves and 1e-3 gives microseconds
        // for the round, so 400 ns a move prints as 20 us.
        if (HasCounter(moves, "x_raw"))
            std::printf("\n50 controller moves: engine %8.1f us, the same sweeps in raw Bullet %8.1f us, %5.2fx "
                        "(goal <= 1.3), %.2f sweeps a move\n",
                        Counter(moves, "ns") * kControllerCount * 1e-3, Counter(moves, "raw_ns") * kControllerCount * 1e-3,
                        Counter(moves, "x_raw"), Counter(moves, "sweeps_per_move"));
        // RigidbodyBenchmark.cpp: the same operation through the engine and through Bullet.
        std::printf("\nrigid body operations, the engine against raw Bullet:\n");
        // These names come from RigidbodyBenchmark.cpp, whose registrations add the "/Engine" and
        // "/RawBullet" parts. The heading above is printed even when neither pair was run.
        for (const char* operation : {"AddForceAndStep", "SweepTest"})
        {
            const std::string engine = std::string(operation) + "/Engine/repeats:3";
            const std::string raw = std::string(operation) + "/RawBullet/repeats:3";
            if (!Has(engine) || !Has(raw) || Seconds(raw) <= 0)
                continue;
            std::printf("  %-16s engine %8.2f us, raw %8.2f us, %5.2fx\n", operation, Seconds(engine) * 1e6,
                        Seconds(raw) * 1e6, Seconds(engine) / Seconds(raw));
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
