#pragma once
#include "Runtime/Mono/MonoIncludes.h"

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class MonoScript;

// Shared by the test programs that host the script runtime.

// How a managed test program sets the runtime up before its tests. The runtime lives once
// per process (it cannot be restarted), so every test of the program shares it.
struct ManagedTestStart
{
    // The staged scripting API; the runtime starts on it.
    std::string managedFolder;
    // Names the temporary data folder a script manager loads the scripting API from; null
    // for none (the program opens what it needs itself).
    const char* tag = nullptr;
    // A C# assembly the manager loads as its script assembly, so that its behaviour classes
    // can be attached as scripts; empty for none.
    std::string scriptAssembly;
    // Engine classes, behaviour managers and the message handler table, before the load.
    bool engineClasses = true;
    // The classes' initialisation as well: the physics kit starts there, and it registers the
    // physics message handlers (the script behaviours' among them).
    bool classInitialisation = false;
    // Run after the tests, before the process ends.
    void (*afterTests)() = nullptr;
};

// The main of a managed test program: reads the test flags, starts the runtime as start asks
// (not when the tests are only listed), runs the tests and answers their result; 1 when the
// start-up failed. The temporary data folders are removed afterwards.
int RunManagedTests(int argc, char** argv, const ManagedTestStart& start);

// Loads the staged scripting API (from managedFolder) into a fresh script manager at the
// manager context, from a temporary data folder named after tag: the manager reads its
// assemblies relative to the current folder. With a scriptAssembly the manager loads it too,
// as its script assembly (the third, after the engine's two).
bool LoadScriptingAPI(const std::string& managedFolder, const char* tag, const std::string& scriptAssembly = "");

// A class of the script assembly the manager loaded; a test failure when it is missing.
MonoClass* ScriptAssemblyClass(const char* nameSpace, const char* name);
// The script of such a class, made and registered with the manager once per class.
MonoScript* ScriptAssemblyScript(const char* nameSpace, const char* className);

// The image of the assembly at path, opened once beside the loaded ones; null when it does
// not open.
MonoImage* OpenAssemblyImage(const std::string& path);
// A class of that assembly; a test failure when the assembly or the class is missing.
MonoClass* AssemblyClass(const std::string& path, const char* nameSpace, const char* name);

// The value in a boxed managed value type; T() for null.
template<class T>
T Unboxed(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
}

// The method of klass with exactly these parameter type names ("System.String", ...); a
// test failure when there is none.
MonoMethod* MethodWithParameters(MonoClass* klass, const char* method, std::initializer_list<const char*> types);

// Calls the static method of klass by name and parameter count. The exception it threw goes
// to *exception when given and otherwise fails the test.
MonoObject* CallStaticMethod(MonoClass* klass, const char* method, int argCount, void** args,
                             MonoObject** exception = nullptr);

// A managed string's text; "<null>" for null.
std::string ManagedText(MonoObject* string);
// "System.NullReferenceException"; empty for null.
std::string ExceptionClassName(MonoObject* exception);
// The exception's Message; empty for null.
std::string ExceptionMessage(MonoObject* exception);

// A binding table's completeness check: counts the registered internal calls of each of the
// classes (full managed names), fails for a call of cases that is not registered and for a
// registered call of those classes that no case goes through (calls are named without the
// "TolvuEngine." prefix). Returns the counts by class.
std::map<std::string, int> ExpectCasesCoverTheRegisteredCalls(const std::set<std::string>& classes,
                                                             const std::vector<std::vector<const char*>>& cases);
