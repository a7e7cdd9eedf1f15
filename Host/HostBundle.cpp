/*
 * Resolves the bundle folder on first request and caches it under a mutex, unless a path was set
 * before.
 */
#include "Host/HostBundle.h"

#include <climits>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex g_Mutex;
std::string g_Path;

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    std::string path(buffer, size_t(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/game" gives "/", not an empty string, which would mean unset.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}

std::string HostMainBundlePath()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Path.empty())
        g_Path = ProgramFolder();
    return g_Path;
}

void HostSetMainBundlePath(const std::string& path)
{
    std::string trimmed = path;
    // "/data//" becomes "/data"; a lone "/" stays.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Path = trimmed;
}
