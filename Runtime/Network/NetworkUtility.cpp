/*
 * Finds the host's IPv4 addresses, holds the addresses of network services, measures ping times
 * and sends network messages to the active game objects. The address queries read the interface
 * list through a replaceable source, and a ping gets its socket through a replaceable opener; both
 * are atomics, so they can be swapped while another thread loads them. GetLocalIP asks the routing
 * table first and falls back to the interface list. A ping runs in PingWorker, which shares a
 * reference-counted, mutex-guarded PingTime with whoever polls it: the worker stores the time,
 * then the done flag, then drops its reference.
 */
#include "Runtime/Network/NetworkUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Kits/Network/NetworkTypes.h"
#include "Kits/Network/RakPeerInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace
{
// TEST-NET-3: routable in form, never anybody's host.
std::string gOutsideAddress = "203.0.113.1";

// Appends one entry for each element getifaddrs lists, so an interface with several addresses
// appears several times under one name. Nothing is filtered here; GetIPs picks by the flags. On
// failure the vector stays as it was and error holds the system's text.
bool SystemInterfaces(std::vector<InterfaceAddress>& addresses, std::string& error)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        InterfaceAddress address;
        address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read through it.
        address.hasAddress = entry->ifa_addr != nullptr;
        address.ipv4 = address.hasAddress && entry->ifa_addr->sa_family == AF_INET;
        if (address.ipv4)
            address.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        addresses.push_back(address);
    }
    // The entries hold copies of the names and addresses, so the system's list can go now.
    freeifaddrs(list);
    return true;
}

std::atomic<InterfaceListSource> gInterfaceSource{&SystemInterfaces};

// The ICMP socket of the system: a datagram socket where the system allows it (the system
// then sets the identifier and hands over only our replies), else a raw socket, which sees
// every ICMP message of the host (on loopback our own request first).
class SystemPingSocket final : public PingSocket
{
public:
    SystemPingSocket(int descriptor, bool raw, uint16_t identifier)
        : m_Descriptor(descriptor), m_Raw(raw), m_Identifier(identifier)
    {
    }
    ~SystemPingSocket() override
    {
        // Covers a socket dropped without Close; after Close the descriptor is -1 and is not
        // closed a second time.
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }

