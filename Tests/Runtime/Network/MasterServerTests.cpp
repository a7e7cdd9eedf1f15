/*
 * Drives the master server interface in two ways: against real server processes over loopback, and
 * with reply packets built by hand. Nothing moves unless a test runs frames, so the waits here are
 * loops that update the network manager, then the master server interface, then the extra hosts.
 * Results are read from the recorded messages, the captured log and the transcripts of the server
 * processes. Two clocks are in play: the interface reads a fake one in seconds that tests advance
 * by hand, while waiting for packets is bounded by real time.
 */
#include "ClientProcess.h"
#include "Common/LogCapture.h"
#include "Common/RecordingNetworkPeer.h"
#include "Common/ServerProcess.h"
#include "NetworkTestSupport.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkUtility.h"

#include "Kits/Network/LightweightDatabase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstring>
#include <memory>

// The master server interface against the master server program over loopback: hosts
// register, update and are listed; messages, redirects and refusals; bad replies.
namespace
{
using Bytes = std::vector<unsigned char>;

// The time the interface sees, in seconds. It stands still unless a test adds to it, so rate
// limits can be crossed without waiting. The fixture sets it back to 1000 for each test, and one
// test compares against that number.
uint64_t gSeconds = 1000;
uint64_t FakeSeconds()
{
    return gSeconds;
}

bool OneAddress(std::vector<InterfaceAddress>& addresses, std::string&)
{
    InterfaceAddress address;
    address.name = "eth0";
    address.up = address.ipv4 = address.hasAddress = true;
    inet_pton(AF_INET, "10.1.2.3", &address.address);
    addresses = {address};
    return true;
}

const uint8_t kVersion[3] = {2, 0, 0};

// The IP address cell of the given address texts, one NUL-padded 16-byte slot each.
std::string Slots(const std::vector<std::string>& addresses)
{
    std::string bytes;
    for (const std::string& address : addresses)
    {
        std::string slot = address.substr(0, 16);
        slot.resize(16, '\0');
        bytes += slot;
    }
    return bytes;
}

// The cells a host sends for its row. The player limit of 5 and the comment "kit host" are fixed,
// and the test of five hosts checks for both. An empty name leaves the "Game name" cell out
// altogether instead of sending an empty text.
std::vector<DatabaseCellUpdate> HostCells(const std::string& name, const std::string& addresses, double port)
{
    auto cell = [](const char* column, DataTable::ColumnType type, DataTable::Cell value) {
        DatabaseCellUpdate update;
        update.columnName = column;
        update.type = type;
        update.cell = value;
        return update;
    };
    std::vector<DatabaseCellUpdate> cells = {
        cell("NAT", DataTable::kNumeric, DataTable::Cell::Number(0)),
        cell("Connected players", DataTable::kNumeric, DataTable::Cell::Number(1)),
        cell("Player limit", DataTable::kNumeric, DataTable::Cell::Number(5)),
        cell("Password protected", DataTable::kNumeric, DataTable::Cell::Number(0)),
        cell("IP address", DataTable::kBinary, DataTable::Cell::Bytes(addresses.data(), addresses.size())),
        cell("Port", DataTable::kNumeric, DataTable::Cell::Number(port)),
        cell("Comment", DataTable::kString, DataTable::Cell::Text("kit host"))};
    // Position 1 puts the name right after "NAT", which gives the same column order as the table
    // built in QueryReply.
    if (!name.empty())
        cells.insert(cells.begin() + 1, cell("Game name", DataTable::kString, DataTable::Cell::Text(name)));
    return cells;
}

// A host that registers a row straight through the kit's database client.
class KitHost
{
public:
    // Only starts the connection. Connect returns before the master server has answered, so the
    // host has to be pumped until Connected() is true before Register is of use; AddKitHost does
    // that. Local port 0 lets the system pick a free one, so several hosts can run side by side.
    explicit KitHost(int masterPort) : m_Peer(RakNetworkFactory::GetRakPeerInterface())
    {
        SocketDescriptor socket(0, "127.0.0.1");
        m_Peer->Startup(2, 1, &socket, 1);
        m_Peer->AttachPlugin(&m_Client);
        m_Master.SetFromString("127.0.0.1", uint16_t(masterPort));
        m_Peer->Connect("127.0.0.1", uint16_t(masterPort), nullptr, 0);
    }
    ~KitHost()
    {
        // The plugin is a member of this object and the peer holds on to it, so it is detached
        // before the peer goes. Destroying the peer also ends the connection, which tests use on
        // purpose: clearing m_KitHosts makes the server remove the rows of those hosts.
        m_Peer->DetachPlugin(&m_Client);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
    void Pump()
    {
        while (Packet* packet = m_Peer->Receive())
        {
            // Collects with |= so that a later packet of another kind does not clear the flag
            // again.
            m_Connected |= packet->data[0] == kMsgConnectionRequestAccepted;
            m_Peer->DeallocatePacket(packet);
        }
    }
    bool Connected() const { return m_Connected; }
    void Register(const char* type, const std::vector<DatabaseCellUpdate>& cells)
    {
        // The false and 0 ask for a new row. ARowBelongsToItsConnectionAndGoesWithIt passes true
        // and 1 in the same places to aim at the existing row 1.
        m_Client.UpdateRow(kVersion, type, nullptr, 1, false, 0, cells.data(), unsigned(cells.size()), m_Master, false);
    }

private:
    RakPeerInterface* m_Peer;
    LightweightDatabaseClient m_Client;
    SystemAddress m_Master;
    bool m_Connected = false;
};

// Sets up one network manager and one master server interface per test. The environment is
// declared first, so it is built before the constructor body runs and is destroyed after the kit
// hosts and the log capture.
class MasterServerTest : public ::testing::Test
{
protected:
    MasterServerTest()
    {
        // The address source and the clock are replaced before the interface is created, so it
        // cannot pick up the real ones at any point of its life.
        SetInterfaceListSource(&OneAddress);
        gSeconds = 1000;
        MasterServerInterface::SetClockForTests(&FakeSeconds);
        m_Master = static_cast<MasterServerInterface*>(Object::CreateByClassID(ClassID(MasterServerInterface)));
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = m_Master;
    }
    ~MasterServerTest() override
    {
        // Undoes the constructor in reverse. The table entry is cleared before the object is
        // destroyed, so a lookup during or after the destruction finds null and not a dead
        // pointer.
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = nullptr;
        DestroySingleObject(m_Master);
        MasterServerInterface::SetClockForTests(nullptr);
        SetInterfaceListSource(nullptr);
    }

