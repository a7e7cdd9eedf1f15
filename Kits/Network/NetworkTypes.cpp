/*
 * Converts addresses and GUIDs to and from text, and supplies the kit's clock, sleep, name lookup
 * and log output. The parsers work on locals and store the value once the whole text has passed.
 * The log functions share gLogHandler, which is read without a lock, so it should be set before
 * other threads log.
 */
#include "Kits/Network/NetworkTypes.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

const SystemAddress kUnassignedSystemAddress;
const RakNetGUID kUnassignedGuid;

std::string SystemAddress::ToString(bool withPort) const
{
    if (!IsAssigned())
        return "UNASSIGNED_SYSTEM_ADDRESS";
    in_addr address;
    address.s_addr = binaryAddress;
    // INET_ADDRSTRLEN already counts a terminator; the 8 extra bytes hold the longest port,
    // ":65535" (6 characters and a terminator).
    char text[INET_ADDRSTRLEN + 8];
    if (inet_ntop(AF_INET, &address, text, INET_ADDRSTRLEN) == nullptr)
        std::strcpy(text, "0.0.0.0");
    if (withPort)
        std::snprintf(text + std::strlen(text), 8, ":%u", unsigned(port));
    return text;
}

bool SystemAddress::SetFromString(const char* text, uint16_t portOrZero)
{
    *this = SystemAddress();
    if (text == nullptr)
        return false;
    char host[64];
    const char* colon = std::strchr(text, ':');
    const size_t hostLength = colon != nullptr ? size_t(colon - text) : std::strlen(text);
    if (hostLength == 0 || hostLength >= sizeof host)
        return false;
    std::memcpy(host, text, hostLength);
    host[hostLength] = '\0';
    in_addr address;
    if (inet_pton(AF_INET, host, &address) != 1)
        return false;
    unsigned long parsedPort = 0;
    if (colon != nullptr)
    {
        char* end = nullptr;
        errno = 0;
        parsedPort = std::strtoul(colon + 1, &end, 10);
        if (errno != 0 || end == colon + 1 || *end != '\0' || parsedPort > 65535)
            return false;
    }
    binaryAddress = address.s_addr;
    port = portOrZero != 0 ? portOrZero : uint16_t(parsedPort);
    return true;
}

std::string RakNetGUID::ToString() const
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(g));
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    // strtoull would skip leading spaces and accept a sign, turning "-1" into all ones, the
    // unassigned value; requiring a digit first rules out both.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    g = value;
    return true;
}

uint64_t GetKitTime()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void KitSleep(unsigned milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string ResolveHostName(const char* host)
{
    if (host == nullptr || *host == '\0')
        return std::string();
    in_addr direct;
    if (inet_pton(AF_INET, host, &direct) == 1)
        return host;
    addrinfo hints = {};
    // SystemAddress holds IPv4 only. Asking for this family alone is also what makes the
    // sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(result);
    return text;
}

namespace
{
KitLogHandler gLogHandler = nullptr;
}

void SetKitLogHandler(KitLogHandler handler)
{
    gLogHandler = handler;
}

void KitLog(const char* format, ...)
{
    // Longer messages are cut to 511 characters. The handler gets a pointer to this local buffer,
    // so it must copy any text it keeps.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (gLogHandler != nullptr)
        gLogHandler(message);
    else
        std::fprintf(stderr, "network kit: %s\n", message);
}
