/*
 * Queues what the physics kit reports about triggers, contacts and broken joints, and later turns
 * the queues into messages to the components concerned. The three report classes are installed in
 * the scene and fill the PhysicsManager's queues by reference, so RemoveEventReports must run
 * before those queues go away. Records carry instance IDs because an object can be destroyed
 * between report and delivery. DispatchEvents looks the IDs up again, sends triggers, then
 * collisions, then joint breaks, and empties each queue after its pass.
 */
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
// The manager whose queues the installed reports fill.
PhysicsManager* gReportsOwner = nullptr;

// An ID of 0 stands for no object; StillAlive and the trigger dispatch test for it.
int IDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }

Collider* ColliderOf(const NxShape* shape) { return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr; }

Collider* FirstColliderOf(const NxActor* actor)
{
    // An actor without shapes has no element 0 to read.
    if (actor == nullptr || actor->getNbShapes() == 0)
        return nullptr;
    return ColliderOf(actor->getShapes()[0]);
}

// The object when its instance ID still names it: a record may have waited a frame.
template<class T>
T* StillAlive(T* object, int instanceID)
{
    if (object == nullptr || instanceID == 0)
        return nullptr;
    // The stored pointer is compared and not dereferenced, so it may point to a destroyed object.
    // An ID that now names another object gives null as well.
    return Object::IDToPointerUnlocked(instanceID) == object ? object : nullptr;
}

class TriggerMessage : public NxUserTriggerReport
{
public:
    explicit TriggerMessage(std::vector<TriggerRecord>& queue) : m_Queue(queue) {}
    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxU32 status) override
    {
        Collider* trigger = ColliderOf(&triggerShape);
        Collider* other = ColliderOf(&otherShape);
        const Rigidbody* body = static_cast<const Rigidbody*>(otherShape.getActor().userData);
        // The body's ID is 0 when the other actor carries no Rigidbody; DispatchEvents then sends
        // to the collider instead.
        m_Queue.push_back({status, trigger, other, IDOf(trigger), IDOf(other), IDOf(body)});
    }

private:
    std::vector<TriggerRecord>& m_Queue;
};

class ContactMessage : public NxUserContactReport
{
public:
    explicit ContactMessage(PhysicsManager::CollisionQueue& queue) : m_Queue(queue) {}
    void onContactNotify(NxContactPair& pair, NxU32 events) override
    {
        // A reused record still holds an earlier pair's values, apart from its emptied contact
        // list, so the code below must write each of its other fields.
        CollisionRecord& record = m_Queue.Append();
        record.events = events;
        record.receivingSide = 0;
        Vector3f velocity[2];
        for (int i = 0; i < 2; ++i)
        {
            NxActor* actor = pair.actors[i];
            record.rigidbody[i] = actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
            record.collider[i] = FirstColliderOf(actor);
            record.rigidbodyID[i] = IDOf(record.rigidbody[i]);
            record.colliderID[i] = IDOf(record.collider[i]);
            // The velocities the two met with: read now, after the solver, they would be
            // the ones the contact left them.
            velocity[i] = actor != nullptr && actor->isDynamic() ? ToVector3(pair.velocitiesBeforeContacts[i])
                                                                 : Vector3f(0, 0, 0);
        }
        // With side 0 moving at (3, 0, 0) into a static side 1 this gives (3, 0, 0).
        // ViewFromReceivingSide negates it when side 0 is told, so that side sees the other
        // approach at (-3, 0, 0).
        record.relativeVelocity = velocity[0] - velocity[1];
        for (NxU32 i = 0; i < pair.nbPoints; ++i)
        {
            const NxContactPoint& point = pair.points[i];
            // The flag has to be tested first: a released shape can no longer be asked for its
            // userData.
            Collider* own = (point.flags & NX_CP_DELETED_SHAPE_0) ? nullptr : ColliderOf(point.shapes[0]);
            Collider* other = (point.flags & NX_CP_DELETED_SHAPE_1) ? nullptr : ColliderOf(point.shapes[1]);
            record.contacts.push_back(
                {own, other, ToVector3(point.point), ToVector3(point.normal), IDOf(own), IDOf(other)});
        }
    }

private:
    PhysicsManager::CollisionQueue& m_Queue;
};

