/*
 * Checks the key name table, the default axes, and how key, mouse, window and joystick state turns
 * into axis values and button queries. State is set directly on the manager; InputProcess then
 * moves each axis by one time step, and InputEndFrame clears what belongs to a single frame, such
 * as press and release marks and movement deltas. Button queries see a key change at once, whereas
 * axis values wait for the next InputProcess. Several default axes share a name, so lookups by
 * name combine them, while tests that need one particular axis use its index in the default order.
 */
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"

#include "Runtime/Input/InputManagerFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// At this step a sensitivity or gravity of 3 moves an axis by 3 / 30 = 0.1, which keeps the
// expected values easy to follow.
const float kFrame = 1.0f / 30.0f;

// Codes the key table leaves without a name.
std::set<int> UnnamedCodes()
{
    std::set<int> codes;
    // Both ends are included, so range(37, 37) adds one code.
    auto range = [&](int a, int b) {
        for (int c = a; c <= b; ++c)
            codes.insert(c);
    };
    range(0, 7);
    range(10, 11);
    range(14, 18);
    range(20, 26);
    range(28, 31);
    range(37, 37);
    range(65, 90);
    range(123, 126);
    range(128, 159);
    range(297, 299);
    return codes;
}
}

TEST(KeyNames, TableHasEveryNamedCodeAndRoundTrips)
{
    const std::set<int> unnamed = UnnamedCodes();
    EXPECT_EQ(GetNamedKeyCount(), 438);
    // The ranges above hold 92 codes, and 530 - 92 = 438. This ties the list to the table's size,
    // so a code added to one without the other fails here.
    EXPECT_EQ(kKeyCodeCount - int(unnamed.size()), 438);
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string& name = KeyToString(code);
        if (unnamed.count(code))
        {
            EXPECT_TRUE(name.empty()) << code;
            continue;
        }
        ASSERT_FALSE(name.empty()) << code;
        // Both overloads are checked, as each could look the name up in its own way. The round
        // trip also proves that no two codes share a name.
        EXPECT_EQ(StringToKey(name), code) << name;
        EXPECT_EQ(StringToKey(name.c_str()), code) << name;
    }
}

