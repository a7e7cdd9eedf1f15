#pragma once
#include <string>

// The GUI's copy buffer: one engine-wide string, empty at start, not the system pasteboard.
// Main thread only.
std::string ReadCopyBuffer();
void WriteCopyBuffer(const std::string& text);
