/*
 * Checks the particle renderer at two levels. The geometry tests fill a ParticleQuadParameters and
 * pass a few particles through BuildParticleQuads, comparing the four corners that come out for
 * each particle. The component tests put a renderer beside an emitter on one game object, feed the
 * emitter with SetParticles, EmitFromScript or Step, and read back bounds, visibility, scene
 * membership or the recorded draw calls. The two components meet in the emitter's particle array
 * and state, which the renderer reads and, when sorting, reorders. Cases that render set up a
 * current camera first.
 */
#include "ParticleTestSupport.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cmath>

namespace
{
class ParticleRendererTest : public ParticleTest
{
protected:
    // A world-space system that emits only when asked, with a renderer.
    ParticleRenderer& MakeSystem(const Vector3f& position = Vector3f(0, 0, 0))
    {
        EllipsoidParticleEmitter& emitter = MakeEllipsoid(position);
        emitter.SetEmit(false);
        return Add<ParticleRenderer>(*emitter.GetGameObjectPtr());
    }

    // Dereferences the lookup directly, so it may be used only on an object that has an emitter,
    // which excludes the lone renderer further down.
    static ParticleEmitter& EmitterOf(Component& component) { return *component.QueryComponent<ParticleEmitter>(); }

    // Camera space is particle space; no size limit.
    static ParticleQuadParameters Plain(int mode = kParticleBillboard)
    {
        // Fields not set here keep the defaults of the struct, among them the frame table and the
        // camera velocity scale; a test sets the ones it needs. With orthographic on, the limit is
        // the same at every depth, and 1e6 puts it out of reach.
        ParticleQuadParameters p;
        p.toCamera.SetIdentity();
        p.axisA = Vector3f(0, 0, 1);
        p.axisB = Vector3f(1, 0, 0);
        p.cameraVelocity = Vector3f(0, 0, 0);
        p.mode = mode;
        p.sizeLimitScale = 1e6f;
        p.orthographic = true;
        return p;
    }

    static std::vector<ParticleVertex> Build(const ParticleQuadParameters& parameters,
                                             const std::vector<Particle>& particles)
    {
        // BuildParticleQuads gets only a pointer, so the room has to be there beforehand: the
        // corners of particle i land in out[4 * i] to out[4 * i + 3].
        std::vector<ParticleVertex> out(particles.size() * 4);
        BuildParticleQuads(parameters, particles.data(), int(particles.size()), out.data());
        return out;
    }

    static void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    }
};
} // namespace

TEST_F(ParticleRendererTest, TheStoredFormEndsWithTheUVAnimationRecord)
{
    ParticleRenderer& renderer = MakeSystem();
    EXPECT_EQ(renderer.GetRendererType(), kRendererParticle);
    EXPECT_FALSE(renderer.GetVisible());
    EXPECT_EQ(renderer.GetMaxParticleSize(), 0.25f);
    EXPECT_EQ(renderer.GetLengthScale(), 2.0f);
    TypeTreeNode root;
    GenerateTypeTree(renderer, &root);
    EXPECT_EQ(root.m_Version, 2);
    const char* const own[] = {"m_CameraVelocityScale", "m_StretchParticles", "m_LengthScale", "m_VelocityScale",
                               "m_MaxParticleSize", "UV Animation"};
    ASSERT_GE(root.m_Children.size(), std::size(own));
    auto child = root.m_Children.end();
    // Other fields may come before these, so the walk starts from the end. The size is cast to int
    // before it is negated because an unsigned value would wrap to a huge step.
    std::advance(child, -int(std::size(own)));
    for (const char* name : own)
        EXPECT_EQ((child++)->m_Name, name);
    const TypeTreeNode* uv = root.FindChild("UV Animation");
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->m_Type, "UVAnimation");
    const char* const tiles[] = {"x Tile", "y Tile", "cycles"};
    ASSERT_EQ(uv->m_Children.size(), 3u);
    auto tile = uv->m_Children.begin();
    for (const char* name : tiles)
    {
        EXPECT_EQ(tile->m_Name, name);
        EXPECT_EQ(tile->m_MetaFlag, 0x800);
        ++tile;
    }
}