    NetworkManager& Manager() { return *m_Environment.manager; }
    MasterServerInterface& Master() { return *m_Master; }
    // Points the interface at a running server process. It returns void because ASSERT macros need
    // that; a failed one marks the test as failed but leaves just this helper, not the test that
    // called it.
    void Use(const ServerProcess& server)
    {
        ASSERT_TRUE(server.Started());
        Master().SetMasterServerHost("127.0.0.1");
        Master().SetPort(server.Port());
    }
    // One step of this side. The manager comes first because its peer can also receive replies of
    // the master server and pass them on, as
    // TheNetworkPeerTakesMasterServerRepliesOnlyFromTheMasterServer shows.
    void Frame()
    {
        Manager().NetworkUpdate();
        Master().NetworkUpdate();
        for (auto& host : m_KitHosts)
            host->Pump();
    }
    // The frame step as a function to hand to waits on another process, so that this side keeps
    // sending and receiving while the test waits for a line in that process's output.
    std::function<void()> Pump()
    {
        return [this] { Frame(); };
    }
    // Counts messages equal to the whole text, argument included, since the recorder was last
    // cleared. Counts therefore add up over several steps of one test.
    size_t HeardCount(const std::string& message) const
    {
        const auto& messages = NetworkMessageRecorder::Messages();
        return size_t(std::count(messages.begin(), messages.end(), message));
    }
    // The number n is a total, not a number of new messages. If one was heard before and two more
    // are due, n must be 3; with less, the wait ends at once on the old ones.
    bool PumpUntilHeard(const std::string& message, int milliseconds, size_t n = 1)
    {
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        while (HeardCount(message) < n && GetKitTime() < end)
        {
            Frame();
            usleep(1000);
        }
        return HeardCount(message) >= n;
    }
    // Frames for a while, enough for anything sent to arrive and be answered on loopback.
    void Settle(int milliseconds = 150)
    {
        // Used before checking that something did not happen. There is no event to wait for then,
        // so real time has to pass for an unwanted packet to show itself.
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        while (GetKitTime() < end)
        {
            Frame();
            usleep(1000);
        }
    }
    // A server of the connections given, registered and identified by the master server.
    void StartAndRegister(ServerProcess& server, int connections)
    {
        // The row will show a player limit of connections + 1, because a server that is not
        // dedicated counts itself: 8 connections are listed as 9.
        ASSERT_EQ(Manager().InitializeServer(connections, 0, false), 0);
        Use(server);
        Master().RegisterHost("tolvu test", "first game", "a comment");
        // Event 3 reports a completed registration; event 4, waited for in other tests, reports a
        // listed host.
        ASSERT_TRUE(PumpUntilHeard("OnMasterServerEvent 3", 3000)) << server.Transcript();
    }
    KitHost& AddKitHost(int port)
    {
        m_KitHosts.push_back(std::make_unique<KitHost>(port));
        // The reference stays good when more hosts are added, because the vector holds pointers
        // and growing it does not move the hosts themselves.
        KitHost& host = *m_KitHosts.back();
        const uint64_t end = GetKitTime() + 3000;
        while (!host.Connected() && GetKitTime() < end)
        {
            host.Pump();
            usleep(1000);
        }
        // EXPECT and not ASSERT, since a function that returns a value cannot use the latter. A
        // host that failed to connect is still returned.
        EXPECT_TRUE(host.Connected());
        return host;
    }

