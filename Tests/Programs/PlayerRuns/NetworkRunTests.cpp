// Two players on one machine play one networked level: one starts a server and registers it
// with a master server the test runs, the other connects to it, calls it, receives the state
// of the level's networked box and of a crate the server instantiates from a prefab, and finds
// the server in the master server's host list.
#include "Common/PlayerRun.h"
#include "Common/ServerProcess.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace
{
// A UDP port on 127.0.0.1 that nothing used a moment ago.
int FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Whether something holds the UDP port on 127.0.0.1: a bind to it is refused.
bool UdpPortTaken(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0;
    close(fd);
    return taken;
}

// The networked box (a scene view observing the box's state script), one more object
// carrying the side's own script with its fields, and the crate prefab (a view observing the
// crate's state script) that the server instantiates over the network.
std::string Level(const std::string& stateFields, const std::string& side, const std::string& sideFields)
{
    return R"({
  "objects": [
    {"id": "Box", "class": "GameObject",
     "fields": {"m_Name": "Box", "m_IsActive": 1,
                "m_Component": [[4, {"ref": "Box/Transform"}], [148, {"ref": "Box/View"}], [114, {"ref": "Box/State"}]]}},
    {"id": "Box/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Box"}}},
    {"id": "Box/View", "class": "NetworkView",
     "fields": {"m_GameObject": {"ref": "Box"}, "m_StateSynchronization": 1, "m_Observed": {"ref": "Box/State"},
                "m_ViewID": {"m_ID": 1, "m_Type": 1}}},
    {"id": "Box/State", "class": "MonoBehaviour",
     "fields": {"m_GameObject": {"ref": "Box"}, "m_Script": {"ref": "State Script"})" +
           stateFields + R"(}},
    {"id": "Side", "class": "GameObject",
     "fields": {"m_Name": "Side", "m_IsActive": 1,
                "m_Component": [[4, {"ref": "Side/Transform"}], [114, {"ref": "Side/Script"}]]}},
    {"id": "Side/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Side"}}},
    {"id": "Side/Script", "class": "MonoBehaviour",
     "fields": {"m_GameObject": {"ref": "Side"}, "m_Script": {"ref": "Side Script"})" +
           sideFields + R"(}}
  ],
  "assets": [
    {"id": "Crate", "class": "GameObject",
     "fields": {"m_Name": "Crate", "m_IsActive": 0,
                "m_Component": [[4, {"ref": "Crate/Transform"}], [148, {"ref": "Crate/View"}],
                                [114, {"ref": "Crate/State"}]]}},
    {"id": "Crate/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Crate"}}},
    {"id": "Crate/View", "class": "NetworkView",
     "fields": {"m_GameObject": {"ref": "Crate"}, "m_StateSynchronization": 1, "m_Observed": {"ref": "Crate/State"}}},
    {"id": "Crate/State", "class": "MonoBehaviour",
     "fields": {"m_GameObject": {"ref": "Crate"}, "m_Script": {"ref": "Crate Script"}}},
    {"id": "Crate Script", "class": "MonoScript",
     "fields": {"m_Name": "NetMilestoneCrate", "m_ClassName": "NetMilestoneCrate", "m_Namespace": "",
                "m_AssemblyName": "Assembly-CSharp.dll"}},
    {"id": "State Script", "class": "MonoScript",
     "fields": {"m_Name": "NetMilestoneState", "m_ClassName": "NetMilestoneState", "m_Namespace": "",
                "m_AssemblyName": "Assembly-CSharp.dll"}},
    {"id": "Side Script", "class": "MonoScript",
     "fields": {"m_Name": ")" +
           side + R"(", "m_ClassName": ")" + side + R"(", "m_Namespace": "",
                "m_AssemblyName": "Assembly-CSharp.dll"}}
  ]
})";
}

// The script manager with the engine's assemblies, and a network manager that knows the crate
// prefab by an asset GUID (the other managers are made fresh).
const char* const kGlobalManagers = R"({
  "objects": [
    {"class": "MonoManager",
     "fields": {"m_AssemblyNames": ["TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"]}},
    {"class": "NetworkManager",
     "fields": {"m_AssetToPrefab": [{"first": {"data[0]": 11, "data[1]": 22, "data[2]": 33, "data[3]": 44},
                                     "second": {"ref": "Crate"}}]}}
  ]
})";

