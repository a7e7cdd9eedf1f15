// A host-list query answered with 100 hosts, from the query to the filled host list, beside
// two ENet hosts used directly exchanging messages of the same sizes (the query, then the
// table of 100 rows), in one run. The master server answers from this thread, so the
// thread's CPU clock sees both sides' work on both paths.
#include "Common/PairedTiming.h"
#include "NetworkBenchSupport.h"
#include "RawEnetPair.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"

#include "Kits/Network/Servers/MasterServer.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kQueriesPerRun = 20;
constexpr int kHosts = 100;
const uint8_t kVersion[3] = {2, 0, 0};
constexpr const char* kGameType = "benchmark game";

DatabaseUpdateRequest HostRow(int index)
{
    DatabaseUpdateRequest request;
    std::memcpy(request.protocolVersion, kVersion, 3);
    request.table = kGameType;
    auto add = [&](const char* column, DataTable::ColumnType type, DataTable::Cell cell) {
        request.cells.push_back(DatabaseCellUpdate{column, type, cell});
    };
    // Two fixed 16-byte slots, stored as one 32-byte cell. The zero fill gives the bytes after
    // each text a known value.
    char slots[2][16] = {};
    std::snprintf(slots[0], 16, "10.0.%d.%d", index / 250, index % 250 + 1);
    std::snprintf(slots[1], 16, "192.168.1.%d", index % 250 + 1);
    add("NAT", DataTable::kNumeric, DataTable::Cell::Number(index % 2));
    add("Game name", DataTable::kString, DataTable::Cell::Text("Game number " + std::to_string(index)));
    add("Connected players", DataTable::kNumeric, DataTable::Cell::Number(index % 8));
    add("Player limit", DataTable::kNumeric, DataTable::Cell::Number(8));
    add("Password protected", DataTable::kNumeric, DataTable::Cell::Number(0));
    add("IP address", DataTable::kBinary, DataTable::Cell::Bytes(slots, sizeof slots));
    add("Port", DataTable::kNumeric, DataTable::Cell::Number(25000 + index));
    add("Comment", DataTable::kString, DataTable::Cell::Text("a comment of some length"));
    return request;
}

// Holds both ends of the query: the master server interface that asks, and the peer and
// MasterServer that answer. ready stays false unless a first query filled the list. The query's
// size and the reply's bytes are kept for the raw side.
struct QueryPair
{
    NetworkManager* manager = nullptr;
    MasterServerInterface* master = nullptr;
    RakPeerInterface* serverPeer = RakNetworkFactory::GetRakPeerInterface();
    MasterServer server{MasterServer::Settings{}};
    size_t queryBytes = 0;
    std::vector<unsigned char> reply;
    bool ready = false;

    QueryPair()
    {
        RegisterNetworkBenchClassesOnce();
        manager = static_cast<NetworkManager*>(Object::CreateByClassID(ClassID(NetworkManager)));
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = manager;
        master = static_cast<MasterServerInterface*>(Object::CreateByClassID(ClassID(MasterServerInterface)));
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = master;

        SetReportsEnabled(false);
        // Port 0 lets the system pick a free port, which is read back through GetInternalID once
        // the peer has started.
        SocketDescriptor socket(0, "127.0.0.1");
        if (!serverPeer->Startup(8, 1, &socket, 1))
            return;
        serverPeer->SetMaximumIncomingConnections(8);
        SystemAddress owner;
        owner.SetFromString("10.0.0.1:1");
        for (int i = 0; i < kHosts; ++i)
            server.AddRow(HostRow(i), owner, RakNetGUID(uint64_t(1000 + i)));
        // The reply comes from the same server that answers the queries, so the raw side sends the
        // same table. It is copied out because the stream is local.
        BitStream replyStream;
        server.WriteQueryReply(kGameType, replyStream);
        reply.assign(replyStream.GetData(), replyStream.GetData() + replyStream.GetNumberOfBytesUsed());
        DatabaseQueryRequest request;
        std::memcpy(request.protocolVersion, kVersion, 3);
        request.table = kGameType;
        BitStream queryStream;
        WriteDatabaseQuery(queryStream, request);
        queryBytes = queryStream.GetNumberOfBytesUsed();

        master->SetMasterServerHost("127.0.0.1");
        master->SetPort(serverPeer->GetInternalID().port);
        // The first query connects the query peer; the timed ones find it connected.
        ready = Query();
    }
    // Each manager leaves the global table before it is destroyed, so the table is never left
    // pointing to a dead one. The order is the reverse of creation.
    ~QueryPair()
    {
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = nullptr;
        DestroySingleObject(master);
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = nullptr;
        DestroySingleObject(manager);
        RakNetworkFactory::DestroyRakPeerInterface(serverPeer);
    }

    // Drives both ends in turn until the list holds 100 hosts or the deadline passes. More or
    // fewer than 100 gives false.
    bool Query()
    {
        // The loop below stops on the list's size, so rows left from the last query would end it
        // at once.
        master->ClearHostList();
        master->QueryHostList(kGameType);
        const uint64_t end = GetKitTime() + 5000;
        while (master->GetHostList().size() < size_t(kHosts) && GetKitTime() < end)
        {
            // Empties the server's queue before the asking side gets its turn. A packet goes back
            // to its peer only after Handle has used it.
            while (Packet* packet = serverPeer->Receive())
            {
                server.Handle(*serverPeer, *packet);
                serverPeer->DeallocatePacket(packet);
            }
            master->NetworkUpdate();
        }
        return master->GetHostList().size() == size_t(kHosts);
    }

    void Queries()
    {
        for (int i = 0; i < kQueriesPerRun; ++i)
            Query();
    }
};

// The raw side: the query's bytes to the server, the table's bytes back.
void RawQueries(EnetPair& raw, const std::vector<unsigned char>& reply)
{
    for (int i = 0; i < kQueriesPerRun; ++i)
    {
        // ENet copies the bytes into the packet, so message and reply can be reused, and it owns
        // the packet once that is queued.
        enet_peer_send(raw.toServer, 1,
                       enet_packet_create(raw.message.data(), raw.message.size(), ENET_PACKET_FLAG_RELIABLE));
        // Sends at once. A queued packet would otherwise wait until the client host is next
        // serviced, and the Wait below services only the server.
        enet_host_flush(raw.client);
        enet_packet_destroy(EnetPair::Wait(raw.server));
        enet_peer_send(raw.toClient, 1, enet_packet_create(reply.data(), reply.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(raw.server);
        enet_packet_destroy(EnetPair::Wait(raw.client));
    }
}

void BM_HostListQuery100(benchmark::State& state)
{
    QueryPair pair;
    // One byte at least, because EnetPair writes the first message byte even when the query was
    // never built and queryBytes is 0.
    EnetPair raw(pair.queryBytes > 0 ? pair.queryBytes : 1);
    if (!pair.ready || !raw.ready)
    {
        state.SkipWithError("the loopback pairs did not connect or the list did not fill");
        return;
    }
    RunSideBySide(state, kQueriesPerRun, [&] { pair.Queries(); },
                  {{"enet", [&] { RawQueries(raw, pair.reply); }}});
    state.counters["reply_bytes"] = double(pair.reply.size());
}
}

BENCHMARK(BM_HostListQuery100)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
