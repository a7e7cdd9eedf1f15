#pragma once
// What the invocation, script and behaviour tests share: a script manager with the scripting
// API loaded and in the manager context, the script test assembly, and a log recorder that
// keeps what the callbacks and the log entry point saw of each record.
#include "MonoTestSupport.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <map>
#include <string>
#include <vector>

class MonoManager;
class MonoScript;

// The script manager of the tests, made once: TolvuEngine.dll loaded from a scratch folder,
// the manager at its context index.
MonoManager& ScriptTestManager();
// Takes the manager out of the context again, so other tests find none (each fixture's TearDown).
void ReleaseScriptTestManager();
// The message numbering and handler table, as the player's engine start-up makes them.
void EnsureMessageHandler();
// ScriptTests.dll (namespace TolvuScriptTests).
MonoImage* ScriptTestsImage();
MonoClass* ScriptTestClass(const char* name);
// The line of the source of ScriptTests.cs marked "// line:<name>".
int ScriptTestsLine(const char* marker);
// The source path of ScriptTests.cs as its debug symbols name it.
std::string ScriptTestsSourcePath();

struct RecordedLog
{
    std::string message;
    std::string stackTrace; // what the log callbacks received
    int logType;
    // What the log entry point was given (records of LogMessage only; EmitLogMessage
    // records keep -1 / empty here).
    int mode = -1;
    int instanceID = 0;
    std::string file;
    int line = -1;
};

// Records every log record while alive; the console too.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<RecordedLog>& Records() const { return m_Records; }
    std::string Console();
    std::string Messages() const; // every message, one a line, for failure output

private:
    static void Callback(const std::string& message, const std::string& stackTrace, int logType);
    static void Preprocess(const std::string& message, std::string& listenerStackTrace, std::string& printedStackTrace,
                           int errorNum, std::string& file, int* line, int mode, int objectInstanceID);
    std::vector<RecordedLog> m_Records;
    std::vector<RecordedLog> m_Pending;
    FILE* m_Console;
    char* m_ConsoleBuffer;
    size_t m_ConsoleSize;
};

// Invokes a static method of a TolvuScriptTests class; an exception fails the test.
MonoObject* InvokeScriptTestStatic(const char* className, const char* method, int argCount, void** args);
// Sets a static field of a TolvuScriptTests class to *value (of the field's type; a
// reference field takes the object itself).
void SetScriptTestStatic(const char* className, const char* field, void* value);
// What the scripts wrote to LifeLog since it was last cleared; clears it.
std::string TakeScriptTestLog();
// The script of a TolvuScriptTests class, its method cache built and registered with the
// test manager; made once and kept in scripts, whose owner destroys them.
MonoScript* ScriptTestScript(std::map<std::string, MonoScript*>& scripts, const char* className);
