/*
 * Checks the particle emitter through its public calls: defaults and stored layout, continuous and
 * one-shot emission, emitter motion, local space, the update list, seeding, and the records
 * exchanged with scripts. A typical case builds an emitter with MakeEllipsoid, sets the minimum
 * and maximum of a setting to one value so that a random pick has a single outcome, calls Step and
 * compares counts or particles. Steps depend on one another, because the fractional remainder, the
 * emitter position and the live particles carry over. The random generators and player hooks live
 * outside the emitter, so the cases that depend on them reseed or restore them.
 */
#include "ParticleTestSupport.h"

#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cmath>

namespace
{
class ParticleEmitterTest : public ParticleTest
{
};
} // namespace

TEST_F(ParticleEmitterTest, DefaultsAndTheStoredFormFollowTheirOrder)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    EXPECT_EQ(emitter.GetMinSize(), 0.1f);
    EXPECT_EQ(emitter.GetMaxEnergy(), 3.0f);
    EXPECT_EQ(emitter.GetMaxEmission(), 50.0f);
    EXPECT_EQ(emitter.GetEmitterVelocityScale(), 0.05f);
    EXPECT_TRUE(emitter.GetUseWorldSpace());
    EXPECT_TRUE(emitter.IsEmitting());
    EXPECT_EQ(emitter.GetEllipsoid(), Vector3f(1, 1, 1));

    TypeTreeNode root;
    GenerateTypeTree(emitter, &root);
    EXPECT_EQ(root.m_Type, "EllipsoidParticleEmitter");
    EXPECT_EQ(root.m_Version, 2);
    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>", kComponentReferenceMetaFlags},
        {"m_Enabled", "bool", 1},
        {"m_Emit", "bool", 0x800 | kAlignBytesFlag},
        {"minSize", "float", 0x800},
        {"maxSize", "float", 0x800},
        {"minEnergy", "float", 0x800},
        {"maxEnergy", "float", 0x800},
        {"minEmission", "float", 0x800},
        {"maxEmission", "float", 0x800},
        {"worldVelocity", "Vector3f", 0x800},
        {"localVelocity", "Vector3f", 0x800},
        {"rndVelocity", "Vector3f", 0x800},
        {"emitterVelocityScale", "float", 0},
        {"tangentVelocity", "Vector3f", 0},
        {"angularVelocity", "float", 0x800},
        {"rndAngularVelocity", "float", 0x800},
        {"rndRotation", "bool", 0x800},
        {"Simulate in Worldspace?", "bool", 0},
        {"m_OneShot", "bool", kAlignBytesFlag},
        {"m_Ellipsoid", "Vector3f", 0x800},
        {"m_MinEmitterRange", "float", 0},
    };
    // This has to stop the test on a mismatch: the loop below advances child once a row without
    // looking for the end, so a shorter tree would be read past its last node.
    ASSERT_EQ(root.m_Children.size(), std::size(expected));
    auto child = root.m_Children.begin();
    for (const Field& field : expected)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        // Bit 0x2000 is masked off, so a node passes with or without it; the other bits have to
        // match the table exactly.
        EXPECT_EQ(child->m_MetaFlag & ~0x2000, field.flags);
        ++child;
    }
}

TEST_F(ParticleEmitterTest, ContinuousEmissionReservesTheCapPlusOneAndNeverPassesTheMaximum)
{
    struct Case
    {
        float maxEmission, maxEnergy;
        int reserved;
    };
    // cap + 0.99999994 rounds up to the next whole number in single precision.
    const Case cases[] = {{50, 3, 151}, {1, 1, 2}, {10, 0.25f, 3}, {16250, 1, 16251}, {100000, 20, 16251}};
    // The room follows rate x energy, limited to 16250: 10 x 0.25 = 2.5 becomes 3.5 and truncates
    // to 3, while 100000 x 20 = 2000000 is first cut to 16250 and ends at 16251. A tiny step is
    // enough, as the room depends on the settings and not on how much has been emitted.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxEmission * c.maxEnergy);
        EllipsoidParticleEmitter& emitter = MakeEllipsoid();
        emitter.SetMinEmission(c.maxEmission);
        emitter.SetMaxEmission(c.maxEmission);
        emitter.SetMinEnergy(c.maxEnergy);
        emitter.SetMaxEnergy(c.maxEnergy);
        SetDeltaTime(0.001f);
        emitter.Step(0.001f);
        EXPECT_EQ(emitter.GetParticleCapacity(), c.reserved);
    }

    // Emission as fast as the room allows stops at the maximum.
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    // A million particles are asked for in each one-second step. The count stops at 16250 while
    // the capacity is 16251: the extra slot is reserved but stays unused.
    emitter.SetMinEmission(1e6f);
    emitter.SetMaxEmission(1e6f);
    emitter.SetMaxEnergy(100);
    SetDeltaTime(1.0f);
    for (int step = 0; step < 3; ++step)
        emitter.Step(1.0f);
    EXPECT_EQ(emitter.GetParticleCapacity(), 16251);
    EXPECT_EQ(emitter.GetParticleCount(), int(kMaxParticleCount));
}

