// Screen for scripts over the device's screen manager (320 x 480): sizes by orientation,
// requests applied at the end of the frame, the constant cursor and full-screen answers, and
// the autorotation bits.
#include "GraphicsScriptSupport.h"

#include "Common/LogCapture.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// The device screen, remembering what each applied resolution asked for.
class RecordingScreen : public ScreenManagerIPhone
{
public:
    // One request exactly as it reached the screen, before the base class acts on it.
    struct Applied
    {
        int width, height;
        bool fullScreen;
        int refreshRate;
    };

    // Records first and then forwards to the real implementation, so sizes and orientation still
    // change as they do on the device. Leaving out the forward would turn the recorder into a stub
    // and break the tests that read the new size.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        applied.push_back({width, height, fullScreen, refreshRate});
        return ScreenManagerIPhone::SetResolutionImmediate(width, height, fullScreen, refreshRate);
    }

    // Kept in call order. An empty list means that no request has been applied yet, which is how
    // tests tell a deferred or ignored request from an immediate one.
    std::vector<Applied> applied;
};

// Mirrors the memory of the managed Resolution value, since Unboxed reads the boxed bytes through
// this type. Field order and size must stay in step with the managed side; the fourth word is
// expected to be 0.
struct ManagedResolutionRecord
{
    int width, height, refreshRate, reserved;
};

// Gives each test a fresh RecordingScreen installed as the global screen manager, so it starts in
// orientation 1 at 320 x 480 with nothing applied. Probes run by name: a bare name such as "width"
// reads, and a form such as "orientation=3" writes. Tests then compare the script's answer with
// what the recorder received.
class ScriptedScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Screen = new RecordingScreen();
        SetScreenManager(m_Screen);
    }

    // The fixture never deletes the screen itself, so m_Screen must not be used after this call.
    void TearDown() override { ReleaseScreenManager(); }

    MonoObject* Run(const char* name)
    {
        void* args[] = {NewManagedStringFromUtf8(name)};
        MonoObject* thrown = nullptr;
        MonoObject* result = CallProbe("RunScreen", 1, args, &thrown);
        EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }

    int Int(const char* name) { return Unboxed<int>(Run(name)); }
    // Managed booleans unbox as MonoBoolean and not as C++ bool, so the value is compared with 0
    // to convert it.
    bool Bool(const char* name) { return Unboxed<MonoBoolean>(Run(name)) != 0; }

    RecordingScreen* m_Screen = nullptr;
};

// Each case names the internal calls it goes through; together they cover all of Screen's.
const std::vector<std::vector<const char*>> kScreenCalls = {
    {"Screen::get_width"},
    {"Screen::get_height"},
    {"Screen::Internal_GetSize"},
    {"Screen::get_currentResolution"},
    {"Screen::get_resolutions"},
    {"Screen::SetResolution"},
    {"Screen::get_fullScreen", "Screen::set_fullScreen"},
    {"Screen::get_showCursor", "Screen::set_showCursor"},
    {"Screen::get_lockCursor", "Screen::set_lockCursor"},
    {"Screen::get_orientation", "Screen::set_orientation"},
    {"Screen::get_autorotateToPortrait", "Screen::set_autorotateToPortrait"},
    {"Screen::get_autorotateToPortraitUpsideDown", "Screen::set_autorotateToPortraitUpsideDown"},
    {"Screen::get_autorotateToLandscapeLeft", "Screen::set_autorotateToLandscapeLeft"},
    {"Screen::get_autorotateToLandscapeRight", "Screen::set_autorotateToLandscapeRight"},
};
} // namespace

TEST_F(ScriptedScreen, TheTestsCoverEveryRegisteredCallOfScreen)
{
    std::map<std::string, int> perClass = ExpectCasesCoverTheRegisteredCalls({"TolvuEngine.Screen"}, kScreenCalls);
    // The table has 6 single calls and 8 getter and setter pairs: 6 + 16 = 22. A newly registered
    // call needs both an entry there and a new total here.
    EXPECT_EQ(perClass["TolvuEngine.Screen"], 22);
}