TEST(KeyNames, SampleNamesOfEachRow)
{
    const struct
    {
        int code;
        const char* name;
    } cases[] = {
        {8, "backspace"}, {13, "return"}, {27, "escape"}, {32, "space"}, {34, "\""}, {36, "$"},
        {38, "&"}, {47, "/"}, {48, "0"}, {57, "9"}, {58, ":"}, {64, "@"}, {91, "["}, {92, "\\"},
        {96, "`"}, {97, "a"}, {122, "z"}, {127, "delete"}, {160, "world 0"}, {255, "world 95"},
        {256, "[0]"}, {265, "[9]"}, {266, "[.]"}, {270, "[+]"}, {271, "enter"}, {272, "equals"},
        {273, "up"}, {276, "left"}, {281, "page down"}, {282, "f1"}, {296, "f15"}, {300, "numlock"},
        {306, "left ctrl"}, {313, "alt gr"}, {322, "undo"}, {323, "mouse 0"}, {329, "mouse 6"},
        {330, "joystick button 0"}, {349, "joystick button 19"}, {350, "joystick 1 button 0"},
        {397, "joystick 3 button 7"}, {529, "joystick 9 button 19"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(KeyToString(c.code), c.name) << c.code;
        EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
    }
}

TEST(KeyNames, JoystickButtonCodes)
{
    // Index 0 has no number in its name, and each joystick takes a block of 20 codes from 330 on:
    // "joystick 3 button 7" is 330 + 60 + 7 = 397.
    for (int j = 0; j < kJoystickCount; ++j)
        for (int b = 0; b < kJoystickButtonCount; ++b)
        {
            std::string name =
                j == 0 ? "joystick button " + std::to_string(b) : "joystick " + std::to_string(j) + " button " + std::to_string(b);
            EXPECT_EQ(StringToKey(name), 330 + 20 * j + b) << name;
        }
}

TEST(KeyNames, UnknownNamesAndCodes)
{
    // 128 lies inside the table but has no name, while -1 and 530 lie just outside it; the caller
    // gets an empty string for all three. In the other direction, 0 stands for no key.
    EXPECT_EQ(KeyToString(128), "");
    EXPECT_EQ(KeyToString(-1), "");
    EXPECT_EQ(KeyToString(530), "");
    EXPECT_EQ(StringToKey(""), 0);
    EXPECT_EQ(StringToKey(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(StringToKey("A"), 0); // names are lower case and matched exactly
    EXPECT_EQ(StringToKey("joystick 10 button 0"), 0);
    EXPECT_EQ(StringToKey("mouse 7"), 0);
}

TEST(InputManagerDefaults, SeventeenAxesInOrder)
{
    // In the type column 0 is driven by keys, 1 by mouse movement, 2 by a joystick and 3 by window
    // movement. Horizontal, Vertical, Fire1 to Fire3 and Jump occur twice, once for the keyboard
    // and mouse buttons and once for the joystick. The order matters: the first axis wins a tie
    // between equal names, and tests below rely on indices 0, 6, 11 and 12.
    const struct
    {
        const char* name;
        int type;
        const char *pos, *neg, *altPos, *altNeg;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int axis;
    } expected[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "left cmd", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
        {"Window Shake X", 3, "", "", "", "", 0, 0, 0.1f, false, false, 0},
        {"Window Shake Y", 3, "", "", "", "", 0, 0, 0.1f, false, false, 1},
        {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    };
    ScopedInputManager scoped;
    InputManager& input = *scoped;
    EXPECT_EQ(&GetInputManager(), &input);
    EXPECT_STREQ(input.GetName(), "InputManager");
    // An ASSERT, because the loop indexes the axis list by the length of the expected table.
    ASSERT_EQ(input.GetAxes().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const InputAxis& a = input.GetAxes()[i];
        const auto& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.GetName(), e.name);
        EXPECT_EQ(a.GetType(), e.type);
        EXPECT_EQ(KeyToString(a.GetPositiveButton()), e.pos);
        EXPECT_EQ(KeyToString(a.GetNegativeButton()), e.neg);
        EXPECT_EQ(KeyToString(a.GetAltPositiveButton()), e.altPos);
        EXPECT_EQ(KeyToString(a.GetAltNegativeButton()), e.altNeg);
        EXPECT_EQ(a.GetGravity(), e.gravity);
        EXPECT_EQ(a.GetDeadZone(), e.dead);
        EXPECT_EQ(a.GetSensitivity(), e.sensitivity);
        EXPECT_EQ(a.GetSnap(), e.snap);
        EXPECT_EQ(a.GetInvert(), e.invert);
        EXPECT_EQ(a.GetAxis(), e.axis);
        EXPECT_EQ(a.GetJoystickNumber(), 0);
        EXPECT_TRUE(a.descriptiveName.empty());
        EXPECT_EQ(a.GetValue(), 0.0f);
    }

    // Reset rebuilds the defaults in place of whatever was configured.
    input.GetAxes().clear();
    input.GetAxes().push_back(InputAxis("Custom"));
    input.SetCompositionString("abc");
    // Called through the Object base. Besides the axes it also has to clear the composition string
    // set just above.
    static_cast<Object&>(input).Reset();
    EXPECT_EQ(input.GetAxes().size(), std::size(expected));
    EXPECT_EQ(input.GetAxes()[0].GetName(), "Horizontal");
    EXPECT_EQ(input.GetCompositionString(), "");
}

TEST(InputManagerContext, DestroyingTheManagerClearsItsEntry)
{
    {
        ScopedInputManager scoped;
        EXPECT_EQ(GetInputManagerPtr(), &*scoped);
        EXPECT_EQ(scoped->GetClassID(), 13);
    }
    // The entry must become null when the manager goes, or later lookups would return a pointer to
    // a destroyed object.
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
}

TEST(InputAxisDefaults, FreshAxis)
{
    // Gravity starts at 0, so an axis built in code keeps its value after the key is released
    // until a gravity is set.
    InputAxis a;
    EXPECT_EQ(a.GetName(), "");
    EXPECT_EQ(a.GetType(), 0);
    EXPECT_EQ(a.GetPositiveButton(), 0);
    EXPECT_EQ(a.GetGravity(), 0.0f);
    EXPECT_EQ(a.GetDeadZone(), 0.001f);
    EXPECT_EQ(a.GetSensitivity(), 0.1f);
    EXPECT_FALSE(a.GetSnap());
    EXPECT_FALSE(a.GetInvert());
}

// Frames on a virtual clock: key changes, then the axis step, then the end of frame.
class AxisClock : public ::testing::Test
{
protected:
    ScopedInputManager scoped;
    // Bound to the member above, so scoped has to stay declared first; members are initialized in
    // the order of declaration.
    InputManager& input = *scoped;

    void Frame(float dt = kFrame)
    {
        // The axis step must come first: the end of frame drops press marks and movement deltas,
        // and a short press would then never reach an axis. Axis values themselves survive the end
        // of frame, so tests read them after Frame.
        input.InputProcess(dt);
        input.InputEndFrame();
    }
    void Hold(const char* key, bool down) { input.SetKeyState(StringToKey(key), down); }
    const InputAxis& Axis(size_t index) const { return input.GetAxes()[index]; }
    InputAxis& AddAxis(const InputAxis& a)
    {
        // The reference returned points into the axis list and may dangle once the list grows
        // again, so a test should add its axes before keeping references.
        input.GetAxes().push_back(a);
        return input.GetAxes().back();
    }
};

TEST_F(AxisClock, SensitivityRisesToOneThenGravityReturnsToZero)
{
    // "Horizontal": sensitivity and gravity 3, so 0.1 per frame at 30 frames a second.
    Hold("right", true);
    // Two frames more than the ten it takes to reach 1, to show that the value stops there. The
    // raw value is at 1 from the first frame, as it ignores sensitivity.
    for (int f = 1; f <= 12; ++f)
    {
        Frame();
        EXPECT_NEAR(Axis(0).GetValue(), std::min(0.1f * f, 1.0f), 1e-5f) << f;
        EXPECT_EQ(Axis(0).GetValueRaw(), 1.0f);
    }
    EXPECT_EQ(Axis(0).GetValue(), 1.0f);
    Hold("right", false);
    for (int f = 1; f <= 12; ++f)
    {
        Frame();
        EXPECT_NEAR(Axis(0).GetValue(), std::max(1.0f - 0.1f * f, 0.0f), 1e-5f) << f;
        EXPECT_EQ(Axis(0).GetValueRaw(), 0.0f);
    }
    EXPECT_EQ(Axis(0).GetValue(), 0.0f); // gravity stops at zero, never overshoots
}

TEST_F(AxisClock, AltKeysDriveTheAxisToo)
{
    // "a" is the alternative negative key of axis 0. The joystick axis of the same name is at 0,
    // so the lookup by name gives the key axis's value.
    Hold("a", true);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), -0.1f, 1e-6f);
    EXPECT_EQ(Axis(0).GetValueRaw(), -1.0f);
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.1f, 1e-6f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.0f);
}

