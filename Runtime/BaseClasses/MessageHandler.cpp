/*
 * Sends messages to handlers through one table per class, and works out beforehand which class
 * handles which message. InitializeMessageIdentifiers has to run first: it gives the registered
 * identifiers the indices under which handlers are entered in the forwarders. Initialize then
 * takes those forwarders over and condenses them into the bit matrix, which it sizes from the
 * numbering. A send goes by class ID to a forwarder and by message index to a handler, where an
 * explicit handler wins over the all-messages one.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>

// --- MessageForwarder ---------------------------------------------------------------------

void MessageForwarder::GrowTo(size_t size)
{
    // Both tables grow to the same size and never shrink, so an index inside one is inside the
    // other. New slots mean "no handler" and "any parameter".
    if (m_Callbacks.size() < size)
        m_Callbacks.resize(size, nullptr);
    if (m_ParameterClassIDs.size() < size)
        m_ParameterClassIDs.resize(size, 0);
}

void MessageForwarder::RegisterMessageCallback(int messageIndex, MessageCallback* callback, int parameterClassID)
{
    // An identifier's messageID is -1 until the numbering has run, so registering too early ends
    // here. Unchecked, size_t(-1) + 1 would wrap to 0, nothing would grow and the write would miss
    // the table.
    if (messageIndex < 0)
    {
        ErrorString("A handler cannot be registered for a message that has no index");
        return;
    }
    GrowTo(size_t(messageIndex) + 1);
    // A second registration for the same index replaces the first.
    m_Callbacks[messageIndex] = callback;
    m_ParameterClassIDs[messageIndex] = parameterClassID;
}

void MessageForwarder::RegisterAllMessagesCallback(MessageCallback* callback, CanHandleMessageCallback* willHandle)
{
    m_AllMessagesCallback = callback;
    m_WillHandleCallback = willHandle;
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    // Growing to the larger size makes each base index valid here and keeps this class's own
    // entries beyond the base's end.
    GrowTo(std::max(m_Callbacks.size(), base.m_Callbacks.size()));
    for (size_t i = 0; i < base.m_Callbacks.size(); ++i)
    {
        if (m_Callbacks[i] == nullptr)
        {
            // Handler and declared class move as a pair. If the base has already merged its own
            // base, the inherited handlers come along too.
            m_Callbacks[i] = base.m_Callbacks[i];
            m_ParameterClassIDs[i] = base.m_ParameterClassIDs[i];
        }
    }
    if (m_AllMessagesCallback == nullptr)
    {
        m_AllMessagesCallback = base.m_AllMessagesCallback;
        m_WillHandleCallback = base.m_WillHandleCallback;
    }
}

bool MessageForwarder::HasMessageCallback(const MessageIdentifier& identifier) const
{
    if (GetMessageCallback(identifier.messageID) != nullptr)
        return true;
    // The all-messages handler counts for script messages only, so an engine message needs an
    // explicit handler.
    return m_AllMessagesCallback != nullptr && (identifier.options & kSendToScripts) != 0;
}

bool MessageForwarder::WillHandleMessage(Object* receiver, const MessageIdentifier& identifier) const
{
    if (GetMessageCallback(identifier.messageID) != nullptr)
        return true;
    if (m_AllMessagesCallback == nullptr || (identifier.options & kSendToScripts) == 0)
        return false;
    // Without a check the all-messages handler is taken to accept each script message.
    if (m_WillHandleCallback == nullptr)
        return true;
    MessageData empty;
    return m_WillHandleCallback(receiver, identifier.messageID, empty);
}

void MessageForwarder::HandleMessage(Object* receiver, int messageIndex, MessageData& data) const
{
    // The message's options are not looked at here; the kSendToScripts test is made in
    // HasMessageCallback and WillHandleMessage.
    if (MessageCallback* callback = GetMessageCallback(messageIndex))
        callback(receiver, messageIndex, data);
    else if (m_AllMessagesCallback != nullptr)
        m_AllMessagesCallback(receiver, messageIndex, data);
}

int MessageForwarder::GetParameterClassID(int messageIndex) const
{
    if (messageIndex < 0 || size_t(messageIndex) >= m_ParameterClassIDs.size())
        return 0;
    return m_ParameterClassIDs[messageIndex];
}

// --- MessageHandler -------------------------------------------------------------------------

void MessageHandler::InitializeMessageIdentifiers()
{
    MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);

    m_MessageIDs.clear();
    m_MessageNameToIndex.clear();
    m_MessageIDs.reserve(sorted.size());
    int counter = 0;
    for (MessageIdentifier::SortedMessages::const_iterator it = sorted.begin(); it != sorted.end(); ++it, ++counter)
    {
        m_MessageNameToIndex[it->first] = counter;
        // The table holds copies, and the number is set on the copy. The registered originals get
        // theirs in the loop below.
        m_MessageIDs.push_back(*it->second);
        m_MessageIDs.back().messageID = counter;
    }

    // Every definition of a name gets its index, the duplicates that lost included.
    for (MessageIdentifier::RegisteredMessages::Node& node : MessageIdentifier::GetRegisteredMessages())
    {
        MessageIdentifier& identifier = *node.GetData();
        std::map<std::string, int>::const_iterator found = m_MessageNameToIndex.find(identifier.messageName);
        if (found != m_MessageNameToIndex.end())
            identifier.messageID = found->second;
    }
}

void MessageHandler::Initialize(MessageForwarders& forwarders)
{
    // The swap avoids copying the tables; the caller's vector is left with what m_Forwarder held
    // before.
    m_Forwarder.swap(forwarders);
    m_ClassCount = int(m_Forwarder.size());
    m_MessageCount = int(m_MessageIDs.size());

    const size_t bits = size_t(m_ClassCount) * size_t(m_MessageCount);
    // Rounds up to whole words and clears them: 50 classes and 3 messages need 150 bits, so 181 /
    // 32 = 5 words.
    m_SupportedMessages.assign((bits + 31) / 32, 0u);

    for (int c = 0; c < m_ClassCount; ++c)
    {
        const MessageForwarder& forwarder = m_Forwarder[c];
        for (int j = 0; j < m_MessageCount; ++j)
        {
            const MessageIdentifier& message = m_MessageIDs[j];
            bool handled = forwarder.HasMessageCallback(message);
            if (!handled)
                continue;
            // An index served by the all-messages handler alone reads 0 here, as GrowTo left it or
            // as it lies beyond the table, and so passes the comparison.
            const int declared = forwarder.GetParameterClassID(j);
            if (declared != 0 && declared != message.parameterClassID)
            {
                ErrorString(Format("The message: %s in the class with classID: %d uses a parameter type that is "
                                   "different from the message's parameter type: %d != %d.",
                                   message.messageName, c, declared, message.parameterClassID)
                                .c_str());
                continue;
            }
            // Must match the formula in HasMessageCallback. With 50 classes, class 7 and message 2
            // give bit 107, which is bit 11 of word 3.
            const size_t bit = size_t(c) + size_t(j) * size_t(m_ClassCount);
            m_SupportedMessages[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

void MessageHandler::HandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const
{
    // As unsigned, a negative ID becomes a huge one, so one comparison rejects both ends. The
    // message index is bounded by the forwarder's own look-up.
    if (uint32_t(classID) >= uint32_t(m_ClassCount))
        return;
    m_Forwarder[classID].HandleMessage(receiver, messageIndex, data);
}

bool MessageHandler::WillHandleMessage(Object* receiver, int classID, int messageIndex) const
{
    if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageIndex) >= uint32_t(m_MessageCount))
        return false;
    return m_Forwarder[classID].WillHandleMessage(receiver, m_MessageIDs[messageIndex]);
}

MessageIdentifier MessageHandler::GetMessageIdentifier(int messageIndex) const
{
    // Bounded by the numbering itself and not by m_MessageCount, which stays 0 until Initialize;
    // names and parameters can thus be asked for in between.
    if (uint32_t(messageIndex) >= uint32_t(m_MessageIDs.size()))
        return MessageIdentifier::Unregistered("");
    return m_MessageIDs[messageIndex];
}

const char* MessageHandler::GetMessageName(int messageIndex) const
{
    if (uint32_t(messageIndex) >= uint32_t(m_MessageIDs.size()))
        return "";
    return m_MessageIDs[messageIndex].messageName;
}

int MessageHandler::GetMessageParameterClassID(int messageIndex) const
{
    if (uint32_t(messageIndex) >= uint32_t(m_MessageIDs.size()))
        return 0;
    return m_MessageIDs[messageIndex].parameterClassID;
}

int MessageHandler::MessageNameToIndex(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_MessageNameToIndex.find(name);
    return found != m_MessageNameToIndex.end() ? found->second : -1;
}
