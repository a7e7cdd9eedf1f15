// The connection tester: tells a peer the kind of address translation between it and here
// (107 answered by 108 with the type), and whether its public port takes connections (253
// with the port: connect back to it). On loopback nothing is translated, so the type answered
// is the one --nat-type gives (1 when not given): a simulation for tests. With
// --refuse-connect-back the port is reported blocked (254) instead; with --silent nothing is
// ever answered.
//   tolvu-connection-tester --listen 127.0.0.1:0 [--nat-type N] [--refuse-connect-back] [--silent]
//                           [--max-seconds N]
#include "Kits/Network/MessageIdentifiers.h"
#include "Kits/Network/Servers/ServerCommon.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
constexpr const char* kUsage = "tolvu-connection-tester --listen HOST:PORT [--nat-type N] [--refuse-connect-back] "
                               "[--silent] [--max-seconds N]";
constexpr unsigned kMaxConnections = 256;
constexpr uint8_t kTestPublicPort = 253;
constexpr uint8_t kPublicPortBlocked = 254;

struct Settings
{
    uint8_t natType = 1;
    bool refuseConnectBack = false;
    bool silent = false;
};

class Tester
{
public:
    explicit Tester(const Settings& settings) : m_Settings(settings) {}

    void Handle(RakPeerInterface& peer, Packet& packet)
    {
        m_Peer = &peer;
        const std::string from = packet.systemAddress.ToString();
        switch (packet.data[0])
        {
        case kMsgNewIncomingConnection:
            Report("connection from %s", from.c_str());
            return;
        case kMsgConnectionRequestAccepted:
            // A connection back reached its peer: that is all the test needed.
            if (m_ConnectingBack.erase(packet.systemAddress) != 0)
            {
                Report("connected back to %s", from.c_str());
                peer.CloseConnection(packet.systemAddress, true);
            }
            return;
        case kMsgConnectionAttemptFailed:
            if (m_ConnectingBack.erase(packet.systemAddress) != 0)
                Report("could not connect back to %s", from.c_str());
            return;
        case kMsgDisconnectionNotification:
        case kMsgConnectionLost:
            Report("disconnection of %s", from.c_str());
            return;
        case kMsgNatTypeDetectionRequest:
            if (m_Settings.silent)
                return;
            {
                const char answer[2] = {char(kMsgNatTypeDetectionResult), char(m_Settings.natType)};
                peer.Send(answer, 2, kPriorityHigh, kReliableOrdered, 0, packet.systemAddress, false);
            }
            Report("NAT type %d to %s", int(m_Settings.natType), from.c_str());
            return;
        case kTestPublicPort:
            TestPublicPort(packet);
            return;
        default:
            Report("refused message %d from %s", int(packet.data[0]), from.c_str());
            return;
        }
    }

private:
    void TestPublicPort(Packet& packet)
    {
        BitStream in(packet.data, packet.length, false);
        int32_t port = 0;
        if (!in.IgnoreBits(8) || !in.Read(port) || port <= 0 || port > 65535)
        {
            Report("refused a malformed port test from %s", packet.systemAddress.ToString().c_str());
            return;
        }
        if (m_Settings.silent)
            return;
        // Only the sender's own address is ever connected to.
        SystemAddress back(packet.systemAddress.binaryAddress, uint16_t(port));
        if (m_Settings.refuseConnectBack)
        {
            const char blocked = char(kPublicPortBlocked);
            m_Peer->Send(&blocked, 1, kPriorityHigh, kReliableOrdered, 0, packet.systemAddress, false);
            Report("port %d of %s blocked", int(port), packet.systemAddress.ToString().c_str());
            return;
        }
        const std::string host = back.ToString(false);
        if (m_ConnectingBack.count(back) == 0 && m_Peer->Connect(host.c_str(), back.port, nullptr, 0, 0, 4, 500))
        {
            m_ConnectingBack.insert(back);
            Report("connecting back to %s", back.ToString().c_str());
        }
    }

    Settings m_Settings;
    RakPeerInterface* m_Peer = nullptr;
    std::set<SystemAddress> m_ConnectingBack;
};
}

int main(int argc, char** argv)
{
    ServerOptions options;
    if (!ParseServerOptions(argc, argv, {{"--nat-type", 1}, {"--refuse-connect-back", 0}, {"--silent", 0}}, kUsage,
                            options))
        return 2;
    Settings settings;
    for (const auto& option : options.extra)
    {
        if (option[0] == "--nat-type")
        {
            char* end = nullptr;
            const long type = std::strtol(option[1].c_str(), &end, 10);
            if (*end != '\0' || type < 0 || type > 255)
            {
                std::fprintf(stderr, "--nat-type takes a number from 0 to 255\nusage: %s\n", kUsage);
                return 2;
            }
            settings.natType = uint8_t(type);
        }
        else if (option[0] == "--refuse-connect-back")
            settings.refuseConnectBack = true;
        else
            settings.silent = true;
    }
    Tester tester(settings);
    RakPeerInterface* peer = nullptr;
    return RunServer(options, kMaxConnections, peer, [&](Packet& packet) { tester.Handle(*peer, packet); });
}