TEST_F(ParticleRendererTest, AFourByTwoSheetRunsLeftToRightAndTopToBottomOverALife)
{
    ParticleRenderer& renderer = MakeSystem();
    renderer.GetUVAnimation().xTile = 4;
    renderer.GetUVAnimation().yTile = 2;
    renderer.BuildUVFrames();
    ASSERT_EQ(renderer.GetUVFrameCount(), 8);
    const Rectf& first = renderer.GetUVFrames()[0];
    EXPECT_EQ(first, Rectf(0, 0.5f, 0.25f, 0.5f));
    // Index 5 is the second column of the second row: 5 mod 4 = 1 gives x = 0.25. Texture y grows
    // upwards, so the top row sits at y = 0.5 and this one at 0.
    const Rectf& fifth = renderer.GetUVFrames()[5];
    EXPECT_EQ(fifth, Rectf(0.25f, 0, 0.25f, 0.5f));

    ParticleQuadParameters parameters = Plain();
    parameters.frames = renderer.GetUVFrames();
    parameters.frameCount = renderer.GetUVFrameCount();
    parameters.cycles = 1;
    struct Case
    {
        float energy, startEnergy;
        Rectf frame;
    };
    // Frame (8 - floor(7.992 e / s) - 1) mod 8: full life frame 0, near death frame 7, and
    // enough surplus energy to reach 8 wraps to the last frame.
    const Case cases[] = {{2, 2, Rectf(0, 0.5f, 0.25f, 0.5f)},
                          {0.01f, 2, Rectf(0.75f, 0, 0.25f, 0.5f)},
                          {1, 2, Rectf(0, 0, 0.25f, 0.5f)},
                          {2.01f, 2, Rectf(0.75f, 0, 0.25f, 0.5f)}};
    // Energy 2 of 2 gives floor(7.992) = 7 and frame 0; 1 of 2 gives floor(3.996) = 3 and frame 4,
    // the start of the lower row; 2.01 of 2 gives floor(8.03) = 8, and -1 wraps to frame 7. The
    // factor lies just below 8 so that a particle at exactly full energy does not wrap.
    for (const Case& c : cases)
    {
        const std::vector<ParticleVertex> v = Build(parameters, {MakeParticle(Vector3f(0, 0, -5), c.energy, c.startEnergy)});
        const Rectf& r = c.frame;
        EXPECT_EQ(v[0].uv, Vector2f(r.x, r.y + r.height)) << c.energy;
        EXPECT_EQ(v[1].uv, Vector2f(r.x + r.width, r.y + r.height)) << c.energy;
        EXPECT_EQ(v[2].uv, Vector2f(r.x + r.width, r.y)) << c.energy;
        EXPECT_EQ(v[3].uv, Vector2f(r.x, r.y)) << c.energy;
    }

    // One tile uses the whole texture and no table.
    renderer.GetUVAnimation().xTile = 1;
    renderer.GetUVAnimation().yTile = 1;
    renderer.BuildUVFrames();
    EXPECT_EQ(renderer.GetUVFrameCount(), 0);
    const std::vector<ParticleVertex> whole = Build(Plain(), {MakeParticle(Vector3f(0, 0, -5), 1, 1)});
    EXPECT_EQ(whole[0].uv, Vector2f(0, 1));
    EXPECT_EQ(whole[2].uv, Vector2f(1, 0));
}

TEST_F(ParticleRendererTest, TileCountsOfMoreThan65536FramesAreRefused)
{
    ParticleRenderer& renderer = MakeSystem();
    renderer.GetUVAnimation().xTile = 300;
    renderer.GetUVAnimation().yTile = 300;
    LogCapture log;
    // 300 x 300 = 90000 is over the limit, and then no table is kept at all rather than a
    // shortened one.
    renderer.BuildUVFrames();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Particle renderer tiles of 300 x 300 make more than 65536 frames; the texture is used whole");
    EXPECT_EQ(renderer.GetUVFrameCount(), 0);
    // 256 x 256 is exactly the most.
    renderer.GetUVAnimation().xTile = 256;
    renderer.GetUVAnimation().yTile = 256;
    renderer.BuildUVFrames();
    EXPECT_EQ(renderer.GetUVFrameCount(), 65536);
    // Tile counts below 1 become 1.
    renderer.GetUVAnimation().xTile = -3;
    renderer.GetUVAnimation().yTile = 0;
    // The clamp is written back to the settings, and the resulting 1 x 1 sheet needs no table,
    // which is why the frame count drops from 65536 to 0.
    renderer.BuildUVFrames();
    EXPECT_EQ(renderer.GetUVAnimation().xTile, 1);
    EXPECT_EQ(renderer.GetUVAnimation().yTile, 1);
    EXPECT_EQ(renderer.GetUVFrameCount(), 0);

    const Rectf frames[2] = {Rectf(0, 0, 0.5f, 1), Rectf(0.5f, 0, 0.5f, 1)};
    renderer.SetUVFrames(frames, 2);
    EXPECT_EQ(renderer.GetUVFrameCount(), 2);
    // A negative count empties the table instead of being used as a size.
    renderer.SetUVFrames(frames, -1);
    EXPECT_EQ(renderer.GetUVFrameCount(), 0);
}