TEST_F(ParticleEmitterTest, AFractionalCountIsCarriedToTheNextStep)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.SetMinEmission(4);
    emitter.SetMaxEmission(4);
    SetDeltaTime(0.1f);
    // 0.4, 0.8, 1.2 and 0.6: the fifth would land on 1 give or take a rounding.
    const int expected[] = {0, 0, 1, 1};
    // Whole particles are taken off and the rest is kept: at 4 x 0.1 = 0.4 a step the third step
    // reaches 1.2, emits one and leaves 0.2, so the fourth has only 0.6 and the total stays at 1.
    for (int count : expected)
    {
        emitter.Step(0.1f);
        EXPECT_EQ(emitter.GetParticleCount(), count);
    }
}

TEST_F(ParticleEmitterTest, ANegativeEmissionRateEmitsNothingAndCarriesNothing)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.SetMinEmission(-1000);
    emitter.SetMaxEmission(-1000);
    SetDeltaTime(0.1f);
    for (int step = 0; step < 3; ++step)
        emitter.Step(0.1f);
    EXPECT_EQ(emitter.GetParticleCount(), 0);
    // A negative remainder would hold back the first particles once the rate turns positive.
    emitter.SetMinEmission(10);
    emitter.SetMaxEmission(10);
    // 10 x 0.1 is exactly 1 in single precision, so a remainder of, say, -0.5 would leave the sum
    // below 1 and the count at 0.
    emitter.Step(0.1f);
    EXPECT_EQ(emitter.GetParticleCount(), 1);

    EllipsoidParticleEmitter& oneShot = MakeEllipsoid();
    // A one-shot emitter gets its count by another route, truncating rate + 0.5: -5 gives -4.5,
    // which must end as an empty burst and not as a negative count.
    oneShot.SetOneShot(true);
    oneShot.SetMinEmission(-5);
    oneShot.SetMaxEmission(-5);
    oneShot.Step(0.1f);
    EXPECT_EQ(oneShot.GetParticleCount(), 0);
}

TEST_F(ParticleEmitterTest, AOneShotEmitterBurstsOnlyWhenItIsEmpty)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(Vector3f(0, 0, 0), true);
    emitter.SetOneShot(true);
    emitter.SetMinEmission(7.4f);
    emitter.SetMaxEmission(7.4f);
    emitter.SetMinEnergy(1);
    emitter.SetMaxEnergy(1);
    SetDeltaTime(0.25f);
    emitter.Step(0.25f);
    // rate + 0.5 truncated; the room reserved is the same.
    EXPECT_EQ(emitter.GetParticleCount(), 7);
    EXPECT_EQ(emitter.GetParticleCapacity(), 7);
    // Energy 1 + 0.25 + 0.001 given, 0.25 taken a step: alive four steps more, gone at the fifth.
    for (int step = 0; step < 4; ++step)
    {
        emitter.Step(0.25f);
        EXPECT_EQ(emitter.GetParticleCount(), 7) << step;
    }
    // The last 0.001 of energy runs out here. The emitter ends this step empty, so the step that
    // removes the particles does not refill; the following one does.
    emitter.Step(0.25f);
    EXPECT_EQ(emitter.GetParticleCount(), 0);
    emitter.Step(0.25f);
    EXPECT_EQ(emitter.GetParticleCount(), 7) << "the next burst follows the last death";
}

