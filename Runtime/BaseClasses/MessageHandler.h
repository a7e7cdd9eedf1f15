#pragma once
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;

// A handler is called with the receiving component, the message index and the data.
typedef void MessageCallback(Object* receiver, int messageIndex, MessageData& data);
// Asks a receiver whether its all-messages handler will act on a message; called with
// empty data.
typedef bool CanHandleMessageCallback(Object* receiver, int messageIndex, MessageData& data);

// The handler table of one class: explicit handlers by message index, and one handler
// for every script message (option kSendToScripts) with its check.
class MessageForwarder
{
public:
    MessageForwarder() : m_AllMessagesCallback(nullptr), m_WillHandleCallback(nullptr) {}

    void RegisterMessageCallback(int messageIndex, MessageCallback* callback, int parameterClassID);
    void RegisterAllMessagesCallback(MessageCallback* callback, CanHandleMessageCallback* willHandle);
    // Every index without a handler of its own takes the base's handler and declared
    // parameter class; without an all-messages handler, the base's comes with its check.
    void AddBaseMessages(const MessageForwarder& base);

    bool HasMessageCallback(const MessageIdentifier& identifier) const;
    bool WillHandleMessage(Object* receiver, const MessageIdentifier& identifier) const;
    void HandleMessage(Object* receiver, int messageIndex, MessageData& data) const;
    // The data class declared for the message; 0 (any) beyond the table.
    int GetParameterClassID(int messageIndex) const;

    MessageCallback* GetMessageCallback(int messageIndex) const
    {
        return messageIndex >= 0 && size_t(messageIndex) < m_Callbacks.size() ? m_Callbacks[messageIndex] : nullptr;
    }
    MessageCallback* GetAllMessagesCallback() const { return m_AllMessagesCallback; }

private:
    void GrowTo(size_t size);

    std::vector<MessageCallback*> m_Callbacks;
    std::vector<int> m_ParameterClassIDs;
    MessageCallback* m_AllMessagesCallback;
    CanHandleMessageCallback* m_WillHandleCallback;
};

typedef std::vector<MessageForwarder> MessageForwarders;

// Numbers the messages and answers, with one bit per (class, message), whether objects
// of a class handle a message. Built once at start-up; read-only afterwards.
class MessageHandler
{
public:
    MessageHandler() : m_ClassCount(0), m_MessageCount(0) {}

    // Numbers every registered message without kUseNotificationManager by its place in
    // byte-wise name order.
    void InitializeMessageIdentifiers();
    // Takes the per-class forwarders and fills the bit matrix. A class whose declared
    // parameter class differs from the message's is logged and does not handle it.
    void Initialize(MessageForwarders& forwarders);

    // The one bit lookup behind every send. Messages outside the numbering (those of the
    // notification manager among them) and classes outside the table answer false.
    bool HasMessageCallback(int classID, int messageIndex) const
    {
        if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageIndex) >= uint32_t(m_MessageCount))
            return false;
        size_t bit = size_t(classID) + size_t(messageIndex) * size_t(m_ClassCount);
        return (m_SupportedMessages[bit >> 5] >> (bit & 31)) & 1;
    }
    void HandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const;
    bool WillHandleMessage(Object* receiver, int classID, int messageIndex) const;

    // Whether a disabled script behaviour still receives the message (no kDontSendToDisabled).
    bool SendsToDisabledScripts(int messageIndex) const
    {
        return uint32_t(messageIndex) < uint32_t(m_MessageIDs.size()) &&
               (m_MessageIDs[messageIndex].options & kDontSendToDisabled) == 0;
    }

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    // A copy of the numbered identifier; an index outside the numbering gives an
    // identifier named "" that carries nothing.
    MessageIdentifier GetMessageIdentifier(int messageIndex) const;
    const char* GetMessageName(int messageIndex) const;
    int GetMessageParameterClassID(int messageIndex) const;
    // The index of a numbered message, or -1.
    int MessageNameToIndex(const std::string& name) const;

private:
    std::vector<uint32_t> m_SupportedMessages;
    MessageForwarders m_Forwarder;
    int m_ClassCount;
    int m_MessageCount;
    std::vector<MessageIdentifier> m_MessageIDs;
    std::map<std::string, int> m_MessageNameToIndex;
};