    NetworkTestEnvironment m_Environment;
    MasterServerInterface* m_Master = nullptr;
    std::vector<std::unique_ptr<KitHost>> m_KitHosts;
    LogCapture m_Log;
};
}

TEST_F(MasterServerTest, RegisteringTwiceWithinTwoSecondsSendsOneRowAndTheIdentifierArrives)
{
    ServerProcess server("tolvu-master-server");
    StartAndRegister(server, 8);
    EXPECT_EQ(Master().GetRowIdentifier(), 1);
    EXPECT_TRUE(Master().IsRegistered());
    // One second later is still inside the two seconds, so the same registration must cause
    // neither a second row on the server nor a second event here.
    gSeconds += 1;
    Master().RegisterHost("tolvu test", "first game", "a comment");
    Settle();
    EXPECT_EQ(server.Count("registered row"), 1u) << server.Transcript();
    EXPECT_EQ(HeardCount("OnMasterServerEvent 3"), 1u);
}

TEST_F(MasterServerTest, UpdatesGoAtMostEveryUpdateRateAndOnlyOnChange)
{
    ServerProcess server("tolvu-master-server");
    StartAndRegister(server, 8);
    // Within the rate: nothing, even with a change.
    Manager().SetMaxConnections(9);
    // The update rate is left at its default, which has to lie between the two points tested: 5
    // seconds after the registration nothing may go out, and 6 more make 11, when the update is
    // due. The change is not made again in between, so the one held back must not be lost.
    gSeconds += 5;
    Settle();
    EXPECT_EQ(server.Count("updated row"), 0u);
    // Past the rate with the change: one update, with the identifier.
    gSeconds += 6;
    ASSERT_TRUE(server.WaitFor("updated row 1 in \"tolvu test\"", 2000, Pump())) << server.Transcript();
    // Past the rate again without a change: nothing.
    gSeconds += 11;
    Settle();
    EXPECT_EQ(server.Count("updated row"), 1u) << server.Transcript();

    // With rate 0 not even a change goes out.
    Master().SetUpdateRate(0);
    Manager().SetMaxConnections(10);
    gSeconds += 100;
    Settle();
    EXPECT_EQ(server.Count("updated row"), 1u) << server.Transcript();
}

TEST_F(MasterServerTest, TheRowCountsTheServerItselfUnlessDedicated)
{
    ServerProcess server("tolvu-master-server");
    ASSERT_EQ(Manager().InitializeServer(8, 0, false), 0);
    std::vector<std::unique_ptr<ClientProcess>> clients;
    for (int i = 0; i < 3; ++i)
    {
        clients.push_back(std::make_unique<ClientProcess>("127.0.0.1", Manager().GetLocalPort(), ""));
        // Waiting for each client before starting the next fixes the player numbers at 1, 2 and 3,
        // and makes sure that three players are connected before the first row is registered.
        ASSERT_TRUE(PumpUntilHeard("OnPlayerConnected " + std::to_string(i + 1), 5000));
    }
    struct Case
    {
        bool dedicated;
        int players, limit;
    };
    // With three clients and 8 connections, a dedicated server lists 3 players of 8. Otherwise the
    // server counts as a player too, in both numbers: 4 of 9.
    for (const Case c : {Case{true, 3, 8}, Case{false, 4, 9}})
    {
        // Without this, the events of the first case would satisfy the waits of the second at
        // once.
        NetworkMessageRecorder::Messages().clear();
        Master().SetDedicatedServer(c.dedicated);
        Use(server);
        // Takes the second registration past the two seconds in which a repeated one is not sent.
        gSeconds += 10;
        Master().RegisterHost("tolvu test", c.dedicated ? "dedicated" : "hosted", "");
        ASSERT_TRUE(PumpUntilHeard("OnMasterServerEvent 3", 3000)) << server.Transcript();
        Master().QueryHostList("tolvu test");
        ASSERT_TRUE(PumpUntilHeard("OnMasterServerEvent 4", 3000)) << server.Transcript();
        const std::vector<HostData> hosts = Master().GetHostList();
        ASSERT_FALSE(hosts.empty());
        // A new registration is a row of its own: the last one is this case's.
        const HostData& host = hosts.back();
        EXPECT_EQ(host.gameName, c.dedicated ? "dedicated" : "hosted");
        EXPECT_EQ(host.connectedPlayers, c.players);
        EXPECT_EQ(host.playerLimit, c.limit);
        // The server was started with port 0, so the row must carry the port it really got, not
        // the one asked for.
        EXPECT_EQ(host.port, Manager().GetLocalPort());
        EXPECT_EQ(host.IP, std::vector<std::string>{"10.1.2.3"});
        EXPECT_EQ(host.guid, Manager().GetLocalGUID());
        EXPECT_EQ(host.gameType, "tolvu test");
        EXPECT_FALSE(host.passwordProtected);
    }
    // Frames keep running while each client leaves, so the server side can take part in the
    // disconnect.
    for (auto& client : clients)
        client->Quit(Pump());
}

TEST_F(MasterServerTest, FiveHostsGiveFiveEventsAndFiveHostsInOrder)
{
    ServerProcess server("tolvu-master-server");
    Use(server);
    for (int i = 0; i < 5; ++i)
        AddKitHost(server.Port()).Register("five", HostCells("game " + std::to_string(i), Slots({"10.0.0.1", "10.0.0.2"}), 4000 + i));
    // Waits for five rows, not one. A query sent earlier could be answered with a shorter list.
    ASSERT_TRUE(server.WaitFor("registered row", 3000, Pump(), 5)) << server.Transcript();
    Master().QueryHostList("five");
    EXPECT_TRUE(Master().IsQueryPending());
    ASSERT_TRUE(PumpUntilHeard("OnMasterServerEvent 4", 3000, 5)) << server.Transcript();
    // Gives a sixth event the chance to arrive, so that the next check means exactly five and not
    // at least five.
    Settle(50);
    EXPECT_EQ(HeardCount("OnMasterServerEvent 4"), 5u);
    const std::vector<HostData> hosts = Master().GetHostList();
    ASSERT_EQ(hosts.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(hosts[size_t(i)].gameName, "game " + std::to_string(i));
        EXPECT_EQ(hosts[size_t(i)].port, 4000 + i);
        EXPECT_EQ(hosts[size_t(i)].IP, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
        EXPECT_EQ(hosts[size_t(i)].comment, "kit host");
        EXPECT_EQ(hosts[size_t(i)].playerLimit, 5);
    }
    // The first log entry is read only if the check fails, because the text after an assertion is
    // not evaluated on success. With an empty log the index is never used.
    EXPECT_EQ(m_Log.Count(), 0u) << m_Log.Entries()[0].message;
}

// The server keeps its reply between queries: each query must still see the rows added,
// updated and removed since the last.
TEST_F(MasterServerTest, EachQueryAnswersTheRowsAsTheyAreNow)
{
    ServerProcess server("tolvu-master-server");
    StartAndRegister(server, 8);
    size_t events = 0;
    // Messages are not cleared between queries, so the wait needs the running total. The four
    // queries list 1, 2, 2 and 1 hosts and wait for 1, 3, 5 and 6 events.
    auto query = [&](size_t hosts) {
        events += hosts;
        Master().QueryHostList("tolvu test");
        EXPECT_TRUE(PumpUntilHeard("OnMasterServerEvent 4", 3000, events)) << server.Transcript();
        return Master().GetHostList();
    };
    std::vector<HostData> hosts = query(1);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].playerLimit, 9);