TEST_F(ParticleEmitterTest, AOneShotEmitterWithAutodestructBurstsOnceAndThenDestroysItsObject)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(Vector3f(0, 0, 0), true);
    AnimatorOf(emitter).SetAutodestruct(true);
    emitter.SetOneShot(true);
    emitter.SetMinEmission(3);
    emitter.SetMaxEmission(3);
    emitter.SetMinEnergy(0.5f);
    emitter.SetMaxEnergy(0.5f);
    // Taken now because the emitter and its object are gone by the end; after that the id is the
    // only handle that may still be used.
    const int id = emitter.GetGameObjectPtr()->GetInstanceID();
    SetDeltaTime(0.25f);
    emitter.Step(0.25f);
    ASSERT_EQ(emitter.GetParticleCount(), 3);
    EXPECT_EQ(AnimatorOf(emitter).GetAutodestructState(), int(ParticleAnimator::kAutodestructArmedAndSeen));
    // 0.751 given, 0.501 left after the first step: 0.251, 0.001, then gone.
    for (int step = 0; step < 2; ++step)
    {
        emitter.Step(0.25f);
        ASSERT_EQ(emitter.GetParticleCount(), 3) << step;
    }
    EXPECT_FALSE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    emitter.Step(0.25f);
    ASSERT_EQ(emitter.GetParticleCount(), 0);
    // The emitter is empty again, which would start a new burst in the test above; with
    // autodestruct it has to stay empty and have its object scheduled for destruction instead.
    emitter.Step(0.25f);
    EXPECT_EQ(emitter.GetParticleCount(), 0) << "no second burst";
    EXPECT_TRUE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    // Scheduling alone does not destroy the object; running the delayed calls does, after which
    // the id no longer resolves. The emitter reference must not be used below this line.
    m_Calls->Update(DelayedCallManager::kPassFrame);
    Object* alive = PPtr<GameObject>::FromInstanceID(id);
    EXPECT_EQ(alive, nullptr);
}

TEST_F(ParticleEmitterTest, TheEmitterMotionUsesAnInverseDeltaOfOneForZeroOrNegativeSteps)
{
    struct Case
    {
        float dt;
        float speed;
    };
    // Moved by 1 between steps, all of the motion given to the particles: 1 x k.
    const Case cases[] = {{0.0f, 1.0f}, {-0.5f, 1.0f}, {0.5f, 2.0f}, {1e-6f, 1.0f}};
    // The factor k is 1 / dt for an ordinary step, so 0.5 gives 2. The 1e-6 case shows that a tiny
    // positive step also gets 1, where 1 / dt would give a speed of 1000000.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dt);
        EllipsoidParticleEmitter& emitter = MakeEllipsoid();
        emitter.SetOneShot(true);
        emitter.SetMinEmission(2);
        emitter.SetMaxEmission(2);
        emitter.SetEmitterVelocityScale(1);
        emitter.SetEllipsoid(Vector3f(0, 0, 0));
        // This step records the origin as the emitter position, the point from which the move
        // below is measured.
        emitter.Step(0.1f);
        ASSERT_EQ(emitter.GetParticleCount(), 2);
        // A one-shot emitter bursts only when empty, so the first two particles have to go before
        // the measured step can emit.
        emitter.ClearParticles();
        TransformOf(emitter).SetLocalPosition(Vector3f(1, 0, 0));
        emitter.Step(c.dt);
        ASSERT_EQ(emitter.GetParticleCount(), 2);
        EXPECT_FLOAT_EQ(emitter.GetParticles()[0].velocity.x, c.speed);
        EXPECT_EQ(emitter.GetPreviousEmitterPosition(), Vector3f(0, 0, 0));
        EXPECT_EQ(emitter.GetEmitterPosition(), Vector3f(1, 0, 0));
    }
}

TEST_F(ParticleEmitterTest, AScriptCountEmitAddsNoEmitterMotion)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.SetEmit(false);
    emitter.SetEmitterVelocityScale(1);
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    // This particle is born at the origin, before the move to x = 10, so the loop below starts at
    // index 1 and checks only the three emitted after it.
    emitter.EmitFromScript(1);
    TransformOf(emitter).SetLocalPosition(Vector3f(10, 0, 0));
    emitter.EmitFromScript(3);
    ASSERT_EQ(emitter.GetParticleCount(), 4);
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(emitter.GetParticles()[i].velocity, Vector3f(0, 0, 0));
        EXPECT_EQ(emitter.GetParticles()[i].position, Vector3f(10, 0, 0));
    }
}

