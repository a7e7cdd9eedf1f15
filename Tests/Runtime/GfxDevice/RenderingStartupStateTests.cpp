/*
 * Checks the state the render texture and texture modules start with, and that the two container
 * node pools are single objects even when two threads ask for them at once. The first test resets
 * nothing, so a test run earlier in the same process must leave the screen active and no upload
 * pending.
 */
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/ContainerNodePools.h"

#include <gtest/gtest.h>

#include <thread>

// What the rendering modules hold from program start, before any engine code runs.
TEST(RenderingStartupState, ModulesStartWithTheScreenAndEmptyQueues)
{
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
}

TEST(RenderingStartupState, TheTwoNodePoolsAreMadeOnceWhoeverAsksFirst)
{
    // Each thread writes only its own row, and the rows are read after both joins, so the array
    // needs no lock.
    MemoryPool* fromThreads[2][2] = {};
    std::thread a([&] {
        fromThreads[0][0] = &GetContainerNodePool20();
        fromThreads[0][1] = &GetContainerNodePool16();
    });
    std::thread b([&] {
        fromThreads[1][0] = &GetContainerNodePool20();
        fromThreads[1][1] = &GetContainerNodePool16();
    });
    a.join();
    b.join();
    EXPECT_EQ(fromThreads[0][0], fromThreads[1][0]);
    EXPECT_EQ(fromThreads[0][1], fromThreads[1][1]);
    EXPECT_EQ(fromThreads[0][0], &GetContainerNodePool20());

    // 16 bytes stay 16; 20 round up to whole pointers (24 on this machine).
    EXPECT_EQ(GetContainerNodePool16().GetBlockSize(), 16u);
    // 20 bytes are rounded up to three 8-byte pointers.
    EXPECT_EQ(GetContainerNodePool20().GetBlockSize(), 24u);
    EXPECT_EQ(GetContainerNodePool16().GetBubbleSize(), 32768u);
    EXPECT_EQ(GetContainerNodePool20().GetBubbleSize(), 32768u);
    void* block = GetContainerNodePool20().Allocate();
    ASSERT_NE(block, nullptr);
    GetContainerNodePool20().Deallocate(block);
}
