/*
 * Checks boxes held as a centre and a half size: point queries, transforms, tests against planes,
 * spheres, boxes and rays, and the choice of bounds for a game object. Most expectations are
 * worked out by hand; the transforms are also run over seeded random boxes whose eight corners
 * must land inside the result. The game-object test builds no real object: it casts a plain struct
 * to GameObject, and the installed callbacks cast it back.
 */
#include "MathTestHelpers.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Math/Intersection.h"

#include <limits>

TEST(AABB, PointQueries)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(box.GetMax(), Vector3f(2, 4, 6));

    // A point exactly on a face is inside, with distance 0.
    EXPECT_TRUE(box.IsInside(Vector3f(2, 1, 1)));
    EXPECT_EQ(box.SqrDistance(Vector3f(2, 1, 1)), 0.0f);
    EXPECT_FALSE(box.IsInside(Vector3f(2.001f, 1, 1)));
    // The box spans (0, 0, 0) to (2, 4, 6), so the point overshoots by 3, 1 and 1 on the three
    // axes, giving 9 + 1 + 1.
    EXPECT_FLOAT_EQ(box.SqrDistance(Vector3f(5, -1, 7)), 9 + 1 + 1);

    Vector3f closest;
    float sqrDistance;
    // Each axis is clamped on its own: 5 becomes 2, 3 stays, -2 becomes 0. The remaining gaps of 3
    // and 2 give 13.
    box.ClosestPoint(Vector3f(5, 3, -2), &closest, &sqrDistance);
    EXPECT_EQ(closest, Vector3f(2, 3, 0));
    EXPECT_FLOAT_EQ(sqrDistance, 9 + 4);
    box.ClosestPoint(Vector3f(0.5f, 0.5f, 0.5f), &closest, &sqrDistance);
    EXPECT_EQ(closest, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(sqrDistance, 0.0f);

    // Growing changes only the min x (0 to -2) and the max y (4 to 5), but both centre and half
    // size are rewritten, hence the tolerant comparison.
    box.Encapsulate(Vector3f(-2, 5, 3));
    EXPECT_TRUE(VectorNear(box.GetMin(), Vector3f(-2, 0, 0)));
    EXPECT_TRUE(VectorNear(box.GetMax(), Vector3f(2, 5, 6)));

    MinMaxAABB mm(box);
    AABB back(mm);
    EXPECT_TRUE(VectorNear(back.m_Center, box.m_Center));
    EXPECT_TRUE(VectorNear(back.m_Extent, box.m_Extent));
}

