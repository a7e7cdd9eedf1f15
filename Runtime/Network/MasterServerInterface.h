#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/NetworkUtility.h"

#include "Kits/Network/LightweightDatabase.h"
#include "Kits/Network/RakPeerInterface.h"

#include <cstdint>
#include <string>
#include <vector>

// One host of a host-list query.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// Announces a running server to a master server under a game type and keeps the row
// current (over the network manager's peer), and fetches the hosts of a game type (over a
// query peer of its own, connected only while needed). Context index 16; main thread only.
class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
public:
    MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode);

    static constexpr uint16_t kDefaultPort = 23466;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void SendHostUpdate();
    void QueryHostList(const std::string& gameType);
    void RefreshHostList() { QueryHostList(m_GameType); }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }

    // --- settings ---
    // A host name or dotted text, resolved when first needed.
    void SetMasterServerHost(const std::string& host) { m_MasterServer.SetHost(host); }
    const std::string& GetMasterServerHost() const { return m_MasterServer.GetHost(); }
    void SetPort(int port) { m_MasterServer.SetPort(port, "master server"); }
    int GetPort() const { return m_MasterServer.GetPort(); }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

    // --- what the network manager asks ---
    bool IsMasterServerAddress(const SystemAddress& address) const { return m_MasterServer.Is(address); }
    const SystemAddress& GetMasterServerAddress() const { return m_MasterServer.GetAddress(); }
    void SetMasterServerAddress(const SystemAddress& address) { m_MasterServer.SetAddress(address); }
    void ProcessPacket(Packet& packet);
    void ResetConnectionFlags();
    // A redirect to another master server: the row of the old one is not the new one's, and
    // the registration resumes there as soon as it is connected.
    void Redirected(const SystemAddress& master);
    void DisconnectQueryPeer();
    // The network manager's peer is going: the registration client leaves it.
    void DetachRegistrationClient();

    void NetworkUpdate() override;
    void ResetNetworkState() override;

    // --- state, for tests and the scripting layer ---
    bool IsRegistered() const { return m_Registered; }
    bool IsConnecting() const { return m_Connecting; }
    bool IsQueryPending() const { return m_QueryPending; }
    int GetRowIdentifier() const { return m_RowIdentifier; }
    uint64_t GetLastQueryTime() const { return m_LastQuery; }
    uint64_t GetLastRegistrationTime() const { return m_LastRegistration; }
    RakPeerInterface& GetQueryPeer() { return *m_QueryPeer; }

    // The clock of registrations and queries, whole seconds (the kit's clock by default).
    typedef uint64_t (*Clock)();
    static void SetClockForTests(Clock clock);

protected:
    ~MasterServerInterface() override;

private:
    bool ResolveMasterServer();
    bool IsConnected();
    void ConnectToMasterServer();
    void ConnectQueryPeer();
    void SendQuery();
    bool FillHostRow(const std::string& name, const std::string& comment);
    void SendRowUpdate(bool withIdentifier);
    void ReadHostList(Packet& packet);
    void Redirect(Packet& packet);

    RakPeerInterface* m_QueryPeer = nullptr;
    LightweightDatabaseClient m_QueryClient;
    LightweightDatabaseClient m_RegistrationClient;
    bool m_Connecting = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowIdentifier = -1;
    bool m_Registered = false;
    uint64_t m_LastRegistration = 0;
    ServiceAddress m_MasterServer;
    int m_UpdateRate = 10;
    DatabaseCellUpdate m_HostRow[8];
    bool m_DedicatedServer = false;
    uint64_t m_LastQuery = 0;
};

MasterServerInterface* GetMasterServerInterfacePtr();
// The master server host a new interface starts with (127.0.0.1 unless set).
void SetDefaultMasterServerHost(const std::string& host);
const std::string& GetDefaultMasterServerHost();
