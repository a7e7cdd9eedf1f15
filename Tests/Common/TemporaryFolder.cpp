/*
 * Helpers that keep a test's traces on the machine short-lived: folders and environment variables
 * are put back by destructors, and small file functions report failure through their result
 * instead of throwing.
 */
#include "TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

TemporaryFolder::TemporaryFolder()
{
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/tolvu-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path. On failure m_Path
    // stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()))
        m_Path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_Path.empty())
    {
        // The error_code overload reports failures without throwing from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
}

void RemoveAtExit(const std::string& folder)
{
    struct Folders
    {
        std::vector<std::string> paths;
        ~Folders()
        {
            std::error_code ignored;
            for (const std::string& path : paths)
                std::filesystem::remove_all(path, ignored);
        }
    };
    // Built on the first call and destroyed at normal exit, which is when the removal happens.
    static Folders folders;
    folders.paths.push_back(folder);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_Name(name)
{
    const char* old = getenv(name);
    // Tells a variable that was set but empty from one that was not set.
    m_HadOld = old != nullptr;
    if (old)
        m_Old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_HadOld)
        setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool PathExists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link still exists here.
    return lstat(path.c_str(), &info) == 0;
}