    AddKitHost(server.Port()).Register("tolvu test", HostCells("second", Slots({"10.0.0.2"}), 4002));
    ASSERT_TRUE(server.WaitFor("registered row 2", 3000, Pump())) << server.Transcript();
    hosts = query(2);
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameName, "first game");
    EXPECT_EQ(hosts[1].gameName, "second");

    // Going from 8 to 9 connections changes the listed limit from 9 to 10. The clock then moves 11
    // seconds, past the update rate, so that the change is sent.
    Manager().SetMaxConnections(9);
    gSeconds += 11;
    ASSERT_TRUE(server.WaitFor("updated row 1", 3000, Pump())) << server.Transcript();
    hosts = query(2);
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].playerLimit, 10);

    // Destroying the host closes its connection, and the server must drop row 2 without being
    // asked to.
    m_KitHosts.clear();
    ASSERT_TRUE(server.WaitFor("removed row 2", 3000, Pump())) << server.Transcript();
    hosts = query(1);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].gameName, "first game");
}

TEST_F(MasterServerTest, AQueryWhileOneIsPendingIsIgnoredButMovesTheLastQueryTime)
{
    ServerProcess server("tolvu-master-server");
    Use(server);
    AddKitHost(server.Port()).Register("pending", HostCells("one", Slots({"10.0.0.1"}), 4000));
    ASSERT_TRUE(server.WaitFor("registered row", 3000, Pump()));
    Master().QueryHostList("pending");
    // No frame has run since the query, so no reply can have been handled yet and the query is
    // sure to be pending. The second query asks for another game type, so that the server's
    // transcript would tell if it had been sent.
    ASSERT_TRUE(Master().IsQueryPending());
    EXPECT_EQ(Master().GetLastQueryTime(), 1000u);
    gSeconds = 1005;
    Master().QueryHostList("other");
    EXPECT_EQ(Master().GetLastQueryTime(), 1005u);
    ASSERT_TRUE(PumpUntilHeard("OnMasterServerEvent 4", 3000));
    Settle();
    EXPECT_EQ(server.Count("answered query of \"pending\""), 1u) << server.Transcript();
    EXPECT_EQ(server.Count("\"other\""), 0u) << server.Transcript();
    EXPECT_EQ(Master().GetHostList().size(), 1u);
}

