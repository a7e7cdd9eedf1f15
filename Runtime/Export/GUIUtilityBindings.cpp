// Internal calls of GUIUtility, IDList and the GUI's depth: the GUI manager's per-pass state,
// the copy buffer, the input manager's text-field state and the native control-ID lists.
#include "PlatformDependent/iPhonePlayer/CopyBuffer.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"

namespace
{
// The manager exists from engine start-up to clean-up; calls outside that time answer as a
// fresh manager would and change nothing.
GUIManager* Manager()
{
    return GetGUIManagerPtr();
}

void GUIUtility_SetDidGUIWindowsEatLastEvent(bool value)
{
    // The pointer is fetched and tested in one step, so with no manager the value is dropped. It
    // is not kept for a manager created later.
    if (GUIManager* manager = Manager())
        manager->SetDidGUIWindowsEatLastEvent(value);
}

// The copy buffer pair does not go through Manager(), so there is no null test here. Text crosses
// as std::string by value in both directions, and the table binds the pair with
// TOLVU_INTERNAL_CALL instead of GUI_STATIC.
std::string GUIUtility_get_systemCopyBuffer() { return ReadCopyBuffer(); }
void GUIUtility_set_systemCopyBuffer(std::string value) { WriteCopyBuffer(value); }
// Has no native effect. The function exists so that the managed extern of the same name has
// something to bind to in kEntries.
void GUIUtility_Internal_ExitGUI() {}
// The unprefixed call resolves to the free function, not to this one. The GUIUtility_ prefix keeps
// the two names apart and is also what GUI_STATIC relies on.
MonoObject* GUIUtility_GetInGameWindowsIDList() { return GetInGameWindowsIDList(); }

void GUIUtility_SetHasKeyboardControl(bool value)
{
    if (GUIManager* manager = Manager())
        manager->SetHasKeyboardControl(value);
}

void GUIUtility_SetKeyboardDirection(int direction)
{
    if (GUIManager* manager = Manager())
        manager->SetKeyboardDirection(direction);
}

int GUIUtility_GetKeyboardDirection()
{
    GUIManager* manager = Manager();
    // 0 is the answer without a manager.
    return manager ? manager->GetKeyboardDirection() : 0;
}

bool GUIUtility_CurrentScriptHasKeyboardFocus()
{
    GUIManager* manager = Manager();
    // The && stops at a null manager, so the method is not called on it and the answer is false.
    return manager && manager->CurrentScriptHasKeyboardFocus();
}

bool GUIUtility_GetMouseUsed()
{
    GUIManager* manager = Manager();
    return manager && manager->GetMouseUsed();
}

void GUIUtility_SetMouseUsed(bool value)
{
    if (GUIManager* manager = Manager())
        manager->SetMouseUsed(value);
}

void GUIUtility_SetKeyboardScriptInstanceID(int instanceID)
{
    if (GUIManager* manager = Manager())
        manager->SetKeyboardScriptInstanceID(instanceID);
}

bool GUIUtility_get_textFieldInput()
{
    // Text-field state belongs to the input manager, not the GUI manager, so Manager() is no guide
    // here and this pointer needs its own test.
    InputManager* input = GetInputManagerPtr();
    return input && input->GetTextFieldInput();
}

void GUIUtility_set_textFieldInput(bool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value);
}

std::string GUIUtility_get_compositionString()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the caller gets an empty string.
    return input ? input->GetCompositionString() : std::string();
}

void GUIUtility_INTERNAL_get_textFieldCursorPos(Vector2f* value)
{
    // The managed side declares this parameter as out, so *value must be written on both paths.
    // Index 0 is x and index 1 is y, the same order in which the setter below passes them.
    InputManager* input = GetInputManagerPtr();
    *value = input ? Vector2f(input->GetTextFieldCursorPos(0), input->GetTextFieldCursorPos(1)) : Vector2f(0.0f, 0.0f);
}

void GUIUtility_INTERNAL_set_textFieldCursorPos(Vector2f* value)
{
    // The parameter is a ref on the managed side. The function reads through the pointer and
    // leaves the caller's vector unchanged.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldCursorPos(value->x, value->y);
}

int GUI_get_depth()
{
    GUIManager* manager = Manager();
    // The fallback is 1 here, unlike the 0 of GetKeyboardDirection.
    return manager ? manager->GetDepth() : 1;
}

void GUI_set_depth(int depth)
{
    if (GUIManager* manager = Manager())
        manager->SetDepth(depth);
}

void IDList_ResetIdx(void* list)
{
    // The list arrives as a bare System.IntPtr, so null is the one bad value that can be
    // recognised here. The cast below is unchecked and expects a NativeIDList.
    if (!list)
    {
        RaiseNullReferenceExceptionFormat("ResetIDx accessing GUI state from destroyed monobehaviour");
        // Leaving right after the raise keeps the null pointer away from the cast below.
        return;
    }
    static_cast<NativeIDList*>(list)->ResetIndex();
}