    bool SetReceiveTimeout(int milliseconds) override
    {
        // Kept as well as set on the socket, because ReceiveReply works out its own deadline from
        // it. 1500 ms becomes 1 s and 500000 µs in the timeval.
        m_TimeoutMilliseconds = milliseconds;
        timeval timeout = {milliseconds / 1000, (milliseconds % 1000) * 1000};
        return setsockopt(m_Descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
    }
    bool Connect(const sockaddr_in& address) override
    {
        // Connecting fixes the destination, which is why Send passes no address.
        return connect(m_Descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    long Send(const uint8_t* data, size_t size) override { return long(send(m_Descriptor, data, size, 0)); }

    // Waits for the reply to our request and copies its ICMP part, without any IP header, into
    // buffer. Returns the bytes copied, 0 when recv gave nothing, or -1 with errno set; a timeout
    // reports EAGAIN.
    long ReceiveReply(uint8_t* buffer, size_t size) override
    {
        // The deadline is fixed once, and each poll gets only what is left of it. Unrelated ICMP
        // messages that are skipped below therefore can't prolong the wait.
        const uint64_t end = GetKitTime() + uint64_t(m_TimeoutMilliseconds);
        uint8_t datagram[1024];
        for (;;)
        {
            const uint64_t now = GetKitTime();
            if (now >= end)
            {
                errno = EAGAIN;
                return -1;
            }
            pollfd poller = {m_Descriptor, POLLIN, 0};
            const int ready = poll(&poller, 1, int(end - now));
            // A signal only interrupts the poll; the loop goes round with the remaining time.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
            {
                if (ready == 0)
                    errno = EAGAIN;
                return -1;
            }
            const long received = long(recv(m_Descriptor, datagram, sizeof datagram, 0));
            if (received <= 0)
                return received;
            const uint8_t* icmp = datagram;
            long icmpBytes = received;
            if (m_Raw)
            {
                // A raw socket hands over the IP header too.
                const size_t headerBytes = size_t(datagram[0] & 0x0F) * 4;
                // The low four bits of the first byte count the header in 4-byte words: 0x45 gives
                // 5 * 4 = 20 bytes, so an 84-byte datagram leaves 64 bytes of ICMP. A header under
                // 20 bytes, or one not followed by the 8 bytes of an ICMP header, is skipped,
                // which keeps the reads below inside the received data.
                if (headerBytes < 20 || size_t(received) < headerBytes + 8)
                    continue;
                icmp += headerBytes;
                icmpBytes -= long(headerBytes);
            }
            else if (received < 8)
            {
                continue;
            }
            // Only an echo reply (type 0) with our identifier answers our request.
            uint16_t identifier = 0;
            // The identifier is at offset 4, after type, code and checksum. It is copied in memory
            // order, just as BuildEchoRequest stored it, so no byte swap is needed for the
            // comparison.
            std::memcpy(&identifier, icmp + 4, 2);
            if (icmp[0] != 0 || (m_Raw && identifier != m_Identifier))
                continue;
            const size_t copied = std::min(size, size_t(icmpBytes));
            std::memcpy(buffer, icmp, copied);
            return long(copied);
        }
    }

    bool Close() override
    {
        // The descriptor is forgotten before the close, so the destructor leaves it alone even
        // when the close fails.
        const int descriptor = m_Descriptor;
        m_Descriptor = -1;
        return close(descriptor) == 0;
    }
    uint16_t Identifier() const override { return m_Identifier; }

private:
    int m_Descriptor;
    // Decides whether ReceiveReply strips an IP header and compares the identifier.
    bool m_Raw;
    uint16_t m_Identifier;
    int m_TimeoutMilliseconds = 1000;
};

std::unique_ptr<PingSocket> SystemPingSocketOpener(std::string& reason)
{
    const int datagram = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (datagram > 0)
        return std::make_unique<SystemPingSocket>(datagram, false, 0);
    // Saved now, because the second socket call may overwrite errno and the reason reports both
    // failures.
    const std::string datagramError = std::strerror(errno);
    const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (raw > 0)
    {
        static std::atomic<uint16_t> sequence{0};
        // The counter gives successive pings of one process different identifiers, so each can
        // tell its own reply on a raw socket. With process 1000 and counter 2 the value is 31002;
        // the mask keeps the low 16 bits, and identifiers repeat once the counter wraps.
        const uint16_t identifier = uint16_t((uint32_t(getpid()) * 31u + sequence.fetch_add(1)) & 0xFFFF);
        return std::make_unique<SystemPingSocket>(raw, true, identifier);
    }
    reason = "an ICMP datagram socket (" + datagramError + ") nor a raw ICMP socket (" + std::strerror(errno) +
             ") can be opened";
    return nullptr;
}

std::atomic<PingSocketOpener> gPingSocketOpener{&SystemPingSocketOpener};

// The time is stored before the done flag, so a poller that sees the flag also finds the final
// time. Release comes last and may delete the ping; the caller must not touch it afterwards.
void FinishPing(PingTime* ping, int time)
{
    ping->SetTime(time);
    ping->SetIsDone(true);
    ping->Release();
}
}

void SetInterfaceListSource(InterfaceListSource source)
{
    // Null puts the system's own list back, so the pointer GetIPs loads can be called without a
    // test.
    gInterfaceSource.store(source != nullptr ? source : &SystemInterfaces);
}

int GetIPs(char slots[kMaxLocalAddresses][kAddressSlotBytes])
{
    std::memset(slots, 0, size_t(kMaxLocalAddresses) * kAddressSlotBytes);
    std::vector<InterfaceAddress> addresses;
    std::string error;
    if (!gInterfaceSource.load()(addresses, error))
    {
        ConsolePrintf("Error getting interface addresses: %s\n", error.c_str());
        return 0;
    }
    int count = 0;
    for (const InterfaceAddress& entry : addresses)
    {
        // Further addresses are dropped once the table is full; without this test the next write
        // would run past it.
        if (count >= kMaxLocalAddresses)
            break;
        if (!entry.hasAddress || !entry.up || !entry.ipv4)
            continue;
        in_addr address;
        address.s_addr = entry.address;
        if (inet_ntop(AF_INET, &address, slots[count], kAddressSlotBytes) == nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", entry.name.c_str());
            std::memset(slots[count], 0, kAddressSlotBytes);
            continue;
        }
        // The address was written into the next free slot to be compared. Since count has not
        // moved, clearing the slot frees it for the next entry.
        if (std::strcmp(slots[count], "127.0.0.1") == 0)
        {
            std::memset(slots[count], 0, kAddressSlotBytes);
            continue;
        }
        ++count;
    }
    return count;
}

bool IsPublicAddress(uint32_t address)
{
    // The ranges are only contiguous numbers in host order, where the first octet is the most
    // significant.
    const uint32_t host = ntohl(address);
    struct Range
    {
        uint32_t first, last;
    };
    // The hosts of each private range; network and broadcast addresses count as public.
    static const Range kPrivate[] = {
        {0x0A000001u, 0x0AFFFFFEu},  // 10.0.0.1 - 10.255.255.254
        {0xAC100001u, 0xAC1FFFFEu},  // 172.16.0.1 - 172.31.255.254
        {0xC0A80001u, 0xC0A8FFFEu},  // 192.168.0.1 - 192.168.255.254
        {0xA9FE0001u, 0xA9FEFFFEu},  // 169.254.0.1 - 169.254.255.254
        {0x7F000001u, 0x7F000001u},  // 127.0.0.1
    };
    for (const Range& range : kPrivate)
        if (host >= range.first && host <= range.last)
            return false;
    return true;
}

bool HasPublicAddress()
{
    char slots[kMaxLocalAddresses][kAddressSlotBytes];
    const int count = GetIPs(slots);
    // No usable address means no public one, and the index count - 1 below needs at least one
    // slot.
    if (count == 0)
        return false;
    in_addr address;
    if (inet_pton(AF_INET, slots[count - 1], &address) != 1)
        return false;
    return IsPublicAddress(address.s_addr);
}

void SetOutsideAddress(const std::string& address)
{
    // The text is not checked here: one that does not parse makes GetLocalIP fall back to the
    // interface list.
    gOutsideAddress = address;
}

const std::string& GetOutsideAddress()
{
    // A reference to the setting itself, so a later SetOutsideAddress changes what the holder
    // sees.
    return gOutsideAddress;
}

std::string GetLocalIP()
{
    std::string answer = "0.0.0.0";
    const int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
    if (descriptor <= 0)
    {
        ConsolePrintf("GetLocalIP: Error setting socket: %s\n", std::strerror(errno));
        if (descriptor == 0)
            close(descriptor);
        return answer;
    }
    sockaddr_in outside = {};
    outside.sin_family = AF_INET;
    outside.sin_port = htons(80);
    bool found = false;
    // Connecting a UDP socket sends no packet; it makes the system choose a route and bind the
    // matching local address, which getsockname then reads. The outside host need not exist or
    // answer.
    if (inet_pton(AF_INET, gOutsideAddress.c_str(), &outside.sin_addr) != 1 ||
        connect(descriptor, reinterpret_cast<const sockaddr*>(&outside), sizeof outside) != 0)
    {
        ConsolePrintf("GetLocalIP: Error during connect: %s\n", std::strerror(errno));
    }
    else
    {
        sockaddr_in own = {};
        socklen_t length = sizeof own;
        char text[INET_ADDRSTRLEN] = {};
        if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&own), &length) != 0 ||
            inet_ntop(AF_INET, &own.sin_addr, text, sizeof text) == nullptr)
            ConsolePrintf("GetLocalIP: Error using getsockname: %s\n", std::strerror(errno));
        else
        {
            answer = text;
            found = true;
        }
    }
    close(descriptor);
    if (!found)
    {
        char slots[kMaxLocalAddresses][kAddressSlotBytes];
        if (GetIPs(slots) > 0)
            answer = slots[0];
    }
    return answer;
}

