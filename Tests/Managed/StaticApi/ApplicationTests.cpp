// Application, Random, PlayerPrefs, SystemInfo and Profiler as scripts see them.
#include "StaticApiSupport.h"

#include "Host/HostUserDefaults.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Input/InputManagerFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// The string belongs to Mono's garbage collector, so nothing here frees it; tests put it in an
// argument array and make the call soon after.
MonoString* S(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

// A public static member of the scripting API whose parameters have these type names.
MonoMethod* Overload(const char* className, const char* method, std::initializer_list<const char*> types)
{
    // Counting parameters would not be enough: CanStreamedLevelBeLoaded, for example, takes either
    // one string or one int, and both forms count as one. The type names tell them apart.
    return MethodWithParameters(mono_class_from_name(EngineImage(), "TolvuEngine", className), method, types);
}

// The accessor goes in by its full method name, such as get_dataPath, because the lookup is for a
// method without parameters and not for a property.
std::string GetString(const char* className, const char* property)
{
    return ToStd(Call(EngineMethod(className, property, 0)).result);
}

// The tests need an input manager, which Quit and CancelQuit act on, and a BuildSettings object in
// the global manager table, which holds the levels the script calls look up. The fixture makes
// that object anew for each test and destroys it afterwards, so no test sees another's level list.
class ScriptApplication : public ::testing::Test
{
protected:
    ScopedInputManager input;
    BuildSettings* build = nullptr;

    void SetUp() override
    {
        build = static_cast<BuildSettings*>(Object::CreateByClassID(BuildSettings::GetClassIDStatic()));
        // The position in this list is the level's index: Menu is 0 and Game is 1. One path has a
        // subfolder and the other has none, so a name lookup must cope with whatever folders come
        // before the file name.
        build->levels = {"Assets/Scenes/Menu.scene", "Assets/Game.scene"};
        // The list is complete before Awake runs and before the object goes into the table, so no
        // lookup can find it half filled.
        build->Awake(0);
        GetGlobalManagerTable().m_Managers[kBuildSettingsIndex] = build;
    }
    void TearDown() override { DestroySingleObject(build); }
};
} // namespace

TEST_F(ScriptApplication, LevelsByIndexAndByNameWithTheirErrors)
{
    EXPECT_EQ(CallValue<int>(EngineMethod("Application", "get_levelCount", 0)), 2);
    // A level answers to its file name without folder or extension, whatever the letter case:
    // "menu" and "MENU" both find Assets/Scenes/Menu.scene, while "Menu.scene", with the extension
    // left on, finds nothing.
    struct
    {
        const char* name;
        bool loadable;
    } names[] = {{"menu", true}, {"MENU", true}, {"Game", true}, {"Menu.scene", false}, {"Nope", false}};
    for (const auto& c : names)
    {
        void* args[] = {S(c.name)};
        EXPECT_EQ(CallValue<bool>(Overload("Application", "CanStreamedLevelBeLoaded", {"System.String"}), args), c.loadable)
            << c.name;
        // The name form of the progress call answers 1 even for "Nope", where the index form below
        // answers 0 for a level outside the list. Folding the two forms into one would lose this
        // difference.
        EXPECT_EQ(CallValue<float>(Overload("Application", "GetStreamProgressForLevel", {"System.String"}), args), 1.0f);
    }
    // With two levels, 0 and 1 are valid, and -1 and 2 lie just outside either end.
    for (int index : {-1, 0, 1, 2})
    {
        void* args[] = {&index};
        bool valid = index == 0 || index == 1;
        EXPECT_EQ(CallValue<bool>(Overload("Application", "CanStreamedLevelBeLoaded", {"System.Int32"}), args), valid);
        EXPECT_EQ(CallValue<float>(Overload("Application", "GetStreamProgressForLevel", {"System.Int32"}), args),
                  valid ? 1.0f : 0.0f);
    }

    // No level file is there: every form logs the level error and answers null.
    const std::string tail = " couldn't be loaded because it has not been added to the build settings.\n"
                             "To add a level to the build settings use the menu File->Build Settings...";
    // The index field counts only when name is null. In a named row the number in the expected
    // text comes from the lookup: "Game" gives 1 although its index field says 0, and "Nope" gives
    // -1. The name is quoted as the script wrote it, so "menu" stays in lower case. A load by
    // index leaves the quotes empty.
    struct
    {
        const char* method;
        const char* type;
        const char* name; // null: by index
        int index;
        const char* expected;
    } loads[] = {
        {"LoadLevelAsync", "System.String", "Nope", 0, "Level 'Nope' (-1)"},
        {"LoadLevelAsync", "System.Int32", nullptr, 2, "Level '' (2)"},
        {"LoadLevelAdditiveAsync", "System.String", "menu", 0, "Level 'menu' (0)"},
        {"LoadLevel", "System.Int32", nullptr, 1, "Level '' (1)"},
        {"LoadLevelAdditive", "System.String", "Game", 0, "Level 'Game' (1)"},
    };
    for (const auto& c : loads)
    {
        // A fresh capture for each row keeps the expected count at one.
        LogCapture log;
        int index = c.index;
        // Mono's invoke takes a reference type as the object itself and a value type as the
        // address of the value. So the string goes in directly, and the index as the address of a
        // local copy that is not const.
        void* args[] = {c.name ? static_cast<void*>(S(c.name)) : static_cast<void*>(&index)};
        CallResult r = Call(Overload("Application", c.method, {c.type}), args);
        EXPECT_FALSE(r.threw) << r.message;
        EXPECT_EQ(r.result, nullptr) << c.method;
        // This has to stop the test on failure, because the next check reads the first entry.
        ASSERT_EQ(log.Count(), 1u) << c.method;
        EXPECT_EQ(log.Entries()[0].message, c.expected + tail) << c.method;
    }
    // A load that failed must not leave an operation pending, not even one of the asynchronous
    // forms.
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Application", "get_isLoadingLevel", 0)));
}

