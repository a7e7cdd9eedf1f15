/*
 * Creates a uniquely named folder under /tmp, writes test files into it and removes the whole tree
 * on destruction.
 */
#include "SerializeTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TemporaryFolder::TemporaryFolder()
{
    char pattern[] = "/tmp/tolvu-serialize-XXXXXX";
    if (char* made = mkdtemp(pattern))
        m_Path = made;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // An empty path means mkdtemp failed, so there is no folder to remove.
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ignored);
}

std::string TemporaryFolder::Write(const std::string& name, const std::vector<UInt8>& bytes) const
{
    std::string path = m_Path + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file)
    {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}
