#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <set>
#include <vector>

class MessageIdentifier;

// Delivers the messages that are about one particular object ("OnDestroyedComponent")
// to those that registered interest in that object, outside the per-class tables.
class NotificationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NotificationManager, GlobalGameManager)
public:
    // Called with the posting object and the registered receiver.
    typedef void NotificationCallback(Object* sender, Object* receiver);

    // Numbers the notification messages by their place in byte-wise name order.
    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Registers the callback for the message posted by that sender (null: posts without
    // a sender). Registering twice gives two registrations.
    void AddReceiver(const MessageIdentifier& message, NotificationCallback* callback, Object* receiver,
                     Object* sender);
    // Removes every registration of the receiver for the message; false when it had none.
    bool RemoveReceiver(const MessageIdentifier& message, Object* receiver);
    // Calls every registration for the sender, in registration order. Callbacks may add
    // and remove registrations meanwhile; one removed before its turn is not called.
    void PostNotification(const MessageIdentifier& message, Object* sender);

protected:
    ~NotificationManager() override;

private:
    struct Registration
    {
        SInt32 sender;
        Object* receiver;
        NotificationCallback* callback;
        bool operator<(const Registration& other) const { return sender < other.sender; }
    };
    // Ordered by sender; equal senders keep their insertion order.
    typedef std::multiset<Registration> Registrations;

    Registrations* FindRegistrations(const MessageIdentifier& message);

    std::vector<Registrations> m_Receivers;
};

NotificationManager& GetNotificationManager();
NotificationManager* GetNotificationManagerPtr();
