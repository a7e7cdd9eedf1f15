// Engine-to-managed calls: argument matching, refusals, exceptions in the log with their
// compact stack traces, raises from internal calls and the engine-called managed helpers.
#include "ScriptLayerSupport.h"

#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
// Drives calls between the engine and managed code in both directions and checks results, log
// records and exceptions. Most tests pass a method of the managed Invocations class to
// InvokeScriptMethod; that class notes each call in its static fields, which Calls and Last read
// back, while a LogRecorder catches what the engine logs. The raise tests go the other way: a
// managed stub enters a native function that raises, and the exception is caught at the invoke.
// Other tests cover stack trace text and the managed helpers the engine calls. SetUp resets the
// static fields, so each test starts from a clear state.
class ScriptInvocation : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptTestManager();
        ASSERT_NE(ScriptTestsImage(), nullptr);
        InvokeScriptTestStatic("Invocations", "Reset", 0, nullptr);
        klass = ScriptTestClass("Invocations");
        instance = mono_object_new(mono_domain_get(), klass);
        // mono_object_new merely allocates the object; this call runs its parameterless
        // constructor.
        mono_runtime_object_init(instance);
    }
    void TearDown() override { ReleaseScriptTestManager(); }

    // A count of -1 takes a method of that name with whatever number of parameters; give the count
    // where the number matters.
    MonoMethod* Method(const char* name, int count = -1) { return mono_class_get_method_from_name(klass, name, count); }

    // Reads the static counter straight from the class's static data, so asking for it does not
    // run a managed method that could change the count.
    static int Calls()
    {
        MonoClassField* field = mono_class_get_field_from_name(ScriptTestClass("Invocations"), "calls");
        int value = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ScriptTestClass("Invocations")), field, &value);
        return value;
    }

    static std::string Last()
    {
        MonoClass* c = ScriptTestClass("Invocations");
        MonoClassField* field = mono_class_get_field_from_name(c, "last");
        MonoString* value = nullptr;
        // For a field of a reference type Mono stores the reference itself, so it needs the
        // address of the MonoString pointer.
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), c), field, &value);
        return ManagedStringToStdString(value);
    }

    MonoClass* klass = nullptr;
    MonoObject* instance = nullptr;
};

// Boxing copies the value into a managed object, so the address of the local parameter need not
// outlive the call.
MonoObject* BoxInt32(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* BoxSingle(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}
}

TEST_F(ScriptInvocation, ArgumentsMatchTheParameterOrGoThroughTheBinder)
{
    MonoObject* derived = mono_object_new(mono_domain_get(), ScriptTestClass("DerivedTarget"));
    struct Pair
    {
        // Has to match the field order and types of the managed Pair, since boxing copies these
        // bytes as they are. The managed side answers with the sum, 2 + 3 = 5.
        int a, b;
    } pair = {2, 3};
    MonoObject* boxedPair = mono_value_box(mono_domain_get(), ScriptTestClass("Pair"), &pair);
    struct Case
    {
        const char* method;
        MonoObject* argument;
        // The text Last must give after the call; empty means the method was not entered, because
        // each row starts with a Reset.
        const char* expected;
        const char* logged; // the start of the one record, or null for none
    };
    const Case cases[] = {
        {"NoParameter", BoxInt32(5), "NoParameter", nullptr},            // the argument is dropped
        {"TakesObject", BoxSingle(1.0f), "TakesObject:Single", nullptr}, // passed as the reference
        {"TakesTarget", derived, "TakesTarget:DerivedTarget", nullptr},
        {"TakesInt", BoxInt32(7), "TakesInt:7", nullptr}, // the boxed value's address
        {"TakesPair", boxedPair, "TakesPair:5", nullptr},
        {"TakesString", reinterpret_cast<MonoObject*>(NewManagedStringFromUtf8("hi")), "TakesString:hi", nullptr},
        // No direct match: the class library's binder widens an int to a float ...
        {"TakesFloat", BoxInt32(3), "TakesFloat:3", nullptr},
        // ... but does not narrow a float to an int; its exception is logged and nothing is called.
        {"TakesInt", BoxSingle(3.0f), "", "MissingMethodException: Method 'TolvuScriptTests.Invocations.TakesInt' not found."},
    };
    int expectedCalls = 0;
    for (const Case& c : cases)
    {
        // Without a reset per row, Calls would add up over the table and Last could still show the
        // row before.
        InvokeScriptTestStatic("Invocations", "Reset", 0, nullptr);
        LogRecorder log;
        // The class may be null here because these are instance methods and the instance is given.
        InvokeScriptMethod(nullptr, instance, Method(c.method), c.argument, nullptr);
        EXPECT_EQ(Last(), c.expected) << c.method;
        if (c.logged)
        {
            // Fatal, because the next line indexes the first record.
            ASSERT_EQ(log.Records().size(), 1u) << c.method;
            EXPECT_EQ(log.Records()[0].message, c.logged);
            // The binder refuses before the method is entered, so the counter stays at 0.
            EXPECT_EQ(Calls(), 0);
        }
        else
        {
            EXPECT_TRUE(log.Records().empty()) << c.method << ": " << log.Messages();
            EXPECT_EQ(Calls(), 1) << c.method;
        }
        expectedCalls += c.logged ? 0 : 1;
    }
    // Seven of the eight rows expect a call. The number is counted from the table and not from the
    // managed side, so adding a row that expects a call means raising it.
    EXPECT_EQ(expectedCalls, 7);

    // A static method takes its class and ignores the instance.
    InvokeScriptMethod(klass, instance, Method("StaticTakesFloat"), BoxInt32(4), nullptr);
    // The int 4 reaches a float parameter, so the binder's widening works for static methods too.
    EXPECT_EQ(Last(), "StaticTakesFloat:4");
    MonoObject* answer = InvokeScriptMethod(nullptr, instance, Method("Answer"), nullptr, nullptr);
    ASSERT_NE(answer, nullptr);
    // A value type comes back boxed. Unbox reads the bytes as the type it is told, so the type has
    // to match what the method returns.
    EXPECT_EQ(Unbox<int>(answer), 42);
}