TEST_F(ScriptApplication, QuitCancelAndTheFixedAnswers)
{
    // Quit raises a request on the input manager and returns, which is why the test goes on
    // running and CancelQuit can still withdraw the request.
    Call(EngineMethod("Application", "Quit", 0));
    EXPECT_TRUE(input->ShouldQuit());
    Call(EngineMethod("Application", "CancelQuit", 0));
    EXPECT_FALSE(input->ShouldQuit());

    int rate = 15;
    void* rateArgs[] = {&rate};
    Call(EngineMethod("Application", "set_targetFrameRate", 1), rateArgs);
    EXPECT_EQ(CallValue<int>(EngineMethod("Application", "get_targetFrameRate", 0)), 15);
    // The native getter is read as well: a rate kept on the script side alone would pass the check
    // above and fail here.
    EXPECT_EQ(GetTargetFrameRate(), 15);

    EXPECT_TRUE(CallValue<bool>(EngineMethod("Application", "get_isPlayer", 0)));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Application", "get_isEditor", 0)));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Application", "get_isWebPlayer", 0)));
    EXPECT_TRUE(CallValue<bool>(EngineMethod("Application", "get_isPlaying", 0)));
    EXPECT_EQ(CallValue<int>(EngineMethod("Application", "get_platform", 0)), 8);
    EXPECT_EQ(CallValue<int>(EngineMethod("Application", "get_systemLanguage", 0)), 40);
    EXPECT_EQ(CallValue<int>(EngineMethod("Application", "get_streamedBytes", 0)), 0);
    EXPECT_EQ(GetString("Application", "get_tolvuVersion"), "3.3.0f4");
    void* versionArgs[] = {S("3.3.0f4")};
    // The expected number comes from the native parser and not from a literal, so the script call
    // and the engine must agree on how a version turns into a number.
    EXPECT_EQ(CallValue<int>(EngineMethod("Application", "GetNumericTolvuVersion", 1), versionArgs),
              int(VersionStringToNumber("3.3.0f4")));
    EXPECT_EQ(GetString("Application", "get_dataPath"), GetApplicationBundlePath() + "/Data");
    EXPECT_EQ(GetString("Application", "get_srcValue"), "");
    EXPECT_EQ(GetString("Application", "get_webSecurityHostUrl"), "");

    // A null object is ignored; a kept object's ID joins the set.
    void* nullArgs[] = {nullptr};
    EXPECT_FALSE(Call(EngineMethod("Application", "DontDestroyOnLoad", 1), nullArgs).threw);

    // The capture starts here so that the calls above cannot add to the count of four below: two
    // from ExternalEval, one from ExternalCall and one from CommitSuicide with kind 1.
    LogCapture log;
    void* evalArgs[] = {S("alert(1)")};
    // ExternalEval closes the script text with a semicolon when it has none: alert(1) is logged as
    // alert(1); while done(); stays as it is.
    Call(EngineMethod("Application", "ExternalEval", 1), evalArgs);
    void* endedArgs[] = {S("done();")};
    Call(EngineMethod("Application", "ExternalEval", 1), endedArgs);
    // An object array of length zero means a call without arguments, which is logged as f(); with
    // empty parentheses.
    MonoArray* none = mono_array_new(mono_domain_get(), mono_get_object_class(), 0);
    void* callArgs[] = {S("f"), none};
    Call(EngineMethod("Application", "ExternalCall", 2), callArgs);
    // The argument array holds the address of kind, so assigning 1 below changes what the second
    // call passes. Kind 7 returns without a message and kind 1 logs one and returns, so both can
    // run in this process.
    int kind = 7;
    void* suicideArgs[] = {&kind};
    Call(EngineMethod("Application", "CommitSuicide", 1), suicideArgs);
    kind = 1;
    Call(EngineMethod("Application", "CommitSuicide", 1), suicideArgs);
    ASSERT_EQ(log.Count(), 4u);
    EXPECT_EQ(log.Entries()[0].message, "External Call: alert(1);");
    EXPECT_EQ(log.Entries()[1].message, "External Call: done();");
    EXPECT_EQ(log.Entries()[2].message, "External Call: f();");
    EXPECT_EQ(log.Entries()[3].message, "Intentionally caused fatal error");
    // Type 0 is also what the log handler test below receives for an ErrorString message.
    EXPECT_EQ(log.Entries()[3].logType, 0);
}

