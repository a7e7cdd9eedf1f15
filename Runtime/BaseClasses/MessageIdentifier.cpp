/*
 * Keeps the process-wide list of message identifiers and defines the built-in ones. The public
 * constructor links each identifier into the list through a node it carries itself, while copies
 * and identifiers made by Unregistered stay out. GetSortedMessages reduces the list to one
 * identifier per name and logs definitions that disagree; MessageHandler takes its numbering from
 * that result. The definitions at the end do their registering as static initialisers, so they
 * must have run before the messages are numbered.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Made by the first registration, which may come from any static initialiser; a
// constant-initialised pointer is ready before all of them.
MessageIdentifier::RegisteredMessages* gRegisteredMessages = nullptr;

// Compares by content, as equal literals may have different addresses. Null equals only null, so a
// missing name differs from an empty one, and strcmp never sees a null pointer.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
}

MessageIdentifier::MessageIdentifier(const char* name, int parameterClass, int messageOptions,
                                     const char* scriptParameter)
    : messageName(name),
      scriptParameterName(scriptParameter),
      messageID(-1),
      parameterClassID(parameterClass),
      options(messageOptions),
      m_RegistryNode(this)
{
    // The node leads back to this very object, so the list sees later changes to it, such as the
    // messageID that replaces -1 when messages are numbered.
    GetRegisteredMessages().push_back(m_RegistryNode);
}

// The tag selects this overload, which differs from the public constructor only in leaving the
// list alone.
MessageIdentifier::MessageIdentifier(UnregisteredTag, const char* name, int parameterClass, int messageOptions,
                                     const char* scriptParameter)
    : messageName(name),
      scriptParameterName(scriptParameter),
      messageID(-1),
      parameterClassID(parameterClass),
      options(messageOptions),
      m_RegistryNode(this)
{
}

MessageIdentifier MessageIdentifier::Unregistered(const char* name, int parameterClass, int messageOptions,
                                                  const char* scriptParameter)
{
    return MessageIdentifier(UnregisteredTag(), name, parameterClass, messageOptions, scriptParameter);
}

// The node is made afresh for the copy and not linked. If copies registered themselves, the ones
// MessageHandler keeps in its vector would turn up in the list as further definitions of the same
// names. The texts are shared by pointer, so they must outlive the copies too.
MessageIdentifier::MessageIdentifier(const MessageIdentifier& other)
    : messageName(other.messageName),
      scriptParameterName(other.scriptParameterName),
      messageID(other.messageID),
      parameterClassID(other.parameterClassID),
      options(other.options),
      m_RegistryNode(this)
{
}

// Copies all but the node: whether the target is registered depends on how it was constructed, not
// on what is assigned to it.
MessageIdentifier& MessageIdentifier::operator=(const MessageIdentifier& other)
{
    messageName = other.messageName;
    scriptParameterName = other.scriptParameterName;
    messageID = other.messageID;
    parameterClassID = other.parameterClassID;
    options = other.options;
    return *this;
}

MessageIdentifier::RegisteredMessages& MessageIdentifier::GetRegisteredMessages()
{
    // Creating the list on demand lets an identifier in any translation unit register, whichever
    // unit is initialised first.
    if (gRegisteredMessages == nullptr)
        gRegisteredMessages = new RegisteredMessages();
    return *gRegisteredMessages;
}

void MessageIdentifier::CleanupRegisteredMessages()
{
    // The list lets go of its members as it goes.
    delete gRegisteredMessages;
    // With the pointer back at null, a later call of GetRegisteredMessages starts a new, empty
    // list instead of using the deleted one.
    gRegisteredMessages = nullptr;
}

// The map points at the registered identifiers themselves, so it must not be used after they are
// gone.
MessageIdentifier::SortedMessages MessageIdentifier::GetSortedMessages(bool notificationMessages)
{
    SortedMessages sorted;
    for (RegisteredMessages::Node& node : GetRegisteredMessages())
    {
        MessageIdentifier* identifier = node.GetData();
        // Keeps one side of the split: with false, messages of the notification manager are
        // skipped; with true, they alone remain.
        if (((identifier->options & kUseNotificationManager) != 0) != notificationMessages)
            continue;

        // An insertion under a name already present changes nothing, so the definition registered
        // first stands for the name.
        std::pair<SortedMessages::iterator, bool> inserted = sorted.insert(
            SortedMessages::value_type(identifier->messageName, identifier));
        if (inserted.second)
            continue;

        // Only a repeated name gets this far. Differences are logged but nothing is corrected: if
        // the first definition carries an int and the second a float, the int stays.
        const MessageIdentifier& first = *inserted.first->second;
        const std::string name = identifier->messageName;
        const std::string conflict = "There are conflicting definitions of the message: " + name +
                                     ". The parameter of one message has to be the same across all definitions of "
                                     "that message.";
        if (first.parameterClassID != identifier->parameterClassID)
            ErrorString(conflict.c_str());
        // Tested apart from the parameter class, so a duplicate that differs in both logs the
        // conflict twice.
        if (!SameText(first.scriptParameterName, identifier->scriptParameterName))
            ErrorString(conflict.c_str());
        // Definitions that differ in kUseNotificationManager never meet here, because the filter
        // above has already separated them.
        if (first.options != identifier->options)
            ErrorString(("There are conflicting options of the message: " + name).c_str());
    }
    return sorted;
}

// --- The built-in messages ---------------------------------------------------------------
// Defined in one translation unit, so they register in this order.

MessageIdentifier kTriggerEnter("OnTriggerEnter", ClassID_Collider, kSendToScripts);
MessageIdentifier kTriggerExit("OnTriggerExit", ClassID_Collider, kSendToScripts);
MessageIdentifier kTriggerStay("OnTriggerStay", ClassID_Collider, kSendToScripts);
// The kMessageData values share the parameterClassID field with real class IDs and are compared
// with a handler's declared class in the same way.
MessageIdentifier kCollisionEnter("OnCollisionEnter", kMessageDataCollision, kSendToScripts);
MessageIdentifier kCollisionExit("OnCollisionExit", kMessageDataCollision, kSendToScripts);
MessageIdentifier kCollisionStay("OnCollisionStay", kMessageDataCollision, kSendToScripts);
MessageIdentifier kJointBreak("OnJointBreak", kMessageDataFloat, kSendToScripts);
MessageIdentifier kTransformChanged("OnTransformChanged", kMessageDataInt);
MessageIdentifier kParticleCollision("OnParticleCollision", ClassID_GameObject, kSendToScripts);
MessageIdentifier kDidModifyMeshValidity("OnDidModifyMeshValidity");
MessageIdentifier kDidModifyMeshDelete("OnDidModifyMeshDelete");
MessageIdentifier kDidModifyMeshBounds("OnDidModifyMeshBounds");
MessageIdentifier kDidModifyMesh("OnDidModifyMesh");
MessageIdentifier kLayersChanged("OnLayersChanged");
// The flag keeps this message out of MessageHandler's numbering, so it is not sent by index like
// its neighbours.
MessageIdentifier kDestroyedComponent("OnDestroyedComponent", 0, kUseNotificationManager);
MessageIdentifier kDidAddComponent("OnDidAddComponent", ClassID_Component);
MessageIdentifier kBecameVisible("OnBecameVisible", 0, kSendToScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", 0, kSendToScripts);
// For this message and the next three, kDontSendToDisabled makes SendsToDisabledScripts answer
// false.
MessageIdentifier kWillRenderObject("OnWillRenderObject", 0, kSendToScripts | kDontSendToDisabled);
MessageIdentifier kPreCull("OnPreCull", 0, kSendToScripts | kDontSendToDisabled);
MessageIdentifier kPostRender("OnPostRender", 0, kSendToScripts | kDontSendToDisabled);
MessageIdentifier kPreRender("OnPreRender", 0, kSendToScripts | kDontSendToDisabled);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", kMessageDataControllerHit, kSendToScripts);
// Indices follow the names, not this order: with just these messages registered, this one gets
// index 0, since "F" sorts before "O" and "S".
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider");
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kMessageDataInt, kSendToScripts);
// The data is declared as an int, and the last argument adds a script type name. Another
// definition of this message must give the same name, or a conflict is logged.
MessageIdentifier kServerInitialized("OnServerInitialized", kMessageDataInt, kSendToScripts, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", kMessageDataInt, kSendToScripts, "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", 0, kSendToScripts);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", kMessageDataInt, kSendToScripts, "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", kMessageDataInt, kSendToScripts,
                                          "NetworkDisconnection");
MessageIdentifier kFailedToConnect("OnFailedToConnect", kMessageDataInt, kSendToScripts, "NetworkConnectionError");
MessageIdentifier kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageDataInt, kSendToScripts,
                                                 "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageDataInt, kSendToScripts,
                                                "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", kMessageDataInt, kSendToScripts, "MasterServerEvent");
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", kMessageDataInt, kSendToScripts);
MessageIdentifier kApplicationPause("OnApplicationPause", kMessageDataBool, kSendToScripts);
MessageIdentifier kApplicationFocus("OnApplicationFocus", kMessageDataBool, kSendToScripts);
MessageIdentifier kApplicationQuit("OnApplicationQuit", 0, kSendToScripts);
MessageIdentifier kTerrainChanged("OnTerrainChanged", kMessageDataInt, kSendToScripts, "TerrainChangedFlags");
// Sorts before "ShiftLightmapIndex", since "Se" comes before "Sh". Adding a message shifts the
// index of each name after it, so an index holds only for the numbering that produced it.
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kMessageDataInt, kSendToScripts);
