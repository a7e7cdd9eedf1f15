/*
 * Gives path names their file indices. A lower-case copy of the path is the search key, while the
 * vector keeps the spelling first given, and a new path also gets its stream and file-ID entries
 * in the base class.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/StringUtility.h"

PathNamePersistentManager::PathNamePersistentManager(int options, int maxCachedBlocksPerFile)
    : PersistentManager(options, maxCachedBlocksPerFile)
{
}

PathNamePersistentManager::~PathNamePersistentManager() {}

int PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName, create);
}

int PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    std::string key = ToLower(path);
    // The position found also serves as the hint for the insertion, which saves a second search.
    auto found = m_IndexOfLowerCasePath.lower_bound(key);
    if (found != m_IndexOfLowerCasePath.end() && found->first == key)
        return found->second;
    if (!create)
        return -1;
    // The path's position in m_PathNames is its index, so entries must not be removed or
    // reordered.
    int index = int(m_PathNames.size());
    m_IndexOfLowerCasePath.emplace_hint(found, std::move(key), index);
    m_PathNames.push_back(path);
    AddStreamEntry();
    return index;
}

std::string PathNamePersistentManager::GetPathNameOfIndex(int fileIndex)
{
    if (fileIndex < 0 || size_t(fileIndex) >= m_PathNames.size())
        return std::string();
    return m_PathNames[fileIndex];
}

FileIdentifier PathNamePersistentManager::GetFileIdentifierOfIndex(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = GetPathNameOfIndex(fileIndex);
    identifier.type = 0;
    return identifier;
}