// Each row breaks one precondition of InvokeScriptMethod. A refusal returns null, logs a single
// error that names the function where there is one, and never enters managed code.
TEST_F(ScriptInvocation, RefusalsAreLoggedAsOneErrorAndCallNothing)
{
    struct Case
    {
        MonoClass* klass;
        bool withInstance;
        const char* method;
        // Picks the method by its number of parameters; it is not used in the row whose method
        // name is null.
        int count;
        bool withArgument;
        const char* message;
    };
    // The first three rows lack the method, the instance and the class of a static method. The
    // others pass fewer arguments than the method needs; one object argument counts as one
    // parameter, so TakesTwo is refused with it as well as without.
    const Case cases[] = {
        {nullptr, true, nullptr, 0, false, "Failed to call function because it was null"},
        {nullptr, false, "NoParameter", 0, false, "Failed to call function NoParameter because the instance was null"},
        {nullptr, true, "StaticNoParameter", 0, false,
         "Failed to call function StaticNoParameter because the class was null"},
        {nullptr, true, "TakesInt", 1, false,
         "Failed to call function TakesInt of class Invocations\n"
         "Calling function TakesInt with no parameters but the function requires 1."},
        {nullptr, true, "TakesTwo", 2, true,
         "Failed to call function TakesTwo of class Invocations\n"
         "Calling function TakesTwo with 1 parameter but the function requires 2."},
        {nullptr, true, "TakesTwo", 2, false,
         "Failed to call function TakesTwo of class Invocations\n"
         "Calling function TakesTwo with no parameters but the function requires 2."},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        MonoMethod* method = c.method ? Method(c.method, c.count) : nullptr;
        MonoObject* result =
            InvokeScriptMethod(c.klass, c.withInstance ? instance : nullptr, method, c.withArgument ? BoxInt32(1) : nullptr,
                               nullptr);
        EXPECT_EQ(result, nullptr);
        ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
        EXPECT_EQ(log.Records()[0].message, c.message);
        EXPECT_EQ(log.Records()[0].mode, int(kError));
    }
    // There is no reset between the rows, so a single 0 here covers all of them.
    EXPECT_EQ(Calls(), 0);

    LogRecorder log;
    // The name is reported although no class is at hand to look it up in: the null instance is
    // noticed first.
    EXPECT_EQ(CallMethodByName(nullptr, "NoParameter", nullptr, nullptr), nullptr);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].message, "Failed to call function NoParameter because the instance was null");
    CallMethodByName(instance, "NoParameter", nullptr, nullptr);
    EXPECT_EQ(Last(), "NoParameter");
}

