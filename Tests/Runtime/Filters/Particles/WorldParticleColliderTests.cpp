/*
 * Checks how a world particle collider bounces, kills or passes over particles, and how a step
 * ends when a message handler destroys or deactivates what is being stepped. A test supplies
 * particles as they stand after moving; the collider works back along the velocity to find the
 * path, then changes the particles and the system state in place. Collision messages reach
 * ParticleCollisionProbe, which logs them in one static list and then runs the test's action, so
 * the log also shows how far a step got. Handlers run in the middle of Step, so afterwards a test
 * may touch only objects that its handler left alive.
 */
#include "ParticleTestSupport.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <functional>
#include <string>

enum
{
    ClassID_ParticleCollisionProbe = 197
};

// Hears "OnParticleCollision" on its game object and writes "<own name> <other's name>" to one
// shared log; a test's action may run from it.
class ParticleCollisionProbe : public Component
{
    REGISTER_DERIVED_CLASS(ParticleCollisionProbe, Component)
public:
    ParticleCollisionProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    static void InitializeClass()
    {
        // Binds the collision message to Collided, with the other game object as its argument.
        REGISTER_MESSAGE(ParticleCollisionProbe, kParticleCollision, Collided, GameObject*);
    }

    // The log entry is written before the action runs, because afterwards this probe and its game
    // object may be gone.
    void Collided(GameObject* other)
    {
        Events().push_back(std::string(GetGameObject().GetName()) + " " + (other ? other->GetName() : "null"));
        // The action may destroy this probe: run a copy.
        std::function<void()> copy = onCollision;
        if (copy)
            copy();
    }

    // The list is static so that it outlives probes destroyed by their own action. It also
    // outlives a test, so SetUp has to clear it.
    static std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }

    // Left empty, the probe only logs. An action that captures a raw pointer must be cleared once
    // the object it points to is destroyed.
    std::function<void()> onCollision;
};

IMPLEMENT_CLASS_HAS_INIT(ParticleCollisionProbe)

namespace
{
// A floor whose top is y = 0 (a box 20 wide, 1 deep), on layer 0, in a physics scene of
// the test's own.
class WorldParticleColliderTest : public ParticleTest
{
protected:
    void RegisterExtraClasses() override { RegisterClass_ParticleCollisionProbe(); }

    void SetUp() override
    {
        ParticleTest::SetUp();
        ParticleCollisionProbe::Events().clear();
        m_Physics = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        m_Physics->Reset();
        // The manager has to be in the global table before the floor's collider is added below, so
        // that the collider finds the physics scene of this test.
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Physics;
        m_Physics->PhysicsLevelDestroyed();
        m_Physics->Awake(kDefaultAwakeFromLoad);
        GameObject& floor = MakeObject("Floor");
        // The box is 1 high and centred on its transform, so a centre at -0.5 puts its top at y =
        // 0.
        TransformOf(*floor.QueryComponent<Transform>()).SetLocalPosition(Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
        m_Floor = &floor;
    }

    void TearDown() override
    {
        // The base fixture is torn down first, while the physics manager is still installed. The
        // table entry is then cleared before the manager is destroyed, so it does not keep a
        // pointer to a dead object.
        ParticleTest::TearDown();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Physics);
    }

    // A system that emits only when asked, with a collider.
    WorldParticleCollider& MakeSystem(const Vector3f& position = Vector3f(0, 0, 0))
    {
        EllipsoidParticleEmitter& emitter = MakeEllipsoid(position);
        emitter.SetEmit(false);
        // The name appears in the expected log entries, such as "Sparks Floor".
        emitter.GetGameObjectPtr()->SetName("Sparks");
        return Add<WorldParticleCollider>(*emitter.GetGameObjectPtr());
    }

    // Asks for the base class, so it finds the ellipsoid emitter that MakeSystem added.
    static ParticleEmitter& EmitterOf(Component& c) { return *c.QueryComponent<ParticleEmitter>(); }

