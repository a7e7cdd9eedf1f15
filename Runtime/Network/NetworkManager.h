#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkTypes.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ViewIdAllocator.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Threads/Thread.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/NatPunchthrough.h"
#include "Kits/Network/RakPeerInterface.h"

#include <cstdarg>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MonoBehaviour;
class NetworkView;
class PingTime;
struct NetworkMessageInfo;
struct RPCParameters;

// Calls a script's OnNetworkInstantiate with the message info; the script layer installs it.
typedef void (*NetworkInstantiateNotifier)(MonoBehaviour& behaviour, const NetworkMessageInfo& info);
void SetNetworkInstantiateNotifier(NetworkInstantiateNotifier notifier);

// A call the server keeps for the players that connect later: its parameter stream (view
// ID, mode and arguments) as it was sent.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int sender = -1;
    uint8_t group = 0;
    std::vector<uint8_t> data;
    size_t bits = 0;
};

// An asset GUID as the prefab table stores it: four unsigned words "data[0]" .. "data[3]".
struct NetworkAssetGUID
{
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(GUID)
    GUID guid;

    bool operator<(const NetworkAssetGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (guid.data[i] != o.guid.data[i])
                return guid.data[i] < o.guid.data[i];
        return false;
    }
    bool operator==(const NetworkAssetGUID& o) const { return guid == o.guid; }
};

template<class TransferFunction>
void NetworkAssetGUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(guid.data[0], "data[0]");
    transfer.Transfer(guid.data[1], "data[1]");
    transfer.Transfer(guid.data[2], "data[2]");
    transfer.Transfer(guid.data[3], "data[3]");
}

