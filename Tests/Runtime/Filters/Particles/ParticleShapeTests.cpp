/*
 * Checks where ellipsoid and mesh particle emitters put new particles and what velocity, energy,
 * size and colour they give them. A typical test builds an emitter with automatic emission off,
 * sets its ranges, asks for particles with EmitFromScript and inspects the array; the
 * zero-ellipsoid test drives Step instead, because it needs the emitter's path between two steps.
 * Random results are checked by bounds, by a formula that holds across the whole shape, or by a
 * share with a tolerance. Where an exact value is wanted, the minimum and maximum of a range are
 * set equal.
 */
#include "ParticleTestSupport.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cmath>
#include <cstring>

namespace
{
class ParticleShapeTest : public ParticleTest
{
protected:
    // A stationary emitter that emits only when asked.
    EllipsoidParticleEmitter& QuietEllipsoid(const Vector3f& position = Vector3f(0, 0, 0))
    {
        EllipsoidParticleEmitter& emitter = MakeEllipsoid(position);
        // With automatic emission off, the particle count is exactly what a test asks for through
        // EmitFromScript.
        emitter.SetEmit(false);
        return emitter;
    }

    // The mesh is set directly on the emitter, with no MeshFilter on the object. The scale goes on
    // the transform, so it reaches the particles only through the emitter's local-to-world
    // conversion.
    MeshParticleEmitter& MakeMeshEmitter(Mesh* mesh, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject& gameObject = MakeObject("Mesh particles");
        TransformOf(*gameObject.QueryComponent<Transform>()).SetLocalScale(scale);
        MeshParticleEmitter& emitter = Add<MeshParticleEmitter>(gameObject);
        emitter.SetEmit(false);
        emitter.SetMesh(mesh);
        return emitter;
    }

    // Four vertices at x = 0, 10, 20, 30, two list triangles.
    Mesh* FourVertices(bool normals)
    {
        Mesh* mesh = NewMesh();
        // The x coordinate alone identifies a vertex, which lets a test read the emission order
        // from the positions. The points lie on one line, so the triangles have no area and the
        // mesh suits emission from vertices, not from triangle surfaces.
        const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(20, 0, 0), Vector3f(30, 0, 0)};
        const Vector3f n[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
        EXPECT_TRUE(mesh->SetVertices(p, 4));
        if (normals)
        {
            EXPECT_TRUE(mesh->SetNormals(n, 4));
        }
        // Vertex 3 appears only in the second triangle, so both triangles are needed to reference
        // the four vertices.
        const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kIndices16Bit));
        return mesh;
    }
};
} // namespace

TEST_F(ParticleShapeTest, AnEmitterRangeOfOnePutsParticlesOnTheEllipsoidsSurface)
{
    EllipsoidParticleEmitter& emitter = QuietEllipsoid();
    emitter.SetEllipsoid(Vector3f(2, 1, 3));
    emitter.SetMinEmitterRange(1);
    emitter.EmitFromScript(200);
    ASSERT_EQ(emitter.GetParticleCount(), 200);
    for (const Particle& p : emitter.GetParticles())
    {
        // Dividing by the radii maps the ellipsoid onto the unit sphere, where a surface point has
        // squared length 1. For example (2, 0, 0) becomes (1, 0, 0).
        const float x = p.position.x / 2, y = p.position.y, z = p.position.z / 3;
        EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-4f);
    }
}

TEST_F(ParticleShapeTest, ARangeOfZeroFillsTheEllipsoidByVolume)
{
    EllipsoidParticleEmitter& emitter = QuietEllipsoid();
    emitter.SetEllipsoid(Vector3f(1, 1, 1));
    emitter.EmitFromScript(4000);
    // A share r^3 of the ball's volume lies within radius r: half within 0.7937.
    int inside = 0;
    for (const Particle& p : emitter.GetParticles())
    {
        const float r = Magnitude(p.position);
        EXPECT_LE(r, 1.0f + 1e-5f);
        inside += r < 0.7937005f ? 1 : 0;
    }
    // With 4000 samples the standard deviation of the share is about 0.008, so 0.04 allows some
    // five deviations. Filling evenly by radius instead of by volume would give about 0.79 and
    // fail.
    EXPECT_NEAR(inside / 4000.0, 0.5, 0.04);
}

