#pragma once
#include "Runtime/Utilities/LinkedList.h"

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

class Object;

// Class IDs of message data that is not an object.
enum MessageDataPseudoClassID
{
    kMessageDataInt = 100000,
    kMessageDataBool = 100001,
    kMessageDataFloat = 100002,
    kMessageDataControllerHit = 100003,
    kMessageDataCollision = 100004
};

// What a message carries: the class ID of the object passed (or a pseudo class ID
// above, or 0 for nothing) and the value. The value is pointer-sized: it holds the
// int, the bool, the float's bits, or a pointer to the object or record.
struct MessageData
{
    int type = 0;
    intptr_t data = 0;

    MessageData() {}
    MessageData(int dataType, intptr_t value) : type(dataType), data(value) {}

    static MessageData Int(int value) { return MessageData(kMessageDataInt, intptr_t(value)); }
    static MessageData Bool(bool value) { return MessageData(kMessageDataBool, value ? 1 : 0); }
    static MessageData Float(float value) { return MessageData(kMessageDataFloat, intptr_t(std::bit_cast<uint32_t>(value))); }
    // An object, or a record such as a collision, with the class ID it is passed as.
    static MessageData Pointer(const void* value, int classID)
    {
        return MessageData(classID, reinterpret_cast<intptr_t>(value));
    }

    // The value read as T: an integer, bool, float or pointer type.
    template<class T>
    T GetData() const
    {
        if constexpr (std::is_same_v<T, bool>)
            return data != 0;
        else if constexpr (std::is_same_v<T, float>)
            return std::bit_cast<float>(uint32_t(data));
        else if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(data);
        else
            return T(data);
    }
};

// Bits of MessageIdentifier::options.
enum MessageOptions
{
    // Delivered to script behaviours.
    kSendToScripts = 1 << 0,
    // Numbered and delivered by the notification manager, outside the handler tables.
    kUseNotificationManager = 1 << 1,
    // Not delivered to a script behaviour that is disabled.
    kDontSendToDisabled = 1 << 2
};

// A named message. Every identifier made with the main constructor joins the global
// registry (in construction order) and leaves it when destroyed; the engine's own are
// static. Copies are plain values outside the registry.
class MessageIdentifier
{
public:
    MessageIdentifier(const char* name, int parameterClassID = 0, int options = 0,
                      const char* scriptParameterName = nullptr);
    MessageIdentifier(const MessageIdentifier& other);
    MessageIdentifier& operator=(const MessageIdentifier& other);
    ~MessageIdentifier() = default;

    // A value that does not join the registry.
    static MessageIdentifier Unregistered(const char* name, int parameterClassID = 0, int options = 0,
                                          const char* scriptParameterName = nullptr);

    typedef List<MessageIdentifier> RegisteredMessages;
    typedef std::map<std::string, MessageIdentifier*> SortedMessages;

    // The registry; empty (never null) before the first registration.
    static RegisteredMessages& GetRegisteredMessages();
    // Name -> identifier, in byte-wise name order, of the registered identifiers whose
    // kUseNotificationManager option equals the flag. Conflicting definitions of a
    // name are logged; the first one stays.
    static SortedMessages GetSortedMessages(bool notificationMessages);
    // Forgets the registry at shutdown; the identifiers themselves stay as they are.
    static void CleanupRegisteredMessages();

    const char* messageName;
    // The managed type in which scripts receive the data; null for the plain kinds.
    const char* scriptParameterName;
    // The message's index; -1 until numbered.
    int messageID;
    // Class ID or pseudo class ID of the data; 0 = the message carries no data.
    int parameterClassID;
    int options;

private:
    struct UnregisteredTag
    {
    };
    MessageIdentifier(UnregisteredTag, const char* name, int parameterClassID, int options,
                      const char* scriptParameterName);

    ListNode<MessageIdentifier> m_RegistryNode;
};

// The engine's built-in messages, in registry order.
extern MessageIdentifier kTriggerEnter;
extern MessageIdentifier kTriggerExit;
extern MessageIdentifier kTriggerStay;
extern MessageIdentifier kCollisionEnter;
extern MessageIdentifier kCollisionExit;
extern MessageIdentifier kCollisionStay;
extern MessageIdentifier kJointBreak;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kParticleCollision;
extern MessageIdentifier kDidModifyMeshValidity;
extern MessageIdentifier kDidModifyMeshDelete;
extern MessageIdentifier kDidModifyMeshBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kDestroyedComponent;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kWillRenderObject;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kFailedToConnect;
extern MessageIdentifier kFailedToConnectToMasterServer;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kApplicationPause;
extern MessageIdentifier kApplicationFocus;
extern MessageIdentifier kApplicationQuit;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