// Follows one exception from the throw to its log record: the message, the log type, the first
// frame of the trace and the file and line shown on the console.
TEST_F(ScriptInvocation, ThrownExceptionIsOneRecordWithCompactTraceFileAndLine)
{
    // Paths show relative to the project folder, as the player's current directory gives it.
    std::string sourceDir = TOLVU_MONO_TEST_SOURCE_DIR;
    MonoMethod* setFolder = FindMethodInEngineNamespaces("StackTraceUtility", "SetProjectFolder");
    ASSERT_NE(setFolder, nullptr);
    // The added slash makes the prefix end at a folder boundary, so what is left of the path is
    // "Managed/ScriptTests.cs" without a leading slash.
    void* folderArgs[] = {NewManagedStringFromStdString(sourceDir + "/")};
    CallStaticManagedMethod(setFolder, folderArgs);

    // Looked up rather than written as a number, so the test does not fix the line at which the
    // method throws.
    const int line = ScriptTestsLine("Throws");
    LogRecorder log;
    EXPECT_EQ(InvokeScriptMethod(nullptr, instance, Method("Throws"), nullptr, nullptr), nullptr);
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    const RecordedLog& record = log.Records()[0];
    EXPECT_EQ(record.message, "InvalidOperationException: thrown on purpose");
    EXPECT_EQ(record.logType, int(kLogTypeException)); // mode 0x20104
    std::string frame = "TolvuScriptTests.Invocations.Throws () (at Managed/ScriptTests.cs:" + std::to_string(line) + ")";
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test:
    // the throwing method has to be the first frame.
    EXPECT_EQ(record.stackTrace.rfind(frame + "\n", 0), 0u) << record.stackTrace;
    // The console line has to name the same file and line as the first frame of the trace.
    EXPECT_NE(log.Console().find("(Filename: Managed/ScriptTests.cs Line: " + std::to_string(line) + ")"),
              std::string::npos)
        << log.Console();

    // The engine goes on: the next call works.
    InvokeScriptMethod(nullptr, instance, Method("NoParameter"), nullptr, nullptr);
    EXPECT_EQ(Last(), "NoParameter");
    // The folder stays in effect for later calls, so the test sets it once more before it ends.
    void* clearArgs[] = {NewManagedStringFromUtf8("")};
    CallStaticManagedMethod(setFolder, clearArgs);
}

TEST_F(ScriptInvocation, InnerExceptionsBlankMessagesAndUnformattableExceptions)
{
    {
        LogRecorder log;
        InvokeScriptMethod(nullptr, instance, Method("ThrowsInner"), nullptr, nullptr);
        ASSERT_EQ(log.Records().size(), 1u);
        // The message describes the innermost exception; its frames come first.
        EXPECT_EQ(log.Records()[0].message, "ArgumentException: the inner one");
        const std::string& trace = log.Records()[0].stackTrace;
        // The frame of the innermost throw is found by its line number, the outer exception by its
        // rethrow heading.
        size_t inner = trace.find(".cs:" + std::to_string(ScriptTestsLine("Inner")) + ")");
        size_t rethrow = trace.find("Rethrow as InvalidOperationException: the outer one");
        // Both positions are checked before they are compared: npos is the largest size_t, so a
        // missing heading would otherwise let the comparison pass.
        ASSERT_NE(inner, std::string::npos) << trace;
        ASSERT_NE(rethrow, std::string::npos) << trace;
        EXPECT_LT(inner, rethrow);
    }
    {
        LogRecorder log;
        InvokeScriptMethod(nullptr, instance, Method("ThrowsBlank"), nullptr, nullptr);
        ASSERT_EQ(log.Records().size(), 1u);
        // With a blank message the class name stands alone, without a colon after it.
        EXPECT_EQ(log.Records()[0].message, "InvalidOperationException");
    }
    {
        // Formatting the exception throws: that is logged, the first exception is not, and
        // nothing recurses.
        LogRecorder log;
        InvokeScriptMethod(nullptr, instance, Method("ThrowsUnformattable"), nullptr, nullptr);
        ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
        EXPECT_EQ(log.Records()[0].message,
                  "Couldn't extract exception string from exception (another exception of class "
                  "'NotSupportedException' was thrown while processing the stack trace)");
        // This is recorded as a plain error and not as an exception, since there was no exception
        // text to show.
        EXPECT_EQ(log.Records()[0].mode, int(kError));
    }
    InvokeScriptMethod(nullptr, instance, Method("NoParameter"), nullptr, nullptr);
    EXPECT_EQ(Last(), "NoParameter");
}

