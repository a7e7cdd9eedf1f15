// The automatic layout: requests through real GUI passes (a behaviour, LayoutProbe, logs what
// each pass but the layout handed back), and the group computations on small trees of sized
// entries with expected rects worked out by hand from the sizing rules.
#include "GUIScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

MonoObject* CallLayout(const char* name, int argCount = 0, void** args = nullptr)
{
    return CallProbeClass("LayoutProbes", name, argCount, args);
}

std::string Text(const char* method, const char* which)
{
    void* args[] = {NewManagedStringFromUtf8(which)};
    return ManagedText(CallLayout(method, 1, args));
}

class ScriptedLayout : public GUIBehaviourTest
{
protected:
    void SetUp() override
    {
        GUIBehaviourTest::SetUp();
    }

    void TearDown() override
    {
        GUIBehaviourTest::TearDown();
    }

    void Probe(const char* kind, bool fourth = false, bool used = false)
    {
        MonoObject* behaviour = AddBehaviour("Layout", "LayoutProbe");
        ASSERT_NE(behaviour, nullptr);
        MonoBoolean extra = fourth, inUsed = used;
        void* args[] = {behaviour, NewManagedStringFromUtf8(kind), &extra, &inUsed};
        CallLayout("Set", 4, args);
    }

    static void Paint() { GetGUIManager().Repaint(); }

};

Font* g_Font = nullptr;

// Texts with widths: the built-in font is one of glyphs 6 wide, spaces 4, lines 10 apart; an
// input manager holds the input method's pending text.
class ScriptedLayoutMeasures : public ScriptedLayout
{
protected:
    void SetUp() override
    {
        g_Font = NewObject<Font>();
        g_Font->Reset();
        FillTestGlyphs(*g_Font, 6, 8, 4, 10);
        SetBuiltinFontLookup([](const char*) { return g_Font; });
        SetDefaultGUIFont(nullptr);
        m_Input = NewObject<InputManager>();
        GetGlobalManagerTable().m_Managers[kInputManagerIndex] = m_Input;
        ScriptedLayout::SetUp();
    }

    void TearDown() override
    {
        ScriptedLayout::TearDown();
        DestroySingleObject(m_Input);
        GetGlobalManagerTable().m_Managers[kInputManagerIndex] = nullptr;
        TextMeshGenerator2::Flush();
        SetBuiltinFontLookup(nullptr);
        DestroySingleObject(g_Font);
        g_Font = nullptr;
    }

    InputManager* m_Input = nullptr;
};
} // namespace

// Three entries of 50 x 20, 60 x 30 and 70 x 40 that keep their size, in the top column from
// (0, 0): one under the other. A fourth request in the repaint finds no entry. A grid request
// in the layout pass gets (0, 0, 0, 0).
TEST_F(ScriptedLayout, TheRequestsOfTheLayoutPassGetTheirRectsInTheNextEvent)
{
    Probe("three", true);
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 50 20) (0 20 60 30) (0 50 70 40) Getting control 3's position in a group "
                            "with only 3 controls when doing Repaint"}));
}

TEST_F(ScriptedLayout, AGridRequestInTheLayoutPassGetsAnEmptyRect)
{
    Probe("three");
    Paint();
    const Lines log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Layout grid (0 0 0 0)");
}

// In a used event every request hands back (0, 0, 1, 1), the grid's too.
TEST_F(ScriptedLayout, InAUsedEventEveryRequestGetsThePlaceholder)
{
    Probe("three", false, true);
    Paint();
    EXPECT_EQ(Log(), (Lines{"Layout grid (0 0 0 0)", "Repaint (0 0 1 1) (0 0 1 1) (0 0 1 1) grid (0 0 1 1)"}));
}

// GetLastRect before any request logs and gives (0, 0, 1, 1); after two, the second's rect.
TEST_F(ScriptedLayout, GetLastRectBeforeAnyRequestLogsAndGivesThePlaceholder)
{
    Probe("lastrect");
    LogCapture capture;
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 1 1) (0 20 60 30)"}));
    EXPECT_EQ(capture.CountContaining("GetLastRect"), 1u);
}

