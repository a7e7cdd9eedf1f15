/*
 * Tests the reference count and the completion callback of AsyncOperation. An operation starts
 * with one reference and is deleted when the last is released, so the tests watch a counter in the
 * fixture that the operation's destructor raises, and don't touch the pointer afterwards.
 * Callbacks write into a CallRecord on the test's stack, passed along as user data, which must
 * outlive the operation's use of it.
 */
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(int* deleted) : m_Deleted(deleted) {}
    bool IsDone() override { return m_Progress >= 1.0f; }
    float GetProgress() override { return m_Progress; }
    float m_Progress = 0.0f;

protected:
    // Protected, so a test can't delete an operation directly and has to go through Release.
    ~TestOperation() override { ++*m_Deleted; }

private:
    int* m_Deleted;
};

struct CallRecord
{
    std::vector<Object*> called;
    int cleanups = 0;
};

void RecordCall(Object* object, void* userData)
{
    static_cast<CallRecord*>(userData)->called.push_back(object);
}

void RecordCleanup(void* userData)
{
    ++static_cast<CallRecord*>(userData)->cleanups;
}

class AsyncOperationTest : public RegisteredClassesTest
{
protected:
    int m_Deleted = 0;
};
}

TEST_F(AsyncOperationTest, LivesUntilTheLastHolderReleasesIt)
{
    TestOperation* op = new TestOperation(&m_Deleted);
    EXPECT_EQ(op->GetRetainCount(), 1);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(op->GetPriority(), 0);
    op->SetPriority(7);
    // The operation doesn't take over the 7: its priority stays at 0.
    EXPECT_EQ(op->GetPriority(), 0);

    // The queue takes its reference; the creator lets go while the work is queued.
    op->Retain();
    // The count goes 1, 2, 1 here, so the operation lives on until the Release further down.
    op->Release();
    EXPECT_EQ(m_Deleted, 0);
    op->m_Progress = 1.0f;
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->GetProgress(), 1.0f);
    op->Release();
    EXPECT_EQ(m_Deleted, 1);
}

TEST_F(AsyncOperationTest, CountStaysExactAcrossThreads)
{
    TestOperation* op = new TestOperation(&m_Deleted);
    // Each round adds two references and takes one, a net gain of 1: 4 · 20000 plus the creator's
    // makes 80001. The second batch of threads gives the 80000 back.
    const int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([op] {
            for (int i = 0; i < kRounds; ++i)
            {
                op->Retain();
                op->Retain();
                op->Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(op->GetRetainCount(), 1 + kThreads * kRounds);
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([op] {
            for (int i = 0; i < kRounds; ++i)
                op->Release();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(m_Deleted, 0);
    op->Release();
    EXPECT_EQ(m_Deleted, 1);
}

TEST_F(AsyncOperationTest, ConcurrentLastReleasesDeleteItExactlyOnce)
{
    const int kThreads = 8, kRounds = 100;
    for (int round = 0; round < kRounds; ++round)
    {
        TestOperation* op = new TestOperation(&m_Deleted);
        // The creator's reference and seven more give one to each of the 8 threads.
        for (int i = 1; i < kThreads; ++i)
            op->Retain();
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([op, &go] {
                // Threads wait for the flag so that their releases fall close together, where two
                // of them could both take theirs for the last.
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                op->Release();
            });
        go.store(true, std::memory_order_release);
        for (auto& t : threads)
            t.join();
        // One deletion per round, neither missed nor repeated. The plain int can be read because
        // the threads have been joined.
        ASSERT_EQ(m_Deleted, round + 1);
    }
}

TEST_F(AsyncOperationTest, CompletionCallsTheLiveObjectOnceThenCleansUp)
{
    Object* target = Object::CreateByClassID(ClassID(EditorExtension));
    TestOperation* op = new TestOperation(&m_Deleted);
    CallRecord record;
    op->SetCoroutineCallback(RecordCall, target, &record, RecordCleanup);
    EXPECT_TRUE(op->HasCoroutineCallback());
    op->InvokeCoroutine();
    // The second call and the cleanup must do nothing, as the first call already used up the
    // callback and cleaned up.
    op->InvokeCoroutine();
    op->CleanupCoroutine();
    ASSERT_EQ(record.called.size(), 1u);
    EXPECT_EQ(record.called[0], target);
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_FALSE(op->HasCoroutineCallback());
    op->Release();
    DestroySingleObject(target);
}

TEST_F(AsyncOperationTest, DestroyedObjectOrAbandonedOperationOnlyCleansUp)
{
    struct Case
    {
        bool destroyTarget;
        bool abandon;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "destroyed " << c.destroyTarget << " abandoned " << c.abandon);
        Object* target = Object::CreateByClassID(ClassID(EditorExtension));
        TestOperation* op = new TestOperation(&m_Deleted);
        CallRecord record;
        op->SetCoroutineCallback(RecordCall, target, &record, RecordCleanup);
        // The target is destroyed with its callback still set; InvokeCoroutine has to notice and
        // skip the call.
        if (c.destroyTarget)
            DestroySingleObject(target);
        if (c.abandon)
            op->CleanupCoroutine();
        op->InvokeCoroutine();
        EXPECT_TRUE(record.called.empty());
        // Exactly one cleanup in each case: from CleanupCoroutine if the operation was abandoned,
        // otherwise from InvokeCoroutine.
        EXPECT_EQ(record.cleanups, 1);
        op->Release();
        if (!c.destroyTarget)
            DestroySingleObject(target);
    }
    EXPECT_EQ(m_Deleted, 3);
}
