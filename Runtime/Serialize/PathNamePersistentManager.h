#pragma once
#include "Runtime/Serialize/PersistentManager.h"

#include <map>
#include <string>
#include <vector>

// The persistent manager the player makes: every path name gets a file index, in order of
// first use, that stays for the process. Paths that differ only in the case of ASCII
// letters name one file; any other difference (a "./" segment, a doubled separator) names
// another. The GUID and type of an external reference play no part in finding a file.
// No lock of its own: the base class calls it under its main lock.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int options, int maxCachedBlocksPerFile);
    ~PathNamePersistentManager() override;

    int InsertFileIdentifier(const FileIdentifier& identifier, bool create) override;
    // The path's index; with create, a new one for an unknown path, else -1.
    int InsertPathName(const std::string& path, bool create) override;
    // The path as first given; empty for an index that has none.
    std::string GetPathNameOfIndex(int fileIndex) override;
    FileIdentifier GetFileIdentifierOfIndex(int fileIndex) override;

private:
    std::map<std::string, int> m_IndexOfLowerCasePath;
    std::vector<std::string> m_PathNames;
};