TEST_F(AxisClock, SnapJumpsToZeroWhenTheOppositeKeyIsPressed)
{
    Hold("left", true);
    for (int f = 0; f < 5; ++f)
        Frame();
    EXPECT_NEAR(Axis(0).GetValue(), -0.5f, 1e-5f);
    Hold("left", false);
    Hold("right", true);
    Frame();
    // The frame of the turn ends on exactly 0 and not on 0.1: with snap, reversing spends one
    // frame at zero and the climb starts on the next.
    EXPECT_EQ(Axis(0).GetValue(), 0.0f);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), 0.1f, 1e-6f);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), 0.2f, 1e-6f);
}

TEST_F(AxisClock, WithoutSnapGravityHelpsTheTurn)
{
    InputAxis a("Turn");
    a.SetPositiveButton(StringToKey("x"));
    a.SetNegativeButton(StringToKey("z"));
    // Sensitivity and gravity differ so that their shares can be told apart: 1.5 / 30 = 0.05 and 3
    // / 30 = 0.1 a frame.
    a.SetSensitivity(1.5f);
    a.SetGravity(3.0f);
    InputAxis& turn = AddAxis(a);
    turn.SetValue(-0.5f);
    Hold("x", true);
    Frame();
    // -0.5 + 1.5/30 is still below zero, so gravity adds 3/30 more.
    EXPECT_NEAR(turn.GetValue(), -0.5f + 0.05f + 0.1f, 1e-6f);
    // Close enough to zero that the sensitivity step alone takes it across, to 0.04; with gravity
    // added it would be 0.14.
    turn.SetValue(-0.01f);
    Frame();
    // Sensitivity alone crosses zero; gravity no longer applies.
    EXPECT_NEAR(turn.GetValue(), -0.01f + 0.05f, 1e-6f);
}

