/*
 * Turns a prefab reference into a flat record (group, asset GUID, component index, pose, view IDs)
 * and turns such a record back into a live object. Instantiate finds the asset in m_PrefabToAsset,
 * allocates the view IDs, sends the record and then builds its own clone by reading the same
 * stream through InstantiateFromStream. A remote call enters at RPCNetworkInstantiate, which
 * checks sender and record, clones through that same function and then relays and buffers the
 * call. Both directions depend on the two asset maps, which SetPrefabAsset fills as a pair.
 */
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/RakPeerInterface.h"

// Network instantiation: a prefab's clone made on every peer with the same view IDs for
// the same views, announced by one buffered engine call.

namespace
{
// Shared by the whole process. While it is null, clones are still made and their views numbered,
// but no script is told.
NetworkInstantiateNotifier g_InstantiateNotifier = nullptr;

// Says that the record means the game object itself and not one of its components, so a
// component's index has to stay below it.
constexpr uint8_t kGameObjectIndex = 255;
// Every view ID takes at least 16 bits.
constexpr uint32_t kShortestViewIDBits = 16;

// The network views of a hierarchy: each game object's components in order, then its
// children depth first.
std::vector<NetworkView*> ViewsInHierarchy(GameObject& root)
{
    std::vector<Object*> objects;
    // The order of this walk is part of the protocol: the sender's IDs and the receiver's views
    // are matched by position alone, so peers that walk differently would give one ID to different
    // views.
    CollectHierarchyObjects(root.QueryComponent<Transform>(), objects);
    std::vector<NetworkView*> views;
    for (Object* object : objects)
        if (NetworkView* view = dynamic_pptr_cast<NetworkView>(object))
            views.push_back(view);
    return views;
}

struct InstantiateRecord
{
    int32_t group = 0;
    int32_t guid[4] = {};
    char componentIndex = char(kGameObjectIndex);
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    std::vector<NetworkViewID> viewIDs;
};

// False when the record is cut short or claims more view IDs than its bits can hold.
bool SerializeRecord(BitStream& stream, InstantiateRecord& record, bool reading)
{
    // One function writes and reads, which keeps both field orders the same. The group has to stay
    // first, because RPCNetworkInstantiate reads it alone before it parses the rest.
    DeltaStatePacker packer(stream, nullptr, 0, nullptr, reading);
    packer.Serialize(record.group);
    for (int32_t& word : record.guid)
        packer.Serialize(word);
    packer.Serialize(record.componentIndex);
    packer.Serialize(record.position, 0.0f);
    packer.Serialize(record.rotation, 0.0f);
    int32_t count = int32_t(record.viewIDs.size());
    packer.Serialize(count);
    if (reading)
    {
        // Checked before the resize, so a false count cannot ask for a huge list. A count of 3
        // needs at least 48 bits and is refused with 40 left. The product is taken in 64 bits
        // because 0x10000000 * 16 would wrap to 0 in 32.
        if (!packer.IsReadOk() || count < 0 ||
            uint64_t(uint32_t(count)) * kShortestViewIDBits > stream.GetNumberOfUnreadBits())
            return false;
        record.viewIDs.resize(size_t(count));
    }
    for (NetworkViewID& id : record.viewIDs)
        packer.Serialize(id);
    // The count check allowed for the shortest IDs, so longer ones can still run out of bits here.
    // Writing reports success.
    return !reading || packer.IsReadOk();
}
}

void SetNetworkInstantiateNotifier(NetworkInstantiateNotifier notifier)
{
    g_InstantiateNotifier = notifier;
}

void NetworkManager::SetPrefabAsset(const GUID& guid, GameObject* prefab)
{
    NetworkAssetGUID key;
    key.guid = guid;
    m_AssetToPrefab[key] = PPtr<GameObject>(prefab);
    // A null prefab is entered under instance ID 0.
    m_PrefabToAsset[prefab != nullptr ? prefab->GetInstanceID() : 0] = key;
}

Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        NetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* gameObject = dynamic_pptr_cast<GameObject>(&prefab);
    Component* component = dynamic_pptr_cast<Component>(&prefab);
    if (component != nullptr)
        gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        NetworkError("The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // The lookup goes by instance ID, so a copy of the prefab, which has an ID of its own, is
    // refused even though it looks the same.
    const auto asset = m_PrefabToAsset.find(gameObject->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError("The object %s must be a prefab in the project view.", gameObject->GetName());
        return nullptr;
    }
    InstantiateRecord record;
    record.group = group;
    for (int i = 0; i < 4; ++i)
        record.guid[i] = int32_t(asset->second.guid.data[i]);
    if (component != nullptr)
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (gameObject->GetComponentPtrAtIndex(i) == component)
                record.componentIndex = char(i);
    }
    record.position = position;
    record.rotation = rotation;
    // One ID is drawn for each view in the prefab, in walk order: a prefab with three views sends
    // three IDs.
    const size_t views = ViewsInHierarchy(*gameObject).size();
    for (size_t i = 0; i < views; ++i)
        record.viewIDs.push_back(AllocateViewID());

    BitStream stream;
    SerializeRecord(stream, record, false);
    SendRPC(kRPCNetworkInstantiate, kRPCModeAll | kRPCModeBuffered, stream,
            record.viewIDs.empty() ? NetworkViewID() : record.viewIDs.front(), group);
    stream.ResetReadPointer();
    // The local clone comes from the bytes that were sent, so it takes the same path as a remote
    // one. Passing this peer's own address as the sender makes info.sender the own player index.
    return InstantiateFromStream(stream, m_Peer->GetInternalID(kUnassignedSystemAddress), GetKitTime());
}

