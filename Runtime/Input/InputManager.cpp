/*
 * Records the state of keys, mouse, window and joysticks, and turns it into named axes that game
 * code queries. Setters store the raw state, InputProcess steps each axis from it, and the button
 * and axis queries search the axes by name. InputEndFrame then drops what belongs to one frame
 * only, so it has to come after InputProcess and after the frame's readers. A key name table,
 * built once, translates between codes and names for the default axes and for stored ones.
 */
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>
#include <map>

// ---------------------------------------------------------------------------
// Key names

namespace
{
// Maps codes to names and back. The names are filled in first and the reverse map is derived from
// them, so the two directions cannot disagree.
struct KeyNameTable
{
    std::array<std::string, kKeyCodeCount> names; // empty for unnamed codes
    std::map<std::string, int, std::less<>> codes;
    int namedCount = 0;

    KeyNameTable()
    {
        static const struct
        {
            int code;
            const char* name;
        } kFixed[] = {
            {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
            {32, "space"}, {33, "!"}, {34, "\""}, {35, "#"}, {36, "$"}, {38, "&"}, {39, "'"}, {40, "("},
            {41, ")"}, {42, "*"}, {43, "+"}, {44, ","}, {45, "-"}, {46, "."}, {47, "/"}, {58, ":"},
            {59, ";"}, {60, "<"}, {61, "="}, {62, ">"}, {63, "?"}, {64, "@"}, {91, "["}, {92, "\\"},
            {93, "]"}, {94, "^"}, {95, "_"}, {96, "`"}, {127, "delete"}, {266, "[.]"}, {267, "[/]"},
            {268, "[*]"}, {269, "[-]"}, {270, "[+]"}, {271, "enter"}, {272, "equals"}, {273, "up"},
            {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"}, {278, "home"}, {279, "end"},
            {280, "page up"}, {281, "page down"}, {300, "numlock"}, {301, "caps lock"}, {302, "scroll lock"},
            {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"}, {306, "left ctrl"},
            {307, "right alt"}, {308, "left alt"}, {309, "right cmd"}, {310, "left cmd"},
            {311, "left super"}, {312, "right super"}, {313, "alt gr"}, {314, "compose"}, {315, "help"},
            {316, "print screen"}, {317, "sys req"}, {318, "break"}, {319, "menu"}, {320, "power"},
            {321, "euro"}, {322, "undo"},
        };
        for (const auto& k : kFixed)
            names[k.code] = k.name;
        for (int i = 0; i <= 9; ++i)
        {
            // The digit row uses the character codes and is named by the bare digit, while the
            // codes from 256 take brackets: 51 is "3" and 259 is "[3]".
            names['0' + i] = std::string(1, char('0' + i));
            names[256 + i] = Format("[%d]", i);
        }
        for (int i = 0; i < 26; ++i)
            names['a' + i] = std::string(1, char('a' + i));
        // Fills 160 to 255, ending just below the bracketed digits at 256.
        for (int i = 0; i < 96; ++i)
            names[160 + i] = Format("world %d", i);
        // Counts from 1, so f1 is 282 and f15 is 296.
        for (int i = 1; i <= 15; ++i)
            names[281 + i] = Format("f%d", i);
        for (int i = 0; i <= 6; ++i)
            names[kMouseButton0 + i] = Format("mouse %d", i);
        // Each joystick has a consecutive block of kJoystickButtonCount codes. Block 0 is named
        // without a joystick number, so "joystick button 3" lies in block 0 and "joystick 1 button
        // 3" in block 1.
        for (int j = 0; j < kJoystickCount; ++j)
            for (int b = 0; b < kJoystickButtonCount; ++b)
                names[kJoystickButton0 + kJoystickButtonCount * j + b] =
                    j == 0 ? Format("joystick button %d", b) : Format("joystick %d button %d", j, b);

        // Ascending code order: a later code would win a shared name (none is shared).
        for (int code = 0; code < kKeyCodeCount; ++code)
        {
            // Unnamed codes stay out of the map; otherwise an empty name would resolve to the last
            // of them instead of to kNoKey.
            if (names[code].empty())
                continue;
            codes[names[code]] = code;
            ++namedCount;
        }
    }
};

const KeyNameTable& GetKeyNameTable()
{
    // Built on the first call and constant afterwards, so references into it stay valid while the
    // program runs.
    static const KeyNameTable table;
    return table;
}

// Gives KeyToString something lasting to return by reference when a code is out of range.
const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}
}

int StringToKey(const std::string& name)
{
    const KeyNameTable& table = GetKeyNameTable();
    auto it = table.codes.find(name);
    return it == table.codes.end() ? kNoKey : it->second;
}

int StringToKey(const char* name)
{
    if (!name)
        return kNoKey;
    const KeyNameTable& table = GetKeyNameTable();
    // The map's transparent comparison accepts a string_view, so the lookup builds no temporary
    // std::string.
    auto it = table.codes.find(std::string_view(name));
    return it == table.codes.end() ? kNoKey : it->second;
}

// Both a code out of range and a code without a name give an empty string, so callers need no
// range check of their own.
const std::string& KeyToString(int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return EmptyString();
    return GetKeyNameTable().names[code];
}

int GetNamedKeyCount()
{
    return GetKeyNameTable().namedCount;
}

// ---------------------------------------------------------------------------
// InputAxis

InputAxis::InputAxis()
    : positiveButton(kNoKey), negativeButton(kNoKey), altPositiveButton(kNoKey), altNegativeButton(kNoKey),
      joyNum(0), type(kKeyOrButton), value(0.0f), rawValue(0.0f), axis(0), gravity(0.0f), dead(0.001f),
      sensitivity(0.1f), snap(false), invert(false)
{
}

InputAxis::InputAxis(const std::string& name) : InputAxis()
{
    m_Name = name;
}

namespace
{
// Key codes are stored by name, so that stored axes do not depend on the numbering;
// a name that is unknown when read gives no key.
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int& code, const char* name, TransferMetaFlags flags)
{
    // When not reading, the name is looked up before the transfer; when reading, the code is
    // looked up after it. A code without a name is written as an empty string and comes back as
    // kNoKey.
    std::string keyName;
    if constexpr (!TransferFunction::IsReading())
        keyName = KeyToString(code);
    transfer.Transfer(keyName, name, flags);
    if constexpr (TransferFunction::IsReading())
        code = StringToKey(keyName);
}
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeButton, "negativeButton", kDebugPropertyMask);
    TransferKeyName(transfer, positiveButton, "positiveButton", kDebugPropertyMask);
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton", kNoTransferFlags);
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton", kNoTransferFlags);
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kDebugPropertyMask);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // The two flags before this are single bytes; aligning pads the stream before the wider fields
    // that follow.
    transfer.Align();
    transfer.Transfer(type, "type", kDebugPropertyMask);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