// A row of 300 in a fixed area: button, stretching space, button (40 x 20 images). Buttons that
// keep their size sit at both ends; the space takes 10000 of the 10002 shares when they stretch.
TEST_F(ScriptedLayout, AStretchingSpacePushesButtonsToTheEndsOfARow)
{
    Probe("stretch");
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 40 20) (260 0 40 20) shares 10000 of 10000"}));
}

TEST_F(ScriptedLayout, AStretchingSpaceTakes10000Of10002SharesBesideStretchingButtons)
{
    Probe("stretchall");
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 40 20) (260 0 40 20) shares 10000 of 10002"}));
}

// AddSpace (20) is 20 high in a column and 20 wide in a row.
TEST_F(ScriptedLayout, ASpaceIsHeightInAColumnAndWidthInARow)
{
    Probe("spaces");
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 0 20) (0 20 20 0)"}));
}

// BeginFixedArea (10, 20, 300, 200) keeps that rect; its children are placed from (0, 0).
TEST_F(ScriptedLayout, AFixedAreaKeepsItsRectAndPlacesItsChildrenFromItsCorner)
{
    Probe("area");
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (10 20 300 200) (0 0 50 20)"}));
}

// A password field is measured with the skin's text field style, whatever style it draws with.
TEST_F(ScriptedLayout, APasswordFieldIsMeasuredWithTheSkinsTextFieldStyle)
{
    Probe("password");
    Paint();
    EXPECT_EQ(Log(), (Lines{"measured with the text field style True", "Repaint "}));
}

// Two fields of "ab" (12 wide, 10 high, no padding); once the first has the keyboard it is
// measured with the pending "xyz" appended, 5 x 6 = 30 wide, and still hands back "ab".
TEST_F(ScriptedLayoutMeasures, AFocusedTextFieldIsMeasuredWithTheCompositionAppended)
{
    m_Input->SetCompositionString("xyz");
    Probe("composition");
    Paint();
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 12 10) (0 10 12 10) ab ab", "Repaint (0 0 30 10) (0 10 12 10) ab ab"}));
    m_Input->SetCompositionString("");
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 12 10) (0 10 12 10) ab ab"}));
}

// A layout window's group is laid out at the window's rect, its children from its corner, and
// the rect comes back from the window.
TEST_F(ScriptedLayout, ALayoutWindowLaysItsGroupOutAtTheWindowsRect)
{
    Probe("window");
    Paint();
    Paint();
    const Lines log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "Repaint (30 40 200 100)");
    EXPECT_EQ(log[1], "window child (0 0 50 20) group (30 40 200 100) window True");
}

// Each layout pass builds its entries afresh: the sizes, stretching and options of the last
// pass's entries are not carried into the next one's. A row 300 wide: a stretching entry beside
// one fixed at 90 by an option, then two that keep their size of 50 and 60.
TEST_F(ScriptedLayout, TheNextLayoutPassKeepsNothingOfTheLastOnesEntries)
{
    Probe("passes");
    Paint();
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint (0 0 210 20) (210 0 90 30)", "Repaint (0 0 50 20) (50 0 60 30)"}));
}

// One end more than begins pops the top group; the next end finds the stack empty.
TEST_F(ScriptedLayout, AnEndWithoutItsBeginRaisesInvalidOperation)
{
    Probe("unbalanced");
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint InvalidOperationException"}));
}

// MinWidth 30 over 10 ... 20 raises the maximum; MaxWidth 5 lowers the minimum and stops the
// stretching; an int for a width is an invalid cast; StretchWidthOption (false) is 0.
TEST(ScriptedLayoutOptions, OptionsMoveTheOtherLimitAndAWrongValueTypeIsAnInvalidCast)
{
    EXPECT_EQ(Text("Options", "min"), "30 30 stretch 1");
    EXPECT_EQ(Text("Options", "max"), "5 5 stretch 0");
    EXPECT_EQ(Text("Options", "nostretch"), "10 20 stretch 0");
    EXPECT_EQ(Text("Options", "cast"), "InvalidCastException");
    MonoBoolean no = false, yes = true;
    void* noArgs[] = {&no};
    void* yesArgs[] = {&yes};
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(CallLayout("StretchValue", 1, noArgs))), 0);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(CallLayout("StretchValue", 1, yesArgs))), 1);
}

