/*
 * Sends the state of one observed component to other peers and applies the state received for it.
 * SendState splits the players into those already given an initial state and those not, PackState
 * writes the message, and SerializeObserved picks the packing by component type; UnpackState runs
 * the same SerializeObserved in the reading direction. Under delta compression each direction
 * keeps the last record as the base for the next update, with m_NewRecord as the scratch buffer
 * they share. Scope and initial-state flags are indexed by player slot. Awake registers the view
 * with the network manager and the destructor takes it out.
 */
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptRPC.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/MessageIdentifiers.h"

#include <cstring>

namespace
{
// Handed to the packer beside each value. The position tolerance also serves scale, velocity and
// angular velocity.
constexpr float kPositionTolerance = 0.00001f;
constexpr float kRotationTolerance = 0.0001f;
constexpr float kAnimationTolerance = 0.01f;

// The state messages are written into one stream reused from view to view.
BitStream& StateStream()
{
    // Being static, it holds one message at a time: a later PackState resets it, so a packed
    // message has to be handed to its sends before the next one is packed.
    static BitStream stream;
    return stream;
}

// One answer for both directions: reading, whether the message was there in full; writing, whether
// the packer counts anything as written, which is also what PackState returns.
bool Result(const DeltaStatePacker& packer)
{
    return packer.IsReading() ? packer.IsReadOk() : packer.IsWritten();
}

// Serves both directions with one call: the locals start from the transform's present values,
// which are what gets packed when sending, and hold the received values after a read.
bool SerializeTransform(Transform& transform, DeltaStatePacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.SerializeTransformValues(position, kPositionTolerance, rotation, kRotationTolerance, scale, kPositionTolerance);
    // All three together, and only when the whole message was there.
    if (packer.IsReading() && packer.IsReadOk())
        transform.SetLocalTRS(position, rotation, scale);
    return Result(packer);
}

// The order of the four Serialize calls is the message layout, so sender and receiver must agree
// on it. The body is touched after all four were read, so a truncated message changes none of
// them.
bool SerializeRigidbody(Rigidbody& body, DeltaStatePacker& packer)
{
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, kPositionTolerance);
    packer.Serialize(rotation, kRotationTolerance);
    packer.Serialize(velocity, kPositionTolerance);
    packer.Serialize(angularVelocity, kPositionTolerance);
    if (packer.IsReading() && packer.IsReadOk())
    {
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angularVelocity);
    }
    return Result(packer);
}

// The states in the component's own order: enabled, weight and time (narrowed to float).
// Their count is not sent, so both peers must hold the same states in the same order.
bool SerializeAnimation(Animation& animation, DeltaStatePacker& packer)
{
    // Has to come before GetStates, since the walk below relies on the list being built.
    animation.BuildAnimationStates();
    for (AnimationState* state : animation.GetStates())
    {
        bool enabled = state->GetEnabled();
        float weight = state->GetWeight();
        float time = float(state->GetTime());
        packer.Serialize(enabled);
        packer.Serialize(weight, kAnimationTolerance);
        packer.Serialize(time, kAnimationTolerance);
        if (packer.IsReading() && packer.IsReadOk())
        {
            state->SetEnabled(enabled);
            state->SetWeight(weight);
            state->SetTime(time);
        }
    }
    return Result(packer);
}
}

NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void NetworkView::InitializeClass()
{
    // Lets code that knows nothing of this class reach RegisterRPCName through the hook;
    // CleanupClass takes it out again.
    SetRPCRegistrationHook(&NetworkView::RegisterRPCName);
    InstallScriptRPCLayer();
}

void NetworkView::CleanupClass()
{
    // Cleared only while it is still this class's own, so a hook installed by someone else in the
    // meantime survives.
    if (GetRPCRegistrationHook() == &NetworkView::RegisterRPCName)
        SetRPCRegistrationHook(nullptr);
}

NetworkView::~NetworkView()
{
    // Counterpart of AddNetworkView in Awake. The manager may be absent, hence the test.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveNetworkView(*this);
}

void NetworkView::Reset()
{
    Super::Reset();
    // A view without an observed component defaults to the Transform of its own game object; a
    // choice already made is kept, and a view not yet attached to a game object gets no default.
    if (m_Observed.GetInstanceID() == 0 && GetGameObjectPtr() != nullptr)
        m_Observed = GetGameObject().QueryComponent<Transform>();
}

void NetworkView::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddNetworkView(*this);
    // A scene ID loaded from disk takes the manager's current level prefix. Views created at run
    // time, and IDs that are not scene IDs, keep the prefix they have.
    if ((awakeMode & kDidLoadFromDisk) != 0 && m_ViewID.IsSceneID())
        m_ViewID.levelPrefix = manager->GetLevelPrefix();
}