class BrokenJointMessage : public NxUserNotify
{
public:
    explicit BrokenJointMessage(std::vector<JointBreakRecord>& queue) : m_Queue(queue) {}
    bool onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint) override
    {
        Joint* joint = static_cast<Joint*>(brokenJoint.userData);
        // The kit releases the broken joint once this answers.
        if (joint != nullptr)
            joint->ForgetBrokenKitJoint();
        // The record keeps no pointer to the kit's joint, which does not outlive this call for
        // long; the component is found again by its ID.
        m_Queue.push_back({breakingImpulse, IDOf(joint)});
        return true;
    }

private:
    std::vector<JointBreakRecord>& m_Queue;
};

const MessageIdentifier& TriggerMessageFor(uint32_t status)
{
    // The tests compare the whole value, so a status is expected to hold one flag. Anything other
    // than enter or leave is treated as a stay.
    if (status == NX_TRIGGER_ON_ENTER)
        return kTriggerEnter;
    if (status == NX_TRIGGER_ON_LEAVE)
        return kTriggerExit;
    return kTriggerStay;
}

// The joint component goes at once: it is never a script and nothing depends on it.
void DestroyBrokenJoint(Joint& joint)
{
    const int kRemoveComponentDeactivate = 2;
    GameObject& gameObject = joint.GetGameObject();
    // Copied now, because the joint itself may not be readable after the calls below.
    const int instanceID = joint.GetInstanceID();
    if (gameObject.IsActive())
        joint.Deactivate(kRemoveComponentDeactivate);
    // Deactivation can end in the joint being destroyed, so the ID is looked up before the joint
    // is touched again, and once more after WillDestroyComponent.
    if (Object::IDToPointerUnlocked(instanceID) != &joint)
        return;
    joint.WillDestroyComponent();
    if (Object::IDToPointerUnlocked(instanceID) != &joint)
        return;
    // The game object must drop its entry before the joint is destroyed, or it would keep a
    // dangling component; -1 means it has none.
    const int index = gameObject.GetComponentIndex(&joint);
    if (index != -1)
        gameObject.RemoveComponentAtIndex(index);
    DestroySingleObject(&joint);
}
}

// With count 2 and five records kept, this returns records[2] and count becomes 3; with count 5 it
// first adds a sixth. The reference holds until the next Append, since growth can move the
// records.
CollisionRecord& PhysicsManager::CollisionQueue::Append()
{
    // Records are reused with their contact lists, so a busy step allocates only to grow.
    if (count == records.size())
        records.emplace_back();
    CollisionRecord& record = records[count++];
    record.contacts.clear();
    return record;
}

void PhysicsManager::InstallEventReports()
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // Earlier reports are deleted before new ones are set. This also clears gReportsOwner, so the
    // owner has to be assigned last.
    RemoveEventReports();
    scene->setUserTriggerReport(new TriggerMessage(m_TriggerQueue));
    scene->setUserContactReport(new ContactMessage(m_CollisionQueue));
    scene->setUserNotify(new BrokenJointMessage(m_JointBreakQueue));
    gReportsOwner = this;
}

// Each report is fetched, detached from the scene and then deleted, so the scene never points to a
// deleted one. Whatever reports the scene holds are deleted, whichever manager installed them.
void PhysicsManager::RemoveEventReports()
{
    gReportsOwner = nullptr;
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    NxUserTriggerReport* trigger = scene->getUserTriggerReport();
    scene->setUserTriggerReport(nullptr);
    delete trigger;
    NxUserContactReport* contact = scene->getUserContactReport();
    scene->setUserContactReport(nullptr);
    delete contact;
    NxUserNotify* notify = scene->getUserNotify();
    scene->setUserNotify(nullptr);
    delete notify;
}

bool PhysicsManager::OwnsEventReports() const { return gReportsOwner == this; }