TEST_F(ScriptedScreen, WidthAndHeightSwapAtOnceWithTheOrientation)
{
    EXPECT_EQ(Int("orientation"), 1);
    EXPECT_EQ(Int("width"), 320);
    EXPECT_EQ(Int("height"), 480);
    // The layout's read of both: the width in the low 32 bits, the height in the high.
    EXPECT_EQ(Unboxed<int64_t>(Run("size")), 320 + (int64_t(480) << 32));
    Run("orientation=3");
    EXPECT_EQ(Int("orientation"), 3);
    EXPECT_EQ(Int("width"), 480);
    EXPECT_EQ(Int("height"), 320);
    // The cast comes before the shift because shifting a 32-bit int by 32 is undefined. The two
    // sides have traded places: 480 is now in the low half and 320 in the high half.
    EXPECT_EQ(Unboxed<int64_t>(Run("size")), 480 + (int64_t(320) << 32));
    // Applied at once: full screen, 60 Hz, the new sides.
    ASSERT_EQ(m_Screen->applied.size(), 1u);
    EXPECT_EQ(m_Screen->applied[0].width, 480);
    EXPECT_EQ(m_Screen->applied[0].height, 320);
    EXPECT_TRUE(m_Screen->applied[0].fullScreen);
    EXPECT_EQ(m_Screen->applied[0].refreshRate, 60);
}

TEST_F(ScriptedScreen, OrientationsOutsideZeroToFourAreIgnoredAndZeroIsLandscape)
{
    // The nearest values outside each end of the accepted range.
    for (const char* ignored : {"orientation=5", "orientation=-1"})
    {
        SCOPED_TRACE(ignored);
        Run(ignored);
        EXPECT_EQ(Int("orientation"), 1);
        EXPECT_EQ(Int("width"), 320);
    }
    // An ignored value must not reach the device at all, not even as a repeat of the current size.
    EXPECT_TRUE(m_Screen->applied.empty());
    Run("orientation=0");
    // Zero is kept as 0 when read back and is not turned into 3, although both give the landscape
    // size.
    EXPECT_EQ(Int("orientation"), 0);
    EXPECT_EQ(Int("width"), 480);
    EXPECT_EQ(Int("height"), 320);
}

TEST_F(ScriptedScreen, TheCurrentResolutionIsThePortraitSizeAt60InEveryOrientation)
{
    // The bare "orientation" only reads, so the first pass checks the starting portrait state; the
    // other two passes change it first.
    for (const char* orientation : {"orientation", "orientation=3", "orientation=0"})
    {
        SCOPED_TRACE(orientation);
        Run(orientation);
        MonoObject* boxed = Run("currentResolution");
        const ManagedResolutionRecord r = Unboxed<ManagedResolutionRecord>(boxed);
        EXPECT_EQ(r.width, 320);
        EXPECT_EQ(r.height, 480);
        EXPECT_EQ(r.refreshRate, 60);
        EXPECT_EQ(r.reserved, 0);
        // The managed accessors read the same three words.
        void* args[] = {mono_object_unbox(boxed)};
        // A value type argument is passed as a pointer to its raw data, hence the unboxing;
        // passing the boxed object would make the method read the object header as fields.
        MonoObject* fields = CallProbe("ResolutionFields", 1, args);
        const int* values = GetManagedArrayData<int>(reinterpret_cast<MonoArray*>(fields));
        EXPECT_EQ(values[0], 320);
        EXPECT_EQ(values[1], 480);
        EXPECT_EQ(values[2], 60);
    }
}