// No master server is started here: these refusals are made on this side, before anything is sent.
TEST_F(MasterServerTest, RegistrationsMissingTheirTypeNameOrServerAreRefusedWithTheirEvents)
{
    Master().RegisterHost("type", "name", "");
    EXPECT_TRUE(m_Log.Contains("It's not possible to register a host until it is running."));
    ASSERT_EQ(Manager().InitializeServer(2, 0, false), 0);
    Master().RegisterHost("", "name", "");
    EXPECT_TRUE(m_Log.Contains("Empty game type given during host registration, aborting"));
    Master().RegisterHost("type", "", "");
    EXPECT_TRUE(m_Log.Contains("Empty game name given during host registration, aborting"));
    Master().QueryHostList("");
    EXPECT_TRUE(m_Log.Contains("Empty game type given in QueryHostList(), aborting query."));
    const std::vector<std::string> expected = {"OnServerInitialized 0", "OnMasterServerEvent 2", "OnMasterServerEvent 0",
                                               "OnMasterServerEvent 1"};
    // The not-running refusal came before the server started.
    std::vector<std::string> heard = NetworkMessageRecorder::Messages();
    // Four messages for five refused or accepted calls: the query with an empty type is logged but
    // raises no event. The check also has to stop the test here, since the swap below needs at
    // least two entries.
    ASSERT_EQ(heard.size(), 4u);
    std::swap(heard[0], heard[1]);
    EXPECT_EQ(heard, expected);
    EXPECT_FALSE(Master().IsRegistered());
    EXPECT_FALSE(Master().IsQueryPending());
}

TEST_F(MasterServerTest, TheMasterServersMessageIsLogged)
{
    ServerProcess server("tolvu-master-server", {"--message", "maintenance at noon"});
    Use(server);
    Master().QueryHostList("nothing here");
    const uint64_t end = GetKitTime() + 3000;
    // Event 4 comes once for each host delivered, so a query that finds none is awaited through
    // the log instead.
    while (!m_Log.Contains("Unkown game type") && GetKitTime() < end)
        Frame();
    EXPECT_TRUE(m_Log.Contains("Message from master server: maintenance at noon"));
    EXPECT_TRUE(m_Log.Contains("Unkown game type")) << server.Transcript();
}

TEST_F(MasterServerTest, APasswordProtectedMasterServerRefusesTheQuery)
{
    ServerProcess server("tolvu-master-server", {"--password", "secret"});
    Use(server);
    Master().QueryHostList("any");
    const uint64_t end = GetKitTime() + 3000;
    while (!m_Log.Contains("Incorrect master server password") && GetKitTime() < end)
        Frame();
    EXPECT_TRUE(m_Log.Contains("Incorrect master server password")) << server.Transcript();
    // The password must not show up in the server's own output either.
    EXPECT_EQ(server.Count("secret"), 0u) << server.Transcript();
}