// Steps the axis once from the input state. Key axes build on the previous value, moving towards 1
// or -1 at sensitivity per second and back to 0 at gravity per second. The mouse, joystick and
// window types compute the value afresh and ignore deltaTime.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The value is stored negated while inverted; undo that before stepping.
    if (invert)
        value = -value;

    switch (type)
    {
    case kKeyOrButton:
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        // Stays 0 when no key or both directions are down, even while the smoothed value is still
        // away from 0.
        rawValue = 0.0f;
        if (positive && negative)
        {
            // Opposite keys cancel: the value holds.
        }
        else if (positive)
        {
            // Snapping spends this step on reaching 0; movement in the new direction starts with
            // the next update.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                // While the value is still on the opposite side, gravity helps it back. With
                // sensitivity and gravity 3 and a deltaTime of 0.1, -0.8 becomes -0.5 and then
                // -0.2. From -0.2 the first addition already gives 0.1, so gravity is not added.
                value += deltaTime * sensitivity;
                if (value < 0.0f)
                    value += deltaTime * gravity;
                value = std::min(value, 1.0f);
            }
            rawValue = 1.0f;
        }
        else if (negative)
        {
            // The mirror image of the positive branch, with -1 as the limit.
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= deltaTime * sensitivity;
                if (value > 0.0f)
                    value -= deltaTime * gravity;
                value = std::max(value, -1.0f);
            }
            rawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            // The value falls back towards 0 and stops there instead of swinging across: 0.2 with
            // gravity 3 and a deltaTime of 0.1 would reach -0.1 and is set to 0. With a gravity of
            // 0 this branch is skipped and the value holds after release.
            if (value > 0.0f)
            {
                value -= gravity * deltaTime;
                if (value < 0.0f)
                    value = 0.0f;
            }
            else if (value < 0.0f)
            {
                value += gravity * deltaTime;
                if (value > 0.0f)
                    value = 0.0f;
            }
        }
        break;
    }
    case kMouseMovement:
        // Any axis number other than 0 or 1 reads the third delta. The delta is already a movement
        // for the frame, so multiplying by deltaTime would make it depend on the frame rate.
        rawValue = input.GetMouseDelta(axis == 0 ? 0 : axis == 1 ? 1 : 2);
        value = rawValue * sensitivity;
        break;
    case kJoystickAxis:
    {
        rawValue = input.GetJoystickPosition(joyNum, axis);
        // Sensitivity applies before the dead zone, and the range outside the zone is stretched to
        // start at 0, so the value does not jump at its edge. With dead 0.19 and sensitivity 1, a
        // position of 0.595 gives 0.405 / 0.81 = 0.5, and a position of 0.19 gives 0.
        const float v = rawValue * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (std::fabs(v) < dead || dead >= 1.0f)
            // A dead zone of 1 or more covers the whole range (and would divide by zero).
            value = 0.0f;
        else
            value = (v > 0.0f ? 1.0f : -1.0f) * (std::fabs(v) - dead) / (1.0f - dead);
        break;
    }
    case kWindowMovement:
        rawValue = input.GetWindowDelta(axis == 0 ? 0 : 1);
        value = rawValue * sensitivity;
        break;
    default:
        break;
    }

    // Both results are flipped for the readers. Only value is flipped back on entry, because it
    // alone feeds the next step; each case above sets rawValue anew.
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// ---------------------------------------------------------------------------
// InputManager

