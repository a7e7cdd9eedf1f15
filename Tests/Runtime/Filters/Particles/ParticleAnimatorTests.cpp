/*
 * Checks how particles age, move, grow and change colour. Most tests build a particle vector and a
 * system state by hand and pass both to the animator's Step, which changes the particles in place
 * and updates the bounds and largest size in the state. The autodestruct tests step a whole
 * emitter instead, since there the animator has to notice that the system has run empty.
 * Destruction is then scheduled as a delayed call and happens when the test runs the delayed call
 * manager.
 */
#include "ParticleTestSupport.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class ParticleAnimatorTest : public ParticleTest
{
protected:
    // An animator on its own game object and a state of a world-space system.
    ParticleAnimator& MakeAnimator()
    {
        return Add<ParticleAnimator>(MakeObject("Animated"));
    }

    // The emitter's size and the largest size start out equal, so a test can see what Step makes
    // of the latter. The longest life, maxEnergy, matters only where sizes grow.
    ParticleSystemState WorldState(float maxSize = 0.1f, float maxEnergy = 3.0f)
    {
        ParticleSystemState s;
        s.maxEmitterParticleSize = maxSize;
        s.maxParticleSize = maxSize;
        s.maxEnergy = maxEnergy;
        s.worldSpace = true;
        return s;
    }
};
} // namespace

TEST_F(ParticleAnimatorTest, TheStoredFormKeepsTheColoursAsWordsAndAutodestructAsABool)
{
    ParticleAnimator& animator = MakeAnimator();
    TypeTreeNode root;
    GenerateTypeTree(animator, &root);
    // These are the stored field names in stored order, spaces and brackets included. Renaming or
    // moving a field changes the serialized layout and makes this test fail.
    const char* const names[] = {"m_GameObject",     "Does Animate Color?", "colorAnimation[0]", "colorAnimation[1]",
                                 "colorAnimation[2]", "colorAnimation[3]",  "colorAnimation[4]", "worldRotationAxis",
                                 "localRotationAxis", "sizeGrow",           "rndForce",          "force",
                                 "damping",           "stopSimulation",     "autodestruct"};
    ASSERT_EQ(root.m_Children.size(), std::size(names));
    auto child = root.m_Children.begin();
    for (const char* name : names)
        EXPECT_EQ((child++)->m_Name, name);
    const TypeTreeNode* color = root.FindChild("colorAnimation[2]");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->m_Type, "ColorRGBA");
    EXPECT_EQ(color->m_Version, 2);
    EXPECT_EQ(color->m_MetaFlag, 0x800 | 0x2000);
    // A colour is stored as a single packed 32-bit word, not as four separate channels.
    ASSERT_EQ(color->m_Children.size(), 1u);
    EXPECT_EQ(color->m_Children.front().m_Name, "rgba");
    EXPECT_EQ(color->m_Children.front().m_Type, "UInt32");
    // Masking tests this one bit and ignores others that may be set. The alignment is needed
    // because a one-byte bool is followed by four-byte words.
    EXPECT_EQ(root.FindChild("Does Animate Color?")->m_MetaFlag & kAlignBytesFlag, kAlignBytesFlag);
}

TEST_F(ParticleAnimatorTest, DampingOfAHalfHalvesTheVelocityEachSecondBeforeTheForce)
{
    ParticleAnimator& animator = MakeAnimator();
    animator.SetDamping(0.5f);
    animator.SetForce(Vector3f(0, -1, 0));
    std::vector<Particle> particles = {MakeParticle(Vector3f(0, 0, 0), 10, 10, Vector3f(8, 0, 0))};
    ParticleSystemState state = WorldState();
    animator.Step(particles, state, 1.0f);
    ASSERT_EQ(particles.size(), 1u);
    // Damping comes first: 8 x 0.5 = 4 along x, and 0 x 0.5 - 1 = -1 along y. The other order
    // would give -0.5 for y.
    EXPECT_EQ(particles[0].velocity, Vector3f(4, -1, 0));
    // The position moves by the new velocity, not by the one the step began with.
    EXPECT_EQ(particles[0].position, Vector3f(4, -1, 0));
    animator.Step(particles, state, 1.0f);
    // Along y: -1 x 0.5 - 1 = -1.5.
    EXPECT_EQ(particles[0].velocity, Vector3f(2, -1.5f, 0));
    EXPECT_EQ(particles[0].energy, 8.0f);
}