// Checks which frame a log entry points to. The current directory matters because an absolute path
// beneath it counts as the game's own.
TEST(StackTraceFileAndLine, PicksTheGamesFrame)
{
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const std::string previous = GetCurrentDirectory();
    const std::string cwd = "/player/Data";
    SetCurrentDirectory(cwd);
    struct Case
    {
        std::string trace;
        std::string file;
        int line;
    };
    // The first frame with a relative path or one under the current directory wins, even when a
    // later one would fit too. If every location lies elsewhere, the first of them is taken, as
    // with /elsewhere/Engine.cs:10. A trace with no location, or with one that lacks its colon,
    // gives an empty file and line -1.
    const Case cases[] = {
        {"Game.Update () \nno location here\n", "", -1},
        {"Game.Update () (at Assets/Game.cs:12)\nOther.Call () (at /abs/Other.cs:3)\n", "Assets/Game.cs", 12},
        {"Engine.Call () (at " + cwd + "/Local.cs:7)\nGame.Update () (at Assets/Game.cs:42)\n", cwd + "/Local.cs", 7},
        {"Engine.Call () (at /elsewhere/Engine.cs:10)\nGame.Update () (at Assets/Game.cs:42)\n", "Assets/Game.cs", 42},
        {"Engine.Call () (at /elsewhere/Engine.cs:10)\nMore.Call () (at /elsewhere/More.cs:11)\n", "/elsewhere/Engine.cs",
         10},
        {"Broken (at no colon", "", -1},
    };
    for (const Case& c : cases)
    {
        // The wrong starting values show that both outputs are written even when nothing is found.
        std::string file = "stale";
        int line = 99;
        ExtractFileAndLine(c.trace.c_str(), line, file);
        EXPECT_EQ(file, c.file) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
    }
    SetCurrentDirectory(previous);
}

// Checks how a raw Mono trace is turned into the compact form. The folder set first is the prefix
// taken off the paths.
TEST_F(ScriptInvocation, PostprocessedTracesAreCompactAndRelative)
{
    MonoMethod* setFolder = FindMethodInEngineNamespaces("StackTraceUtility", "SetProjectFolder");
    void* folderArgs[] = {NewManagedStringFromUtf8("/project/")};
    CallStaticManagedMethod(setFolder, folderArgs);
    struct Case
    {
        const char* raw;
        const char* processed;
    };
    // A frame loses its leading "at" and its offset, backslashes become slashes, and an unknown
    // file leaves the method alone. Wrapper frames are dropped. In the last row the SetupCoroutine
    // frame ends the trace: it goes together with everything after it, so Later.Frame does not
    // appear.
    const Case cases[] = {
        {nullptr, ""},
        {"  at Game.Update () [0x00001] in /project/Assets\\Game.cs:42 \n", "Game.Update () (at Assets/Game.cs:42)\n"},
        {"  at (wrapper managed-to-native) Foo.Bar ()\n  at Game.Run (System.Int32 x) [0x0000c] in /project/G.cs:5 \n",
         "Game.Run (System.Int32 x) (at G.cs:5)\n"},
        {"  at Game.Run () [0x00000] in <filename unknown>:0 \n", "Game.Run ()\n"},
        {"  at Game.Run () [0x00000] in /project/G.cs:5 \n"
         "  at TolvuEngine.SetupCoroutine.InvokeMember (System.Object target) [0x00000] in /x/E.cs:1 \n"
         "  at Later.Frame () [0x00000] in /project/L.cs:2 \n",
         "Game.Run () (at G.cs:5)\n"},
    };
    for (const Case& c : cases)
    {
        // A starting text that no row expects, so a call that leaves the output alone fails.
        std::string processed = "unchanged";
        // Through the engine's own path, as the exception logging runs it.
        if (c.raw)
            PostprocessStackTrace(c.raw, processed);
        else
        {
            // The null row calls the managed method directly. Mono takes a reference argument as
            // the pointer itself and a value type by address, hence nullptr for the string and
            // &strip for the flag.
            MonoBoolean strip = 1;
            void* args[] = {nullptr, &strip};
            processed = ManagedStringToStdString(reinterpret_cast<MonoString*>(
                CallStaticManagedMethod(FindMethodInEngineNamespaces("StackTraceUtility", "PostprocessStacktrace"), args)));
        }
        EXPECT_EQ(processed, c.processed) << (c.raw ? c.raw : "null");
    }
    void* clearArgs[] = {NewManagedStringFromUtf8("")};
    CallStaticManagedMethod(setFolder, clearArgs);
}

