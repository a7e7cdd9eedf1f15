#pragma once
#include <string>

// The system's text input, standing in for the phone's on-screen keyboard. Text inputs
// (the phone's text fields and text views) hold a text; at most one has the focus (is
// the first responder) at a time, and while one has it the keyboard is up and what the
// user types goes into it. The typing comes from a back-end (SDL's text input in a
// window; a test or an input script otherwise) through the calls at the end of
// HostTextInput. Everything here runs on the main thread.

struct HostRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// Where the keyboard lies once it is up, as the phone reported it: its centre and its
// size, in window points.
struct HostKeyboardFrame
{
    float centerX = 0.0f, centerY = 0.0f, width = 0.0f, height = 0.0f;
};

// A phone's keyboard along the bottom of a screen of that size: the whole width, 216
// points high when the screen stands upright, 162 when it lies on its side.
HostKeyboardFrame HostKeyboardFrameForScreen(float width, float height);
// The frame the keyboard reports; HostKeyboardFrameForScreen(320, 480) until set.
void HostSetKeyboardFrame(const HostKeyboardFrame& frame);
HostKeyboardFrame HostGetKeyboardFrame();

// The keyboard's look and behaviour for the input, numbered as the phone numbered them.
struct HostTextTraits
{
    int keyboardType = 0;        // 0..7: default, ASCII, numbers and punctuation, URL,
                                 // number pad, phone pad, name and phone pad, e-mail
    int autocorrectionType = 0;  // 0 default, 1 no
    bool secureTextEntry = false;
    int keyboardAppearance = 0;  // 0 default, 1 alert
    int returnKeyType = 0;       // 0 default, 9 done
};

class HostTextInput;

class HostTextInputDelegate
{
public:
    virtual ~HostTextInputDelegate() {}
    // The user pressed Return (on this host it means Done, also in a multi-line input).
    virtual void TextInputDidReturn(HostTextInput& input) = 0;
};

// The keyboard's comings and goings. The keyboard shows on the run loop (HostRunLoop.h)
// after an input takes the focus; it hides at once when the input lets the focus go.
class HostKeyboardObserver
{
public:
    virtual ~HostKeyboardObserver() {}
    virtual void KeyboardDidShow(const HostKeyboardFrame& frame) = 0;
    virtual void KeyboardWillHide() = 0;
};
void HostAddKeyboardObserver(HostKeyboardObserver* observer);
void HostRemoveKeyboardObserver(HostKeyboardObserver* observer);

// True from an input taking the focus until it lets it go.
bool HostIsKeyboardUp();

class HostTextInput
{
public:
    explicit HostTextInput(bool multiline);
    ~HostTextInput();  // lets the focus go first
    HostTextInput(const HostTextInput&) = delete;
    HostTextInput& operator=(const HostTextInput&) = delete;

    bool IsMultiline() const { return m_Multiline; }
    // The text; HasText is false until a text was set or typed (the phone's empty
    // input answered no text at all).
    void SetText(const std::string& utf8);
    const std::string& GetText() const { return m_Text; }
    bool HasText() const { return m_HasText; }
    void SetPlaceholder(const std::string& utf8) { m_Placeholder = utf8; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }
    void SetTraits(const HostTextTraits& traits) { m_Traits = traits; }
    const HostTextTraits& GetTraits() const { return m_Traits; }
    void SetDelegate(HostTextInputDelegate* delegate) { m_Delegate = delegate; }
    // Where the input lies in the window, so that an input method places its window
    // beside it.
    void SetScreenRect(const HostRect& rect);
    const HostRect& GetScreenRect() const { return m_ScreenRect; }

    void BecomeFirstResponder();
    void ResignFirstResponder();
    bool IsFirstResponder() const;

    // Typing, from the back-end into the first responder.
    void InsertText(const std::string& utf8);
    // Removes the last character (a whole UTF-8 sequence).
    void DeleteBackward();
    // Return: the delegate's; without one a multi-line input takes a line break.
    void PressReturn();

private:
    bool m_Multiline;
    bool m_HasText = false;
    std::string m_Text;
    std::string m_Placeholder;
    HostTextTraits m_Traits;
    HostTextInputDelegate* m_Delegate = nullptr;
    HostRect m_ScreenRect;
};

// The input that has the focus, or null.
HostTextInput* HostGetFirstResponder();

// The back-end's side: told when text input must start (an input took the focus),
// stop (the focus went and no input has it) and where the focused input lies.
struct HostTextInputBackEnd
{
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
    void (*setInputRect)(const HostRect& rect) = nullptr;
};
// Null removes the back-end.
void HostSetTextInputBackEnd(const HostTextInputBackEnd* backEnd);
