/*
 * Moves the focus between text inputs and tells the back-end and the observers what follows from
 * it. Taking the focus starts the back-end at once but announces the keyboard through a run loop
 * call; letting it go cancels that call if still pending, stops the back-end and tells the
 * observers directly. The state is plain globals without a lock, so calls must stay on one thread.
 */
#include "Host/HostKeyboard.h"
#include "Host/HostRunLoop.h"

#include <algorithm>
#include <vector>

namespace
{
HostKeyboardFrame g_Frame = HostKeyboardFrameForScreen(320.0f, 480.0f);
std::vector<HostKeyboardObserver*> g_Observers;
HostTextInput* g_FirstResponder = nullptr;
HostRunLoopCall g_PendingShow = 0;
bool g_KeyboardUp = false;
HostTextInputBackEnd g_BackEnd;

void ShowKeyboard()
{
    // Cleared first, so that HideKeyboard, should an observer drop the focus, does not cancel a
    // call that is already running.
    g_PendingShow = 0;
    const HostKeyboardFrame frame = g_Frame;
    // Observers may come and go while they are told.
    const std::vector<HostKeyboardObserver*> observers = g_Observers;
    // The copy keeps the iteration valid when the list changes; the find skips an observer that an
    // earlier one removed and may have deleted.
    for (HostKeyboardObserver* observer : observers)
        if (std::find(g_Observers.begin(), g_Observers.end(), observer) != g_Observers.end())
            observer->KeyboardDidShow(frame);
}

void HideKeyboard()
{
    // Without the cancel, a focus taken and dropped before the loop runs would report the keyboard
    // shown after it was hidden.
    if (g_PendingShow)
        HostRunLoopCancel(g_PendingShow);
    g_PendingShow = 0;
    g_KeyboardUp = false;
    if (g_BackEnd.stop)
        g_BackEnd.stop();
    const std::vector<HostKeyboardObserver*> observers = g_Observers;
    for (HostKeyboardObserver* observer : observers)
        if (std::find(g_Observers.begin(), g_Observers.end(), observer) != g_Observers.end())
            observer->KeyboardWillHide();
}
}

HostKeyboardFrame HostKeyboardFrameForScreen(float width, float height)
{
    const float keyboardHeight = width > height ? 162.0f : 216.0f;
    HostKeyboardFrame frame;
    frame.centerX = width * 0.5f;
    // For 320 x 480 the keyboard is 216 high, so its centre lies at 480 - 108 = 372.
    frame.centerY = height - keyboardHeight * 0.5f;
    frame.width = width;
    frame.height = keyboardHeight;
    return frame;
}

void HostSetKeyboardFrame(const HostKeyboardFrame& frame)
{
    g_Frame = frame;
}

HostKeyboardFrame HostGetKeyboardFrame()
{
    return g_Frame;
}

void HostAddKeyboardObserver(HostKeyboardObserver* observer)
{
    if (observer && std::find(g_Observers.begin(), g_Observers.end(), observer) == g_Observers.end())
        g_Observers.push_back(observer);
}

void HostRemoveKeyboardObserver(HostKeyboardObserver* observer)
{
    g_Observers.erase(std::remove(g_Observers.begin(), g_Observers.end(), observer), g_Observers.end());
}

bool HostIsKeyboardUp()
{
    return g_KeyboardUp;
}

HostTextInput::HostTextInput(bool multiline) : m_Multiline(multiline) {}

HostTextInput::~HostTextInput()
{
    ResignFirstResponder();
}

void HostTextInput::SetText(const std::string& utf8)
{
    m_Text = utf8;
    m_HasText = true;
}

void HostTextInput::SetScreenRect(const HostRect& rect)
{
    m_ScreenRect = rect;
    if (IsFirstResponder() && g_BackEnd.setInputRect)
        g_BackEnd.setInputRect(rect);
}

void HostTextInput::BecomeFirstResponder()
{
    if (g_FirstResponder == this)
        return;
    // Another input handing the focus over keeps the keyboard up.
    g_FirstResponder = this;
    // Sent before start, so the back-end knows the place when typing begins, and also on a
    // handover, where start is not called.
    if (g_BackEnd.setInputRect)
        g_BackEnd.setInputRect(m_ScreenRect);
    if (g_KeyboardUp)
        return;
    g_KeyboardUp = true;
    if (g_BackEnd.start)
        g_BackEnd.start();
    g_PendingShow = HostRunLoopPerform(0.0, &ShowKeyboard);
}

void HostTextInput::ResignFirstResponder()
{
    if (g_FirstResponder != this)
        return;
    // Cleared before HideKeyboard, so that observers asking for the first responder find none.
    g_FirstResponder = nullptr;
    HideKeyboard();
}

bool HostTextInput::IsFirstResponder() const
{
    return g_FirstResponder == this;
}

void HostTextInput::InsertText(const std::string& utf8)
{
    m_Text += utf8;
    m_HasText = true;
}

void HostTextInput::DeleteBackward()
{
    if (m_Text.empty())
        return;
    // Continuation bytes are 10xxxxxx; drop them and the byte that leads them.
    size_t end = m_Text.size();
    // "é" after "a" is the bytes C3 A9: the loop passes A9, then the resize to 1 drops C3 with it.
    while (end > 0 && (static_cast<unsigned char>(m_Text[end - 1]) & 0xC0) == 0x80)
        --end;
    m_Text.resize(end > 0 ? end - 1 : 0);
}

void HostTextInput::PressReturn()
{
    if (m_Delegate)
        m_Delegate->TextInputDidReturn(*this);
    else if (m_Multiline)
        InsertText("\n");
}

HostTextInput* HostGetFirstResponder()
{
    return g_FirstResponder;
}

void HostSetTextInputBackEnd(const HostTextInputBackEnd* backEnd)
{
    g_BackEnd = backEnd ? *backEnd : HostTextInputBackEnd();
}
