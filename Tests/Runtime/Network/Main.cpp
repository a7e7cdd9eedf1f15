#include "NetworkTestSupport.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// This program is also the client the loopback tests start in a process of its own:
//   test_Runtime_Network --network-client HOSTS PORT PASSWORD
// HOSTS is one host, several separated by commas (ConnectToHosts), or "guid:GUID" to reach
// the server of that GUID through the NAT facilitator at PORT (ConnectToGuid), or
// "proxy:PROXYPORT:HOST" to reach HOST through the relay proxy on 127.0.0.1 at PROXYPORT. It prints what its
// manager hears, one line each ("message OnConnectedToServer", "player 1", "log ..."),
// and takes commands on its standard input: "status", "allocate N", "view" (a view of scene
// ID 1 observing its Transform), "where" (that Transform's position), "rpc MODE VALUE" and
// "rpcto PLAYER VALUE" (calls of "Hit" with one int through the view of scene ID 2, which
// every client has from its start and whose received calls print as "rpc Hit 5 from 0"),
// "own X Y Z" (a view of a newly allocated ID observing a Transform at that position,
// printed as "own ID"), "port" (its local port, "port N"), "quit".
namespace
{
void Print(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

class IntArgument : public RPCArguments
{
public:
    explicit IntArgument(int32_t value) : m_Value(value) {}
    bool Pack(NetworkView&, const char*, BitStream& stream) override
    {
        stream.Write(m_Value);
        return true;
    }
    int32_t m_Value;
};

bool PrintCall(NetworkView&, const char* name, BitStream& arguments, const NetworkMessageInfo& info)
{
    int32_t value = 0;
    if (!arguments.Read(value))
        return false;
    Print(Format("rpc %s %d from %d", name, value, info.sender));
    return true;
}

void PrintMessage(const std::string& line)
{
    Print("message " + line);
}

void PrintLog(const std::string& message, const std::string&, int)
{
    std::string line = message;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    Print("log " + line);
}

bool ReadCommand(std::string& pending, std::string& command)
{
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    while (poll(&in, 1, 0) > 0 && (in.revents & (POLLIN | POLLHUP)) != 0)
    {
        char buffer[256];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0)
        {
            command = "quit";
            return true;
        }
        pending.append(buffer, size_t(count));
    }
    const size_t end = pending.find('\n');
    if (end == std::string::npos)
        return false;
    command = pending.substr(0, end);
    pending.erase(0, end + 1);
    return true;
}

int RunClient(const std::string& hosts, int port, const std::string& password)
{
    NetworkTestEnvironment environment;
    NetworkManager& manager = *environment.manager;
    NetworkMessageRecorder::Listener() = &PrintMessage;
    SetLogCallback(&PrintLog, false);
    NetworkView::RegisterRPCName("Hit");
    SetRPCInvoker(&PrintCall);
    GameObject* rpcObject = CreateGameObject("calls", "Transform", nullptr);
    std::string rpcError;
    auto* rpcView = static_cast<NetworkView*>(AddComponent(*rpcObject, ClassID(NetworkView), nullptr, &rpcError));
    rpcView->SetStateSynchronization(kStateSynchronizationOff);
    rpcView->SetEnabled(false);
    rpcView->SetEnabled(true);
    rpcView->SetViewID(NetworkViewID::Scene(2, 0));

    int result;
    if (hosts.rfind("proxy:", 0) == 0)
    {
        // proxy:PROXYPORT:HOST, the server's port being PORT.
        const size_t colon = hosts.find(':', 6);
        manager.SetUseProxy(true);
        manager.SetProxyHost("127.0.0.1");
        manager.SetProxyPort(std::atoi(hosts.substr(6, colon - 6).c_str()));
        result = manager.Connect(hosts.substr(colon + 1), port, 0, password);
    }
    else if (hosts.rfind("guid:", 0) == 0)
    {
        // Through the facilitator at the port given to the server of that GUID.
        RakNetGUID server;
        server.FromString(hosts.c_str() + 5);
        manager.SetFacilitatorHost("127.0.0.1");
        manager.SetFacilitatorPort(port);
        result = manager.ConnectToGuid(server, 0, password);
    }
    else if (hosts.find(',') != std::string::npos)
    {
        std::vector<std::string> list;
        std::stringstream split(hosts);
        for (std::string host; std::getline(split, host, ',');)
            list.push_back(host);
        result = manager.ConnectToHosts(list, port, 0, password);
    }
    else
    {
        result = manager.Connect(hosts, port, 0, password);
    }
    Print(Format("connect %d", result));

    GameObject* viewObject = nullptr;
    GameObject* ownObject = nullptr;
    int lastPlayer = manager.GetPlayerIndex();
    std::string pending, command;
    const uint64_t end = GetKitTime() + 60000;
    while (GetKitTime() < end)
    {
        manager.NetworkUpdate();
        if (manager.GetPlayerIndex() != lastPlayer)
        {
            lastPlayer = manager.GetPlayerIndex();
            Print(Format("player %d", lastPlayer));
        }
        while (ReadCommand(pending, command))
        {
            if (command == "quit")
            {
                manager.Disconnect(200, true);
                for (GameObject* object : {viewObject, ownObject})
                    if (object != nullptr)
                        DestroyObjectImmediateChecked(object);
                DestroyObjectImmediateChecked(rpcObject);
                SetRPCInvoker(nullptr);
                Print("bye");
                SetLogCallback(nullptr, false);
                return 0;
            }
            if (command == "status")
            {
                ViewIdAllocator& ids = manager.GetViewIDAllocator();
                Print(Format("status type %d player %d available %d batch %d owner50 %d owner150 %d owner250 %d",
                             manager.GetPeerType(), manager.GetPlayerIndex(), ids.GetAvailableCount(),
                             ids.GetBatchSize(), ids.FindOwner(NetworkViewID::Allocated(50)),
                             ids.FindOwner(NetworkViewID::Allocated(150)),
                             ids.FindOwner(NetworkViewID::Allocated(250))));
            }
            else if (command == "view" && viewObject == nullptr)
            {
                viewObject = CreateGameObject("copy", "Transform", nullptr);
                std::string error;
                auto* view = static_cast<NetworkView*>(AddComponent(*viewObject, ClassID(NetworkView), nullptr, &error));
                view->SetViewID(NetworkViewID::Scene(1, 0));
                Print("view ready");
            }
            else if (command.rfind("rpc ", 0) == 0 || command.rfind("rpcto ", 0) == 0)
            {
                int first = 0, value = 0;
                const bool to = command[3] == 't';
                std::sscanf(command.c_str() + (to ? 6 : 4), "%d %d", &first, &value);
                IntArgument argument(value);
                const bool sent = to ? rpcView->RPCToPlayer("Hit", first, argument) : rpcView->RPC("Hit", first, argument);
                Print(Format("called %d", sent ? 1 : 0));
            }
            else if (command == "port")
            {
                Print(Format("port %d", manager.GetLocalPort()));
            }
            else if (command.rfind("own ", 0) == 0 && ownObject == nullptr)
            {
                Vector3f p;
                std::sscanf(command.c_str() + 4, "%f %f %f", &p.x, &p.y, &p.z);
                ownObject = CreateGameObject("mine", "Transform", nullptr);
                ownObject->QueryComponent<Transform>()->SetLocalPosition(p);
                std::string error;
                auto* view = static_cast<NetworkView*>(AddComponent(*ownObject, ClassID(NetworkView), nullptr, &error));
                const NetworkViewID id = manager.AllocateViewID();
                view->SetViewID(id);
                Print(Format("own %d", id.id));
            }
            else if (command == "where" && viewObject != nullptr)
            {
                const Vector3f p = viewObject->QueryComponent<Transform>()->GetLocalPosition();
                Print(Format("at %.6f %.6f %.6f", p.x, p.y, p.z));
            }
            else if (command.rfind("allocate ", 0) == 0)
            {
                const int count = std::atoi(command.c_str() + 9);
                int firstZero = 0;
                NetworkViewID first;
                for (int i = 1; i <= count; ++i)
                {
                    const NetworkViewID id = manager.AllocateViewID();
                    if (i == 1)
                        first = id;
                    if (id.IsUnassigned() && firstZero == 0)
                        firstZero = i;
                }
                Print(Format("allocated first %d zero at %d pending %d", first.id, firstZero,
                             manager.GetViewIDAllocator().GetPendingRequests()));
            }
        }
        usleep(2000);
    }
    return 3;
}
}

int main(int argc, char** argv)
{
    // A client that has already left must not take the test down with it.
    signal(SIGPIPE, SIG_IGN);
    if (argc == 5 && std::strcmp(argv[1], "--network-client") == 0)
        return RunClient(argv[2], std::atoi(argv[3]), argv[4][0] == '-' ? std::string() : argv[4]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