TEST_F(ParticleShapeTest, AZeroEllipsoidEmitsOnThePathWithNoTangentPush)
{
    // This emitter keeps automatic emission on, since only Step, not EmitFromScript, is used to
    // spread particles along the path here.
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    emitter.SetTangentVelocity(Vector3f(5, 6, 7));
    // The jump of 4 units in 0.1 seconds is a speed of 40; a scale of 0 keeps it out of the
    // particles' velocity, which must come out as exactly zero below.
    emitter.SetEmitterVelocityScale(0);
    emitter.SetMinEmission(100);
    emitter.SetMaxEmission(100);
    SetDeltaTime(0.1f);
    emitter.Step(0.1f);
    // Marks the border in the array: particles below this index were emitted while the emitter
    // stood at the origin, later ones while it moved. This relies on new particles being appended
    // and none dying between the two steps.
    const int first = emitter.GetParticleCount();
    ASSERT_GT(first, 0);
    // The emitter moves from x = 0 to x = 4: new particles lie on that stretch of its path.
    TransformOf(emitter).SetLocalPosition(Vector3f(4, 0, 0));
    emitter.Step(0.1f);
    ASSERT_GT(emitter.GetParticleCount(), first);
    for (int i = 0; i < emitter.GetParticleCount(); ++i)
    {
        const Particle& p = emitter.GetParticles()[i];
        // A zero ellipsoid gives no direction to push along, so the tangent velocity (5, 6, 7)
        // must have no effect. A division by the zero length would show up here as a NaN.
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
        EXPECT_EQ(p.position.y, 0.0f);
        EXPECT_EQ(p.position.z, 0.0f);
        if (i < first)
        {
            EXPECT_EQ(p.position.x, 0.0f);
        }
        else
        {
            EXPECT_GE(p.position.x, 0.0f);
            EXPECT_LE(p.position.x, 4.0f);
        }
    }
}

TEST_F(ParticleShapeTest, TangentAndNormalPushesFollowTheShellPoint)
{
    // A flat disc of radius 2 in x and z: every point has y = 0, so t2 = (x, 0, 0) and
    // t1 = (z, 0, -x), and the normal is the point itself, all made unit length.
    EllipsoidParticleEmitter& emitter = QuietEllipsoid();
    emitter.SetEllipsoid(Vector3f(2, 0, 2));
    // Range 1 keeps the points on the rim, away from the centre, where the position would have no
    // direction to normalize.
    emitter.SetMinEmitterRange(1);
    // Only the third component is set, and it is the push along the normal; the first two act
    // along the tangents t1 and t2.
    emitter.SetTangentVelocity(Vector3f(0, 0, 3));
    emitter.EmitFromScript(50);
    for (const Particle& p : emitter.GetParticles())
    {
        // Outwards at speed 3.
        EXPECT_NEAR(Magnitude(p.velocity), 3.0f, 1e-4f);
        // The dot product of two unit vectors is 1 only when they point the same way; an inward
        // push would give -1.
        EXPECT_NEAR(Dot(Normalize(p.velocity), Normalize(p.position)), 1.0f, 1e-4f);
    }
}

TEST_F(ParticleShapeTest, NewParticlesTakeEnergySizeAndAWhiteColourFromTheirRanges)
{
    EllipsoidParticleEmitter& emitter = QuietEllipsoid();
    emitter.SetMinEnergy(2);
    emitter.SetMaxEnergy(4);
    emitter.SetMinSize(0.5f);
    emitter.SetMaxSize(1.5f);
    // The setter takes degrees per second, while the particle stores radians: 90 becomes half of
    // pi below.
    emitter.SetAngularVelocity(90);
    // EmitFromScript takes no time step, so the 0.25 that shows up in the energy comes from the
    // frame clock. A particle with a start energy of 3 begins with 3.251.
    SetDeltaTime(0.25f);
    emitter.EmitFromScript(100);
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_GE(p.startEnergy, 2.0f);
        EXPECT_LE(p.startEnergy, 4.0f);
        // The frame's delta and a thousandth on top, so the same step's ageing leaves the full life.
        EXPECT_FLOAT_EQ(p.energy, p.startEnergy + 0.25f + 0.001f);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LE(p.size, 1.5f);
        EXPECT_EQ(p.rotation, 0.0f);
        EXPECT_FLOAT_EQ(p.angularVelocity, 3.1415927f / 2);
        EXPECT_EQ(p.color, ColorRGBA32(255, 255, 255, 255));
    }
}

