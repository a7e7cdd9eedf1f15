#pragma once
// How native code calls managed methods and survives what they throw, and how internal-call
// bodies raise managed exceptions.
#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>

#include <string>

// --- Raising ----------------------------------------------------------------------------------
// Each marks the exception pending and returns: the internal call's body returns normally and
// the runtime throws when the call gets back to managed code, after every C++ object of the
// body is gone. The formatted forms cut the message to 5119 characters.
void RaiseNullReferenceExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// TolvuEngine.TolvuException of the scripting API (image 0 of the script manager).
void RaiseTolvuException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- Nesting ----------------------------------------------------------------------------------
// Calls from the engine into scripts nest when a script calls the engine, which calls scripts
// again (a message sent from a handler, an activation from OnEnable). A script recursing that
// way would nest without end and exhaust the native stack. So each such call holds a
// ScriptCallNesting: past kMaxScriptCallNesting levels, or close to the end of the thread's
// stack, the call is refused (not made) with an error naming the method and the object, and
// the script above goes on.
const int kMaxScriptCallNesting = 1000;

class ScriptCallNesting
{
public:
    // The method is named only when the call is refused.
    ScriptCallNesting(MonoMethod* method, int contextInstanceID) : m_State(&t_State)
    {
        m_Entered = ++m_State->depth <= kMaxScriptCallNesting && HasStackLeft(*m_State);
        if (!m_Entered)
            Refuse(method, contextInstanceID);
    }
    // The same, for a method read only when the call is refused: a caller whose method sits
    // in a line of its own that the call does not otherwise read.
    ScriptCallNesting(MonoMethod* const* method, int contextInstanceID) : m_State(&t_State)
    {
        m_Entered = ++m_State->depth <= kMaxScriptCallNesting && HasStackLeft(*m_State);
        if (!m_Entered)
            Refuse(*method, contextInstanceID);
    }
    // Through the pointer kept: the thread's block is found once, not again after the call.
    ~ScriptCallNesting() { --m_State->depth; }
    ScriptCallNesting(const ScriptCallNesting&) = delete;
    ScriptCallNesting& operator=(const ScriptCallNesting&) = delete;

    bool Refused() const { return !m_Entered; }
    static int Depth() { return t_State.depth; }

private:
    struct State
    {
        int depth;
        // The lowest frame address a call is made from: the stack's end plus a margin for the
        // engine code and the runtime's handlers below the last script call.
        uintptr_t stackFloor; // UINTPTR_MAX until found
    };
    static bool HasStackLeft(const State& state)
    {
        const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        return frame > state.stackFloor || CheckStackSlow(frame);
    }
    // Finds the thread's stack end on the first call (when it cannot be found, nothing is
    // refused for the stack), then answers as HasStackLeft.
    static bool CheckStackSlow(uintptr_t frame);
    // Out of line: a caller reads nothing for it while the call goes ahead.
    __attribute__((noinline, cold)) void Refuse(MonoMethod* method, int contextInstanceID);

    State* m_State;
    bool m_Entered;
    // Constant-initialised, so that each access is a plain thread-local read, not a call; one
    // block, so that both fields come from one look-up of the thread's storage.
    static constinit thread_local State t_State;
};

// --- Invocation -------------------------------------------------------------------------------
// Calls the method with at most one argument; every failure is logged as an error with the
// context object's instance ID and gives null. An instance method takes its class from the
// instance; a static one ignores the instance. An argument that does not match the parameter
// goes through the managed binder (SetupCoroutine.InvokeMember / InvokeStatic).
MonoObject* InvokeScriptMethod(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                               MonoObject* context);
// The first non-static method of the name in the instance's class and its bases.
MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, MonoObject* context);
// Static call; a thrown exception is logged and gives null.
MonoObject* CallStaticManagedMethod(MonoMethod* method, void** arguments);

// A method's unmanaged thunk, made again when the method changes (an assembly reload): a
// plain call that still catches what the method throws (into its last parameter, a
// MonoException**), at a fraction of the runtime's invoke. Null for no method.
class CachedThunk
{
public:
    template<class Function>
    Function Get(MonoMethod* method)
    {
        if (method != m_Method)
        {
            m_Method = method;
            m_Thunk = method ? mono_method_get_unmanaged_thunk(method) : nullptr;
        }
        return reinterpret_cast<Function>(m_Thunk);
    }

private:
    MonoMethod* m_Method = nullptr;
    void* m_Thunk = nullptr;
};
// A static method of a class of the engine's namespaces.
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments);
// Runs the object's own parameterless constructor (not its bases'); the exception it threw,
// or null (also when there is no such constructor).
MonoException* InvokeDefaultConstructor(MonoObject* object);
void InvokeDefaultConstructorLogged(MonoObject* object);

// --- Method lookups, the class first, then its bases ------------------------------------------
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic);
MonoMethod* FindInstanceMethodWithoutParameters(MonoClass* klass, const char* name);
// An explicitly implemented interface method carries the interface's name in front.
MonoMethod* FindMethodBySuffix(MonoClass* klass, const char* suffix);

// --- Exceptions in the log --------------------------------------------------------------------
// One log record (mode 0x20104) with the exception's message (after the prefix), its compact
// stack trace and the script file and line it points to. When the exception cannot be turned
// into text because formatting it threw, only that is logged.
void LogManagedException(MonoException* exception, int objectInstanceID = 0, const char* prefix = nullptr);
// The compact form of a raw runtime stack trace; trace stays unchanged when the managed
// formatter is missing or fails.
void PostprocessStackTrace(const char* rawTrace, std::string& trace);
// The file and line of the first frame in the compact trace that is the game's: the first
// frame when it is local (relative, or under the current directory) or when it is the only
// one; else the first later frame with a relative path; else the first frame. Line -1 and
// an empty file when the trace has no location.
void ExtractFileAndLine(const char* trace, int& line, std::string& file);

class MonoManager;
// Makes TolvuLogWriter the class library console's output, so that what scripts write
// with Console reaches the engine console unchanged.
void InstallManagedConsoleWriter(MonoManager& manager);