int IDList_CalculateNextFromHintList(void* list, int hint)
{
    if (!list)
    {
        RaiseNullReferenceExceptionFormat("CalculateNextFromHintList accessing GUI state from destroyed monobehaviour");
        // The 0 only fills the return value, as the exception is what the script sees.
        return 0;
    }
    return static_cast<NativeIDList*>(list)->CalculateNextFromHintList(hint);
}

void IDList_Internal_SkipToControlID(void* list, int id)
{
    if (!list)
    {
        RaiseNullReferenceExceptionFormat("SkipToControlID accessing GUI state from destroyed monobehaviour");
        return;
    }
    static_cast<NativeIDList*>(list)->SkipToControlID(id);
}

// Builds the managed name and the native function from one word: GUI_STATIC(GetMouseUsed, ...)
// registers "GetMouseUsed" with GUIUtility_GetMouseUsed. Renaming one side therefore means
// renaming the other.
#define GUI_STATIC(name, declaration) TOLVU_RAW_INTERNAL_CALL(#name, declaration, GUIUtility_##name)

// Order matters. Member entries carry no class name, so they belong to the TOLVU_BINDING_TYPE
// entry above them: get_depth has to stay below TolvuEngine.GUI. A property takes two entries,
// get_ and set_, with the same declaration text.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.GUIUtility", "public partial class GUIUtility"),
    GUI_STATIC(SetDidGUIWindowsEatLastEvent, "internal static extern void SetDidGUIWindowsEatLastEvent(bool value)"),
    TOLVU_INTERNAL_CALL("get_systemCopyBuffer", "public static extern string systemCopyBuffer",
                        GUIUtility_get_systemCopyBuffer),
    TOLVU_INTERNAL_CALL("set_systemCopyBuffer", "public static extern string systemCopyBuffer",
                        GUIUtility_set_systemCopyBuffer),
    GUI_STATIC(Internal_ExitGUI, "private static extern void Internal_ExitGUI()"),
    GUI_STATIC(GetInGameWindowsIDList, "internal static extern IDList GetInGameWindowsIDList()"),
    GUI_STATIC(SetHasKeyboardControl, "internal static extern void SetHasKeyboardControl(bool value)"),
    GUI_STATIC(SetKeyboardDirection, "internal static extern void SetKeyboardDirection(int direction)"),
    GUI_STATIC(GetKeyboardDirection, "internal static extern int GetKeyboardDirection()"),
    GUI_STATIC(CurrentScriptHasKeyboardFocus, "internal static extern bool CurrentScriptHasKeyboardFocus()"),
    GUI_STATIC(GetMouseUsed, "internal static extern bool GetMouseUsed()"),
    GUI_STATIC(SetMouseUsed, "internal static extern void SetMouseUsed(bool value)"),
    GUI_STATIC(SetKeyboardScriptInstanceID, "internal static extern void SetKeyboardScriptInstanceID(int instanceID)"),
    GUI_STATIC(get_textFieldInput, "public static extern bool textFieldInput"),
    GUI_STATIC(set_textFieldInput, "public static extern bool textFieldInput"),
    TOLVU_INTERNAL_CALL("get_compositionString", "public static extern string compositionString",
                        GUIUtility_get_compositionString),
    GUI_STATIC(INTERNAL_get_textFieldCursorPos,
               "private static extern void INTERNAL_get_textFieldCursorPos(out Vector2 value)"),
    GUI_STATIC(INTERNAL_set_textFieldCursorPos,
               "private static extern void INTERNAL_set_textFieldCursorPos(ref Vector2 value)"),
    TOLVU_BINDING_TYPE("TolvuEngine.IDList", "internal sealed partial class IDList"),
    TOLVU_RAW_INTERNAL_CALL("ResetIdx", "private static extern void ResetIdx(System.IntPtr list)", IDList_ResetIdx),
    TOLVU_RAW_INTERNAL_CALL("CalculateNextFromHintList",
                            "private static extern int CalculateNextFromHintList(System.IntPtr list, int hint)",
                            IDList_CalculateNextFromHintList),
    TOLVU_RAW_INTERNAL_CALL("Internal_SkipToControlID",
                            "private static extern void Internal_SkipToControlID(System.IntPtr list, int id)",
                            IDList_Internal_SkipToControlID),
    TOLVU_BINDING_TYPE("TolvuEngine.GUI", "public partial class GUI"),
    TOLVU_RAW_INTERNAL_CALL("get_depth", "public static extern int depth", GUI_get_depth),
    TOLVU_RAW_INTERNAL_CALL("set_depth", "public static extern int depth", GUI_set_depth),
};

#undef GUI_STATIC
} // namespace

// Stands outside the unnamed namespace. kEntries itself is local to this source file, so another
// bindings file can use the same name for its table.
TOLVU_BINDING_TABLE(GUIUtility, kEntries)
