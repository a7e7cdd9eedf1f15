/*
 * Builds just enough of the runtime for a network manager to send script messages to a game
 * object, and turns what arrives into text that tests can compare. NetworkTestEnvironment
 * registers classes, then handlers, then creates the manager and the listening object; from there
 * a message passes through Record into Messages() and on to the Listener() callback if one is set.
 * These are statics shared by the whole process, so the environment resets them. The remaining
 * helpers are the two ends of a call with one integer: ServerIntArgument writes it and
 * RecordServerCall reads it back.
 */
#pragma once
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/StringUtility.h"

#include <string>
#include <vector>

// A component that records the networking messages its game object hears, as
// "OnPlayerConnected 1" (the name, then the value when there is one).
class NetworkMessageRecorder : public Component
{
public:
    // Registration, the message handlers and AddComponent all find the recorder by this number, so
    // no other registered class may share it.
    static constexpr int kClassID = 191;
    static constexpr int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "NetworkMessageRecorder"; }

    NetworkMessageRecorder(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }

    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    // Called with each recorded line as it arrives (the helper prints them).
    static void (*&Listener())(const std::string&)
    {
        // The accessor returns a reference to the pointer itself, so a caller installs a callback
        // by assigning to Listener().
        static void (*listener)(const std::string&) = nullptr;
        return listener;
    }

    static void Record(Object*, int messageIndex, MessageData& data)
    {
        std::string line = GetMessageHandler().GetMessageName(messageIndex);
        // A player connected message with the integer 1 becomes "OnPlayerConnected 1"; one without
        // an integer stays a bare name.
        if (data.type == kMessageDataInt)
            line += Format(" %d", data.GetData<int>());
        // The line is stored before the callback runs, so a callback that looks at Messages()
        // finds it there.
        Messages().push_back(line);
        if (Listener() != nullptr)
            Listener()(line);
    }

    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, ClassID(Component), "NetworkMessageRecorder", sizeof(NetworkMessageRecorder),
                              &ProduceObject<NetworkMessageRecorder>, false);
    }
};

// The classes of the networking floor and the recorder, the messages with the recorder's
// handlers, a network manager at the context, and one game object that records.
class NetworkTestEnvironment
{
public:
    NetworkTestEnvironment()
    {
        // The class registry outlives an environment, so a second one in the same process starts
        // by emptying it.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClassIDCallbacks(NetworkMessageRecorder::kClassID, &NetworkMessageRecorder::RegisterClass, nullptr,
                                 nullptr);
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        const MessageIdentifier* messages[] = {&kServerInitialized,  &kPlayerConnected,      &kConnectedToServer,
                                               &kPlayerDisconnected, &kDisconnectedFromServer, &kFailedToConnect,
                                               &kFailedToConnectToMasterServer, &kDisconnectedFromMasterServer,
                                               &kMasterServerEvent};
        // Handlers are registered with the type of value they expect: none for kConnectedToServer,
        // an integer for the others. The table is built after this loop so that it includes them.
        for (const MessageIdentifier* message : messages)
            RegisterMessageHandler(NetworkMessageRecorder::kClassID, *message, &NetworkMessageRecorder::Record,
                                   message == &kConnectedToServer ? 0 : kMessageDataInt);
        GameObject::BuildMessageHandlerTable();
        NetworkMessageRecorder::Messages().clear();

        manager = static_cast<NetworkManager*>(Object::CreateByClassID(ClassID(NetworkManager)));
        // The manager goes into the global table because runtime code looks managers up there, not
        // through this object.
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = manager;
        listener = CreateGameObject("listener", "Transform", nullptr);
        std::string error;
        AddComponent(*listener, NetworkMessageRecorder::kClassID, nullptr, &error);
    }

    ~NetworkTestEnvironment()
    {
        if (listener != nullptr)
            DestroyObjectImmediateChecked(listener);
        // The slot is emptied before the manager is destroyed, so a lookup during destruction
        // cannot return a dying object.
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = nullptr;
        DestroySingleObject(manager);
        NetworkMessageRecorder::Messages().clear();
        NetworkMessageRecorder::Listener() = nullptr;
        GameObject::BuildMessageHandlerTable();
    }

    NetworkManager* manager = nullptr;
    GameObject* listener = nullptr;
};

// A call's one int argument as the server writes it.
class ServerIntArgument : public RPCArguments
{
public:
    explicit ServerIntArgument(int32_t value) : m_Value(value) {}
    bool Pack(NetworkView&, const char*, BitStream& stream) override
    {
        // Written as a 32-bit value, which is the type RecordServerCall reads; the two must change
        // together.
        stream.Write(m_Value);
        return true;
    }
    int32_t m_Value;
};

// The calls the server ran, as "rpc Hit 5 from 1" (the invoker RecordServerCall writes them).
inline std::vector<std::string>& ServerCalls()
{
    // NetworkTestEnvironment does not clear this list, so calls stay until a user of it does.
    static std::vector<std::string> calls;
    return calls;
}

inline bool RecordServerCall(NetworkView&, const char* name, BitStream& arguments, const NetworkMessageInfo& info)
{
    int32_t value = 0;
    // A stream too short for the integer makes the read fail; the call is then refused and leaves
    // no line.
    if (!arguments.Read(value))
        return false;
    ServerCalls().push_back(Format("rpc %s %d from %d", name, value, info.sender));
    return true;
}