TEST_F(ParticleAnimatorTest, AParticleWhoseEnergyReachesZeroDiesInThatStepAndTheLastTakesItsPlace)
{
    ParticleAnimator& animator = MakeAnimator();
    // The second and third arguments are the energy left and the energy at birth. Two particles
    // have exactly the step's 0.5 left and so reach zero, while the last keeps 0.0001.
    std::vector<Particle> particles = {MakeParticle(Vector3f(1, 0, 0), 0.5f, 1), MakeParticle(Vector3f(2, 0, 0), 2, 2),
                                       MakeParticle(Vector3f(3, 0, 0), 0.5f, 1),
                                       MakeParticle(Vector3f(4, 0, 0), 0.5001f, 1)};
    ParticleSystemState state = WorldState();
    animator.Step(particles, state, 0.5f);
    // 1 and 3 die; 4 moves into the first slot and is aged in the same step.
    ASSERT_EQ(particles.size(), 2u);
    // Filling the gap from the end avoids shifting the vector but does not keep its order, so an
    // index does not identify a particle from one step to the next. The moved particle has to be
    // looked at again in the same slot, or it would miss a step of ageing.
    EXPECT_EQ(particles[0].position.x, 4.0f);
    EXPECT_NEAR(particles[0].energy, 0.0001f, 1e-6f);
    EXPECT_EQ(particles[1].position.x, 2.0f);
    EXPECT_EQ(particles[1].energy, 1.5f);
    // The particle that died at x = 1 is not in the bounds; only survivors are taken in.
    EXPECT_EQ(state.bounds.m_Min.x, 2.0f);
    EXPECT_EQ(state.bounds.m_Max.x, 4.0f);
}

TEST_F(ParticleAnimatorTest, TheDefaultColoursFadeInAndOutOverALife)
{
    ParticleAnimator& animator = MakeAnimator();
    struct Case
    {
        float energyAfter;  // of a start energy of 4
        uint8_t alpha;
    };
    // x = 4 e / s: 4 (limited just below) blends 180 to 10 by 255/256 of the way: 10;
    // 3 is entry 1, 2 entry 2, 1 entry 3; near 0 it is entry 4.
    const Case cases[] = {{4, 10}, {3, 180}, {2, 255}, {1, 180}, {0.001f, 10}, {3.5f, 95}};
    for (const Case& c : cases)
    {
        // The step takes 0.5 off before it picks the colour, so that much is added here to end up
        // at the energy of the case.
        std::vector<Particle> particles = {MakeParticle(Vector3f(0, 0, 0), c.energyAfter + 0.5f, 4)};
        ParticleSystemState state = WorldState();
        animator.Step(particles, state, 0.5f);
        ASSERT_EQ(particles.size(), 1u);
        EXPECT_EQ(particles[0].color.a, c.alpha) << c.energyAfter;
        EXPECT_EQ(particles[0].color.r, 255);
    }
}

TEST_F(ParticleAnimatorTest, AtHalfLifeAParticleShowsTheMiddleColour)
{
    ParticleAnimator& animator = MakeAnimator();
    const ColorRGBA colors[5] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f),
                                 ColorRGBA(0, 0, 1, 1), ColorRGBA(0, 0, 0, 0)};
    animator.SetColorAnimation(colors);
    // After the step 3 of 6 is left, so x = 4 x 3 / 6 = 2 hits entry 2 without blending. Its
    // channels times 255 are 51, 102, 153 and 204.
    std::vector<Particle> particles = {MakeParticle(Vector3f(0, 0, 0), 3.25f, 6)};
    ParticleSystemState state = WorldState();
    animator.Step(particles, state, 0.25f);
    EXPECT_EQ(particles[0].color, ColorRGBA32(51, 102, 153, 204));

    // A start energy of 0 shows the newest colour (the index limit applies).
    std::vector<Particle> fresh = {MakeParticle(Vector3f(0, 0, 0), 2, 0)};
    animator.Step(fresh, state, 0.25f);
    // 255/256 of the way from entry 1 to entry 0: within one unit of entry 0.
    EXPECT_EQ(fresh[0].color, ColorRGBA32(254, 0, 0, 255));
}

TEST_F(ParticleAnimatorTest, WithoutGrowthTheLargestSizeIsTheEmitterSizePlusOne)
{
    ParticleAnimator& animator = MakeAnimator();
    std::vector<Particle> particles = {MakeParticle(Vector3f(0, 0, 0), 10, 10)};
    ParticleSystemState state = WorldState(0.5f, 3.0f);
    animator.Step(particles, state, 0.1f);
    // The added one is the growth factor for no growth: (1 + 0) to the power of the longest life
    // is 1, whatever that life is.
    EXPECT_EQ(state.maxParticleSize, 1.5f);
    EXPECT_EQ(particles[0].size, 1.0f);

    // Growth of 1 a second doubles sizes each second; the padding takes the longest life.
    animator.SetSizeGrow(1);
    animator.Step(particles, state, 1.0f);
    EXPECT_EQ(particles[0].size, 2.0f);
    // Sizes double each second for at most 3 seconds, so the padding is 2 x 2 x 2 = 8. It covers
    // the whole life at once, although the particle itself has only reached size 2.
    EXPECT_EQ(state.maxParticleSize, 0.5f + 8.0f);
}