// --- service addresses ----------------------------------------------------------------------

void ServiceAddress::Reset(const std::string& host, uint16_t port)
{
    m_Host = host;
    m_Port = port;
    // Forgetting the resolved address makes the next Resolve look up the new host.
    m_Address = SystemAddress();
}

// Accepts 1 to 65535; 0 or 65536 is logged and leaves the old port in place.
bool ServiceAddress::SetPort(int port, const char* service)
{
    if (port <= 0 || port > 65535)
    {
        NetworkError("The %s port %d is not a port.", service, port);
        return false;
    }
    m_Port = uint16_t(port);
    // An address already resolved takes the new port directly, since Resolve would return early
    // and not apply it.
    if (m_Address.IsAssigned())
        m_Address.port = m_Port;
    return true;
}

void ServiceAddress::SetAddress(const SystemAddress& address)
{
    m_Address = address;
    m_Host = address.ToString(false);
    m_Port = address.port;
}

// Looks the host up only while no address is assigned; later calls reuse the result until Reset.
// On failure the caller's text is logged.
bool ServiceAddress::Resolve(const char* failure)
{
    if (m_Address.IsAssigned())
        return true;
    const std::string resolved = ResolveHostName(m_Host.c_str());
    if (resolved.empty() || !m_Address.SetFromString(resolved.c_str(), m_Port))
    {
        // Whatever a failed parse left is cleared, so the next call tries the lookup again instead
        // of taking the early return.
        m_Address = SystemAddress();
        NetworkError("%s", failure);
        return false;
    }
    return true;
}