TEST_F(AxisClock, BothDirectionsHeldKeepsTheValue)
{
    Hold("right", true);
    for (int f = 0; f < 4; ++f)
        Frame();
    // The two keys cancel, so sensitivity adds nothing, yet gravity doesn't pull either because
    // keys are held. The value stays at 0.4 while the raw reading is 0.
    Hold("left", true);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), 0.4f, 1e-5f);
    EXPECT_EQ(Axis(0).GetValueRaw(), 0.0f);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), 0.4f, 1e-5f);
}

TEST_F(AxisClock, ZeroGravityHoldsTheValue)
{
    InputAxis a("Sticky");
    a.SetPositiveButton(StringToKey("x"));
    a.SetSensitivity(3.0f);
    // Gravity is left at its default 0, so after the release two more frames leave the 0.1 from
    // the single held frame in place.
    InputAxis& sticky = AddAxis(a);
    Hold("x", true);
    Frame();
    Hold("x", false);
    Frame();
    Frame();
    EXPECT_NEAR(sticky.GetValue(), 0.1f, 1e-6f);
}

TEST_F(AxisClock, InvertNegatesWithoutAccumulating)
{
    InputAxis a("Pitch");
    a.SetPositiveButton(StringToKey("x"));
    a.SetSensitivity(3.0f);
    a.SetGravity(3.0f);
    a.SetInvert(true);
    InputAxis& pitch = AddAxis(a);
    Hold("x", true);
    // Several frames are needed to see the point: if the negated result were fed into the next
    // step, -0.1 would go back towards 0 and not on to -0.2.
    for (int f = 1; f <= 4; ++f)
    {
        Frame();
        EXPECT_NEAR(pitch.GetValue(), -0.1f * f, 1e-5f) << f;
        EXPECT_EQ(pitch.GetValueRaw(), -1.0f);
    }
    Hold("x", false);
    Frame();
    EXPECT_NEAR(pitch.GetValue(), -0.3f, 1e-5f);
    // Negative zero compares equal to zero, so this passes for either sign.
    EXPECT_EQ(pitch.GetValueRaw(), -0.0f);

    // The inverted joystick default: stick pushed up reads as down.
    input.SetJoystickPosition(0, 1, 0.6f);
    Frame();
    EXPECT_NEAR(Axis(12).GetValue(), -(0.6f - 0.19f) / (1.0f - 0.19f), 1e-6f);
    // The raw reading is inverted but skips the dead zone, hence -0.6 and not about -0.506.
    EXPECT_NEAR(Axis(12).GetValueRaw(), -0.6f, 1e-6f);
    // No new stick position is set. Unlike mouse movement, the position lasts beyond the end of
    // the frame, and the value must not flip sign on the second pass.
    Frame();
    EXPECT_NEAR(Axis(12).GetValue(), -(0.6f - 0.19f) / (1.0f - 0.19f), 1e-6f);
}

