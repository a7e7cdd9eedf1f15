/*
 * Runs a manager, a facilitator process and, depending on the test, a client process or a second
 * peer, and steps them together from the test's own thread. Frame updates the manager and empties
 * the target's queue, and waits on other processes are given Pump() so that both keep moving
 * meanwhile. Outcomes are read from the processes' printed lines, the recorded script messages and
 * the captured log. UseFacilitator comes before InitializeServer or ConnectToGuid, because it sets
 * the host and port they depend on.
 */
#include "ClientProcess.h"
#include "Common/LogCapture.h"
#include "Common/ServerProcess.h"
#include "NetworkTestSupport.h"

#include "Kits/Network/NatPunchthrough.h"

#include <gtest/gtest.h>

#include <memory>

// NAT punch-through over loopback through the facilitator program: a client reaches a server
// it knows by GUID, the facilitator's failures reach scripts, a server keeps its facilitator.
namespace
{
// A peer connected to the facilitator, with or without the punch-through client that answers
// the facilitator's probes.
class KitTarget
{
public:
    KitTarget(int facilitatorPort, bool answers) : m_Peer(RakNetworkFactory::GetRakPeerInterface())
    {
        // Port 0 lets the system pick a free port, so this peer cannot collide with the
        // facilitator or the manager on the same address.
        SocketDescriptor socket(0, "127.0.0.1");
        m_Peer->Startup(2, 1, &socket, 1);
        SystemAddress facilitator;
        facilitator.SetFromString("127.0.0.1", uint16_t(facilitatorPort));
        m_Client.SetFacilitator(facilitator);
        // The plugin goes on before Connect, so it is in place when the first packets arrive.
        // Without it the peer still connects and has a GUID, but leaves the facilitator's probe
        // unanswered.
        if (answers)
            m_Peer->AttachPlugin(&m_Client);
        // Connect merely starts the attempt; StartTarget waits for the facilitator to report the
        // connection.
        m_Peer->Connect("127.0.0.1", uint16_t(facilitatorPort), nullptr, 0);
    }
    ~KitTarget()
    {
        // The peer keeps a plain pointer to the plugin, which is a member here, so the plugin
        // comes off before the peer is destroyed.
        m_Peer->DetachPlugin(&m_Client);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
    void Pump()
    {
        // The packets themselves are of no interest, but RakNet runs its plugins inside Receive,
        // so a target that is not pumped would not answer probes. A packet must go back to the
        // peer that handed it out.
        while (Packet* packet = m_Peer->Receive())
            m_Peer->DeallocatePacket(packet);
    }
    RakNetGUID Guid() const { return m_Peer->GetMyGUID(); }

private:
    RakPeerInterface* m_Peer;
    NatPunchthroughClient m_Client;
};

class NatPunchthroughTest : public ::testing::Test
{
protected:
    NetworkManager& Manager() { return *m_Environment.manager; }
    void Frame()
    {
        Manager().NetworkUpdate();
        if (m_Target)
            m_Target->Pump();
    }
    std::function<void()> Pump()
    {
        // The returned function holds the fixture's address and reads m_Target at call time, so a
        // target made or reset later is taken into account. It must not outlive the fixture.
        return [this] { Frame(); };
    }
    bool Heard(const std::string& message) const
    {
        // The whole line has to match, so "OnPlayerConnected 1" is not satisfied by
        // "OnPlayerConnected 10". A line stays in the list until it is cleared, so an earlier one
        // still counts.
        const auto& messages = NetworkMessageRecorder::Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    bool PumpUntil(const std::function<bool()>& done, int milliseconds)
    {
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        // The condition is tested before the first frame and once more after the loop, so success
        // in the very last frame still counts. It therefore runs again after it first holds, and
        // must stay true when repeated.
        while (!done() && GetKitTime() < end)
        {
            Frame();
            usleep(1000);
        }
        return done();
    }
    void UseFacilitator(const ServerProcess& facilitator)
    {
        // ASSERT macros need a function returning void, and a failure leaves this helper, not the
        // test that called it.
        ASSERT_TRUE(facilitator.Started());
        Manager().SetFacilitatorHost("127.0.0.1");
        Manager().SetFacilitatorPort(facilitator.Port());
    }
    void StartTarget(ServerProcess& facilitator, bool answers)
    {
        // m_Target is set before the wait, so the frames run by Pump() already include the new
        // peer.
        m_Target = std::make_unique<KitTarget>(facilitator.Port(), answers);
        ASSERT_TRUE(facilitator.WaitFor("connection from", 3000, Pump()));
    }

    // Members are destroyed in reverse order, so the target peer goes before the manager.
    NetworkTestEnvironment m_Environment;
    std::unique_ptr<KitTarget> m_Target;
    LogCapture m_Log;
};
}

TEST_F(NatPunchthroughTest, AClientReachesAServerByItsGuidThroughTheFacilitator)
{
    ServerProcess facilitator("tolvu-nat-facilitator");
    UseFacilitator(facilitator);
    ASSERT_EQ(Manager().InitializeServer(4, 0, true), 0);
    EXPECT_TRUE(Manager().GetUseNat());
    // The facilitator has to know the server's GUID before a client asks for it; asking sooner
    // could end like the unconnected target in the next test, with code 69.
    ASSERT_TRUE(facilitator.WaitFor("guid " + Manager().GetLocalGUID(), 3000, Pump())) << facilitator.Transcript();

    ClientProcess client("guid:" + Manager().GetLocalGUID(), facilitator.Port(), "");
    // The server's side is checked first, then the client's own report. Both transcripts go into
    // the failure text, since either process may be the one that stalled.
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnPlayerConnected 1"); }, 5000))
        << client.Transcript() << facilitator.Transcript();
    EXPECT_TRUE(client.WaitFor("message OnConnectedToServer", 3000, Pump())) << client.Transcript();
    EXPECT_TRUE(client.WaitFor("player 1", 3000, Pump())) << client.Transcript();
    // A single "punched" line ties the one connection to the facilitator's work.
    EXPECT_EQ(facilitator.Count("punched"), 1u);
    client.Quit(Pump());
}

TEST_F(NatPunchthroughTest, TheFacilitatorsFailuresReachScriptsWithTheirCodes)
{
    struct Case
    {
        std::vector<std::string> options;
        bool targetConnected, targetAnswers;
        const char* logged;
        const char* heard;
    };
    // The three rows stop the attempt at different points: the GUID belongs to nobody connected
    // (69), the target vanishes while being probed (71), or the facilitator is told to fail the
    // punch between two willing peers (73).
    const Case cases[] = {
        {{}, false, false, "not connected to NAT facilitator", "OnFailedToConnect 69"},
        {{}, true, false, "lost", "OnFailedToConnect 71"},
        {{"--fail-punch"}, true, true, "Initiating NAT punchthrough attempt to target", "OnFailedToConnect 73"},
    };
    for (const Case& c : cases)
    {
        // Heard searches the whole list and the log keeps earlier lines, so leftovers from the
        // previous row could satisfy this one.
        NetworkMessageRecorder::Messages().clear();
        m_Log.Clear();
        ServerProcess facilitator("tolvu-nat-facilitator", c.options);
        UseFacilitator(facilitator);
        // This GUID stands for a peer that is not connected; rows with a target replace it with
        // the real one.
        RakNetGUID target(123456789);
        if (c.targetConnected)
        {
            StartTarget(facilitator, c.targetAnswers);
            target = m_Target->Guid();
        }
        ASSERT_EQ(Manager().ConnectToGuid(target, 0, ""), 0);
        if (!c.targetAnswers && c.targetConnected)
        {
            // The target never answers the probe; its connection goes meanwhile.
            ASSERT_TRUE(facilitator.WaitFor("probing", 3000, Pump())) << facilitator.Transcript();
            // Dropping the target before "probing" is printed could turn this row into the first
            // one, because the facilitator might then not know the GUID at all.
            m_Target.reset();
        }
        ASSERT_TRUE(PumpUntil([&] { return Heard(c.heard); }, 5000)) << c.heard << "\n" << facilitator.Transcript();
        EXPECT_TRUE(m_Log.Contains(c.logged)) << c.logged;
        EXPECT_TRUE(m_Log.Contains(target.ToString())) << c.logged;
        // Resetting is harmless when the target is already gone. Disconnect then ends this row's
        // attempt before the next facilitator starts on its own port.
        m_Target.reset();
        Manager().Disconnect(0, true);
    }
}

TEST_F(NatPunchthroughTest, AServerReconnectsWhenItsFacilitatorConnectionIsLost)
{
    auto facilitator = std::make_unique<ServerProcess>("tolvu-nat-facilitator");
    UseFacilitator(*facilitator);
    // The lines below are logged at debug level 1, and the server's side of the connection may
    // complete in any pump from here on: the level goes up first, or the line can be missed.
    Manager().SetDebugLevel(1);
    ASSERT_EQ(Manager().InitializeServer(4, 0, true), 0);
    // Ceilings, not waits: generous for a loaded machine under the sanitizers.
    ASSERT_TRUE(facilitator->WaitFor("guid " + Manager().GetLocalGUID(), 10000, Pump()));
    // The server's side of the connection completes too before the facilitator goes.
    ASSERT_TRUE(PumpUntil([&] { return m_Log.Contains("Connected to facilitator at"); }, 10000));
    // Destroying the process object takes the facilitator away, which the manager has to notice by
    // itself while it is pumped.
    facilitator.reset();
    ASSERT_TRUE(PumpUntil([&] { return m_Log.Contains("Connection lost to NAT facilitator, reconnecting."); }, 12000))
        << [&] {
               // gtest evaluates the streamed text when the assertion fails, so the log is joined
               // just in that case.
               std::string all;
               for (const auto& entry : m_Log.Entries())
                   all += entry.message + "\n";
               return all;
           }();
    // Losing the facilitator must not end the server's own role.
    EXPECT_EQ(Manager().GetPeerType(), kNetworkServer);
}

TEST_F(NatPunchthroughTest, PunchThroughWordsFromAnyoneButTheFacilitatorAreDropped)
{
    ServerProcess facilitator("tolvu-nat-facilitator");
    UseFacilitator(facilitator);
    // An attempt towards GUID 5 is started first, so the stranger's words arrive while the manager
    // has a punch-through under way.
    ASSERT_EQ(Manager().ConnectToGuid(RakNetGUID(5), 0, ""), 0);
    // A stranger that is connected to this peer sends a made-up result.
    RakPeerInterface* stranger = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor socket(0, "127.0.0.1");
    stranger->Startup(2, 1, &socket, 1);
    // The manager's peer opens this connection, so the stranger must accept incoming ones.
    stranger->SetMaximumIncomingConnections(2);
    // The manager's peer connects to the stranger, which then sends its words.
    Manager().GetPeer().Connect("127.0.0.1", stranger->GetInternalID().port, nullptr, 0);
    SystemAddress managerAddress;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // The stranger is not part of Frame, so the condition empties its queue. Its view of
            // the manager's address comes from the incoming connection notice and is kept after
            // the packet is freed.
            while (Packet* packet = stranger->Receive())
            {
                if (packet->data[0] == kMsgNewIncomingConnection)
                    managerAddress = packet->systemAddress;
                stranger->DeallocatePacket(packet);
            }
            return managerAddress.IsAssigned();
        },
        3000));
    const unsigned char succeeded[] = {kMsgNatPunchthroughSucceeded, 1};
    const unsigned char connectTo[] = {kMsgNatConnectTo, 1, 0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 5};
    stranger->Send(reinterpret_cast<const char*>(succeeded), sizeof succeeded, kPriorityHigh, kReliableOrdered, 0,
                   managerAddress, false);
    stranger->Send(reinterpret_cast<const char*>(connectTo), sizeof connectTo, kPriorityHigh, kReliableOrdered, 0,
                   managerAddress, false);
    // Two messages were sent, so two dropped lines are needed; one would mean that a kind of
    // message got past the sender check.
    EXPECT_TRUE(PumpUntil([&] { return m_Log.CountContaining("which is not the facilitator, was dropped") == 2; }, 3000));
    EXPECT_FALSE(m_Log.Contains("Successfully performed NAT punchthrough"));
    RakNetworkFactory::DestroyRakPeerInterface(stranger);
}
