/*
 * Makes one script manager and one test image for the process and gives tests calls into the
 * managed test classes. Manager, image and scratch folder are function-local statics, made on
 * first use and kept, while fixtures put the manager into the global table and take it out again.
 * Class lookup goes through the image, and the image through the manager, so a test can start at
 * either. LogRecorder joins two static callbacks through a pending list: the preprocess hook
 * stores a record's details, and the log callback adds stack trace and type.
 */
#include "ScriptLayerSupport.h"

#include "Common/TemporaryFolder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// The log callbacks are static functions without a context argument, so they find the live
// recorder through this pointer. It holds one recorder at a time.
LogRecorder* g_Recorder = nullptr;
}

MonoManager& ScriptTestManager()
{
    static MonoManager* manager = [] {
        // The folder outlives every test: the manager's images were read from it.
        static std::string folder = [] {
            // mkdtemp writes the final name over the X's, so the pattern must be a writable array,
            // not a string literal.
            char pattern[] = "/tmp/tolvu-script-XXXXXX";
            std::string path = mkdtemp(pattern);
            RemoveAtExit(path);
            std::filesystem::create_directories(path + "/Managed");
            for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
                std::filesystem::copy_file(StagedManagedPath(name), path + "/Managed/" + name,
                                           std::filesystem::copy_options::overwrite_existing);
            return path;
        }();
        // The scratch folder is the working directory during the load; the previous one is put
        // back so that relative paths used later in the process still resolve.
        std::string previous = std::filesystem::current_path().string();
        std::filesystem::current_path(folder);
        MonoManager* m = NewObject<MonoManager>();
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = m;
        m->SetAssemblyNames({"TolvuEngine.dll"});
        AssemblyReloadResult result = m->ReloadAssemblies(m->GetAvailableAssemblies());
        EXPECT_EQ(result, kAssembliesLoaded);
        std::filesystem::current_path(previous);
        return m;
    }();
    // Repeated on every call, because ReleaseScriptTestManager empties the slot and the static
    // initialiser above runs just once.
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    // The object link reads the class tables of the manager that built them last: other
    // tests' managers may have taken them (and died) since.
    manager->RebuildClassIDTables(manager->GetEngineImage(), nullptr);
    return *manager;
}

void ReleaseScriptTestManager()
{
    // The manager stays alive in ScriptTestManager's static, so the next fixture gets it back
    // without loading the assemblies again.
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = nullptr;
}

void EnsureMessageHandler()
{
    // A non-zero count means the messages are already numbered, which lets each SetUp call this.
    if (GetMessageHandler().GetMessageCount() != 0)
        return;
    // The table is built last, after the numbering and the registration of the script handler.
    GameObject::InitializeMessageIdentifiers();
    RegisterScriptMessageHandler(); // what MonoBehaviour's class initialisation does
    GameObject::BuildMessageHandlerTable();
}

MonoImage* ScriptTestsImage()
{
    // A failed open is cached too: later calls return the same null and do not try again.
    static MonoImage* image = [] {
        ScriptTestManager();
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TestManagedPath("ScriptTests.dll").c_str());
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    return image;
}

MonoClass* ScriptTestClass(const char* name)
{
    MonoImage* image = ScriptTestsImage();
    MonoClass* klass = image ? mono_class_from_name(image, "TolvuScriptTests", name) : nullptr;
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

std::string ScriptTestsSourcePath()
{
    return std::string(TOLVU_MONO_TEST_SOURCE_DIR) + "/Managed/ScriptTests.cs";
}

int ScriptTestsLine(const char* marker)
{
    std::ifstream in(ScriptTestsSourcePath());
    std::string text;
    std::string wanted = std::string("// line:") + marker;
    for (int line = 1; std::getline(in, text); ++line)
    {
        size_t at = text.find(wanted);
        // The marker has to end the line, so looking for "a" does not stop at "// line:ab".
        // Trailing blanks after a marker also prevent a match.
        if (at != std::string::npos && at + wanted.size() == text.size())
            return line;
    }
    ADD_FAILURE() << "no line marked " << wanted;
    return -1;
}

MonoObject* InvokeScriptTestStatic(const char* className, const char* method, int argCount, void** args)
{
    MonoClass* klass = ScriptTestClass(className);
    MonoMethod* m = klass ? mono_class_get_method_from_name(klass, method, argCount) : nullptr;
    EXPECT_NE(m, nullptr) << className << "." << method;
    if (!m)
        return nullptr;
    MonoObject* exception = nullptr;
    // The null object is right for a static method. Passing &exception makes Mono hand a managed
    // exception back here instead of raising it as unhandled.
    MonoObject* result = mono_runtime_invoke(m, nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr) << className << "." << method;
    return result;
}

void SetScriptTestStatic(const char* className, const char* field, void* value)
{
    MonoClass* klass = ScriptTestClass(className);
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, field),
                                value);
}

