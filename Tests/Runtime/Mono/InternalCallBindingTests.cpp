// Typed internal-call rows: their check against the managed declarations, the wrapper every
// body runs through, and the rows hash of the generated bindings.
#include "MonoTestSupport.h"

#include "Runtime/Export/BindingTableList.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoInternalCallCheck.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <map>
#include <string>

// Three floats, 12 bytes, the layout the check accepts for the managed Point. Rows that use this
// type in the right form must pass.
struct TestPoint
{
    float x, y, z;
};
// Two floats, 8 bytes, declared below under the same managed name as TestPoint, so a row using it
// agrees in name and differs in size alone.
struct ShortPoint
{
    float x, y;
};
TOLVU_MANAGED_STRUCT(TestPoint, "TolvuBindingTests.Point");
TOLVU_MANAGED_STRUCT(ShortPoint, "TolvuBindingTests.Point");

namespace
{
// The assembly is opened on the first call, in the domain current at that moment, and the result
// is kept. A failed open is kept as null too, which is why the signature tests assert on it before
// passing it on.
MonoImage* BindingTestImage()
{
    static MonoImage* image = [] {
        MonoAssembly* assembly =
            mono_domain_assembly_open(mono_domain_get(), TestManagedPath("BindingTests.dll").c_str());
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    return image;
}

MonoClass* ProbeClass()
{
    return mono_class_from_name(BindingTestImage(), "TolvuBindingTests", "Probe");
}

// --- Rows that match their declarations ----------------------------------------------------

int g_BodyRuns = 0;
// Trackers constructed minus trackers destroyed. Zero after a raised exception shows that the
// body's locals were unwound.
int g_LiveTrackers = 0;

struct Tracker
{
    Tracker() { ++g_LiveTrackers; }
    ~Tracker() { --g_LiveTrackers; }
};

// Returns the receiver's instance ID, so a test can tell that the wrapper resolved the managed
// object to the very engine object it was linked to.
int Probe_GetCount(StrictObject<Object> self)
{
    ++g_BodyRuns;
    return self->GetInstanceID();
}

// Declared noexcept and taking plain values, so it is the one body here that the wrapper may run
// without a handler.
float Probe_Scale(float value, int times, bool negate) noexcept
{
    return negate ? -value * float(times) : value * float(times);
}

// In no table and never called: it serves as a template argument, to show that noexcept on the
// body is not enough when an argument's conversion can throw.
int NoexceptLength(std::string text) noexcept
{
    return int(text.size());
}

// The added prefix shows that the text went through the body in both directions; returning the
// argument itself would prove less.
MonoString* Probe_Echo(MonoString* text)
{
    return NewManagedStringFromStdString("echo " + ManagedStringToStdString(text));
}

// A managed ref parameter arrives as a pointer, while the structure result is returned by value.
// The fixed start (1, 2, 3) gives each field its own sum, so swapped fields would show.
TestPoint Probe_Move(StrictObject<Object> self, const TestPoint* by)
{
    ++g_BodyRuns;
    return TestPoint{1 + by->x, 2 + by->y, 3 + by->z};
}

// The managed out parameter is a pointer that the body fills. Three different values let the
// caller detect a field written to the wrong place.
void Probe_GetWhere(StrictObject<Object> self, TestPoint* where)
{
    ++g_BodyRuns;
    *where = TestPoint{4, 5, 6};
}

// The message is long enough that the string's buffer is on the heap.
void Probe_RaiseWithLiveObjects(MonoString* text)
{
    // Both the string and the tracker are alive when the exception is raised, so both destructors
    // have to run on the way out. The raised message must also survive the string whose buffer it
    // was given.
    std::string message = ManagedStringToStdString(text) + std::string(64, '!');
    Tracker tracker;
    RaiseManagedExceptionOfClass("System", "ArgumentException", message.c_str());
}

// The type row comes first and names the class the rows below it belong to. The rows cover both
// receiver styles: an instance extern such as INTERNAL_get_where has an implicit one, while the
// static INTERNAL_CALL_Move lists it as self. The native body takes it as its first parameter in
// either case.
const InternalCallEntry kProbeRows[] = {
    TOLVU_BINDING_TYPE("TolvuBindingTests.Probe", "public partial class Probe"),
    TOLVU_INTERNAL_CALL("GetCount", "public extern int GetCount()", Probe_GetCount),
    TOLVU_INTERNAL_CALL("Scale", "public static extern float Scale(float value, int times, bool negate)", Probe_Scale),
    TOLVU_INTERNAL_CALL("Echo", "public static extern string Echo(string text)", Probe_Echo),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Move", "static extern Point INTERNAL_CALL_Move(Probe self, ref Point by)",
                        Probe_Move),
    TOLVU_INTERNAL_CALL("INTERNAL_get_where", "extern void INTERNAL_get_where(out Point value)", Probe_GetWhere),
    TOLVU_INTERNAL_CALL("RaiseWithLiveObjects", "public static extern void RaiseWithLiveObjects(string text)",
                        Probe_RaiseWithLiveObjects),
};
const BindingTable kProbeTable = {"Probe", kProbeRows, sizeof(kProbeRows) / sizeof(kProbeRows[0])};

// --- Deliberately wrong rows, one of each kind -----------------------------------------------

float Bad_Width(float value)
{
    return value;
}
// The parameter agrees with the C# declaration, so the int returned for a bool is the single
// mismatch expected.
int Bad_Flag(int value)
{
    return value;
}
// Takes no receiver although its row declares an instance member, so the parameter counts differ:
// 1 in C#, 0 here.
int Bad_Count()
{
    return 0;
}
// Takes the point by value where the C# side passes a ref.
void Bad_Push(StrictObject<Object> self, TestPoint by)
{
}
// Same native signature as Bad_Push, but here C# also passes the point by value. The two sides
// agree, and the row fails on the rule for INTERNAL_ forms alone.
void Bad_Drag(StrictObject<Object> self, TestPoint by)
{
}
void Bad_Shrink(ShortPoint* by)
{
}

// These rows are listed for the check and one signature is borrowed by the hash test, but the
// table is never registered and the bodies are never run.
const InternalCallEntry kBadRows[] = {
    TOLVU_BINDING_TYPE("TolvuBindingTests.BadProbe", "public partial class BadProbe"),
    TOLVU_INTERNAL_CALL("Width", "public static extern int Width(int value)", Bad_Width),
    TOLVU_INTERNAL_CALL("Flag", "public static extern bool Flag(int value)", Bad_Flag),
    TOLVU_INTERNAL_CALL("get_count", "public extern int count", Bad_Count),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Push", "static extern void INTERNAL_CALL_Push(BadProbe self, ref Point by)",
                        Bad_Push),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Drag", "static extern void INTERNAL_CALL_Drag(BadProbe self, Point by)",
                        Bad_Drag),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Shrink", "static extern void INTERNAL_CALL_Shrink(ref Point by)", Bad_Shrink),
};
const BindingTable kBadTable = {"Bad", kBadRows, sizeof(kBadRows) / sizeof(kBadRows[0])};