std::string BuildSide(const std::filesystem::path& root, const std::string& level, PlayerBundle& bundle)
{
    const std::filesystem::path source = root / "Source";
    std::filesystem::create_directories(source);
    std::ofstream(source / "Level.json") << level;
    std::ofstream(source / "GlobalManagers.json") << kGlobalManagers;
    return bundle.Build(source, {"Level.json"}, TOLVU_PLAYER_RUNS_SCRIPTS);
}
} // namespace

TEST(PlayerRunNetwork, AServerAndAClientPlayerMeetCallAndShareTheBoxsStateThroughTheMasterServer)
{
    ServerProcess master("tolvu-master-server");
    ASSERT_TRUE(master.Started()) << master.Transcript();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    const std::string ports =
        R"(, "port": )" + std::to_string(port) + R"(, "masterPort": )" + std::to_string(master.Port());
    const std::string crate = R"(, "crate": {"ref": "Crate"})";

    TemporaryFolder folder;
    PlayerBundle server(std::filesystem::path(folder.Path()) / "server");
    PlayerBundle client(std::filesystem::path(folder.Path()) / "client");
    ASSERT_EQ(BuildSide(server.Root(),
                        Level(R"(, "position": [1.5, -2, 3.25], "count": 77)", "NetMilestoneServer", ports + crate), server),
              "");
    ASSERT_EQ(BuildSide(client.Root(),
                        Level("", "NetMilestoneClient", ports + R"(, "box": {"ref": "Box/View"})"), client),
              "");

    // Each side waits a little each frame until its part is done, then runs out its frames.
    // The client starts once the server holds its port: its connection attempts last 6 s,
    // and a loaded machine can take longer than that to start the server's player.
    CommandRun serverRun;
    std::atomic<bool> serverEnded{false};
    std::thread serving([&] {
        serverRun = server.Run(20000);
        serverEnded = true;
    });
    for (int waited = 0; waited < 1200 && !serverEnded && !UdpPortTaken(port); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CommandRun clientRun = client.Run(20000);
    serving.join();
    const std::string both = "server:\n" + serverRun.output + "\nclient:\n" + clientRun.output;
    EXPECT_EQ(serverRun.status, 0) << both;
    EXPECT_EQ(clientRun.status, 0) << both;
    EXPECT_FALSE(std::regex_search(serverRun.output + clientRun.output, std::regex("\\b[Ee]rror|Exception"))) << both;

    // The server hears of its start within the call that starts it, hears the master server
    // take its registration, meets player 1 from this machine, takes its call with the
    // sender, and sees it go.
    EXPECT_EQ(FindInOrder(serverRun.output, {"OnServerInitialized 0", "server started 0", "OnMasterServerEvent RegistrationSucceeded",
                                             "OnPlayerConnected 1 at 127.0.0.1", "Hello 5 from 1",
                                             "OnPlayerDisconnected 1"}),
              "")
        << both;
    // The client connects as player 1, receives the box's state the server's script packed
    // under the box's scene view, from the server, and finds the server listed with its
    // name, comment, port and its one player.
    EXPECT_EQ(FindInOrder(clientRun.output, {"client connecting 0", "OnConnectedToServer as 1"}), "") << both;
    EXPECT_NE(clientRun.output.find("state 1.5 -2 3.25 77 of SceneID: 1 Level Prefix: 0 from 0"), std::string::npos)
        << both;
    EXPECT_NE(clientRun.output.find("listed 1 Milestone two players port " + std::to_string(port) + " players 1"),
              std::string::npos)
        << both;
    EXPECT_NE(clientRun.output.find("client done"), std::string::npos) << both;

    // The crate the server instantiated from its prefab appears on both sides at the place
    // given, under the view ID the server allocated, and the client's copy receives the
    // values the server's script set; the prefab itself never takes part.
    std::smatch made;
    ASSERT_TRUE(std::regex_search(serverRun.output, made, std::regex("server made Crate\\(Clone\\) view (AllocatedID: \\d+)")))
        << both;
    const std::string id = made[1];
    EXPECT_NE(serverRun.output.find("instantiated Crate(Clone) view " + id + " from 0 at 2 0 -1"), std::string::npos)
        << both;
    EXPECT_EQ(FindInOrder(clientRun.output, {"instantiated Crate(Clone) view " + id + " from 0 at 2 0 -1",
                                             "crate state 7 8.5 -9 21 of " + id + " from 0"}),
              "")
        << both;
    EXPECT_EQ(CountOccurrences(clientRun.output, "crate state"), 1u) << both;
    master.Stop();
}