// --- Raises from internal calls -------------------------------------------------------------

namespace
{
// Counts the live BodyObject instances. It is above zero while a raising function runs and has to
// be back at 0 once the exception has reached the caller.
int g_BodyObjectsAlive = 0;
// Stands for whatever a native function keeps on its stack. If a raise jumped over the frame
// without unwinding it, the destructor would not run and the counter would stay up.
struct BodyObject
{
    BodyObject() { ++g_BodyObjectsAlive; }
    ~BodyObject() { --g_BodyObjectsAlive; }
};

// Starts at -1, so a value that was never taken cannot pass for the expected 0.
int g_AliveAtReturn = -1;
// The string is passed as an argument to "%s" and not as the format, so its content is not read as
// format codes. It owns memory of its own, which has to be freed on the way out as well.
void RaiseLong(int length)
{
    BodyObject local;
    std::string message(size_t(length), 'x');
    RaiseTolvuException("%s", message.c_str());
}

// One function covers three kinds of raise, each with its own number in the text: kind 0 gives
// "null 1", kind 1 "index 2", and others "security 3".
void RaiseFormattedKinds(int kind)
{
    BodyObject local;
    if (kind == 0)
        RaiseNullReferenceExceptionFormat("null %d", 1);
    else if (kind == 1)
        RaiseIndexOutOfRangeException("index %d", 2);
    else
        RaiseSecurityException("security %d", 3);
}

const InternalCallEntry kRaiseRows[] = {
    TOLVU_BINDING_TYPE("TolvuScriptTests.Raises", "public partial class Raises"),
    TOLVU_INTERNAL_CALL("RaiseLong", "public static extern void RaiseLong(int length)", RaiseLong),
    TOLVU_INTERNAL_CALL("RaiseFormattedKinds", "public static extern void RaiseFormattedKinds(int kind)",
                        RaiseFormattedKinds),
};
// The 3 counts the rows above, the type row included, so it has to change when a row is added.
const BindingTable kRaiseTable = {"Raises", kRaiseRows, 3};

// Calls a managed extern method of Raises and hands back the exception it raised, or null if there
// was none or the method was not found.
MonoException* CallRaise(const char* method, int argument)
{
    // The initializer of a local static runs once, so the table is registered on the first call
    // and not again. That has to happen before the invoke, which needs the native function behind
    // the extern method.
    static bool registered = [] {
        RegisterBindingTable(kRaiseTable);
        return true;
    }();
    (void)registered;
    MonoClass* raises = ScriptTestClass("Raises");
    MonoMethod* m = raises ? mono_class_get_method_from_name(raises, method, 1) : nullptr;
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and do not
    // compile in a function that returns one.
    EXPECT_NE(m, nullptr);
    if (!m)
        return nullptr;
    void* args[] = {&argument};
    MonoObject* exception = nullptr;
    // With an exception slot given, Mono stores the thrown object there and returns instead of
    // treating it as unhandled.
    mono_runtime_invoke(m, nullptr, args, &exception);
    // Taken right after the invoke, before anything else can change the counter.
    g_AliveAtReturn = g_BodyObjectsAlive;
    return reinterpret_cast<MonoException*>(exception);
}

std::string ExceptionMessage(MonoException* exception)
{
    MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(exception));
    // The property is looked up on System.Exception, so one lookup serves the engine's own
    // exception class and those of the class library.
    MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    (void)klass;
    // Receives an exception thrown by the getter itself, which would otherwise have nowhere to go.
    MonoObject* inner = nullptr;
    MonoObject* text = mono_property_get_value(property, exception, nullptr, &inner);
    return ManagedStringToStdString(reinterpret_cast<MonoString*>(text));
}
}

