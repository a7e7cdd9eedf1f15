#pragma once

// The stand-ins' own lines: what this host does in place of a phone service it lacks
// (a vibration it cannot make, an address it does not open, a movie it does not show).
// They go to standard output, or to the sink a test or a window back-end installs.
void HostPrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sink receives each line without its newline; null returns to standard output.
typedef void (*HostLineSink)(const char* line);
void HostSetLineSink(HostLineSink sink);
