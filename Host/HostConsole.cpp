/*
 * Formats a printf-style line into a string of the right size, then gives it to the installed sink
 * or, with none, to standard output.
 */
#include "Host/HostConsole.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
std::atomic<HostLineSink> g_Sink{nullptr};
}

void HostPrintLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so the second pass needs its own.
    va_list copy;
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);

    if (HostLineSink sink = g_Sink.load())
    {
        sink(line.c_str());
        return;
    }
    fprintf(stdout, "%s\n", line.c_str());
    fflush(stdout);
}

void HostSetLineSink(HostLineSink sink)
{
    g_Sink.store(sink);
}
