#pragma once
#include <string>

// The application's own folders. All live under one root: $TOLVU_HOME when set (made
// absolute against the working directory), else "tolvu" in the XDG data folder
// ($XDG_DATA_HOME when absolute, else ~/.local/share). The answers are never empty and
// are read afresh on each call, so a test may move the root; nothing is created.
std::string HostApplicationRoot();
std::string HostDocumentsFolder();
std::string HostCachesFolder();

// Creates the folder and its missing parents (mode 0755). False, with the reason in
// error when given, when a part of the path is not a folder or cannot be made.
bool HostCreateFolder(const std::string& path, std::string* error = nullptr);