void NetworkView::AddToManager()
{
    // The flag tells the manager whether this view synchronises state at all; a view with
    // synchronisation off is still added.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->AddEnabledNetworkView(*this, m_StateSynchronization != kStateSynchronizationOff);
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveEnabledNetworkView(*this);
}

void NetworkView::SetGroup(int group)
{
    // SendState tests the group as a bit, 1u << m_Group, so the value must stay within a 32-bit
    // mask: group 3 tests bit value 8, and a shift by 32 would be undefined. A refused value
    // leaves the old group in place.
    if (group < 0 || group > 31)
    {
        TOLVU_LOG("Groups must be between 0 and 31.", kError, GetInstanceID());
        return;
    }
    m_Group = group;
}

Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Component* component)
{
    m_Observed = component;
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        NetworkLogFull("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                       id.ToString().c_str());
        // The owner's address follows from the ID: this peer's own address for an ID of its own,
        // the owning player's address on the server, and unassigned on other peers or when the
        // server finds no such player. Without a manager the ID alone is stored.
        if (manager->IsViewIDMine(id))
        {
            m_OwnerAddress = manager->GetPeer().GetInternalID(kUnassignedSystemAddress);
        }
        else if (manager->IsServer())
        {
            const NetworkPlayerEntry* owner = manager->FindPlayer(manager->GetViewIDOwner(id));
            m_OwnerAddress = owner != nullptr ? owner->address : SystemAddress();
        }
        else
        {
            m_OwnerAddress = SystemAddress();
        }
        const size_t slots = manager->GetUsedPlayerSlotCount();
        // Slots not yet covered start in scope; flags set earlier keep their values, as the vector
        // is only grown.
        if (m_Scope.size() < slots)
            m_Scope.resize(slots, true);
    }
    // Assigned last, because the log line above still prints the old ID.
    m_ViewID = id;
}

bool NetworkView::SetScope(int player, bool relevant)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const NetworkPlayerEntry* entry = manager != nullptr ? manager->FindPlayer(player) : nullptr;
    // A missing manager, an unknown player and a player without a slot (-1) all end here, before
    // the index is converted to an unsigned type.
    if (entry == nullptr || entry->slotIndex == -1)
    {
        NetworkError("Player index %d not found when setting scope in network view %s", player,
                     m_ViewID.ToString().c_str());
        return false;
    }
    const size_t slot = size_t(entry->slotIndex);
    // Taken before the resize, since it picks the log text afterwards. With two flags held and
    // slot 4 set out of scope, the vector grows to five: slots 2 and 3 become in scope and slot 4
    // is then cleared.
    const bool grew = slot >= m_Scope.size();
    if (grew)
        m_Scope.resize(slot + 1, true);
    m_Scope[slot] = relevant;
    NetworkLog(grew ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s",
               entry->slotIndex, relevant ? "in" : "out of", m_ViewID.ToString().c_str());
    return true;
}

void NetworkView::SetScopeSlot(int slot, bool inScope)
{
    if (slot < 0)
        return;
    if (size_t(slot) >= m_Scope.size())
        m_Scope.resize(size_t(slot) + 1, true);
    m_Scope[size_t(slot)] = inScope;
}

bool NetworkView::IsSlotInScope(int slot) const
{
    // A slot past the end counts as in scope, matching the default the resizes fill in; a negative
    // slot does not.
    return slot >= 0 && (size_t(slot) >= m_Scope.size() || m_Scope[size_t(slot)]);
}

// Gives the same answer as IsSlotInScope but also records a new slot, so the log line for it
// appears once and not at every send.
bool NetworkView::SlotInScopeForSending(int slot)
{
    if (slot < 0)
        return false;
    if (size_t(slot) >= m_Scope.size())
    {
        m_Scope.resize(size_t(slot) + 1, true);
        NetworkLog("New scope index %d is now %s scope for %s", slot, "in", m_ViewID.ToString().c_str());
        return true;
    }
    return m_Scope[size_t(slot)];
}

void NetworkView::ClearInitialStateSlot(int slot)
{
    // With the flag down, the next SendState that reaches this slot sends a full initial state
    // instead of an update. A slot past the end already counts as not sent.
    if (slot >= 0 && size_t(slot) < m_InitialStateSent.size())
        m_InitialStateSent[size_t(slot)] = false;
}

bool NetworkView::HasInitialStateSlot(int slot) const
{
    return slot >= 0 && size_t(slot) < m_InitialStateSent.size() && m_InitialStateSent[size_t(slot)];
}

void NetworkView::ForgetConnectionState()
{
    // With no flags left, every slot counts as new and gets an initial state at its next send.
    m_InitialStateSent.clear();
    m_OwnerAddress = SystemAddress();
}

