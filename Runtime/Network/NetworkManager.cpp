/*
 * Runs one peer of a network game as server or client: it opens and closes connections, keeps the
 * player table and turns received packets into state changes, script messages and calls.
 * NetworkUpdate drives it, pulling packets, passing them to DispatchPacket and then sending view
 * state at the send rate. A client goes through Connect, HandleConnectionAccepted (its hello), the
 * server's NewConnection and finally MsgClientInit, where m_PeerType becomes client. Facilitator,
 * proxy and master server share the game's peer, so the sender's address decides what a packet
 * means. Disconnect brings the per-connection state back to its start.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include "Kits/Network/MessageIdentifiers.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The block size a server hands view IDs out in. A client takes the size from the server's
// initialisation message and not from this constant.
constexpr int kViewIDBatchSize = 50;
// Counted from the last ping that ConnectToHosts sent; NetworkUpdate gives up after it.
constexpr double kPongWaitSeconds = 5.0;
constexpr uint16_t kFacilitatorPort = 50005;
constexpr uint16_t kProxyPort = 10746;
constexpr uint16_t kConnectionTesterPort = 10737;
constexpr int32_t kProxyProtocolVersion = 1;
// The defaults are read when a manager is constructed and again in ResetNetworkState, so changing
// one leaves the address of a living manager alone until its next reset.
std::string gDefaultFacilitatorHost = "127.0.0.1";
std::string gDefaultProxyHost = "127.0.0.1";
std::string gDefaultConnectionTesterHost = "127.0.0.1";

void KitLogToEngine(const char* message)
{
    // The kit's text is passed as an argument and not as the format, so a percent sign in it is
    // printed and not interpreted.
    NetworkError("%s", message);
}

// Without a time manager (tools, tests) the host's clock, which a test may drive.
double RealtimeSinceStartup()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStartup();
    return GetTimeSinceStartup();
}
}

void NetworkLogAt(int minimumLevel, int mode, const char* file, int line, const char* format, ...)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    // With no manager registered the level counts as 0, so messages that ask for a higher level
    // are dropped.
    const int level = manager != nullptr ? manager->GetDebugLevel() : 0;
    if (level < minimumLevel)
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters and a terminator.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    LogMessage(message, 0, file, line, mode, 0, 0);
}

void SetDefaultFacilitatorHost(const std::string& host)
{
    gDefaultFacilitatorHost = host;
}

const std::string& GetDefaultFacilitatorHost()
{
    return gDefaultFacilitatorHost;
}

void SetDefaultProxyHost(const std::string& host)
{
    gDefaultProxyHost = host;
}

const std::string& GetDefaultProxyHost()
{
    return gDefaultProxyHost;
}

void SetDefaultConnectionTesterHost(const std::string& host)
{
    gDefaultConnectionTesterHost = host;
}

const std::string& GetDefaultConnectionTesterHost()
{
    return gDefaultConnectionTesterHost;
}

NetworkManager& GetNetworkManager()
{
    return GetManagerFromContext<NetworkManager>(kNetworkManagerIndex);
}

NetworkManager* GetNetworkManagerPtr()
{
    GameManager* manager = GetGlobalManagerPtr(kNetworkManagerIndex);
    // The class is checked before the cast, so an empty slot and a slot holding another manager
    // both give null.
    return manager != nullptr && manager->GetClassID() == ClassID(NetworkManager) ? static_cast<NetworkManager*>(manager)
                                                                                   : nullptr;
}

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_Facilitator(gDefaultFacilitatorHost, kFacilitatorPort),
      m_Proxy(gDefaultProxyHost, kProxyPort),
      m_ConnectionTesterAddress(gDefaultConnectionTesterHost, kConnectionTesterPort)
{
    // Installed before the peer is created, so that anything the kit reports from then on reaches
    // the engine's log.
    SetKitLogHandler(&KitLogToEngine);
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    RegisterEngineRPCs();
    m_Peer->SetOccasionalPing(true);
    m_ViewIDAllocator.Reset(kViewIDBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    // Called for its reset and not to end a session: a new manager starts from the same state that
    // a finished connection leaves behind.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // The order matters: ping work, the tester, the registration client, the packet in hand and
    // the NAT client all let go while m_Peer still exists. Destroying the peer first would leave
    // them with a dead pointer.
    StopPings();
    m_ConnectionTester.reset();
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->DetachRegistrationClient();
    if (m_CurrentPacket != nullptr)
        m_Peer->DeallocatePacket(m_CurrentPacket);
    AttachNatClient(false);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

void NetworkManager::SetPeerForTests(RakPeerInterface* peer)
{
    // Detaching from the old peer also clears m_NatClientAttached. Without that, the attach
    // further down would take the client for attached and the new peer would never get it. The
    // manager owns the new peer from here on and destroys it in its destructor.
    AttachNatClient(false);
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->DetachRegistrationClient();
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    m_Peer = peer;
    RegisterEngineRPCs();
    AttachNatClient(m_UseNat);
    m_Peer->SetOccasionalPing(true);
}

void NetworkManager::RegisterEngineRPCs()
{
    // The handlers are registered with one particular peer, which is why SetPeerForTests has to
    // run this again for its replacement.
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkInstantiate, &RPCNetworkInstantiate);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCReceiveViewIDBatch, &RPCReceiveViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCRequestViewIDBatch, &RPCRequestViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkDestroy, &RPCNetworkDestroy);
    NetworkView::RegisterScriptRPCNames(*m_Peer);
}

void NetworkManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Rebuilds the reverse map from m_AssetToPrefab, so that Instantiate can go from a prefab to
    // its asset GUID. It is cleared first, or entries for prefabs that have since been replaced
    // would stay.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

// --- connection control -----------------------------------------------------------------

int NetworkManager::StartPeer(unsigned slots, int port)
{
    // Port 0 is accepted here, unlike the remote ports of the connect methods, which have to lie
    // in 1 to 65535. The range is checked before the cast, as 65536 would turn into 0.
    if (port < 0 || port > 65535)
        return kConnectionIncorrectParameters;
    SocketDescriptor descriptor(uint16_t(port), nullptr);
    return m_Peer->Startup(slots, 1, &descriptor, 1, -99999) ? kConnectionNoError : kConnectionSocketOrThreadFailure;
}

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Passes false so that security and the incoming password survive. Both are set up before the
    // server starts, and a full reset would drop them at this point.
    Disconnect(200, false);
    // Comes after the disconnect, so a negative count still ends the session that was running.
    if (connections < 0)
    {
        NetworkError("Failed to initialize network interface. The connection count %d is not valid.", connections);
        return kConnectionIncorrectParameters;
    }
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // The peer gets two slots more than the incoming limit set below: with 32 connections it
    // starts with 34 slots and admits 32. The difference leaves room for connections this side
    // opens itself, such as the one to the facilitator.
    if (StartPeer(unsigned(connections) + 2, listenPort) != kConnectionNoError)
    {
        NetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return kConnectionSocketOrThreadFailure;
    }
    m_Peer->SetMaximumIncomingConnections(unsigned(connections));
    // All 32 groups are switched on; ResetBetweenConnections had set the mask to 0, which stops
    // every state update.
    m_GlobalSendingGroups = 0xFFFFFFFFu;
    m_PlayerIndex = 0;
    m_HighestPlayerIndex = 0;
    m_ViewIDAllocator.Reset(kViewIDBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    // The server takes its first batch from its own allocator, for player 0, so it can number
    // views without asking anybody. The reset has to come first, since it sets the batch size.
    m_ViewIDAllocator.AddBatchOnServer(m_ViewIDAllocator.AllocateBatch(0));
    m_PeerType = kNetworkServer;
    NetworkLog("Running as server. Player ID is 0.");

    // An existing facilitator connection is kept. A failure here is only logged: the server keeps
    // running.
    if (m_UseNat && !(m_Facilitator.GetAddress().IsAssigned() && m_Peer->IsConnected(m_Facilitator.GetAddress(), true, false)))
    {
        if (!ResolveFacilitator(nullptr) || !ConnectToFacilitator())
            NetworkError("Failed to connect to NAT facilitator\n");
    }
    if (!m_UseProxy)
    {
        // Without a proxy the server is ready now. With one, MsgProxyInitialization sends this
        // message once the relay port is known.
        SendNetworkMessage(kServerInitialized, 0);
        return kConnectionNoError;
    }
    // "OnServerInitialized" waits for the proxy's answer.
    if (ResolveProxyAddress())
    {
        const SystemAddress& proxy = m_Proxy.GetAddress();
        const std::string host = proxy.ToString(false);
        if (m_Peer->Connect(host.c_str(), proxy.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()), 0, 12, 500, 0))
            return kConnectionNoError;
    }
    NetworkError("Failed to connect to proxy server at %s.", m_Proxy.GetAddress().ToString().c_str());
    return kConnectionNoError;
}

void NetworkManager::SetMaxConnections(int connections)
{
    if (connections == -1)
    {
        const unsigned now = m_Peer->NumberOfConnections();
        m_Peer->SetMaximumIncomingConnections(now);
        m_MaxConnections = int(now) - 2;
        return;
    }
    if (connections < -1)
        return;
    m_Peer->SetMaximumIncomingConnections(unsigned(connections) + 2);
    m_MaxConnections = connections;
}

void NetworkManager::InitializeSecurity()
{
    // Keys have to be set up before the peer starts, so the usual order is this call and then
    // InitializeServer, whose disconnect leaves security in place.
    if (m_Peer->IsActive())
    {
        NetworkError("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity(nullptr, nullptr);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.data(), int(password.size()));
}

std::string NetworkManager::GetIncomingPassword() const
{
    return m_Peer->GetIncomingPassword();
}

int NetworkManager::Connect(const std::string& host, int remotePort, int localPort, const std::string& password)
{
    // Also drops security and the incoming password, which belong to the server role. The peer is
    // then started with two slots, enough for the server and one service.
    Disconnect(200, true);
    if (StartPeer(2, localPort) != kConnectionNoError)
    {
        NetworkError("Failed to initialize network connection before connecting.");
        return kConnectionSocketOrThreadFailure;
    }
    return ConnectToAddress(host, remotePort, password);
}

int NetworkManager::ConnectToHosts(const std::vector<std::string>& hosts, int remotePort, int localPort,
                                   const std::string& password)
{
    // One address is connected to directly. With several, each is pinged and the first to answer
    // is the one connected to, which suits a host that lists more than one address of its own.
    if (hosts.size() == 1)
        return Connect(hosts[0], remotePort, localPort, password);
    if (hosts.empty())
    {
        NetworkError("Empty host IP list given in Connect\n");
        return kConnectionEmptyTarget;
    }
    // Kept because the real connection is opened later, from ConnectToPongingHost, where this
    // call's arguments are gone.
    if (!password.empty())
        m_ConnectPassword = password;
    if (remotePort <= 0 || remotePort > 65535)
        return kConnectionIncorrectParameters;
    for (const std::string& host : hosts)
    {
        if (host.empty())
            continue;
        // The first usable address starts the peer; for later ones it is active already and this
        // is skipped.
        if (!m_Peer->IsActive() && StartPeer(2, localPort) != kConnectionNoError)
        {
            NetworkError("Failed to initialize network connection before connecting.");
            return kConnectionSocketOrThreadFailure;
        }
        m_Peer->Ping(host.c_str(), uint16_t(remotePort), false, 0);
        m_AwaitingPong = true;
        // Each ping restarts the wait, so the time allowed runs from the last address pinged.
        m_PongWaitStart = GetTime();
    }
    return kConnectionNoError;
}

int NetworkManager::ConnectToGuid(const RakNetGUID& server, int localPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    if (StartPeer(2, localPort) != kConnectionNoError)
    {
        NetworkError("Failed to initialize network connection before connecting.");
        return kConnectionSocketOrThreadFailure;
    }
    // SetUseNat alone is not enough: ConnectToAddress detaches the client but leaves m_UseNat
    // true, and SetUseNat(true) then returns early. This call attaches it again in that case and
    // does nothing otherwise.
    AttachNatClient(true);
    if (!ResolveFacilitator("Cannot resolve facilitator address, make sure you are connected to the internet before "
                            "connecting to a server with NAT punchthrough enabled"))
        return kConnectionSocketOrThreadFailure;
    const std::string facilitator = m_Facilitator.GetAddress().ToString();
    if (!ConnectToFacilitator())
    {
        NetworkError("Failed to connect to NAT facilitator at %s\n", facilitator.c_str());
        return kConnectionSocketOrThreadFailure;
    }
    NetworkLog("Sent connect request to facilitator at %s\n", facilitator.c_str());
    // The punch-through starts later, when DispatchPacket sees the facilitator accept the
    // connection and reads this target. MsgNatResult compares against it too.
    m_NatTarget = server;
    m_NatTarget.systemIndex = 0xFFFF;
    // Stored after the disconnect above, which clears it. MsgNatResult uses it once the path to
    // the server is open.
    m_ConnectPassword = password;
    return kConnectionNoError;
}

bool NetworkManager::ConnectToFacilitator()
{
    const SystemAddress& address = m_Facilitator.GetAddress();
    // The punch-through client has to know the facilitator's address before the connection to it
    // is accepted, so it is told first.
    m_NatPunchthroughClient.SetFacilitator(address);
    const std::string host = address.ToString(false);
    return m_Peer->Connect(host.c_str(), address.port, nullptr, 0, 0, 12, 500, 0);
}

void NetworkManager::SetUseNat(bool useNat)
{
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    AttachNatClient(useNat);
}

void NetworkManager::AttachNatClient(bool attach)
{
    // The flag mirrors what the peer holds, so the plugin is not attached twice or detached when
    // it was never attached.
    if (attach == m_NatClientAttached)
        return;
    if (attach)
        m_Peer->AttachPlugin(&m_NatPunchthroughClient);
    else
        m_Peer->DetachPlugin(&m_NatPunchthroughClient);
    m_NatClientAttached = attach;
}

int NetworkManager::ConnectToAddress(const std::string& host, int port, const std::string& password)
{
    // A connection by address needs no punch-through, even if m_UseNat stays set.
    AttachNatClient(false);
    if (m_UseProxy)
    {
        SystemAddress server;
        const std::string resolved = ResolveHostName(host.c_str());
        if (port <= 0 || port > 65535 || !server.SetFromString(resolved.c_str(), uint16_t(port)))
        {
            NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                         "existing connections.");
            return kConnectionIncorrectParameters;
        }
        const SystemAddress& proxy = m_Proxy.GetAddress();
        // The proxy is resolved first; the address is read for the connect call only when that has
        // succeeded.
        if (!ResolveProxyAddress() ||
            !m_Peer->Connect(proxy.ToString(false).c_str(), proxy.port, m_ProxyPassword.data(),
                             int(m_ProxyPassword.size()), 0, 12, 500, 0))
        {
            NetworkError("Failed to connect to proxy server at %s\n", proxy.ToString().c_str());
            return kConnectionSocketOrThreadFailure;
        }
        NetworkLog("Sent connect request to proxy at %s\n", proxy.ToString().c_str());
        // This is the game server behind the proxy and not the proxy itself. ProxyAccepted sends
        // it on, and MsgClientInit replaces it with the proxy's address when the relayed answer
        // arrives.
        m_ServerAddress = server;
        if (!password.empty())
            m_ConnectPassword = password;
        NetworkLog("Running as client. No player ID set yet.");
        return kConnectionNoError;
    }
    if (port <= 0 || port > 65535 ||
        !m_Peer->Connect(host.c_str(), uint16_t(port), password.data(), int(password.size()), 0, 12, 500, 0))
    {
        NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                     "connections.");
        return kConnectionIncorrectParameters;
    }
    NetworkLog("Running as client. No player ID set yet.");
    return kConnectionNoError;
}

void NetworkManager::ConnectToPongingHost(const SystemAddress& address)
{
    // Cleared before connecting, so pongs from the other pinged addresses are logged and start no
    // second connection.
    m_AwaitingPong = false;
    ConnectToAddress(address.ToString(false), address.port, m_ConnectPassword);
}

void NetworkManager::Disconnect(int timeoutMilliseconds, bool resetParameters)
{
    // Sent while m_PeerType still names the old role. An attempt that never reached the client
    // state has no session to end, so it sends nothing.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        SendNetworkMessage(kDisconnectedFromServer, kMsgDisconnectionNotification);
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        // Must come before the shutdown, because the host's row is kept up over this same peer.
        master->UnregisterHost();
        master->DisconnectQueryPeer();
    }
    // The clamp matters because the parameter is unsigned: a timeout of -1 would become 4294967295
    // milliseconds.
    m_Peer->Shutdown(unsigned(std::max(timeoutMilliseconds, 0)), 0, kPriorityLow);
    if (resetParameters)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    ResetBetweenConnections();
}

void NetworkManager::ResetBetweenConnections()
{
    m_Players.clear();
    m_RPCBuffer.clear();
    m_PeerType = kNetworkDisconnected;
    m_MessageQueueRunning = true;
    // No group sends until InitializeServer or MsgClientInit sets the mask again.
    m_GlobalSendingGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = SystemAddress();
    m_ConnectPassword.clear();
    m_PlayerIndex = -1;
    m_HighestPlayerIndex = 0;
    // Lies before any real time stamp, so the first update with a player present is not held back
    // by an earlier session's last send.
    m_LastStateSend = -1.0;
    m_AwaitingPong = false;
    m_UsedPlayerSlots.clear();
    m_RelayPort = 0;
    // Views outlive a connection, so what they remember about its players is dropped here,
    // together with the player slots.
    for (NetworkView* view : m_AllViews)
        view->ForgetConnectionState();
}

void NetworkManager::CloseConnection(int player, bool sendDisconnectionNotification)
{
    NetworkPlayerEntry* entry = FindPlayer(player);
    if (entry == nullptr)
    {
        NetworkError("Couldn't close connection because the player is not connected.");
        return;
    }
    // The table entry is left in place here; PlayerDisconnected is what takes a single player out.
    m_Peer->CloseConnection(entry->address, sendDisconnectionNotification, 0, kPriorityLow);
}

void NetworkManager::SetSendingGlobal(int group, bool enabled)
{
    // Shifting a 32-bit value by 32 or more is undefined, so the range is checked before the
    // shift. Group 3 becomes the mask 0x8.
    if (group < 0 || group >= 32)
        return;
    if (enabled)
        m_GlobalSendingGroups |= 1u << group;
    else
        m_GlobalSendingGroups &= ~(1u << group);
}

void NetworkManager::SetSendingEnabled(int player, int group, bool enabled)
{
    NetworkPlayerEntry* entry = FindPlayer(player);
    if (entry == nullptr)
    {
        NetworkError("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group >= 32)
        return;
    if (enabled)
    {
        // Affects this one player, while SetSendingGlobal affects them all. Here an unknown player
        // is an error, but an invalid group is ignored without a message.
        entry->sendingGroups |= 1u << group;
        NetworkLog("Enabling sending group %d for player %d", group, player);
    }
    else
    {
        entry->sendingGroups &= ~(1u << group);
        NetworkLog("Disabling sending group %d for player %d", group, player);
    }
}

void NetworkManager::SetReceivingEnabled(int player, int group, bool enabled)
{
    NetworkPlayerEntry* entry = FindPlayer(player);
    if (entry == nullptr)
    {
        NetworkError("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group >= 32)
        return;
    // Read when something arrives: MsgStateUpdate and RPCNetworkInstantiate ignore a sender whose
    // bit for the group is clear.
    if (enabled)
        entry->receivingGroups |= 1u << group;
    else
        entry->receivingGroups &= ~(1u << group);
}

// --- queries ------------------------------------------------------------------------------

NetworkPlayerEntry* NetworkManager::FindPlayer(int player)
{
    for (NetworkPlayerEntry& entry : m_Players)
        if (entry.playerIndex == player)
            return &entry;
    return nullptr;
}

NetworkPlayerEntry* NetworkManager::FindPlayer(const SystemAddress& address)
{
    // Compares address and port together, so two players behind one public address are told apart
    // by their ports.
    for (NetworkPlayerEntry& entry : m_Players)
        if (entry.address == address)
            return &entry;
    return nullptr;
}

int NetworkManager::GetPlayerIndexForAddress(const SystemAddress& address) const
{
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.address == address)
            return entry.playerIndex;
    return -1;
}

std::vector<int> NetworkManager::GetConnectedPlayers() const
{
    std::vector<int> players;
    players.reserve(m_Players.size());
    for (const NetworkPlayerEntry& entry : m_Players)
        players.push_back(entry.playerIndex);
    return players;
}

std::string NetworkManager::GetPlayerIP(int player) const
{
    // On a server behind a proxy the pseudo player stands for the server as clients reach it: the
    // proxy's address here, and the relay port in GetPlayerPort.
    if (player == kProxyPseudoPlayer && m_PeerType == kNetworkServer && m_UseProxy)
        return m_Proxy.GetAddress().ToString(false);
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.playerIndex == player)
            return entry.address.ToString(false);
    return std::string();
}

int NetworkManager::GetPlayerPort(int player) const
{
    if (player == kProxyPseudoPlayer && m_PeerType == kNetworkServer && m_UseProxy)
        return m_RelayPort;
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.playerIndex == player)
            return entry.address.port;
    return 0;
}

std::string NetworkManager::GetPlayerGUID(int player) const
{
    if (player == kProxyPseudoPlayer && m_PeerType == kNetworkServer && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_Proxy.GetAddress()).ToString();
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.playerIndex == player)
            return entry.guid;
    return std::string();
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(kUnassignedSystemAddress).ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(kUnassignedSystemAddress).port;
}

int NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID(kUnassignedSystemAddress).port : 0;
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetMyGUID().ToString();
}

int NetworkManager::GetAveragePing(int player) const
{
    return GetLastPing(player);
}

int NetworkManager::GetLastPing(int player) const
{
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.playerIndex == player)
            return m_Peer->GetLastPing(entry.address);
    return -1;
}

double NetworkManager::GetTime() const
{
    // The kit counts milliseconds: 2500 gives 2.5 seconds.
    return double(GetKitTime()) / 1000.0;
}

// --- view IDs -----------------------------------------------------------------------------

NetworkViewID NetworkManager::AllocateViewID()
{
    // Asks for supplies before drawing on them. A server fills up at once from its own allocator;
    // a client sends requests whose answers come in a later update. A peer in neither role lives
    // on what it still has.
    const int batches = m_ViewIDAllocator.BatchesToRequest();
    if (batches > 0)
    {
        if (m_PeerType == kNetworkServer)
        {
            for (int i = 0; i < batches; ++i)
                m_ViewIDAllocator.AddBatchOnServer(m_ViewIDAllocator.AllocateBatch(m_PlayerIndex));
        }
        else if (m_PeerType == kNetworkClient)
        {
            // Counted before the requests go out, so the next calls know that these batches are on
            // their way and do not ask for them again.
            m_ViewIDAllocator.AddPendingRequests(batches);
            for (int i = 0; i < batches; ++i)
            {
                BitStream empty;
                if (!m_Peer->RPC(kRPCRequestViewIDBatch, &empty, kPriorityHigh, kReliableOrdered, 0, m_ServerAddress, false,
                                 nullptr))
                    NetworkError("Failed to request view id batch");
            }
        }
    }
    // On a client the batches requested above have not arrived yet, so this draws on older stock
    // and gives an unassigned ID when that is used up.
    const NetworkViewID id = m_ViewIDAllocator.AllocateViewID();
    if (id.IsUnassigned())
        NetworkError("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                     "increase the minimum client NetworkViewID count.");
    NetworkLog("Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

void NetworkManager::RPCRequestViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    // The player is found by the sender's address and not by anything in the message, so a client
    // cannot ask for a batch in another player's name.
    const int player = manager.GetPlayerIndexForAddress(parameters->sender);
    if (manager.m_PeerType != kNetworkServer || player == -1)
    {
        NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The allocator records the batch under the player's index, which is how the owner of a view
    // ID can be told from the ID later.
    const int batch = manager.m_ViewIDAllocator.AllocateBatch(player);
    BitStream reply;
    reply.Write(uint32_t(batch));
    if (manager.m_Peer->RPC(kRPCReceiveViewIDBatch, &reply, kPriorityHigh, kReliableOrdered, 0, parameters->sender, false,
                            nullptr))
        NetworkLogFull("Sent batch %d of size %d to %d\n", batch, manager.m_ViewIDAllocator.GetBatchSize(), player);
    else
        NetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    // Bits are rounded up to whole bytes for the buffer: 33 bits take 5 bytes. The write offset
    // then restores the exact length, so the padding bits cannot be read as data.
    BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    in.SetWriteOffset(parameters->numberOfBitsOfData);
    uint32_t batch = 0;
    // A batch counts only on a client and only from its server. The upper limit keeps the cast to
    // int from going negative.
    if (in.Read(batch) && manager.m_PeerType == kNetworkClient && parameters->sender == manager.m_ServerAddress &&
        batch <= 0x7FFFFFFFu)
    {
        manager.m_ViewIDAllocator.AddBatchOnClient(int(batch));
        // Takes one off the pending count that AllocateViewID raised, so that the client can ask
        // again when it next runs low.
        manager.m_ViewIDAllocator.ReceivedRequestedBatch();
        return;
    }
    NetworkError("Failed receiving RPC batch index");
}

// --- views --------------------------------------------------------------------------------

void NetworkManager::AddNetworkView(NetworkView& view)
{
    // A view that is added twice is kept once, so loops over m_AllViews visit it a single time.
    if (std::find(m_AllViews.begin(), m_AllViews.end(), &view) == m_AllViews.end())
        m_AllViews.push_back(&view);
}

void NetworkManager::RemoveNetworkView(NetworkView& view)
{
    // Cleans all three lists, since each holds plain pointers and one left behind would dangle
    // after the view is destroyed.
    for (std::vector<NetworkView*>* list : {&m_AllViews, &m_SynchronizedViews, &m_UnsynchronizedViews})
        list->erase(std::remove(list->begin(), list->end(), &view), list->end());
}

void NetworkManager::AddEnabledNetworkView(NetworkView& view, bool synchronized)
{
    // Taking the view out of both lists first means that it is in one at most. Calling this again
    // with the other flag moves it.
    RemoveEnabledNetworkView(view);
    (synchronized ? m_SynchronizedViews : m_UnsynchronizedViews).push_back(&view);
}

void NetworkManager::RemoveEnabledNetworkView(NetworkView& view)
{
    for (std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_UnsynchronizedViews})
        list->erase(std::remove(list->begin(), list->end(), &view), list->end());
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    // Searches enabled views alone, so the ID of a disabled view is reported as not found. The
    // search is linear and ends at the first match.
    for (const std::vector<NetworkView*>* list : {&m_SynchronizedViews, &m_UnsynchronizedViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == id)
                return view;
    NetworkError("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

void NetworkManager::SendStateUpdates()
{
    const SystemAddress own = m_Peer->GetInternalID(kUnassignedSystemAddress);
    // A view's send may not change the list (nothing it calls enables or disables views).
    for (NetworkView* view : m_SynchronizedViews)
    {
        const int group = view->GetGroup();
        // The global mask is tested before any role, so a group that is switched off sends nothing
        // on either side.
        if ((m_GlobalSendingGroups & (1u << group)) == 0)
            continue;
        // The server sends every synchronized view, whoever owns it. A client sends the views it
        // owns, recognised by its own internal address, and sends them to the server alone.
        if (m_PeerType == kNetworkServer)
            view->SendState(view->GetOwnerAddress(), true);
        else if (m_PeerType == kNetworkClient && view->GetOwnerAddress() == own)
            view->SendState(m_ServerAddress, false);
    }
}

void NetworkManager::MsgStateUpdate(const unsigned char* data, size_t length, const SystemAddress& senderAddress)
{
    // Takes raw bytes and not a packet, so that MsgRelayedMessage can pass in the inner part of a
    // relayed message. The scratch stream is shared with the handshake code, so its content lasts
    // only until the next user resets it.
    m_Scratch.Reset();
    m_Scratch.WriteAlignedBytes(data, length);
    uint8_t identifier = 0;
    NetworkMessageInfo info;
    m_Scratch.Read(identifier);
    // A stamped message is laid out as stamp marker, 64-bit time, then the real identifier. An
    // unstamped one starts with the identifier and leaves info.timestamp at its default.
    if (identifier == kMsgTimestamp)
    {
        uint64_t time = 0;
        if (!m_Scratch.Read(time) || !m_Scratch.Read(identifier))
            return LogUnhandled(identifier, senderAddress);
        info.timestamp = double(time) / 1000.0;
    }
    NetworkViewID id;
    if (!id.Read(m_Scratch))
    {
        NetworkError("A state update from %s without a readable view ID was refused.",
                     senderAddress.ToString().c_str());
        return;
    }
    NetworkPlayerEntry* sender = FindPlayer(senderAddress);
    info.sender = sender != nullptr ? sender->playerIndex : -1;
    info.viewID = id;
    NetworkView* view = ViewIDToNetworkView(id);
    if (view == nullptr)
    {
        NetworkError("Received state update for view id' %s' but the NetworkView doesn't exist", id.ToString().c_str());
        return;
    }
    // A sender that is not in the player table is turned away here together with one whose group
    // is switched off.
    if (sender == nullptr || (sender->receivingGroups & (1u << view->GetGroup())) == 0)
    {
        NetworkLog("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                   id.ToString().c_str(), view->GetGroup());
        return;
    }
    if (m_PeerType == kNetworkClient)
    {
        if (view->GetOwnerAddress().IsAssigned())
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Clients accept state from the server alone. With a proxy in use, the proxy's address is
        // accepted as well, because the server's packets arrive through it.
        if (senderAddress != m_ServerAddress && !(m_UseProxy && IsFromProxy(senderAddress)))
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         senderAddress.ToString().c_str());
            return;
        }
    }
    else if (m_PeerType == kNetworkServer)
    {
        // On the server only a view's owner may change its state; an update from any other player
        // is dropped without a message.
        if (senderAddress != view->GetOwnerAddress())
            return;
    }
    else
    {
        return;
    }
    view->UnpackState(m_Scratch, info, identifier);
}

int NetworkManager::AllocatePlayerSlot()
{
    // Takes the lowest free slot: with slots 0 and 2 in use it gives 1, and with 0 to 2 all in use
    // it appends 3. Slots are reused, while player indices keep rising, so the two numbers drift
    // apart.
    for (size_t slot = 0; slot < m_UsedPlayerSlots.size(); ++slot)
        if (!m_UsedPlayerSlots[slot])
        {
            m_UsedPlayerSlots[slot] = true;
            for (NetworkView* view : m_AllViews)
            {
                // The slot's last player may have been sent the initial state already. Without
                // clearing that mark, the new player would be taken for one who has it.
                view->ClearInitialStateSlot(int(slot));
                view->SetScopeSlot(int(slot), true);
            }
            return int(slot);
        }
    m_UsedPlayerSlots.push_back(true);
    const int slot = int(m_UsedPlayerSlots.size()) - 1;
    for (NetworkView* view : m_AllViews)
        view->SetScopeSlot(slot, true);
    return slot;
}

// --- sending ------------------------------------------------------------------------------

bool NetworkManager::SendMessageTo(const BitStream& stream, const SystemAddress& target, PacketReliability reliability)
{
    // Goes out on ordering channel 0, the channel the view ID calls use too, so ordered messages
    // to one target arrive in the order they were sent.
    return m_Peer->Send(&stream, kPriorityHigh, reliability, 0, target, false);
}

// --- the handshake ------------------------------------------------------------------------

void NetworkManager::HandleConnectionAccepted(Packet& packet)
{
    m_Scratch.Reset();
    m_Scratch.Write(uint8_t(kMsgClientHello));
    m_Scratch.Write(kNetworkProtocolVersion);
    // Remembered before the answer comes, because MsgClientInit accepts an initialisation from
    // this address and refuses strangers.
    m_ServerAddress = packet.systemAddress;
    if (!SendMessageTo(m_Scratch, packet.systemAddress))
        NetworkError("Failed to send client init to server.");
    NetworkLog("Connected to %s\n", packet.systemAddress.ToString().c_str());
}

void NetworkManager::MsgNewConnection(Packet& packet)
{
    // A player is created by the hello and not by the bare connection, so services that connect to
    // the server without sending one never appear in the table.
    if (m_PeerType != kNetworkServer)
        return LogUnhandled(packet.data[0], packet.systemAddress);
    BitStream in(packet.data, packet.length, false);
    in.IgnoreBits(8);
    NewConnection(in, packet.systemAddress, packet.guid, false);
}

void NetworkManager::NewConnection(BitStream& in, const SystemAddress& address, const RakNetGUID& guid, bool proxied)
{
    // The stream has to stand at the version: the direct path has skipped the identifier, the
    // relayed one its whole envelope. Nothing is allocated before the checks have passed.
    int32_t version = 0;
    if (!in.Read(version))
    {
        NetworkError("A client hello from %s was too short and was dropped.", address.ToString().c_str());
        return;
    }
    // A repeated hello would otherwise use up another index, slot and set of batches for the same
    // address.
    if (FindPlayer(address) != nullptr)
    {
        NetworkError("A second client hello from %s was dropped.", address.ToString().c_str());
        return;
    }
    NetworkLogFull("Network protocol version %d connected", version);

    NetworkPlayerEntry entry;
    // Raised first, so the first client is player 1 and 0 stays the server's. An index is not
    // given out again within a session, even after its player has left.
    entry.playerIndex = ++m_HighestPlayerIndex;
    entry.slotIndex = AllocatePlayerSlot();
    entry.address = address;
    entry.guid = guid.ToString();
    entry.proxied = proxied;
    m_Players.push_back(entry);

    m_Scratch.Reset();
    // A proxied client gets the same message behind a relay identifier and its own address. The
    // whole is sent to the proxy, which needs both to pass it on.
    if (proxied)
    {
        NetworkLog("Registering new proxied client %s", address.ToString().c_str());
        m_Scratch.Write(uint8_t(kMsgRelayToClient));
        WriteSystemAddress(m_Scratch, address);
    }
    // From here the order of fields is what MsgClientInit reads: version, server index, own index,
    // batch size, batch count, batches. Change both together.
    m_Scratch.Write(uint8_t(kMsgClientInit));
    m_Scratch.Write(kNetworkProtocolVersion);
    m_Scratch.Write(int32_t(m_PlayerIndex));
    m_Scratch.Write(int32_t(entry.playerIndex));
    const int batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with size 50 gives 99 / 50 + 1 = 2 batches, and
    // 101 gives 3.
    const uint32_t batchCount = uint32_t((m_MinimumAllocatableViewIDs - 1) / batchSize + 1);
    m_Scratch.Write(uint32_t(batchSize));
    m_Scratch.Write(batchCount);
    for (uint32_t i = 0; i < batchCount; ++i)
        m_Scratch.Write(uint32_t(m_ViewIDAllocator.AllocateBatch(entry.playerIndex)));
    NetworkLogFull("Allocated %d batches of size %d for player %d", int(batchCount), batchSize, entry.playerIndex);
    if (SendMessageTo(m_Scratch, proxied ? m_Proxy.GetAddress() : address))
        NetworkLog("Sent initalization to player %d", entry.playerIndex);
    else
        NetworkError("Failed to send initialization message to new client");
    // Follows the initialisation, because a client needs its index and batches before it can
    // handle buffered calls. The server's own scripts hear of the player last, when both are on
    // their way.
    SendBufferedRPCs(entry);
    SendNetworkMessage(kPlayerConnected, entry.playerIndex);
}

void NetworkManager::MsgClientInit(Packet& packet)
{
    // Only a connecting client takes it, and only from the server it connected to.
    const bool relayed = m_UseProxy && IsFromProxy(packet.systemAddress);
    // m_PeerType is still disconnected while a client waits, so a second initialisation fails this
    // test after the first has made it a client.
    if (m_PeerType != kNetworkDisconnected || !m_ServerAddress.IsAssigned() ||
        (packet.systemAddress != m_ServerAddress && !relayed))
    {
        NetworkError("A client initialisation from %s was not expected and was dropped.",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream in(packet.data, packet.length, false);
    in.IgnoreBits(8);
    int32_t version = 0, serverPlayer = 0, ownPlayer = 0;
    uint32_t batchSize = 0, batchCount = 0;
    // Checks the claimed batch count against the bits that are left, at 32 bits for each batch.
    // The 64-bit product matters: 0x08000000 * 32 would wrap to 0. A batch size of 0 is refused as
    // well.
    if (!in.Read(version) || !in.Read(serverPlayer) || !in.Read(ownPlayer) || !in.Read(batchSize) || !in.Read(batchCount) ||
        batchSize == 0 || batchSize > 0x7FFFFFFFu || uint64_t(batchCount) * 32 > in.GetNumberOfUnreadBits())
    {
        NetworkError("A malformed client initialisation from %s was dropped.", packet.systemAddress.ToString().c_str());
        return;
    }
    m_PlayerIndex = ownPlayer;
    // Replaces the local batch size with the server's, and has to come before the batches are
    // added.
    m_ViewIDAllocator.Reset(int(batchSize), m_MinimumAllocatableViewIDs, serverPlayer, ownPlayer);
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        in.Read(batch);
        // A batch number that does not fit an int is skipped; the others are still taken.
        if (batch <= 0x7FFFFFFFu)
            m_ViewIDAllocator.AddBatchOnClient(int(batch));
    }
    // A client's table gets this one entry, for the server. Finding senders and checking their
    // groups therefore works the same way in both roles.
    NetworkPlayerEntry server;
    server.playerIndex = serverPlayer;
    server.slotIndex = 0;
    server.address = packet.systemAddress;
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    m_GlobalSendingGroups = 0xFFFFFFFFu;
    // Through the proxy, the proxy stands in for the server from now on.
    if (relayed)
        m_ServerAddress = packet.systemAddress;
    // Sent after the role, index and table are set, so a script can use the connection from within
    // the message.
    SendNetworkMessage(kConnectedToServer);
    NetworkLog("Set player ID to %d\n", ownPlayer);
}

void NetworkManager::PlayerDisconnected(const SystemAddress& address)
{
    auto it = std::find_if(m_Players.begin(), m_Players.end(),
                           [&](const NetworkPlayerEntry& entry) { return entry.address == address; });
    if (it == m_Players.end())
    {
        NetworkError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The entry stays in the table while the message runs, so receivers can still look the player
    // up; the mark shows that he is leaving.
    it->disconnected = true;
    // Copied now, because the iterator may no longer be valid after the message.
    const int player = it->playerIndex;
    const int slot = it->slotIndex;
    SendNetworkMessage(kPlayerDisconnected, player);
    // A receiver may have called Disconnect, which empties the slot list, so the slot is checked
    // against the current size.
    if (slot >= 0 && size_t(slot) < m_UsedPlayerSlots.size())
        m_UsedPlayerSlots[size_t(slot)] = false;
    // The message's receivers may have changed the table: find the entry again.
    it = std::find_if(m_Players.begin(), m_Players.end(),
                      [&](const NetworkPlayerEntry& entry) { return entry.address == address; });
    if (it != m_Players.end())
        m_Players.erase(it);
}

void NetworkManager::ServerDisconnected(int code)
{
    // Sent first, while the role and the table still describe the lost session.
    SendNetworkMessage(kDisconnectedFromServer, code);
    m_PeerType = kNetworkDisconnected;
    m_Players.clear();
}

// --- per frame ----------------------------------------------------------------------------

void NetworkManager::LogUnhandled(uint8_t identifier, const SystemAddress& sender)
{
    NetworkError("Unhandled message %d from %s", int(identifier), sender.ToString().c_str());
}

void NetworkManager::NetworkUpdate()
{
    // Held in a member and not a local, so that the destructor can give back a packet that is
    // still being handled.
    m_CurrentPacket = nullptr;
    if (m_MessageQueueRunning)
        m_CurrentPacket = m_Peer->Receive();

    if (m_AwaitingPong && GetTime() - m_PongWaitStart > kPongWaitSeconds)
    {
        // Cleared before the message, so the failure is reported once and a receiver may start a
        // new ConnectToHosts.
        m_AwaitingPong = false;
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendNetworkMessage(kFailedToConnect, kConnectionInternalDirectConnectFailed);
    }

    // Polled each update, so a test started by TestConnection moves on without the caller waiting
    // for it.
    if (m_ConnectionTester)
        m_LastTestResult = m_ConnectionTester->Update();

    // Starts at most one queued ping in an update, and only once the last worker has finished.
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        PingTime* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        RunPing(next);
    }

    while (m_CurrentPacket != nullptr)
    {
        Packet& packet = *m_CurrentPacket;
        bool goOn = true;
        if (packet.length > 0)
        {
            uint8_t identifier = packet.data[0];
            if (identifier == kMsgTimestamp)
            {
                // The real identifier sits behind the time, so the packet must reach at least one
                // byte past that offset. A shorter one is logged and marked with 0, which skips
                // the dispatch below.
                if (packet.length < kTimestampedIdentifierOffset + 1)
                {
                    LogUnhandled(identifier, packet.systemAddress);
                    identifier = 0;
                }
                else
                {
                    identifier = packet.data[kTimestampedIdentifierOffset];
                }
            }
            if (identifier != 0)
                goOn = DispatchPacket(packet, identifier);
        }
        // Given back before the next is received. A handler that needs data for longer has to copy
        // it.
        m_Peer->DeallocatePacket(m_CurrentPacket);
        m_CurrentPacket = nullptr;
        // Ends the whole update and not just the loop: packets still queued wait for the next one,
        // and no state is sent this time.
        if (!goOn)
            return;
        // Asked again for each packet, since a handler or script may have stopped the queue in the
        // meantime, for example to load a level.
        if (m_MessageQueueRunning)
            m_CurrentPacket = m_Peer->Receive();
    }

    // A handler may have shut the peer down, so this is checked after the packets and before
    // anything is sent.
    if (!m_Peer->IsActive())
        return;
    const double now = RealtimeSinceStartup();
    // At a rate of 20 the next send comes once more than 0.05 seconds have passed since the last.
    // A rate of 0 or less turns state sending off, which also keeps the division away from zero.
    if (m_Sendrate > 0 && 1.0 / m_Sendrate + m_LastStateSend < now && !m_Players.empty())
    {
        SendStateUpdates();
        m_LastStateSend = now;
    }
    KitSleep(0);
}

bool NetworkManager::DispatchPacket(Packet& packet, uint8_t identifier)
{
    const SystemAddress& sender = packet.systemAddress;
    // The identifier is passed in separately because a stamped packet holds the stamp marker in
    // its first byte. False tells NetworkUpdate to stop for this frame.
    switch (identifier)
    {
    case kMsgInternalPing:
        return true;
    case kMsgRemoteProcedureCall:
        if (const char* error = m_Peer->HandleRPCPacket(packet.data, packet.length, sender))
            NetworkError("%s", error);
        return true;
    case kMsgConnectionRequestAccepted:
        // Services are ruled out first, as their acceptances look just like a game server's.
        // Whatever matches none of them is taken to be the server, and gets a hello.
        if (IsFromMasterServer(sender))
        {
            GetMasterServerInterfacePtr()->ProcessPacket(packet);
            return true;
        }
        if (m_Facilitator.Is(sender))
        {
            // A server only needs to stay connected, so that others can reach it through the
            // facilitator. A client connects for a purpose and now asks for the path to
            // m_NatTarget.
            if (m_PeerType == kNetworkServer)
            {
                NetworkLog("Connected to facilitator at %s\n", sender.ToString().c_str());
            }
            else if (m_UseNat && m_NatTarget.IsAssigned())
            {
                NetworkLog("Connected to facilitator at %s\n", sender.ToString().c_str());
                NetworkLog("Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(),
                           sender.ToString().c_str());
                AttachNatClient(true);
                if (!m_NatPunchthroughClient.OpenNAT(m_NatTarget, sender))
                    NetworkError("Failed to send the NAT punch-through request to %s", sender.ToString().c_str());
            }
            else
            {
                LogUnhandled(identifier, sender);
            }
            return true;
        }
        if (IsFromProxy(sender) && (m_PeerType == kNetworkServer || m_UseProxy))
            return ProxyAccepted(packet);
        HandleConnectionAccepted(packet);
        return true;
    case kMsgConnectionAttemptFailed:
        if (IsFromMasterServer(sender) && m_PeerType == kNetworkServer)
        {
            NetworkError("The connection request to master server at %s failed. Are you sure it can be connected to?",
                         sender.ToString().c_str());
            // Lets the registration start over, since a flag that still said "connecting" would
            // hold back the next attempt.
            GetMasterServerInterfacePtr()->ResetConnectionFlags();
            SendNetworkMessage(kFailedToConnectToMasterServer, kMsgConnectionAttemptFailed);
            return true;
        }
        NetworkError("The connection request to %s failed. Are you sure the server can be connected to?",
                     sender.ToString().c_str());
        SendNetworkMessage(kFailedToConnect, kMsgConnectionAttemptFailed);
        return true;
    case kMsgNewIncomingConnection:
        if (m_ConnectionTesterAddress.Is(sender))
        {
            // The tester reached this server through its public address.
            if (m_ConnectionTester)
            {
                m_LastTestResult = kTestPublicIPIsConnectable;
                m_ConnectionTester->ReportPublicConnectable();
            }
            return false;
        }
        // Only logged: the player is created when the hello arrives.
        if (m_PeerType == kNetworkServer)
        {
            NetworkLog("New connection established (%s)", sender.ToString().c_str());
            return true;
        }
        m_Peer->CloseConnection(sender, true, 0, kPriorityLow);
        NetworkError("New incoming connection but not a server.");
        return false;
    case kMsgNoFreeIncomingConnections:
        NetworkError("The system we attempted to connect to is not accepting new connections.");
        SendNetworkMessage(kFailedToConnect, kMsgNoFreeIncomingConnections);
        return true;
    case kMsgDisconnectionNotification:
    case kMsgConnectionLost:
        // The flags are reset before the update is sent, so that SendHostUpdate does not rely on
        // the connection that has just gone.
        if (IsFromMasterServer(sender))
        {
            NetworkLog("Lost connection to master server, reconnecting and resending host info");
            MasterServerInterface* master = GetMasterServerInterfacePtr();
            master->ResetConnectionFlags();
            master->SendHostUpdate();
            return true;
        }
        // These are services this server left itself after a redirect. Without this test their
        // goodbye would be handled below as a lost player.
        if (m_PeerType == kNetworkServer && ((m_PreviousMasterServer.IsAssigned() && sender == m_PreviousMasterServer) ||
                                             (m_PreviousFacilitator.IsAssigned() && sender == m_PreviousFacilitator)))
            return true;
        if (m_ConnectionTesterAddress.Is(sender))
            return true;
        if (IsFromProxy(sender))
        {
            NetworkLogFull("Lost connection to proxy server at %s", sender.ToString().c_str());
            ProxyLost(identifier);
            return true;
        }
        // The proxy checks a client's password by a connection of its own, which ends at once.
        if (m_PeerType == kNetworkServer && m_UseProxy && m_Proxy.GetAddress().IsAssigned() &&
            sender.binaryAddress == m_Proxy.GetAddress().binaryAddress && FindPlayer(sender) == nullptr)
        {
            NetworkLogFull("The proxy's connection check from %s has ended", sender.ToString().c_str());
            return true;
        }
        // A server reconnects, since new clients need the facilitator to reach it. For a client
        // the loss is no event.
        if (m_Facilitator.Is(sender))
            return m_PeerType != kNetworkServer || FacilitatorLost();
        if (m_PeerType == kNetworkServer)
        {
            NetworkLog("A client has disconnected from this server. Player ID %d, IP %s",
                       GetPlayerIndexForAddress(sender), sender.ToString().c_str());
            PlayerDisconnected(sender);
        }
        else if (m_PeerType == kNetworkClient && sender == m_ServerAddress)
        {
            NetworkWarning("The server has disconnected from the client. Most likely the server has shut down.");
            ServerDisconnected(identifier);
        }
        return true;
    case kMsgPublicKeyMismatch:
        NetworkError("We preset an RSA public key which does not match what the system we connected to is using.");
        SendNetworkMessage(kFailedToConnect, kMsgPublicKeyMismatch);
        return true;
    case kMsgConnectionBanned:
        NetworkError("We are banned from the system we attempted to connect to.");
        SendNetworkMessage(kFailedToConnect, kMsgConnectionBanned);
        return true;
    case kMsgInvalidPassword:
        // The proxy's own refusal comes before its connection; a server's refusal comes through it.
        if (IsFromProxy(sender) && m_UseProxy && !m_Peer->IsConnected(sender))
            NetworkError("The proxy server is using a password and has refused our connection because we did not set it "
                         "correctly.");
        else
            NetworkError("The remote system is using a password and has refused our connection because we did not set "
                         "the correct password.");
        SendNetworkMessage(kFailedToConnect, kMsgInvalidPassword);
        return true;
    case kMsgModifiedPacket:
        NetworkError("A packet has been tampered with in transit.");
        return true;
    case kMsgPong:
        NetworkWarning("Received pong from %s", sender.ToString().c_str());
        // A late pong, after the timeout or after another address has won, ends with the log line.
        if (m_AwaitingPong)
            ConnectToPongingHost(sender);
        return true;
    case kMsgStateUpdate:
    case kMsgStateInitial:
        MsgStateUpdate(packet.data, packet.length, sender);
        return true;
    case kMsgClientInit:
        MsgClientInit(packet);
        return true;
    case kMsgClientHello:
        MsgNewConnection(packet);
        return true;
    case kMsgRemoveRPCs:
        MsgRemoveRPCs(packet);
        return true;
    case kMsgDatabaseQueryReply:
    case kMsgDatabaseUnknownTable:
    case kMsgDatabaseIncorrectPassword:
    case kMsgMasterServerIdentifier:
    case kMsgMasterServerText:
        // Only the master server speaks these.
        if (!IsFromMasterServer(sender))
            break;
        GetMasterServerInterfacePtr()->ProcessPacket(packet);
        return true;
    case kMsgProxyInitialization:
        if (m_PeerType != kNetworkServer || !m_UseProxy || !IsFromProxy(sender))
        {
            NetworkError("A proxy initialisation from %s, which is not this server's proxy, was dropped.",
                         sender.ToString().c_str());
            return true;
        }
        MsgProxyInitialization(packet);
        return true;
    case kMsgRelayedMessage:
        if (m_PeerType != kNetworkServer || !m_UseProxy || !IsFromProxy(sender))
        {
            NetworkError("A relayed message from %s, which is not this server's proxy, was dropped.",
                         sender.ToString().c_str());
            return true;
        }
        MsgRelayedMessage(packet);
        return true;
    case kMsgMasterServerRedirect:
        if (!IsFromMasterServer(sender))
            break;
        MsgMasterServerRedirect(packet);
        return true;
    case kMsgNatTargetNotConnected:
    case kMsgNatTargetConnectionLost:
    case kMsgNatPunchthroughFailed:
    case kMsgNatPunchthroughSucceeded:
        // The punch-through client took these only from the facilitator.
        if (!m_NatClientAttached)
            break;
        MsgNatResult(packet, identifier);
        return true;
    default:
        break;
    }
    LogUnhandled(identifier, sender);
    return true;
}

bool NetworkManager::FacilitatorLost()
{
    // Reconnects by itself and returns false if no request could be sent, which ends the packet
    // loop for this update.
    const SystemAddress facilitator = m_Facilitator.GetAddress();
    if (!ConnectToFacilitator())
    {
        NetworkError("Failed to reconnect to NAT facilitator at %s\n", facilitator.ToString().c_str());
        return false;
    }
    NetworkWarning("Connection lost to NAT facilitator, reconnecting.\n");
    return true;
}

void NetworkManager::MsgNatResult(Packet& packet, uint8_t identifier)
{
    BitStream in(packet.data, packet.length, false);
    in.IgnoreBits(8);
    const std::string sender = packet.systemAddress.ToString();
    // These two results carry the target's GUID, while the others carry a flag, so they are read
    // apart.
    if (identifier == kMsgNatTargetNotConnected || identifier == kMsgNatTargetConnectionLost)
    {
        uint64_t guid = 0;
        if (!in.Read(guid))
        {
            NetworkError("A malformed NAT punch-through result %d from %s was dropped.", int(identifier), sender.c_str());
            return;
        }
        if (identifier == kMsgNatTargetNotConnected)
            NetworkError("NAT target %s not connected to NAT facilitator %s\n", RakNetGUID(guid).ToString().c_str(),
                         sender.c_str());
        else
            NetworkError("Connection to target %s lost\n", RakNetGUID(guid).ToString().c_str());
        SendNetworkMessage(kFailedToConnect, identifier);
        return;
    }
    // 73 carries one bit, 74 a byte: set for the side that asked.
    bool initiated = false;
    uint8_t initiatedByte = 0;
    // One field is read, in the form that belongs to the identifier; the other variable keeps its
    // initial value. A failed read is dropped before either is used.
    if (identifier == kMsgNatPunchthroughSucceeded ? !in.Read(initiatedByte) : !in.Read(initiated))
    {
        NetworkError("A malformed NAT punch-through result %d from %s was dropped.", int(identifier), sender.c_str());
        return;
    }
    if (identifier == kMsgNatPunchthroughFailed)
    {
        if (initiated)
        {
            NetworkError("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str());
            SendNetworkMessage(kFailedToConnect, kMsgNatPunchthroughFailed);
        }
        else
        {
            NetworkError("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str());
        }
        return;
    }
    // The side that was asked does nothing more: the side that asked opens the connection.
    if (initiatedByte == 0)
    {
        NetworkLog("Successfully accepted NAT punchthrough connection from %s\n", sender.c_str());
        return;
    }
    // Only the path to the server this peer asked for is taken.
    if (m_PeerType != kNetworkDisconnected || packet.guid != m_NatTarget)
    {
        NetworkError("A NAT punch-through result for %s, which was not asked for, was dropped.", sender.c_str());
        return;
    }
    NetworkLog("Successfully performed NAT punchthrough to %s\n", sender.c_str());
    // The address found by the punch-through becomes the server's. When the connection is
    // accepted, the handshake goes on as for a direct one.
    m_ServerAddress = packet.systemAddress;
    const std::string host = packet.systemAddress.ToString(false);
    if (!m_Peer->Connect(host.c_str(), packet.systemAddress.port, m_ConnectPassword.data(), int(m_ConnectPassword.size()),
                         0, 12, 500, 0))
        NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                     "existing connections.");
}

bool NetworkManager::IsFromMasterServer(const SystemAddress& sender) const
{
    const MasterServerInterface* master = GetMasterServerInterfacePtr();
    // False when there is no master server interface, so the cases that follow this test can use
    // the pointer without checking it again.
    return master != nullptr && master->IsMasterServerAddress(sender);
}

void NetworkManager::MsgMasterServerRedirect(Packet& packet)
{
    SystemAddress master, facilitator;
    if (!ReadMasterServerRedirect(packet, master, facilitator))
        return;
    ChangeFacilitator(facilitator);
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    // Copied before Redirected replaces the address. It is needed to close the old connection
    // below, and later to recognise its disconnection and ignore it.
    m_PreviousMasterServer = masterServer->GetMasterServerAddress();
    masterServer->Redirected(master);
    m_Peer->CloseConnection(m_PreviousMasterServer, true, 0, kPriorityLow);
    NetworkLog("Redirecting master server host updates to %s", master.ToString().c_str());
    NetworkLog("Changing facilitator location to %s", facilitator.ToString().c_str());
    // Comes last, when the new address is in place and the old connection is closing, so the row
    // goes to the new master server.
    masterServer->SendHostUpdate();
}

// --- proxy --------------------------------------------------------------------------------

bool NetworkManager::ResolveProxyAddress()
{
    return m_Proxy.Resolve("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                           "through the proxy or set the address to something accessible to you.");
}

SystemAddress NetworkManager::GetProxyAddress(bool resolve)
{
    if (resolve)
        ResolveProxyAddress();
    return m_Proxy.GetAddress();
}

bool NetworkManager::ProxyAccepted(Packet& packet)
{
    const std::string proxy = packet.systemAddress.ToString();
    m_Scratch.Reset();
    // Both roles connect to the proxy, but ask for different things: a server asks for a port to
    // be reached on, a client asks to be joined to the server in m_ServerAddress.
    if (m_PeerType == kNetworkServer)
    {
        if (!m_UseProxy)
        {
            NetworkError("Connected to proxy server but proxy support not enabled.");
            return false;
        }
        m_Scratch.Write(uint8_t(kMsgProxyInitialization));
        m_Scratch.Write(kProxyProtocolVersion);
        if (!SendMessageTo(m_Scratch, packet.systemAddress))
            NetworkError("Failed to send server init to proxy server.");
        NetworkLog("Sending init req. to proxy server at %s", proxy.c_str());
        return true;
    }
    // A client asks the proxy for its server; the password travels for the proxy to try.
    m_Scratch.Write(uint8_t(kMsgProxyConnectRequest));
    m_Scratch.Write(kProxyProtocolVersion);
    WriteSystemAddress(m_Scratch, m_ServerAddress);
    // This flag tells the reader whether a length and the password bytes follow; with an empty
    // password neither is written.
    m_Scratch.Write(!m_ConnectPassword.empty());
    if (!m_ConnectPassword.empty())
    {
        m_Scratch.Write(uint32_t(m_ConnectPassword.size()));
        m_Scratch.Write(m_ConnectPassword.data(), m_ConnectPassword.size());
    }
    m_Scratch.Write(m_UseNat);
    m_Scratch.Write(kNetworkProtocolVersion);
    if (!SendMessageTo(m_Scratch, packet.systemAddress))
        NetworkError("Failed to send client init to server.");
    NetworkLog("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    return true;
}

void NetworkManager::MsgProxyInitialization(Packet& packet)
{
    BitStream in(packet.data, packet.length, false);
    in.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    if (!in.Read(version) || !in.Read(port))
    {
        NetworkError("A malformed proxy initialisation from %s was dropped.", packet.systemAddress.ToString().c_str());
        return;
    }
    NetworkLogFull("Proxy version %d", int(version));
    // Port 0 means that the proxy had none to give. Scripts are told that the server is
    // initialised in both cases and can tell them apart by the argument: the pseudo player, or -1.
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLogFull("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        SendNetworkMessage(kServerInitialized, kProxyPseudoPlayer);
    }
    else
    {
        NetworkLogFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessage(kServerInitialized, -1);
    }
}

void NetworkManager::MsgRelayedMessage(Packet& packet)
{
    // The envelope is one identifier byte and the client's address; the wrapped message starts at
    // this offset.
    constexpr unsigned kInner = 7;
    BitStream in(packet.data, packet.length, false);
    in.IgnoreBits(8);
    SystemAddress client;
    unsigned inner = kInner;
    // At least one byte of the inner message must exist, and a stamped one must reach its real
    // identifier. The bytes are indexed directly below, so this test has to come first.
    if (!ReadSystemAddress(in, client) || packet.length <= kInner ||
        (packet.data[kInner] == kMsgTimestamp && packet.length <= kInner + kTimestampedIdentifierOffset))
    {
        NetworkError("A malformed relayed message from %s was dropped.", packet.systemAddress.ToString().c_str());
        return;
    }
    const uint8_t identifier =
        packet.data[kInner] == kMsgTimestamp ? packet.data[kInner + kTimestampedIdentifierOffset] : packet.data[kInner];
    // The proxy hands inner time stamps over in its own clock (it converts the client's); the
    // kit converts only a message's leading one, so this one is brought into ours here.
    if (packet.data[kInner] == kMsgTimestamp)
        WriteMessageTime(packet.data + kInner,
                         m_Peer->RemoteTimeToLocal(packet.systemAddress, ReadMessageTime(packet.data + kInner)));
    const std::string from = client.ToString();
    const NetworkPlayerEntry* entry = FindPlayer(client);
    // Only the proxy's own clients speak through it (their hello makes them so).
    if (identifier != kMsgClientHello && (entry == nullptr || !entry->proxied))
    {
        NetworkError("A relayed message %d for %s, which is no proxied player, was dropped.", int(identifier),
                     from.c_str());
        return;
    }
    switch (identifier)
    {
    case kMsgRemoteProcedureCall:
        // The client's address is given as the sender, not the proxy's, so the call is credited to
        // the right player.
        if (const char* error = m_Peer->HandleRPCPacket(packet.data + inner, packet.length - inner, client))
            NetworkError("Error receiving proxy RPC: %s", error);
        return;
    case kMsgDisconnectionNotification:
        NetworkLog("A proxied client has disconnected from this server. Player ID %d, IP %s",
                   GetPlayerIndexForAddress(client), from.c_str());
        PlayerDisconnected(client);
        return;
    case kMsgStateUpdate:
    case kMsgStateInitial:
        NetworkLogFull("State update from client %s, through proxy", from.c_str());
        MsgStateUpdate(packet.data + inner, packet.length - inner, client);
        return;
    case kMsgClientHello:
    {
        // A stamped hello is not taken: the stream below steps over a single identifier byte and
        // would read the time as a version.
        if (packet.data[kInner] == kMsgTimestamp)
            break;
        // The stream stands right behind the address. This skips the inner identifier, the proxy's
        // version follows, and NewConnection then goes on with the client's own version.
        in.IgnoreBits(8);
        int32_t proxyVersion = 0;
        if (!in.Read(proxyVersion))
        {
            NetworkError("A relayed client hello from %s was too short and was dropped.", from.c_str());
            return;
        }
        NetworkLogFull("Proxy version %d", int(proxyVersion));
        NewConnection(in, client, packet.guid, true);
        return;
    }
    default:
        break;
    }
    NetworkError("Unhandled relayed message %d from %s", int(identifier), from.c_str());
}

void NetworkManager::ProxyLost(uint8_t identifier)
{
    // For a client the proxy took the server's place, so losing it ends the session. A server
    // keeps running and loses just the players who came through the proxy.
    if (m_PeerType == kNetworkClient)
    {
        ServerDisconnected(identifier);
        return;
    }
    if (m_PeerType != kNetworkServer)
        return;
    // The proxied players went with the proxy.
    m_RelayPort = 0;
    // Addresses are gathered first because PlayerDisconnected erases from m_Players, which would
    // break a loop over that table.
    std::vector<SystemAddress> proxied;
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.proxied)
            proxied.push_back(entry.address);
    for (const SystemAddress& address : proxied)
        PlayerDisconnected(address);
}

// --- connection tester ------------------------------------------------------------------

SystemAddress NetworkManager::GetConnectionTesterAddress(bool resolve)
{
    if (resolve)
        m_ConnectionTesterAddress.Resolve("Cannot resolve connection tester address, you must be connected to the "
                                          "internet before performing this or set the address to something accessible "
                                          "to you.");
    return m_ConnectionTesterAddress.GetAddress();
}

void NetworkManager::SetConnectionTesterAddress(const SystemAddress& address)
{
    m_ConnectionTesterAddress.SetAddress(address);
    // An existing tester is pointed at the new address and not replaced. The old result says
    // nothing about the new tester, so it goes back to undetermined.
    if (m_ConnectionTester)
        m_ConnectionTester->SetAddress(address);
    else
        m_ConnectionTester = std::make_unique<ConnectionTester>(*this, address);
    m_LastTestResult = kTestUndetermined;
}

int NetworkManager::TestConnection(bool forceNATTest, bool forceTest)
{
    // A finished result is kept and returned until a test is forced. While it is undetermined,
    // each call goes on to RunTest.
    if (m_LastTestResult != kTestUndetermined && !forceTest)
        return m_LastTestResult;
    if (!m_ConnectionTester)
    {
        const SystemAddress tester = GetConnectionTesterAddress(true);
        // The error is stored like any other result, so later calls return it without trying again
        // unless forceTest is set.
        if (!tester.IsAssigned())
            return m_LastTestResult = kTestError;
        m_ConnectionTester = std::make_unique<ConnectionTester>(*this, tester);
    }
    m_LastTestResult = m_ConnectionTester->RunTest(forceNATTest);
    return m_LastTestResult;
}

// --- facilitator --------------------------------------------------------------------------

bool NetworkManager::ResolveFacilitator(const char* failure)
{
    // Callers may pass their own error text; null selects the general one.
    return m_Facilitator.Resolve(failure != nullptr ? failure
                                                    : "Cannot resolve facilitator address, make sure you are connected "
                                                      "to the internet before attempting operations which require "
                                                      "access to the facilitator (like connection testing) or set the "
                                                      "address to something accessible to you.");
}

SystemAddress NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveFacilitator(nullptr);
    return m_Facilitator.GetAddress();
}

void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    // Closed while the old address is still known. The address is then kept in
    // m_PreviousFacilitator, so that a server does not take the coming disconnection for a lost
    // player.
    if (m_Facilitator.GetAddress().IsAssigned() && m_Peer->IsActive())
        m_Peer->CloseConnection(m_Facilitator.GetAddress(), true, 0, kPriorityLow);
    m_PreviousFacilitator = m_Facilitator.GetAddress();
    m_Facilitator.SetAddress(address);
    m_NatPunchthroughClient.SetFacilitator(address);
    // A peer that is not running has nothing to connect with; a server connects when it starts.
    if (!m_Peer->IsActive() || m_Peer->IsConnected(address, true, false))
        return;
    if (!ConnectToFacilitator())
        NetworkError("Internal problem connecting to new facilitator address");
}

// --- ping ---------------------------------------------------------------------------------

namespace
{
void* PingThreadEntry(void* ping)
{
    PingWorker(static_cast<PingTime*>(ping));
    return nullptr;
}
}

void NetworkManager::RunPing(PingTime* ping)
{
    // The last worker has returned: its thread is joined before the next starts.
    if (m_PingThread.HasHandle())
        m_PingThread.WaitForExit(false);
    // If no thread could be started, nobody else will finish this ping: it is marked done with a
    // time of -1, and the reference StartPing took is released here.
    if (!m_PingThread.Run(&PingThreadEntry, ping))
    {
        ping->SetTime(-1);
        ping->SetIsDone(true);
        ping->Release();
    }
}

void NetworkManager::StartPing(PingTime* ping)
{
    if (ping == nullptr)
        return;
    // Keeps the ping alive while it waits or runs, even if the caller lets go of it in the
    // meantime.
    ping->Retain();
    // One worker runs at a time. A ping is also queued when the worker is idle but others are
    // waiting, so that they run in the order they were started.
    if (m_PingThread.IsRunning() || !m_PingQueue.empty())
        m_PingQueue.push_back(ping);
    else
        RunPing(ping);
}

void NetworkManager::StopPings()
{
    // Pings that never started just lose the reference StartPing took; the one that is running is
    // waited for.
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    if (m_PingThread.HasHandle())
        m_PingThread.WaitForExit(false);
}


void NetworkManager::ResetNetworkState()
{
    // Ends the session before the settings are put back, so that the shutdown still runs with the
    // addresses and the NAT client it was using.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    SetUseNat(false);
    m_Facilitator.Reset(gDefaultFacilitatorHost, kFacilitatorPort);
    m_NatTarget = RakNetGUID();
    m_ConnectionTester.reset();
    m_ConnectionTesterAddress.Reset(gDefaultConnectionTesterHost, kConnectionTesterPort);
    m_LastTestResult = kTestUndetermined;
    m_Proxy.Reset(gDefaultProxyHost, kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
    m_PreviousMasterServer = SystemAddress();
    m_PreviousFacilitator = SystemAddress();
    m_MaxConnections = 0;
    StopPings();
}

IMPLEMENT_CLASS(NetworkManager)
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)