// Skips the 8-bit message number, then reads the master server's address and the facilitator's, in
// that order. The first failed read ends the chain, so master may be written even when the result
// is false; use both outputs only on true.
bool ReadMasterServerRedirect(const Packet& packet, SystemAddress& master, SystemAddress& facilitator)
{
    BitStream in(packet.data, packet.length, false);
    if (!in.IgnoreBits(8) || !ReadSystemAddress(in, master) || !ReadSystemAddress(in, facilitator) ||
        !master.IsAssigned() || !facilitator.IsAssigned())
    {
        NetworkError("A malformed redirect from the master server at %s was dropped.",
                     packet.systemAddress.ToString().c_str());
        return false;
    }
    return true;
}

// --- ping ---------------------------------------------------------------------------------

PingTime::PingTime(const std::string& ip) : m_IP(ip) {}

void PingTime::Retain()
{
    std::lock_guard<Mutex> lock(m_Mutex);
    ++m_ReferenceCount;
}

void PingTime::Release()
{
    bool last = false;
    {
        std::lock_guard<Mutex> lock(m_Mutex);
        last = --m_ReferenceCount == 0;
    }
    // The mutex is a member, so the delete waits until the lock's scope has ended; otherwise the
    // guard would unlock a destroyed mutex.
    if (last)
        delete this;
}

int PingTime::GetTime()
{
    std::lock_guard<Mutex> lock(m_Mutex);
    return m_Time;
}

void PingTime::SetTime(int milliseconds)
{
    std::lock_guard<Mutex> lock(m_Mutex);
    m_Time = milliseconds;
}

bool PingTime::GetIsDone()
{
    std::lock_guard<Mutex> lock(m_Mutex);
    return m_IsDone;
}

void PingTime::SetIsDone(bool done)
{
    std::lock_guard<Mutex> lock(m_Mutex);
    m_IsDone = done;
}

std::string PingTime::GetIP()
{
    std::lock_guard<Mutex> lock(m_Mutex);
    // Returns a copy made under the lock, which the worker can go on using without holding it.
    return m_IP;
}

void SetPingSocketOpener(PingSocketOpener opener)
{
    // Null restores the system's opener. A ping that has already opened its socket keeps it.
    gPingSocketOpener.store(opener != nullptr ? opener : &SystemPingSocketOpener);
}

// The one's complement sum of 16-bit words, inverted. The words are taken in memory order and the
// result is stored back the same way, so no byte swap is needed.
uint16_t InternetChecksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < size; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < size)
        sum += data[i];
    // Carries above 16 bits are folded back in, twice because the first fold can carry again:
    // 0x2FFFF becomes 0x10001, then 0x10002, whose low half 0x0002 is inverted to 0xFFFD.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return uint16_t(~sum);
}

