/*
 * Carries a log record from LogMessage through an optional preprocess hook to EmitLogMessage,
 * which hands it to the log callback, then the registered handlers, then the console. A per-thread
 * guard drops records logged while the same thread is still delivering one. The mode bits are
 * classified twice, once for the callback and handlers and once for the console. Callback and
 * console settings are atomics, but the hook pointer and the handler list are plain globals, so
 * changing them must not overlap logging on another thread.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <atomic>
#include <cstring>
#include <list>

namespace
{
// Created during static initialisation, before any module can log.
ThreadSpecificValue& ReentrancyGuard()
{
    static ThreadSpecificValue guard;
    return guard;
}
// Binding this reference builds the guard at start-up; a static initialiser elsewhere that logs
// sooner builds it through the function itself.
ThreadSpecificValue& g_GuardInit = ReentrancyGuard();

LogPreprocessCallback g_PreprocessHook = nullptr;
std::atomic<LogCallback> g_LogCallback{nullptr};
std::atomic<bool> g_LogCallbackThreaded{false};

std::list<LogHandlerFunction>* g_LogHandlers = nullptr;

std::atomic<FILE*> g_ConsoleStream{nullptr};
std::atomic<FILE*> g_ConsoleOverride{nullptr};
std::atomic<bool (*)()> g_ConsoleProbe{nullptr};
std::atomic<bool> g_EarlyConsole{false};
}

int LogTypeForMessageFlags(int mode)
{
    // Tested first because kManagedException (0x20104) also carries the 0x100 bit, which the error
    // mask 0x2951 would catch.
    if (mode & kScriptingException)
        return kLogTypeException;
    if (mode & 0x2951)
        return kLogTypeError;
    if (mode & kAssert)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int ConsoleTypeForMessageFlags(int mode)
{
    // The log bits win here, so kManagedException goes to kConsoleLog through its 0x4 bit although
    // its log type is an exception.
    if (mode & 0x404)
        return kConsoleLog;
    if (mode & 0x280)
        return kConsoleWarning;
    if (mode & kAssert)
        return kConsoleAssert;
    return kConsoleError;
}

void SetLogPreprocessCallback(LogPreprocessCallback hook)
{
    g_PreprocessHook = hook;
}

void SetLogCallback(LogCallback callback, bool threaded)
{
    // The flag is stored before the callback, so a thread that loads the new callback also finds
    // the flag that belongs to it.
    g_LogCallbackThreaded.store(threaded);
    g_LogCallback.store(callback);
}

LogCallback GetLogCallback()
{
    return g_LogCallback.load();
}

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode,
                int objectInstanceID, int identifier)
{
    if (!message)
        message = "";
    if (!file)
        file = "";
    std::string listenerStackTrace;
    std::string printedStackTrace;
    std::string fileString;
    const char* fileToUse = file;

    // The hook can fill both stack traces and rewrite file and line; message, errorNum and mode go
    // on unchanged. fileToUse then points into fileString, which must therefore outlive the
    // EmitLogMessage call.
    if (LogPreprocessCallback hook = g_PreprocessHook)
    {
        fileString = file;
        std::string messageCopy(message);
        hook(messageCopy, listenerStackTrace, printedStackTrace, errorNum, fileString, &line, mode,
             objectInstanceID);
        fileToUse = fileString.c_str();
    }

    EmitLogMessage(message, listenerStackTrace.c_str(), printedStackTrace.c_str(), errorNum, fileToUse, line,
                   mode, objectInstanceID, identifier);
}

void LogMessage(const std::string& message, int errorNum, const char* file, int line, int mode,
                int objectInstanceID, int identifier)
{
    LogMessage(message.c_str(), errorNum, file, line, mode, objectInstanceID, identifier);
}

namespace
{
void PrintToConsole(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));

void PrintToConsole(int mode, const char* format, ...)
{
    int consoleType = ConsoleTypeForMessageFlags(mode);
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(consoleType, format, args);
    va_end(args);
}
}

void EmitLogMessage(const char* message, const char* listenerStackTrace, const char* printedStackTrace,
                    int errorNum, const char* file, int line, int mode, int objectInstanceID, int identifier)
{
    ThreadSpecificValue& guard = ReentrancyGuard();
    if (guard.GetValue() != nullptr)
        return;

    if (!message)
        message = "";
    if (!listenerStackTrace)
        listenerStackTrace = "";
    if (!file)
        file = "";

    int logType = LogTypeForMessageFlags(mode);
    // The value is only a non-null marker and must not be dereferenced.
    guard.SetValue(reinterpret_cast<void*>(1));

    if (LogCallback callback = g_LogCallback.load())
    {
        // Without the threaded flag, records from other threads skip the callback but still reach
        // the handlers and the console.
        if (g_LogCallbackThreaded.load() || Thread::CurrentThreadIsMainThread())
            callback(message, listenerStackTrace, logType);
    }

    std::string text(message);
    // Null means no trace and adds no newline. LogMessage passes a string even when it is empty,
    // so its "x" becomes "x\n" and takes the multi-line layout below.
    if (printedStackTrace)
    {
        text += '\n';
        text += printedStackTrace;
    }

    // Handlers get the message without the printed trace. It travels as an argument, not as the
    // format, so a percent sign in it is not interpreted.
    if (errorNum != 0)
        DispatchToLogHandlers(logType, "%s (Error: %d)\n\n", message, errorNum);
    else
        DispatchToLogHandlers(logType, "%s\n\n", message);

    bool multiline = text.find('\n') != std::string::npos;
    // Variadic arguments are not converted to match %li, so both ints are widened first.
    long err = errorNum;
    long ln = line;
    if (errorNum != 0)
    {
        if (multiline)
            PrintToConsole(mode, "%s \n(Error: %li Filename: %s Line: %li)\n\n", text.c_str(), err, file, ln);
        else
            PrintToConsole(mode, "%s (Error: %li Filename: %s Line: %li)\n", text.c_str(), err, file, ln);
    }
    else
    {
        if (multiline)
            PrintToConsole(mode, "%s \n(Filename: %s Line: %li)\n\n", text.c_str(), file, ln);
        else
            PrintToConsole(mode, "%s (Filename: %s Line: %li)\n", text.c_str(), file, ln);
    }

    // An early return added after the guard is set must clear it too, or later records from this
    // thread would be dropped.
    guard.SetValue(nullptr);
}

void DispatchToLogHandlers(int logType, const char* format, ...)
{
    if (!g_LogHandlers)
        return;
    for (LogHandlerFunction handler : *g_LogHandlers)
    {
        // A handler may consume the va_list, so each one gets a freshly started list.
        va_list args;
        va_start(args, format);
        handler(logType, format, args);
        va_end(args);
    }
}

void AddLogHandler(LogHandlerFunction handler)
{
    if (!g_LogHandlers)
        g_LogHandlers = new std::list<LogHandlerFunction>();
    g_LogHandlers->push_back(handler);
}

void CleanupLogHandlers()
{
    delete g_LogHandlers;
    g_LogHandlers = nullptr;
}

void SetConsoleAvailabilityProbe(bool (*probe)())
{
    g_ConsoleProbe.store(probe);
}

void EnableEarlyConsole(bool enable)
{
    g_EarlyConsole.store(enable);
}

void SetConsoleStream(FILE* stream)
{
    g_ConsoleOverride.store(stream);
}

FILE* GetConsoleStream()
{
    // The override beats the cached stream. Only a successful probe is cached, after which the
    // probe is not asked again; the early console is not cached, so turning it off works until
    // then.
    if (FILE* over = g_ConsoleOverride.load())
        return over;
    if (FILE* cached = g_ConsoleStream.load())
        return cached;
    bool (*probe)() = g_ConsoleProbe.load();
    if (probe && probe())
    {
        g_ConsoleStream.store(stdout);
        return stdout;
    }
    if (g_EarlyConsole.load())
        return stdout;
    return nullptr;
}

void ConsoleVPrintf(int consoleType, const char* format, va_list args)
{
    FILE* stream = GetConsoleStream();
    if (!stream)
        return;
    vfprintf(stream, format, args);
    // Flushing after each print keeps the text from being lost in the buffer if the process dies
    // next.
    fflush(stream);
}

// A variadic function cannot pass its "..." on directly, so each generated printer wraps it in a
// va_list.
#define TOLVU_CONSOLE_PRINTF(name, type)      \
    void name(const char* format, ...)        \
    {                                         \
        va_list args;                         \
        va_start(args, format);               \
        ConsoleVPrintf(type, format, args);   \
        va_end(args);                         \
    }

TOLVU_CONSOLE_PRINTF(ConsoleErrorPrintf, kConsoleError)
TOLVU_CONSOLE_PRINTF(ConsoleAssertPrintf, kConsoleAssert)
TOLVU_CONSOLE_PRINTF(ConsoleWarningPrintf, kConsoleWarning)
TOLVU_CONSOLE_PRINTF(ConsoleLogPrintf, kConsoleLog)
TOLVU_CONSOLE_PRINTF(ConsolePrintf, kConsolePlain)