TEST_F(ParticleRendererTest, BillboardsFaceTheCameraAndTurnByTheirRotation)
{
    // Size is the full edge length: 2 around the centre (1, 2) gives x from 0 to 2 and y from 1 to
    // 3. The corners run clockwise from the top left, the same order as in the texture checks.
    Particle p = MakeParticle(Vector3f(1, 2, -5), 1, 1, Vector3f(0, 0, 0), 2);
    std::vector<ParticleVertex> v = Build(Plain(), {p});
    ExpectNear(v[0].position, Vector3f(0, 3, -5), "top left");
    ExpectNear(v[1].position, Vector3f(2, 3, -5), "top right");
    ExpectNear(v[2].position, Vector3f(2, 1, -5), "bottom right");
    ExpectNear(v[3].position, Vector3f(0, 1, -5), "bottom left");
    EXPECT_EQ(v[0].normal, Vector3f(0, 0, 1));
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 255, 255, 255));

    // A quarter turn: (dx cos r + dy sin r, -dx sin r + dy cos r) = (dy, -dx).
    p.rotation = 3.1415927f / 2;
    // The top left offset (-1, 1) becomes (1, 1), the old top right, so a positive rotation turns
    // the quad clockwise as the camera sees it.
    v = Build(Plain(), {p});
    ExpectNear(v[0].position, Vector3f(2, 3, -5), "Q0 at (1, 1)");
    ExpectNear(v[1].position, Vector3f(2, 1, -5), "Q1 at (1, -1)");

    // Swapped colour bytes exchange red and blue.
    p.color = ColorRGBA32(1, 2, 3, 4);
    ParticleQuadParameters swapped = Plain();
    swapped.swapColorBytes = true;
    EXPECT_EQ(Build(swapped, {p})[0].color, ColorRGBA32(3, 2, 1, 4));
}

TEST_F(ParticleRendererTest, HorizontalAndVerticalQuadsLieAlongTheirAxes)
{
    Particle p = MakeParticle(Vector3f(0, 0, -10), 1, 1, Vector3f(0, 0, 0), 2);
    // Horizontal: A = z, B = x. Q0 = p - B + A for h = 1.
    std::vector<ParticleVertex> v = Build(Plain(kParticleHorizontal), {p});
    ExpectNear(v[0].position, Vector3f(-1, 0, -9), "Q0");
    ExpectNear(v[1].position, Vector3f(1, 0, -9), "Q1");
    ExpectNear(v[2].position, Vector3f(1, 0, -11), "Q2");
    ExpectNear(v[3].position, Vector3f(-1, 0, -11), "Q3");

    ParticleQuadParameters vertical = Plain(kParticleVertical);
    vertical.axisA = Vector3f(0, 1, 0);
    vertical.axisB = Vector3f(1, 0, 0);
    // The same formula as above applies with A = y: Q0 = p - B + A = (-1, 1, -10). The plane comes
    // from the two axes passed in.
    v = Build(vertical, {p});
    ExpectNear(v[0].position, Vector3f(-1, 1, -10), "Q0");
    ExpectNear(v[2].position, Vector3f(1, -1, -10), "Q2");
}

