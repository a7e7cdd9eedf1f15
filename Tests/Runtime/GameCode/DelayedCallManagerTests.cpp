#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Host/HostClock.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Input/TimeManager.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> gLog;

// userData of the recording callbacks: a name written to the log when the call runs
// ("name") and when it is cleaned up ("~name").
struct Tag
{
    std::string name;
};

void Record(Object*, void* userData)
{
    gLog.push_back(static_cast<Tag*>(userData)->name);
}

void RecordCleanup(void* userData)
{
    gLog.push_back("~" + static_cast<Tag*>(userData)->name);
}

class DelayedCallTest;
DelayedCallTest* gFixture = nullptr;

class DelayedCallTest : public RegisteredClassesTest
{
public:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        gLog.clear();
        gFixture = this;
        HostUseVirtualClock(0);
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        m_Target = Object::CreateByClassID(ClassID(EditorExtension));
        m_Time->SetTime(1.0);
    }
    void TearDown() override
    {
        if (m_Calls != nullptr)
            DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        if (m_Target != nullptr)
            DestroySingleObject(m_Target);
        HostSetClockSource(nullptr);
    }

    // A new frame whose game time is t.
    void Frame(double t)
    {
        m_Time->Update();
        m_Time->SetTime(t);
    }

    Tag* NewTag(const std::string& name)
    {
        m_Tags.push_back(std::make_unique<Tag>(Tag{name}));
        return m_Tags.back().get();
    }

    void Schedule(const std::string& name, float delay, int mode, float rate = 0.0f,
                  DelayedCallManager::Callback* callback = Record)
    {
        m_Calls->ScheduleCall(callback, PPtr<Object>(m_Target), delay, NewTag(name), rate, RecordCleanup, mode);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_Target = nullptr;
    std::vector<std::unique_ptr<Tag>> m_Tags;
};

typedef std::vector<std::string> Log;
}

TEST_F(DelayedCallTest, IsTheGlobalManagerOfIndexNine)
{
    EXPECT_EQ(m_Calls->GetClassID(), 98);
    EXPECT_STREQ(m_Calls->GetName(), "DelayedCallManager");
    EXPECT_EQ(&GetDelayedCallManager(), m_Calls);
}

TEST_F(DelayedCallTest, RunsDueCallsByTimeThenScheduleOrderAndStopsAtTheFirstNotDue)
{
    Schedule("later", 0.5f, 3);
    Schedule("a", 0.0f, 3);
    Schedule("early", -10.0f, 3);
    Schedule("b", 0.0f, 3);
    Schedule("c", 0.0f, 3);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"early", "~early", "a", "~a", "b", "~b", "c", "~c"}));
    gLog.clear();
    Frame(1.4);
    m_Calls->Update(2);
    EXPECT_TRUE(gLog.empty());
    Frame(1.5);
    m_Calls->Update(1);
    EXPECT_EQ(gLog, (Log{"later", "~later"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, RunsOnlyInPassesSharingABitWithItsMode)
{
    struct Case
    {
        int mode;
        int mask;
        bool runs;
    } cases[] = {{3, 1, true}, {3, 2, true}, {3, 4, false}, {7, 4, true}, {6, 1, false},
                 {32, 2, false}, {32, 32, true}, {16, 16, true}, {8, 2, false}, {10, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mask " << c.mask);
        gLog.clear();
        Schedule("x", 0.0f, c.mode);
        Frame(m_Time->GetCurTimeDouble() + 0.02);
        m_Calls->Update(c.mask);
        EXPECT_EQ(!gLog.empty(), c.runs);
        m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    }
}

// A pass runs some of the calls due at once and leaves others between them: those keep
// their order for the pass that runs them, whether the run ones came first or not.
TEST_F(DelayedCallTest, CallsLeftBetweenRunOnesKeepTheirOrderForALaterPass)
{
    struct Case
    {
        std::vector<int> modes; // of calls "a", "b", ... in scheduling order
        Log firstPass;          // mask 2
        Log secondPass;         // mask 1
    } cases[] = {
        {{2, 1, 2, 1}, {"a", "~a", "c", "~c"}, {"b", "~b", "d", "~d"}},
        {{1, 2, 2, 1, 2}, {"b", "~b", "c", "~c", "e", "~e"}, {"a", "~a", "d", "~d"}},
        {{2, 2, 1, 1}, {"a", "~a", "b", "~b"}, {"c", "~c", "d", "~d"}},
        {{1, 1, 2, 2}, {"c", "~c", "d", "~d"}, {"a", "~a", "b", "~b"}},
        {{2, 2}, {"a", "~a", "b", "~b"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case of " << c.modes.size() << " calls, first " << c.modes[0]);
        for (size_t i = 0; i < c.modes.size(); ++i)
            Schedule(std::string(1, char('a' + i)), 0.0f, c.modes[i]);
        gLog.clear();
        m_Calls->Update(2);
        EXPECT_EQ(gLog, c.firstPass);
        EXPECT_EQ(m_Calls->GetCallCount(), c.modes.size() - c.firstPass.size() / 2);
        gLog.clear();
        m_Calls->Update(1);
        EXPECT_EQ(gLog, c.secondPass);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
}

namespace
{
// Schedules "inner" (delay 0, the given mode) on the fixture's target.
template<int Mode>
void ScheduleFromCallback(Object* object, void* userData)
{
    gLog.push_back(static_cast<Tag*>(userData)->name);
    gFixture->Schedule("inner", 0.0f, Mode);
}
}

TEST_F(DelayedCallTest, CallScheduledInAPassWaitsForTheNextPass)
{
    // Scheduled in the pass after Update: runs in the pass after LateUpdate.
    Schedule("outer", 0.0f, 2, 0.0f, ScheduleFromCallback<2>);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"outer", "~outer"}));
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"outer", "~outer", "inner", "~inner"}));
}