// The static initializer makes repeated calls harmless: the table is registered once per process,
// however many tests ask for it.
void RegisterProbeRows()
{
    static bool registered = [] {
        RegisterBindingTable(kProbeTable);
        return true;
    }();
    (void)registered;
}

// Invokes a static method of TolvuBindingTests.Probe; the exception it threw, or null.
MonoObject* InvokeProbeMethod(const char* name, int argCount, void** args, MonoObject** exception)
{
    // Registration has to precede the invocation, because the managed methods reach the native
    // bodies through these rows.
    RegisterProbeRows();
    MonoMethod* method = mono_class_get_method_from_name(ProbeClass(), name, argCount);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. A
    // missing method is recorded as a failure and the call yields null.
    EXPECT_NE(method, nullptr) << name;
    *exception = nullptr;
    // The target is null because the methods are static; a test that needs a receiver passes the
    // Probe as the first argument.
    return method ? mono_runtime_invoke(method, nullptr, args, exception) : nullptr;
}

std::string ClassOf(MonoObject* object)
{
    // A call that threw nothing gives "none", so a missing exception fails as a readable string
    // comparison instead of a null dereference.
    if (!object)
        return "none";
    MonoClass* klass = mono_object_get_class(object);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}

// A managed Probe linked to a live engine object for the scope.
struct LinkedProbe
{
    // Declared before the wrapper, so the engine object exists when the constructor links to it.
    // It is released with the scope, so the wrapper should not be used as a live receiver
    // afterwards.
    ScopedMonoManager object;
    MonoObject* wrapper;
    LinkedProbe() : wrapper(mono_object_new(mono_domain_get(), ProbeClass()))
    {
        // mono_object_new allocates without running a managed constructor, so the link has to be
        // written here before the wrapper can stand for the engine object.
        WriteManagedWrapperLink(wrapper, object.Get());
    }
};
}

