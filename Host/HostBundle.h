#pragma once
#include <string>

// The application bundle: the folder that holds "Data". The shell sets it from its
// command line; until then it is the folder of the running program, as on the phone,
// where the program lies at the top of its bundle. Never ends with '/' (except "/").
std::string HostMainBundlePath();
// An empty path returns to the program's folder.
void HostSetMainBundlePath(const std::string& path);
