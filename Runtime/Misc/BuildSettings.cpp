/*
 * Derives each level's data file from its position in the build order and answers lookups by index
 * or name. Awake must run after the levels are read, because it fills in the file names and the
 * numeric version.
 */
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

BuildSettings::BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Version("1.6.0"), m_NumericVersion(int(VersionStringToNumber("1.6.0")))
{
}

BuildSettings::~BuildSettings() = default;

void BuildSettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // The copy only gives the list its length; each path in it is then replaced by a file name.
    m_LevelFileNames = levels;
    if (m_LevelFileNames.empty())
    {
        // Both lists get an entry, so they stay equally long and index 0 is valid.
        m_LevelFileNames.push_back(BundleLayout::LevelFileName(0));
        levels.push_back(std::string());
    }
    else
    {
        for (size_t i = 0; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = BundleLayout::LevelFileName(int(i));
    }
    m_NumericVersion = int(VersionStringToNumber(m_Version));
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return std::string();
    return levels[size_t(index)];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return std::string();
    return DeletePathExtension(GetLastPathComponent(levels[size_t(index)]));
}

int BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    for (int i = 0; i < GetLevelCount(); ++i)
    {
        // Levels in different folders can share a name; the lowest index wins.
        if (StrICmp(GetLevelName(i), name) == 0)
            return i;
    }
    return -1;
}

const std::string& BuildSettings::GetLevelFileName(int index) const
{
    // Never deleted, so the returned reference stays valid even while statics are destroyed at
    // exit.
    static const std::string* empty = new std::string();
    if (index < 0 || size_t(index) >= m_LevelFileNames.size())
        return *empty;
    return m_LevelFileNames[size_t(index)];
}

BuildSettings& GetBuildSettings() { return GetManagerFromContext<BuildSettings>(kBuildSettingsIndex); }
BuildSettings* GetBuildSettingsPtr() { return GetManagerPtrFromContext<BuildSettings>(kBuildSettingsIndex); }

IMPLEMENT_CLASS(BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
