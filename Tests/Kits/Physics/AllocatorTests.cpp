#include "Kits/Physics/NxPhysics.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Counts what the kit asks of it; lives as long as the process, as the kit keeps it.
struct CountingAllocator : NxUserAllocator
{
    int allocations = 0, releases = 0;
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        ++allocations;
        return std::malloc(size);
    }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override
    {
        releases += memory != nullptr;
        std::free(memory);
    }
};

CountingAllocator& Allocator()
{
    static CountingAllocator* allocator = new CountingAllocator();
    return *allocator;
}
}

// The allocator given with the first SDK of the process serves what Bullet allocates
// beneath the kit. (This file's tests run before the other kit tests of the program.)
TEST(KitAllocator, TheFirstSDKsAllocatorServesTheSimulation)
{
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &Allocator(), nullptr);
    ASSERT_NE(sdk, nullptr);
    const int before = Allocator().allocations;
    NxSceneDesc desc;
    desc.gravity.set(0, -9.81f, 0);
    NxScene* scene = sdk->createScene(desc);
    NxBoxShapeDesc box;
    box.dimensions.set(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia.set(1, 1, 1);
    NxActorDesc actor;
    actor.body = &body;
    actor.shapes.push_back(&box);
    ASSERT_NE(scene->createActor(actor), nullptr);
    scene->simulate(0.02f);
    EXPECT_GT(Allocator().allocations, before);
    const int releasesBefore = Allocator().releases;
    sdk->releaseScene(*scene);
    EXPECT_GT(Allocator().releases, releasesBefore);
    sdk->release();
}