// Lays out type 8 (echo request), code 0, the checksum at offset 2, the identifier at 4 and a
// sequence number left at 0. The payload is 55 'X' bytes at offsets 8 to 62 and a closing zero at
// 63.
void BuildEchoRequest(uint8_t request[kEchoRequestBytes], uint16_t identifier)
{
    std::memset(request, 0, kEchoRequestBytes);
    request[0] = 8;
    request[1] = 0;
    std::memcpy(request + 4, &identifier, 2);
    std::memset(request + 8, 'X', 55);
    request[63] = 0;
    // Computed last, over the finished message and while its own field is still zero, as the ICMP
    // checksum requires.
    const uint16_t checksum = InternetChecksum(request, kEchoRequestBytes);
    std::memcpy(request + 2, &checksum, 2);
}

// Every way a ping ends marks it done, -1 when nothing was measured, so that a script
// waiting for it never waits for ever.
void PingWorker(PingTime* ping)
{
    // The worker uses up one reference, dropped by FinishPing on whichever path ends the ping, so
    // the starter must have one retained for it. Resetting both fields first hides the result of
    // an earlier run from a poller.
    ping->SetTime(-1);
    ping->SetIsDone(false);
    const std::string ip = ping->GetIP();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        return FinishPing(ping, -1);
    }
    std::string reason;
    std::unique_ptr<PingSocket> socket = gPingSocketOpener.load()(reason);
    if (socket == nullptr)
    {
        ErrorString(("Ping: Error creating socket: " + reason).c_str());
        return FinishPing(ping, -1);
    }
    if (!socket->SetReceiveTimeout(1000))
    {
        ConsolePrintf("Ping: Error setting socket options: %s\n", std::strerror(errno));
        socket->Close();
        return FinishPing(ping, -1);
    }
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, ip.c_str(), &target.sin_addr) != 1 || !socket->Connect(target))
    {
        ConsolePrintf("Ping: Error during connect: %s\n", std::strerror(errno));
        socket->Close();
        return FinishPing(ping, -1);
    }
    uint8_t request[kEchoRequestBytes];
    BuildEchoRequest(request, socket->Identifier());
    // Taken before the send, so the result covers sending and waiting, in the kit's milliseconds.
    const uint64_t start = GetKitTime();
    // A partly sent request counts as a failure too, since its checksum would not match.
    if (socket->Send(request, sizeof request) < long(sizeof request))
    {
        ConsolePrintf("Ping: Error sending ICMP packet: %s\n", std::strerror(errno));
        socket->Close();
        return FinishPing(ping, -1);
    }
    uint8_t reply[kEchoRequestBytes];
    // Only the byte count matters here; ReceiveReply has already matched the message to the
    // request.
    const long received = socket->ReceiveReply(reply, sizeof reply);
    int result = -1;
    if (received < 0)
        ConsolePrintf("Ping: Error receiving ICMP packet response. Possibly a timeout.: %s\n", std::strerror(errno));
    else if (received == 0)
        ConsolePrintf("Ping: Nothing to receive\n");
    else
        result = int(GetKitTime() - start);
    // A failed close is logged but does not discard the measured time.
    if (!socket->Close())
        ConsolePrintf("Ping: Error closing socket: %s\n", std::strerror(errno));
    FinishPing(ping, result);
}

void SendNetworkMessage(const MessageIdentifier& message, int value)
{
    MessageData data = MessageData::Int(value);
    SendMessageToAllActiveGameObjects(message, data);
}

// Sends the message in whole rounds: with two objects and times 2 the order is first, second,
// first, second.
void SendNetworkMessageRepeated(const MessageIdentifier& message, int value, size_t times)
{
    if (times == 0)
        return;
    std::vector<int> active;
    // The IDs are collected once, before the first send, so objects that a receiver creates or
    // activates meanwhile get none of the rounds.
    CollectActiveGameObjectIDs(active);
    for (size_t i = 0; i < times; ++i)
        for (int instanceID : active)
        {
            // A receiver may destroy or deactivate objects: each is found again.
            GameObject* gameObject = static_cast<GameObject*>(FindLoadedObjectByInstanceID(instanceID));
            if (gameObject == nullptr || !gameObject->IsActive())
                continue;
            // Built anew for each receiver, so each one starts from the same value.
            MessageData data = MessageData::Int(value);
            gameObject->SendMessage(message, data);
        }
}

void SendNetworkMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToAllActiveGameObjects(message, data);
}
