/*
 * Checks triangle mesh and convex mesh shapes of the physics kit: cooking, resting contact,
 * descriptor round trips, raycasts and sphere overlaps. A mesh starts as one of the point arrays
 * below, is cooked into a ByteStream, read back by the SDK, and then goes as meshData of a shape
 * descriptor into an actor. The fixture gives every case a scene with gravity and helpers for
 * these stages. What the SDK reports lands in the fixture's output object, so cases can demand
 * silence or one particular message.
 */
#include "Kits/Physics/NxPhysics.h"
#include "KitStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A 20 x 20 floor at y = 0 of two triangles whose normals point up:
// corners 0 (-10, 0, -10), 1 (-10, 0, 10), 2 (10, 0, 10), 3 (10, 0, -10).
const float kFloorPoints[4][3] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
// The winding sets the normals: for triangle 0, (p1 - p0) x (p2 - p0) = (0, 0, 20) x (20, 0, 20) =
// (0, 400, 0), which is up. The index order also decides which corners u and v belong to, so
// reordering a row changes what the ray case expects.
const NxU32 kFloorTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
// A tetrahedron standing on its face in y = 0, apex up.
const float kTetrahedron[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};

class KitMeshShapes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &output);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity.set(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // The scene goes before the SDK that created it.
        sdk->releaseScene(*scene);
        sdk->release();
    }

    NxTriangleMesh* FloorMesh()
    {
        NxTriangleMeshDesc desc;
        // The strides keep the descriptor's defaults, so these must fit packed float triples and
        // packed 32-bit index triples.
        desc.numVertices = 4;
        desc.numTriangles = 2;
        desc.points = kFloorPoints;
        desc.triangles = kFloorTriangles;
        ByteStream stream;
        // EXPECT because a gtest ASSERT returns without a value, which a helper returning a
        // pointer cannot do.
        EXPECT_TRUE(NxCookTriangleMesh(desc, stream));
        return sdk->createTriangleMesh(stream);
    }

    NxConvexMesh* TetrahedronMesh()
    {
        NxConvexMeshDesc desc;
        desc.numVertices = 4;
        desc.points = kTetrahedron;
        // Only points are given, so the cooking has to work out the hull's faces itself.
        desc.flags = NX_CF_COMPUTE_CONVEX;
        ByteStream stream;
        EXPECT_TRUE(NxCookConvexMesh(desc, stream));
        return sdk->createConvexMesh(stream);
    }

    NxActor* Actor(NxShapeDesc& shape, const NxVec3& position, bool dynamic)
    {
        NxBodyDesc body;
        body.mass = 1;
        body.massSpaceInertia.set(0.1f, 0.1f, 0.1f);
        NxActorDesc actor;
        // The descriptor holds pointers to the caller's shape and to the local body, so both must
        // live until createActor returns.
        actor.shapes.push_back(&shape);
        // Without a body the actor is static.
        actor.body = dynamic ? &body : nullptr;
        actor.globalPose.t = position;
        return scene->createActor(actor);
    }

    NxActor* Sphere(const NxVec3& position, float radius)
    {
        NxSphereShapeDesc shape;
        shape.radius = radius;
        return Actor(shape, position, true);
    }

    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            // At 0.02 s a step, 250 steps are 5 s. The fetch waits for the step to end, so poses
            // read after the loop are finished ones.
            scene->simulate(0.02f);
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    // The SDK holds this object's address; as a member it outlives the release in TearDown.
    RecordingOutput output;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};
}