bool NetworkView::SerializeObserved(DeltaStatePacker& packer, const NetworkMessageInfo& info, bool receiving)
{
    // A missing observed component is reported when receiving but passed over quietly when
    // sending.
    Component* observed = GetObserved();
    if (observed == nullptr)
    {
        if (receiving)
            NetworkWarning("Receiving state for an object whose network view exists but the observed object no longer "
                           "exists");
        return false;
    }
    if (Rigidbody* body = dynamic_pptr_cast<Rigidbody>(observed))
        return SerializeRigidbody(*body, packer);
    if (Transform* transform = dynamic_pptr_cast<Transform>(observed))
        return SerializeTransform(*transform, packer);
    if (Animation* animation = dynamic_pptr_cast<Animation>(observed))
        return SerializeAnimation(*animation, packer);
    // A script packs its own state, so success needs both the script call and the packer to agree.
    if (MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(observed))
        return SerializeScriptState(*script, packer, info) && Result(packer);
    if (receiving)
        NetworkError("Network View synchronization error. Received packet but the observed class is not supported as a "
                     "synchronization type");
    else
        NetworkError("The state of the observed %s of network view %s cannot be synchronised here; a script's "
                     "OnSerializeNetworkView must pack it.",
                     observed->GetClassName().c_str(), m_ViewID.ToString().c_str());
    return false;
}

