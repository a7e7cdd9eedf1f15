#pragma once
#include <filesystem>
#include <string>

// The path of a file that a source names beside itself (relative to the source's folder);
// false when it would leave the content folder.
bool ResolveBesideSource(const std::string& contentFolder, const std::string& sourceName, const std::string& name,
                         std::filesystem::path& path);
