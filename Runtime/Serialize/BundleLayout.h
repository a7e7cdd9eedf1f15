#pragma once
#include <string>

// The names of the bundle's data files, as the data builder writes them and the player
// reads them. Level 0 lives in "mainData" beside the global managers; level i >= 1 in
// "level%d" with i - 1; level i's assets in "sharedassets%d.assets" with i.
namespace BundleLayout
{
inline constexpr const char* kDataFolder = "Data";
inline constexpr const char* kManagedFolder = "Managed";  // inside the data folder
inline constexpr const char* kMainDataFile = "mainData";
inline constexpr const char* kLevelFilePrefix = "level";
inline constexpr const char* kSharedAssetsFilePrefix = "sharedassets";
inline constexpr const char* kSharedAssetsFileSuffix = ".assets";
// The built-in resources' file, and the path references to it name.
inline constexpr const char* kBuiltinResourcesFile = "tolvu default resources";
inline constexpr const char* kBuiltinResourcesPath = "library/tolvu default resources";

inline std::string LevelFileName(int levelIndex)
{
    return levelIndex == 0 ? std::string(kMainDataFile) : kLevelFilePrefix + std::to_string(levelIndex - 1);
}

inline std::string SharedAssetsFileName(int levelIndex)
{
    return kSharedAssetsFilePrefix + std::to_string(levelIndex) + kSharedAssetsFileSuffix;
}
}