namespace
{
// Tests a whole word at a time, so the cost depends on the word count and not on how many keys are
// down.
bool AnyBitSet(const DynamicBitArray& bits)
{
    const uint32_t* words = bits.GetWords();
    for (uint32_t i = 0; i < bits.GetWordCount(); ++i)
        if (words[i] != 0)
            return true;
    return false;
}

void ClearBits(DynamicBitArray& bits)
{
    uint32_t* words = bits.GetWords();
    for (uint32_t i = 0; i < bits.GetWordCount(); ++i)
        words[i] = 0;
}

// One row of the default axis table. The buttons are key names, which MakeDefault turns into
// codes.
struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int axis;
};

const DefaultAxis kDefaultAxes[] = {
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
}

// The three key arrays have one bit per key code, which is why every access by code checks
// IsKeyCode first. The default axes are present from construction, so queries work before any
// stored axes are read.
InputManager::InputManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_CurrentKeyState(kKeyCodeCount), m_ThisFrameKeyDown(kKeyCodeCount),
      m_ThisFrameKeyUp(kKeyCodeCount), m_MouseDelta{0.0f, 0.0f, 0.0f}, m_MousePosition{0.0f, 0.0f},
      m_WindowDelta{0.0f, 0.0f}, m_JoystickPos{}, m_TextFieldCursorPos{0.0f, 0.0f}, m_TextFieldInput(false), m_ShouldQuit(false)
{
    GetKeyNameTable();
    MakeDefault();
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Of this class's own members only the axes are stored; key, mouse and joystick state exists
    // only at run time.
    transfer.Transfer(m_Axes, "m_Axes", kDebugPropertyMask);
}

InputManager::~InputManager() = default;