TEST_F(ParticleShapeTest, ASystematicMeshEmitterWalksTheVerticesAcrossSteps)
{
    MeshParticleEmitter& emitter = MakeMeshEmitter(FourVertices(true));
    emitter.SetSystematic(true);
    // The walk wraps after the fourth vertex: steps of three visit vertices 0 1 2, then 3 0 1,
    // then 2 3 0.
    const float expected[3][3] = {{0, 10, 20}, {30, 0, 10}, {20, 30, 0}};
    for (const auto& step : expected)
    {
        // Clearing removes the particles but must leave the walk's place alone; if it started
        // over, the second step would read 0, 10, 20 again.
        emitter.ClearParticles();
        emitter.EmitFromScript(3);
        ASSERT_EQ(emitter.GetParticleCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(emitter.GetParticles()[i].position, Vector3f(step[i], 0, 0)) << i;
    }
}

TEST_F(ParticleShapeTest, WithoutNormalsThereIsNoNormalSpeed)
{
    for (bool normals : {false, true})
    {
        SCOPED_TRACE(normals);
        MeshParticleEmitter& emitter = MakeMeshEmitter(FourVertices(normals));
        // Equal bounds fix the normal speed at 5. With normals of (0, 1, 0) the velocity must be
        // (0, 5, 0), and without normals it must stay zero even though a speed was requested.
        emitter.SetMinNormalVelocity(5);
        emitter.SetMaxNormalVelocity(5);
        emitter.EmitFromScript(10);
        ASSERT_EQ(emitter.GetParticleCount(), 10);
        for (const Particle& p : emitter.GetParticles())
        {
            EXPECT_EQ(p.velocity.x, 0.0f);
            EXPECT_NEAR(p.velocity.y, normals ? 5.0f : 0.0f, 1e-5f);
            EXPECT_EQ(p.velocity.z, 0.0f);
        }
    }
}

TEST_F(ParticleShapeTest, ANonUniformScaleMovesThePointsAndBendsTheNormals)
{
    Mesh* mesh = NewMesh();
    // The three vertices coincide and share one normal, so whichever vertex the emitter picks, the
    // result is the same and a single particle is enough.
    const Vector3f p[3] = {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)};
    const float s = 0.70710677f;
    const Vector3f n[3] = {Vector3f(s, s, 0), Vector3f(s, s, 0), Vector3f(s, s, 0)};
    ASSERT_TRUE(mesh->SetVertices(p, 3));
    ASSERT_TRUE(mesh->SetNormals(n, 3));
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kIndices16Bit));
    // The scale doubles x only, so the point (1, 1, 1) lands at (2, 1, 1).
    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh, Vector3f(2, 1, 1));
    emitter.SetMinNormalVelocity(1);
    emitter.SetMaxNormalVelocity(1);
    emitter.EmitFromScript(1);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    const Particle& particle = emitter.GetParticles()[0];
    EXPECT_NEAR(particle.position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(particle.position.y, 1.0f, 1e-5f);
    // The inverse transpose of diag(2, 1, 1) halves x: (0.5, 1, 0) made unit length.
    EXPECT_NEAR(particle.velocity.x, 1.0f / std::sqrt(5.0f), 1e-5f);
    // The length of (0.5, 1, 0) is half the root of 5, which gives about (0.447, 0.894).
    // Transforming the normal like a point would swap the two values, so the pair tells the two
    // methods apart.
    EXPECT_NEAR(particle.velocity.y, 2.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(particle.velocity.z, 0.0f, 1e-6f);
}

TEST_F(ParticleShapeTest, InterpolatedTrianglesPutParticlesInsideThem)
{
    Mesh* mesh = NewMesh();
    // A right triangle with legs of 4 in the plane y = 0: a point is inside when x and z are not
    // negative and x + z is at most 4. The small tolerances below cover rounding of the weighted
    // sum.
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 0, 4)};
    ASSERT_TRUE(mesh->SetVertices(p, 3));
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kIndices16Bit));
    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
    emitter.SetInterpolateTriangles(true);
    emitter.EmitFromScript(300);
    ASSERT_EQ(emitter.GetParticleCount(), 300);
    for (const Particle& particle : emitter.GetParticles())
    {
        EXPECT_EQ(particle.position.y, 0.0f);
        EXPECT_GE(particle.position.x, -1e-5f);
        EXPECT_GE(particle.position.z, -1e-5f);
        EXPECT_LE(particle.position.x + particle.position.z, 4.0f + 1e-4f);
    }
}

TEST_F(ParticleShapeTest, AStripSkipsItsDegenerateTrianglesAndAnAllDegenerateOneEmitsNothing)
{
    // Strip 0 0 1 2: triangle (0, 0, 1) is degenerate, (0, 1, 2) is the only whole one.
    Mesh* mesh = NewMesh();
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0)};
    ASSERT_TRUE(mesh->SetVertices(p, 3));
    const uint16_t strip[4] = {0, 0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 0, kIndices16Bit | kIndicesTriangleStrip));
    // Makes sure the strip flag was kept; read as a plain list, the same four indices would not
    // describe the triangle (0, 1, 2).
    ASSERT_NE(mesh->GetSubMesh(0).isTriStrip, 0u);
    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
    emitter.SetInterpolateTriangles(true);
    emitter.EmitFromScript(100);
    ASSERT_EQ(emitter.GetParticleCount(), 100);
    for (const Particle& particle : emitter.GetParticles())
    {
        EXPECT_EQ(particle.position.z, 0.0f);
        EXPECT_LE(particle.position.x + particle.position.y, 4.0f + 1e-4f);
    }

    Mesh* flat = NewMesh();
    ASSERT_TRUE(flat->SetVertices(p, 3));
    // The strip's two triangles are (0, 0, 1) and (0, 1, 1). Each repeats an index, so there is no
    // whole triangle to choose.
    const uint16_t degenerate[4] = {0, 0, 1, 1};
    ASSERT_TRUE(flat->SetIndices(degenerate, 4, 0, kIndices16Bit | kIndicesTriangleStrip));
    MeshParticleEmitter& none = MakeMeshEmitter(flat);
    none.SetInterpolateTriangles(true);
    none.EmitFromScript(5);
    EXPECT_EQ(none.GetParticleCount(), 0) << "the slots it could not fill are dropped";
}