TEST_F(ParticleRendererTest, StretchedQuadsRunAlongTheVelocityAndCollapseWhenAtRest)
{
    // Speed 2, size 1, length scale 2: the stretch is 1 x 2 / 2 = 1 speed unit, two units long.
    Particle p = MakeParticle(Vector3f(0, 0, -5), 1, 1, Vector3f(2, 0, 0), 1);
    // A stretched quad keeps one end at the particle and puts the other at velocity x stretch,
    // here (2, 0, 0) x 1. Its width is still the size, 0.5 to each side. Plain sets no length
    // scale, so the 2 is the default of the struct.
    std::vector<ParticleVertex> forward = Build(Plain(kParticleStretchForward), {p});
    ExpectNear(forward[0].position, Vector3f(0, 0.5f, -5), "Q0 = c + n");
    ExpectNear(forward[1].position, Vector3f(2, 0.5f, -5), "Q1 = head + n");
    ExpectNear(forward[2].position, Vector3f(2, -0.5f, -5), "Q2 = head - n");
    ExpectNear(forward[3].position, Vector3f(0, -0.5f, -5), "Q3 = c - n");

    // Backward: c x (c - t) = (0, 0, -5) x (2, 0, 0) = (0, -10, 0), so n = (0, -0.5).
    std::vector<ParticleVertex> backward = Build(Plain(kParticleStretchBackward), {p});
    ExpectNear(backward[0].position, Vector3f(0, -0.5f, -5), "Q0 = c + n");
    ExpectNear(backward[1].position, Vector3f(-2, -0.5f, -5), "Q1 = tail + n");

    struct Case
    {
        Vector3f velocity, cameraVelocity;
        float cameraShare;
    };
    // Squared speeds of at most 1e-5 after the camera's share is taken off.
    const Case atRest[] = {{Vector3f(0.003f, 0, 0), Vector3f(0, 0, 0), 0},
                           {Vector3f(1, 1, 0), Vector3f(2, 2, 0), 0.5f},
                           {Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0}};
    // The first case has 0.003 squared = 9e-6, just under the limit; in the second, half of the
    // camera's (2, 2, 0) cancels the particle's (1, 1, 0) completely.
    for (int mode : {int(kParticleStretchForward), int(kParticleStretchBackward)})
        for (const Case& c : atRest)
        {
            ParticleQuadParameters parameters = Plain(mode);
            parameters.cameraVelocity = c.cameraVelocity;
            parameters.cameraVelocityScale = c.cameraShare;
            p.velocity = c.velocity;
            std::vector<ParticleVertex> v = Build(parameters, {p});
            // Two edges from one corner with a zero cross product span an empty triangle, which
            // covers no pixels. The exact comparison also catches a division by zero speed, since
            // NaN equals nothing.
            const Vector3f e1 = v[1].position - v[0].position, e2 = v[3].position - v[0].position;
            EXPECT_EQ(SqrMagnitude(Cross(e1, e2)), 0.0f) << mode;
        }
}

TEST_F(ParticleRendererTest, AFarParticleKeepsItsSizeAndANearOneIsLimitedToAQuarterOfTheViewWidth)
{
    m_RenderManager->SetWindowRect(Rectf(0, 0, 320, 480));
    Camera& camera = MakeCurrentCamera();
    ParticleRenderer& renderer = MakeSystem();
    GetGfxDevice().SetViewMatrix(camera.GetWorldToCameraMatrix().GetPtr());
    ASSERT_GT(camera.GetWorldWidthAtFarPlane(), 0.0f);
    ParticleQuadParameters parameters;
    ASSERT_TRUE(renderer.MakeQuadParameters(camera, parameters));
    ASSERT_FALSE(parameters.orthographic);
    // The view's width at depth d is W d / far; a quarter of it at d = 2.
    const float W = camera.GetWorldWidthAtFarPlane();
    const float quarterAt2 = 0.25f * W * 2.0f / camera.GetFar();
    // The near particle is 3 wide, so the test says something only if the limit at depth 2 is
    // smaller than that. At depth 500 the limit is 250 times larger and has to leave the 3 alone.
    ASSERT_LT(quarterAt2, 3.0f);
    // The camera at the origin looks along +z.
    const std::vector<Particle> particles = {MakeParticle(Vector3f(0, 0, 2), 1, 1, Vector3f(0, 0, 0), 3),
                                             MakeParticle(Vector3f(0, 0, 500), 1, 1, Vector3f(0, 0, 0), 3)};
    const std::vector<ParticleVertex> v = Build(parameters, particles);
    EXPECT_NEAR(v[1].position.x - v[0].position.x, quarterAt2, 1e-4f);
    EXPECT_NEAR(v[5].position.x - v[4].position.x, 3.0f, 1e-4f);

    // An orthographic camera limits every depth alike.
    camera.SetOrthographic(true);
    // The parameters are filled in from the camera at the time of the call, so they have to be
    // made again after the switch.
    ASSERT_TRUE(renderer.MakeQuadParameters(camera, parameters));
    EXPECT_TRUE(parameters.orthographic);
    EXPECT_FLOAT_EQ(parameters.sizeLimitScale, camera.GetWorldWidthAtFarPlane() * 0.25f);
}