TEST_F(AxisClock, JoystickDeadZoneAndClamp)
{
    // Default joystick "Horizontal": dead 0.19, sensitivity 1.
    const struct
    {
        float stick;
        float expected;
    } cases[] = {
        {0.0f, 0.0f},
        {0.1f, 0.0f},
        {-0.18f, 0.0f},
        {0.19f, 0.0f},
        {0.5f, (0.5f - 0.19f) / 0.81f},
        {-0.5f, -(0.5f - 0.19f) / 0.81f},
        {1.0f, 1.0f},
        {3.0f, 1.0f},
        {-3.0f, -1.0f},
    };
    // What lies beyond the dead zone is stretched to the full range: 0.5 gives 0.31 / 0.81, about
    // 0.383, and 1 still gives 1. A stick at the edge, 0.19, gives 0, so there is no jump on
    // leaving the zone. The value is clamped to -1 and 1, while the raw reading passes 3 through
    // unchanged.
    for (const auto& c : cases)
    {
        input.SetJoystickPosition(0, 0, c.stick);
        Frame();
        EXPECT_NEAR(Axis(11).GetValue(), c.expected, 1e-6f) << c.stick;
        EXPECT_EQ(Axis(11).GetValueRaw(), c.stick);
    }

    // A dead zone of 1 covers the whole range instead of dividing by zero.
    InputAxis a("Wide");
    a.SetType(InputAxis::kJoystickAxis);
    a.SetDeadZone(1.0f);
    a.SetSensitivity(1.0f);
    // The default joystick axes use 0 and 1, so channel 4 moves only the added axis.
    a.SetAxis(4);
    InputAxis& wide = AddAxis(a);
    input.SetJoystickPosition(0, 4, 1.0f);
    Frame();
    EXPECT_EQ(wide.GetValue(), 0.0f);
}

TEST_F(AxisClock, MouseAndWindowMovementScaleBySensitivity)
{
    input.SetMouseDelta(5.0f, -2.0f, 1.0f);
    input.SetWindowDelta(3.0f, 4.0f);
    // The two halves of the frame are called separately here, to check that the deltas are gone
    // after the end of frame and that the axis falls to 0 only with the next step.
    input.InputProcess(kFrame);
    EXPECT_NEAR(input.GetAxis("Mouse X"), 0.5f, 1e-6f);
    EXPECT_NEAR(input.GetAxis("Mouse Y"), -0.2f, 1e-6f);
    EXPECT_NEAR(input.GetAxis("Mouse ScrollWheel"), 0.1f, 1e-6f);
    EXPECT_NEAR(input.GetAxis("Window Shake X"), 0.3f, 1e-6f);
    EXPECT_NEAR(input.GetAxis("Window Shake Y"), 0.4f, 1e-6f);
    // Raw for movement axes is the scaled value, as for every non-key axis.
    EXPECT_NEAR(input.GetAxisRaw("Mouse X"), 0.5f, 1e-6f);
    // The axis itself keeps the unscaled 5; it is the lookup by name that gives 5 x 0.1 = 0.5.
    EXPECT_EQ(Axis(6).GetValueRaw(), 5.0f);
    input.InputEndFrame();
    EXPECT_EQ(input.GetMouseDelta(0), 0.0f);
    EXPECT_EQ(input.GetWindowDelta(1), 0.0f);
    input.InputProcess(kFrame);
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
}