void PhysicsManager::DispatchEvents()
{
    // Triggers: the trigger hears the other collider; the other side hears the trigger,
    // at its rigidbody when it has one.
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i)
    {
        // A copy taken by index stays valid even if the queue grows while messages are being sent.
        const TriggerRecord record = m_TriggerQueue[i];
        Collider* trigger = StillAlive(record.triggerCollider, record.triggerID);
        Collider* other = StillAlive(record.otherCollider, record.otherID);
        if (trigger == nullptr || other == nullptr)
            continue;
        const MessageIdentifier& message = TriggerMessageFor(record.status);
        trigger->SendMessage(message, MessageData::Pointer(other, ClassID(Collider)));
        Component* receiver = other;
        if (record.otherBodyID != 0)
        {
            Object* body = Object::IDToPointerUnlocked(record.otherBodyID);
            // The body that was there at the time of the report is gone, so the second message is
            // dropped and not redirected to the collider. The trigger has already had its own.
            if (body == nullptr)
                continue;
            receiver = static_cast<Rigidbody*>(body);
        }
        receiver->SendMessage(message, MessageData::Pointer(trigger, ClassID(Collider)));
    }
    m_TriggerQueue.clear();

    // Collisions: each event, side 0 then side 1, each at its rigidbody or else its collider.
    static const struct
    {
        // Table order is delivery order. Events of 10 (2 + 8) send kCollisionEnter to side 0 and
        // side 1, then kCollisionStay to side 0 and side 1.
        uint32_t bit;
        const MessageIdentifier* message;
    } kCollisionMessages[] = {{NX_NOTIFY_ON_START_TOUCH, &kCollisionEnter},
                              {NX_NOTIFY_ON_END_TOUCH, &kCollisionExit},
                              {NX_NOTIFY_ON_TOUCH, &kCollisionStay}};
    for (size_t i = 0; i < m_CollisionQueue.count; ++i)
    {
        CollisionRecord& record = m_CollisionQueue.records[i];
        for (int side = 0; side < 2; ++side)
        {
            // Pointers are resolved once per record, before its first message; those that no
            // longer resolve reach the receivers as null.
            record.rigidbody[side] = StillAlive(record.rigidbody[side], record.rigidbodyID[side]);
            record.collider[side] = StillAlive(record.collider[side], record.colliderID[side]);
        }
        for (ContactPointRecord& point : record.contacts)
        {
            point.ownCollider = StillAlive(point.ownCollider, point.ownID);
            point.otherCollider = StillAlive(point.otherCollider, point.otherID);
        }
        for (const auto& entry : kCollisionMessages)
        {
            if ((record.events & entry.bit) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                Component* receiver = record.rigidbody[side] != nullptr ? static_cast<Component*>(record.rigidbody[side])
                                                                        : record.collider[side];
                if (receiver == nullptr)
                    continue;
                // Both sides get the same record, so the side must be set before each send for
                // ViewFromReceivingSide to pick the right one. A receiver must not keep the
                // pointer, as the record is reused.
                record.receivingSide = uint8_t(side);
                receiver->SendMessage(*entry.message, MessageData::Pointer(&record, kMessageDataCollision));
            }
        }
    }
    // Clearing drops the contacts but leaves the records and their allocated lists for later
    // steps.
    for (size_t i = 0; i < m_CollisionQueue.count; ++i)
        m_CollisionQueue.records[i].contacts.clear();
    m_CollisionQueue.count = 0;

    // Joint breaks: the joint's game object hears the impulse, then the joint is gone.
    for (size_t i = 0; i < m_JointBreakQueue.size(); ++i)
    {
        const JointBreakRecord record = m_JointBreakQueue[i];
        Joint* joint = static_cast<Joint*>(Object::IDToPointerUnlocked(record.jointID));
        // An inactive joint sends no message but is still destroyed below.
        if (joint != nullptr && joint->IsActive())
            joint->GetGameObject().SendMessage(kJointBreak, MessageData::Float(record.impulse));
        // A receiver of the message may have destroyed the joint, so the earlier pointer cannot be
        // used.
        joint = static_cast<Joint*>(Object::IDToPointerUnlocked(record.jointID));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // Immediate destruction is allowed just for this one joint; the flag is true again
            // before the next message goes out.
            SetDisallowImmediateDestruction(false);
            DestroyBrokenJoint(*joint);
            SetDisallowImmediateDestruction(true);
        }
    }
    m_JointBreakQueue.clear();
}
