/*
 * Runs one on-screen keyboard shared by every keyboard object. Show picks the one-line or
 * multi-line input, fills it with the shared text and makes it first responder. The host's
 * KeyboardDidShow then lays out the bar and input above the keyboard, and KeyboardWillHide resets
 * that state. Typed text returns to the shared text when an input returns or when GetText polls.
 * The state lives in a delegate that CreateKeyboard makes once; Show and SetSharedText make it
 * themselves, while most other calls do nothing or give defaults without it.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"

#include <algorithm>

namespace
{
// The phone's values for the keyboard settings.
const int kAutocorrectionDefault = 0;
const int kAutocorrectionNo = 1;
const int kAppearanceDefault = 0;
const int kAppearanceAlert = 1;
const int kReturnKeyDefault = 0;
const int kReturnKeyDone = 9;

const float kToolbarHeight = 48.0f;
const float kTextViewHeight = 100.0f;
// What the bar beside the one-line input keeps for its margins and its Done button.
const float kTextFieldMargins = 36.0f;
const float kDoneButtonWidth = 50.0f;

// Null for either pointer gives false, so Show can ask before the view exists or while it is in no
// window.
bool InWindow(const HostWindow* window, const HostView* view)
{
    if (!window || !view)
        return false;
    const auto& views = window->GetSubviews();
    return std::find(views.begin(), views.end(), view) != views.end();
}

HostRect ToHostRect(const Rectf& r)
{
    HostRect rect;
    rect.x = r.x;
    rect.y = r.y;
    rect.width = r.width;
    rect.height = r.height;
    return rect;
}
}

// Values outside the enum also allow hiding, since only the three pads are excluded.
bool KeyboardTypeAllowsHiddenInput(int type)
{
    return type != kKeyboardTypeNumberPad && type != kKeyboardTypePhonePad && type != kKeyboardTypeNamePhonePad;
}

// The keyboard's delegate: the text and the flags that every keyboard object shares,
// and the views it answers for.
struct KeyboardLayer::Delegate
{
    std::string text;
    HostTextInput textView{true};
    HostTextInput textField{false};
    // Points into this struct at textView or textField. Null until the first Show that finds a
    // window, and kept after Hide.
    HostTextInput* inputView = nullptr;
    KeyboardViewFrame textViewFrame;
    KeyboardViewFrame viewToolbar;
    KeyboardViewFrame fieldToolbar;
    Rectf textFieldFrame;
    // Set in Show together with inputView, so a non-null inputView means this is non-null too; the
    // host callbacks rely on that.
    KeyboardViewFrame* toolbar = nullptr;
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool visible = false;
};

KeyboardLayer::KeyboardLayer() = default;

KeyboardLayer::~KeyboardLayer()
{
    HostRemoveKeyboardObserver(this);
    // The window was given a raw pointer while m_View keeps ownership, so the view must leave the
    // window before the members are destroyed.
    if (m_ViewWindow && m_View)
        m_ViewWindow->RemoveSubview(m_View.get());
}

void KeyboardLayer::CreateViewController()
{
    // A view made while there was no main window is not added by calling this again; RestoreView
    // can add it.
    if (m_View)
        return;
    m_View = std::make_unique<HostView>(HostLayerKind::kPlain);
    m_ViewHidden = true;
    CreateKeyboard();
    if (HostWindow* window = GetMainWindow())
    {
        window->AddSubview(m_View.get());
        m_ViewWindow = window;
    }
}

void KeyboardLayer::CreateKeyboard()
{
    // Running once also keeps the layer from registering twice as keyboard observer.
    if (m_Delegate)
        return;
    m_Delegate = std::make_unique<Delegate>();
    Delegate& d = *m_Delegate;
    d.textViewFrame.frame = Rectf(0.0f, 480.0f, 480.0f, 30.0f);
    d.textView.SetDelegate(this);
    d.viewToolbar.frame = Rectf(0.0f, 160.0f, 320.0f, 64.0f);
    // Later only the width changes: x and y stay 0 and the height 30, measured from the bar's
    // corner.
    d.textFieldFrame = Rectf(0.0f, 0.0f, 480.0f, 30.0f);
    d.textField.SetDelegate(this);
    d.fieldToolbar.frame = Rectf(0.0f, 160.0f, 320.0f, 64.0f);
    d.fieldToolbar.inKeyboardView = false;
    HostAddKeyboardObserver(this);
}

void KeyboardLayer::Show(int type, bool autocorrection, bool multiline, bool secure, bool alert,
                         const std::string& placeholder)
{
    CreateKeyboard();
    Delegate& d = *m_Delegate;
    // Hide has to run while inputView, toolbar and multiline still describe the old keyboard;
    // after they are repointed, the old bar would stay marked as in the keyboard view.
    if (d.active)
        Hide();
    HostWindow* window = GetMainWindow();
    if (!window)
        return;

    d.multiline = multiline;
    // hideInput is sampled here, so changing it later affects the next Show. With it set, a
    // one-line URL keyboard (3) hides its input, but a number pad (4) keeps it.
    m_InputHidden = m_HideInput && !multiline && KeyboardTypeAllowsHiddenInput(type);

    HostTextTraits traits;
    traits.keyboardType = type;
    traits.autocorrectionType = autocorrection ? kAutocorrectionDefault : kAutocorrectionNo;
    traits.secureTextEntry = secure;
    traits.keyboardAppearance = alert ? kAppearanceAlert : kAppearanceDefault;
    if (!multiline)
    {
        // A hidden input takes its Done button with it, so the return key becomes the Done key
        // instead.
        traits.returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;
        d.textField.SetPlaceholder(placeholder);
        d.textField.SetText(d.text);
        d.textField.SetTraits(traits);
        d.inputView = &d.textField;
        d.toolbar = &d.fieldToolbar;
    }
    else
    {
        // The placeholder is not used here, and the return key type keeps the default of
        // HostTextTraits.
        d.textView.SetText(d.text);
        d.textView.SetTraits(traits);
        d.inputView = &d.textView;
        d.toolbar = &d.viewToolbar;
        d.textViewFrame.inKeyboardView = true;
    }
    d.toolbar->inKeyboardView = true;
    // Bring the keyboard view to the front of the window.
    if (InWindow(m_ViewWindow, m_View.get()))
    {
        // Skipped while RemoveView has the view out, so opening a keyboard does not put it back.
        m_ViewWindow->RemoveSubview(m_View.get());
        m_ViewWindow->AddSubview(m_View.get());
    }
    // The flags are set after this call, so they hold whatever callbacks the host makes during it.
    // Visible is left to KeyboardDidShow.
    d.inputView->BecomeFirstResponder();
    d.done = false;
    d.active = true;
}

void KeyboardLayer::KeyboardDidShow(const HostKeyboardFrame& frame)
{
    if (!m_Delegate || !m_Delegate->inputView)
        return;
    Delegate& d = *m_Delegate;
    // The host gives the centre, the area needs the corner. A 320 by 216 keyboard centred at (160,
    // 372) gives x 0 and y 264, so the bar starts at 216 and a multi-line box at 116.
    m_Area = Rectf(frame.centerX - frame.width * 0.5f, frame.centerY - frame.height * 0.5f, frame.width, frame.height);
    const float barTop = m_Area.y - kToolbarHeight;
    d.toolbar->frame = Rectf(0.0f, barTop, frame.width, kToolbarHeight);
    if (d.multiline)
    {
        d.textViewFrame.frame = Rectf(0.0f, barTop - kTextViewHeight, frame.width, kTextViewHeight);
        d.textViewFrame.hidden = false;
        d.inputView->SetScreenRect(ToHostRect(d.textViewFrame.frame));
    }
    else
    {
        // For a keyboard 320 wide this leaves 320 - 36 - 50 = 234.
        d.textFieldFrame.width = frame.width - kTextFieldMargins - kDoneButtonWidth;
        // The input lies inside its bar.
        Rectf onScreen = d.textFieldFrame;
        onScreen.x += d.toolbar->frame.x;
        onScreen.y += d.toolbar->frame.y;
        d.inputView->SetScreenRect(ToHostRect(onScreen));
    }
    d.toolbar->hidden = false;
    // With a hidden input the bar and field are still laid out, but the view holding them stays
    // hidden.
    m_ViewHidden = m_InputHidden;
    d.active = true;
    d.visible = true;
}

// Called by the host and by Hide. It leaves done alone, so a keyboard the host dismisses becomes
// inactive without being done. The input and bar stay chosen, so a later KeyboardDidShow can lay
// them out again.
void KeyboardLayer::KeyboardWillHide()
{
    m_Area = Rectf();
    if (!m_Delegate)
        return;
    Delegate& d = *m_Delegate;
    if (d.inputView)
    {
        m_ViewHidden = true;
        d.toolbar->hidden = true;
        d.textViewFrame.hidden = true;
    }
    d.active = false;
    d.visible = false;
}

void KeyboardLayer::Hide()
{
    // Clears the state at once instead of waiting for the host; a second call from the host during
    // resigning changes nothing more.
    KeyboardWillHide();
    if (!m_Delegate)
        return;
    Delegate& d = *m_Delegate;
    if (d.inputView)
    {
        d.inputView->ResignFirstResponder();
        if (d.multiline)
            d.textViewFrame.inKeyboardView = false;
    }
    if (d.toolbar)
        d.toolbar->inKeyboardView = false;
    d.done = true;
}

void KeyboardLayer::HideIfCreated()
{
    if (m_Delegate)
        Hide();
}

void KeyboardLayer::TextInputDidReturn(HostTextInput& input)
{
    // The Done buttons and the one-line input's return key: keep what was typed, close.
    if (!m_Delegate)
        return;
    // Stored before closing, and taken even when empty, unlike in GetText.
    m_Delegate->text = input.GetText();
    Hide();
}

void KeyboardLayer::SetText(const std::string& text, bool multiline)
{
    // Before CreateKeyboard the text is dropped, whereas SetSharedText creates the state first.
    if (!m_Delegate)
        return;
    (multiline ? m_Delegate->textView : m_Delegate->textField).SetText(text);
    m_Delegate->text = text;
}

void KeyboardLayer::SetSharedText(const std::string& text)
{
    CreateKeyboard();
    m_Delegate->text = text;
}

std::string KeyboardLayer::GetText(bool multiline)
{
    if (!m_Delegate)
        return std::string();
    const HostTextInput& input = multiline ? m_Delegate->textView : m_Delegate->textField;
    // Polling also updates the shared text. An input without text leaves it alone, so text set by
    // SetSharedText before any Show is still returned.
    if (input.HasText())
        m_Delegate->text = input.GetText();
    return m_Delegate->text;
}

bool KeyboardLayer::IsActive() const
{
    return m_Delegate && m_Delegate->active;
}

bool KeyboardLayer::IsDone() const
{
    return m_Delegate && m_Delegate->done;
}

bool KeyboardLayer::IsVisible() const
{
    return m_Delegate && m_Delegate->visible;
}

bool KeyboardLayer::GetAutorotate(int index) const
{
    return index >= 0 && index <= 4 && m_Autorotate[index];
}

void KeyboardLayer::SetAutorotate(int index, bool flag)
{
    if (index >= 0 && index <= 4)
        m_Autorotate[index] = flag;
}

bool KeyboardLayer::ShouldAutorotateToInterfaceOrientation(int orientation) const
{
    // Orientation 3 reads flag 3, while 0 or 7 reads flag 0, so the index stays inside the array.
    return m_Autorotate[orientation >= 1 && orientation <= 4 ? orientation : 0];
}

void KeyboardLayer::RemoveView()
{
    if (!m_Delegate || !m_View)
        return;
    if (m_ViewWindow)
        m_ViewWindow->RemoveSubview(m_View.get());
    // Null here makes Show skip its reordering and the destructor skip the removal.
    m_ViewWindow = nullptr;
}

void KeyboardLayer::RestoreView()
{
    HostWindow* window = GetMainWindow();
    if (!window || !m_Delegate || !m_View)
        return;
    // Uses the main window of this moment, which need not be the one the view was removed from.
    window->AddSubview(m_View.get());
    m_ViewWindow = window;
}

HostTextInput* KeyboardLayer::GetTextField() const
{
    return m_Delegate ? &m_Delegate->textField : nullptr;
}

HostTextInput* KeyboardLayer::GetTextView() const
{
    return m_Delegate ? &m_Delegate->textView : nullptr;
}

// After Hide this still returns the last input shown, so it does not tell whether the keyboard is
// open.
HostTextInput* KeyboardLayer::GetInputInUse() const
{
    return m_Delegate ? m_Delegate->inputView : nullptr;
}

const KeyboardViewFrame* KeyboardLayer::GetToolbarInUse() const
{
    return m_Delegate ? m_Delegate->toolbar : nullptr;
}

const KeyboardViewFrame* KeyboardLayer::GetTextViewFrame() const
{
    return m_Delegate ? &m_Delegate->textViewFrame : nullptr;
}

// Relative to the bar, unlike the multi-line box, whose frame is placed in the same coordinates as
// the bar.
Rectf KeyboardLayer::GetTextFieldFrame() const
{
    return m_Delegate ? m_Delegate->textFieldFrame : Rectf();
}

// ---- The player's layer ----

namespace
{
// Never destroyed at exit: the host's inputs it holds may outlive their globals.
KeyboardLayer* g_Layer = nullptr;
}

// Even a query such as IsKeyboardActive makes the layer, though not its delegate state.
KeyboardLayer& GetKeyboardLayer()
{
    if (!g_Layer)
        g_Layer = new KeyboardLayer();
    return *g_Layer;
}

// Keyboard objects hold a reference to their layer, so those using this one must not be used
// afterwards.
void ReleaseKeyboardLayer()
{
    delete g_Layer;
    g_Layer = nullptr;
}

void CreateKeyboardViewController() { GetKeyboardLayer().CreateViewController(); }
void CreateKeyboard() { GetKeyboardLayer().CreateKeyboard(); }
void ShowKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder)
{
    GetKeyboardLayer().Show(type, autocorrection, multiline, secure, alert, placeholder);
}
void HideKeyboard() { GetKeyboardLayer().Hide(); }
void HideKeyboardIfCreated() { GetKeyboardLayer().HideIfCreated(); }
bool IsKeyboardActive() { return GetKeyboardLayer().IsActive(); }
bool IsKeyboardDone() { return GetKeyboardLayer().IsDone(); }
bool IsKeyboardVisible() { return GetKeyboardLayer().IsVisible(); }
Rectf GetKeyboardArea() { return GetKeyboardLayer().GetArea(); }
bool GetKeyboardHideInput() { return GetKeyboardLayer().GetHideInput(); }
void SetKeyboardHideInput(bool hide) { GetKeyboardLayer().SetHideInput(hide); }
bool GetKeyboardAutorotate(int index) { return GetKeyboardLayer().GetAutorotate(index); }
void SetKeyboardAutorotate(int index, bool flag) { GetKeyboardLayer().SetAutorotate(index, flag); }
void RemoveKeyboardView() { GetKeyboardLayer().RemoveView(); }
void RestoreKeyboardView() { GetKeyboardLayer().RestoreView(); }

// ---- Keyboard objects ----

OnScreenKeyboard::OnScreenKeyboard(const std::string& text, int type, bool autocorrection, bool multiline, bool secure,
                                   bool alert, const std::string& placeholder, KeyboardLayer& layer)
    : m_Layer(layer), m_Type(type), m_Placeholder(placeholder), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    // Must come before Show, which copies the shared text into the input.
    m_Layer.SetSharedText(text);
    m_Layer.Show(m_Type, m_Autocorrection, m_Multiline, m_Secure, m_Alert, m_Placeholder);
}

void OnScreenKeyboard::SetActive(bool active)
{
    // Reopening restores this object's settings but not its first text: the input gets the current
    // shared text, which another keyboard object may have set.
    if (active)
        m_Layer.Show(m_Type, m_Autocorrection, m_Multiline, m_Secure, m_Alert, m_Placeholder);
    else
        m_Layer.Hide();
}
