/*
 * Checks that the internal calls declared in managed assemblies and the bodies registered in
 * native binding tables agree by name, and that the C# text generated from such tables is right.
 * The checking tests load assemblies from a scratch folder, list the registrations and pass both
 * to CheckInternalCalls, first as they are and then with entries removed or added. The generator
 * tests load no assemblies: they hand small tables to WriteManagedBindings and compare its output
 * or its error text. The scratch folder has to exist before the manager loads, since it holds the
 * copied assemblies and becomes the working directory.
 */
#include "MonoTestSupport.h"

#include "Runtime/Export/BindingTableList.h"
#include "Common/LogCapture.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoInternalCallCheck.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cinttypes>
#include <sstream>

namespace
{
// Names three assemblies although the callers stage just one or two; the load is given what
// GetAvailableAssemblies reports and must still end in kAssembliesLoaded. A failed load is
// recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::vector<MonoImage*> LoadStagedAssemblies(MonoManager& manager)
{
    manager.SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"});
    LogCapture log;
    EXPECT_EQ(manager.ReloadAssemblies(manager.GetAvailableAssemblies()), kAssembliesLoaded);
    return manager.GetScriptImages();
}

// Written in the form the registry uses: namespace, class, two colons, method. The removal test
// depends on this call being registered exactly once.
const char* const kLogWriterCall = "TolvuEngine.TolvuLogWriter::WriteStringToTolvuLog";

// Gives the invented registration a non-null address.
void Nothing()
{
}
}

TEST(InternalCalls, EveryDeclaredCallHasABodyAndEveryBodyAMethod)
{
    // Declared before the manager, so destroyed after it: the manager is gone by the time the
    // folder is left and deleted.
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    data.AddAssembly(StagedManagedPath("Assembly-CSharp.dll"), "Assembly-CSharp.dll");
    ScopedMonoManager manager;
    std::vector<MonoImage*> images = LoadStagedAssemblies(*manager);

    std::vector<InternalCallName> registered = ListInternalCalls(GetAllBindingTables());
    // With an empty list the loops over registrations and duplicates would pass without having
    // checked anything.
    ASSERT_FALSE(registered.empty());
    InternalCallCheck check = CheckInternalCalls(images, registered);
    for (const std::string& name : check.withoutBody)
        ADD_FAILURE() << "no registered body: " << name;
    for (const std::string& name : check.withoutMethod)
        ADD_FAILURE() << "registration names no method: " << name;
    for (const std::string& name : check.duplicates)
        ADD_FAILURE() << "registered twice: " << name;
    // The comparison above goes by name, so a row whose name matches but whose function is null is
    // looked for separately.
    for (const InternalCallName& call : registered)
        EXPECT_NE(call.function, nullptr) << call.name;
}

TEST(InternalCalls, CheckCatchesARemovedAnExtraAndADuplicateEntry)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    ScopedMonoManager manager;
    std::vector<MonoImage*> images = LoadStagedAssemblies(*manager);
    std::vector<InternalCallName> registered = ListInternalCalls(GetAllBindingTables());

    std::vector<InternalCallName> removed = registered;
    removed.erase(std::remove_if(removed.begin(), removed.end(),
                                 [](const InternalCallName& c) { return c.name == kLogWriterCall; }),
                  removed.end());
    // Proves that the name was there once: no match would leave the sizes equal, two matches would
    // make them differ by two. It also proves that registered has at least one entry, which
    // registered[0] below needs.
    ASSERT_EQ(removed.size() + 1, registered.size());
    InternalCallCheck missing = CheckInternalCalls(images, removed);
    EXPECT_EQ(missing.withoutBody, std::vector<std::string>{kLogWriterCall});
    EXPECT_TRUE(missing.withoutMethod.empty());

    std::vector<InternalCallName> extra = registered;
    // Two faults at once, which must be reported apart: the invented name under withoutMethod, the
    // repeated first entry under duplicates. The repeat has a method, so it must not show up as
    // unknown as well.
    extra.push_back({"TolvuEngine.TolvuLogWriter::Vanished", reinterpret_cast<const void*>(&Nothing), "Test"});
    extra.push_back(registered[0]);
    InternalCallCheck unknown = CheckInternalCalls(images, extra);
    EXPECT_EQ(unknown.withoutMethod, std::vector<std::string>{"TolvuEngine.TolvuLogWriter::Vanished"});
    EXPECT_EQ(unknown.duplicates, std::vector<std::string>{registered[0].name});
    EXPECT_TRUE(unknown.withoutBody.empty());
    EXPECT_FALSE(unknown.Passed());
}

TEST(InternalCalls, DeclarationsAreListedWithNestedClassNames)
{
    std::vector<std::string> names = ListInternalCallMethods(TestImage());
    // The order of listing is not part of the check. After sorting, the nested name comes first
    // because '/' sorts before ':'.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TolvuTests.Unbound/Inner::NestedCall", "TolvuTests.Unbound::NotRegistered"}));
    // With nothing registered, both declarations of the test image count as lacking a body.
    InternalCallCheck check = CheckInternalCalls({TestImage()}, {});
    EXPECT_EQ(check.withoutBody.size(), 2u);
}

TEST(InternalCalls, LogWriterPrintsUnchanged)
{
    LogCapture log(true);
    MonoString* text = NewManagedStringFromUtf8("no line break \xce\xa9");
    void* args[] = {text};
    InvokeProbe("Write", 1, args);
    void* none[] = {nullptr};
    // A null string must print nothing: the console below still holds just the first text, with no
    // line break added and the two UTF-8 bytes intact. The count of zero shows that this output
    // does not pass as a log entry.
    InvokeProbe("Write", 1, none);
    EXPECT_EQ(log.Console(), "no line break \xce\xa9");
    EXPECT_EQ(log.Count(), 0u);
}