    // One particle where the animator would have left it after a step of dt at velocity v.
    static std::vector<Particle> After(const Vector3f& position, const Vector3f& velocity, float energy = 5,
                                       float size = 0.2f)
    {
        // The energy serves as both the current and the starting energy, so the particle counts as
        // new. With the default of 5, an energy loss of 5 uses up its whole life.
        return {MakeParticle(position, energy, energy, velocity, size)};
    }

    static ParticleSystemState World()
    {
        ParticleSystemState s;
        // In world space the particle positions are used as they are, whatever the system's
        // transform.
        s.worldSpace = true;
        return s;
    }

    PhysicsManager* m_Physics = nullptr;
    GameObject* m_Floor = nullptr;
};
} // namespace

TEST_F(WorldParticleColliderTest, DefaultsAndStoredForm)
{
    WorldParticleCollider& collider = MakeSystem();
    EXPECT_EQ(collider.GetBounceFactor(), 0.5f);
    EXPECT_EQ(collider.GetCollidesWith(), 0xFFFFFFFFu);
    EXPECT_FALSE(collider.GetSendCollisionMessage());
    TypeTreeNode root;
    GenerateTypeTree(collider, &root);
    const char* const names[] = {"m_GameObject", "m_BounceFactor", "m_CollisionEnergyLoss", "m_CollidesWith",
                                 "m_SendCollisionMessage", "m_MinKillVelocity"};
    // The count is asserted before the loop, because the loop advances the child iterator once per
    // name without an end check.
    ASSERT_EQ(root.m_Children.size(), std::size(names));
    auto child = root.m_Children.begin();
    for (const char* name : names)
        EXPECT_EQ((child++)->m_Name, name);
    EXPECT_EQ(root.FindChild("m_CollidesWith")->m_Type, "BitField");
    // Masking first checks this one bit and ignores other flags on the field. The bool needs it so
    // that the float stored after it begins on a four-byte boundary.
    EXPECT_EQ(root.FindChild("m_SendCollisionMessage")->m_MetaFlag & kAlignBytesFlag, kAlignBytesFlag);
}

TEST_F(WorldParticleColliderTest, AHalfBounceTurnsAFallAtTenIntoARiseAtFiveJustOffTheFloor)
{
    WorldParticleCollider& collider = MakeSystem();
    // Fallen from y = 0.5 to -0.5 in a step of 0.1 at 10 a second.
    std::vector<Particle> particles = After(Vector3f(1, -0.5f, 2), Vector3f(0, -10, 0));
    ParticleSystemState state = World();
    EXPECT_TRUE(collider.Step(particles, state, 0.1f));
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_NEAR(particles[0].velocity.x, 0.0f, 1e-5f);
    // The bounce factor of 0.5 halves the speed along the floor's normal and reverses it: -10
    // becomes 5.
    EXPECT_NEAR(particles[0].velocity.y, 5.0f, 1e-5f);
    // 0.51 of its size above the hit point.
    EXPECT_NEAR(particles[0].position.x, 1.0f, 1e-4f);
    // The particle is left where it hit, lifted by 0.102; the half of the step that remained after
    // the hit is not travelled. The lift keeps the start of the next path off the surface.
    EXPECT_NEAR(particles[0].position.y, 0.51f * 0.2f, 1e-4f);
    EXPECT_NEAR(particles[0].position.z, 2.0f, 1e-4f);
    // The bounds must follow the corrected position, not the one below the floor that was passed
    // in.
    EXPECT_NEAR(state.bounds.m_Max.y, 0.102f, 1e-4f);
}

