#include "ComponentRulesFixture.h"

#include "Host/HostClock.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// The time and delayed-call managers in the manager context, on a virtual clock.
class DelayedDestructionTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        HostUseVirtualClock(0);
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        m_Time->SetTime(1.0);
    }
    void TearDown() override
    {
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = nullptr;
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        HostSetClockSource(nullptr);
        ComponentRulesTest::TearDown();
    }

    // The next frame at game time t, with its frame pass of delayed calls.
    void FrameAt(double t)
    {
        m_Time->Update();
        m_Time->SetTime(t);
        m_Calls->Update(DelayedCallManager::kPassFrame);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
}

TEST_F(DelayedDestructionTest, ADelayedDestructionEndsInTheCheckedOne)
{
    GameObject* door = Make("Door", {"HingeJoint", "HookComponent"});
    GameObject* child = Make("child", {"Transform", "HookComponent"});
    TransformOf(*child).SetParent(&TransformOf(*door));
    Rigidbody* body = door->QueryComponent<Rigidbody>();
    const int bodyID = body->GetInstanceID();
    const int childID = child->GetInstanceID();

    LogCapture log;
    DestroyObjectDelayed(body, 0.5f);
    DestroyObjectDelayed(door, 1.0f);
    FrameAt(1.2);
    EXPECT_TRUE(IsAlive(bodyID));
    EXPECT_TRUE(log.Entries().empty());

    // The rigid body's turn comes: the joint still needs it, so it stays, with the reason logged.
    Events().clear();
    FrameAt(1.6);
    EXPECT_TRUE(IsAlive(bodyID));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Can't remove Rigidbody because HingeJoint depends on it");
    EXPECT_TRUE(Events().empty());

    // The game object's turn: the whole hierarchy is told and goes.
    FrameAt(2.1);
    EXPECT_EQ(Events(), (Names{"Door: Deactivate 3", "Door: WillDestroy", "child: Deactivate 3", "child: WillDestroy"}));
    EXPECT_FALSE(IsAlive(bodyID));
    EXPECT_FALSE(IsAlive(childID));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}