TEST_F(ParticleEmitterTest, ALocalSpaceSystemKeepsLocalCoordinatesWhileItsTransformMoves)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(Vector3f(5, 0, 0));
    emitter.SetUseWorldSpace(false);
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    emitter.SetLocalVelocity(Vector3f(0, 0, 1));
    emitter.SetMinEmission(12);
    emitter.SetMaxEmission(12);
    SetDeltaTime(0.1f);
    emitter.Step(0.1f);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    TransformOf(emitter).SetLocalPosition(Vector3f(50, 7, 0));
    emitter.Step(0.1f);
    ASSERT_EQ(emitter.GetParticleCount(), 2);
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_EQ(p.position.x, 0.0f);
        EXPECT_EQ(p.position.y, 0.0f);
        EXPECT_GE(p.position.z, 0.0f);
        // At speed 1 one step of 0.1 covers 0.1, and that is the widest z allowed, even for the
        // particle from the first step.
        EXPECT_LE(p.position.z, 0.1f);
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 1));
    }
    // In local space the emitter counts as standing at the origin, now and before, so moving the
    // transform from x = 5 to x = 50 yields no emitter motion to hand on.
    EXPECT_EQ(emitter.GetEmitterPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(emitter.GetPreviousEmitterPosition(), Vector3f(0, 0, 0));
}

TEST_F(ParticleEmitterTest, TheListHoldsEmittersOfActiveObjectsAndUpdateAllStepsThem)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    EXPECT_TRUE(emitter.IsInEmitterList());
    // 1.2 a step: one particle, then 0.2 + 1.2 gives one more.
    emitter.SetMinEmission(12);
    emitter.SetMaxEmission(12);
    SetDeltaTime(0.1f);
    ParticleEmitter::UpdateAll();
    EXPECT_EQ(emitter.GetParticleCount(), 1);
    EXPECT_TRUE(emitter.GetState().hasEmitted);

    emitter.GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(emitter.IsInEmitterList());
    EXPECT_FALSE(emitter.GetState().hasEmitted);
    ParticleEmitter::UpdateAll();
    EXPECT_EQ(emitter.GetParticleCount(), 1) << "kept, not stepped";
    emitter.GetGameObjectPtr()->Activate();
    EXPECT_TRUE(emitter.IsInEmitterList());

    // The player's entries step the list and reseed the generators.
    PlayerLoopHooks saved = GetPlayerLoopHooks();
    // The hooks are global, so the copy taken above is put back at the end; otherwise later tests
    // would run with the particle entries installed.
    InstallParticles();
    ASSERT_NE(GetPlayerLoopHooks().updateAllParticleEmitters, nullptr);
    GetPlayerLoopHooks().updateAllParticleEmitters();
    EXPECT_EQ(emitter.GetParticleCount(), 2);
    GetPlayerLoopHooks() = saved;
}

TEST_F(ParticleEmitterTest, ReseedingRepeatsTheSameEffect)
{
    // Each run needs the same seeds and a new emitter, since the generators keep their state
    // between runs and a used emitter would carry particles and a remainder over.
    auto run = [this] {
        static const unsigned kSeeds[4] = {2, 3, 4, 5};
        ReseedParticleRandom(kSeeds);
        EllipsoidParticleEmitter& emitter = MakeEllipsoid();
        emitter.SetMinEmission(10);
        emitter.SetMaxEmission(100);
        emitter.SetRndVelocity(Vector3f(1, 2, 3));
        for (int step = 0; step < 5; ++step)
            emitter.Step(0.1f);
        std::vector<Particle> out = emitter.GetParticles();
        DestroyObjectImmediateChecked(emitter.GetGameObjectPtr());
        return out;
    };
    SetDeltaTime(0.1f);
    const std::vector<Particle> first = run();
    const std::vector<Particle> second = run();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats: a difference in the last bit, or between
    // 0 and -0, fails.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Particle)), 0);
}

// --- Script records ------------------------------------------------------------------------

namespace
{
// The fixed values each exercise a conversion: angles in degrees that become pi / 2 and pi, a half
// green that has to be rounded, and an alpha of 2 that has to be clamped.
ScriptParticle Record(float energy, float startEnergy, const Vector3f& position = Vector3f(0, 0, 0))
{
    ScriptParticle r = {};
    r.position = position;
    r.size = 2;
    r.rotation = 90;
    r.angularVelocity = 180;
    r.energy = energy;
    r.startEnergy = startEnergy;
    r.color = ColorRGBA(1, 0.5f, 0, 2);
    return r;
}
} // namespace

TEST_F(ParticleEmitterTest, SettingMoreThanTheMaximumLogsOnceAndKeepsTheFirstOnes)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    std::vector<ScriptParticle> records(20000, Record(1, 1));
    records[3].energy = 0;
    // Indices 16249 and 16250 lie on either side of the limit. It counts records read and not
    // survivors, so the dead record 3 makes no room for number 16250; if that one were read, its x
    // of -99 would show in the bounds.
    records[16249].position = Vector3f(9, 9, 9);
    records[16250].position = Vector3f(-99, 0, 0);
    LogCapture log;
    emitter.SetParticles(records.data(), int(records.size()));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "You are assigning more than 16250 particles");
    EXPECT_EQ(emitter.GetParticleCount(), 16249) << "one of the first 16250 had no energy";
    EXPECT_EQ(emitter.GetParticles().back().position, Vector3f(9, 9, 9));
    EXPECT_EQ(emitter.GetState().bounds.m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(emitter.GetState().bounds.m_Max, Vector3f(9, 9, 9));
}