TEST_F(WorldParticleColliderTest, KillsSlowSpentAndIgnoresMissedOrRestingParticles)
{
    // One row sets the collider and one particle. speedAfter is read only when the particle
    // survives, so the rows that kill it leave it at 0.
    struct Case
    {
        const char* what;
        float minKill, energyLoss;
        UInt32 layers;
        Vector3f position, velocity;
        bool survives;
        float speedAfter;
    };
    // Each path starts at the position minus velocity times 0.1: the falls at 3 run from 0.1 to
    // -0.2 and cross the floor, while the high one runs from 4 to 3 and stays clear. A loss of 4.9
    // leaves 0.1 of the energy of 5, so that particle lives. The resting one moves only 5e-6.
    const Case cases[] = {
        // Falling at 3: it leaves at 1.5, below 2.
        {"slower than the kill speed", 2, 0, 0xFFFFFFFFu, Vector3f(0, -0.2f, 0), Vector3f(0, -3, 0), false, 0},
        {"just above the kill speed", 1.4f, 0, 0xFFFFFFFFu, Vector3f(0, -0.2f, 0), Vector3f(0, -3, 0), true, 1.5f},
        {"energy loss of all it has", 0, 5, 0xFFFFFFFFu, Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0), false, 0},
        {"energy loss of less", 0, 4.9f, 0xFFFFFFFFu, Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0), true, 5},
        {"no layers", 0, 0, 0u, Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0), true, 10},
        {"moved less than 1e-5", 0, 5, 0xFFFFFFFFu, Vector3f(0, -0.05f, 0), Vector3f(0, -5e-5f, 0), true, 5e-5f},
        {"high above the floor", 0, 5, 0xFFFFFFFFu, Vector3f(0, 3, 0), Vector3f(0, -10, 0), true, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh system for each row starts from default settings; the earlier ones stay in the
        // scene but are not stepped.
        WorldParticleCollider& collider = MakeSystem();
        collider.SetMinKillVelocity(c.minKill);
        collider.SetCollisionEnergyLoss(c.energyLoss);
        collider.SetCollidesWith(c.layers);
        std::vector<Particle> particles = After(c.position, c.velocity);
        ParticleSystemState state = World();
        collider.Step(particles, state, 0.1f);
        // A killed particle is erased from the vector, not merely marked.
        ASSERT_EQ(particles.size(), c.survives ? 1u : 0u);
        if (c.survives)
            EXPECT_NEAR(Magnitude(particles[0].velocity), c.speedAfter, 1e-5f);
    }
}

TEST_F(WorldParticleColliderTest, BothObjectsHearTheCollisionWithTheOther)
{
    WorldParticleCollider& collider = MakeSystem();
    collider.SetSendCollisionMessage(true);
    Add<ParticleCollisionProbe>(*collider.GetGameObjectPtr());
    Add<ParticleCollisionProbe>(*m_Floor);
    std::vector<Particle> particles = After(Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0));
    ParticleSystemState state = World();
    EXPECT_TRUE(collider.Step(particles, state, 0.1f));
    // The system's own object hears first, then the object that was hit; each entry names the
    // listener before the other object.
    EXPECT_EQ(ParticleCollisionProbe::Events(), (std::vector<std::string>{"Sparks Floor", "Floor Sparks"}));

    // Without the setting nobody hears it.
    ParticleCollisionProbe::Events().clear();
    collider.SetSendCollisionMessage(false);
    // The first step has already bounced the particle upwards, so it is put back to fall through
    // the floor again.
    particles = After(Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0));
    collider.Step(particles, state, 0.1f);
    EXPECT_TRUE(ParticleCollisionProbe::Events().empty());
}

