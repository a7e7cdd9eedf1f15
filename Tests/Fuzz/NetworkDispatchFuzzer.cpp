// Fuzz target for the network manager's per-frame dispatch: the bytes are packets that a
// connected peer sends, handed to the manager through a recording peer and dispatched as
// the player loop dispatches them (every engine class registered). Byte 0 chooses the
// manager's side: even a server that has taken the first packet's sender as its player 1,
// odd a client connecting to that sender; with bit 1 set that sender is also the master
// server of a master server interface; with bit 2 it is the NAT facilitator too (a server
// uses NAT, a client connects to GUID 42 through it); with bit 3 it is the relay proxy (the
// manager goes through it) and the stranger is the connection tester; a view
// of scene ID 1 observes a Transform. Then
// each packet is a length byte, a sender byte
// (even: the connected peer, odd: a stranger) and that many bytes.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes seeds of the
// handshake, the engine RPCs, script calls, time stamps, master server replies and the
// messages later rows handle.
#include "Kits/Network/DataTable.h"
#include "Kits/Network/StringCompressor.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/RecordingNetworkPeer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

namespace
{
Bytes Rpc(const char* name, const Bytes& parameterBytes, uint32_t bits)
{
    BitStream parameters;
    parameters.WriteBits(parameterBytes.data(), bits, false);
    BitStream out;
    WriteRPCMessage(out, name, &parameters, nullptr, 0, kUnassignedSystemAddress);
    return Bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}
void AddPacket(Bytes& input, const Bytes& packet, uint8_t from = 0)
{
    input.push_back(uint8_t(packet.size() > 255 ? 255 : packet.size()));
    input.push_back(from);
    input.insert(input.end(), packet.begin(), packet.begin() + (packet.size() > 255 ? 255 : long(packet.size())));
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const Bytes hello = {131, 0, 0, 0, 1};
    // State messages for the scene view: an initial state, then a change against it.
    auto state = [](uint8_t id, const std::vector<uint8_t>* previous, std::vector<uint8_t>* record, float x) {
        BitStream stream;
        stream.Write(uint8_t(27));
        stream.Write(uint64_t(5));
        stream.Write(id);
        NetworkViewID::Scene(1, 0).Write(stream);
        DeltaStatePacker packer(stream, previous ? previous->data() : nullptr, previous ? int(previous->size()) : 0,
                                record, false);
        Vector3f p(x, 2, 3), s(1, 1, 1);
        Quaternionf r(0, 0, 0, 1);
        packer.Serialize(p, 0.00001f);
        packer.Serialize(r, 0.0001f);
        packer.Serialize(s, 0.00001f);
        return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    };
    std::vector<uint8_t> initialRecord, nextRecord;
    const Bytes initialState = state(128, nullptr, &initialRecord, 1);
    const Bytes regularState = state(127, &initialRecord, &nextRecord, 4);
    const Bytes init = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6};
    std::vector<Bytes> seeds;
    Bytes server = {0};
    AddPacket(server, hello);
    AddPacket(server, Rpc("__RPCRequestViewIDBatch", {}, 0));
    AddPacket(server, {27, 0, 0, 0, 0, 0, 0, 0, 1, 127, 0, 1});
    AddPacket(server, {27, 0, 0});
    AddPacket(server, {19});
    seeds.push_back(server);
    Bytes client = {1};
    AddPacket(client, {14});
    AddPacket(client, init);
    AddPacket(client, Rpc("__RPCReceiveViewIDBatch", {0, 0, 0, 9}, 32));
    AddPacket(client, {128, 0, 1, 2});
    AddPacket(client, {20});
    seeds.push_back(client);
    Bytes strangers = {2};
    AddPacket(strangers, hello, 1);
    AddPacket(strangers, init, 1);
    AddPacket(strangers, Rpc("__RPCNetworkInstantiate", {1, 2, 3}, 20), 1);
    AddPacket(strangers, {11, 0, 4, 'N', 'o', 'p', 'e', 0, 0, 0, 0});
    AddPacket(strangers, {17}, 1);
    seeds.push_back(strangers);
    Bytes states = {1};
    AddPacket(states, {14});
    AddPacket(states, init);
    AddPacket(states, regularState);
    AddPacket(states, initialState);
    AddPacket(states, regularState);
    AddPacket(states, Bytes(regularState.begin(), regularState.end() - 2));
    AddPacket(states, initialState, 1);
    seeds.push_back(states);
    // Calls: a script call to everybody, a relay request to player 1, a cut one, the
    // removal command and a destroy of the scene view.
    Bytes calls = {0};
    AddPacket(calls, hello);
    AddPacket(calls, Rpc("Hit", {0x00, 0x04, 0x20, 0, 0, 0, 0}, 16 + 3 + 32));
    AddPacket(calls, Rpc("Hit", {0x00, 0x04, 0x70, 0, 0, 0, 0x20, 0, 0, 0, 0}, 16 + 3 + 1 + 32 + 32));
    AddPacket(calls, Rpc("Hit", {0x00}, 8));
    AddPacket(calls, {130, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    AddPacket(calls, Rpc("__RPCNetworkDestroy", {0x00, 0x04}, 16));
    seeds.push_back(calls);
    // The master server's replies: an identifier, a text, a host list and a redirect.
    DataTable table;
    const char* columns[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                             "IP address", "Port", "Comment", "GUID"};
    const DataTable::ColumnType types[] = {DataTable::kNumeric, DataTable::kString, DataTable::kNumeric,
                                           DataTable::kNumeric, DataTable::kNumeric, DataTable::kBinary,
                                           DataTable::kNumeric, DataTable::kString, DataTable::kString};
    for (int i = 0; i < 9; ++i)
        table.AddColumn(columns[i], types[i]);
    DataTable::Row& row = table.AddRow(1);
    row.cells[1] = DataTable::Cell::Text("g");
    row.cells[5] = DataTable::Cell::Bytes("10.0.0.1\0\0\0\0\0\0\0\0", 16);
    row.cells[6] = DataTable::Cell::Number(4000);
    row.cells[8] = DataTable::Cell::Text("42");
    BitStream list;
    list.Write(uint8_t(78));
    table.Serialize(list);
    Bytes master = {2};
    AddPacket(master, hello);
    AddPacket(master, {200, 0, 0, 0, 7});
    AddPacket(master, {202, 0, 0, 0, 2, 'h', 'i'});
    AddPacket(master, Bytes(list.GetData(), list.GetData() + list.GetNumberOfBytesUsed()));
    AddPacket(master, {201, 0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34, 0x80, 0xFF, 0xFF, 0xFE, 0x43, 0x21});
    AddPacket(master, {20});
    seeds.push_back(master);
    // NAT punch-through through the facilitator: the word to connect, then the failures.
    Bytes nat = {5};
    AddPacket(nat, {14});
    AddPacket(nat, {70, 1, 0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 42});
    AddPacket(nat, {69, 0, 0, 0, 0, 0, 0, 0, 42});
    AddPacket(nat, {71, 0, 0, 0, 0, 0, 0, 0, 42});
    AddPacket(nat, {73, 0x80, 0, 0, 0, 0, 0, 0, 0x15});
    AddPacket(nat, {74, 1}, 1);
    AddPacket(nat, {72, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7});
    seeds.push_back(nat);
    // Through the relay proxy: its answer with a relay port, a relayed hello, call, state and
    // goodbye, then cut and malformed ones, and words of the proxy from the stranger.
    auto relayed = [](const Bytes& inner) {
        Bytes bytes = {135, 0x80, 0xFF, 0xFF, 0xFE, 0x13, 0x88};
        bytes.insert(bytes.end(), inner.begin(), inner.end());
        return bytes;
    };
    Bytes proxyServer = {8};
    AddPacket(proxyServer, {14});
    AddPacket(proxyServer, {136, 0, 0, 0, 1, 0xA0, 0x28});
    AddPacket(proxyServer, relayed({131, 0, 0, 0, 1, 0, 0, 0, 1}));
    AddPacket(proxyServer, relayed(Rpc("Hit", {0x00, 0x04, 0x20, 0, 0, 0, 0}, 16 + 3 + 32)));
    AddPacket(proxyServer, relayed(regularState));
    AddPacket(proxyServer, relayed(initialState));
    AddPacket(proxyServer, relayed({19}));
    AddPacket(proxyServer, {136, 0, 0});
    AddPacket(proxyServer, {135, 0x80, 0xFF, 0xFF});
    AddPacket(proxyServer, relayed({27, 0, 0, 0}));
    AddPacket(proxyServer, relayed({131, 0}));
    AddPacket(proxyServer, relayed({200}));
    AddPacket(proxyServer, {136, 0, 0, 0, 1, 0, 0}, 1);
    AddPacket(proxyServer, relayed({131, 0, 0, 0, 1, 0, 0, 0, 1}), 1);
    AddPacket(proxyServer, {17}, 1);
    AddPacket(proxyServer, {20});
    seeds.push_back(proxyServer);
    Bytes proxyClient = {9};
    AddPacket(proxyClient, {14});
    Bytes relayedInit = {134, 0x80, 0xFF, 0xFF, 0xFE, 0x13, 0x88};
    relayedInit.insert(relayedInit.end(), init.begin(), init.end());
    AddPacket(proxyClient, init);
    AddPacket(proxyClient, relayedInit);
    AddPacket(proxyClient, {23});
    AddPacket(proxyClient, {108, 3});
    AddPacket(proxyClient, {108});
    AddPacket(proxyClient, {254}, 1);
    AddPacket(proxyClient, {201, 0x80, 0xFF});
    AddPacket(proxyClient, {19});
    seeds.push_back(proxyClient);
    Bytes natServer = {4};
    AddPacket(natServer, {14});
    AddPacket(natServer, {70, 0, 0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 9});
    AddPacket(natServer, {20});
    AddPacket(natServer, {73, 0x00, 0, 0, 0, 0, 0, 0, 0x15});
    seeds.push_back(natServer);
    int written = 0;
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(argv[1]) + "/dispatch-" + std::to_string(i);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            written += std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) == seeds[i].size();
            std::fclose(f);
        }
    }
    return written == int(seeds.size()) ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllClasses();
    Object::InitializeClasses();
    NetworkView::RegisterRPCName("Hit");
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    NetworkManager* manager = static_cast<NetworkManager*>(Object::CreateByClassID(ClassID(NetworkManager)));
    GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = manager;
    MasterServerInterface* master = nullptr;
    if ((data[0] & 2) != 0)
    {
        master = static_cast<MasterServerInterface*>(Object::CreateByClassID(ClassID(MasterServerInterface)));
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = master;
    }
    RecordingNetworkPeer* peer = new RecordingNetworkPeer();
    manager->SetPeerForTests(peer);
    SystemAddress connected, stranger;
    connected.SetFromString("10.1.2.3:4000");
    stranger.SetFromString("10.9.9.9:4001");
    if (master != nullptr)
        master->SetMasterServerAddress(connected);
    const bool nat = (data[0] & 4) != 0;
    if (nat)
    {
        manager->SetFacilitatorHost("10.1.2.3");
        manager->SetFacilitatorPort(4000);
    }
    const bool proxy = (data[0] & 8) != 0;
    if (proxy)
    {
        manager->SetUseProxy(true);
        manager->SetProxyHost("10.1.2.3");
        manager->SetProxyPort(4000);
        // The tester's own peer is never started here: it would send to the stranger's address.
        manager->SetConnectionTesterAddress(stranger);
    }
    if ((data[0] & 1) == 0)
    {
        manager->InitializeServer(4, 0, nat);
        peer->Queue({131, 0, 0, 0, 1}, connected);
        manager->NetworkUpdate();
    }
    else
    {
        if (nat)
            manager->ConnectToGuid(RakNetGUID(42), 0, "");
        else
            manager->Connect("10.1.2.3", 4000, 0, "");
        peer->Queue({14}, connected);
        manager->NetworkUpdate();
    }
    // A destroy call may take the view's object (at once: there are no delayed calls).
    const PPtr<GameObject> object(CreateGameObject("view", "Transform", nullptr));
    std::string error;
    if (NetworkView* view = static_cast<NetworkView*>(AddComponent(*static_cast<GameObject*>(object), ClassID(NetworkView),
                                                                   nullptr, &error)))
        view->SetViewID(NetworkViewID::Scene(1, 0));
    size_t offset = 1;
    while (offset + 2 <= size)
    {
        const size_t length = data[offset];
        const bool fromStranger = (data[offset + 1] & 1) != 0;
        offset += 2;
        const size_t take = length < size - offset ? length : size - offset;
        peer->Queue(Bytes(data + offset, data + offset + take), fromStranger ? stranger : connected);
        offset += take;
        manager->NetworkUpdate();
        if (master != nullptr)
            master->NetworkUpdate();
        manager->AllocateViewID();
    }
    if (GameObject* live = object)
        DestroyObjectImmediateChecked(live);
    if (master != nullptr)
    {
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = nullptr;
        DestroySingleObject(master);
    }
    GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = nullptr;
    DestroySingleObject(manager);
    return 0;
}

#endif