// Each ending kind in its own process (a death test re-runs this program for it).
TEST(ScriptApplicationDeathTest, CommitSuicideEndsTheProcessByKind)
{
    // The threadsafe style starts the child as a new run of the program. A bare fork copies just
    // the calling thread, which is unreliable once the process has others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto suicide = [](int kind) {
        void* args[] = {&kind};
        Call(EngineMethod("Application", "CommitSuicide", 1), args);
        // If the call comes back, the child ends here with code 0, which KilledBySignal rejects
        // for kinds 0 and 2.
        exit(0);
    };
    EXPECT_EXIT(suicide(0), testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(suicide(2), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(suicide(3), testing::ExitedWithCode(0), "");
}

namespace
{
// The handler's record is reached through static script methods and outlives a single test. Reset
// gives each test a fresh start, which the absolute call counts rely on, and Unregister keeps the
// messages of later tests away from the handler.
class ScriptLogCallback : public ::testing::Test
{
protected:
    void SetUp() override { Call(HelperMethod("LogHandlers", "Reset", 0)); }
    void TearDown() override { Call(HelperMethod("LogHandlers", "Unregister", 0)); }
    static std::string Seen() { return ToStd(Call(HelperMethod("LogHandlers", "Seen", 0)).result); }
    static int Calls() { return CallValue<int>(HelperMethod("LogHandlers", "Calls", 0)); }
};
} // namespace

TEST_F(ScriptLogCallback, EveryMessageReachesTheHandlerWithItsType)
{
    Call(HelperMethod("LogHandlers", "Register", 0));
    // The messages start in native code and reach the script handler through the engine's
    // callback. The handler records each as type|message|, with 0 for an error, 3 for a plain log
    // and 2 for a warning.
    ErrorString("first error");
    LogString("a log line");
    WarningString("a warning");
    std::string seen = Seen();
    // Searching for a part of the record leaves whatever follows the second bar unchecked.
    EXPECT_NE(seen.find("0|first error|"), std::string::npos) << seen;
    EXPECT_NE(seen.find("3|a log line|"), std::string::npos) << seen;
    EXPECT_NE(seen.find("2|a warning|"), std::string::npos) << seen;
    EXPECT_EQ(Calls(), 3);

    // Other threads' messages reach only the threaded form.
    std::thread([] { LogString("from a worker"); }).join();
    // The join has already seen the worker's log call finish, so a missing message was withheld
    // and is not merely late.
    EXPECT_EQ(Seen().find("from a worker"), std::string::npos);

    Call(HelperMethod("LogHandlers", "RegisterThreaded", 0));
    std::thread([] { LogString("from a worker"); }).join();
    EXPECT_NE(Seen().find("3|from a worker|"), std::string::npos);
    // The threaded handler runs on the thread that logged the message; it is not handed over to
    // the main thread first.
    EXPECT_NE(CallValue<int>(HelperMethod("LogHandlers", "LastThread", 0)),
              CallValue<int>(HelperMethod("LogHandlers", "MainThread", 0)));

    // Registering null removes the engine's callback.
    Call(HelperMethod("LogHandlers", "Unregister", 0));
    EXPECT_EQ(GetLogCallback(), nullptr);
    // The baseline is taken after unregistering, so the handler's count must stand still from here
    // on.
    int before = Calls();
    LogString("after");
    EXPECT_EQ(Calls(), before);
}

TEST_F(ScriptLogCallback, AThrowingHandlerIsLoggedOnceAndNotReentered)
{
    // The capture is asked for console text too, because that is where the handler's own failure
    // is reported.
    LogCapture console(true);
    Call(HelperMethod("LogHandlers", "RegisterThrowing", 0));
    LogString("trigger");
    // The report of the exception is itself a message. Passing it to the handler would make it
    // throw again, and so on without end. One call at a depth of one shows that the report goes
    // round the handler.
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(CallValue<int>(HelperMethod("LogHandlers", "MaxDepth", 0)), 1);
    std::string printed = console.Console();
    const std::string line = "The script log handler threw: System.InvalidOperationException: handler failed";
    size_t first = printed.find(line);
    EXPECT_NE(first, std::string::npos) << printed;
    // Starting at first + 1 skips the match already found. Had the first search failed, npos + 1
    // wraps to 0 and the whole text is scanned.
    EXPECT_EQ(printed.find("The script log handler threw", first + 1), std::string::npos) << printed;
}

namespace
{
// Python model of the generator (single-precision steps rounded as the engine's are):
//   seed s: x=s, y=x*1812433253+1, z=y*1812433253+1, w=z*1812433253+1 (mod 2^32)
//   next: t=x^(x<<11); x,y,z=y,z,w; w=w^(w>>19)^t^(t>>8)
//   unit: f32(next & 0x7FFFFF) * f32(0x34000001); range(a,b): (1-u)*b + u*a
//   seed 12345 -> values 0x3f163bd9 0x3f66499a 0x3f0852ff; Range(-2.5, 7) 0x3fb663b9
//   0xbfc5dd9b 0x3ff875c5; Range(-3, 3) x5 then Range(10, 0) x3: -3 -1 2 1 0 9 1 10.
void Seed(int seed)
{
    // One generator serves the script calls and GetScriptRandom alike, and it keeps its state
    // between tests. A test that expects given numbers has to seed it first.
    void* args[] = {&seed};
    Call(EngineMethod("Random", "set_seed", 1), args);
}

// The golden values are compared by bit pattern, so a rounding difference in the last bit shows up
// as such. Copying the bytes is the well-defined way to read them.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The float form is reached through a helper script method, while the integer form below is picked
// from the overloads by its type names.
float RangeF(float a, float b)
{
    void* args[] = {&a, &b};
    return CallValue<float>(HelperMethod("RandomProbe", "Range", 2), args);
}

int RangeI(int a, int b)
{
    void* args[] = {&a, &b};
    return CallValue<int>(Overload("Random", "Range", {"System.Int32", "System.Int32"}), args);
}
} // namespace

TEST(ScriptRandom, GoldenSequencesFromAFixedSeed)
{
    Seed(0);
    EXPECT_EQ(CallValue<int>(EngineMethod("Random", "get_seed", 0)), 0);
    // From seed 0 the chain gives y = 0 * 1812433253 + 1 = 1, and z = 1 * 1812433253 + 1 =
    // 1812433254.
    EXPECT_EQ(GetScriptRandom().y, 1u);
    EXPECT_EQ(GetScriptRandom().z, 1812433254u);
    EXPECT_EQ(GetScriptRandom().w, 1900727103u);
    CallValue<float>(EngineMethod("Random", "get_value", 0));
    // The seed getter reads the first state word and not the number last set. One draw moves y
    // into x, so seed 0 reads back as 1.
    EXPECT_EQ(CallValue<int>(EngineMethod("Random", "get_seed", 0)), 1);

    Seed(12345);
    for (uint32_t expected : {0x3f163bd9u, 0x3f66499au, 0x3f0852ffu})
        EXPECT_EQ(Bits(CallValue<float>(EngineMethod("Random", "get_value", 0))), expected);
    // Seeding again replays the same unit values. The first, 0x3f163bd9, is about 0.58685, and
    // Range weights its first bound by it: 0.41315 * 7 + 0.58685 * -2.5 is about 1.4249, which is
    // 0x3fb663b9. Swapping the weights would still stay in range but break every recorded
    // sequence.
    Seed(12345);
    for (uint32_t expected : {0x3fb663b9u, 0xbfc5dd9bu, 0x3ff875c5u})
        EXPECT_EQ(Bits(RangeF(-2.5f, 7.0f)), expected);
    Seed(12345);
    for (int expected : {-3, -1, 2, 1, 0})
        EXPECT_EQ(RangeI(-3, 3), expected);
    // Reversed bounds are accepted, and the first one can still come up, as 10 does here and -3
    // does above. There is no new seed, so these draws continue the stream after the five before
    // them and depend on that number.
    for (int expected : {9, 1, 10})
        EXPECT_EQ(RangeI(10, 0), expected);

    // Equal integer bounds draw nothing; equal float bounds draw one word.
    Seed(5);
    // This is a copy and not a reference, so it keeps the state from before the calls.
    XorshiftRandom before = GetScriptRandom();
    EXPECT_EQ(RangeI(5, 5), 5);
    EXPECT_EQ(std::memcmp(&before, &GetScriptRandom(), sizeof before), 0);
    // With both bounds at 2 the blend gives 2 whatever the unit value is, so the result alone
    // cannot show the draw; the changed state does.
    EXPECT_EQ(RangeF(2.0f, 2.0f), 2.0f);
    EXPECT_NE(std::memcmp(&before, &GetScriptRandom(), sizeof before), 0);

    // The unit float reaches both ends: low 23 bits 0 and 0x7FFFFF.
    XorshiftRandom& r = GetScriptRandom();
    // The reference leads to the live generator, so these assignments also change what scripts
    // would draw next. A state of zeros stays at zero, since shifting and combining zeros gives
    // zero again.
    r = XorshiftRandom{0, 0, 0, 0};
    EXPECT_EQ(RandomUnitFloat(r), 0.0f);
    // With x = y = z = 0, the next word is w ^ (w >> 19); w = 0x7FFFFF gives 0x7FFFFF ^ 0xF.
    r = XorshiftRandom{0, 0, 0, 0x7FFFF0u};
    // 0x7FFFF0 >> 19 is 0xF, which fills the four clear low bits and gives 0x7FFFFF, the largest
    // value of 23 bits.
    EXPECT_EQ(RandomNext(r) & 0x7FFFFFu, 0x7FFFF0u ^ (0x7FFFF0u >> 19));
    // The factor lies one float step above 2^-23, so 8388607 times it rounds to exactly 1. With
    // 2^-23 itself the top value would stay just below 1.
    EXPECT_EQ(float(0x7FFFFF) * 1.1920930e-7f, 1.0f);
}

TEST(ScriptRandom, DrawsStayInRangeAndRepeatFromTheSameSeed)
{
    // Both runs make the same calls in the same order on one stream, so equal seeds must give
    // equal lists. Each pass adds six numbers, 12000 in a full run.
    auto sequence = [] {
        std::vector<float> out;
        for (int i = 0; i < 2000; ++i)
        {
            Vector3f inside = CallValue<Vector3f>(HelperMethod("RandomProbe", "InsideUnitSphere", 0));
            Vector3f on = CallValue<Vector3f>(HelperMethod("RandomProbe", "OnUnitSphere", 0));
            Vector2f circle = CallValue<Vector2f>(HelperMethod("RandomProbe", "InsideUnitCircle", 0));
            Quaternionf q = CallValue<Quaternionf>(HelperMethod("RandomProbe", "Rotation", 0));
            int i10 = RangeI(0, 10);
            float f = RangeF(-1.0f, 1.0f);
            // The slack of 1e-5 allows for float rounding on points at the surface.
            EXPECT_LE(SqrMagnitude(inside), 1.0f + 1e-5f);
            EXPECT_NEAR(Magnitude(on), 1.0f, 1e-5f);
            EXPECT_LE(circle.x * circle.x + circle.y * circle.y, 1.0f + 1e-5f);
            // A quaternion and its negative describe the same rotation; the generator settles on
            // the one whose w is not negative.
            EXPECT_GE(q.w, 0.0f);
            EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
            // The integer range leaves out its upper bound. The float range below may reach both
            // of its bounds, because the unit value covers 0 and 1 themselves.
            EXPECT_TRUE(i10 >= 0 && i10 < 10) << i10;
            EXPECT_TRUE(f >= -1.0f && f <= 1.0f) << f;
            out.insert(out.end(), {inside.x, on.z, circle.y, q.w, float(i10), f});
            // Stopping at the first bad pass avoids up to 2000 repeats of the message. The failure
            // stays recorded, so the second run then stops after one pass, and the final
            // comparison says nothing about seeding.
            if (HasFailure())
                break;
        }
        return out;
    };
    Seed(99);
    std::vector<float> first = sequence();
    Seed(99);
    std::vector<float> second = sequence();
    EXPECT_EQ(first, second);
}

namespace
{
class ScriptPlayerPrefs : public ::testing::Test
{
protected:
    // The order of the members matters: the folder is declared first, so its path exists when the
    // environment variable is set from it. The reset comes after both, so that preferences loaded
    // under an earlier home are dropped before the first call.
    ScriptPlayerPrefs() : m_Home("TOLVU_HOME", m_Folder.Path().c_str()) { HostResetStandardUserDefaults(); }
    // This runs before the members are destroyed, so the store is dropped while the variable and
    // the folder are still in place.
    ~ScriptPlayerPrefs() override { HostResetStandardUserDefaults(); }
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Home;

    static void SetInt(const char* key, int value)
    {
        void* args[] = {key ? S(key) : nullptr, &value};
        EXPECT_FALSE(Call(EngineMethod("PlayerPrefs", "SetInt", 2), args).threw);
    }
    static std::string GetStringOf(const char* key)
    {
        void* args[] = {key ? S(key) : nullptr};
        return ToStd(Call(Overload("PlayerPrefs", "GetString", {"System.String"}), args).result);
    }
    static bool Has(const char* key)
    {
        void* args[] = {S(key)};
        return CallValue<bool>(EngineMethod("PlayerPrefs", "HasKey", 1), args);
    }
};
} // namespace

TEST_F(ScriptPlayerPrefs, ValuesRoundTripAndSurviveARestartOnceSaved)
{
    SetInt("lives", 7);
    EXPECT_TRUE(Has("lives"));
    // A number can be read back as text, here 7 as "7". The other checks use this to look at
    // integers through the string getter.
    EXPECT_EQ(GetStringOf("lives"), "7");

    float f = 2.5f;
    void* floatArgs[] = {S("speed"), &f};
    Call(EngineMethod("PlayerPrefs", "SetFloat", 2), floatArgs);
    void* getFloatArgs[] = {S("speed")};
    EXPECT_EQ(CallValue<float>(Overload("PlayerPrefs", "GetFloat", {"System.String"}), getFloatArgs), 2.5f);
    void* stringArgs[] = {S("name"), S("Ada")};
    Call(EngineMethod("PlayerPrefs", "SetString", 2), stringArgs);
    EXPECT_EQ(GetStringOf("name"), "Ada");

    // Missing keys: the defaults; a null key is the empty key.
    int fallback = 42;
    void* missingArgs[] = {S("missing"), &fallback};
    EXPECT_EQ(CallValue<int>(Overload("PlayerPrefs", "GetInt", {"System.String", "System.Int32"}), missingArgs), 42);
    void* oneArg[] = {S("missing")};
    // Without a fallback argument a missing integer reads as 0.
    EXPECT_EQ(CallValue<int>(Overload("PlayerPrefs", "GetInt", {"System.String"}), oneArg), 0);
    EXPECT_EQ(GetStringOf("missing"), "");
    SetInt(nullptr, 3);
    EXPECT_EQ(GetStringOf(""), "3");

    void* deleteArgs[] = {S("name")};
    // The key goes before Save, so the saved copy must lack it too; the check after the restart
    // depends on this order.
    Call(EngineMethod("PlayerPrefs", "DeleteKey", 1), deleteArgs);
    EXPECT_FALSE(Has("name"));

    Call(EngineMethod("PlayerPrefs", "Save", 0));
    HostResetStandardUserDefaults(); // the process ends and a new one starts
    // With the copy in memory gone, this value has to come from what Save wrote under the
    // temporary home.
    EXPECT_EQ(GetStringOf("lives"), "7");
    EXPECT_FALSE(Has("name"));

    Call(EngineMethod("PlayerPrefs", "DeleteAll", 0));
    EXPECT_FALSE(Has("lives"));
    EXPECT_FALSE(Has("speed"));
}

namespace
{
// TestCaps copies this switch into its record on each call, so a test can turn render textures off
// between two queries.
bool g_RenderTextures = true;
const ScriptGraphicsCaps& TestCaps()
{
    // The record is static so that the returned reference stays valid after the call. Its fields
    // are filled in again each time, which is how a changed switch takes effect.
    static ScriptGraphicsCaps caps;
    caps.rendererString = "OpenGLES";
    caps.vendorString = "POWERVR";
    caps.rendererVersion = "MBXlite";
    caps.supportsShadows = true;
    caps.imageEffectLevel = 1;
    caps.supportsRenderTextureFormat[0] = caps.supportsRenderTextureFormat[1] = true;
    caps.renderTexturesEnabled = g_RenderTextures;
    return caps;
}
} // namespace

TEST(ScriptSystemInfo, DeviceAnswersAndTheRenderTextureSwitch)
{
    EXPECT_EQ(GetString("SystemInfo", "get_operatingSystem"), GetSystemName() + " " + GetSystemVersion());
    EXPECT_EQ(GetString("SystemInfo", "get_processorType"), "ARMv6");
    EXPECT_EQ(CallValue<int>(EngineMethod("SystemInfo", "get_processorCount", 0)), 1);
    EXPECT_EQ(CallValue<int>(EngineMethod("SystemInfo", "get_systemMemorySize", 0)), 90);
    EXPECT_EQ(CallValue<int>(EngineMethod("SystemInfo", "get_graphicsPixelFillrate", 0)), -1);

    // The graphics device's record as this phone's device fills it; no device, so no
    // render textures.
    GraphicsCaps& device = GetGraphicsCaps();
    // The device record is shared by the whole process, so the test works on it in place and puts
    // this copy back when done.
    const GraphicsCaps saved = device;
    device.deviceName = "OpenGLES";
    device.vendor = "POWERVR";
    device.deviceVersion = "MBXlite";
    device.videoMemoryMB = 24.9f;
    device.shaderLevel = 6;
    device.rendererID = 3;
    device.vendorID = 4;
    device.supportsRenderTextureFormat[0] = device.supportsRenderTextureFormat[1] = true;
    EXPECT_EQ(CallValue<int>(EngineMethod("SystemInfo", "get_graphicsMemorySize", 0)), 24); // truncated
    EXPECT_EQ(CallValue<int>(EngineMethod("SystemInfo", "get_graphicsShaderLevel", 0)), 6);
    EXPECT_EQ(CallValue<int>(EngineMethod("SystemInfo", "get_graphicsDeviceID", 0)), 3);
    EXPECT_EQ(CallValue<int>(EngineMethod("SystemInfo", "get_graphicsDeviceVendorID", 0)), 4);
    EXPECT_EQ(GetString("SystemInfo", "get_graphicsDeviceName"), "OpenGLES");
    EXPECT_EQ(GetString("SystemInfo", "get_graphicsDeviceVendor"), "POWERVR");
    EXPECT_EQ(GetString("SystemInfo", "get_graphicsDeviceVersion"), "MBXlite");
    EXPECT_FALSE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsRenderTextures", 0)));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsShadows", 0)));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsVertexPrograms", 0)));
    int format = 0;
    void* formatArgs[] = {&format};
    // Format 0 is marked as supported in the record, yet the answer is no, because unusable render
    // textures overrule the flags of single formats.
    EXPECT_FALSE(CallValue<bool>(EngineMethod("SystemInfo", "SupportsRenderTextureFormat", 1), formatArgs));
    device = saved;

    // With render textures usable, the flags combine as the device's record gives them.
    SetScriptGraphicsCapsSource(&TestCaps);
    auto formats = [] {
        std::vector<bool> answers;
        // The list has the two supported formats, three unsupported ones and -1, a value outside
        // the table that has to be refused.
        for (int format : {0, 1, 2, 3, 4, -1})
        {
            void* args[] = {&format};
            answers.push_back(CallValue<bool>(EngineMethod("SystemInfo", "SupportsRenderTextureFormat", 1), args));
        }
        return answers;
    };
    EXPECT_TRUE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsShadows", 0)));
    EXPECT_TRUE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsImageEffects", 0)));
    EXPECT_EQ(formats(), (std::vector<bool>{true, true, false, false, false, false}));
    // A script names the formats by the enumeration.
    EXPECT_EQ(ToStd(Call(HelperMethod("ScriptForms", "RenderTextureFormats", 0)).result), "1100");
    // Shadows and the image effect level stay set in the record. Their answers still turn false,
    // because both depend on render textures being usable.
    g_RenderTextures = false;
    EXPECT_FALSE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsRenderTextures", 0)));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsImageEffects", 0)));
    EXPECT_FALSE(CallValue<bool>(EngineMethod("SystemInfo", "get_supportsShadows", 0)));
    EXPECT_EQ(formats(), (std::vector<bool>(6, false)));
    // Both the source and the switch outlive this test, so they are put back for whichever test
    // runs next.
    SetScriptGraphicsCapsSource(nullptr);
    g_RenderTextures = true;
}

TEST(ScriptProfiler, AnswersOffAndItsSettersOnlyLog)
{
    LogCapture log;
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Profiler", "get_supported", 0)));
    void* setArgs[] = {S("profile.log")};
    Call(EngineMethod("Profiler", "set_logFile", 1), setArgs);
    CallResult file = Call(EngineMethod("Profiler", "get_logFile", 0));
    EXPECT_FALSE(file.threw);
    EXPECT_EQ(file.result, nullptr); // null, not the empty string
    bool on = true;
    void* enableArgs[] = {&on};
    Call(EngineMethod("Profiler", "set_enabled", 1), enableArgs);
    // The second identical call is deliberate: each setter call logs again, which with set_logFile
    // makes the three messages counted below.
    Call(EngineMethod("Profiler", "set_enabled", 1), enableArgs);
    // The setter was given true twice, and the profiler still reads as disabled.
    EXPECT_FALSE(CallValue<bool>(EngineMethod("Profiler", "get_enabled", 0)));
    EXPECT_EQ(log.CountContaining("Profiler is not supported in this build"), 3u);
    EXPECT_EQ(CallValue<uint32_t>(EngineMethod("Profiler", "get_usedHeapSize", 0)), 0u);
}