// The one networking manager (context index 15): the kit's peer, whether this process is
// a server, a client or neither, the connected players, the handshake that gives a client
// its player index and view-ID batches, and the per-frame receive and dispatch of packets.
// Main thread only.
class NetworkManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(NetworkManager)
public:
    NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Holds no references the unused-asset collection needs to follow.
    bool SkipsReferenceTraversal() const override { return true; }
    void Awake(int awakeMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DebugLevel, "m_DebugLevel");
        transfer.Transfer(m_Sendrate, "m_Sendrate");
        transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
    }

    // --- connection control (results are connection error codes) ---
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& host, int remotePort, int localPort, const std::string& password);
    int ConnectToHosts(const std::vector<std::string>& hosts, int remotePort, int localPort, const std::string& password);
    // Through the NAT facilitator to the server of that GUID.
    int ConnectToGuid(const RakNetGUID& server, int localPort, const std::string& password);
    void Disconnect(int timeoutMilliseconds, bool resetParameters);
    void CloseConnection(int player, bool sendDisconnectionNotification);
    void InitializeSecurity();
    void SetMaxConnections(int connections);
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;

    // --- settings ---
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    // Also the allocator's minimum, so that the next request tops up to it.
    void SetMinimumAllocatableViewIDs(int count)
    {
        m_MinimumAllocatableViewIDs = count;
        m_ViewIDAllocator.SetMinimumAvailable(count);
    }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    bool GetUseNat() const { return m_UseNat; }
    // On, the NAT punch-through client is attached to the peer; off, detached.
    void SetUseNat(bool useNat);
    // The NAT facilitator: a host name or dotted text and a port, resolved when needed.
    void SetFacilitatorHost(const std::string& host) { m_Facilitator.SetHost(host); }
    const std::string& GetFacilitatorHost() const { return m_Facilitator.GetHost(); }
    void SetFacilitatorPort(int port) { m_Facilitator.SetPort(port, "facilitator"); }
    int GetFacilitatorPort() const { return m_Facilitator.GetPort(); }
    // The resolved address; with resolve, an unresolved one is resolved first (logged on failure).
    SystemAddress GetFacilitatorAddress(bool resolve);
    // Leaves the current facilitator for the one given and connects to it.
    void ChangeFacilitator(const SystemAddress& address);
    // The relay proxy: whether this peer goes through it, its host and port (resolved when
    // needed), the password it asks for, and the relay port it gave this server.
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    void SetProxyHost(const std::string& host) { m_Proxy.SetHost(host); }
    const std::string& GetProxyHost() const { return m_Proxy.GetHost(); }
    void SetProxyPort(int port) { m_Proxy.SetPort(port, "proxy"); }
    // An address given as it is (a script's text, resolved): host and port follow it.
    void SetProxyAddress(const SystemAddress& address) { m_Proxy.SetAddress(address); }
    int GetProxyPort() const { return m_Proxy.GetPort(); }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    int GetRelayPort() const { return m_RelayPort; }
    // The resolved proxy address; with resolve, an unresolved one is resolved first (logged on failure).
    SystemAddress GetProxyAddress(bool resolve);
    bool ResolveProxyAddress();
    // The connection tester: its address (the default host and port 10737 until set), and a
    // test run through it (results are TestResult values).
    SystemAddress GetConnectionTesterAddress(bool resolve);
    void SetConnectionTesterAddress(const SystemAddress& address);
    int GetConnectionTesterPort() const { return m_ConnectionTesterAddress.GetPort(); }
    int TestConnection(bool forceNATTest, bool forceTest);
    int GetLastTestResult() const { return m_LastTestResult; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    void SetSendingGlobal(int group, bool enabled);
    void SetSendingEnabled(int player, int group, bool enabled);
    void SetReceivingEnabled(int player, int group, bool enabled);
    uint32_t GetGlobalSendingGroups() const { return m_GlobalSendingGroups; }

    // --- queries ---
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerIndex() const { return m_PlayerIndex; }
    bool IsServer() const { return m_PeerType == kNetworkServer; }
    bool IsClient() const { return m_PeerType == kNetworkClient; }
    const std::vector<NetworkPlayerEntry>& GetPlayers() const { return m_Players; }
    std::vector<int> GetConnectedPlayers() const;
    std::string GetPlayerIP(int player) const;
    int GetPlayerPort(int player) const;
    std::string GetPlayerGUID(int player) const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetLocalPort() const;
    std::string GetLocalGUID() const;
    int GetAveragePing(int player) const;
    int GetLastPing(int player) const;
    double GetTime() const;
    const SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    const std::string& GetConnectPassword() const { return m_ConnectPassword; }
    // The entry of a player index or address; null when not in the table.
    NetworkPlayerEntry* FindPlayer(int player);
    NetworkPlayerEntry* FindPlayer(const SystemAddress& address);
    int GetPlayerIndexForAddress(const SystemAddress& address) const;

    // --- view IDs ---
    NetworkViewID AllocateViewID();
    bool IsViewIDMine(const NetworkViewID& id) const { return GetViewIDOwner(id) == m_PlayerIndex; }
    bool IsViewIDOwnedBy(const NetworkViewID& id, int player) const { return GetViewIDOwner(id) == player; }
    int GetViewIDOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }
    ViewIdAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }

    // --- views (their synchronisation stands on these lists) ---
    void AddNetworkView(NetworkView& view);
    void RemoveNetworkView(NetworkView& view);
    // An enabled view joins the synchronized list (synchronisation on) or the other one.
    void AddEnabledNetworkView(NetworkView& view, bool synchronized);
    void RemoveEnabledNetworkView(NetworkView& view);
    // The enabled view of an ID, or null (logged).
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    size_t GetUsedPlayerSlotCount() const { return m_UsedPlayerSlots.size(); }
    const std::vector<NetworkView*>& GetSynchronizedViews() const { return m_SynchronizedViews; }

    // --- remote procedure calls ---
    // A view's call: a client sends it to the server, a server to every player (buffered
    // with its own index when the mode says so).
    void SendRPC(const char* name, int mode, BitStream& stream, const NetworkViewID& viewID, int group);
    void SendRPCToPlayer(const char* name, const NetworkPlayerEntry& target, BitStream& stream, int group);
    // To every player but the excluded address whose sending groups hold the group.
    void RelayRPCToOthers(const char* name, BitStream& stream, const SystemAddress& excluded,
                          const uint64_t* timestamp, int group);
    void RelayRPCToPlayer(const char* name, BitStream& stream, int player);
    // A server relays a received call of modes 1 and 2 and buffers a buffered one.
    void RelayAndBufferRPC(const char* name, int mode, const NetworkViewID& viewID, int group,
                           const SystemAddress& sender, const uint64_t* timestamp, BitStream& stream);
    void BufferRPC(const char* name, int sender, const NetworkViewID& viewID, int group, const BitStream& stream);
    void SendBufferedRPCs(const NetworkPlayerEntry& entry);
    // A client asks the server; otherwise the buffered calls of the player (-1 any), the
    // view (all zero any) and the groups of the mask are removed.
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetBufferedRPCs() const { return m_RPCBuffer; }
    // Calls for other clients go through a relaying proxy (its own subsystem sets it).
    void SetProxy(bool useProxy, const SystemAddress& proxyAddress);

    // --- network instantiation ---
    // A clone of the prefab (a game object, or a component of one) here and on every peer,
    // its network views given newly allocated IDs; null (logged) when refused.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    Object* InstantiateFromStream(BitStream& stream, const SystemAddress& sender, uint64_t time);
    // The prefab table the data builder writes: an asset GUID names a prefab.
    void SetPrefabAsset(const GUID& guid, GameObject* prefab);

    // --- network destruction ---
    bool DestroyByViewID(const NetworkViewID& id);
    void DestroyPlayerObjects(int player);

    // --- ping ---
    // Runs the ping on the ping thread, after the pings asked for before it.
    void StartPing(PingTime* ping);

    // --- per frame and life cycle ---
    void NetworkUpdate() override;
    void ResetNetworkState() override;

    RakPeerInterface& GetPeer() { return *m_Peer; }
    // Replaces the kit peer (a test double); the manager owns the one given.
    void SetPeerForTests(RakPeerInterface* peer);
    // Every outgoing engine message goes through here: high priority, reliable ordered,
    // channel 0 unless said otherwise.
    bool SendMessageTo(const BitStream& stream, const SystemAddress& target,
                       PacketReliability reliability = kReliableOrdered);