TEST_F(DelayedCallTest, NotBeforeNextFrameWaitsForTheFirstFramePassOfTheNextFrame)
{
    // From an Update behaviour (between the frame-start and the mask-2 passes).
    Schedule("outer", 0.0f, 4, 0.0f, ScheduleFromCallback<10>);
    m_Calls->Update(4);
    m_Calls->Update(2);
    m_Calls->Update(2);
    m_Calls->Update(32);
    EXPECT_EQ(gLog, (Log{"outer", "~outer"}));
    Frame(1.02);
    m_Calls->Update(4);
    m_Calls->Update(1);
    EXPECT_EQ(gLog.size(), 2u);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"outer", "~outer", "inner", "~inner"}));
}

TEST_F(DelayedCallTest, PositiveRateCatchesUpAfterAHitch)
{
    Schedule("tick", 0.1f, 3, 0.1f);
    Frame(1.05);
    m_Calls->Update(2);
    EXPECT_TRUE(gLog.empty());
    Frame(1.45);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"tick", "tick", "tick", "tick"}));
    gLog.clear();
    m_Calls->Update(2);
    EXPECT_TRUE(gLog.empty());
    // Due at 1.5 give or take the rounding of five float additions.
    Frame(1.51);
    m_Calls->Update(1);
    EXPECT_EQ(gLog, (Log{"tick"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
}

TEST_F(DelayedCallTest, EveryFrameCallRunsOncePerFrameInTheFirstFramePass)
{
    Schedule("poll", 0.0f, 10, -1.0f);
    m_Calls->Update(2);  // scheduled this frame: not yet
    EXPECT_TRUE(gLog.empty());
    for (int f = 1; f <= 3; ++f)
    {
        Frame(1.0 + 0.02 * f);
        m_Calls->Update(4);
        m_Calls->Update(1);
        m_Calls->Update(2);
        m_Calls->Update(2);
        m_Calls->Update(32);
        EXPECT_EQ(gLog.size(), size_t(f));
    }
    m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    EXPECT_EQ(gLog.back(), "~poll");
}

TEST_F(DelayedCallTest, TinyRateAtALargeTimeDoesNotSpinTheWalk)
{
    m_Time->SetTime(1e7);
    Schedule("tick", 0.0f, 3, 0.01f);
    Frame(1e7 + 0.02);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"tick"}));
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"tick", "tick"}));
}

namespace
{
const std::string kSecond = "second";

void CancelSecond(Object* object, void* userData)
{
    gLog.push_back(static_cast<Tag*>(userData)->name);
    gFixture->m_Calls->CancelCalls(PPtr<Object>(object), Record, [](void* data, void* arg) {
        return static_cast<Tag*>(data)->name == *static_cast<std::string*>(arg);
    }, const_cast<std::string*>(&kSecond));
}
}

TEST_F(DelayedCallTest, CancellingTheNextCallInsideACallbackKeepsTheWalk)
{
    Schedule("first", 0.0f, 3, 0.0f, CancelSecond);
    Schedule("second", 0.0f, 3);
    Schedule("third", 0.0f, 3);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"first", "~second", "~first", "third", "~third"}));
}