TEST_F(MasterServerTest, ARedirectMovesTheQueriesToTheSecondMasterServer)
{
    // The second server has to run first, because its address is an argument of the one that
    // redirects. The host registers with the second directly, so its row can be found only if the
    // query really moves there.
    ServerProcess second("tolvu-master-server");
    ASSERT_TRUE(second.Started());
    ServerProcess first("tolvu-master-server", {"--redirect", second.Address(), "127.0.0.1:50005"});
    AddKitHost(second.Port()).Register("moved", HostCells("over there", Slots({"10.0.0.1"}), 4000));
    ASSERT_TRUE(second.WaitFor("registered row", 3000, Pump()));
    Use(first);
    Master().QueryHostList("moved");
    ASSERT_TRUE(PumpUntilHeard("OnMasterServerEvent 4", 5000)) << first.Transcript() << second.Transcript();
    EXPECT_EQ(first.Count("redirected"), 1u);
    EXPECT_EQ(second.Count("answered query of \"moved\""), 1u);
    ASSERT_EQ(Master().GetHostList().size(), 1u);
    EXPECT_EQ(Master().GetHostList()[0].gameName, "over there");
    EXPECT_EQ(Master().GetMasterServerAddress().port, second.Port());
    // The redirect carries a facilitator address as well. Just the stored address is compared; no
    // facilitator is started by this test.
    EXPECT_EQ(Manager().GetFacilitatorAddress(false).ToString(), "127.0.0.1:50005");
}

TEST_F(MasterServerTest, ARowBelongsToItsConnectionAndGoesWithIt)
{
    ServerProcess server("tolvu-master-server");
    StartAndRegister(server, 4);
    // Another connection may neither update nor remove the row.
    RakPeerInterface* stranger = RakNetworkFactory::GetRakPeerInterface();
    LightweightDatabaseClient client;
    SocketDescriptor socket(0, "127.0.0.1");
    stranger->Startup(2, 1, &socket, 1);
    stranger->AttachPlugin(&client);
    stranger->Connect("127.0.0.1", uint16_t(server.Port()), nullptr, 0);
    SystemAddress master;
    master.SetFromString(server.Address().c_str());
    const uint64_t end = GetKitTime() + 3000;
    bool connected = false;
    while (!connected && GetKitTime() < end)
        if (Packet* packet = stranger->Receive())
        {
            connected = packet->data[0] == kMsgConnectionRequestAccepted;
            stranger->DeallocatePacket(packet);
        }
    ASSERT_TRUE(connected);
    const std::vector<DatabaseCellUpdate> cells = HostCells("hijacked", Slots({"10.0.0.66"}), 6666);
    // Names the existing row 1, which belongs to the connection of the server under test. The
    // update is sent before the removal, and the wait below relies on that order: once the removal
    // has been refused, the refusal of the update is expected in the transcript too.
    client.UpdateRow(kVersion, "tolvu test", nullptr, 1, true, 1, cells.data(), unsigned(cells.size()), master, false);
    client.RemoveRow("tolvu test", nullptr, 1, master, false);
    // Pumps the stranger and not the fixture, as it is the stranger's peer that has to keep
    // running here.
    EXPECT_TRUE(server.WaitFor("refused removal of row 1", 2000, [&] {
        if (Packet* packet = stranger->Receive())
            stranger->DeallocatePacket(packet);
    })) << server.Transcript();
    EXPECT_EQ(server.Count("refused update of row 1"), 1u);
    stranger->DetachPlugin(&client);
    RakNetworkFactory::DestroyRakPeerInterface(stranger);

    // The owner unregisters its row; a host whose connection goes loses its row with it.
    Manager().Disconnect(200, true);
    EXPECT_TRUE(server.WaitFor("removed row 1", 3000, Pump())) << server.Transcript();
    AddKitHost(server.Port()).Register("tolvu test", HostCells("leaving", Slots({"10.0.0.7"}), 4000));
    // The new row gets number 2 although row 1 is gone: identifiers are not handed out again.
    ASSERT_TRUE(server.WaitFor("registered row 2", 3000, Pump())) << server.Transcript();
    m_KitHosts.clear();
    EXPECT_TRUE(server.WaitFor("removed row 2", 3000, Pump())) << server.Transcript();
}

// --- replies handed in directly --------------------------------------------------------------