protected:
    ~NetworkManager() override;

private:
    int ConnectToAddress(const std::string& host, int port, const std::string& password);
    int StartPeer(unsigned slots, int port);
    void ResetBetweenConnections();
    // Returns false when the frame's packet handling must end at once.
    bool DispatchPacket(Packet& packet, uint8_t identifier);
    void HandleConnectionAccepted(Packet& packet);
    void MsgNewConnection(Packet& packet);
    // The hello (the stream stands at the client's protocol version) of a client at address,
    // direct or relayed by the proxy.
    void NewConnection(BitStream& in, const SystemAddress& address, const RakNetGUID& guid, bool proxied);
    void MsgClientInit(Packet& packet);
    void PlayerDisconnected(const SystemAddress& address);
    void MsgStateUpdate(const unsigned char* data, size_t length, const SystemAddress& sender);
    // The proxy accepted this peer's connection; false ends the frame's packets.
    bool ProxyAccepted(Packet& packet);
    void MsgProxyInitialization(Packet& packet);
    void MsgRelayedMessage(Packet& packet);
    bool IsFromProxy(const SystemAddress& sender) const { return m_Proxy.Is(sender); }
    void ProxyLost(uint8_t identifier);
    void SendStateUpdates();
    void ServerDisconnected(int code);
    int AllocatePlayerSlot();
    void ConnectToPongingHost(const SystemAddress& address);
    void LogUnhandled(uint8_t identifier, const SystemAddress& sender);
    bool IsFromMasterServer(const SystemAddress& sender) const;
    bool ResolveFacilitator(const char* failure);
    void MsgMasterServerRedirect(Packet& packet);
    void RunPing(PingTime* ping);
    void AttachNatClient(bool attach);
    bool ConnectToFacilitator();
    void MsgNatResult(Packet& packet, uint8_t identifier);
    bool FacilitatorLost();
    void StopPings();

    static void RPCRequestViewIDBatch(RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RPCParameters* parameters);
    static void RPCNetworkInstantiate(RPCParameters* parameters);
    static void RPCNetworkDestroy(RPCParameters* parameters);
    void RegisterEngineRPCs();
    bool CallRPC(const char* name, const BitStream& stream, const SystemAddress& target, const uint64_t* timestamp,
                 uint8_t relayHeader = 0, const SystemAddress& relayDestination = kUnassignedSystemAddress);
    void RemoveBufferedRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    void MsgRemoveRPCs(Packet& packet);

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastStateSend = -1.0;
    int m_PeerType = kNetworkDisconnected;
    int m_PlayerIndex = -1;
    int m_HighestPlayerIndex = 0;
    int m_MinimumAllocatableViewIDs = 100;
    RakPeerInterface* m_Peer = nullptr;
    Packet* m_CurrentPacket = nullptr;
    int m_LevelPrefix = 0;
    BitStream m_Scratch;
    SystemAddress m_ServerAddress;
    std::string m_ConnectPassword;
    std::vector<NetworkView*> m_SynchronizedViews;
    std::vector<NetworkView*> m_UnsynchronizedViews;
    std::vector<NetworkView*> m_AllViews;
    std::vector<NetworkPlayerEntry> m_Players;
    int m_DebugLevel = 0;
    ViewIdAllocator m_ViewIDAllocator;
    uint32_t m_GlobalSendingGroups = 0;
    bool m_UseNat = false;
    NatPunchthroughClient m_NatPunchthroughClient;
    bool m_NatClientAttached = false;
    RakNetGUID m_NatTarget;
    ServiceAddress m_Facilitator;
    SystemAddress m_PreviousMasterServer;
    SystemAddress m_PreviousFacilitator;
    Thread m_PingThread;
    std::deque<PingTime*> m_PingQueue;
    bool m_AwaitingPong = false;
    double m_PongWaitStart = 0;
    std::vector<bool> m_UsedPlayerSlots;
    int m_MaxConnections = 0;
    std::map<NetworkAssetGUID, PPtr<GameObject>> m_AssetToPrefab;
    std::map<int, NetworkAssetGUID> m_PrefabToAsset;
    std::vector<BufferedRPC> m_RPCBuffer;
    bool m_UseProxy = false;
    ServiceAddress m_Proxy;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    ServiceAddress m_ConnectionTesterAddress;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_LastTestResult = kTestUndetermined;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();
// The facilitator host a new network manager starts with (127.0.0.1 unless set).
void SetDefaultFacilitatorHost(const std::string& host);
const std::string& GetDefaultFacilitatorHost();
// Likewise the relay proxy's and the connection tester's hosts.
void SetDefaultProxyHost(const std::string& host);
const std::string& GetDefaultProxyHost();
void SetDefaultConnectionTesterHost(const std::string& host);
const std::string& GetDefaultConnectionTesterHost();

// The manager's log lines: informational above debug level 0, full above 1 (both as
// warnings), errors at 0 and above.
void NetworkLogAt(int minimumLevel, int mode, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
#define NetworkLog(...) NetworkLogAt(1, kWarning, __FILE__, __LINE__, __VA_ARGS__)
#define NetworkLogFull(...) NetworkLogAt(2, kWarning, __FILE__, __LINE__, __VA_ARGS__)
#define NetworkError(...) NetworkLogAt(0, kError, __FILE__, __LINE__, __VA_ARGS__)
#define NetworkWarning(...) NetworkLogAt(-1000, kWarning, __FILE__, __LINE__, __VA_ARGS__)
