#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The value types of the network kit: addresses, peer identities, packets, and the send
// options the engine passes with every message.

// An IPv4 endpoint. The address is held as it travels (network byte order in memory: the
// first byte is the first number of the dotted text); the port in host order.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    // The kit's own index of the connection this address names, or 0xFFFF.
    uint16_t systemIndex = 0xFFFF;

    SystemAddress() {}
    SystemAddress(uint32_t address, uint16_t p) : binaryAddress(address), port(p) {}

    // "a.b.c.d", or "a.b.c.d:port" with the port; the unassigned address gives "UNASSIGNED_SYSTEM_ADDRESS".
    std::string ToString(bool withPort = true) const;
    // Dotted IPv4 text, optionally followed by ":port" (the port given separately wins
    // when not 0). False, leaving the address unassigned, when the text is no address.
    bool SetFromString(const char* text, uint16_t portOrZero = 0);
    bool IsAssigned() const { return !(binaryAddress == 0xFFFFFFFFu && port == 0xFFFF); }

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress < other.binaryAddress || (binaryAddress == other.binaryAddress && port < other.port);
    }
};

extern const SystemAddress kUnassignedSystemAddress;

// A peer's identity, random per peer start, 64 bits.
struct RakNetGUID
{
    uint64_t g = ~uint64_t(0);
    uint16_t systemIndex = 0xFFFF;

    RakNetGUID() {}
    explicit RakNetGUID(uint64_t value) : g(value) {}

    // The unsigned decimal text of the 64 bits.
    std::string ToString() const;
    // Parses an unsigned decimal 64-bit number; false (nothing changed) otherwise.
    bool FromString(const char* text);
    bool IsAssigned() const { return g != ~uint64_t(0); }

    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
};

extern const RakNetGUID kUnassignedGuid;

// A message the peer received: its bytes (the first is the message number), who sent it.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    uint32_t length = 0;   // bytes
    uint32_t bitSize = 0;  // length * 8
    unsigned char* data = nullptr;
};

enum PacketPriority
{
    kPrioritySystem = 0,
    kPriorityHigh = 1,
    kPriorityMedium = 2,
    kPriorityLow = 3
};

enum PacketReliability
{
    kUnreliable = 0,
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
    kReliableSequenced = 4
};

// The kit's millisecond clock (monotonic, since an arbitrary start).
uint64_t GetKitTime();
// Sleeps for the milliseconds given (0 yields the thread).
void KitSleep(unsigned milliseconds);
// A host name or dotted text to dotted IPv4 text; empty when it cannot be resolved.
std::string ResolveHostName(const char* host);

// Where the kit reports what it refused (a malformed or unexpected message, a failed
// decryption). The engine routes it to its log; by default it goes to standard error.
typedef void (*KitLogHandler)(const char* message);
void SetKitLogHandler(KitLogHandler handler);
void KitLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