TEST_F(WorldParticleColliderTest, AHandlerThatDestroysTheSystemEndsTheStep)
{
    WorldParticleCollider& collider = MakeSystem();
    collider.SetSendCollisionMessage(true);
    // The probe sits on the floor, so the system is destroyed during the second of the two
    // messages, and the log holds only the floor's entry.
    ParticleCollisionProbe& probe = Add<ParticleCollisionProbe>(*m_Floor);
    ParticleEmitter& emitter = EmitterOf(collider);
    // The id is read while the object is alive; after the step, looking it up is the only valid
    // way to ask whether the object still exists.
    const int id = emitter.GetGameObjectPtr()->GetInstanceID();
    GameObject* system = emitter.GetGameObjectPtr();
    probe.onCollision = [system] { DestroyObjectImmediateChecked(system); };
    // Three falling particles: the first collision destroys the system and its particles.
    ScriptParticle records[3] = {};
    // Each particle crosses the floor by itself, so a step that carried on would log up to three
    // entries and run the action on a destroyed object.
    for (int i = 0; i < 3; ++i)
    {
        records[i].position = Vector3f(float(i), -0.5f, 0);
        records[i].velocity = Vector3f(0, -10, 0);
        records[i].energy = records[i].startEnergy = 5;
        records[i].size = 0.2f;
    }
    emitter.SetParticles(records, 3);
    emitter.SetEmit(false);
    // The emitter's own step (no animator): the collider ends it after the first message.
    emitter.Step(0.1f);
    Object* alive = PPtr<GameObject>::FromInstanceID(id);
    EXPECT_EQ(alive, nullptr);
    // A single entry shows that the remaining two particles were not processed. The emitter
    // reference is dead by now and must not be used.
    EXPECT_EQ(ParticleCollisionProbe::Events(), (std::vector<std::string>{"Floor Sparks"}));
}

TEST_F(WorldParticleColliderTest, AHandlerThatDeactivatesTheSystemEndsTheStep)
{
    WorldParticleCollider& collider = MakeSystem();
    collider.SetSendCollisionMessage(true);
    ParticleCollisionProbe& probe = Add<ParticleCollisionProbe>(*m_Floor);
    GameObject* system = collider.GetGameObjectPtr();
    probe.onCollision = [system] { system->Deactivate(kNormalDeactivate); };
    // These particles belong to the test and not to the emitter, so they can still be inspected
    // after the handler has run.
    std::vector<Particle> particles = {MakeParticle(Vector3f(0, -0.5f, 0), 5, 5, Vector3f(0, -10, 0), 0.2f),
                                       MakeParticle(Vector3f(1, -0.5f, 0), 5, 5, Vector3f(0, -10, 0), 0.2f)};
    ParticleSystemState state = World();
    // False tells the caller that the step was cut short; the ordinary steps above return true.
    EXPECT_FALSE(collider.Step(particles, state, 0.1f));
    EXPECT_EQ(ParticleCollisionProbe::Events().size(), 1u);
    EXPECT_NEAR(particles[1].velocity.y, -10.0f, 1e-6f) << "the second was not examined";
}

TEST_F(WorldParticleColliderTest, ALocalSpaceSystemOnAScaledTransformIsBroughtBackThroughTheFullInverse)
{
    // The system at (0, 2, 0) scaled by 2: local (0, -1.25) is world (0, -0.5).
    WorldParticleCollider& collider = MakeSystem(Vector3f(0, 2, 0));
    TransformOf(collider).SetLocalScale(Vector3f(2, 2, 2));
    // The emitter's setting and the state's flag are both made local, so the two agree for this
    // step.
    EmitterOf(collider).SetUseWorldSpace(false);
    // Local velocity -5 is world -10: a step of 0.1 travels 1 world unit.
    std::vector<Particle> particles = After(Vector3f(0, -1.25f, 0), Vector3f(0, -5, 0));
    ParticleSystemState state;
    state.worldSpace = false;
    collider.Step(particles, state, 0.1f);
    ASSERT_EQ(particles.size(), 1u);
    // World: leaves at 5 from (0, 0.102, 0); local: half of both, 2 below the origin.
    EXPECT_NEAR(particles[0].velocity.y, 2.5f, 1e-5f);
    // This gives -0.949. The lift of 0.102 comes from the size of 0.2 unscaled; it is applied in
    // world space and only then divided by the scale of 2.
    EXPECT_NEAR(particles[0].position.y, (0.102f - 2.0f) / 2.0f, 1e-5f);
}

