/*
 * Keeps one set of registrations for each notification message, indexed by messageID, and calls
 * the matching ones when a sender posts. The constructor hands out those indices, so adding,
 * removing and posting need an identifier that it has numbered; FindRegistrations turns down the
 * others. Senders are matched by instance ID, with 0 standing for no sender, while receivers are
 * held as bare pointers, so a receiver has to be removed before it is destroyed.
 */
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>

NotificationManager::NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(true);
    m_Receivers.resize(sorted.size());
    // The map keeps one identifier per name, but the registry can hold several; walking the
    // registry gives them all the same index. With A, B and C in the map, B gets 1.
    for (MessageIdentifier::RegisteredMessages::Node& node : MessageIdentifier::GetRegisteredMessages())
    {
        MessageIdentifier& identifier = *node.GetData();
        MessageIdentifier::SortedMessages::const_iterator found = sorted.find(identifier.messageName);
        if (found != sorted.end())
            identifier.messageID = int(std::distance(sorted.cbegin(), found));
    }
}

NotificationManager::~NotificationManager() {}

NotificationManager::Registrations* NotificationManager::FindRegistrations(const MessageIdentifier& message)
{
    // The option is tested as well as the range, because an ordinary message's messageID says
    // nothing about a place in m_Receivers.
    if ((message.options & kUseNotificationManager) == 0 || message.messageID < 0 ||
        size_t(message.messageID) >= m_Receivers.size())
    {
        ErrorString(Format("The message %s is not delivered through the notification manager", message.messageName)
                        .c_str());
        return nullptr;
    }
    return &m_Receivers[message.messageID];
}

void NotificationManager::AddReceiver(const MessageIdentifier& message, NotificationCallback* callback,
                                      Object* receiver, Object* sender)
{
    Registrations* registrations = FindRegistrations(message);
    if (registrations == nullptr)
        return;
    Registration registration;
    registration.sender = sender != nullptr ? sender->GetInstanceID() : 0;
    registration.receiver = receiver;
    registration.callback = callback;
    registrations->insert(registration);
}

bool NotificationManager::RemoveReceiver(const MessageIdentifier& message, Object* receiver)
{
    Registrations* registrations = FindRegistrations(message);
    if (registrations == nullptr)
        return false;
    bool removed = false;
    // The set is ordered by sender, so the receiver can sit anywhere and the whole set is walked.
    // erase returns the next element, hence ++it only in the else branch.
    for (Registrations::iterator it = registrations->begin(); it != registrations->end();)
    {
        if (it->receiver == receiver)
        {
            it = registrations->erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* sender)
{
    Registrations* registrations = FindRegistrations(message);
    if (registrations == nullptr)
        return;
    // Only sender is filled in, since operator< compares nothing else.
    Registration key;
    key.sender = sender != nullptr ? sender->GetInstanceID() : 0;
    std::pair<Registrations::iterator, Registrations::iterator> range = registrations->equal_range(key);
    if (range.first == range.second)
        return;

    // Callbacks remove registrations (their own, usually all of them) while this runs:
    // take the list first, and before each call check that the registration still stands.
    std::vector<Registration> pending(range.first, range.second);
    for (size_t i = 0; i < pending.size(); ++i)
    {
        const Registration& registration = pending[i];
        bool stillRegistered = false;
        // Looked up again for each call, because a callback may have erased the elements the old
        // iterators pointed to. Registrations added meanwhile are not in pending and wait for the
        // next post.
        range = registrations->equal_range(key);
        for (Registrations::iterator it = range.first; it != range.second; ++it)
        {
            if (it->receiver == registration.receiver && it->callback == registration.callback)
            {
                stillRegistered = true;
                break;
            }
        }
        if (stillRegistered && registration.callback != nullptr)
            registration.callback(sender, registration.receiver);
    }
}

NotificationManager& GetNotificationManager() { return GetManagerFromContext<NotificationManager>(kNotificationManagerIndex); }
NotificationManager* GetNotificationManagerPtr()
{
    return GetManagerPtrFromContext<NotificationManager>(kNotificationManagerIndex);
}

IMPLEMENT_CLASS(NotificationManager)