TEST_F(AxisClock, SameNameTakesTheLargestMagnitudeFirstOnTies)
{
    // Keys give 0.1 after one frame; the stick gives more.
    Hold("right", true);
    input.SetJoystickPosition(0, 0, -0.6f);
    Frame();
    // Magnitudes are compared but the sign is kept: about -0.506 from the stick beats 0.1 from the
    // keys.
    EXPECT_NEAR(input.GetAxis("Horizontal"), -(0.6f - 0.19f) / 0.81f, 1e-6f);
    // Raw: the key axis's raw reading (1) beats the stick's value.
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);

    // Values are set directly to make an exact tie of opposite signs, which the axis earlier in
    // the list wins. An unknown name gives 0.
    input.GetAxes()[0].SetValue(0.25f);
    input.GetAxes()[11].SetValue(-0.25f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.25f);
    EXPECT_EQ(input.GetAxis("No such axis"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("No such axis"), 0.0f);
}

TEST_F(AxisClock, FireOneFromMouseButtonZero)
{
    input.SetKeyState(kMouseButton0, true);
    Frame();
    // Sensitivity 1000 asks for 1000 / 30 = 33.3 in one frame, and the clamp makes that 1, so the
    // axis acts as a switch.
    EXPECT_EQ(input.GetAxis("Fire1"), 1.0f);
    // Hosts may repeat a press while a key is held. Only a change from up to down counts as a new
    // press.
    input.SetKeyState(kMouseButton0, true); // still held: no new press
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
    input.InputProcess(kFrame);
    EXPECT_EQ(input.GetAxis("Fire1"), 1.0f);
    input.InputEndFrame();
    input.SetKeyState(kMouseButton0, false);
    // The release shows at once, before InputProcess; the axis value still stands at 1 until the
    // step below.
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
    EXPECT_FALSE(input.GetButton("Fire1"));
    input.InputProcess(kFrame);
    EXPECT_EQ(input.GetAxis("Fire1"), 0.0f); // gravity 1000 falls back within one frame
}

TEST_F(AxisClock, ButtonDownOnFirstFrameOnly)
{
    input.SetKeyState(kMouseButton0, true);
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_FALSE(input.GetButtonUp("Fire1"));
    EXPECT_TRUE(input.GetAnyKeyDown());
    Frame();
    // Holding outlasts the end of frame, whereas the press mark is cleared by it.
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
    EXPECT_TRUE(input.GetAnyKey());
    EXPECT_FALSE(input.GetAnyKeyDown());
    EXPECT_FALSE(input.GetButton("No such axis"));
}

TEST_F(AxisClock, ButtonDownAndUpCountOnlyKeyAxes)
{
    InputAxis a("Look");
    a.SetType(InputAxis::kMouseMovement);
    // A key on a movement axis still counts for GetButton, which doesn't look at the axis type,
    // but the press and release queries pass over such an axis.
    a.SetPositiveButton(StringToKey("q"));
    AddAxis(a);
    Hold("q", true);
    EXPECT_TRUE(input.GetButton("Look"));
    EXPECT_FALSE(input.GetButtonDown("Look"));
    Frame();
    Hold("q", false);
    EXPECT_FALSE(input.GetButtonUp("Look"));
}

TEST_F(AxisClock, PressAndReleaseWithinOneFrameIsSeen)
{
    const int key = StringToKey("space");
    input.SetKeyState(key, true);
    input.SetKeyState(key, false);
    // The key is already up again, but its press mark makes it count as held until the end of
    // frame. Without that, code that polls once a frame would miss a quick tap.
    EXPECT_TRUE(input.GetKey(key));
    EXPECT_TRUE(input.GetKeyDown(key));
    EXPECT_TRUE(input.GetKeyUp(key));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetButtonUp("Jump"));
    input.InputProcess(kFrame);
    EXPECT_EQ(input.GetAxis("Jump"), 1.0f); // the down bit drives the axis for the frame
    input.InputEndFrame();
    EXPECT_FALSE(input.GetKey(key));
    EXPECT_FALSE(input.GetKeyDown(key));
    EXPECT_FALSE(input.GetKeyUp(key));
    EXPECT_FALSE(input.GetAnyKey());
}

