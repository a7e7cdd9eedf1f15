/*
 * Answers what the platform tells about the device from an override, the kernel's names or a
 * stored file, and keeps the idle timer and orientation state. One mutex covers the override and
 * the making of the identifier; the remaining state sits in atomics, used without it. A stored
 * identifier is reused as long as it parses, otherwise a new one is drawn and written.
 */
#include "Host/HostDevice.h"
#include "Host/HostFolders.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
std::mutex g_Mutex;
std::unique_ptr<HostDeviceDescription> g_Override;
std::atomic<bool> g_IdleTimerDisabled{false};
std::atomic<void (*)(bool)> g_IdleObserver{nullptr};
std::atomic<bool> g_GeneratingOrientation{false};
std::atomic<int> g_DeviceOrientation{0};

const char kIdentifierFile[] = "DeviceIdentifier";
const size_t kIdentifierLength = 40;

bool IsIdentifier(const std::string& text)
{
    if (text.size() != kIdentifierLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string ReadIdentifier(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    // Two bytes beyond the 40 digits: one for the newline, one so that a longer file shows. 40
    // digits, a newline and a further character read as 42 bytes, which IsIdentifier then refuses.
    char buffer[kIdentifierLength + 2];
    ssize_t n = read(fd, buffer, sizeof(buffer));
    close(fd);
    if (n <= 0)
        return std::string();
    std::string text(buffer, size_t(n));
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return IsIdentifier(text) ? text : std::string();
}

bool RandomBytes(unsigned char* out, size_t size)
{
    size_t got = 0;
    while (got < size)
    {
        // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop
        // carries on from what it already has.
        ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += size_t(n);
    }
    return true;
}

// Written atomically so that two first runs never leave half an identifier.
void StoreIdentifier(const std::string& folder, const std::string& path, const std::string& identifier)
{
    if (!HostCreateFolder(folder))
        return;
    // The text goes to a neighbouring file, is flushed with fsync, and only then takes the final
    // name. On failure the temporary is removed; the caller still returns its identifier, but a
    // later call that finds no file draws another.
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string line = identifier + "\n";
    bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0)
        unlink(temporary.c_str());
}
}

HostDeviceDescription HostGetDeviceDescription()
{
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_Override)
            return *g_Override;
    }
    HostDeviceDescription description;
    utsname names;
    if (uname(&names) == 0)
    {
        description.hardwareModel = names.machine;
        description.name = names.nodename;
        description.systemName = names.sysname;
        description.systemVersion = names.release;
    }
    description.model = "Linux host";
    return description;
}

void HostOverrideDeviceDescription(const HostDeviceDescription* description)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (description)
        g_Override = std::make_unique<HostDeviceDescription>(*description);
    else
        g_Override.reset();
}

std::string HostGetDeviceUniqueIdentifier()
{
    // Held from the read to the store, so that two threads on first use cannot each draw an
    // identifier and return different ones.
    std::lock_guard<std::mutex> lock(g_Mutex);
    const std::string folder = HostDocumentsFolder();
    const std::string path = folder + "/" + kIdentifierFile;
    std::string identifier = ReadIdentifier(path);
    if (!identifier.empty())
        return identifier;

    unsigned char bytes[kIdentifierLength / 2];
    if (!RandomBytes(bytes, sizeof(bytes)))
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    // High half first: byte 0x3f becomes "3f", and 20 bytes give the 40 digits.
    for (unsigned char b : bytes)
    {
        identifier += kHex[b >> 4];
        identifier += kHex[b & 15];
    }
    StoreIdentifier(folder, path, identifier);
    return identifier;
}

bool HostIsIdleTimerDisabled()
{
    return g_IdleTimerDisabled.load();
}

void HostSetIdleTimerDisabled(bool disabled)
{
    // Stored before the observer runs, which is told on each call, even when the value did not
    // change.
    g_IdleTimerDisabled.store(disabled);
    if (void (*observer)(bool) = g_IdleObserver.load())
        observer(disabled);
}

void HostSetIdleTimerObserver(void (*observer)(bool disabled))
{
    g_IdleObserver.store(observer);
}

void HostBeginGeneratingDeviceOrientationNotifications()
{
    g_GeneratingOrientation.store(true);
}

void HostEndGeneratingDeviceOrientationNotifications()
{
    g_GeneratingOrientation.store(false);
}

bool HostIsGeneratingDeviceOrientationNotifications()
{
    return g_GeneratingOrientation.load();
}

int HostGetDeviceOrientation()
{
    // A set orientation is kept while notifications are off: after setting 3 the answer is 0 until
    // they begin, then 3.
    return g_GeneratingOrientation.load() ? g_DeviceOrientation.load() : 0;
}

void HostSetDeviceOrientation(int orientation)
{
    g_DeviceOrientation.store(orientation);
}