// By hand from the sizing rules:
// - an empty group of padding (3, 5, 7, 11) is 8 wide and 18 high;
// - two 50 px entries in a row with margins 4 | 6 between them are 6 apart (row 106 wide);
// - a column without style of margins (3, 5) and (7, 2) takes (3, 2) as its own margin;
// - a 100 px space does not widen a column of a 50 px entry;
// - two 50 ... 100 entries in 150 get 75 each; in 300 with shares 1 and 3, 100 + 25 and 100 + 75;
// - 2.5 and 3.5 wide entries: x 0, width 2 (2.5 to even); x 2 (2.5), width 4 (3.5);
// - a scroll group of 500 px content in 300: a horizontal bar, width 300, client 500, min 32;
// - a grid of 5 images (widest 50, tallest 20) in 2 columns: 3 rows of 50 x 20 cells.
TEST(ScriptedLayoutSizing, GroupsSizeAndPlaceTheirEntriesByTheRules)
{
    struct Case
    {
        const char* which;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", "8 8 18 18"},
        {"gap", "6 106"},
        {"columnmargins", "3 2"},
        {"space", "50 50"},
        {"share", "75 75"},
        {"stretch", "125 175"},
        {"round", "(0 0 2 0) (2 0 4 0)"},
        {"scroll", "True 300 500 32"},
        {"grid", "3 100 100 60 60"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text("Sizing", c.which), c.expected) << c.which;
}

// A toolbar of three is measured first, middle, last (fixed widths 10, 20, 30: 3 x 30); of two,
// middle and last (widths 30, 20, 10: 2 x 20, where the first style would have made it 60).
TEST(ScriptedLayoutSizing, AToolbarMeasuresEachContentWithItsSegmentStyle)
{
    auto width = [](int count, float first, float middle, float last) {
        void* args[] = {&count, &first, &middle, &last};
        return *static_cast<float*>(mono_object_unbox(CallLayout("ToolbarWidth", 4, args)));
    };
    EXPECT_EQ(width(3, 10, 20, 30), 90.0f);
    EXPECT_EQ(width(2, 30, 20, 10), 40.0f);
}

// A new layout pass leaves a group that is exactly as new alone instead of renewing it: the
// check agrees with ResetToNew in every state, to the bit (a negative zero, a NaN), for every
// field, the group's own margin and its style, and finds only the plain states as new.
TEST(ScriptedLayoutRenewal, AGroupIsLeftAloneExactlyWhenRenewingItWouldChangeNothing)
{
    std::istringstream report(ManagedText(CallLayout("AsNewAgainstReset")));
    size_t cases = 0;
    for (std::string line; std::getline(report, line);)
    {
        ++cases;
        const std::string name = line.substr(0, line.rfind(' ', line.rfind(' ') - 1));
        const bool plain = name == "fresh" || name == "renewed" || name == "laid out empty";
        // A margin owned by a style changes no field when renewed, but its setters apply the
        // style; a group of another kind is replaced by a plain one: neither is left alone.
        const bool sideEffect = name == "margin owned" || name == "scroll group";
        EXPECT_EQ(line, name + (plain ? " new same" : sideEffect ? " old same" : " old changed"));
    }
    EXPECT_EQ(cases, 38u);
}

// A renewal skips its check only for groups nothing could have changed since the last one:
// every way a group is handed out (the caches' and the current state's accessors, the group
// stack, a reference kept from an earlier pass), every change of GUIStyle.none the renewal
// copies from, and the empty pass's own sizing each make it check again; after every route
// both groups are exactly as new.
TEST(ScriptedLayoutRenewal, AGroupSkipsItsCheckOnlyUntilAnythingCouldHaveChangedIt)
{
    const char* const routes[] = {"untouched",   "current group", "current top",      "current areas", "cache top",
                                  "cache areas", "stack peek",    "stack pop",        "top set",       "areas set",
                                  "control",     "kept from before", "kept margin",   "none stretch",  "none stretch down",
                                  "none margin", "none margin set",  "sized by padding"};
    std::istringstream report(ManagedText(CallLayout("RenewalAfterEachRoute")));
    size_t cases = 0;
    for (std::string line; std::getline(report, line); ++cases)
    {
        ASSERT_LT(cases, std::size(routes));
        const std::string name = routes[cases];
        EXPECT_EQ(line, name + (name == "untouched" ? " skipped new" : " checked new"));
    }
    EXPECT_EQ(cases, std::size(routes));
}

// Empty layout passes of untouched groups size the top group as the checked ones do, pass after
// pass, to the bit, under every padding of GUIStyle.none the full sizing is tried with.
TEST(ScriptedLayoutRenewal, UntouchedGroupsAreSizedAsCheckedOnes)
{
    const int paddings[][4] = {{0, 0, 0, 0},         {3, 4, 5, 6}, {-7, 2, 0, -1}, {100000, 100000, 50000, 50000},
                               {2147483647, 1, -2147483647 - 1, -1}};
    for (const auto& p : paddings)
    {
        int left = p[0], right = p[1], top = p[2], bottom = p[3];
        void* args[] = {&left, &right, &top, &bottom};
        std::istringstream report(ManagedText(CallLayout("UntouchedEmptyPassSizings", 4, args)));
        size_t passes = 0;
        for (std::string line; std::getline(report, line); ++passes)
        {
            const size_t split = line.find(" | ");
            ASSERT_NE(split, std::string::npos);
            EXPECT_EQ(line.substr(0, split), line.substr(split + 3)) << left << " " << right << " " << top << " "
                                                                     << bottom << " pass " << passes;
        }
        EXPECT_EQ(passes, 3u);
    }
}

// A script pass selects its list inline when the list is bound and holds the cache of its ID,
// and leaves the same state as the whole way (UseIDList) from every state: the list current,
// the cache of the ID handed back and current, kept with the list, the list rewound and its
// focus list emptied when asked.
TEST(ScriptedLayoutRenewal, AScriptPassSelectsItsListInlineAsTheWholeWayDoes)
{
    std::istringstream report(ManagedText(CallLayout("ScriptIDListAgainstWholeWay")));
    size_t cases = 0;
    for (std::string line; std::getline(report, line); ++cases)
    {
        const size_t split = line.find(" | ");
        const size_t colon = line.find(": ");
        ASSERT_NE(split, std::string::npos);
        ASSERT_NE(colon, std::string::npos);
        const std::string kind = line.substr(0, colon);
        const std::string inlineWay = line.substr(colon + 2, split - colon - 2);
        EXPECT_EQ(inlineWay, line.substr(split + 3)) << kind;
        // What the whole way gives, worked out from UseIDList and Rewind.
        const bool cleared = kind.find(" cleared") != std::string::npos;
        const std::string state = kind.substr(0, kind.find(" cleared"));
        // Without a native list the engine's rewind refuses the null pointer: the call throws
        // before the focus list is emptied.
        const bool none = state == "none", refused = state == "no native list";
        const bool rewound = !none && !refused && state != "no focus list";
        const std::string focus = none || state == "no focus list" ? "-1" : cleared && !refused ? "0" : "1";
        const std::string id = std::to_string(918001 + cases);
        EXPECT_EQ(inlineWay, std::string("current True cache ") + (refused ? "False" : "True") + " made current True kept " +
                                 (none ? "False -1" : "True " + id) + " cursor " + (rewound ? "0" : "5") + " focus " +
                                 focus + (refused ? " threw NullReferenceException" : ""))
            << kind;
    }
    EXPECT_EQ(cases, 12u);
}

namespace
{
// The empty pass's sizes against the full layout's, for the padding (left, right, top, bottom)
// of GUIStyle.none, from a group as a pass leaves it and from one still holding sizes.
void ExpectEmptyPassSizedAsFullLayout(const int (&padding)[4], const std::string& context)
{
    for (MonoBoolean sizedBefore : {MonoBoolean(0), MonoBoolean(1)})
    {
        int left = padding[0], right = padding[1], top = padding[2], bottom = padding[3];
        void* args[] = {&left, &right, &top, &bottom, &sizedBefore};
        const std::string both = ManagedText(CallLayout("EmptyPassSizings", 5, args));
        const size_t split = both.find('\n');
        ASSERT_NE(split, std::string::npos);
        EXPECT_EQ(both.substr(0, split), both.substr(split + 1))
            << context << left << " " << right << " " << top << " " << bottom
            << (sizedBefore ? " sized before" : "");
    }
}
} // namespace

// A pass that asked for nothing sizes its top group by a shortcut: the same fields, to the bit,
// as the full layout gives, for paddings none, plain, negative, past the screen and overflowing,
// from a group as a pass leaves it and from one still holding sizes (a NaN, a negative zero).
TEST(ScriptedLayoutRenewal, AnEmptyPassIsSizedAsTheFullLayoutSizesIt)
{
    const int paddings[][4] = {{0, 0, 0, 0},         {3, 4, 5, 6}, {-7, 2, 0, -1}, {100000, 100000, 50000, 50000},
                               {2147483647, 1, -2147483647 - 1, -1}};
    for (const auto& p : paddings)
        ExpectEmptyPassSizedAsFullLayout(p, "");
}

// The shortcut of an empty pass reads the screen's size with one call: it follows every change
// of the screen (its sides in either orientation, none, negative and extreme sizes) at once,
// reading what the two properties read, and sizes the top group as the full layout does.
TEST(ScriptedLayoutRenewal, AnEmptyPassFollowsEveryChangeOfTheScreenAsTheFullLayoutDoes)
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    ASSERT_NE(screen, nullptr);  // made by the platform set-up at load
    const int oldLong = screen->GetLongSide(), oldShort = screen->GetShortSide();
    const int oldOrientation = screen->GetScreenOrientation();
    const int sides[][2] = {{480, 320}, {320, 480}, {0, 0}, {1, 0}, {7, 100000}, {-5, 3}, {-9, -4},
                            {2147483647, -2147483647 - 1}};
    const int paddings[][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {100000, 100000, 50000, 50000}};
    for (int orientation : {kLandscapeLeft, kPortrait})
    {
        screen->SetScreenOrientation(orientation);
        for (const auto& side : sides)
        {
            screen->SetScreenSides(side[0], side[1]);
            // Worked out from the sides: landscape is the long side across.
            const int longSide = std::max(side[0], side[1]), shortSide = std::min(side[0], side[1]);
            const int width = orientation == kPortrait ? shortSide : longSide;
            const int height = orientation == kPortrait ? longSide : shortSide;
            const std::string size = std::to_string(width) + " " + std::to_string(height);
            EXPECT_EQ(ManagedText(CallLayout("ScreenSizeReads")), size + " | " + size);
            for (const auto& p : paddings)
                ExpectEmptyPassSizedAsFullLayout(p, size + ": ");
        }
    }
    screen->SetScreenOrientation(oldOrientation);
    screen->SetScreenSides(oldLong, oldShort);
}

// A pass's end that throws leaves the pass as one that ends: the event no longer current, the
// pass left, no list current and no control-ID request answered at a list's cursor.
TEST(ScriptedLayoutRenewal, APassWhoseEndThrowsIsLeftAllTheSame)
{
    EXPECT_EQ(ManagedText(CallLayout("PassLeftWhenItsEndThrows")), "NullReferenceException True False True False True");
}