TEST_F(ParticleRendererTest, SortedBillboardsLeaveTheParticlesBackToFront)
{
    MakeCurrentCamera();
    ParticleRenderer& renderer = MakeSystem();
    renderer.SetRenderMode(kParticleSortedBillboard);
    // Each record gets its index as x, so the x values read back at the end spell out the new
    // order.
    const float depths[] = {-3, -9, -1, -9, -5, -2};
    std::vector<ScriptParticle> records;
    for (int i = 0; i < 6; ++i)
    {
        ScriptParticle r = {};
        r.position = Vector3f(float(i), 0, depths[i]);
        r.energy = 1;
        r.startEnergy = 1;
        r.size = 1;
        records.push_back(r);
    }
    ParticleEmitter& emitter = EmitterOf(renderer);
    emitter.SetParticles(records.data(), 6);
    Matrix4x4f view(Matrix4x4f::IdentityTag{});
    GetGfxDevice().SetViewMatrix(view.GetPtr());
    // Render sorts the emitter's own array in place. With an identity view the depth is -z, and
    // that alone decides: particle 0 at (0, 0, -3) comes before particle 5 at (5, 0, -2), although
    // 5 is farther from the origin, about 5.4 against 3.
    renderer.Render(0, PositionColorUV());
    // Farthest first; the two at -9 keep their order.
    const float expectedX[] = {1, 3, 4, 0, 5, 2};
    ASSERT_EQ(emitter.GetParticleCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(emitter.GetParticles()[i].position.x, expectedX[i]) << i;
}

TEST_F(ParticleRendererTest, ARenderIsOneQuadsDrawWithTheViewMatrixRestored)
{
    MakeCurrentCamera();
    ParticleRenderer& renderer = MakeSystem();
    ParticleEmitter& emitter = EmitterOf(renderer);
    emitter.EmitFromScript(5);
    ASSERT_EQ(emitter.GetParticleCount(), 5);
    Matrix4x4f view(Matrix4x4f::IdentityTag{});
    view.Get(0, 3) = 7;
    GetGfxDevice().SetViewMatrix(view.GetPtr());
    // Cleared after the view matrix is set, so that the record holds only what Render itself
    // issues.
    m_GL.Clear();
    renderer.Render(0, PositionColorUV());
    const auto draws = m_GL.Named("drawElements");
    ASSERT_EQ(draws.size(), 1u) << m_GL.Dump();
    // Mode, count: two triangles a particle.
    EXPECT_EQ(draws[0].args[1], 30.0);
    // The translation of 7 is a marker: finding it again shows that the device is left with the
    // view matrix it had before the draw.
    EXPECT_EQ(GetGfxDevice().GetViewMatrix().Get(0, 3), 7.0f);

    emitter.ClearParticles();
    m_GL.Clear();
    renderer.Render(0, PositionColorUV());
    EXPECT_EQ(m_GL.Count("drawElements"), 0u);
}

TEST_F(ParticleRendererTest, WithoutAnEmitterTheBoxIsZeroAndNothingIsDrawn)
{
    MakeCurrentCamera();
    ParticleRenderer& renderer = Add<ParticleRenderer>(MakeObject("Lonely"));
    // The offset tells a true zero box from one placed at the object: without an emitter both
    // boxes stay at the origin.
    TransformOf(renderer).SetLocalPosition(Vector3f(5, 5, 5));
    AABB world, local;
    renderer.GetWorldAABB(world);
    renderer.GetLocalAABB(local);
    EXPECT_EQ(world, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(local, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    m_GL.Clear();
    renderer.Render(0, PositionColorUV());
    EXPECT_EQ(m_GL.Count("drawElements"), 0u);
    renderer.UpdateSceneRegistration();
    EXPECT_FALSE(renderer.IsPendingSceneUpdate());
}

TEST_F(ParticleRendererTest, BoundsArePaddedByTheLargestParticleAndFollowTheEmittersSpace)
{
    ParticleRenderer& renderer = MakeSystem(Vector3f(10, 0, 0));
    ParticleEmitter& emitter = EmitterOf(renderer);
    ScriptParticle records[2] = {};
    records[0].position = Vector3f(1, 0, 0);
    records[1].position = Vector3f(3, 2, 0);
    for (ScriptParticle& r : records)
        r.energy = r.startEnergy = 1;
    emitter.SetParticles(records, 2);
    emitter.GetState().maxParticleSize = 2.0f;
    // Half the diagonal of a square of side 2 is 2 x 0.7071 = 1.414, so a quad fits into the
    // padded box at any rotation. Both positions have z = 0, which leaves z with nothing but the
    // padding.
    const float pad = 2.0f * 0.70710677f;
    AABB world;
    renderer.GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, Vector3f(2, 1, 0));
    EXPECT_FLOAT_EQ(world.m_Extent.x, 1 + pad);
    EXPECT_FLOAT_EQ(world.m_Extent.z, pad);
    AABB local;
    // World x = 2 seen from an object at x = 10 is -8.
    renderer.GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.m_Center.x, -8.0f);

    // A local-space system on a scaled transform: moved and turned, not scaled.
    emitter.SetUseWorldSpace(false);
    Transform& transform = TransformOf(renderer);
    transform.SetLocalScale(Vector3f(3, 3, 3));
    renderer.GetLocalAABB(local);
    EXPECT_EQ(local.m_Center, Vector3f(2, 1, 0));
    // The positions now count as local, so the world centre is 10 + 2 = 12; with the scale of 3
    // applied it would be 16.
    renderer.GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, Vector3f(12, 1, 0));
    EXPECT_FLOAT_EQ(world.m_Extent.x, 1 + pad);

    // Backward stretching widens the box by each moving particle's tail.
    emitter.SetUseWorldSpace(true);
    records[0].velocity = Vector3f(-1, 0, 0);
    records[0].size = 1;
    emitter.SetParticles(records, 2);
    // Without padding only positions and tails shape the box, so the numbers below are exact.
    // Particle 1 has no velocity and therefore no tail.
    emitter.GetState().maxParticleSize = 0;
    renderer.SetRenderMode(kParticleStretchBackward);
    renderer.SetLengthScale(2);
    renderer.GetWorldAABB(world);
    // Tail of particle 0: (1, 0, 0) - (-1, 0, 0) x (0 + 2 x 1 / 1) = (3, 0, 0).
    EXPECT_EQ(world.m_Center, Vector3f(2, 1, 0));
    // The factor becomes 3 + 2 = 5, so the tail ends at x = 6, past particle 1 at x = 3. The
    // earlier tail ended exactly at 3 and left the box as it was.
    renderer.SetVelocityScale(3);
    renderer.GetWorldAABB(world);
    // Now (1, 0, 0) + 5: x from 1 to 6.
    EXPECT_EQ(world.m_Center.x, 3.5f);
    EXPECT_EQ(world.m_Extent.x, 2.5f);
}

