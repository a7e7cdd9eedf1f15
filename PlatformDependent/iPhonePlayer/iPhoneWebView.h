#pragma once
#include <string>

// Opens a web address in the system's browser (UTF-8). An address the system cannot
// open is ignored: nothing is logged, nothing is returned.
void OpenURL(const std::string& url);