TEST(AABB, TransformsBoundTheTransformedCorners)
{
    MathRandom rnd(3);
    for (int i = 0; i < 200; ++i)
    {
        // Abs keeps the half sizes from going negative, which would turn the box inside out.
        AABB box(rnd.Vector(), Abs(rnd.Vector(3)));
        Quaternionf q = rnd.Rotation();
        Vector3f p = rnd.Vector();
        Matrix4x4f m;
        // The y scale is always negative, so each matrix mirrors. The half size has to be built
        // from absolute matrix entries, or the mirrored axis would shrink the box.
        m.SetTRS(p, q, Vector3f(rnd.Range(0.5f, 2), rnd.Range(-2, -0.5f), rnd.Range(0.5f, 2)));

        AABB byMatrix, byRotation, inverse, by3x3;
        TransformAABBByMatrix4x4(box, m, byMatrix);
        TransformAABBByRotationPosition(box, q, p, byRotation);
        InverseTransformAABBByRotationPosition(byRotation, q, p, inverse);
        Matrix3x3f m3(m);
        TransformAABBByMatrix3x3(box, m3, by3x3);

        Matrix4x4f tr;
        tr.SetTR(p, q);
        for (int corner = 0; corner < 8; ++corner)
        {
            // Bits 0, 1 and 2 of the corner number choose the sign on x, y and z; corner 5 is (1,
            // -1, 1).
            Vector3f sign((corner & 1) ? 1.f : -1.f, (corner & 2) ? 1.f : -1.f, (corner & 4) ? 1.f : -1.f);
            Vector3f c = box.m_Center + Scale(box.m_Extent, sign);
            AABB grown = byMatrix;
            // The transformed corners touch the faces of the tight box, so rounding alone could
            // put them outside without this slack.
            grown.m_Extent += Vector3f(1e-4f, 1e-4f, 1e-4f);
            EXPECT_TRUE(grown.IsInside(m.MultiplyPoint3(c)));
            grown = byRotation;
            grown.m_Extent += Vector3f(1e-4f, 1e-4f, 1e-4f);
            EXPECT_TRUE(grown.IsInside(tr.MultiplyPoint3(c)));
        }
        // A 3x3 matrix carries no translation, so the centre is compared with the turned and
        // scaled centre alone. The half size must still equal the 4x4 result, since translation
        // does not change it.
        EXPECT_TRUE(VectorNear(by3x3.m_Center, m3.MultiplyVector3(box.m_Center), 1e-4f));
        EXPECT_TRUE(VectorNear(by3x3.m_Extent, byMatrix.m_Extent, 1e-4f));
        // Back through the inverse: the centre returns, the box only grows.
        EXPECT_TRUE(VectorNear(inverse.m_Center, box.m_Center, 1e-4f));
        // Bounding a turned box twice adds slack each time. A square with half size 1 turned by 45
        // degrees needs about 1.414, and turning that back needs 2.
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(inverse.m_Extent[k], box.m_Extent[k] - 1e-4f);
    }

    // A quarter turn about z swaps the x and y extents; the output may be the input.
    AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    // The centre (1, 0, 0) turns to (0, 1, 0) and then moves to (0, 1, 5). With the output
    // aliasing the input, the old centre and half size must be read before they are overwritten.
    TransformAABBByRotationPosition(box, AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2), Vector3f(0, 0, 5), box);
    EXPECT_TRUE(VectorNear(box.m_Center, Vector3f(0, 1, 5)));
    EXPECT_TRUE(VectorNear(box.m_Extent, Vector3f(2, 1, 3)));
}

