/*
 * Checks how objects ask to be told when another object is destroyed, and what happens when
 * registrations change while a notification is being posted. Each test registers callbacks for a
 * receiver and sender pair, then posts directly or destroys the sender, and reads the calls from a
 * shared list. The fixture creates a manager for every test and puts it in the global manager
 * table. Senders are components that the tests destroy themselves.
 */
#include "GameObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"

namespace
{
struct Call
{
    // Kept for comparing addresses. By the time a test reads it, the sender has often been
    // destroyed, so it must not be dereferenced.
    Object* sender;
    Object* receiver;
    const char* callback;
};
std::vector<Call> gCalls;
// Global because the callbacks receive only sender and receiver, yet two of them have to call the
// manager.
NotificationManager* gManager = nullptr;

void Note(Object* sender, Object* receiver) { gCalls.push_back({sender, receiver, "Note"}); }

// As an animation does: forget every registration of the receiver.
void Forget(Object* sender, Object* receiver)
{
    gCalls.push_back({sender, receiver, "Forget"});
    // Removes the registration whose callback is running, so the manager has to cope with its list
    // changing in the middle of a post.
    gManager->RemoveReceiver(kDestroyedComponent, receiver);
}

// Takes another receiver's registrations away before its turn.
Object* gVictim = nullptr;
void RemoveVictim(Object* sender, Object* receiver)
{
    gCalls.push_back({sender, receiver, "RemoveVictim"});
    gManager->RemoveReceiver(kDestroyedComponent, gVictim);
}

class NotificationTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gCalls.clear();
        // Creating the manager is also what numbers the notification messages, so it has to come
        // before any registration.
        gManager = NewObject<NotificationManager>();
        GetGlobalManagerTable().m_Managers[kNotificationManagerIndex] = gManager;
    }
    void TearDown() override
    {
        // The base goes first, so the manager is still in place while the fixture tears down its
        // own objects.
        GameObjectTest::TearDown();
        // Its destructor clears the context entry.
        DestroySingleObject(gManager);
        gManager = nullptr;
    }

    // A component that the test destroys itself.
    MeshFilter* MakeLoose()
    {
        MeshFilter* component = MakeComponent<MeshFilter>();
        // Without this the fixture would destroy the component a second time in TearDown.
        Disown(component);
        return component;
    }
};
}

TEST_F(NotificationTest, TheManagerNumbersTheNotificationMessagesAndSitsAtItsIndex)
{
    // Notifications count from 0 on their own, independently of the handler numbering.
    EXPECT_EQ(kDestroyedComponent.messageID, 0);
    EXPECT_EQ(&GetNotificationManager(), gManager);
    EXPECT_EQ(GetNotificationManagerPtr(), gManager);
    EXPECT_STREQ(gManager->GetName(), "NotificationManager");
}

TEST_F(NotificationTest, DestroyingAComponentCallsEveryReceiverRegisteredForIt)
{
    MeshFilter* a = MakeLoose();
    MeshFilter* b = MakeLoose();
    RecordingComponent* first = MakeRecording("first");
    RecordingComponent* second = MakeRecording("second");
    RecordingComponent* third = MakeRecording("third");
    gManager->AddReceiver(kDestroyedComponent, &Note, first, a);
    gManager->AddReceiver(kDestroyedComponent, &Note, first, b);
    // Sits between two plain receivers, to show that a registration removing itself does not make
    // the post skip the next one.
    gManager->AddReceiver(kDestroyedComponent, &Forget, second, a);
    gManager->AddReceiver(kDestroyedComponent, &Note, third, a);

    // Nobody registered for this one.
    MeshFilter* unwatched = MakeLoose();
    DestroySingleObject(unwatched);
    EXPECT_TRUE(gCalls.empty());

    DestroySingleObject(a);
    // Called in the order of registration. The registration that first holds for b plays no part
    // here.
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].receiver, first);
    EXPECT_EQ(gCalls[1].receiver, second);
    EXPECT_EQ(gCalls[2].receiver, third);
    EXPECT_EQ(gCalls[0].sender, a);

    // Registrations stay until their receiver removes them: first still hears of b.
    gCalls.clear();
    DestroySingleObject(b);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].receiver, first);
    EXPECT_EQ(gCalls[0].sender, b);
    // Removal goes by receiver, whatever the sender, and returns whether anything was removed.
    // Both of these registrations outlived their senders.
    EXPECT_TRUE(gManager->RemoveReceiver(kDestroyedComponent, first));
    EXPECT_TRUE(gManager->RemoveReceiver(kDestroyedComponent, third));
    EXPECT_FALSE(gManager->RemoveReceiver(kDestroyedComponent, second)) << "its callback removed it";
}

TEST_F(NotificationTest, ARegistrationRemovedDuringAPostIsNotCalled)
{
    MeshFilter* sender = MakeLoose();
    RecordingComponent* remover = MakeRecording("remover");
    RecordingComponent* victim = MakeRecording("victim");
    gVictim = victim;
    // Registered ahead of the victim because calls run in registration order. The other way round,
    // the victim would be called before it could be removed.
    gManager->AddReceiver(kDestroyedComponent, &RemoveVictim, remover, sender);
    gManager->AddReceiver(kDestroyedComponent, &Note, victim, sender);
    gManager->PostNotification(kDestroyedComponent, sender);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_STREQ(gCalls[0].callback, "RemoveVictim");
    EXPECT_TRUE(gManager->RemoveReceiver(kDestroyedComponent, remover));
    DestroySingleObject(sender);
    // Both receivers are gone by now, so destroying the sender adds nothing to the one call from
    // the post.
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(NotificationTest, RegisteringTwiceGivesTwoRegistrationsThatOneRemovalEnds)
{
    MeshFilter* sender = MakeLoose();
    RecordingComponent* receiver = MakeRecording("receiver");
    gManager->AddReceiver(kDestroyedComponent, &Note, receiver, sender);
    gManager->AddReceiver(kDestroyedComponent, &Note, receiver, sender);
    gManager->PostNotification(kDestroyedComponent, sender);
    EXPECT_EQ(gCalls.size(), 2u);

    // One call ends both registrations, so the second finds nothing and returns false.
    EXPECT_TRUE(gManager->RemoveReceiver(kDestroyedComponent, receiver));
    EXPECT_FALSE(gManager->RemoveReceiver(kDestroyedComponent, receiver));
    gCalls.clear();
    DestroySingleObject(sender);
    EXPECT_TRUE(gCalls.empty());

    // Without a sender, the registration is for posts without one.
    gManager->AddReceiver(kDestroyedComponent, &Note, receiver, nullptr);
    // A null sender is matched like any other value. The list was empty before, so exactly one
    // call is expected.
    gManager->PostNotification(kDestroyedComponent, nullptr);
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(NotificationTest, MessagesOutsideTheNotificationNumberingAreRefused)
{
    RecordingComponent* receiver = MakeRecording("receiver");
    LogCapture log;
    // OnTransformChanged has an index in the handler numbering, but that does not make it a
    // notification.
    gManager->AddReceiver(kTransformChanged, &Note, receiver, receiver);
    gManager->PostNotification(kTransformChanged, receiver);
    EXPECT_FALSE(gManager->RemoveReceiver(kTransformChanged, receiver));
    EXPECT_TRUE(gCalls.empty());
    // One entry for each of the three refused calls: adding, posting and removing.
    EXPECT_EQ(log.CountContaining("OnTransformChanged is not delivered through the notification manager"), 3u);
}
