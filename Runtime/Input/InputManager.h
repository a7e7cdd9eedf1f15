#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/DynamicBitArray.h"

#include <array>
#include <string>
#include <vector>

class InputManager;

// Key codes: 0 is no key; mouse button n is 323 + n; joystick j button b is
// 330 + 20 j + b. Codes at or above kKeyCodeCount are not keys.
enum
{
    kNoKey = 0,
    kMouseButton0 = 323,
    kJoystickButton0 = 330,
    kJoystickCount = 10,
    kJoystickButtonCount = 20,
    kJoystickAxisCount = 20,
    kKeyCodeCount = 530
};

// Key code of a name; 0 when the name is unknown or empty.
int StringToKey(const std::string& name);
int StringToKey(const char* name);
// Name of a key code; empty when the code has no name.
const std::string& KeyToString(int code);
// Number of codes with a name.
int GetNamedKeyCount();

// One configured axis: a name, the keys or the device source that drive it,
// and the rule that turns the source into a smoothed value.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowMovement = 3
    };

    InputAxis();
    explicit InputAxis(const std::string& name);

    // Stored with key names in place of key codes, version 3.
    DECLARE_SERIALIZE_NO_PPTR(InputAxis)

public:
    // Advances the axis by one frame of deltaTime seconds.
    void Update(const InputManager& input, float deltaTime);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    float GetValue() const { return value; }
    // Raw reading: -1, 0 or +1 from the keys; for other types the unscaled source.
    float GetValueRaw() const { return rawValue; }
    void SetValue(float v) { value = v; }
    void ResetValue()
    {
        value = 0.0f;
        rawValue = 0.0f;
    }

    int GetType() const { return type; }
    void SetType(int t) { type = t; }
    int GetPositiveButton() const { return positiveButton; }
    int GetNegativeButton() const { return negativeButton; }
    int GetAltPositiveButton() const { return altPositiveButton; }
    int GetAltNegativeButton() const { return altNegativeButton; }
    void SetPositiveButton(int code) { positiveButton = code; }
    void SetNegativeButton(int code) { negativeButton = code; }
    void SetAltPositiveButton(int code) { altPositiveButton = code; }
    void SetAltNegativeButton(int code) { altNegativeButton = code; }

    float GetGravity() const { return gravity; }
    float GetDeadZone() const { return dead; }
    float GetSensitivity() const { return sensitivity; }
    bool GetSnap() const { return snap; }
    bool GetInvert() const { return invert; }
    int GetAxis() const { return axis; }
    int GetJoystickNumber() const { return joyNum; }
    void SetGravity(float g) { gravity = g; }
    void SetDeadZone(float d) { dead = d; }
    void SetSensitivity(float s) { sensitivity = s; }
    void SetSnap(bool s) { snap = s; }
    void SetInvert(bool i) { invert = i; }
    void SetAxis(int a) { axis = a; }
    void SetJoystickNumber(int j) { joyNum = j; }

    std::string descriptiveName;
    std::string descriptiveNegativeName;

private:
    std::string m_Name;
    int positiveButton;
    int negativeButton;
    int altPositiveButton;
    int altNegativeButton;
    int joyNum;
    int type;
    float value; // kept negated while invert is set
    float rawValue;
    int axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// The configured axes and the engine-wide key, mouse and joystick state.
class InputManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(InputManager)
public:
    typedef std::vector<InputAxis> Axes;

    InputManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // The stored form: the axes, with key codes as key names.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Replaces the axes with the default set and empties the composition string.
    void Reset() override;
    // Appends the 17 default axes.
    void MakeDefault();

    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }

    // Held or went down in this frame.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    void SetKeyState(int code, bool pressed);
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;

    bool GetButton(const std::string& axisName) const;
    bool GetButtonDown(const std::string& axisName) const;
    bool GetButtonUp(const std::string& axisName) const;
    float GetAxis(const std::string& axisName) const;
    float GetAxisRaw(const std::string& axisName) const;

    // 0 when either index is out of range.
    float GetJoystickPosition(int joystick, int axis) const;
    // No joystick reaches this platform; a host that has one feeds it here.
    void SetJoystickPosition(int joystick, int axis, float value);

    // Per-frame step: advances every axis, in order, by the time manager's frame delta.
    void InputProcess();
    void InputProcess(float deltaTime);
    // End of frame: clears the down and up keys, the mouse and window movement
    // and the typed characters.
    void InputEndFrame();
    // Zeroes every axis and all key, joystick and movement state.
    void ResetInput();

    // Movement of this frame: x, y and the scroll wheel.
    float GetMouseDelta(int component) const { return m_MouseDelta[component]; }
    void SetMouseDelta(float x, float y, float wheel)
    {
        m_MouseDelta[0] = x;
        m_MouseDelta[1] = y;
        m_MouseDelta[2] = wheel;
    }
    // Pixels, origin at the bottom left.
    float GetMousePosition(int component) const { return m_MousePosition[component]; }
    void SetMousePosition(float x, float y)
    {
        m_MousePosition[0] = x;
        m_MousePosition[1] = y;
    }
    float GetWindowDelta(int component) const { return m_WindowDelta[component]; }
    void SetWindowDelta(float x, float y)
    {
        m_WindowDelta[0] = x;
        m_WindowDelta[1] = y;
    }

    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& s) { m_InputString = s; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& s) { m_CompositionString = s; }
    float GetTextFieldCursorPos(int component) const { return m_TextFieldCursorPos[component]; }
    void SetTextFieldCursorPos(float x, float y)
    {
        m_TextFieldCursorPos[0] = x;
        m_TextFieldCursorPos[1] = y;
    }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool on) { m_TextFieldInput = on; }
    bool ShouldQuit() const { return m_ShouldQuit; }
    void QuitApplication() { m_ShouldQuit = true; }
    void CancelQuitApplication() { m_ShouldQuit = false; }

protected:
    ~InputManager() override;

private:
    typedef std::array<std::array<float, kJoystickAxisCount>, kJoystickCount> JoystickTable;

    static bool IsKeyCode(int code) { return code >= 0 && code < kKeyCodeCount; }

    Axes m_Axes;
    DynamicBitArray m_CurrentKeyState; // held now
    DynamicBitArray m_ThisFrameKeyDown;
    DynamicBitArray m_ThisFrameKeyUp;
    float m_MouseDelta[3];
    float m_MousePosition[2];
    float m_WindowDelta[2];
    JoystickTable m_JoystickPos;
    std::string m_InputString;
    std::string m_CompositionString;
    float m_TextFieldCursorPos[2];
    bool m_TextFieldInput;
    bool m_ShouldQuit;
};

// The input manager of the manager context; the pointer form may return null.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
