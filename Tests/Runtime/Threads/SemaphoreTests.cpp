/*
 * Checks the counting semaphore class and the Mach-style semaphore calls for counting, blocking
 * and failure. Signals add to a count that waits use up, and a wait blocks at zero. Failures are
 * observed through captured log entries or returned codes.
 */
#include "Common/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

TEST(Semaphore, CountsSignalsAndWakesAWaitingThread)
{
    Semaphore semaphore;
    // Signals given before the waits are not lost.
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();

    std::atomic<int> stage{0};
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        stage.store(1);
    });
    // A slow start of the waiter cannot fail this check, since stage is 0 until a signal is
    // consumed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stage.load(), 0) << "the count is 0: the waiter waits";
    semaphore.Signal();
    waiter.join();
    EXPECT_EQ(stage.load(), 1);
}

// On a closed semaphore both calls log errno 22 (EINVAL) and return; the wait must not block. The
// second Destroy adds no entry, hence exactly two.
TEST(Semaphore, FailuresAreLoggedAndTheCallerCarriesOn)
{
    LogCapture log;
    Semaphore semaphore;
    semaphore.Destroy();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.Destroy();  // already closed: nothing to do
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed to post to a semaphore (errno:22)\n");
    EXPECT_EQ(log.Entries()[1].message, "Failed to wait on a semaphore (errno:22)\n");
    semaphore.Create();
    semaphore.Signal();
    semaphore.WaitForSignal();
    EXPECT_EQ(log.Count(), 2u);
}

TEST(MachSemaphore, RefusesWhatItCannotMake)
{
    // Starts null so that the check after the refused calls shows they left the handle alone.
    semaphore_t semaphore = nullptr;
    EXPECT_EQ(semaphore_create(&semaphore, 1, 0), EINVAL) << "only the FIFO policy";
    EXPECT_EQ(semaphore_create(&semaphore, SYNC_POLICY_FIFO, -1), EINVAL);
    EXPECT_EQ(semaphore, nullptr);
    ASSERT_EQ(semaphore_create(&semaphore, SYNC_POLICY_FIFO, 1), KERN_SUCCESS);
    EXPECT_EQ(semaphore_wait(semaphore), KERN_SUCCESS) << "made with a count of one";
    EXPECT_EQ(semaphore_destroy(semaphore), KERN_SUCCESS);
}