TEST_F(WorldParticleColliderTest, AHandlerThatRemovesTheColliderOrTheEmitterEndsTheStep)
{
    for (bool removeEmitter : {false, true})
    {
        SCOPED_TRACE(removeEmitter ? "the emitter" : "the collider");
        ParticleCollisionProbe::Events().clear();
        WorldParticleCollider& collider = MakeSystem();
        collider.SetSendCollisionMessage(true);
        // This time the probe is on the system's own object, which is told first, so the removal
        // happens during the first message.
        ParticleCollisionProbe& probe = Add<ParticleCollisionProbe>(*collider.GetGameObjectPtr());
        ParticleEmitter& emitter = EmitterOf(collider);
        Object* doomed = removeEmitter ? static_cast<Object*>(&emitter) : static_cast<Object*>(&collider);
        // The emitter may be destroyed inside its own Step, so Step has to return without using
        // its members once the handler has run.
        probe.onCollision = [doomed] { DestroyObjectImmediateChecked(doomed); };
        ScriptParticle records[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            records[i].position = Vector3f(float(i), -0.5f, 0);
            records[i].velocity = Vector3f(0, -10, 0);
            records[i].energy = records[i].startEnergy = 5;
            records[i].size = 0.2f;
        }
        emitter.SetParticles(records, 2);
        emitter.Step(0.1f);
        // Only the system's own object heard the first collision; the floor and the second
        // particle were not reached.
        EXPECT_EQ(ParticleCollisionProbe::Events(), (std::vector<std::string>{"Sparks Floor"}));
        // Only when the collider was removed does the emitter still exist to be read. Both
        // particles remain, and the second still falls at 10 because it was not examined.
        if (!removeEmitter)
        {
            ASSERT_EQ(emitter.GetParticleCount(), 2);
            EXPECT_NEAR(emitter.GetParticles()[1].velocity.y, -10.0f, 1e-6f);
        }
        // The probe survives this pass, so its action is dropped along with the pointer to the
        // destroyed component.
        probe.onCollision = nullptr;
    }
}

TEST_F(WorldParticleColliderTest, AHandlerThatDestroysTheNextSystemDuringTheFrameStepLeavesItOut)
{
    // Two systems stepped in list order; the first one's collision destroys the second.
    WorldParticleCollider& first = MakeSystem(Vector3f(0, 0, 0));
    WorldParticleCollider& second = MakeSystem(Vector3f(3, 0, 0));
    first.SetSendCollisionMessage(true);
    ParticleCollisionProbe& probe = Add<ParticleCollisionProbe>(*first.GetGameObjectPtr());
    const int secondID = second.GetGameObjectPtr()->GetInstanceID();
    GameObject* victim = second.GetGameObjectPtr();
    probe.onCollision = [victim] { DestroyObjectImmediateChecked(victim); };
    ScriptParticle record = {};
    record.position = Vector3f(0, -0.5f, 0);
    record.velocity = Vector3f(0, -10, 0);
    record.energy = record.startEnergy = 5;
    record.size = 0.2f;
    EmitterOf(first).SetParticles(&record, 1);
    // The second system gets the same falling particle, so it would have work to do if the frame
    // step still reached it.
    EmitterOf(second).SetParticles(&record, 1);
    // UpdateAll takes no time step, so the 0.1 has to come from the frame clock.
    SetDeltaTime(0.1f);
    ParticleEmitter::UpdateAll();
    Object* gone = PPtr<GameObject>::FromInstanceID(secondID);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(ParticleCollisionProbe::Events(), (std::vector<std::string>{"Sparks Floor"}));
    ASSERT_EQ(EmitterOf(first).GetParticleCount(), 1);
    // The first system is untouched by its handler, so its step runs to the end and its particle
    // bounces as usual.
    EXPECT_NEAR(EmitterOf(first).GetParticles()[0].velocity.y, 5.0f, 1e-5f);
    probe.onCollision = nullptr;
}