std::string TakeScriptTestLog()
{
    MonoClass* klass = ScriptTestClass("LifeLog");
    MonoString* text = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, "text"),
                                &text);
    // Copied into a std::string before Clear runs, so the result does not depend on the managed
    // field afterwards.
    std::string result = ManagedStringToStdString(text);
    InvokeScriptTestStatic("LifeLog", "Clear", 0, nullptr);
    return result;
}

MonoScript* ScriptTestScript(std::map<std::string, MonoScript*>& scripts, const char* className)
{
    // A reference into the map: a missing name is inserted as null and filled in place, so a later
    // call with the same map returns the same script.
    MonoScript*& script = scripts[className];
    if (!script)
    {
        script = NewObject<MonoScript>();
        script->SetName(className);
        script->SetClassIdentity(className, "TolvuScriptTests", "ScriptTests.dll");
        script->BuildMethodCache(ScriptTestClass(className), mono_domain_get(), ScriptTestManager());
        ScriptTestManager().RegisterScript(script);
    }
    return script;
}

LogRecorder::LogRecorder() : m_Console(nullptr), m_ConsoleBuffer(nullptr), m_ConsoleSize(0)
{
    g_Recorder = this;
    SetLogCallback(&LogRecorder::Callback, true);
    SetLogPreprocessCallback(&LogRecorder::Preprocess);
    m_Console = open_memstream(&m_ConsoleBuffer, &m_ConsoleSize);
    SetConsoleStream(m_Console);
}

LogRecorder::~LogRecorder()
{
    // The stream is detached before it is closed, and closed before its buffer is freed, since
    // open_memstream leaves the buffer to the caller once fclose has finished with it.
    SetConsoleStream(nullptr);
    fclose(m_Console);
    free(m_ConsoleBuffer);
    SetLogPreprocessCallback(nullptr);
    SetLogCallback(nullptr, false);
    g_Recorder = nullptr;
}

std::string LogRecorder::Console()
{
    // open_memstream brings the buffer pointer and size up to date on a flush or close, so reading
    // them without this could miss recent output.
    fflush(m_Console);
    return std::string(m_ConsoleBuffer ? m_ConsoleBuffer : "", m_ConsoleSize);
}

std::string LogRecorder::Messages() const
{
    std::ostringstream out;
    for (const RecordedLog& r : m_Records)
        out << r.message << "\n";
    return out.str();
}

void LogRecorder::Preprocess(const std::string& message, std::string&, std::string&, int, std::string& file, int* line,
                             int mode, int objectInstanceID)
{
    if (!g_Recorder)
        return;
    RecordedLog pending;
    pending.message = message;
    pending.mode = mode;
    pending.instanceID = objectInstanceID;
    pending.file = file;
    // The log type is not among the hook's arguments; Callback fills it in when it takes the
    // pending record.
    pending.line = line ? *line : -1;
    g_Recorder->m_Pending.push_back(pending);
}

void LogRecorder::Callback(const std::string& message, const std::string& stackTrace, int logType)
{
    if (!g_Recorder)
        return;
    RecordedLog record;
    // A record of the log entry point was seen by the pre-log hook first.
    std::vector<RecordedLog>& pending = g_Recorder->m_Pending;
    // Matching from the back handles nesting: if A is announced, then B, and B is delivered first,
    // B is popped and A is left at the back for its own callback.
    if (!pending.empty() && pending.back().message == message)
    {
        record = pending.back();
        pending.pop_back();
    }
    record.message = message;
    record.stackTrace = stackTrace;
    record.logType = logType;
    g_Recorder->m_Records.push_back(record);
}