TEST(Intersection, BoxAgainstPlanes)
{
    // The unit cube's frustum: six planes facing inward around [-1, 1]³.
    const Plane planes[6] = {{Vector3f(1, 0, 0), 1},  {Vector3f(-1, 0, 0), 1}, {Vector3f(0, 1, 0), 1},
                             {Vector3f(0, -1, 0), 1}, {Vector3f(0, 0, 1), 1},  {Vector3f(0, 0, -1), 1}};
    // A box is dropped when its centre's plane value plus its projected half size is negative.
    // Against the plane at x = 1, a centre of 1.5 gives -0.5 + 0.5 = 0 and is kept, while 1.6
    // gives -0.1 and is dropped.
    struct Case
    {
        AABB box;
        bool expected;
    } cases[] = {
        {AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},
        {AABB(Vector3f(3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {AABB(Vector3f(1.4f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},    // straddles a plane
        {AABB(Vector3f(1.5f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},    // touches it
        {AABB(Vector3f(1.6f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {AABB(Vector3f(0, 0, -9), Vector3f(1, 1, 1)), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBFrustum(c.box, planes), c.expected) << c.box.m_Center.x << " " << c.box.m_Center.z;
        EXPECT_EQ(IntersectAABBPlaneBounds(c.box, planes, 6), c.expected);
        // Mask 63 has the lowest six bits set, one for each plane.
        EXPECT_EQ(IntersectAABBPlaneMask(c.box, planes, 63), c.expected);
    }

    // Conservative: a box beyond the corner where two tilted planes meet, yet in front of each.
    const Plane wedge[2] = {{Normalize(Vector3f(-1, 1, 0)), 0}, {Normalize(Vector3f(-1, -1, 0)), 0}};
    // The wedge keeps x <= -|y|, and this box begins at x = 0.2, so it lies wholly outside. Each
    // plane alone still sees -0.5 + 0.3 + 0.6 = 0.4 (before dividing by the square root of 2), so
    // neither rejects it.
    EXPECT_TRUE(IntersectAABBPlaneBounds(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.3f, 0.6f, 0.6f)), wedge, 2));
    EXPECT_FALSE(IntersectAABBPlaneBounds(AABB(Vector3f(3, 0, 0), Vector3f(0.6f, 0.6f, 0.6f)), wedge, 2));

    // Plane counts and masks choose which planes are checked.
    AABB behindZ(Vector3f(0, 0, -9), Vector3f(1, 1, 1));
    // This box fails only the plane at index 4, which a count of 3 or mask 0x0F leaves out.
    EXPECT_TRUE(IntersectAABBPlaneBounds(behindZ, planes, 3));
    EXPECT_TRUE(IntersectAABBPlaneMask(behindZ, planes, 0x0F));
    EXPECT_FALSE(IntersectAABBPlaneMask(behindZ, planes, 1u << 4));
    // This one fails the plane at index 2, so a count of 3 reaches it and a count of 2 stops just
    // short.
    AABB behindY(Vector3f(0, -9, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBPlaneBounds(behindY, planes, 3));
    EXPECT_TRUE(IntersectAABBPlaneBounds(behindY, planes, 2));
}

TEST(Intersection, SphereAndBox)
{
    AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Touching does not intersect, for spheres and for boxes sharing a face.
    EXPECT_FALSE(IntersectSphereAABB(Sphere(Vector3f(3, 0, 0), 2), a));
    EXPECT_TRUE(IntersectSphereAABB(Sphere(Vector3f(3, 0, 0), 2.001f), a));
    EXPECT_TRUE(IntersectSphereAABB(Sphere(Vector3f(0.5f, 0, 0), 0.01f), a));
    // The nearest edge is about 1.4142 away, beyond the radius, although the gap on each single
    // axis is only 1.
    EXPECT_FALSE(IntersectSphereAABB(Sphere(Vector3f(2, 2, 0), 1.4f), a));

    EXPECT_FALSE(IntersectAABBAABB(a, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IntersectAABBAABB(a, AABB(Vector3f(1.9f, 0.5f, -0.5f), Vector3f(1, 1, 1))));
    // The boxes overlap on x and y, but their z centres are 2.5 apart against a combined half size
    // of 2; one separated axis is enough.
    EXPECT_FALSE(IntersectAABBAABB(a, AABB(Vector3f(1.5f, 0, 2.5f), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IntersectAABBAABB(a, AABB(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f))));
}

TEST(Intersection, RayAgainstBox)
{
    AABB box(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    float enter = 0, exit = 0;
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), box, &enter, &exit));
    EXPECT_FLOAT_EQ(enter, 4.0f);
    EXPECT_FLOAT_EQ(exit, 6.0f);

    // Distances are in units of the direction's length.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(2, 0, 0)), box, &enter));
    EXPECT_FLOAT_EQ(enter, 2.0f);

    // Starting inside: negative enter, positive exit.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(5, 0.5f, 0), Vector3f(0, 1, 0)), box, &enter, &exit));
    // The y slab runs from -1 to 1 and the ray starts at 0.5, so it is crossed at -1.5 and 0.5.
    EXPECT_FLOAT_EQ(enter, -1.5f);
    EXPECT_FLOAT_EQ(exit, 0.5f);

    // Pointing away from a box behind the origin.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(10, 0, 0), Vector3f(1, 0, 0)), box, &enter, &exit));
    // Parallel to the y slab with the origin outside it.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(0, 2, 0), Vector3f(1, 0, 0)), box, &enter, &exit));
    // Diagonal miss and hit.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(1, 1, 0)), box, &enter, &exit));
    // Both slabs are crossed from 4 to 6 here. From the origin, the y slab would be crossed from
    // -1 to 1, which never meets the x range of 4 to 6.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, -5, 0), Vector3f(1, 1, 0)), box, &enter, &exit));
    EXPECT_FLOAT_EQ(enter, 4.0f);
    EXPECT_FLOAT_EQ(exit, 6.0f);

    // Outputs stay untouched on a miss.
    float untouched = 123.0f;
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(0, 0, 3), Vector3f(1, 0, 0)), box, &untouched));
    EXPECT_EQ(untouched, 123.0f);
}

namespace
{
// A recording stand-in for the renderer, mesh-filter and transform queries.
struct FakeGameObject
{
    bool hasRenderer = false;
    bool rendererActiveAndEnabled = false;
    AABB rendererLocal, rendererWorld;
    bool hasMesh = false;
    AABB meshBounds;
    bool hasTransform = true;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
};

// The two casts undo each other. The reference may only be passed along and cast back; reading it
// as a real GameObject would interpret the wrong memory.
FakeGameObject& Fake(GameObject& go) { return reinterpret_cast<FakeGameObject&>(go); }
GameObject& AsGameObject(FakeGameObject& fake) { return reinterpret_cast<GameObject&>(fake); }

// The callbacks supply, in order, the renderer bounds, the mesh bounds and the local-to-world
// matrix. Each returns false and leaves its output alone when the fake lacks that part.
const GameObjectBoundsProvider kFakeProvider = {
    [](GameObject& go, bool world, AABB& out) {
        FakeGameObject& f = Fake(go);
        if (!f.hasRenderer || !f.rendererActiveAndEnabled)
            return false;
        out = world ? f.rendererWorld : f.rendererLocal;
        return true;
    },
    [](GameObject& go, AABB& out) {
        if (!Fake(go).hasMesh)
            return false;
        out = Fake(go).meshBounds;
        return true;
    },
    [](GameObject& go, Matrix4x4f& out) {
        if (!Fake(go).hasTransform)
            return false;
        out = Fake(go).localToWorld;
        return true;
    },
};

// Removing the provider in the destructor also covers a test that returns early from a failed
// ASSERT, so later tests do not see the fake.
struct ProviderScope
{
    ProviderScope() { SetGameObjectBoundsProvider(&kFakeProvider); }
    ~ProviderScope() { SetGameObjectBoundsProvider(nullptr); }
};
}

TEST(GameObjectBounds, RendererThenMeshThenZero)
{
    ProviderScope scope;
    FakeGameObject f;
    f.rendererLocal = AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    f.rendererWorld = AABB(Vector3f(9, 9, 9), Vector3f(2, 2, 2));
    f.meshBounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3));
    f.localToWorld.SetTranslate(Vector3f(10, 0, 0));
    AABB box;

    // Nothing to measure: the zero box and false.
    EXPECT_FALSE(GetGameObjectLocalAABB(AsGameObject(f), box));
    EXPECT_EQ(box, AABB(Vector3f::zero, Vector3f::zero));

    // A disabled renderer with a mesh filter reports the mesh bounds.
    f.hasRenderer = true;
    f.hasMesh = true;
    ASSERT_TRUE(GetGameObjectLocalAABB(AsGameObject(f), box));
    EXPECT_EQ(box, f.meshBounds);
    ASSERT_TRUE(CalculateGameObjectWorldAABB(AsGameObject(f), box));
    // With no usable renderer, the mesh box goes through the object's matrix: centre (0, 1, 0)
    // moves by (10, 0, 0) and the half size stays.
    EXPECT_EQ(box, AABB(Vector3f(10, 1, 0), Vector3f(1, 2, 3)));

    // An active, enabled renderer wins.
    f.rendererActiveAndEnabled = true;
    ASSERT_TRUE(GetGameObjectLocalAABB(AsGameObject(f), box));
    EXPECT_EQ(box, f.rendererLocal);
    // The world box comes straight from the renderer; carrying its local box through the matrix
    // would have given centre (11, 1, 1).
    EXPECT_EQ(GetGameObjectWorldAABB(AsGameObject(f)), f.rendererWorld);

    // Without a provider the query still writes the zero box, replacing the result of the previous
    // call.
    SetGameObjectBoundsProvider(nullptr);
    EXPECT_FALSE(CalculateGameObjectWorldAABB(AsGameObject(f), box));
    EXPECT_EQ(box, AABB(Vector3f::zero, Vector3f::zero));
}
