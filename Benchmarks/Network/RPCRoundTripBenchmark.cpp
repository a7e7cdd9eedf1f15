// A script RPC round trip on loopback: a client's call with one int to a server's network
// view, whose handler answers with an RPC back to that client, beside two ENet hosts used
// directly exchanging messages of the same size, in one run. The server is the network
// manager; the client is a kit peer that has made the handshake. Both sides' updates are
// driven in this thread.
#include "Common/PairedTiming.h"
#include "NetworkBenchSupport.h"
#include "RawEnetPair.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/RakPeerInterface.h"

namespace
{
constexpr int kRoundTripsPerRun = 100;
// The server's view is given this ID and WriteCall puts it in the call, which is how the call
// names its view.
const NetworkViewID kViewID = NetworkViewID::Scene(1, 0);

// Carries one int into an RPC: Pack appends it to the stream of the call's arguments.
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

// Raised by the client's Pong handler and never reset, so RoundTrips waits for the count to pass
// its present value.
int g_Answers = 0;

void CountAnswer(RPCParameters*)
{
    ++g_Answers;
}

// Runs on the server for a client's Ping: reads the int and sends Pong with the value plus one to
// the sender, so a call with 7 is answered with 8. A call without a readable int returns false and
// gets no answer.
bool AnswerCall(NetworkView& view, const char*, BitStream& arguments, const NetworkMessageInfo& info)
{
    int32_t value = 0;
    if (!arguments.Read(value))
        return false;
    IntArgument answer(value + 1);
    return view.RPCToPlayer("Pong", info.sender, answer);
}

// The fields go in a fixed order: the view's ID, the call mode in 3 bits, then the int's 32 bits.
// RoundTrips and CallBytes share this, so the size given to the raw side is that of a real call.
void WriteCall(BitStream& parameters, int32_t value)
{
    parameters.Reset();
    kViewID.Write(parameters);
    parameters.WriteValueBits(uint64_t(kRPCModeServer), 3);
    parameters.Write(value);
}

// Sets up the managed server and its view first, then the bare client peer. ready turns true only
// when the handshake's last packet arrives, so a failed start or a timeout leaves it false.
struct CallPair
{
    NetworkManager* manager = nullptr;
    GameObject* object = nullptr;
    RakPeerInterface* client = RakNetworkFactory::GetRakPeerInterface();
    SystemAddress serverAddress;
    bool ready = false;

    CallPair()
    {
        RegisterNetworkBenchClassesOnce();
        manager = static_cast<NetworkManager*>(Object::CreateByClassID(ClassID(NetworkManager)));
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = manager;
        NetworkView::RegisterRPCName("Ping");
        SetRPCInvoker(&AnswerCall);
        object = CreateGameObject("calls", "Transform", nullptr);
        std::string error;
        auto* view = static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, &error));
        view->SetStateSynchronization(kStateSynchronizationOff);
        view->SetEnabled(false);
        view->SetEnabled(true);
        view->SetViewID(kViewID);
        if (manager->InitializeServer(4, 0, false) != 0)
            return;

        client->RegisterAsRemoteProcedureCall("Pong", &CountAnswer);
        SocketDescriptor socket(0, "127.0.0.1");
        if (!client->Startup(2, 1, &socket, 1))
            return;
        client->Connect("127.0.0.1", uint16_t(manager->GetLocalPort()), nullptr, 0);
        const uint64_t end = GetKitTime() + 5000;
        while (!ready && GetKitTime() < end)
        {
            manager->NetworkUpdate();
            if (Packet* packet = client->Receive())
            {
                if (packet->length > 0 && packet->data[0] == kMsgConnectionRequestAccepted)
                {
                    serverAddress = packet->systemAddress;
                    // Without the cast, 131 in braces wouldn't compile where char is signed.
                    const char hello[] = {char(131), 0, 0, 0, 1};
                    client->Send(hello, int(sizeof hello), kPriorityHigh, kReliableOrdered, 0, serverAddress, false);
                }
                // Plain assignment is enough: the loop ends as soon as this is true, so a later
                // packet can't clear it.
                ready = packet->length > 0 && packet->data[0] == 129;
                client->DeallocatePacket(packet);
            }
        }
    }
    ~CallPair()
    {
        // The client goes first, then the server disconnects, and the view's object is destroyed
        // while its manager still exists. The manager leaves the global table before it is
        // destroyed.
        RakNetworkFactory::DestroyRakPeerInterface(client);
        manager->Disconnect(0, true);
        DestroyObjectImmediateChecked(object);
        SetRPCInvoker(nullptr);
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = nullptr;
        DestroySingleObject(manager);
    }

    // The size of a call as the client sends it.
    size_t CallBytes() const
    {
        BitStream parameters, message;
        WriteCall(parameters, 1);
        const uint64_t now = GetKitTime();
        // The timestamp is passed as in RoundTrips, so the measured message is built from the same
        // parts.
        WriteRPCMessage(message, "Ping", &parameters, &now, 0, kUnassignedSystemAddress);
        return message.GetNumberOfBytesUsed();
    }

    bool RoundTrips()
    {
        BitStream parameters;
        for (int i = 0; i < kRoundTripsPerRun; ++i)
        {
            WriteCall(parameters, i);
            const uint64_t now = GetKitTime();
            client->RPC("Ping", &parameters, kPriorityHigh, kReliableOrdered, 0, serverAddress, false, &now);
            // The count can't include this call's answer yet, since that is handled by
            // HandleRPCPacket in the loop below.
            const int awaited = g_Answers + 1;
            const uint64_t end = GetKitTime() + 5000;
            while (g_Answers < awaited)
            {
                manager->NetworkUpdate();
                if (Packet* packet = client->Receive())
                {
                    client->HandleRPCPacket(packet->data, packet->length, packet->systemAddress);
                    client->DeallocatePacket(packet);
                }
                // Each call has its own deadline, so a lost answer ends the run instead of hanging
                // it.
                if (GetKitTime() > end)
                    return false;
            }
        }
        return true;
    }
};

void BM_ScriptRPCRoundTrip(benchmark::State& state)
{
    CallPair calls;
    if (!calls.ready)
    {
        state.SkipWithError("the client did not finish the handshake");
        return;
    }
    EnetPair raw(calls.CallBytes());
    if (!raw.ready)
    {
        state.SkipWithError("the ENet pair did not connect");
        return;
    }
    bool answered = true;
    // One failed run keeps answered false, whatever the later runs return.
    RunSideBySide(state, kRoundTripsPerRun, [&] { answered &= calls.RoundTrips(); },
                  {{"enet", [&] { raw.RoundTrips(kRoundTripsPerRun); }}});
    if (!answered)
        state.SkipWithError("an answer did not arrive");
}
}

BENCHMARK(BM_ScriptRPCRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