TEST_F(DelayedCallTest, CallOfADestroyedObjectOnlyCleansUp)
{
    Schedule("body", 0.0f, 3);
    DestroySingleObject(m_Target);
    m_Target = nullptr;
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"~body"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, DelayedDestructionDestroysOnceDueOrOnlyDropsTheCall)
{
    Object* doomed = Object::CreateByClassID(ClassID(EditorExtension));
    const int doomedID = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 0.5f);
    Object* early = Object::CreateByClassID(ClassID(EditorExtension));
    DestroyObjectDelayed(early, 0.5f);
    DestroySingleObject(early);
    m_Calls->Update(2);
    EXPECT_NE(Object::IDToPointerLocked(doomedID), nullptr);
    Frame(1.5);
    m_Calls->Update(4);
    EXPECT_NE(Object::IDToPointerLocked(doomedID), nullptr);
    m_Calls->Update(1);
    EXPECT_EQ(Object::IDToPointerLocked(doomedID), nullptr);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

namespace
{
void Other(Object*, void* userData)
{
    gLog.push_back("other " + static_cast<Tag*>(userData)->name);
}
}

TEST_F(DelayedCallTest, CancelsAndQueriesMatchObjectCallbackAndPredicate)
{
    Object* bystander = Object::CreateByClassID(ClassID(EditorExtension));
    PPtr<Object> target(m_Target);
    Schedule("r1", 5.0f, 3);
    Schedule("r2", 5.0f, 3);
    Schedule("o", 5.0f, 3, 0.0f, Other);
    m_Calls->ScheduleCall(Record, PPtr<Object>(bystander), 5.0f, NewTag("b"), 0.0f, RecordCleanup, 3);
    auto isR2 = [](void* data, void*) { return static_cast<Tag*>(data)->name == "r2"; };

    EXPECT_TRUE(m_Calls->HasScheduledCall(target, Record, isR2));
    EXPECT_FALSE(m_Calls->HasScheduledCall(target, Record, [](void*, void*) { return false; }));
    EXPECT_FALSE(m_Calls->HasScheduledCall(target, DestroyObjectDelayedCallback));
    m_Calls->CancelCalls(target, Record, isR2);
    EXPECT_EQ(gLog, (Log{"~r2"}));
    EXPECT_FALSE(m_Calls->HasScheduledCall(target, Record, isR2));
    m_Calls->CancelCallsWithEitherCallback(target, Other, Record);
    EXPECT_EQ(gLog, (Log{"~r2", "~r1", "~o"}));
    EXPECT_TRUE(m_Calls->HasScheduledCall(PPtr<Object>(bystander), Record));

    // The manager's end runs every remaining clean-up.
    DestroySingleObject(m_Calls);
    m_Calls = nullptr;
    GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = nullptr;
    EXPECT_EQ(gLog, (Log{"~r2", "~r1", "~o", "~b"}));
    DestroySingleObject(bystander);
}

// Calls due at once are kept apart from the others; the walk must still give the one order
// of due time, then scheduling order. At time 1: a delay of 0 is due at 0, a delay of -1 also
// at 0 (scheduled between "a" and "b"), -10 at -9 and -0.5 at 0.5.
TEST_F(DelayedCallTest, CallsDueAtOnceInterleaveWithOthersByTimeThenScheduleOrder)
{
    Schedule("mid", -0.5f, 3);
    Schedule("a", 0.0f, 3);
    Schedule("tie", -1.0f, 3);
    Schedule("b", 0.0f, 3);
    Schedule("early", -10.0f, 3);
    Schedule("c", 0.0f, 3);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"early", "~early", "a", "~a", "tie", "~tie", "b", "~b", "c", "~c", "mid", "~mid"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

// A clock set back makes a call due at once earlier than those already waiting.
TEST_F(DelayedCallTest, ACallDueAtOnceAfterTheClockWentBackStillRunsFirst)
{
    Frame(5.0);
    Schedule("late", 0.0f, 3);  // due at 4
    Frame(2.0);
    Schedule("early", 0.0f, 3); // due at 1
    Schedule("last", 0.0f, 3);  // due at 1, scheduled after "early"
    EXPECT_EQ(m_Calls->GetCallCount(), 3u);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"early", "~early", "last", "~last"}));
    gLog.clear();
    Frame(4.0);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"late", "~late"}));
}

namespace
{
// Schedules itself again (delay 0, "not before the next frame"), as a coroutine yielding null.
void Reschedule(Object*, void* userData)
{
    gLog.push_back(static_cast<Tag*>(userData)->name);
    gFixture->Schedule(static_cast<Tag*>(userData)->name, 0.0f, 10, 0.0f, Reschedule);
}
}