TEST_F(ScriptedScreen, ResolutionsIsANewEmptyArrayEveryCall)
{
    MonoObject* first = Run("resolutions");
    MonoObject* second = Run("GetResolution");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Different references show that the empty array is not cached and shared between calls.
    EXPECT_NE(first, second);
    EXPECT_EQ(GetManagedArrayLength(reinterpret_cast<MonoArray*>(first)), 0);
    EXPECT_EQ(GetManagedArrayLength(reinterpret_cast<MonoArray*>(second)), 0);
    // An empty array has no element to inspect, so the element type is taken from the array's
    // class.
    EXPECT_EQ(std::string(mono_class_get_name(mono_class_get_element_class(mono_object_get_class(first)))),
              "Resolution");
}

// The request waits for the screen manager's end of frame; the device's two sides with a wider
// width turn it to landscape.
TEST_F(ScriptedScreen, SetResolutionWaitsForTheEndOfTheFrame)
{
    Run("SetResolution(480,320,true)");
    EXPECT_EQ(Int("width"), 320);
    EXPECT_TRUE(m_Screen->applied.empty());
    // Stands for the end of the frame: until it runs, both the width and the recorder show no
    // change.
    m_Screen->Update();
    EXPECT_EQ(Int("width"), 480);
    EXPECT_EQ(Int("orientation"), 3);
    ASSERT_EQ(m_Screen->applied.size(), 1u);
    // The form without a rate passes 0 on, unlike an orientation change, which asks for 60.
    EXPECT_EQ(m_Screen->applied[0].refreshRate, 0);
    EXPECT_TRUE(m_Screen->applied[0].fullScreen);
}

TEST_F(ScriptedScreen, SetResolutionPassesItsRefreshRate)
{
    Run("SetResolution(480,320,true,30)");
    m_Screen->Update();
    ASSERT_EQ(m_Screen->applied.size(), 1u);
    EXPECT_EQ(m_Screen->applied[0].refreshRate, 30);
}

TEST_F(ScriptedScreen, TheCursorAndFullScreenKeepTheirDeviceAnswers)
{
    EXPECT_TRUE(Bool("showCursor"));
    // The setters are accepted without an exception but have no effect on what the getters report.
    Run("showCursor=false");
    EXPECT_TRUE(Bool("showCursor"));
    EXPECT_FALSE(Bool("lockCursor"));
    Run("lockCursor=true");
    EXPECT_FALSE(Bool("lockCursor"));
    EXPECT_FALSE(Bool("fullScreen"));
    Run("fullScreen=true");
    // A full-screen request may wait for the end of a frame, so the answer is read only after
    // updates have run; checking at once could miss a late change.
    m_Screen->Update();
    m_Screen->Update();
    EXPECT_FALSE(Bool("fullScreen"));
}

// Clearing one flag clears its bit only: 1 portrait, 2 upside down, 4 left, 8 right.
TEST_F(ScriptedScreen, EachAutorotationFlagIsItsOwnBit)
{
    // Pairs the probe that reads a flag with the probe that clears it and the bit it owns in the
    // mask.
    struct Flag
    {
        const char* name;
        const char* clear;
        int bit;
    };
    const Flag flags[] = {
        {"autorotateToPortrait", "autorotateToPortrait=false", 1},
        {"autorotateToPortraitUpsideDown", "autorotateToPortraitUpsideDown=false", 2},
        {"autorotateToLandscapeLeft", "autorotateToLandscapeLeft=false", 4},
        {"autorotateToLandscapeRight", "autorotateToLandscapeRight=false", 8},
    };
    for (const Flag& cleared : flags)
    {
        SCOPED_TRACE(cleared.name);
        // Sets all four bits again on each pass. Otherwise the flags cleared earlier would stay
        // off and the expected mask would be wrong from the second pass on.
        m_Screen->SetAllowedAutorotation(15, true);
        Run(cleared.clear);
        // For the landscape left flag, 15 & ~4 = 11, which leaves bits 1, 2 and 8 set. The inner
        // loop then reads all four flags through scripts and expects false only for the cleared
        // one.
        EXPECT_EQ(m_Screen->GetAutorotationMask(), 15 & ~cleared.bit);
        for (const Flag& read : flags)
            EXPECT_EQ(Bool(read.name), read.bit != cleared.bit) << read.name;
    }
}