TEST_F(AxisClock, OutOfRangeKeyCodesAreIgnored)
{
    // 530 is the first code past the table. Writes there have no effect and reads give false, so
    // callers need no range check of their own.
    for (int code : {-1, 530, 100000})
    {
        input.SetKeyState(code, true);
        EXPECT_FALSE(input.GetKey(code));
        EXPECT_FALSE(input.GetKeyDown(code));
        EXPECT_FALSE(input.GetKeyUp(code));
    }
    EXPECT_FALSE(input.GetAnyKey());
    // Joystick and channel numbers outside the range read as 0, the same as a centred stick.
    EXPECT_EQ(input.GetJoystickPosition(10, 0), 0.0f);
    EXPECT_EQ(input.GetJoystickPosition(0, 20), 0.0f);
    EXPECT_EQ(input.GetJoystickPosition(-1, 0), 0.0f);
}

TEST_F(AxisClock, ResetInputZeroesEverything)
{
    Hold("right", true);
    input.SetJoystickPosition(2, 3, 0.5f);
    input.SetMouseDelta(1, 2, 3);
    input.SetWindowDelta(1, 2);
    input.SetMousePosition(10, 20);
    Frame();
    // State is set a second time because Frame has cleared the deltas. The reset thus finds a key
    // held over from the last frame, a fresh press, and movement that is still pending.
    Hold("up", true);
    input.SetMouseDelta(1, 2, 3);
    input.InputProcess(kFrame);
    input.ResetInput();
    for (const InputAxis& a : input.GetAxes())
    {
        EXPECT_EQ(a.GetValue(), 0.0f);
        EXPECT_EQ(a.GetValueRaw(), 0.0f);
    }
    EXPECT_FALSE(input.GetAnyKey());
    // The reset drops held keys without reporting a release, so nothing reacts to a key that the
    // user didn't let go.
    EXPECT_FALSE(input.GetKeyUp(StringToKey("right")));
    EXPECT_EQ(input.GetJoystickPosition(2, 3), 0.0f);
    EXPECT_EQ(input.GetMouseDelta(2), 0.0f);
    EXPECT_EQ(input.GetWindowDelta(0), 0.0f);
    EXPECT_EQ(input.GetMousePosition(0), 10.0f); // the position is not movement
}

TEST_F(AxisClock, InputProcessStepsByTheTimeManagersFrameDelta)
{
    // A capture frame rate makes the time manager's clock virtual: 1/30 s a frame, scaled.
    TimeManager* time = NewObject<TimeManager>();
    // InputProcess without an argument takes its step from the manager in this slot, so the slot
    // must be filled before the first call.
    GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = time;
    time->SetCaptureFramerate(30);
    Hold("right", true);
    for (int f = 1; f <= 3; ++f)
    {
        // Update has to run before InputProcess in each frame, since it sets the delta that the
        // axis step uses. With a capture rate even the first Update moves time, so the axis
        // reaches 0.1 on frame 1.
        time->Update();
        input.InputProcess();
        EXPECT_NEAR(Axis(0).GetValue(), 0.1f * f, 1e-5f) << f;
    }
    time->SetTimeScale(0.5f);
    time->Update();
    input.InputProcess();
    // Half scale halves the step to 1 / 60, so the axis gains 3 / 60 = 0.05 on top of 0.3.
    EXPECT_NEAR(Axis(0).GetValue(), 0.35f, 1e-5f);
    DestroySingleObject(time);

    // Without a time manager no time passes.
    input.InputProcess();
    EXPECT_NEAR(Axis(0).GetValue(), 0.35f, 1e-5f);
}