TEST_F(ParticleRendererTest, TheEmittersStepQueuesTheRendererWhichShowsOnlyWithParticles)
{
    ParticleRenderer& renderer = MakeSystem();
    ParticleEmitter& emitter = EmitterOf(renderer);
    // The queue is emptied first, so that the pending flag seen after Step can come only from
    // Step.
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(renderer.IsPendingSceneUpdate());
    emitter.Step(0.1f);
    EXPECT_TRUE(renderer.IsPendingSceneUpdate());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(renderer.GetVisible());
    EXPECT_FALSE(renderer.IsInScene());

    emitter.EmitFromScript(3);
    emitter.Step(0.1f);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(renderer.GetVisible());
    // Visibility is checked after the first pass, but scene membership only after this second one.
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(ParticleRendererTest, ConsistencyChecksClampTheSettings)
{
    ParticleRenderer& renderer = MakeSystem();
    renderer.SetMaxParticleSize(-2);
    renderer.GetUVAnimation().xTile = 0;
    // The 5 is already valid and shows that each field is clamped on its own. Tile counts stop at
    // 1, since a frame is 1 / xTile wide, while cycles and the size limit may go down to 0.
    renderer.GetUVAnimation().yTile = 5;
    renderer.GetUVAnimation().cycles = -1;
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.GetMaxParticleSize(), 0.0f);
    EXPECT_EQ(renderer.GetUVAnimation().xTile, 1);
    EXPECT_EQ(renderer.GetUVAnimation().yTile, 5);
    EXPECT_EQ(renderer.GetUVAnimation().cycles, 0.0f);
}