void InputManager::Reset()
{
    // MakeDefault appends, so without clearing first the defaults would pile up behind the old
    // axes. Held keys are left alone here; ResetInput is what releases them.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::MakeDefault()
{
    m_Axes.reserve(m_Axes.size() + std::size(kDefaultAxes));
    for (const DefaultAxis& d : kDefaultAxes)
    {
        InputAxis a(d.name);
        a.SetType(d.type);
        a.SetPositiveButton(StringToKey(d.positive));
        a.SetNegativeButton(StringToKey(d.negative));
        a.SetAltPositiveButton(StringToKey(d.altPositive));
        a.SetAltNegativeButton(StringToKey(d.altNegative));
        a.SetGravity(d.gravity);
        a.SetDeadZone(d.dead);
        a.SetSensitivity(d.sensitivity);
        a.SetSnap(d.snap);
        a.SetInvert(d.invert);
        a.SetAxis(d.axis);
        m_Axes.push_back(a);
    }
}

bool InputManager::GetKey(int code) const
{
    // The pressed-this-frame bit counts as held too, so a key that goes down and up between two
    // frames is still seen for one frame, by scripts and by the key axes.
    return IsKeyCode(code) && (m_CurrentKeyState.Test(code) || m_ThisFrameKeyDown.Test(code));
}

bool InputManager::GetKeyDown(int code) const
{
    return IsKeyCode(code) && m_ThisFrameKeyDown.Test(code);
}

bool InputManager::GetKeyUp(int code) const
{
    return IsKeyCode(code) && m_ThisFrameKeyUp.Test(code);
}

void InputManager::SetKeyState(int code, bool pressed)
{
    if (!IsKeyCode(code))
        return;
    // Read before the state is overwritten, since the edges come from comparing old and new.
    // Repeated presses of a held key set no new down bit. A press and release within one frame
    // leaves both edge bits set and the key not held.
    const bool held = m_CurrentKeyState.Test(code);
    if (pressed && !held)
        m_ThisFrameKeyDown.Set(code);
    if (!pressed && held)
        m_ThisFrameKeyUp.Set(code);
    m_CurrentKeyState.Set(code, pressed);
}

bool InputManager::GetAnyKey() const
{
    return AnyBitSet(m_CurrentKeyState) || AnyBitSet(m_ThisFrameKeyDown);
}

bool InputManager::GetAnyKeyDown() const
{
    return AnyBitSet(m_ThisFrameKeyDown);
}

bool InputManager::GetButton(const std::string& axisName) const
{
    for (const InputAxis& a : m_Axes)
    {
        // The search goes on past a matching entry whose keys are up, because a later entry may
        // have the same name.
        if (a.GetName() != axisName)
            continue;
        if (GetKey(a.GetPositiveButton()) || GetKey(a.GetNegativeButton()) || GetKey(a.GetAltPositiveButton()) ||
            GetKey(a.GetAltNegativeButton()))
            return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& axisName) const
{
    for (const InputAxis& a : m_Axes)
    {
        if (a.GetType() != InputAxis::kKeyOrButton || a.GetName() != axisName)
            continue;
        // The down edge of any one of the four keys is enough, so pressing the alternative key
        // while the main one is held reports down again.
        if (GetKeyDown(a.GetPositiveButton()) || GetKeyDown(a.GetNegativeButton()) ||
            GetKeyDown(a.GetAltPositiveButton()) || GetKeyDown(a.GetAltNegativeButton()))
            return true;
    }
    return false;
}

bool InputManager::GetButtonUp(const std::string& axisName) const
{
    for (const InputAxis& a : m_Axes)
    {
        if (a.GetType() != InputAxis::kKeyOrButton || a.GetName() != axisName)
            continue;
        // Likewise, releasing one key reports up even if another key of the same axis is still
        // held.
        if (GetKeyUp(a.GetPositiveButton()) || GetKeyUp(a.GetNegativeButton()) ||
            GetKeyUp(a.GetAltPositiveButton()) || GetKeyUp(a.GetAltNegativeButton()))
            return true;
    }
    return false;
}

float InputManager::GetAxis(const std::string& axisName) const
{
    float best = 0.0f;
    // Among entries with the same name the largest magnitude wins, sign included: 0.3 from the
    // keys and -0.8 from a joystick give -0.8. The strict comparison keeps the earlier entry on a
    // tie. An unknown name gives 0.
    for (const InputAxis& a : m_Axes)
        if (a.GetName() == axisName && std::fabs(a.GetValue()) > std::fabs(best))
            best = a.GetValue();
    return best;
}

float InputManager::GetAxisRaw(const std::string& axisName) const
{
    float best = 0.0f;
    for (const InputAxis& a : m_Axes)
    {
        if (a.GetName() != axisName)
            continue;
        // Only key axes have their smoothing bypassed, giving -1, 0 or 1. Other types return the
        // processed value, so sensitivity and dead zone still apply to them.
        const float v = a.GetType() == InputAxis::kKeyOrButton ? a.GetValueRaw() : a.GetValue();
        if (std::fabs(v) > std::fabs(best))
            best = v;
    }
    return best;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    // The indices can come from stored axis settings, so a joystick or axis outside the table
    // reads as centred instead of indexing past it.
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPos[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickPos[joystick][axis] = value;
}

void InputManager::InputProcess()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step is 0: key axes do not ramp, while mouse, joystick and window
    // axes still update, as they do not use the time.
    InputProcess(time ? time->GetDeltaTime() : 0.0f);
}

void InputManager::InputProcess(float deltaTime)
{
    for (InputAxis& a : m_Axes)
        a.Update(*this, deltaTime);
}

void InputManager::InputEndFrame()
{
    // Only the edges, deltas and typed text belong to a single frame. Held keys and joystick
    // positions stay until a setter changes them, so a key kept down needs no repeated events.
    ClearBits(m_ThisFrameKeyDown);
    ClearBits(m_ThisFrameKeyUp);
    SetMouseDelta(0.0f, 0.0f, 0.0f);
    SetWindowDelta(0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInput()
{
    for (InputAxis& a : m_Axes)
        a.ResetValue();
    // Held keys are dropped without setting their up bits, so GetKeyUp reports nothing for them.
    // If such a key is reported pressed again, it counts as a new press.
    ClearBits(m_CurrentKeyState);
    ClearBits(m_ThisFrameKeyDown);
    ClearBits(m_ThisFrameKeyUp);
    // A value-initialised table puts every axis of every joystick back to 0.
    m_JoystickPos = JoystickTable{};
    SetMouseDelta(0.0f, 0.0f, 0.0f);
    SetWindowDelta(0.0f, 0.0f);
}

InputManager& GetInputManager()
{
    return GetManagerFromContext<InputManager>(kInputManagerIndex);
}

InputManager* GetInputManagerPtr()
{
    return GetManagerPtrFromContext<InputManager>(kInputManagerIndex);
}

IMPLEMENT_CLASS(InputManager)
IMPLEMENT_OBJECT_SERIALIZE(InputManager)