TEST_F(ParticleAnimatorTest, RotationAxesTurnTheVelocityAndAngularVelocitySpinsTheParticle)
{
    ParticleAnimator& animator = MakeAnimator();
    // The axis is multiplied by the step's length: 2 x 0.5 = 1.
    animator.SetWorldRotationAxis(Vector3f(0, 2, 0));
    Particle p = MakeParticle(Vector3f(0, 0, 0), 10, 10, Vector3f(1, 0, 0));
    p.angularVelocity = 3;
    std::vector<Particle> particles = {p};
    ParticleSystemState state = WorldState();
    animator.Step(particles, state, 0.5f);
    // r = (0, 1, 0): v + r x v = (1, 0, 0) + (0, 0, -1).
    EXPECT_EQ(particles[0].velocity, Vector3f(1, 0, -1));
    EXPECT_EQ(particles[0].rotation, 1.5f);
}

TEST_F(ParticleAnimatorTest, StopSimulationFreezesParticlesAndBounds)
{
    ParticleAnimator& animator = MakeAnimator();
    animator.SetStopSimulation(true);
    // With 0.1 energy left, the first step of a whole second would kill this particle if it were
    // simulated.
    std::vector<Particle> particles = {MakeParticle(Vector3f(1, 2, 3), 0.1f, 1, Vector3f(5, 0, 0))};
    ParticleSystemState state = WorldState();
    // A point away from the particle is put into the bounds beforehand. Had Step rebuilt them, the
    // maximum would be the particle's own position.
    state.bounds.Encapsulate(Vector3f(7, 7, 7));
    for (int step = 0; step < 10; ++step)
        animator.Step(particles, state, 1.0f);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].energy, 0.1f);
    EXPECT_EQ(particles[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(state.bounds.m_Max, Vector3f(7, 7, 7));
}

TEST_F(ParticleAnimatorTest, AutodestructAfterEmissionStopsDestroysTheObjectOnceTheLastParticleDies)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(Vector3f(0, 0, 0), true);
    ParticleAnimator& animator = AnimatorOf(emitter);
    animator.SetAutodestruct(true);
    emitter.SetMinEmission(20);
    emitter.SetMaxEmission(20);
    // A life of 0.3 lasts about three steps of 0.1, so the system empties soon after emission
    // stops.
    emitter.SetMinEnergy(0.3f);
    emitter.SetMaxEnergy(0.3f);
    const int id = emitter.GetGameObjectPtr()->GetInstanceID();
    SetDeltaTime(0.1f);
    for (int step = 0; step < 5; ++step)
        emitter.Step(0.1f);
    ASSERT_GT(emitter.GetParticleCount(), 0);
    emitter.SetEmit(false);
    int steps = 0;
    // The step limit keeps the loop from hanging if particles never die.
    while (emitter.GetParticleCount() > 0 && steps < 20)
    {
        emitter.Step(0.1f);
        ++steps;
        // This also holds after the step in which the last particle dies: that step alone does not
        // yet schedule anything.
        EXPECT_FALSE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    }
    ASSERT_EQ(emitter.GetParticleCount(), 0);
    // Only this further step, which starts with an empty system, schedules the destruction.
    emitter.Step(0.1f);
    EXPECT_TRUE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    m_Calls->Update(DelayedCallManager::kPassFrame);
    Object* alive = PPtr<GameObject>::FromInstanceID(id);
    EXPECT_EQ(alive, nullptr);
}

TEST_F(ParticleAnimatorTest, AnEmptySystemIsNeverDestroyedWhileAutodestructIsOff)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(Vector3f(0, 0, 0), true);
    // Emission is off from the start, so the system is empty throughout, yet no particle has ever
    // lived in it.
    emitter.SetEmit(false);
    const int id = emitter.GetGameObjectPtr()->GetInstanceID();
    for (int step = 0; step < 5; ++step)
        emitter.Step(0.1f);
    EXPECT_FALSE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    // Armed but never emitted while active: not yet.
    AnimatorOf(emitter).SetAutodestruct(true);
    // Being empty with autodestruct on is not enough; in the test above, particles had been
    // emitted first.
    emitter.Step(0.1f);
    EXPECT_FALSE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
}

TEST_F(ParticleAnimatorTest, ColoursConvertBothWays)
{
    ParticleAnimator& animator = MakeAnimator();
    ColorRGBA colors[5];
    animator.GetColorAnimation(colors);
    // Colours are kept as bytes and divided by 255 on the way out.
    EXPECT_FLOAT_EQ(colors[1].a, 180.0f / 255.0f);
    EXPECT_EQ(colors[0].r, 1.0f);
    const ColorRGBA set[5] = {ColorRGBA(2, -1, 0.5f, 0), ColorRGBA(0, 0, 0, 0), ColorRGBA(0, 0, 0, 0),
                              ColorRGBA(0, 0, 0, 0), ColorRGBA(0, 0, 0, 0)};
    animator.SetColorAnimation(set);
    // Channels are limited to the range 0 to 1 before conversion, so 2 becomes 255 and -1 becomes
    // 0. The 0.5 gives 127.5 and is rounded up to 128, so reading it back would give about 0.502.
    EXPECT_EQ(animator.GetColorAnimation32()[0], ColorRGBA32(255, 0, 128, 0));
}