TEST(InternalCallSignatures, EngineRowsMatchTheStagedAssemblies)
{
    MonoImage* engine = EngineImage();
    ASSERT_NE(engine, nullptr);
    std::vector<InternalCallName> rows = ListInternalCalls(GetAllBindingTables());
    for (const InternalCallName& row : rows)
        EXPECT_NE(row.signature, nullptr) << row.name;
    // Each mismatch becomes a failure of its own, so one run names every row that has drifted from
    // its declaration.
    for (const InternalCallMismatch& mismatch : CheckInternalCallSignatures({engine}, rows))
        ADD_FAILURE() << mismatch.name << ": " << mismatch.problem;
}

TEST(InternalCallSignatures, MatchingRowsOfEveryKindPass)
{
    ASSERT_NE(BindingTestImage(), nullptr);
    std::vector<InternalCallMismatch> mismatches =
        CheckInternalCallSignatures({BindingTestImage()}, ListInternalCalls({&kProbeTable}));
    for (const InternalCallMismatch& mismatch : mismatches)
        ADD_FAILURE() << mismatch.name << ": " << mismatch.problem;
}

TEST(InternalCallSignatures, EachKindOfWrongRowIsCaught)
{
    ASSERT_NE(BindingTestImage(), nullptr);
    // A multimap because one row can have several problems: Width has two. Different names may be
    // reported in any order, but equal keys keep their insertion order, so Width's parameter must
    // be reported before its result.
    std::multimap<std::string, std::string> found;
    for (const InternalCallMismatch& mismatch :
         CheckInternalCallSignatures({BindingTestImage()}, ListInternalCalls({&kBadTable})))
        found.emplace(mismatch.name, mismatch.problem);

    const std::string prefix = "TolvuBindingTests.BadProbe::";
    // The numbers follow from the declarations: Point is three floats of 4 bytes, 12 in all,
    // against 8 for ShortPoint's two. Push and Drag name parameter 2 because self is parameter 1.
    const std::multimap<std::string, std::string> expected = {
        // wrong width
        {prefix + "Width", "parameter 1 is int in C# but float in the native body"},
        {prefix + "Width", "the result is int in C# but float in the native body"},
        {prefix + "Flag", "the result is bool in C# but int in the native body"},
        // missing receiver
        {prefix + "get_count", "an instance method, but the native body takes no receiver (1 parameters with the "
                               "receiver in C#, 0 in the native body)"},
        // value instead of reference
        {prefix + "INTERNAL_CALL_Push", "parameter 2 is ref TolvuBindingTests.Point in C# but "
                                        "TolvuBindingTests.Point in the native body (a value instead of a reference)"},
        // a structure by value in an INTERNAL_CALL_ form, even where both sides agree
        {prefix + "INTERNAL_CALL_Drag", "parameter 2 is the structure TolvuBindingTests.Point by value; the INTERNAL_ "
                                        "forms pass structures by reference"},
        // the same name, another layout
        {prefix + "INTERNAL_CALL_Shrink", "parameter 1 is TolvuBindingTests.Point of 12 bytes in C# but of 8 "
                                          "bytes in the native body"},
    };
    EXPECT_EQ(found, expected);
}