TEST_F(ScriptInvocation, RaisesFromInternalCallsAfterTheBodysObjectsAreGone)
{
    // 6000 characters are more than a raise keeps: the message arrives cut to 5119 and the raise
    // still goes through.
    MonoException* exception = CallRaise("RaiseLong", 6000);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(g_AliveAtReturn, 0);
    MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(exception));
    EXPECT_STREQ(mono_class_get_name(klass), "TolvuException");
    EXPECT_STREQ(mono_class_get_namespace(klass), "TolvuEngine");
    EXPECT_EQ(ExceptionMessage(exception).size(), 5119u);

    struct Case
    {
        int kind;
        const char* nameSpace;
        const char* name;
        const char* message;
    };
    // The kind in each row is the value RaiseFormattedKinds branches on, and the messages prove
    // that the numbers were formatted in.
    const Case cases[] = {{0, "System", "NullReferenceException", "null 1"},
                          {1, "System", "IndexOutOfRangeException", "index 2"},
                          {2, "System.Security", "SecurityException", "security 3"}};
    for (const Case& c : cases)
    {
        MonoException* raised = CallRaise("RaiseFormattedKinds", c.kind);
        ASSERT_NE(raised, nullptr);
        MonoClass* k = mono_object_get_class(reinterpret_cast<MonoObject*>(raised));
        EXPECT_STREQ(mono_class_get_name(k), c.name);
        EXPECT_STREQ(mono_class_get_namespace(k), c.nameSpace);
        EXPECT_EQ(ExceptionMessage(raised), c.message);
        EXPECT_EQ(g_AliveAtReturn, 0);
    }
}

// Without the scripting API there is no TolvuException: the script still gets the message,
// and the log says what was missing (the runtime would otherwise abort on the unknown class).
TEST_F(ScriptInvocation, RaisingAnEngineExceptionWithoutTheScriptingApiIsAClearError)
{
    ASSERT_NE(CallRaise("RaiseLong", 4), nullptr); // registers the rows while the API is there
    // A reference to the slot in the global table, so assigning to it below hides the manager from
    // every lookup that goes through the table.
    GameManager*& slot = GetGlobalManagerTable().m_Managers[kMonoManagerIndex];
    GameManager* manager = slot;
    // The method is found while the manager is still in place, so the raise is the one step that
    // runs without it. CallRaise would look the class up again.
    MonoMethod* raise = mono_class_get_method_from_name(ScriptTestClass("Raises"), "RaiseLong", 1);
    ASSERT_NE(raise, nullptr);
    slot = nullptr;
    LogRecorder log;
    int length = 3;
    void* args[] = {&length};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(raise, nullptr, args, &thrown);
    // Put back before the first check: a failed ASSERT leaves the test at once, and TearDown and
    // later tests need the manager in its slot.
    slot = manager;
    ASSERT_NE(thrown, nullptr);
    MonoClass* klass = mono_object_get_class(thrown);
    EXPECT_STREQ(mono_class_get_namespace(klass), "System");
    EXPECT_STREQ(mono_class_get_name(klass), "InvalidOperationException");
    // The three characters asked for arrive whole in the replacement exception, and the log record
    // below repeats them after its explanation.
    EXPECT_EQ(ExceptionMessage(reinterpret_cast<MonoException*>(thrown)), "xxx");
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    EXPECT_EQ(log.Records()[0].message, "TolvuEngine.TolvuException cannot be raised: the scripting API assembly is "
                                        "not loaded. It was raised with: xxx");
}

TEST_F(ScriptInvocation, ConsoleOutputOfScriptsReachesTheEngineConsoleUnchanged)
{
    MonoMethod* install = FindMethodInEngineNamespaces("TolvuLogWriter", "InstallAsConsoleOutput");
    ASSERT_NE(install, nullptr);
    CallStaticManagedMethod(install, nullptr);
    // Created after the writer is installed, so it holds just what the script writes.
    LogRecorder log;
    InvokeScriptTestStatic("Invocations", "WritesToConsole", 0, nullptr);
    // Float formatting needs the class library's native half, which the start-up maps.
    EXPECT_EQ(log.Console(), "plain cline 7\n1.5");
    // Console output of a script is passed on as text and does not become a log record.
    EXPECT_TRUE(log.Records().empty());
}

// --- The engine-called managed helpers ------------------------------------------------------