TEST_F(DelayedCallTest, ACallReschedulingItselfFromItsCallbackRunsOncePerFrame)
{
    Schedule("end", 0.0f, 32);
    Schedule("yield", 0.0f, 10, 0.0f, Reschedule);
    Schedule("fixed", 0.0f, 1);
    for (int f = 1; f <= 3; ++f)
    {
        Frame(1.0 + 0.02 * f);
        for (int mask : {4, 1, 2, 2, 32})
            m_Calls->Update(mask);
        EXPECT_EQ(m_Calls->GetCallCount(), 1u) << "frame " << f;
    }
    // "yield" was scheduled in frame 0, so it runs in the first pass of mask 2 of frames 1-3;
    // its clean-up follows each run, as the new call was scheduled before it.
    EXPECT_EQ(gLog, (Log{"fixed", "~fixed", "yield", "~yield", "end", "~end", "yield", "~yield", "yield", "~yield"}));
    m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

// Cancelling, during a walk, the next call that would run: whether it is due at once
// (delay 0) or due at the same time through another delay (-1), it neither runs nor stops
// the walk.
TEST_F(DelayedCallTest, CancellingTheNextCallOfEitherKindInsideACallbackKeepsTheWalk)
{
    for (float secondDelay : {0.0f, -1.0f})
    {
        SCOPED_TRACE(testing::Message() << "delay " << secondDelay);
        gLog.clear();
        Schedule("first", 0.0f, 3, 0.0f, CancelSecond);
        Schedule("second", secondDelay, 3);
        Schedule("third", -1.0f, 3);
        Schedule("fourth", 0.0f, 3);
        m_Calls->Update(2);
        EXPECT_EQ(gLog, (Log{"first", "~second", "~first", "third", "~third", "fourth", "~fourth"}));
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
}

// Cancels and the manager's end run the clean-ups in the order the calls would have run.
TEST_F(DelayedCallTest, CleanUpsOfRemovedCallsRunInDueOrder)
{
    auto scheduleAll = [&] {
        Schedule("x", 0.0f, 3);    // due at 0
        Schedule("y", -5.0f, 3);   // due at -4
        Schedule("z", 5.0f, 3);    // due at 6
        Schedule("w", 0.0f, 3);    // due at 0, after "x"
        Schedule("v", -1.0f, 3);   // due at 0, after "w"
    };
    scheduleAll();
    m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    EXPECT_EQ(gLog, (Log{"~y", "~x", "~w", "~v", "~z"}));
    EXPECT_FALSE(m_Calls->HasScheduledCall(PPtr<Object>(m_Target), Record));
    gLog.clear();
    scheduleAll();
    EXPECT_TRUE(m_Calls->HasScheduledCall(PPtr<Object>(m_Target), Record));
    DestroySingleObject(m_Calls);
    m_Calls = nullptr;
    GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = nullptr;
    EXPECT_EQ(gLog, (Log{"~y", "~x", "~w", "~v", "~z"}));
}

namespace
{
// An independent model of the calls: due time rounded as the manager rounds it, scheduling
// order, and the cancels and passes, which log what they remove or run in due order.
struct ModelCall
{
    int object;
    std::string name;
    float due;
    int order;
    bool other;
};

struct CallModel
{
    std::vector<ModelCall> calls;
    int nextOrder = 0;
    Log log;

    void Schedule(int object, const std::string& name, double now, float delay, bool other)
    {
        calls.push_back({object, name, float(now + (delay == 0.0f ? -1.0 : double(delay))), nextOrder++, other});
    }
    // Takes out the matching calls and logs each in due order, with prefix and suffix.
    template<class Match>
    void Take(Match match, bool run)
    {
        std::vector<ModelCall> taken;
        std::vector<ModelCall> kept;
        for (const ModelCall& c : calls)
            (match(c) ? taken : kept).push_back(c);
        calls = kept;
        std::sort(taken.begin(), taken.end(), [](const ModelCall& a, const ModelCall& b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
        for (const ModelCall& c : taken)
        {
            if (run)
                log.push_back((c.other ? "other " : "") + c.name);
            log.push_back("~" + c.name);
        }
    }
};
}

// Cancels find an object's calls through an index kept beside the calls; whatever mix of
// calls due at once and later, passes, cancels of every kind and schedules between them,
// what is removed, what runs and the order of the clean-ups must be those of the model.
TEST_F(DelayedCallTest, CancelsOfManyObjectsRemoveExactlyTheirCallsInDueOrder)
{
    const int kObjects = 40;
    std::vector<Object*> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(Object::CreateByClassID(ClassID(EditorExtension)));
    // Delays: 0 is due at once (the list), the others go to the tree, due or not yet.
    const float delays[] = {0.0f, 0.0f, 0.0f, -1.0f, -0.25f, 0.5f, 2.0f, 7.0f};
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        CallModel model;
        gLog.clear();
        double now = 1.0;
        Frame(now);
        for (int step = 0; step < 6000; ++step)
        {
            const int object = int(rng() % kObjects);
            const PPtr<Object> target(objects[size_t(object)]);
            const unsigned op = rng() % 100;
            if (op < 70)
            {
                const float delay = delays[rng() % 8];
                const bool other = rng() % 4 == 0;
                const std::string name = std::to_string(step);
                model.Schedule(object, name, now, delay, other);
                m_Calls->ScheduleCall(other ? Other : Record, target, delay, NewTag(name), 0.0f, RecordCleanup, 3);
            }
            else if (op < 80)
            {
                model.Take([&](const ModelCall& c) { return c.object == object; }, false);
                m_Calls->CancelAllCalls(target);
            }
            else if (op < 88)
            {
                model.Take([&](const ModelCall& c) { return c.object == object && c.other; }, false);
                m_Calls->CancelCalls(target, Other);
            }
            else if (op < 94)
            {
                model.Take([&](const ModelCall& c) { return c.object == object; }, false);
                m_Calls->CancelCallsWithEitherCallback(target, Record, Other);
            }
            else if (op < 98)
            {
                model.Take([&](const ModelCall& c) { return c.due <= float(now); }, true);
                m_Calls->Update(2);
            }
            else
            {
                now += 0.75;
                Frame(now);
            }
            ASSERT_EQ(m_Calls->GetCallCount(), model.calls.size()) << "step " << step;
        }
        ASSERT_EQ(gLog, model.log);
        for (int i = 0; i < kObjects; ++i)
        {
            const bool has = std::any_of(model.calls.begin(), model.calls.end(),
                                         [&](const ModelCall& c) { return c.object == i && !c.other; });
            EXPECT_EQ(m_Calls->HasScheduledCall(PPtr<Object>(objects[size_t(i)]), Record), has) << i;
        }
        // Whatever is left runs once everything is due.
        now += 100.0;
        Frame(now);
        gLog.clear();
        model.log.clear();
        model.Take([](const ModelCall&) { return true; }, true);
        m_Calls->Update(2);
        EXPECT_EQ(gLog, model.log);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
    for (Object* o : objects)
        DestroySingleObject(o);
}

namespace
{
// A clean-up that schedules a call of the next object, due at once, while a cancel runs.
void ScheduleForNext(void* userData)
{
    Tag* tag = static_cast<Tag*>(userData);
    gLog.push_back("~" + tag->name);
    if (tag->name.size() < 3)
        gFixture->m_Calls->ScheduleCall(Record, PPtr<Object>(gFixture->m_Target), 0.0f, gFixture->NewTag(tag->name + "+"),
                                        0.0f, ScheduleForNext, 3);
}
}

// Calls scheduled by clean-ups during cancels are found by the next cancel, whether they are
// due at once or later.
TEST_F(DelayedCallTest, ACancelFindsCallsScheduledByTheCleanUpsOfTheCancelBefore)
{
    Object* other = Object::CreateByClassID(ClassID(EditorExtension));
    for (int i = 0; i < 100; ++i)
        m_Calls->ScheduleCall(Record, PPtr<Object>(other), float(i), NewTag("o"), 0.0f, RecordCleanup, 3);
    m_Calls->ScheduleCall(Record, PPtr<Object>(m_Target), 3.0f, NewTag("a"), 0.0f, ScheduleForNext, 3);
    m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    EXPECT_EQ(gLog, (Log{"~a"}));
    m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    EXPECT_EQ(gLog, (Log{"~a", "~a+"}));
    m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    EXPECT_EQ(gLog, (Log{"~a", "~a+", "~a++"}));
    m_Calls->CancelAllCalls(PPtr<Object>(m_Target));
    EXPECT_EQ(gLog, (Log{"~a", "~a+", "~a++"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 100u);
    m_Calls->CancelAllCalls(PPtr<Object>(other));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    DestroySingleObject(other);
}

namespace
{
// Schedules "b" (due at once, mode 2) and runs a nested pass of mask 1, in which "b" cannot run.
void ScheduleAndNest(Object*, void* userData)
{
    gLog.push_back(static_cast<Tag*>(userData)->name);
    gFixture->Schedule("b", 0.0f, 2);
    gFixture->m_Calls->Update(1);
}
}

// A call scheduled during a pass waits for the next pass, also when a pass nested in a
// callback has passed over it (there, it was not due for the nested pass's mask).
TEST_F(DelayedCallTest, ACallScheduledInAPassWithANestedPassRunsInTheNextPass)
{
    Schedule("a", 0.0f, 2, 0.0f, ScheduleAndNest);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"a", "~a"}));
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"a", "~a", "b", "~b"}));
    gLog.clear();
    Schedule("c", 0.0f, 2, 0.0f, Reschedule);
    m_Calls->Update(2);
    m_Calls->Update(2);
    Frame(1.02);
    m_Calls->Update(2);
    EXPECT_EQ(gLog, (Log{"c", "~c", "c", "~c"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
}

namespace
{
// One world of calls for comparing the two ways to schedule a call due at once. Each call
// logs its run with the pass, then schedules up to two more, drawn from a generator both
// worlds seed alike: delay 0 through the form under test, other delays through ScheduleCall.
struct SchedulingWorld
{
    DelayedCallManager* calls = nullptr;
    Object* target = nullptr;
    bool dueAtOnceForm = false;
    std::mt19937 rng{7};
    std::vector<std::unique_ptr<Tag>> tags;
    int pass = 0;

    void Schedule(DelayedCallManager::Callback* callback);
};
SchedulingWorld* gWorld = nullptr;

void RunAndSchedule(Object*, void* userData)
{
    gLog.push_back(static_cast<Tag*>(userData)->name + "@" + std::to_string(gWorld->pass));
    const int more = gWorld->tags.size() < 4000 ? int(gWorld->rng() % 3) : 0;
    for (int i = 0; i < more; ++i)
        gWorld->Schedule(RunAndSchedule);
}

void SchedulingWorld::Schedule(DelayedCallManager::Callback* callback)
{
    static const float kDelays[] = {0.0f, 0.0f, 0.0f, 0.0f, -0.5f, -1.0f, 0.01f, 0.05f};
    static const int kModes[] = {2, 10, 10, 3, 32, 1, 6, 12};
    const float delay = kDelays[rng() % 8];
    const int mode = kModes[rng() % 8];
    tags.push_back(std::make_unique<Tag>(Tag{std::to_string(tags.size())}));
    Tag* tag = tags.back().get();
    if (delay == 0.0f && dueAtOnceForm)
        calls->ScheduleCallDueAtOnce(callback, PPtr<Object>(target), tag, RecordCleanup, mode);
    else
        calls->ScheduleCall(callback, PPtr<Object>(target), delay, tag, 0.0f, RecordCleanup, mode);
}
}

// Calls due at once scheduled through ScheduleCallDueAtOnce run, in order, passes and
// frames, and are cleaned up, exactly as those ScheduleCall makes: from callbacks within
// passes (where it appends in place), from outside any pass, around other delays, across
// a clock set back and with the lists growing.
TEST_F(DelayedCallTest, CallsScheduledDueAtOnceRunAsThoseOfScheduleCall)
{
    auto run = [this](bool dueAtOnceForm) {
        gLog.clear();
        SchedulingWorld world;
        world.dueAtOnceForm = dueAtOnceForm;
        world.target = m_Target;
        world.calls = NewObject<DelayedCallManager>();
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = world.calls;
        gWorld = &world;
        m_Time->SetTime(1.0);
        for (int i = 0; i < 20; ++i)
            world.Schedule(RunAndSchedule);
        for (int f = 1; f <= 40; ++f)
        {
            Frame(f == 20 ? 1.1 : 1.0 + 0.02 * f); // frame 20 sets the clock back
            for (int mask : {4, 1, 2, 2, 32})
            {
                ++world.pass;
                world.calls->Update(mask);
                world.Schedule(RunAndSchedule); // between passes
            }
        }
        world.calls->ClearAll();
        gLog.push_back("scheduled " + std::to_string(world.tags.size()));
        DestroySingleObject(world.calls);
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        gWorld = nullptr;
        return gLog;
    };
    const Log plain = run(false);
    const Log dueAtOnce = run(true);
    EXPECT_GT(plain.size(), 2000u);
    EXPECT_EQ(dueAtOnce, plain);
}

namespace
{
// One world of counted calls for comparing a call handed back to the walk with the same call
// scheduled anew: a call holds one count of its user data, a clean-up drops one, and the last
// drop logs "~name". A running call draws what it does from a generator both worlds seed
// alike: schedules others, cancels or destroys, nests a pass, hands itself back (a second
// time too, and for another's user data, which must be refused), or ends. The hand-back is
// always its last scheduling or cancelling, as it must be.
struct Counted
{
    std::string name;
    int counts = 0;
    Object* target = nullptr;
};

struct HandBackWorld
{
    DelayedCallManager* calls = nullptr;
    std::vector<Object*> targets;
    bool handBack = false;
    std::mt19937 rng{11};
    std::vector<std::unique_ptr<Counted>> counted;
    int pass = 0;
    int nesting = 0;
    int handedBack = 0;

    Counted* NewCounted();
    void ScheduleNew(float delay, int mode);
    void Continue(Counted& c, int mode);
};
HandBackWorld* gHandBack = nullptr;

void DropCount(void* userData)
{
    Counted* c = static_cast<Counted*>(userData);
    if (--c->counts == 0)
        gLog.push_back("~" + c->name);
}

void RunCounted(Object* object, void* userData);

Counted* HandBackWorld::NewCounted()
{
    counted.push_back(std::make_unique<Counted>());
    Counted* c = counted.back().get();
    c->name = std::to_string(counted.size());
    c->target = targets[rng() % targets.size()];
    return c;
}

void HandBackWorld::ScheduleNew(float delay, int mode)
{
    Counted* c = NewCounted();
    c->counts = 1;
    calls->ScheduleCall(RunCounted, PPtr<Object>(c->target), delay, c, 0.0f, DropCount, mode);
}

// The form under test first, in its world; the plain form (a new count and a new call) when
// it refuses, and always in the other world.
void HandBackWorld::Continue(Counted& c, int mode)
{
    if (handBack && DelayedCallManager::ContinueRunningCall(RunCounted, &c, mode))
    {
        ++handedBack;
        return;
    }
    ++c.counts;
    calls->ScheduleCallDueAtOnce(RunCounted, PPtr<Object>(c.target), &c, DropCount, mode);
}

void RunCounted(Object* object, void* userData)
{
    HandBackWorld& w = *gHandBack;
    Counted& c = *static_cast<Counted*>(userData);
    gLog.push_back(c.name + "@" + std::to_string(w.pass) + (object == c.target ? "" : " wrong object"));
    static const int kModes[] = {2, 10, 10, 3, 32, 1, 6, 12};
    const int mode = kModes[w.rng() % 8];
    const bool room = w.counted.size() < 3000;
    switch (w.rng() % 16)
    {
    case 0: // other calls first, due at once or after a delay
    case 8:
        for (int i = 0; room && i < 2; ++i)
            w.ScheduleNew(w.rng() % 2 ? 0.0f : 0.03f, kModes[w.rng() % 8]);
        w.Continue(c, mode);
        break;
    case 1: // a second hand-back within the same run, refused: the two calls are alike, so
            // their order (the handed-back one is scheduled as the run ends) cannot show
        w.Continue(c, mode);
        w.Continue(c, mode);
        break;
    case 2: // the user data of another call, which is not the one running
        if (room)
        {
            Counted* other = w.NewCounted();
            w.Continue(*other, mode);
        }
        w.Continue(c, mode);
        break;
    case 3: // a nested pass first
        if (w.nesting == 0)
        {
            ++w.nesting;
            w.calls->Update(kModes[w.rng() % 8]);
            --w.nesting;
        }
        w.Continue(c, mode);
        break;
    case 4: // cancels every call of one target, then goes on
        w.calls->CancelAllCalls(PPtr<Object>(w.targets[w.rng() % w.targets.size()]));
        w.Continue(c, mode);
        break;
    case 5: // ends
        break;
    case 6: // waits in the tree: a new count and a call with a delay
        ++c.counts;
        w.calls->ScheduleCall(RunCounted, PPtr<Object>(c.target), 0.01f + 0.01f * float(w.rng() % 3), &c, 0.0f,
                              DropCount, mode);
        break;
    default:
        w.Continue(c, mode);
        break;
    }
}
}

// A call handed back to the walk runs, in order, passes and frames, and is cleaned up exactly
// as the same call scheduled anew with a new count that the running call's clean-up drops:
// from calls due at once and from the tree, with other calls scheduled before it, after a
// nested pass, after cancels of its own and others' calls, when its target was destroyed,
// refused for a second hand-back and for another call's user data, across a clock set back
// and with the lists growing.
TEST_F(DelayedCallTest, ACallHandedBackToTheWalkRunsAsOneScheduledAnew)
{
    auto run = [this](bool handBack) {
        gLog.clear();
        HandBackWorld world;
        world.handBack = handBack;
        for (int i = 0; i < 4; ++i)
            world.targets.push_back(Object::CreateByClassID(ClassID(EditorExtension)));
        world.calls = NewObject<DelayedCallManager>();
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = world.calls;
        gHandBack = &world;
        m_Time->SetTime(1.0);
        for (int i = 0; i < 30; ++i)
            world.ScheduleNew(i % 3 == 0 ? 0.01f : 0.0f, i % 2 ? 10 : 2);
        for (int f = 1; f <= 40; ++f)
        {
            Frame(f == 20 ? 1.1 : 1.0 + 0.02 * f); // frame 20 sets the clock back
            if (f == 25)
            {
                // Its calls are dropped with their clean-ups; a new target takes its place.
                DestroySingleObject(world.targets[1]);
                world.targets[1] = Object::CreateByClassID(ClassID(EditorExtension));
            }
            for (int mask : {4, 1, 2, 2, 32})
            {
                ++world.pass;
                world.calls->Update(mask);
                world.ScheduleNew(0.0f, 10); // between passes
            }
        }
        gLog.push_back("left " + std::to_string(world.calls->GetCallCount()));
        world.calls->ClearAll();
        for (const auto& c : world.counted)
            if (c->counts != 0)
                gLog.push_back(c->name + " holds " + std::to_string(c->counts));
        gLog.push_back("made " + std::to_string(world.counted.size()));
        DestroySingleObject(world.calls);
        for (Object* target : world.targets)
            DestroySingleObject(target);
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        gHandBack = nullptr;
        return std::make_pair(gLog, world.handedBack);
    };
    const auto [plain, noneHandedBack] = run(false);
    const auto [handedBack, handBacks] = run(true);
    EXPECT_EQ(noneHandedBack, 0);
    EXPECT_GT(handBacks, 1000);
    EXPECT_GT(plain.size(), 1500u);
    EXPECT_EQ(handedBack, plain);
    for (const std::string& entry : plain)
    {
        EXPECT_EQ(entry.find("wrong object"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("holds"), std::string::npos) << entry;
    }
}

namespace
{
struct RefusalCase
{
    const char* name;
    bool repeating;       // the running call repeats (from the tree)
    bool nullUserData;
    bool otherUserData;   // asks for user data that is not the running call's
    bool otherCallback;   // asks with another callback
    bool twice;           // asks a second time
    bool nested;          // asks after a nested pass that ran a call of its own
    bool expected;        // the last answer
};
const RefusalCase* gRefusal = nullptr;
bool gAnswer = false;

void OtherCallback(Object*, void*) {}

void AskToContinue(Object*, void* userData)
{
    const RefusalCase& r = *gRefusal;
    static int other = 0;
    void* asked = r.nullUserData ? nullptr : r.otherUserData ? static_cast<void*>(&other) : userData;
    DelayedCallManager::Callback* callback = r.otherCallback ? OtherCallback : AskToContinue;
    if (r.nested)
        GetDelayedCallManager().Update(1);
    gAnswer = DelayedCallManager::ContinueRunningCall(callback, asked, 2);
    if (r.twice)
        gAnswer = DelayedCallManager::ContinueRunningCall(callback, asked, 2);
}
}

// Only the running call, asked for with its own callback and user data, once, and not a
// repeating call, is handed back; anything refused schedules nothing and keeps the clean-up.
TEST_F(DelayedCallTest, OnlyTheRunningCallIsHandedBackAndOnlyOnce)
{
    const RefusalCase cases[] = {
        {"the running call", false, false, false, false, false, false, true},
        {"after a nested pass", false, false, false, false, false, true, true},
        {"a repeating call", true, false, false, false, false, false, false},
        {"null user data", false, true, false, false, false, false, false},
        {"another call's user data", false, false, true, false, false, false, false},
        {"another callback", false, false, false, true, false, false, false},
        {"a second time", false, false, false, false, true, false, false},
    };
    for (const RefusalCase& r : cases)
    {
        SCOPED_TRACE(r.name);
        gLog.clear();
        gRefusal = &r;
        gAnswer = !r.expected;
        Tag* tag = r.nullUserData ? nullptr : NewTag(r.name);
        if (r.nested)
            Schedule("in the nested pass", 0.0f, 1);
        m_Calls->ScheduleCall(AskToContinue, PPtr<Object>(m_Target), 0.0f, tag, r.repeating ? 0.5f : 0.0f,
                              RecordCleanup, 2);
        m_Calls->Update(2);
        EXPECT_EQ(gAnswer, r.expected);
        // A hand-back (only the first, when asked twice) keeps one call and its clean-up.
        const bool kept = r.repeating || r.expected || r.twice;
        EXPECT_EQ(m_Calls->GetCallCount(), kept ? 1u : 0u);
        Log expected;
        if (r.nested)
            expected = {"in the nested pass", "~in the nested pass"};
        if (!kept && !r.nullUserData)
            expected.push_back("~" + std::string(r.name));
        EXPECT_EQ(gLog, expected);
        m_Calls->ClearAll();
    }
    // Outside any walk, nothing runs to be handed back.
    Tag* tag = NewTag("outside");
    EXPECT_FALSE(DelayedCallManager::ContinueRunningCall(AskToContinue, tag, 2));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    gRefusal = nullptr;
}
