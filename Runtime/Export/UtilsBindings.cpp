// Internal calls of the web request, caching and log-writer classes.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Managed console output: printed unchanged, no line break added, no log callbacks.
void TolvuLogWriter_WriteStringToTolvuLog(std::string text)
{
    if (!text.empty())
        ConsolePrintf("%s", text.c_str());
}

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.TolvuLogWriter", "public sealed partial class TolvuLogWriter"),
    TOLVU_INTERNAL_CALL("WriteStringToTolvuLog", "public static extern void WriteStringToTolvuLog(string s)",
                        TolvuLogWriter_WriteStringToTolvuLog),
};
}

TOLVU_BINDING_TABLE(Utils, kEntries)