namespace
{
// Turns the managed answer into names. A null array becomes "(none)" and a null element "null", so
// the tests can tell no answer from an array with unused places.
std::vector<std::string> RequiredComponents(const char* className)
{
    const CommonManagedClasses& common = ScriptTestManager().GetCommonClasses();
    // The helper takes a System.Type, so the class is wrapped in its reflection object first.
    void* args[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(ScriptTestClass(className)))};
    MonoArray* array = reinterpret_cast<MonoArray*>(CallStaticManagedMethod(common.getRequiredComponents, args));
    std::vector<std::string> names;
    if (!array)
    {
        names.push_back("(none)");
        return names;
    }
    for (int i = 0; i < GetManagedArrayLength(array); ++i)
    {
        // The elements are references to type objects, and a place may be null, so each is checked
        // before its class is read.
        MonoReflectionType* type = GetManagedArrayData<MonoReflectionType*>(array)[i];
        names.push_back(type ? mono_class_get_name(ReflectionTypeToClass(type)) : "null");
    }
    return names;
}

// A null class is passed on as a null type, which the helper has to answer with false.
bool IsEditorScript(MonoClass* klass)
{
    const CommonManagedClasses& common = ScriptTestManager().GetCommonClasses();
    void* args[] = {klass ? mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)) : nullptr};
    return IsBoxedTrue(CallStaticManagedMethod(common.checkIsEditorScript, args));
}
}

TEST_F(ScriptInvocation, RequiredComponentsAndTheEditorCheckAnswerAsTheirTables)
{
    typedef std::vector<std::string> Names;
    // The length of the answer varies: RequiresOne gives three places with two of them null,
    // RequiresThroughBase an array of one. Code that reads such an answer has to use its length
    // and skip null entries.
    EXPECT_EQ(RequiredComponents("RequiresOne"), (Names{"Camera", "null", "null"}));
    EXPECT_EQ(RequiredComponents("RequiresBelow"), (Names{"Behaviour", "Component", "Camera"}));
    EXPECT_EQ(RequiredComponents("RequiresThroughBase"), (Names{"Camera"}));
    EXPECT_EQ(RequiredComponents("RequiresTwice").size(), 2u);
    EXPECT_EQ(RequiredComponents("RequiresNothing"), (Names{"(none)"}));

    const CommonManagedClasses& common = ScriptTestManager().GetCommonClasses();
    EXPECT_TRUE(IsEditorScript(ScriptTestClass("EditorBase")));
    // The mark is inherited: a class derived from an editor script counts as one too.
    EXPECT_TRUE(IsEditorScript(ScriptTestClass("EditorDerived")));
    EXPECT_FALSE(IsEditorScript(ScriptTestClass("RequiresOne")));
    EXPECT_FALSE(IsEditorScript(common.monoBehaviour));
    EXPECT_FALSE(IsEditorScript(nullptr));
}

// Shows that a null argument means "no argument" to the invoke helper and not one argument that is
// null, so the overload without parameters is chosen.
TEST_F(ScriptInvocation, MemberInvokeWithoutArgumentCallsTheParameterlessOverload)
{
    MonoClass* overloads = ScriptTestClass("Overloads");
    MonoObject* target = mono_object_new(mono_domain_get(), overloads);
    mono_runtime_object_init(target);
    const CommonManagedClasses& common = ScriptTestManager().GetCommonClasses();
    struct Case
    {
        MonoObject* argument;
        const char* expected;
    };
    const Case cases[] = {{nullptr, "Go()"}, {BoxInt32(1), "Go(int)"}};
    for (const Case& c : cases)
    {
        // The target, the method name and the argument are all references, so the pointers go in
        // directly; a null argument stays a null pointer.
        void* args[] = {target, NewManagedStringFromUtf8("Go"), c.argument};
        LogRecorder log;
        CallStaticManagedMethod(common.invokeMember, args);
        EXPECT_TRUE(log.Records().empty()) << log.Messages();
        MonoString* last = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), overloads),
                                    mono_class_get_field_from_name(overloads, "last"), &last);
        EXPECT_EQ(ManagedStringToStdString(last), c.expected);
    }
    // No method of the name fits: the binder's exception reaches the engine's log.
    LogRecorder log;
    void* args[] = {target, NewManagedStringFromUtf8("Missing"), nullptr};
    // The exception does not travel on to the native caller: the call gives null and the log holds
    // the reason.
    EXPECT_EQ(CallStaticManagedMethod(common.invokeMember, args), nullptr);
    ASSERT_EQ(log.Records().size(), 1u);
    // Just the start is compared, so the rest of the class library's wording may differ.
    EXPECT_EQ(log.Records()[0].message.rfind("MissingMethodException", 0), 0u) << log.Records()[0].message;
}