Object* NetworkManager::InstantiateFromStream(BitStream& stream, const SystemAddress& sender, uint64_t time)
{
    InstantiateRecord record;
    if (!SerializeRecord(stream, record, true))
    {
        NetworkError("A network instantiation from %s was refused: its record is cut short.",
                     sender.ToString().c_str());
        return nullptr;
    }
    NetworkAssetGUID key;
    for (int i = 0; i < 4; ++i)
        key.guid.data[i] = uint32_t(record.guid[i]);
    const auto asset = m_AssetToPrefab.find(key);
    if (asset == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return nullptr;
    }
    GameObject* prefab = asset->second;
    if (prefab == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    // A plain char may be signed, and 255 would then read back as -1; the cast restores it before
    // the comparison. With four components, 0 to 3 and 255 pass and 4 is refused.
    const int componentIndex = uint8_t(record.componentIndex);
    if (componentIndex != kGameObjectIndex && componentIndex >= prefab->GetComponentCount())
    {
        NetworkError("Network.Instantiate component index is out of bounds.");
        return nullptr;
    }
    Object& source = componentIndex == kGameObjectIndex ? static_cast<Object&>(*prefab)
                                                        : static_cast<Object&>(prefab->GetComponentAtIndex(componentIndex));
    Object* clone = InstantiateObjectAt(source, record.position, record.rotation);
    GameObject* cloneObject = dynamic_pptr_cast<GameObject>(clone);
    // Cloning a component yields the clone's component, so the root of the view walk is taken from
    // its game object.
    if (Component* cloneComponent = dynamic_pptr_cast<Component>(clone))
        cloneObject = cloneComponent->GetGameObjectPtr();
    if (cloneObject == nullptr)
        return clone;

    const std::vector<NetworkView*> views = ViewsInHierarchy(*cloneObject);
    if (views.size() != record.viewIDs.size())
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    // After a mismatch the common part is still assigned: with three views and two IDs, the first
    // two views get theirs and the third is left as cloned.
    for (size_t i = 0; i < views.size() && i < record.viewIDs.size(); ++i)
        views[i]->SetViewID(record.viewIDs[i]);

    NetworkMessageInfo info;
    info.timestamp = double(time) / 1000.0;
    info.sender = sender == m_Peer->GetInternalID(kUnassignedSystemAddress) ? m_PlayerIndex
                                                                             : GetPlayerIndexForAddress(sender);
    std::vector<Object*> objects;
    CollectHierarchyObjects(cloneObject->QueryComponent<Transform>(), objects);
    for (Object* object : objects)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object);
        if (behaviour == nullptr)
            continue;
        MonoScript* script = behaviour->GetScript();
        if (script == nullptr || behaviour->GetInstance() == nullptr)
        {
            NetworkWarning("Network instantiated object, %s, has a missing script component attached",
                           behaviour->GetGameObject().GetName());
            continue;
        }
        if (g_InstantiateNotifier != nullptr && behaviour->FindMethod("OnNetworkInstantiate") != nullptr)
            g_InstantiateNotifier(*behaviour, info);
    }
    return clone;
}

void NetworkManager::RPCNetworkInstantiate(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    in.SetWriteOffset(parameters->numberOfBitsOfData);
    int32_t group = 0;
    const NetworkPlayerEntry* sender = manager.FindPlayer(parameters->sender);
    // Reads only the leading group, since the shift below needs a value from 0 to 31. The read
    // pointer is put back afterwards for the full parse.
    if (!in.Read(group) || group < 0 || group > 31)
    {
        NetworkError("A network instantiation from %s was refused: its group is missing or out of range.",
                     parameters->sender.ToString().c_str());
        return;
    }
    if (sender == nullptr || (sender->receivingGroups & (1u << group)) == 0)
    {
        NetworkLog("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    in.ResetReadPointer();
    InstantiateRecord probe;
    // A trial parse: a record that is cut short is neither cloned here nor passed on to other
    // peers.
    if (!SerializeRecord(in, probe, true))
    {
        NetworkError("A network instantiation from %s was refused: its record is cut short.",
                     parameters->sender.ToString().c_str());
        return;
    }
    in.ResetReadPointer();
    const uint64_t time = parameters->hasTimestamp ? parameters->timestamp : GetKitTime();
    manager.InstantiateFromStream(in, parameters->sender, time);
    in.ResetReadPointer();
    // Runs whatever the local clone attempt returned, so a peer that lacks the asset still relays
    // the call. The stream is rewound first because the cloning has read it to its end.
    manager.RelayAndBufferRPC(kRPCNetworkInstantiate, kRPCModeAll | kRPCModeBuffered, NetworkViewID(), group,
                              parameters->sender, parameters->hasTimestamp ? &parameters->timestamp : nullptr, in);
}