namespace
{
void Body()
{
}

// A type row applies to the call rows after it, up to the next type row. The timeScale setter
// stands before its getter so that the merge has an order to put right, and Global has no
// namespace so that the output without a namespace block is covered too.
const InternalCallEntry kSample[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Time", "public static partial class Time"),
    TOLVU_INTERNAL_CALL("get_frameCount", "public static extern int frameCount", Body),
    TOLVU_INTERNAL_CALL("GetSomething", "internal static extern float GetSomething(int index)", Body),
    TOLVU_INTERNAL_CALL("set_timeScale", "public static extern float timeScale", Body),
    TOLVU_INTERNAL_CALL("get_timeScale", "public static extern float timeScale", Body),
    TOLVU_BINDING_TYPE("Global", "public partial struct Global"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Move", "static extern void INTERNAL_CALL_Move(ref Global self)", Body),
};
const BindingTable kSampleTable = {"Sample", kSample, sizeof(kSample) / sizeof(kSample[0])};

// Both timeScale rows become one property with get ahead of set, at the place of the first of
// them. The text doubles as a format string: its one conversion takes the 64-bit hash as sixteen
// hex digits padded with zeros, so a literal percent sign added here would have to be doubled.
const char* const kSampleCSharp =
    "// Generated from the binding tables of Runtime/Export; edit those, not this file.\n"
    "using System.Runtime.CompilerServices;\n"
    "\n"
    "namespace TolvuEngine\n"
    "{\n"
    "    public static partial class Time\n"
    "    {\n"
    "        public static extern int frameCount\n"
    "        {\n"
    "            [MethodImpl(MethodImplOptions.InternalCall)] get;\n"
    "        }\n"
    "        [MethodImpl(MethodImplOptions.InternalCall)]\n"
    "        internal static extern float GetSomething(int index);\n"
    "        public static extern float timeScale\n"
    "        {\n"
    "            [MethodImpl(MethodImplOptions.InternalCall)] get;\n"
    "            [MethodImpl(MethodImplOptions.InternalCall)] set;\n"
    "        }\n"
    "    }\n"
    "}\n"
    "\n"
    "public partial struct Global\n"
    "{\n"
    "    [MethodImpl(MethodImplOptions.InternalCall)]\n"
    "    static extern void INTERNAL_CALL_Move(ref Global self);\n"
    "}\n"
    "\n"
    "namespace TolvuEngineInternal\n"
    "{\n"
    "    internal static class InternalCallBindings\n"
    "    {\n"
    "        public const ulong RowsHash = 0x%016" PRIx64 "UL;\n"
    "    }\n"
    "}\n";
}

TEST(InternalCallGenerator, WritesMethodsAndMergedProperties)
{
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(WriteManagedBindings(out, {&kSampleTable}, error)) << error;
    // The hash is computed from the same table, so a change to the sample rows needs no new
    // constant here.
    EXPECT_EQ(out.str(), Format(kSampleCSharp, HashInternalCalls({&kSampleTable})));

    // Unlike the generated text, the list keeps the order of the rows: set_timeScale comes before
    // get_timeScale.
    std::vector<InternalCallName> names = ListInternalCalls({&kSampleTable});
    std::vector<std::string> plain;
    for (const InternalCallName& n : names)
        plain.push_back(n.name);
    EXPECT_EQ(plain, (std::vector<std::string>{"TolvuEngine.Time::get_frameCount", "TolvuEngine.Time::GetSomething",
                                               "TolvuEngine.Time::set_timeScale", "TolvuEngine.Time::get_timeScale",
                                               "Global::INTERNAL_CALL_Move"}));
}

TEST(InternalCallGenerator, RefusesMalformedTables)
{
    struct Case
    {
        std::vector<InternalCallEntry> rows;
        const char* error;
    };
    // Each table breaks one rule, and the text beside it is a part of the message that rule must
    // give. In the last one, both accessors are well formed alone but disagree on the type, int
    // against float.
    const Case cases[] = {
        {{TOLVU_INTERNAL_CALL("Early", "public static extern void Early()", Body)}, "comes before any type row"},
        {{TOLVU_BINDING_TYPE("TolvuEngine.Outer/Inner", "public partial class Inner")}, "nested types"},
        {{TOLVU_BINDING_TYPE("TolvuEngine.Time", "public partial class Tim")}, "must end with its name"},
        {{TOLVU_BINDING_TYPE("TolvuEngine.Time", "public partial class Time"),
          TOLVU_INTERNAL_CALL("get_frameCount", "public static extern int frames", Body)},
         "does not match"},
        {{TOLVU_BINDING_TYPE("TolvuEngine.Time", "public partial class Time"),
          TOLVU_INTERNAL_CALL("get_scale", "public static extern int scale", Body),
          TOLVU_INTERNAL_CALL("set_scale", "public static extern float scale", Body)},
         "different declarations"},
    };
    for (const Case& c : cases)
    {
        // The table borrows the rows from the case, which outlives it.
        BindingTable table = {"Broken", c.rows.data(), c.rows.size()};
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(WriteManagedBindings(out, {&table}, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this tests that the message begins with the table's name.
        EXPECT_EQ(error.rfind("Broken: ", 0), 0u) << error;
    }
}