TEST_F(ParticleShapeTest, AMeshWithThirtyTwoBitIndicesIsRefusedAtEveryEmission)
{
    // A stored mesh with 32-bit indices: the 16-bit form of one triangle rewritten with
    // m_Use16BitIndices 0 and each index widened to four bytes.
    Mesh* narrow = NewMesh();
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(narrow->SetVertices(p, 3));
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(narrow->SetIndices(indices, 3, 0, kIndices16Bit));
    std::vector<UInt8> bytes;
    WriteObjectToVector(*narrow, &bytes);
    // Reads four bytes in the machine's own order; memcpy avoids an unaligned access, and at()
    // throws if an offset runs past the data.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &bytes.at(at), 4);
        return v;
    };
    // Appends the value with its lowest byte first, for example 12 as 12, 0, 0, 0.
    auto put = [](std::vector<UInt8>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(UInt8(v >> (8 * i)));
    };
    // A string is stored as a four-byte length and its characters, padded to a multiple of four. A
    // name of 5 characters ends at 9, and the next field starts at 12.
    size_t at = (4 + u32(0) + 3) & ~size_t(3);  // after m_Name
    const size_t use16At = at;
    // This check and the one on the index size guard the hand-computed offsets: if the stored
    // layout changes, the test stops here instead of patching the wrong bytes.
    ASSERT_EQ(u32(use16At), 1u);
    at += 8 + 48 + 4;  // the sub-mesh count and the sub-mesh, then m_MeshCompression aligned
    ASSERT_EQ(u32(at), 6u) << "three 16-bit indices";
    std::vector<UInt8> wide(bytes.begin(), bytes.begin() + ptrdiff_t(at));
    wide[use16At] = 0;
    // The size is in bytes, so three indices of four bytes give 12, which needs no padding after
    // it.
    put(wide, 12);
    for (size_t i = 0; i < 3; ++i)
        put(wide, uint32_t(bytes[at + 4 + 2 * i]) | uint32_t(bytes[at + 5 + 2 * i]) << 8);
    // Six bytes of indices were padded to eight.
    wide.insert(wide.end(), bytes.begin() + ptrdiff_t(at + 4 + 8), bytes.end());
    Mesh* mesh = NewMesh();
    ReadObjectFromVector(mesh, wide);
    ASSERT_FALSE(mesh->GetUse16BitIndices());
    ASSERT_EQ(mesh->GetSubMesh(0).indexCount, 3u);

    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
    // The capture starts after the mesh has been loaded, so only messages from the two emissions
    // are counted.
    LogCapture log;
    emitter.EmitFromScript(4);
    emitter.EmitFromScript(4);
    // One message per call: the refusal is repeated, not reported just once for the emitter.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.");
    EXPECT_EQ(emitter.GetParticleCount(), 0) << "the slots it could not fill are dropped";
}

TEST_F(ParticleShapeTest, WithoutAMeshNothingIsEmittedAndTheFilterHandsItsMeshOver)
{
    GameObject& gameObject = MakeObject("Filtered");
    MeshParticleEmitter& emitter = Add<MeshParticleEmitter>(gameObject);
    emitter.SetEmit(false);
    emitter.EmitFromScript(3);
    EXPECT_EQ(emitter.GetParticleCount(), 0);

    // A filter added later hands its mesh over when the mesh is set, and a filter already
    // there hands it to an emitter added after it.
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    // Normals are not needed here, because the test looks only at the mesh reference and the
    // particle count.
    Mesh* mesh = FourVertices(false);
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    EXPECT_EQ(emitter.GetMesh(), PPtr<Mesh>(mesh));
    emitter.EmitFromScript(3);
    EXPECT_EQ(emitter.GetParticleCount(), 3);

    GameObject& other = MakeObject("Filter first");
    MeshFilter& first = Add<MeshFilter>(other);
    first.SetSharedMesh(PPtr<Mesh>(mesh));
    // No call sets a mesh on this emitter; adding it to an object whose filter already has one
    // must be enough.
    MeshParticleEmitter& later = Add<MeshParticleEmitter>(other);
    EXPECT_EQ(later.GetMesh(), PPtr<Mesh>(mesh));
}