namespace
{
// Puts the packet and its bytes in one block, with the data right behind the header, so a single
// std::free releases both. The caller owns the result.
Packet* MakePacket(const Bytes& bytes, const SystemAddress& from)
{
    Packet* packet = static_cast<Packet*>(std::malloc(sizeof(Packet) + bytes.size() + 1));
    new (packet) Packet();
    packet->data = reinterpret_cast<unsigned char*>(packet + 1);
    std::memcpy(packet->data, bytes.data(), bytes.size());
    packet->length = uint32_t(bytes.size());
    packet->bitSize = packet->length * 8;
    packet->systemAddress = from;
    return packet;
}

Bytes ToBytes(const BitStream& stream)
{
    return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A query reply with the host columns and the GUID, one row per entry; a cell given as
// "-" is left empty.
struct RowCells
{
    std::string name;
    std::string addresses;
    double port;
    std::string guid;
};

// Builds the reply a master server would send: the message byte, then the table. Columns 0 to 7
// are the host's, 8 is the GUID. Column 7, "Comment", is left empty in each row, which is why the
// test expects an empty comment.
Bytes QueryReply(const std::vector<RowCells>& rows)
{
    DataTable table;
    const char* names[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address",
                           "Port", "Comment"};
    const DataTable::ColumnType types[] = {DataTable::kNumeric, DataTable::kString, DataTable::kNumeric,
                                           DataTable::kNumeric, DataTable::kNumeric, DataTable::kBinary,
                                           DataTable::kNumeric, DataTable::kString};
    for (int i = 0; i < 8; ++i)
        table.AddColumn(names[i], types[i]);
    table.AddColumn("GUID", DataTable::kString);
    uint32_t id = 1;
    for (const RowCells& cells : rows)
    {
        DataTable::Row& row = table.AddRow(id++);
        row.cells[0] = DataTable::Cell::Number(1);
        if (cells.name != "-")
            row.cells[1] = DataTable::Cell::Text(cells.name);
        row.cells[2] = DataTable::Cell::Number(2);
        row.cells[3] = DataTable::Cell::Number(3);
        row.cells[4] = DataTable::Cell::Number(1);
        if (cells.addresses != "-")
            row.cells[5] = DataTable::Cell::Bytes(cells.addresses.data(), cells.addresses.size());
        row.cells[6] = DataTable::Cell::Number(cells.port);
        if (cells.guid != "-")
            row.cells[8] = DataTable::Cell::Text(cells.guid);
    }
    BitStream out;
    out.Write(uint8_t(kMsgDatabaseQueryReply));
    table.Serialize(out);
    return ToBytes(out);
}

// Hands replies straight to the interface, with no server process and no peer, so that broken ones
// can be tried byte by byte.
class MasterServerReplyTest : public MasterServerTest
{
protected:
    void Hand(const Bytes& bytes)
    {
        // The packet stays with this function and is freed after the call, so each reply has to be
        // dealt with inside ProcessPacket.
        Packet* packet = MakePacket(bytes, m_From);
        Master().ProcessPacket(*packet);
        std::free(packet);
    }
    SystemAddress m_From = [] {
        SystemAddress address;
        address.SetFromString("127.0.0.1:23466");
        return address;
    }();
};
}

TEST_F(MasterServerReplyTest, MalformedRowsAreSkippedAndTheOthersDelivered)
{
    // Exactly 16 characters. With another slot behind it, a reader that looks for a NUL and not
    // for the slot's end would run the two addresses together.
    std::string unterminated = "123.123.123.123X";  // 16 bytes, no NUL
    Hand(QueryReply({{"good", Slots({"10.0.0.1", "10.0.0.2"}), 4000, "11"},
                     {"-", Slots({"10.0.0.3"}), 4001, "12"},
                     {"no address", "-", 4002, "13"},
                     {"no port", Slots({"10.0.0.4"}), 0, "14"},
                     {"no guid", Slots({"10.0.0.5"}), 4004, "-"},
                     {"odd size", std::string(20, 'a'), 4005, "15"},
                     {"full slot", unterminated + Slots({"10.0.0.6"}), 4006, "16"},
                     // Ports no int holds, or no port is.
                     {"nan port", Slots({"10.0.0.7"}), std::nan(""), "17"},
                     {"huge port", Slots({"10.0.0.8"}), 4.9549e180, "18"},
                     {"port past 65535", Slots({"10.0.0.9"}), 70000, "19"},
                     {"negative port", Slots({"10.0.0.10"}), -5, "20"}}));
    // Of eleven rows, eight are skipped: those without a name, address, port or GUID, and the four
    // with an impossible port. The row of 20 address bytes is not among them. As 20 is no multiple
    // of 16 its addresses are dropped with a message of their own, but the host is still listed.
    EXPECT_EQ(m_Log.CountContaining("Received malformed data in the host list from the master server"), 8u);
    EXPECT_EQ(m_Log.CountContaining("Malformed data inside IP information packet. Size was 20"), 1u);
    const std::vector<HostData> hosts = Master().GetHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].gameName, "good");
    EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(hosts[0].guid, "11");
    EXPECT_EQ(hosts[0].useNat, 1);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].comment, "");
    EXPECT_EQ(hosts[1].gameName, "odd size");
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_EQ(hosts[2].IP, (std::vector<std::string>{unterminated, "10.0.0.6"}));
    EXPECT_EQ(HeardCount("OnMasterServerEvent 4"), 3u);
}