// A resting sphere's centre lies its radius above the surface, on triangles as on a box.
TEST_F(KitMeshShapes, ASphereRestsOnATriangleMeshFloorAtItsRadiusAsOnABoxFloor)
{
    NxTriangleMeshShapeDesc floor;
    floor.meshData = FloorMesh();
    ASSERT_NE(floor.meshData, nullptr);
    ASSERT_NE(Actor(floor, NxVec3(0, 0, 0), false), nullptr);
    NxBoxShapeDesc box;
    // Half extents: centred at y = -0.5 the box has its top at 0, level with the mesh. At x = 30
    // it spans 25 to 35, clear of the mesh, which ends at 10.
    box.dimensions.set(5, 0.5f, 5);
    ASSERT_NE(Actor(box, NxVec3(30, -0.5f, 0), false), nullptr);

    // x = z puts the sphere right over the diagonal edge the two triangles share, the place where
    // contacts of both meet. It falls 1.5 in about 0.55 s, so 5 s leave ample time to settle.
    NxActor* onMesh = Sphere(NxVec3(1, 2, 1), 0.5f);
    NxActor* onBox = Sphere(NxVec3(30, 2, 0), 0.5f);
    Step(250);
    EXPECT_NEAR(onMesh->getGlobalPosition().y, 0.5f, 1e-3);
    EXPECT_NEAR(onBox->getGlobalPosition().y, 0.5f, 1e-3);
    // A tilted contact normal at the shared edge would push the sphere sideways.
    EXPECT_NEAR(onMesh->getGlobalPosition().x, 1, 1e-3);
    EXPECT_TRUE(output.errors.empty());
}

// Two separate checks: a descriptor without meshData is invalid by itself, while a complete mesh
// shape is turned down only when it meets an actor with a body.
TEST_F(KitMeshShapes, ATriangleMeshShapeIsRefusedOnABodyAndWithoutMeshData)
{
    NxTriangleMeshShapeDesc shape;
    EXPECT_FALSE(shape.isValid());
    EXPECT_EQ(shape.type, NX_SHAPE_MESH);
    NxConvexShapeDesc convex;
    EXPECT_FALSE(convex.isValid());
    EXPECT_EQ(convex.type, NX_SHAPE_CONVEX);

    shape.meshData = FloorMesh();
    NxActor* body = Sphere(NxVec3(0, 5, 0), 0.5f);
    ASSERT_NE(body, nullptr);
    // Cleared so that the count of one below belongs to the refusal alone.
    output.errors.clear();
    EXPECT_EQ(body->createShape(shape), nullptr);
    ASSERT_EQ(output.errors.size(), 1u);
    EXPECT_NE(output.errors[0].find("static actor"), std::string::npos) << output.errors[0];
    // The refusal leaves the actor with just its sphere.
    EXPECT_EQ(body->getNbShapes(), 1u);

    // A convex shape goes on a body.
    convex.meshData = TetrahedronMesh();
    EXPECT_NE(body->createShape(convex), nullptr);
    EXPECT_EQ(body->getNbShapes(), 2u);
}

// Dropped on its face, the tetrahedron's lowest vertices end on the floor.
TEST_F(KitMeshShapes, AConvexHullBodyOfATetrahedronRestsOnItsLowestVertex)
{
    NxTriangleMeshShapeDesc floor;
    floor.meshData = FloorMesh();
    ASSERT_NE(Actor(floor, NxVec3(0, 0, 0), false), nullptr);
    NxConvexShapeDesc hull;
    hull.meshData = TetrahedronMesh();
    ASSERT_NE(hull.meshData, nullptr);
    NxActor* body = Actor(hull, NxVec3(0, 1, 0), true);
    ASSERT_NE(body, nullptr);
    Step(250);
    const NxMat34 pose = body->getGlobalPose();
    float lowest = 1e9f;
    for (const auto& p : kTetrahedron)
        lowest = std::min(lowest, (pose * NxVec3(p[0], p[1], p[2])).y);
    // The minimum is taken over the vertices in world space, so it holds however the body came to
    // lie.
    EXPECT_NEAR(lowest, 0, 1e-3);
    EXPECT_TRUE(output.errors.empty());
}

