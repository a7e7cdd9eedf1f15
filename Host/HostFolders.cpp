/*
 * Works out the application's root from the environment, falling back step by step to a folder in
 * /tmp, and derives the other folders from it by joining names. The answers are only strings;
 * HostCreateFolder is the one function here that makes anything on disk.
 */
#include "Host/HostFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string WithoutTrailingSlashes(std::string path)
{
    // Stops at one character so that "/" stays the root; "/data//" becomes "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string JoinPath(const std::string& a, const char* b)
{
    if (!a.empty() && a.back() == '/')
        return a + b;
    return a + "/" + b;
}

std::string WorkingDirectory()
{
    std::string buffer(256, '\0');
    // getcwd reports ERANGE while the buffer is too small, so it doubles from 256; other errors,
    // such as a deleted directory, end at "/".
    while (getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(strlen(buffer.c_str()));
    return buffer;
}

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (passwd* entry = getpwuid(getuid()))
        if (entry->pw_dir && entry->pw_dir[0] == '/')
            return entry->pw_dir;
    return std::string();
}
}

std::string HostApplicationRoot()
{
    const char* root = getenv("TOLVU_HOME");
    if (root && root[0] != '\0')
    {
        if (root[0] == '/')
            return WithoutTrailingSlashes(root);
        // With "run/" set and /work as the working directory, the root is /work/run.
        return WithoutTrailingSlashes(JoinPath(WorkingDirectory(), root));
    }

    // The XDG rules ignore a relative data folder.
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return JoinPath(WithoutTrailingSlashes(data), "tolvu");

    std::string home = HomeFolder();
    if (!home.empty())
        return JoinPath(WithoutTrailingSlashes(home), ".local/share/tolvu");

    // No home at all (a stripped service account): still a private, non-empty answer.
    return "/tmp/tolvu-" + std::to_string(getuid());
}

std::string HostDocumentsFolder()
{
    return JoinPath(HostApplicationRoot(), "Documents");
}

std::string HostCachesFolder()
{
    return JoinPath(HostApplicationRoot(), "Caches");
}

bool HostCreateFolder(const std::string& path, std::string* error)
{
    if (path.empty())
    {
        if (error)
            *error = "empty path";
        return false;
    }
    // Walk the components from the root, making each one that is missing.
    size_t position = 0;
    while (position != std::string::npos)
    {
        // Each pass takes a longer prefix: "/a/b" is checked as "/a", then as "/a/b", where find
        // returns npos and the loop ends. Searching from position + 1 skips a leading slash.
        position = path.find('/', position + 1);
        std::string part = path.substr(0, position);
        if (part.empty() || part == "/")
            continue;
        struct stat info;
        if (stat(part.c_str(), &info) == 0)
        {
            if (!S_ISDIR(info.st_mode))
            {
                if (error)
                    *error = "'" + part + "' is not a folder";
                return false;
            }
            continue;
        }
        // EEXIST is accepted because another process may have made the folder since the stat.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        {
            if (error)
                *error = "cannot create '" + part + "': " + strerror(errno);
            return false;
        }
    }
    return true;
}
