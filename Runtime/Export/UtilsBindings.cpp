// Internal calls of the web request, caching and log-writer classes.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Managed console output: printed unchanged, no line break added, no log callbacks.
void TolvuLogWriter_WriteStringToTolvuLog(MonoString* text)
{
    if (!text)
        return;
    char* utf8 = mono_string_to_utf8(text);
    if (!utf8)
        return;
    ConsolePrintf("%s", utf8);
    mono_free(utf8);
}

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.TolvuLogWriter", "public sealed partial class TolvuLogWriter"),
    TOLVU_INTERNAL_CALL("WriteStringToTolvuLog", "public static extern void WriteStringToTolvuLog(string s)",
                        TolvuLogWriter_WriteStringToTolvuLog),
};
}

TOLVU_BINDING_TABLE(Utils, kEntries)
