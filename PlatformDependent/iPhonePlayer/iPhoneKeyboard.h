#pragma once
#include "Host/HostKeyboard.h"
#include "Runtime/Math/Rect.h"

#include <memory>
#include <string>

class HostView;
class HostWindow;

// The on-screen keyboard. Scripts open it through keyboard objects, and all of them
// share one keyboard layer: a hidden view laid over the game view (made at start-up),
// a one-line input in a bar with a Done button, a multi-line input with its own bar,
// and the state that scripts poll (the text, active, done, visible, the screen area the
// keyboard covers). The inputs are the host's (HostKeyboard.h). Main thread only.

enum KeyboardType
{
    kKeyboardTypeDefault = 0,
    kKeyboardTypeASCIICapable = 1,
    kKeyboardTypeNumbersAndPunctuation = 2,
    kKeyboardTypeURL = 3,
    kKeyboardTypeNumberPad = 4,
    kKeyboardTypePhonePad = 5,
    kKeyboardTypeNamePhonePad = 6,
    kKeyboardTypeEmailAddress = 7
};

// Whether the input line above the keyboard may be hidden: not for the pads, whose
// keyboards have no return key, so the line's Done button is the only way out.
bool KeyboardTypeAllowsHiddenInput(int type);

// One of the layer's bars, or the box of the multi-line input, as laid out (points).
struct KeyboardViewFrame
{
    Rectf frame;
    bool hidden = true;
    bool inKeyboardView = false;
};

class KeyboardLayer : private HostKeyboardObserver, private HostTextInputDelegate
{
public:
    KeyboardLayer();
    ~KeyboardLayer();
    KeyboardLayer(const KeyboardLayer&) = delete;
    KeyboardLayer& operator=(const KeyboardLayer&) = delete;

    // Start-up: the keyboard view, hidden, added to the main window when there is one;
    // then CreateKeyboard. Made once.
    void CreateViewController();
    // The delegate state, the inputs and their bars, once.
    void CreateKeyboard();
    // Opens the keyboard (closing an open one first); nothing without a main window.
    void Show(int type, bool autocorrection, bool multiline, bool secure, bool alert, const std::string& placeholder);
    void Hide();
    // Before a level switch.
    void HideIfCreated();

    // The text of the multi-line input for a multi-line keyboard object, else of the
    // one-line input; the shared text either way.
    void SetText(const std::string& text, bool multiline);
    std::string GetText(bool multiline);
    // The shared text alone, as a keyboard object being opened sets it.
    void SetSharedText(const std::string& text);

    bool IsCreated() const { return m_Delegate != nullptr; }
    // Shared by every keyboard object; false before CreateKeyboard.
    bool IsActive() const;
    bool IsDone() const;
    bool IsVisible() const;
    Rectf GetArea() const { return m_Area; }

    bool GetHideInput() const { return m_HideInput; }
    void SetHideInput(bool hide) { m_HideInput = hide; }
    // hideInput as applied to the keyboard being shown.
    bool IsInputHidden() const { return m_InputHidden; }

    // Flags 1 portrait, 2 upside down, 3 landscape left, 4 landscape right (0 stands for
    // every other value); all true at first. Indices outside 0..4 read false and are
    // not stored.
    bool GetAutorotate(int index) const;
    void SetAutorotate(int index, bool flag);
    // The keyboard view's answer for an orientation of the interface.
    bool ShouldAutorotateToInterfaceOrientation(int orientation) const;

    // Before a movie shows and after it ends.
    void RemoveView();
    void RestoreView();

    // The views, for the window back-end and for tests.
    HostView* GetView() const { return m_View.get(); }
    bool IsViewHidden() const { return m_ViewHidden; }
    HostTextInput* GetTextField() const;
    HostTextInput* GetTextView() const;
    HostTextInput* GetInputInUse() const;
    const KeyboardViewFrame* GetToolbarInUse() const;
    const KeyboardViewFrame* GetTextViewFrame() const;
    Rectf GetTextFieldFrame() const;

private:
    struct Delegate;

    void KeyboardDidShow(const HostKeyboardFrame& frame) override;
    void KeyboardWillHide() override;
    void TextInputDidReturn(HostTextInput& input) override;

    std::unique_ptr<HostView> m_View;
    HostWindow* m_ViewWindow = nullptr;
    bool m_ViewHidden = true;
    Rectf m_Area;
    bool m_HideInput = false;
    bool m_InputHidden = false;
    bool m_Autorotate[5] = {true, true, true, true, true};
    std::unique_ptr<Delegate> m_Delegate;
};

// The layer of the player, made on first use.
KeyboardLayer& GetKeyboardLayer();
// Ends the player's layer; the next use starts afresh (a restart, for tests).
void ReleaseKeyboardLayer();

// The player's layer, by the names start-up, the level switch, movies and the script
// bindings call.
void CreateKeyboardViewController();
void CreateKeyboard();
void ShowKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder);
void HideKeyboard();
void HideKeyboardIfCreated();
bool IsKeyboardActive();
bool IsKeyboardDone();
bool IsKeyboardVisible();
Rectf GetKeyboardArea();
bool GetKeyboardHideInput();
void SetKeyboardHideInput(bool hide);
bool GetKeyboardAutorotate(int index);
void SetKeyboardAutorotate(int index, bool flag);
void RemoveKeyboardView();
void RestoreKeyboardView();

// What one script keyboard object holds. Made, it opens the keyboard with its settings;
// destroyed, it leaves the shared keyboard as it is.
class OnScreenKeyboard
{
public:
    OnScreenKeyboard(const std::string& text, int type, bool autocorrection, bool multiline, bool secure, bool alert,
                     const std::string& placeholder, KeyboardLayer& layer = GetKeyboardLayer());

    // True opens the keyboard again with this object's settings, false closes it.
    void SetActive(bool active);
    bool IsActive() const { return m_Layer.IsActive(); }
    bool IsDone() const { return m_Layer.IsDone(); }
    void SetText(const std::string& text) { m_Layer.SetText(text, m_Multiline); }
    std::string GetText() { return m_Layer.GetText(m_Multiline); }

    int GetType() const { return m_Type; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }
    bool GetAutocorrection() const { return m_Autocorrection; }
    bool IsMultiline() const { return m_Multiline; }
    bool IsSecure() const { return m_Secure; }
    bool IsAlert() const { return m_Alert; }

private:
    KeyboardLayer& m_Layer;
    int m_Type;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};
