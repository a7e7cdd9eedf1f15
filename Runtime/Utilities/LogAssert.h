#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

// Mode bits passed with each message.
enum LogMessageFlags : unsigned int
{
    kError = 1 << 0,
    kAssert = 1 << 1,
    kLog = 1 << 2,
    kFatal = 1 << 4,
    kAssetImportError = 1 << 6,
    kAssetImportWarning = 1 << 7,
    kScriptingError = 1 << 8,
    kScriptingWarning = 1 << 9,
    kScriptingLog = 1 << 10,
    kScriptCompileError = 1 << 11,
    kScriptCompileWarning = 1 << 12,
    kStickyError = 1 << 13,
    kMayIgnoreLineNumber = 1 << 14,
    kReportBug = 1 << 15,
    kDisplayPreviousErrorInStatusBar = 1 << 16,
    kScriptingException = 1 << 17,

    kWarning = kScriptingWarning,                        // 0x200
    kFatalError = 0x8011,                               // scripting API's fatal-error trigger
    kManagedException = 0x20104                         // 0x20000 | 0x100 | 0x4
};

// The order the managed log callback receives.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4
};

// Console types of ConsoleVPrintf.
enum ConsoleType
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePlain = 5
};

typedef void (*LogPreprocessCallback)(const std::string& message, std::string& listenerStackTrace,
                                      std::string& printedStackTrace, int errorNum, std::string& file,
                                      int* line, int mode, int objectInstanceID);
typedef void (*LogCallback)(const std::string& message, const std::string& stackTrace, int logType);
typedef void (*LogHandlerFunction)(int logType, const char* format, va_list args);

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode,
                int objectInstanceID, int identifier);
void LogMessage(const std::string& message, int errorNum, const char* file, int line, int mode,
                int objectInstanceID, int identifier);
void EmitLogMessage(const char* message, const char* listenerStackTrace, const char* printedStackTrace,
                    int errorNum, const char* file, int line, int mode, int objectInstanceID, int identifier);

int LogTypeForMessageFlags(int mode);
// The console printer a record goes to: any of 0x404 log, 0x280 warning, 0x2 assert, else error.
int ConsoleTypeForMessageFlags(int mode);
void SetLogPreprocessCallback(LogPreprocessCallback hook);
void SetLogCallback(LogCallback callback, bool threaded);
LogCallback GetLogCallback();

void DispatchToLogHandlers(int logType, const char* format, ...);
// Entries of the handler list; the list is made on first use and deleted by CleanupLogHandlers.
void AddLogHandler(LogHandlerFunction handler);
void CleanupLogHandlers();

// The console: standard output once the player settings exist (the probe below
// answers that), or at once after EnableEarlyConsole, which the player calls so
// that its start-up failure lines are seen before any manager is loaded.
FILE* GetConsoleStream();
void SetConsoleAvailabilityProbe(bool (*probe)());
void EnableEarlyConsole(bool enable);
// Redirects the console (tests capture it); null returns to the normal rule.
void SetConsoleStream(FILE* stream);

void ConsoleVPrintf(int consoleType, const char* format, va_list args);
void ConsoleErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleAssertPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleWarningPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define TOLVU_LOG(msg, mode, instanceID) LogMessage((msg), 0, __FILE__, __LINE__, (mode), (instanceID), 0)

#define ErrorString(msg) TOLVU_LOG(msg, kError, 0)
#define ErrorStringObject(msg, obj) TOLVU_LOG(msg, kError, (obj) ? (obj)->GetInstanceID() : 0)
#define WarningString(msg) TOLVU_LOG(msg, kWarning, 0)
#define WarningStringObject(msg, obj) TOLVU_LOG(msg, kWarning, (obj) ? (obj)->GetInstanceID() : 0)
#define LogString(msg) TOLVU_LOG(msg, kLog, 0)
#define LogStringObject(msg, obj) TOLVU_LOG(msg, kLog, (obj) ? (obj)->GetInstanceID() : 0)
#define AssertString(msg) TOLVU_LOG(msg, kAssert, 0)

// Logs an assertion failure (the log never stops the process).
#define AssertIf(cond) do { if (cond) AssertString("Assertion failed: " #cond); } while (0)
#define Assert(cond) do { if (!(cond)) AssertString("Assertion failed: " #cond); } while (0)
