/*
 * Sends, receives, relays and buffers remote procedure calls, and destroys networked objects
 * across peers. A call leaves through NetworkView::RPC or RPCToPlayer, which write the view ID and
 * 3 mode bits, let the arguments pack themselves behind them and give the stream to NetworkManager
 * for routing. It arrives in ReceiveRPC, which reads that header, has the manager relay or buffer
 * the stream and then runs the call through the invoker set with SetRPCInvoker. A server replays
 * its m_RPCBuffer to a player with SendBufferedRPCs, and RemoveRPCs thins it out.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/RakPeerInterface.h"

#include <set>
#include <string>

// Remote procedure calls: their addressing and relaying, the server's buffer of calls for
// late joiners and the engine's network destruction.

namespace
{
// While this is null, InvokeRPC logs an error and returns false, so it has to be set before calls
// can run.
RPCInvoker g_RPCInvoker = nullptr;

// Script RPC names registered before the manager (or a replaced peer) existed.
std::set<std::string>& ScriptRPCNames()
{
    static std::set<std::string> names;
    return names;
}

// Handles the object's own components first, then recurses through its child transforms.
// Components that aren't behaviours are passed over, and an object without a Transform ends its
// branch.
void DisableBehavioursInHierarchy(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                DisableBehavioursInHierarchy(*child);
}

// As a script's destroy call without delay: the behaviours stop at once, the object goes
// at the end of the frame.
void DestroyViewObject(NetworkView& view)
{
    GameObject* gameObject = view.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    DisableBehavioursInHierarchy(*gameObject);
    // The delayed destroy relies on the delayed call manager. Without one the object goes right
    // here, so callers read what they still need from the view, such as its group, beforehand.
    if (GetDelayedCallManagerPtr() != nullptr)
        DestroyObjectDelayed(gameObject, 0.0f);
    else
        DestroyObjectImmediateChecked(gameObject);
}

// A kit handler's parameter bits as a stream to read.
void OpenParameters(const RPCParameters& parameters, BitStream& in)
{
    // The stream was built from whole bytes, so its end is moved back to the last real bit. For 75
    // bits the caller passes (75 + 7) / 8 = 10 bytes, or 80 bits; without this the 5 padding bits
    // would count as unread data.
    in.SetWriteOffset(parameters.numberOfBitsOfData);
}
}

// --- the view's side ------------------------------------------------------------------------

void SetRPCInvoker(RPCInvoker invoker)
{
    g_RPCInvoker = invoker;
}

RPCInvoker GetRPCInvoker()
{
    return g_RPCInvoker;
}

// Remembers the name before registering it, so it is kept even when there is no manager yet. The
// names share one handler, ReceiveRPC, which tells calls apart by function name. A null or empty
// name is ignored.
void NetworkView::RegisterRPCName(const char* name)
{
    if (name == nullptr || *name == 0)
        return;
    ScriptRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer().RegisterAsRemoteProcedureCall(name, &NetworkView::ReceiveRPC);
}

void NetworkView::RegisterScriptRPCNames(RakPeerInterface& peer)
{
    for (const std::string& name : ScriptRPCNames())
        peer.RegisterAsRemoteProcedureCall(name.c_str(), &NetworkView::ReceiveRPC);
}

bool NetworkView::CheckCanSendRPC(NetworkManager* manager, const char* name) const
{
    if (manager == nullptr || manager->GetPeerType() == kNetworkDisconnected)
    {
        NetworkError("Can't send RPC function since no connection was started.");
        return false;
    }
    // Each group has one bit in the mask: group 5 tests 1u << 5 = 32. The shift needs m_Group to
    // be below 32.
    if ((manager->GetGlobalSendingGroups() & (1u << m_Group)) == 0)
    {
        NetworkLog("RPC %s is ignored since the group of its network view is disabled.", name);
        return false;
    }
    return true;
}

// The read position of arguments must already stand on the first argument, past the header,
// because the invoker decodes from there.
bool NetworkView::InvokeRPC(const char* name, BitStream& arguments, const NetworkMessageInfo& info)
{
    if (g_RPCInvoker != nullptr)
        return g_RPCInvoker(*this, name, arguments, info);
    NetworkError("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                 GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "");
    return false;
}

// Builds header and arguments in one stream, which serves both the local call and the sending.
// True means the call was packed and handed over; neither the result of the local invocation nor a
// failed transfer changes it.
bool NetworkView::RPC(const char* name, int mode, RPCArguments& arguments)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!CheckCanSendRPC(manager, name))
        return false;
    // The mode is written in 3 bits, so it has to lie in 0 to 7, and its low two bits choose the
    // receivers. Player mode is refused because ReceiveRPC expects a relay bit after it, which
    // RPCToPlayer writes and this method doesn't.
    if (mode < 0 || mode > 7 || (mode & 3) == kRPCModePlayer)
    {
        NetworkError("RPC '%s' was not sent: mode %d names no group of receivers.", name, mode);
        return false;
    }
    BitStream stream;
    m_ViewID.Write(stream);
    stream.WriteValueBits(uint64_t(mode), 3);
    const size_t argumentsStart = stream.GetWriteOffset();
    if (!arguments.Pack(*this, name, stream))
        return false;
    // A server leaves the originator out when it relays, so the caller runs its own copy of an All
    // call here. It decodes the packed bits from argumentsStart on, as a remote peer does.
    if ((mode & 3) == kRPCModeAll)
    {
        stream.SetReadOffset(argumentsStart);
        NetworkMessageInfo info;
        info.timestamp = double(GetKitTime()) / 1000.0;
        info.sender = manager->GetPlayerIndex();
        info.viewID = m_ViewID;
        InvokeRPC(name, stream, info);
    }
    manager->SendRPC(name, mode, stream, m_ViewID, m_Group);
    return true;
}

// Addresses one player. If this peer has an entry for the player, the call goes there with a 0
// relay bit. A client without such an entry sends it to player 0, with a 1 bit and the wanted
// player's index, and leaves the forwarding to ReceiveRPC there.
bool NetworkView::RPCToPlayer(const char* name, int player, RPCArguments& arguments)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!CheckCanSendRPC(manager, name))
        return false;
    BitStream stream;
    m_ViewID.Write(stream);
    stream.WriteValueBits(uint64_t(kRPCModePlayer), 3);
    const NetworkPlayerEntry* entry = manager->FindPlayer(player);
    if (entry != nullptr)
    {
        stream.Write0();
    }
    else if (manager->IsClient() && (entry = manager->FindPlayer(0)) != nullptr)
    {
        stream.Write1();
        stream.Write(int32_t(player));
    }
    else
    {
        NetworkError("Can't send RPC function because the target is not connected to the server.");
        return false;
    }
    // A copy, so that the send doesn't rely on a pointer into the player list staying valid while
    // the arguments are packed.
    const NetworkPlayerEntry target = *entry;
    if (!arguments.Pack(*this, name, stream))
        return false;
    manager->SendRPCToPlayer(name, target, stream, m_Group);
    return true;
}

// Handler for the script RPC names on clients and servers alike. It reads the header in the order
// the senders wrote it, and a header that is cut short ends the call before anything is relayed,
// buffered or run.
void NetworkView::ReceiveRPC(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    const char* name = parameters->functionName;
    BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    OpenParameters(*parameters, in);
    NetworkViewID id;
    uint64_t mode = 0;
    if (!id.Read(in) || !in.ReadValueBits(mode, 3))
    {
        NetworkError("RPC '%s' from %s was refused: its view ID and mode are cut short.", name,
                     parameters->sender.ToString().c_str());
        return;
    }
    NetworkLogFull("Received RPC '%s'- mode %d - sender %s", name, int(mode & 3), parameters->sender.ToString().c_str());
    const uint64_t* timestamp = parameters->hasTimestamp ? &parameters->timestamp : nullptr;

    // The relay bit exists only in player mode; reading it for another mode would shift the
    // arguments by one bit.
    if ((mode & 3) == kRPCModePlayer)
    {
        bool relay = false;
        if (!in.Read(relay))
        {
            NetworkError("RPC '%s' from %s was refused: its relay bit is missing.", name,
                         parameters->sender.ToString().c_str());
            return;
        }
        if (relay)
        {
            int32_t target = -1;
            if (!in.Read(target))
            {
                NetworkError("RPC '%s' from %s was refused: its relay target is missing.", name,
                             parameters->sender.ToString().c_str());
                return;
            }
            // Only a server relays, and only for a connected player.
            if (!manager->IsServer() || manager->FindPlayer(parameters->sender) == nullptr)
            {
                NetworkError("The relay request of RPC '%s' from %s was refused: only a server relays calls of its "
                             "players.",
                             name, parameters->sender.ToString().c_str());
                return;
            }
            // The header is rebuilt with a 0 relay bit and without the target index, so the final
            // receiver runs the call instead of treating it as another relay request. The unread
            // bits are the arguments, copied as they are. The relaying server doesn't invoke the
            // call itself.
            BitStream relayed;
            id.Write(relayed);
            relayed.WriteValueBits(uint64_t(kRPCModePlayer), 3);
            relayed.Write0();
            relayed.Write(in, in.GetNumberOfUnreadBits());
            manager->RelayRPCToPlayer(name, relayed, target);
            return;
        }
    }
    const size_t argumentsStart = in.GetReadOffset();

    NetworkView* view = manager->ViewIDToNetworkView(id);
    if (view == nullptr)
    {
        NetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                     id.ToString().c_str());
        return;
    }
    const NetworkPlayerEntry* sender = manager->FindPlayer(parameters->sender);
    const int group = view->GetGroup();
    // The sender must be a known player whose receivingGroups holds the view's group bit;
    // otherwise the call is neither relayed, buffered nor run.
    if (sender == nullptr || (sender->receivingGroups & (1u << group)) == 0)
    {
        NetworkLog("RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    const int senderIndex = sender->playerIndex;
    manager->RelayAndBufferRPC(name, int(mode), id, group, parameters->sender, timestamp, in);
    // Puts the read position back on the first argument, whatever the relay and buffer step did
    // with it.
    in.SetReadOffset(argumentsStart);
    NetworkMessageInfo info;
    // Milliseconds become seconds, so 2500 gives 2.5; -1 marks a call that came without a
    // timestamp.
    info.timestamp = timestamp != nullptr ? double(*timestamp) / 1000.0 : -1.0;
    info.sender = senderIndex;
    info.viewID = id;
    view->InvokeRPC(name, in, info);
}

// --- the manager's side ---------------------------------------------------------------------

void NetworkManager::SetProxy(bool useProxy, const SystemAddress& proxyAddress)
{
    m_UseProxy = useProxy;
    m_Proxy.SetAddress(proxyAddress);
}

// Common exit to the peer. Calls go out reliable and ordered on one channel, so a receiver gets
// them in the order they were sent. On a proxied route target is the proxy, while relayHeader and
// relayDestination tell it where to forward the call.
bool NetworkManager::CallRPC(const char* name, const BitStream& stream, const SystemAddress& target,
                             const uint64_t* timestamp, uint8_t relayHeader, const SystemAddress& relayDestination)
{
    return m_Peer->RPC(name, &stream, kPriorityHigh, kReliableOrdered, 0, target, false, timestamp, relayHeader,
                       relayDestination);
}

// Routes by role. A client sends to the server whatever the mode is and leaves relaying and
// buffering to it. A server sends to its players and buffers the call itself, under its own player
// index, if the buffered bit is set.
void NetworkManager::SendRPC(const char* name, int mode, BitStream& stream, const NetworkViewID& viewID, int group)
{
    const uint64_t now = GetKitTime();
    if (m_PeerType == kNetworkClient)
    {
        if (m_UseProxy)
        {
            const NetworkPlayerEntry* server = FindPlayer(m_ServerAddress);
            if (server == nullptr || (server->sendingGroups & (1u << group)) == 0)
                return;
            NetworkLogFull("Performing proxied RPC '%s' to server %s", name, m_ServerAddress.ToString().c_str());
            if (!CallRPC(name, stream, m_Proxy.GetAddress(), &now, kMsgRelayToServer, m_ServerAddress))
                NetworkError("Couldn't send proxied RPC function '%s' to proxy server\n", name);
        }
        else if (!CallRPC(name, stream, m_ServerAddress, &now))
        {
            NetworkError("Couldn't send RPC function '%s' to server\n", name);
        }
    }
    else if (m_PeerType == kNetworkServer)
    {
        RelayRPCToOthers(name, stream, kUnassignedSystemAddress, &now, group);
        NetworkLog("Sent RPC call '%s' to all connected clients\n", name);
        if ((mode & kRPCModeBuffered) != 0)
            BufferRPC(name, m_PlayerIndex, viewID, group, stream);
    }
}

// Excluding the originator keeps it from running its own call twice; a server's own calls pass the
// unassigned address to leave nobody out. A failed send is logged and the loop goes on with the
// next player.
void NetworkManager::RelayRPCToOthers(const char* name, BitStream& stream, const SystemAddress& excluded,
                                      const uint64_t* timestamp, int group)
{
    for (const NetworkPlayerEntry& entry : m_Players)
    {
        if (entry.address == excluded || (entry.sendingGroups & (1u << group)) == 0 || entry.disconnected)
            continue;
        if (entry.proxied)
        {
            if (!CallRPC(name, stream, m_Proxy.GetAddress(), timestamp, kMsgRelayToClient, entry.address))
                NetworkError("Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!CallRPC(name, stream, entry.address, timestamp))
        {
            NetworkError("Couldn't send RPC function '%s'\n", name);
        }
    }
}

// Looks the player up again by address, since target is a copy and the player may have left
// meanwhile. A disabled group drops the call without a message.
void NetworkManager::SendRPCToPlayer(const char* name, const NetworkPlayerEntry& target, BitStream& stream, int group)
{
    const NetworkPlayerEntry* entry = FindPlayer(target.address);
    if (entry == nullptr)
    {
        NetworkLog("NetworkPlayer instance not found for address %s, probably not connected",
                   target.address.ToString().c_str());
        return;
    }
    if ((entry->sendingGroups & (1u << group)) == 0)
        return;
    const uint64_t now = GetKitTime();
    bool sent = false;
    if (m_PeerType == kNetworkClient && m_UseProxy)
    {
        NetworkLogFull("Client sending specific target RPC '%s' to %s", name, entry->address.ToString().c_str());
        sent = CallRPC(name, stream, m_Proxy.GetAddress(), &now, kMsgRelayToServer, entry->address);
    }
    else if (m_PeerType == kNetworkServer && entry->proxied)
    {
        NetworkLogFull("Server sending specific target RPC '%s' to %s", name, entry->address.ToString().c_str());
        sent = CallRPC(name, stream, m_Proxy.GetAddress(), &now, kMsgRelayToClient, entry->address);
    }
    else
    {
        sent = CallRPC(name, stream, entry->address, &now);
    }
    if (!sent)
        NetworkError("Couldn't send RPC function '%s'\n", name);
}

// Second leg of a relayed player call, reached from ReceiveRPC with the rewritten stream. The
// receiver gets the time of the relay as timestamp, not that of the first send.
void NetworkManager::RelayRPCToPlayer(const char* name, BitStream& stream, int player)
{
    const NetworkPlayerEntry* entry = FindPlayer(player);
    if (entry == nullptr)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name, player);
        return;
    }
    const uint64_t now = GetKitTime();
    bool sent = false;
    if (entry->proxied)
    {
        NetworkLogFull("Server sending proxied relay specific target RPC '%s' to %s", name,
                       entry->address.ToString().c_str());
        sent = CallRPC(name, stream, m_Proxy.GetAddress(), &now, kMsgRelayToClient, entry->address);
    }
    else
    {
        sent = CallRPC(name, stream, entry->address, &now);
    }
    if (!sent)
        NetworkError("Couldn't relay RPC call '%s'", name);
}

// Returns early unless this peer is a server, so ReceiveRPC can call it in either role. The stream
// goes on with its header, so receivers read it like a direct call, and a relayed call keeps its
// original timestamp.
void NetworkManager::RelayAndBufferRPC(const char* name, int mode, const NetworkViewID& viewID, int group,
                                       const SystemAddress& sender, const uint64_t* timestamp, BitStream& stream)
{
    NetworkLogFull("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (m_PeerType != kNetworkServer)
        return;
    if ((mode & 3) == kRPCModeOthers || (mode & 3) == kRPCModeAll)
        RelayRPCToOthers(name, stream, sender, timestamp, group);
    if ((mode & kRPCModeBuffered) != 0)
        BufferRPC(name, GetPlayerIndexForAddress(sender), viewID, group, stream);
}

// Stores the whole stream, header included, at the end of the buffer. The exact bit count is kept
// beside the bytes: 75 bits take 10 bytes, and the replay needs the 75 to leave the padding out.
void NetworkManager::BufferRPC(const char* name, int sender, const NetworkViewID& viewID, int group,
                               const BitStream& stream)
{
    BufferedRPC call;
    call.name = name;
    call.viewID = viewID;
    call.sender = sender;
    call.group = uint8_t(group);
    call.bits = stream.GetNumberOfBitsUsed();
    call.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(call));
    NetworkLog("Added RPC '%s' to buffer.", name);
}

// Replays the calls oldest first, so their effects build up in the order they happened. They carry
// the current time, not their original one. The buffer stays unchanged for the next player.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerEntry& entry)
{
    const uint64_t now = GetKitTime();
    for (const BufferedRPC& call : m_RPCBuffer)
    {
        BitStream stream(call.data.data(), call.data.size(), false);
        stream.SetWriteOffset(call.bits);
        if (entry.proxied)
        {
            if (!CallRPC(call.name.c_str(), stream, m_Proxy.GetAddress(), &now, kMsgRelayToClient, entry.address))
                NetworkError("Couldn't send buffered RPCs to proxied client");
        }
        else if (!CallRPC(call.name.c_str(), stream, entry.address, &now))
        {
            NetworkError("Couldn't send buffered RPCs to client");
        }
    }
}

void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kNetworkClient)
    {
        // The scratch stream is reused, so it is emptied first. MsgRemoveRPCs reads the fields in
        // this same order: message byte, player, view ID, group mask.
        m_Scratch.Reset();
        m_Scratch.Write(uint8_t(kMsgRemoveRPCs));
        m_Scratch.Write(int32_t(player));
        viewID.Write(m_Scratch);
        m_Scratch.Write(groupMask);
        if (SendMessageTo(m_Scratch, m_ServerAddress))
            NetworkLog("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    RemoveBufferedRPCs(player, viewID, groupMask);
}

// A call goes only if its group, view and sender all match; player -1 and an unassigned view ID
// match anything. With player 2, an unassigned ID and mask 8, a call of player 2 in group 3 is
// removed (1u << 3 = 8), while one in group 1 stays.
void NetworkManager::RemoveBufferedRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        const bool inMask = it->group < 32 && (groupMask & (1u << it->group)) != 0;
        const bool viewMatches = viewID.IsUnassigned() || it->viewID == viewID;
        const bool senderMatches = player == -1 || it->sender == player;
        if (inMask && viewMatches && senderMatches)
        {
            NetworkLog("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                       it->viewID.ToString().c_str(), it->sender, int(it->group));
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
        {
            ++it;
        }
    }
    NetworkLog("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::MsgRemoveRPCs(Packet& packet)
{
    if (m_PeerType != kNetworkServer || FindPlayer(packet.systemAddress) == nullptr)
    {
        NetworkError("A remove RPCs command from %s was refused: only a server's players may send it.",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream in(packet.data, packet.length, false);
    int32_t player = -1;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    if (!in.IgnoreBytes(1) || !in.Read(player) || !viewID.Read(in) || !in.Read(groupMask))
    {
        NetworkError("A remove RPCs command from %s was refused: it is cut short.",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    RemoveBufferedRPCs(player, viewID, groupMask);
}

// --- network destruction ----------------------------------------------------------------------

bool NetworkManager::DestroyByViewID(const NetworkViewID& id)
{
    if (m_DebugLevel > 0)
        NetworkWarning("Destroying object with view ID '%s'", id.ToString().c_str());
    NetworkView* view = ViewIDToNetworkView(id);
    if (view == nullptr)
    {
        NetworkError("Couldn't destroy object because the associate network view was not found");
        return false;
    }
    // Read before the destruction, after which the view may be gone; the routing below still needs
    // it.
    const int group = view->GetGroup();
    DestroyViewObject(*view);
    // The destroy call holds just the view ID, without mode bits, as RPCNetworkDestroy reads it
    // and not ReceiveRPC.
    BitStream stream;
    id.Write(stream);
    // A client tells the server alone, which relays the call; a server tells its players itself.
    if (m_PeerType == kNetworkClient)
    {
        if (const NetworkPlayerEntry* server = FindPlayer(m_ServerAddress))
        {
            const NetworkPlayerEntry target = *server;
            SendRPCToPlayer(kRPCNetworkDestroy, target, stream, group);
        }
    }
    else
    {
        RelayRPCToOthers(kRPCNetworkDestroy, stream, kUnassignedSystemAddress, nullptr, group);
    }
    return true;
}

// Destroys the local object and, on a server, passes the call on to the players other than the
// sender, which destroyed its own object in DestroyByViewID. An unknown sender or a cut-short ID
// ends it before that.
void NetworkManager::RPCNetworkDestroy(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    if (manager.FindPlayer(parameters->sender) == nullptr)
    {
        NetworkError("A network destroy from %s was refused: the sender is not connected.",
                     parameters->sender.ToString().c_str());
        return;
    }
    BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    OpenParameters(*parameters, in);
    NetworkViewID id;
    if (!id.Read(in))
    {
        NetworkError("A network destroy from %s was refused: its view ID is cut short.",
                     parameters->sender.ToString().c_str());
        return;
    }
    NetworkLogFull("Network destroying view ID '%s'", id.ToString().c_str());
    // Stays 0 if the view isn't found here; a server still relays the call then and picks the
    // players by group 0.
    int group = 0;
    if (NetworkView* view = manager.ViewIDToNetworkView(id))
    {
        group = view->GetGroup();
        DestroyViewObject(*view);
    }
    else
    {
        NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     id.ToString().c_str());
    }
    if (manager.m_PeerType == kNetworkServer)
    {
        BitStream relayed;
        id.Write(relayed);
        manager.RelayRPCToOthers(kRPCNetworkDestroy, relayed, parameters->sender, nullptr, group);
    }
}

// Goes through DestroyByViewID for each view the player owns, so the removals are announced to the
// other peers too. A client may name only its own index.
void NetworkManager::DestroyPlayerObjects(int player)
{
    if (m_PeerType == kNetworkClient && player != m_PlayerIndex)
    {
        NetworkError("A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    NetworkLog("Destroying objects belonging to player %d", player);
    int destroyed = 0;
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_UnsynchronizedViews})
    {
        // Loops over a copy, because destroying objects can change the manager's list during the
        // loop.
        const std::vector<NetworkView*> views = *list;
        for (NetworkView* view : views)
        {
            if (IsViewIDOwnedBy(view->GetViewID(), player) && DestroyByViewID(view->GetViewID()))
                ++destroyed;
        }
    }
    if (destroyed == 0)
        NetworkWarning("No objects for the given player ID were deleted %d", player);
}