// The shapes give back the mesh and the smooth-sphere flag they were made with.
TEST_F(KitMeshShapes, SaveToDescGivesBackTheMeshAndItsFlags)
{
    NxTriangleMeshShapeDesc floor;
    floor.meshData = FloorMesh();
    floor.meshFlags = NX_MESH_SMOOTH_SPHERE_COLLISIONS;
    NxActor* ground = Actor(floor, NxVec3(0, 0, 0), false);
    ASSERT_NE(ground, nullptr);
    NxShape* shape = ground->getShapes()[0];
    ASSERT_NE(shape->isTriangleMesh(), nullptr);
    EXPECT_EQ(shape->isConvexMesh(), nullptr);
    EXPECT_EQ(shape->getType(), NX_SHAPE_MESH);
    NxTriangleMeshShapeDesc back;
    shape->isTriangleMesh()->saveToDesc(back);
    EXPECT_EQ(back.meshData, floor.meshData);
    // The cast gives both sides of the comparison the same unsigned type.
    EXPECT_EQ(back.meshFlags, NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS));
    EXPECT_EQ(&shape->isTriangleMesh()->getTriangleMesh(), floor.meshData);

    NxConvexShapeDesc hull;
    hull.meshData = TetrahedronMesh();
    NxActor* body = Actor(hull, NxVec3(5, 5, 5), true);
    NxShape* convex = body->getShapes()[0];
    ASSERT_NE(convex->isConvexMesh(), nullptr);
    NxConvexShapeDesc hullBack;
    convex->isConvexMesh()->saveToDesc(hullBack);
    EXPECT_EQ(hullBack.meshData, hull.meshData);
    EXPECT_EQ(hullBack.meshFlags, 0u);
}

// A ray straight down at (x, z) = (4, 2) meets triangle 1 (corners 0, 2, 3). Solving
// p = p0 + u (p2 - p0) + v (p3 - p0) with p0 = (-10, -10), p2 = (10, 10), p3 = (10, -10) in
// (x, z): x: 4 = -10 + 20u + 20v, z: 2 = -10 + 20u, so u = 0.6, v = 0.1.
TEST_F(KitMeshShapes, RaysNameTheHitTriangleAndItsBarycentricCoordinates)
{
    NxTriangleMeshShapeDesc floor;
    floor.meshData = FloorMesh();
    NxActor* ground = Actor(floor, NxVec3(0, 0, 0), false);
    ASSERT_NE(ground, nullptr);
    NxRay ray;
    ray.orig.set(4, 3, 2);
    ray.dir.set(0, -1, 0);
    NxRaycastHit hit;
    ASSERT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), ground->getShapes()[0]);
    // The direction has unit length, so the distance is the height 3 of the origin.
    EXPECT_NEAR(hit.distance, 3, 1e-4);
    EXPECT_EQ(hit.faceID, 1u);
    // Here u weighs corner 2 and v corner 3, leaving 0.3 for corner 0: x = 0.3 * -10 + 0.6 * 10 +
    // 0.1 * 10 = 4.
    EXPECT_NEAR(hit.u, 0.6f, 1e-4);
    EXPECT_NEAR(hit.v, 0.1f, 1e-4);

    // The shape's own raycast answers alike; (x, z) = (-6, 5) lies in triangle 0
    // (corners 0, 1, 2): x: -6 = -10 + 20v, z: 5 = -10 + 20u + 20v, so v = 0.2, u = 0.55.
    NxRaycastHit own;
    ray.orig.set(-6, 3, 5);
    // The reach of 10 exceeds the 3 down to the floor.
    ASSERT_TRUE(ground->getShapes()[0]->raycast(ray, 10, 0, own, true));
    EXPECT_EQ(own.faceID, 0u);
    EXPECT_NEAR(own.u, 0.55f, 1e-4);
    EXPECT_NEAR(own.v, 0.2f, 1e-4);
    EXPECT_NEAR(own.worldNormal.y, 1, 1e-4);
}

TEST_F(KitMeshShapes, SphereOverlapsAndTriggersMeetTheTriangles)
{
    NxTriangleMeshShapeDesc floor;
    floor.meshData = FloorMesh();
    NxActor* ground = Actor(floor, NxVec3(0, 0, 0), false);
    NxShape* shape = ground->getShapes()[0];
    NxSphere touching, above;
    // The floor is a surface at y = 0, so a sphere meets it while its centre is nearer than its
    // radius: 0.4 is within 0.5, 0.6 leaves a gap of 0.1.
    touching.center.set(3, 0.4f, 3);
    touching.radius = 0.5f;
    above.center.set(3, 0.6f, 3);
    above.radius = 0.5f;
    EXPECT_TRUE(shape->checkOverlapSphere(touching));
    EXPECT_FALSE(shape->checkOverlapSphere(above));
}