TEST_F(MasterServerReplyTest, TruncatedTablesIdentifiersAndTextsAreRefused)
{
    Bytes reply = QueryReply({{"good", Slots({"10.0.0.1"}), 4000, "11"}});
    // Three bytes short, the table cannot be read to its end, so the reply as a whole is refused:
    // no hosts and one message, not one message per row.
    Hand(Bytes(reply.begin(), reply.end() - 3));
    EXPECT_TRUE(Master().GetHostList().empty());
    EXPECT_EQ(m_Log.CountContaining("Received malformed data in the host list from the master server"), 1u);

    // An identifier takes four bytes, high byte first: 0, 0, 0, 7 further down gives 7. With two
    // bytes it stays at -1, the value before any registration.
    Hand({200, 0, 0});
    EXPECT_EQ(Master().GetRowIdentifier(), -1);
    // The text claims 9 characters and brings 2, so it must be dropped and not read past its end.
    // The same text with length 2 is accepted below.
    Hand({202, 0, 0, 0, 9, 'h', 'i'});
    EXPECT_FALSE(m_Log.Contains("Message from master server"));
    Hand({201, 1, 2, 3});
    EXPECT_EQ(m_Log.CountContaining("was dropped"), 3u);
    Hand({202, 0, 0, 0, 2, 'h', 'i'});
    EXPECT_TRUE(m_Log.Contains("Message from master server: hi"));
    Hand({200, 0, 0, 0, 7});
    EXPECT_EQ(Master().GetRowIdentifier(), 7);
    Hand({99});
    EXPECT_TRUE(m_Log.Contains("Unknown message from master server (127.0.0.1:23466) 99"));
    // One event in total, from the complete identifier. None of the refused replies may raise one.
    EXPECT_EQ(NetworkMessageRecorder::Messages(), std::vector<std::string>{"OnMasterServerEvent 3"});
}

TEST_F(MasterServerReplyTest, TheNetworkPeerTakesMasterServerRepliesOnlyFromTheMasterServer)
{
    RecordingNetworkPeer* peer = new RecordingNetworkPeer();
    Manager().SetPeerForTests(peer);
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    // From here on the sender alone decides. The same bytes that are unhandled when they come from
    // the stranger are taken when they come from this address.
    Master().SetMasterServerAddress(m_From);
    SystemAddress stranger;
    stranger.SetFromString("10.0.0.1:5");
    for (const Bytes& bytes : {Bytes{200, 0, 0, 0, 5}, Bytes{202, 0, 0, 0, 1, 'x'}, Bytes{78, 0, 0, 0, 0, 0, 0}})
        peer->Queue(bytes, stranger);
    Manager().NetworkUpdate();
    EXPECT_EQ(m_Log.CountContaining("Unhandled message"), 3u);
    EXPECT_EQ(Master().GetRowIdentifier(), -1);
    peer->Queue({200, 0, 0, 0, 5}, m_From);
    peer->Queue({202, 0, 0, 0, 1, 'x'}, m_From);
    Manager().NetworkUpdate();
    EXPECT_EQ(Master().GetRowIdentifier(), 5);
    EXPECT_TRUE(m_Log.Contains("Message from master server: x"));
}

TEST_F(MasterServerTest, ARedirectOnTheServersPeerMovesTheRegistrationAndTheFacilitator)
{
    ServerProcess second("tolvu-master-server");
    ServerProcess facilitator("tolvu-nat-facilitator");
    // Both must be running before their addresses are passed to the redirecting server.
    ASSERT_TRUE(second.Started() && facilitator.Started());
    ServerProcess first("tolvu-master-server", {"--redirect", second.Address(), facilitator.Address()});
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    Use(first);
    Master().RegisterHost("tolvu test", "moved game", "");
    ASSERT_TRUE(second.WaitFor("registered row 1 in \"tolvu test\"", 5000, Pump()))
        << first.Transcript() << second.Transcript();
    // The first server answered with its redirect before any row reached it, so the registration
    // exists once, on the second.
    EXPECT_EQ(first.Count("registered row"), 0u);
    EXPECT_EQ(Master().GetMasterServerAddress().port, second.Port());
    EXPECT_EQ(Manager().GetFacilitatorAddress(false).ToString(), facilitator.Address());
    // The server went to its new facilitator.
    EXPECT_TRUE(facilitator.WaitFor("guid " + Manager().GetLocalGUID(), 3000, Pump())) << facilitator.Transcript();
    // The registration has to be complete before the first server stops; otherwise the checks
    // below would not show that it outlives the old connection.
    ASSERT_TRUE(PumpUntilHeard("OnMasterServerEvent 3", 3000));
    // The old master server's going is not the registration's.
    first.Stop();
    // Leaves time for the loss of the old connection to be noticed, so that the missing log
    // message means it was ignored and not just late.
    Settle(300);
    EXPECT_FALSE(m_Log.Contains("Lost connection to master server"));
    EXPECT_TRUE(Master().IsRegistered());
}