TEST(InternalCallWrapper, ConvertsArgumentsAndResultsOfEachKind)
{
    LinkedProbe probe;
    MonoObject* exception = nullptr;

    // Mono takes reference-type arguments as the object pointer itself, and value types as the
    // address of the value, as in scaleArgs below.
    void* countArgs[] = {probe.wrapper};
    MonoObject* count = InvokeProbeMethod("CountThenMark", 1, countArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<int>(count), probe.object->GetInstanceID());

    float value = 1.5f;
    int times = 3;
    // A managed bool is passed as a MonoBoolean, not as a C++ bool; the wrapper converts it for
    // the body.
    MonoBoolean negate = 1;
    // Scale and Echo are externs invoked directly, without a managed helper in between. They rely
    // on the InvokeProbeMethod call above having registered the rows.
    MonoMethod* scale = mono_class_get_method_from_name(ProbeClass(), "Scale", 3);
    void* scaleArgs[] = {&value, &times, &negate};
    MonoObject* scaled = mono_runtime_invoke(scale, nullptr, scaleArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    // -(1.5 * 3) is -4.5, which a float holds exactly, so plain equality is enough.
    EXPECT_EQ(Unbox<float>(scaled), -4.5f);

    MonoMethod* echo = mono_class_get_method_from_name(ProbeClass(), "Echo", 1);
    void* echoArgs[] = {NewManagedStringFromUtf8("hi")};
    MonoObject* echoed = mono_runtime_invoke(echo, nullptr, echoArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(ManagedStringToStdString(reinterpret_cast<MonoString*>(echoed)), "echo hi");

    // Point (4, 5, 6) read back as 4 + 10*5 + 100*6; moved by (0.5, 0.25, 0.125) from (1, 2, 3).
    void* whereArgs[] = {probe.wrapper};
    MonoObject* where = InvokeProbeMethod("Where", 1, whereArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<float>(where), 654.0f);
    // Binary fractions keep the sums exact: the point becomes (1.5, 2.25, 3.125), and 1.5 + 22.5 +
    // 312.5 gives 336.5. The weights 1, 10 and 100 make each field's share distinct.
    float x = 0.5f, y = 0.25f, z = 0.125f;
    void* moveArgs[] = {probe.wrapper, &x, &y, &z};
    MonoObject* moved = InvokeProbeMethod("Moved", 4, moveArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<float>(moved), 1.5f + 10 * 2.25f + 100 * 3.125f);
}

TEST(InternalCallWrapper, OnlyABodyDeclaredNoexceptWithPlainConversionsRunsWithoutAHandler)
{
    // The flag needs both conditions: a noexcept body and conversions that cannot throw. The cases
    // below each miss at least one of them.
    EXPECT_TRUE(InternalCallWrapper<&Probe_Scale>::kCannotThrow);   // floats, an int and a bool
    EXPECT_FALSE(InternalCallWrapper<&Probe_Echo>::kCannotThrow);   // not declared noexcept
    EXPECT_FALSE(InternalCallWrapper<&Probe_Move>::kCannotThrow);
    EXPECT_FALSE(InternalCallWrapper<&Probe_RaiseWithLiveObjects>::kCannotThrow);
    // Declared noexcept, but the string's conversion allocates.
    EXPECT_FALSE(InternalCallWrapper<&NoexceptLength>::kCannotThrow);
}

TEST(InternalCallWrapper, NullOrDestroyedReceiverRaisesNullReferenceWithoutRunningTheBody)
{
    // Allocated outside the inner scope so that the managed wrapper outlives the engine object it
    // was linked to.
    MonoObject* destroyed = mono_object_new(mono_domain_get(), ProbeClass());
    {
        ScopedMonoManager object;
        WriteManagedWrapperLink(destroyed, object.Get());
        // What unlinking leaves: the instance ID of an object that is gone.
        WriteManagedWrapperLink(destroyed, nullptr);
    }
    // A nonzero ID that resolves to no object is what marks a destroyed receiver; with an ID of 0
    // the cases below would not test that state.
    ASSERT_NE(ManagedWrapperInstanceID(destroyed), 0);
    EXPECT_EQ(ManagedWrapperToObject(destroyed), nullptr);

    struct Case
    {
        const char* method;
        int argCount;
        MonoObject* receiver;
    };
    const Case cases[] = {
        // A null receiver of an instance call is refused by the managed call itself; of the
        // INTERNAL_CALL_ form and a destroyed one of either, by the wrapper.
        {"CountThenMark", 1, nullptr},
        {"CountThenMark", 1, destroyed},
        {"Moved", 4, nullptr},
        {"Moved", 4, destroyed},
        {"Where", 1, destroyed},
    };
    float zero = 0;
    for (const Case& c : cases)
    {
        // Reset for each case, so runs counted by earlier cases or tests cannot hide or fake a run
        // of this body.
        g_BodyRuns = 0;
        // The array always has room for the longest call, Moved with a receiver and three floats.
        // Calls with one argument leave the rest unread.
        void* args[] = {c.receiver, &zero, &zero, &zero};
        MonoObject* exception = nullptr;
        InvokeProbeMethod(c.method, c.argCount, args, &exception);
        EXPECT_EQ(ClassOf(exception), "System.NullReferenceException") << c.method;
        EXPECT_EQ(g_BodyRuns, 0) << c.method;
    }
    // The statement after the raising call did not run.
    MonoObject* exception = nullptr;
    MonoObject* reached = InvokeProbeMethod("Reached", 0, nullptr, &exception);
    EXPECT_EQ(Unbox<int>(reached), 0);
}

TEST(InternalCallWrapper, RaisedExceptionLeavesNoBodyObjectAlive)
{
    g_LiveTrackers = 0;
    MonoObject* exception = nullptr;
    void* args[] = {NewManagedStringFromUtf8("bad argument")};
    InvokeProbeMethod("RaiseWithLiveObjects", 1, args, &exception);
    ASSERT_EQ(ClassOf(exception), "System.ArgumentException");
    MonoProperty* messageProperty = mono_class_get_property_from_name(mono_object_get_class(exception), "Message");
    MonoObject* message = mono_property_get_value(messageProperty, exception, nullptr, nullptr);
    // The whole text is compared, 12 characters and 64 exclamation marks, so a message cut short
    // or read from a released buffer would fail.
    EXPECT_EQ(ManagedStringToStdString(reinterpret_cast<MonoString*>(message)), "bad argument" + std::string(64, '!'));
    EXPECT_EQ(g_LiveTrackers, 0);

    // Many raises caught in managed code; under the sanitizers a skipped destructor of the
    // body's string shows as a leak at exit.
    MonoObject* caught = InvokeProbeMethod("RaiseMany", 1, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // RaiseMany gets the same argument array and returns 1000, with no exception left over for the
    // native caller.
    EXPECT_EQ(Unbox<int>(caught), 1000);
    EXPECT_EQ(g_LiveTrackers, 0);
}

TEST(InternalCallHash, GeneratedBindingsCarryTheRowsHash)
{
    uint64_t staged = 0;
    // ASSERT, because without a hash read from the assembly the comparison below would be against
    // the initial 0.
    ASSERT_TRUE(ReadInternalCallHash(EngineImage(), staged));
    EXPECT_EQ(staged, HashInternalCalls(GetAllBindingTables()));
    // An empty string is the check's answer for a matching hash; otherwise it would hold the
    // problem.
    EXPECT_EQ(CheckInternalCallHash(EngineImage(), "Managed/TolvuEngine.dll"), "");
    // An assembly without generated bindings carries none and is not checked.
    uint64_t none = 0;
    EXPECT_FALSE(ReadInternalCallHash(TestImage(), none));

    // Any change of a row changes the hash: a name, a declaration, a parameter type.
    InternalCallEntry rows[] = {kProbeRows[0], kProbeRows[1]};
    // The table points at the local rows, so each edit below is seen by the next hash without
    // building the table again. Every edit is undone before the next, so each inequality has a
    // single cause.
    BindingTable table = {"Probe", rows, 2};
    uint64_t original = HashInternalCalls({&table});
    rows[1].method = "GetCount2";
    EXPECT_NE(HashInternalCalls({&table}), original);
    rows[1] = kProbeRows[1];
    // One added space is enough: the declaration counts as text, not by its meaning.
    rows[1].declaration = "public extern int GetCount ()";
    EXPECT_NE(HashInternalCalls({&table}), original);
    rows[1] = kProbeRows[1];
    // Borrows Width's native signature, float to float, while the name and declaration stay those
    // of GetCount. This shows that the native types are part of the hash.
    rows[1].signature = kBadRows[1].signature;
    EXPECT_NE(HashInternalCalls({&table}), original);
    rows[1] = kProbeRows[1];
    // With the row restored the first hash returns, so it depends on the contents of the rows and
    // not on earlier calls.
    EXPECT_EQ(HashInternalCalls({&table}), original);
}

TEST(InternalCallHash, AssemblyOfOtherRowsIsRefusedAtLoad)
{
    ScratchDataFolder data;
    // The engine assembly carries the right hash and must still load, so the refusal is shown to
    // concern a single assembly and not the whole set.
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    data.AddAssembly(TestManagedPath("BindingTests.dll"), "BindingTests.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "BindingTests.dll"});
    // Installed before the reload so that it catches the messages the loading writes.
    LogCapture log;
    EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssemblyFailed);

    std::vector<MonoImage*> images = manager->GetScriptImages();
    // The images follow the order of the names given above, with a slot for each name: 0 is the
    // engine and 2 the refused assembly, whose slot stays null. The size is asserted first because
    // both are then indexed.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_NE(images[0], nullptr);
    EXPECT_EQ(images[2], nullptr);
    // The test assembly carries the rows hash 1, printed as sixteen digits. The engine's hash is
    // computed here, so changing a binding row does not break the expected text.
    std::string expected = Format("The script assembly Managed/BindingTests.dll was built against other internal-call "
                                  "bindings (rows hash 0x0000000000000001, the engine's 0x%016" PRIx64
                                  ") and is not loaded: rebuild the managed assemblies",
                                  HashInternalCalls(GetAllBindingTables()));
    ASSERT_GE(log.Count(), 1u);
    // The hash message has to be the first entry, giving the cause ahead of the general loading
    // failure checked next.
    EXPECT_EQ(log.Entries()[0].message, expected);
    EXPECT_TRUE(log.Contains("Loading script assembly \"Managed/BindingTests.dll\" failed!"));
}
