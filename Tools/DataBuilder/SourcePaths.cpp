/*
 * Resolves names purely as text: "levels/a.json" with "../x.ogg" gives "x.ogg", while a result
 * that is absolute or begins with ".." is refused.
 */
#include "Tools/DataBuilder/SourcePaths.h"

namespace fs = std::filesystem;

bool ResolveBesideSource(const std::string& contentFolder, const std::string& sourceName, const std::string& name,
                         fs::path& path)
{
    const fs::path relative = (fs::path(sourceName).parent_path() / name).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return false;
    path = fs::path(contentFolder) / relative;
    return true;
}