// Packs against the previous record when one is given; null with length 0 packs without a base, as
// SendState does for initial states and when delta compression is off. The new state goes to
// record if that is not null, and its length to m_NewRecordLength. The result tells whether the
// packer wrote anything, which SendState uses to drop an update.
bool NetworkView::PackState(BitStream& stream, const uint8_t* previous, int previousLength, std::vector<uint8_t>* record,
                            uint8_t messageID)
{
    stream.Reset();
    const NetworkManager* manager = GetNetworkManagerPtr();
    // A client behind a proxy puts the relay byte ahead of everything else, so the rest of the
    // message is what the proxy has to pass on to the server.
    if (manager != nullptr && manager->IsClient() && manager->GetUseProxy())
        stream.Write(uint8_t(kMsgRelayToServer));
    // RakNet wants the timestamp ID and the time ahead of the message's own ID, so that the
    // receiver gets the time in its own clock.
    stream.Write(uint8_t(kMsgTimestamp));
    stream.Write(GetKitTime());
    stream.Write(messageID);
    m_ViewID.Write(stream);
    DeltaStatePacker packer(stream, previous, previousLength, record, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    SerializeObserved(packer, info, false);
    m_NewRecordLength = packer.GetNewStateLength();
    return packer.IsWritten();
}

namespace
{
// A state message for a proxied player: 134, the player's address as held (4 address bytes,
// the port low byte first), then the message, to the proxy.
bool SendRelayed(NetworkManager& manager, const BitStream& message, const SystemAddress& player,
                 PacketReliability reliability)
{
    // A stream apart from StateStream, because the message being wrapped lives in that one and is
    // sent again to further players.
    static BitStream relayed;
    relayed.Reset();
    relayed.Write(uint8_t(kMsgRelayToClient));
    unsigned char held[6];
    std::memcpy(held, &player.binaryAddress, 4);
    // Splitting the port by hand fixes its byte order whatever the machine: port 25001 (0x61A9)
    // goes out as 0xA9, 0x61.
    held[4] = uint8_t(player.port & 0xFF);
    held[5] = uint8_t(player.port >> 8);
    relayed.WriteAlignedBytes(held, sizeof held);
    relayed.WriteAlignedBytes(message.GetData(), message.GetNumberOfBytesUsed());
    return manager.GetPeer().Send(&relayed, kPriorityHigh, reliability, 0, manager.GetProxyAddress(false), false);
}
}

void NetworkView::SendState(const SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || m_StateSynchronization == kStateSynchronizationOff)
        return;
    const bool server = manager->IsServer();
    // A copy, so the entry pointers collected below stay valid for the whole call even if the
    // manager's own list changes.
    const std::vector<NetworkPlayerEntry> players = manager->GetPlayers();
    std::vector<const NetworkPlayerEntry*> regular, initial;
    for (const NetworkPlayerEntry& entry : players)
    {
        if (server)
        {
            // With players A, B and C and target B, broadcast reaches A and C, while no broadcast
            // reaches B alone. Peers other than the server skip this test and the group test, and
            // go through their whole player list.
            const bool named = broadcast ? entry.address != target : entry.address == target;
            if (!named || (entry.sendingGroups & (1u << m_Group)) == 0)
                continue;
        }
        if (!SlotInScopeForSending(entry.slotIndex))
            continue;
        const size_t slot = size_t(entry.slotIndex);
        if (HasInitialStateSlot(entry.slotIndex))
        {
            regular.push_back(&entry);
            continue;
        }
        // The log line is for a slot whose flag existed but was down; a slot past the end grows
        // the vector instead. From an empty vector, slot 2 gives three flags with the last one set
        // below.
        if (slot < m_InitialStateSent.size())
            NetworkLog("Initial state being sent to index %d", entry.slotIndex);
        else
            m_InitialStateSent.resize(slot + 1, false);
        m_InitialStateSent[slot] = true;
        initial.push_back(&entry);
    }

    // A delta update only makes sense on top of the one before, so those go reliable and ordered.
    // Without delta each update is packed without a base, so a lost one is made good by the next
    // and unreliable sequenced is enough.
    const bool delta = m_StateSynchronization == kStateReliableDeltaCompressed;
    RakPeerInterface& peer = manager->GetPeer();
    BitStream& stream = StateStream();
    if (!regular.empty())
    {
        // Must run before the initial pass, which replaces m_LastSentState: these players' update
        // is packed against the record of the previous send.
        if (PackState(stream, delta ? m_LastSentState.data() : nullptr, delta ? m_LastSentLength : 0,
                      delta ? &m_NewRecord : nullptr, kMsgStateUpdate))
        {
            for (const NetworkPlayerEntry* entry : regular)
            {
                if (entry->proxied)
                {
                    NetworkLogFull("Sending state update relay message through proxy, destination is %s",
                                   entry->address.ToString().c_str());
                    if (!SendRelayed(*manager, stream, entry->address, delta ? kReliableOrdered : kUnreliableSequenced))
                        NetworkError("Failed to send relayed state update");
                }
                else if (!peer.Send(&stream, kPriorityHigh, delta ? kReliableOrdered : kUnreliableSequenced, 0,
                                    entry->address, false))
                {
                    NetworkError("Failed to send state update");
                }
            }
            NetworkLogFull("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                           m_ViewID.ToString().c_str());
            if (delta)
            {
                // The swap makes the new record the base for the next update and leaves the old
                // buffer as scratch. When nothing was written the old base stays.
                m_LastSentState.swap(m_NewRecord);
                m_LastSentLength = m_NewRecordLength;
            }
        }
    }
    if (!initial.empty())
    {
        // Packed without a base, since these players hold no earlier state, and sent reliable in
        // either mode because later delta updates build on it.
        PackState(stream, nullptr, 0, delta ? &m_NewRecord : nullptr, kMsgStateInitial);
        for (const NetworkPlayerEntry* entry : initial)
        {
            if (entry->proxied)
            {
                NetworkLogFull("Sending initial state relay message through proxy, destination is %s",
                               entry->address.ToString().c_str());
                if (!SendRelayed(*manager, stream, entry->address, kReliableOrdered))
                    NetworkError("Failed to send relayed initial update");
            }
            else if (!peer.Send(&stream, kPriorityHigh, kReliableOrdered, 0, entry->address, false))
            {
                NetworkError("Failed to send initial update");
            }
        }
        NetworkLogFull("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                       m_ViewID.ToString().c_str());
        if (delta)
        {
            m_LastSentState.swap(m_NewRecord);
            m_LastSentLength = m_NewRecordLength;
        }
    }
}

void NetworkView::UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    const bool delta = m_StateSynchronization == kStateReliableDeltaCompressed;
    if (messageID == kMsgStateInitial)
    {
        m_InitialStateReceived = true;
        // Length 0 empties the base, so the initial state is read without one, just as it was
        // packed.
        m_LastReceivedLength = 0;
    }
    else if (delta && !m_InitialStateReceived)
    {
        // A delta update cannot be read without the base it was packed against. Without delta
        // compression an update stands alone and is accepted even when no initial state came
        // first.
        NetworkError("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    // The new record goes to m_NewRecord, so the base in m_LastReceivedState stays intact while
    // the packer is reading from it.
    DeltaStatePacker packer(stream, delta ? m_LastReceivedState.data() : nullptr, delta ? m_LastReceivedLength : 0,
                            delta ? &m_NewRecord : nullptr, true);
    const bool ok = SerializeObserved(packer, info, true);
    // ok can also be false for other reasons, such as no observed component, which
    // SerializeObserved reports itself; this message is for a short read.
    if (!packer.IsReadOk())
        NetworkError("A truncated state update for view ID %s was refused.", m_ViewID.ToString().c_str());
    NetworkLogFull("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // A message that did not read whole leaves the record of the last good one.
    if (delta && ok)
    {
        m_LastReceivedState.swap(m_NewRecord);
        m_LastReceivedLength = packer.GetNewStateLength();
    }
}

IMPLEMENT_CLASS_INIT_AND_CLEANUP(NetworkView)
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