TEST_F(ParticleEmitterTest, SetRecordsAreConvertedAndDeadOnesDroppedInOrder)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    const ScriptParticle records[] = {Record(5, 2, Vector3f(1, 0, 0)), Record(0, 3, Vector3f(-4, 0, 0)),
                                      Record(1, 4, Vector3f(2, 0, 0))};
    emitter.SetParticles(records, 3);
    ASSERT_EQ(emitter.GetParticleCount(), 2);
    const Particle& first = emitter.GetParticles()[0];
    EXPECT_EQ(first.startEnergy, 5.0f) << "the larger of energy and start energy";
    EXPECT_EQ(emitter.GetParticles()[1].startEnergy, 4.0f);
    EXPECT_FLOAT_EQ(first.rotation, 3.1415927f / 2);
    EXPECT_FLOAT_EQ(first.angularVelocity, 3.1415927f);
    // Clamped, times 255, plus 0.5, truncated.
    EXPECT_EQ(first.color, ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(emitter.GetParticles()[1].position, Vector3f(2, 0, 0));
    // The dropped one still widened the bounds.
    EXPECT_EQ(emitter.GetState().bounds.m_Min.x, -4.0f);

    ScriptParticle out[2];
    emitter.GetParticles(out, 0, 2);
    EXPECT_FLOAT_EQ(out[0].rotation, 90.0f);
    EXPECT_FLOAT_EQ(out[0].angularVelocity, 180.0f);
    // Colour does not survive the round trip exactly: 0.5 is stored as 128 and comes back as about
    // 0.502.
    EXPECT_FLOAT_EQ(out[0].color.g, 128.0f / 255.0f);
    EXPECT_EQ(out[1].energy, 1.0f);
}

TEST_F(ParticleEmitterTest, AnOutOfRangeReadIsLoggedAndCopiesNothing)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    const ScriptParticle records[] = {Record(1, 1), Record(2, 2)};
    emitter.SetParticles(records, 2);
    // Two particles exist, so each pair breaks the range in its own way: a negative start, 1 + 2
    // past the end, more than there are, and a start at the end.
    const std::pair<int, int> requests[] = {{-1, 1}, {1, 2}, {0, 3}, {2, 1}};
    for (const auto& request : requests)
    {
        ScriptParticle out[3];
        // The known pattern lets the check below tell untouched records from copied ones, so a
        // partial copy made before the error would be noticed.
        std::memset(static_cast<void*>(out), 0x5A, sizeof out);
        LogCapture log;
        emitter.GetParticles(out, request.first, request.second);
        ASSERT_EQ(log.Count(), 1u) << request.first << " " << request.second;
        EXPECT_EQ(log.Entries()[0].message, "Reading out of bounds particles");
        for (const ScriptParticle& r : out)
            EXPECT_EQ(std::memcmp(&r.energy, "\x5A\x5A\x5A\x5A", 4), 0);
    }
}

TEST_F(ParticleEmitterTest, EmitOneAppendsAsGivenUntilTheArrayIsFull)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.EmitOne(Vector3f(1, 2, 3), Vector3f(0, 1, 0), 0.5f, 4, ColorRGBA32(1, 2, 3, 4), 180, 90);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    const Particle& p = emitter.GetParticles()[0];
    EXPECT_EQ(p.energy, 4.0f);
    EXPECT_EQ(p.startEnergy, 4.0f);
    EXPECT_FLOAT_EQ(p.rotation, 3.1415927f);
    EXPECT_EQ(p.color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(emitter.GetState().bounds.m_Max, Vector3f(1, 2, 3));

    std::vector<ScriptParticle> records(kMaxParticleCount, Record(1, 1));
    emitter.SetParticles(records.data(), int(records.size()));
    // The 16250 places are taken by live records, so this particle is dropped and the count stays
    // the same.
    emitter.EmitOne(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1, 1, ColorRGBA32(0, 0, 0, 0), 0, 0);
    EXPECT_EQ(emitter.GetParticleCount(), int(kMaxParticleCount));
}
