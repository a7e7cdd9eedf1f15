#pragma once
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Threads/Mutex.h"

#include "Kits/Network/NetworkTypes.h"

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Services on the device's own sockets rather than the network kit's: the IPv4 address
// list, whether one of them is public, the address outgoing traffic leaves from, one ICMP
// echo at a time on the ping thread, and the networking script messages.

constexpr int kMaxLocalAddresses = 10;
constexpr int kAddressSlotBytes = 16;

// One address of an interface as the system lists it.
struct InterfaceAddress
{
    std::string name;
    bool up = false;
    bool ipv4 = false;
    bool hasAddress = false;
    // Network byte order (IPv4 only).
    uint32_t address = 0;
};

// The system's interface list (getifaddrs by default); false, with the system's reason,
// when it cannot be read. Tests put a list of their own behind it; null restores the system's.
typedef bool (*InterfaceListSource)(std::vector<InterfaceAddress>& addresses, std::string& error);
void SetInterfaceListSource(InterfaceListSource source);

// The up IPv4 addresses but 127.0.0.1 as dotted text in NUL-padded 16-byte slots, at most 10.
int GetIPs(char slots[kMaxLocalAddresses][kAddressSlotBytes]);
// False inside the private, link-local and loopback host ranges (address in network order).
bool IsPublicAddress(uint32_t address);
// Whether the last listed address is public.
bool HasPublicAddress();
// The address a UDP socket connected to the outside address leaves from; else the first
// listed address; else "0.0.0.0". Connecting a UDP socket sends nothing.
std::string GetLocalIP();
// The outside IPv4 address GetLocalIP connects to (a documentation-range address by default).
void SetOutsideAddress(const std::string& address);
const std::string& GetOutsideAddress();

// A server the networking talks to (master server, facilitator, proxy, tester): a host name
// or dotted text and a port, resolved to an IPv4 address when first needed.
class ServiceAddress
{
public:
    ServiceAddress(const std::string& host, uint16_t port) : m_Host(host), m_Port(port) {}

    // Both forget the resolved address.
    void Reset(const std::string& host, uint16_t port);
    void SetHost(const std::string& host) { Reset(host, m_Port); }
    const std::string& GetHost() const { return m_Host; }
    // False (logged, naming the service) when it is no port.
    bool SetPort(int port, const char* service);
    uint16_t GetPort() const { return m_Port; }
    // An address given as it is (a redirect): host and port follow it.
    void SetAddress(const SystemAddress& address);
    // Unassigned until resolved.
    const SystemAddress& GetAddress() const { return m_Address; }
    bool Is(const SystemAddress& address) const { return m_Address.IsAssigned() && address == m_Address; }
    // Resolves when not yet resolved; false, with the failure logged, when the host has no
    // IPv4 address.
    bool Resolve(const char* failure);

private:
    std::string m_Host;
    uint16_t m_Port;
    SystemAddress m_Address;
};

// The two addresses of a master server's redirect (201): the new master server and the new
// facilitator. False, logged, when they are not both there.
bool ReadMasterServerRedirect(const Packet& packet, SystemAddress& master, SystemAddress& facilitator);

// One ping: the host, then the answer the ping thread writes. Shared between the script's
// object, the ping queue and the worker by reference count; every field under its mutex.
class PingTime
{
public:
    explicit PingTime(const std::string& ip);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    void Retain();
    // The last release destroys the record.
    void Release();
    int GetTime();
    void SetTime(int milliseconds);
    bool GetIsDone();
    void SetIsDone(bool done);
    std::string GetIP();

private:
    ~PingTime() = default;

    Mutex m_Mutex;
    int m_Time = -1;
    bool m_IsDone = false;
    std::string m_IP;
    int m_ReferenceCount = 1;
};

// The socket one ping goes through: an ICMP datagram socket, or a raw ICMP socket where
// datagram sockets are not allowed. Tests put doubles behind the opener.
class PingSocket
{
public:
    virtual ~PingSocket() {}
    virtual bool SetReceiveTimeout(int milliseconds) = 0;
    virtual bool Connect(const sockaddr_in& address) = 0;
    // Bytes sent, or -1.
    virtual long Send(const uint8_t* data, size_t size) = 0;
    // The echo reply to this socket's request (other datagrams are passed over): its byte
    // count, 0 for an empty datagram, -1 on an error or when the receive timeout ran out.
    virtual long ReceiveReply(uint8_t* buffer, size_t size) = 0;
    virtual bool Close() = 0;
    // The identifier this socket's echo requests carry.
    virtual uint16_t Identifier() const = 0;
};
// Null, with the reason, when no ICMP socket can be opened.
typedef std::unique_ptr<PingSocket> (*PingSocketOpener)(std::string& reason);
void SetPingSocketOpener(PingSocketOpener opener);

constexpr size_t kEchoRequestBytes = 64;
// The Internet checksum: 16-bit words in memory order summed, the carries folded twice, complemented.
uint16_t InternetChecksum(const uint8_t* data, size_t size);
// Type 8, code 0, the checksum, the identifier (in memory order, as the socket gave it) and
// sequence 0, 55 'X', a zero byte.
void BuildEchoRequest(uint8_t request[kEchoRequestBytes], uint16_t identifier);

// The ping thread's body: measures one echo and marks the record done (-1 when it failed),
// then releases it.
void PingWorker(PingTime* ping);

// A networking message to every active game object, without argument or with an int.
void SendNetworkMessage(const MessageIdentifier& message);
void SendNetworkMessage(const MessageIdentifier& message, int value);
// The message with the int, times times in a row: as many single sends, with the game objects
// looked up once (a game object made by a receiver hears only the sends after the lookup).
void SendNetworkMessageRepeated(const MessageIdentifier& message, int value, size_t times);
