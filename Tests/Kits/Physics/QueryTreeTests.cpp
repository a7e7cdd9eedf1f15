// The scene's queries rebuild the broadphase trees once many shapes were added; what the
// rays and sweeps find must not change with it, nor when shapes come and go afterwards.
#include "Kits/Physics/NxPhysics.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class QueryTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity.set(0, 0, 0);
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        sdk->releaseScene(*scene);
        sdk->release();
    }

    // A static unit box in column i of a 20-wide grid, its centre at depth z.
    NxActor* Box(int column, float z)
    {
        NxBoxShapeDesc shape;
        shape.dimensions.set(0.5f, 0.5f, 0.5f);
        NxActorDesc actor;
        actor.shapes.push_back(&shape);
        actor.globalPose.t = ColumnOrigin(column) + NxVec3(0, 0, z);
        return scene->createActor(actor);
    }
    static NxVec3 ColumnOrigin(int column) { return NxVec3(float(column % 20) * 2, float(column / 20) * 2, 0); }

    // The shape the ray along +z of the column meets first, and after how far.
    NxShape* ClosestAlongColumn(int column, float& distance)
    {
        NxRay ray;
        ray.orig = ColumnOrigin(column);
        ray.dir.set(0, 0, 1);
        NxRaycastHit hit;
        NxShape* shape = scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit);
        distance = shape != nullptr ? hit.distance : -1;
        return shape;
    }

    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};
}

// 200 boxes at z = 10: each column's ray meets its own box's face at 9.5. Then every even
// box goes and every fourth column gets a box at z = 5 (face at 4.5), after the trees were
// rebuilt by the first rays: the released boxes are no longer found, the new ones are.
TEST_F(QueryTreeTest, RaysAndSweepsFindEachShapeAcrossRebuildsAndChanges)
{
    const int kColumns = 200;
    std::vector<NxActor*> boxes;
    for (int i = 0; i < kColumns; ++i)
        boxes.push_back(Box(i, 10));
    for (int i = 0; i < kColumns; ++i)
    {
        float distance = 0;
        EXPECT_EQ(ClosestAlongColumn(i, distance), boxes[i]->getShapes()[0]) << i;
        EXPECT_NEAR(distance, 9.5f, 1e-3f) << i;
    }

    std::vector<NxActor*> front(kColumns, nullptr);
    for (int i = 0; i < kColumns; i += 2)
        scene->releaseActor(*boxes[i]);
    for (int i = 0; i < kColumns; i += 4)
        front[i] = Box(i, 5);
    for (int i = 0; i < kColumns; ++i)
    {
        SCOPED_TRACE(i);
        float distance = 0;
        NxShape* shape = ClosestAlongColumn(i, distance);
        if (i % 4 == 0)
        {
            EXPECT_EQ(shape, front[i]->getShapes()[0]);
            EXPECT_NEAR(distance, 4.5f, 1e-3f);
        }
        else if (i % 2 == 0)
            EXPECT_EQ(shape, nullptr);
        else
        {
            EXPECT_EQ(shape, boxes[i]->getShapes()[0]);
            EXPECT_NEAR(distance, 9.5f, 1e-3f);
        }
    }

    // A capsule of radius 0.2 around a column's axis, swept 20 along +z, stops 0.2 before the
    // first face: t = (4.5 - 0.2) / 20 in a front column, (9.5 - 0.2) / 20 in an odd one.
    const struct
    {
        int column;
        float t;
    } sweeps[] = {{0, 4.3f / 20}, {1, 9.3f / 20}, {2, -1}, {41, 9.3f / 20}, {196, 4.3f / 20}};
    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE(sweep.column);
        NxCapsule capsule;
        capsule.p0 = ColumnOrigin(sweep.column) + NxVec3(0, -0.1f, 0);
        capsule.p1 = ColumnOrigin(sweep.column) + NxVec3(0, 0.1f, 0);
        capsule.radius = 0.2f;
        NxSweepQueryHit hits[4];
        const NxU32 count =
            scene->linearCapsuleSweep(capsule, NxVec3(0, 0, 20), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 4, hits, nullptr);
        if (sweep.t < 0)
        {
            EXPECT_EQ(count, 0u);
            continue;
        }
        ASSERT_EQ(count, 1u);
        EXPECT_NEAR(hits[0].t, sweep.t, 0.02f / 20);
    }
}
