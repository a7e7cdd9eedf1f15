// Internal calls of GUIStyle, GUISettings, GUIClip and the GUI's drawing state: the native
// style records, the clip stack and the built-in skin.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Mono/ManagedEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptHeldRecords.h"
#include "Runtime/Shaders/Material.h"

#include <cstring>

// Text for styles: a view of the managed string's UTF-16 units, NULs and all (null is empty).
template <>
struct ScriptingMarshal<GUIText16>
{
    using Abi = MonoString*;
    // Tells the binding layer that the managed side of a GUIText16 parameter is a string.
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<GUIText16>(ScriptingKind::kString);
    // The unnamed bool is never set, so this conversion can't fail a call: a null string goes
    // through as empty text.
    static GUIText16 In(Abi value, bool&)
    {
        // Returned as it stands for a null string, so the drawing calls below need no null test of
        // their own for text.
        GUIText16 text;
        if (value != nullptr)
        {
            // Points into the managed string itself; nothing is copied or allocated, which suits
            // calls made many times a frame. The view holds no reference, so it must not be kept
            // after the call returns.
            text.chars = reinterpret_cast<const UTF16*>(mono_string_chars(value));
            // Counts UTF-16 units, not characters: "a", NUL, "b" has length 3, and a character
            // outside the basic plane counts as 2. Cursor and selection indices passed along with
            // such text come from managed strings, which count the same way.
            text.length = int(mono_string_length(value));
        }
        return text;
    }
};

// Pairs the native record with the managed GUIStyleRecord, so that the ref parameter of
// Internal_ApplyToCache can arrive as a NativeGUIStyle pointer. The two layouts have to stay the
// same, field by field; a change to one needs the same change in the other.
TOLVU_MANAGED_STRUCT(NativeGUIStyle, "TolvuEngine.GUIStyleRecord");

namespace
{
// The native record of a managed style; the field sits where the class says, looked up once.
MonoClassField* StylePointerField(MonoObject* style)
{
    // One class is remembered, not a list, since styles normally share a single class.
    static MonoClass* s_Class = nullptr;
    static MonoClassField* s_Field = nullptr;
    // Reads the object's header, so style must not be null; both callers test self first.
    MonoClass* klass = mono_object_get_class(style);
    // Compares with the remembered class on each call, because a class loaded anew has another
    // address and its old field handle no longer applies.
    if (klass != s_Class)
    {
        s_Class = klass;
        // Gives null when the class has no such field. That null is remembered too, and both
        // callers test for it.
        s_Field = mono_class_get_field_from_name(klass, "m_Ptr");
    }
    return s_Field;
}

// The holder knows records only as void pointers. The cast back is needed so that the right
// destructor runs; deleting through a void pointer is undefined.
void DeleteHeldStyle(void* style)
{
    delete static_cast<NativeGUIStyle*>(style);
}

void GUIStyle_Init(MonoObject* self)
{
    // The test of self comes first and stops the lookup, which would otherwise read a null object.
    MonoClassField* field = self ? StylePointerField(self) : nullptr;
    if (!field)
    {
        RaiseNullReferenceException();
        return;
    }
    // Mono copies the field's value into this variable. The managed field is an IntPtr, which has
    // the size of a void pointer.
    void* existing = nullptr;
    mono_field_get_value(self, field, &existing);
    // A second Init keeps the record the style already owns.
    if (existing)
        return;
    // Starts with the native defaults; the script's values arrive later through
    // Internal_ApplyToCache.
    NativeGUIStyle* record = new NativeGUIStyle();
    // Held for the script: the runtime runs no finalizer once it shuts down.
    HoldForScripts(record, &DeleteHeldStyle);
    // For a value-type field Mono wants the address of the value, not the value itself, so the
    // pointer goes into a void* variable whose address is passed.
    void* style = record;
    mono_field_set_value(self, field, &style);
}

// Runs from the finalizer: the pointer is cleared, so a later call finds no record.
void GUIStyle_Cleanup(MonoObject* self)
{
    // A missing object or field ends this quietly, where Init raises: an exception in a finalizer
    // would have no caller to catch it.
    MonoClassField* field = self ? StylePointerField(self) : nullptr;
    if (!field)
        return;
    void* style = nullptr;
    mono_field_get_value(self, field, &style);
    // The record is deleted only when TakeFromScripts confirms that it was still held. A record
    // already freed by the holder is left alone, so the two ways of freeing it never both run on
    // one record.
    if (style != nullptr && TakeFromScripts(style))
        delete static_cast<NativeGUIStyle*>(style);
    // Written back even when nothing was deleted, so the managed object can't go on pointing at a
    // record that is gone. After this, Init could give the style a new one.
    void* none = nullptr;
    mono_field_set_value(self, field, &none);
}

// Only a cast, with no null test: each caller checks the pointer before it calls a method on the
// result. The const keeps the drawing and measuring calls from changing the style.
const NativeGUIStyle* Style(void* pointer)
{
    return static_cast<const NativeGUIStyle*>(pointer);
}

void GUIStyle_Internal_ApplyToCache(void* style, NativeGUIStyle* record)
{
    // Copies the whole record over the native one, so every field of the managed record must be
    // filled in, not only those that changed. With either pointer null nothing is copied.
    if (style && record)
        *static_cast<NativeGUIStyle*>(style) = *record;
}

// The text and image may both be absent: null text arrives as empty and a null or unsuitable image
// as a null pointer, and neither stops the call.
void GUIStyle_Internal_Draw(void* style, Rectf* position, GUIText16 text, LenientObject<Texture> image, bool isHover,
                            bool isActive, bool on, bool hasKeyboardFocus)
{
    // A style that was cleaned up has a zero pointer and draws nothing, rather than raising in the
    // middle of a GUI pass.
    if (style && position)
        Style(style)->Draw(*position, text, image.native, isHover, isActive, on, hasKeyboardFocus);
}

// The indices first and last are passed on in the order given; nothing here sorts them or holds
// them within the text.
void GUIStyle_Internal_DrawWithTextSelection(void* style, Rectf* position, GUIText16 text, LenientObject<Texture> image,
                                             bool isHover, bool isActive, bool on, bool hasKeyboardFocus,
                                             bool drawAsComposition, int first, int last, ColorRGBA* cursorColor,
                                             ColorRGBA* selectionColor)
{
    // The two colours are dereferenced below, so they are tested along with the style and the
    // rectangle.
    if (style && position && cursorColor && selectionColor)
        Style(style)->DrawWithTextSelection(*position, text, image.native, isHover, isActive, on, hasKeyboardFocus,
                                            drawAsComposition, first, last, *cursorColor, *selectionColor);
}

void GUIStyle_Internal_DrawCursor(void* style, Rectf* position, GUIText16 text, LenientObject<Texture> image,
                                  int index, ColorRGBA* color)
{
    // Any missing pointer means no cursor is drawn; the index itself is not checked against the
    // text's length here.
    if (style && position && color)
        Style(style)->DrawCursor(*position, text, image.native, index, *color);
}

// The result is a managed out parameter, so it is written on both paths: a missing style or
// rectangle gives (0, 0). This is the reverse of Internal_GetCursorStringIndex, going from an
// index to a point.
void GUIStyle_Internal_GetCursorPixelPosition(void* style, Rectf* position, GUIText16 text,
                                              LenientObject<Texture> image, int index, Vector2f* result)
{
    *result = style && position ? Style(style)->GetCursorPixelPosition(*position, text, image.native, index)
                                : Vector2f(0, 0);
}

int GUIStyle_Internal_GetCursorStringIndex(void* style, Rectf* position, GUIText16 text, LenientObject<Texture> image,
                                           Vector2f* point)
{
    // The three tests bind before the question mark, so one missing pointer is enough to give
    // index 0, the start of the text.
    return style && position && point ? Style(style)->GetCursorStringIndex(*position, text, image.native, *point) : 0;
}

// Without a style the size is (0, 0), so a layout pass gives the element no room instead of
// reading an unset value.
void GUIStyle_Internal_CalcSize(void* style, GUIText16 text, LenientObject<Texture> image, Vector2f* size)
{
    *size = style ? Style(style)->CalcSize(text, image.native) : Vector2f(0, 0);
}

float GUIStyle_Internal_CalcHeight(void* style, GUIText16 text, LenientObject<Texture> image, float width)
{
    // The height depends on the width offered, since wrapped text grows taller as the width
    // shrinks; a missing style gives 0.
    return style ? Style(style)->CalcHeight(text, image.native, width) : 0.0f;
}

// Both out parameters get a value on either path: the style fills them through the pointers, or
// both are set to 0.
void GUIStyle_Internal_CalcMinMaxWidth(void* style, GUIText16 text, LenientObject<Texture> image, float* minimum,
                                       float* maximum)
{
    if (style)
        Style(style)->CalcMinMaxWidth(text, image.native, minimum, maximum);
    else
        *minimum = *maximum = 0;
}

float GUIStyle_Internal_GetLineHeight(void* style)
{
    // A zero here means that there was no style, so callers that divide by the line height have to
    // allow for it.
    return style ? Style(style)->GetLineHeight() : 0.0f;
}

// Gives the time of the last GUI event, from which the managed side can work out the phase of the
// cursor's blinking.
float GUIStyle_Internal_GetCursorFlashOffset()
{
    // The manager may not exist yet or any more; the offset is then 0.
    GUIManager* manager = GetGUIManagerPtr();
    return manager ? manager->GetLastEventTime() : 0.0f;
}

void GUIStyle_SetDefaultFont(LenientObject<Font> font)
{
    // Null is passed on too, which takes a default set earlier away.
    SetDefaultGUIFont(font.native);
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    // A fixed value: no setting is read, so the cursor blinks at the same rate whatever the skin
    // says.
    return 2.0f;
}

// The clip stack rewrites the event it is given; without one a scratch record takes it. Not
// a local static: each clip call would test its guard.
InputEvent g_ScratchEvent;
// Begin, Push, Pop, Reapply and SetMatrix all get their event through here, so each has a record
// to write to even when the script has none.
InputEvent& EventRecord(MonoObject* event)
{
    // The record is the managed event's own, not a copy, so what the clip stack changes in it, the
    // script sees at once.
    InputEvent* record = ManagedEventRecord(event);
    // The scratch record is not reset between calls: it still holds what the last such call left
    // in it, and nothing should read it as a real event.
    return record ? *record : g_ScratchEvent;
}

// The type is passed beside the event, so the caller may name another type than the one the record
// holds. Each Begin is closed either by End or, after an exception, by EndThroughException.
void GUIClip_Begin(MonoObject* event, int type) { GUIClip::Begin(EventRecord(event), type); }
void GUIClip_End(int type) { GUIClip::End(type); }
// Takes neither event nor type, since the code that would have supplied them was cut short by the
// exception.
void GUIClip_EndThroughException() { GUIClip::EndThroughException(); }
// The rectangle and the two offsets come from ref parameters, which always have an address, so
// they are used without null tests.
void GUIClip_Push(MonoObject* event, int type, Rectf* rect, Vector2f* scrollOffset, Vector2f* renderOffset, bool reset)
{
    GUIClip::Push(EventRecord(event), type, *rect, *scrollOffset, *renderOffset, reset);
}
// Undoes the latest Push; the same event should be passed to both, since each of them rewrites the
// record it is given.
void GUIClip_Pop(MonoObject* event, int type) { GUIClip::Pop(EventRecord(event), type); }
void GUIClip_Reapply(MonoObject* event, int type) { GUIClip::Reapply(EventRecord(event), type); }
Matrix4x4f GUIClip_GetMatrix() { return GUIClip::GetMatrix(); }
// Needs the event as Push and Pop do, because a new matrix changes how positions in it are to be
// read.
void GUIClip_SetMatrix(MonoObject* event, int type, Matrix4x4f* matrix)
{
    GUIClip::SetMatrix(EventRecord(event), type, *matrix);
}
bool GUIClip_get_enabled() { return GUIClip::GetEnabled(); }
void GUIClip_set_enabled(bool enabled) { GUIClip::SetEnabled(enabled); }
Rectf GUIClip_get_visibleRect() { return GUIClip::GetVisibleRect(); }
// The managed name and the native one differ: topmostRect is answered by GetTopRect.
Rectf GUIClip_get_topmostRect() { return GUIClip::GetTopRect(); }
// The four conversions below come in pairs, Clip for absolute to local and Unclip for the way
// back. Each result is worked out before it is stored, so a script may pass the same variable for
// both parameters.
void GUIClip_Clip_Vector2(Vector2f* point, Vector2f* result) { *result = GUIClip::ClipPoint(*point); }
void GUIClip_Unclip_Vector2(Vector2f* point, Vector2f* result) { *result = GUIClip::UnclipPoint(*point); }
void GUIClip_Clip_Rect(Rectf* rect, Rectf* result) { *result = GUIClip::ClipRect(*rect); }
void GUIClip_Unclip_Rect(Rectf* rect, Rectf* result) { *result = GUIClip::UnclipRect(*rect); }
// Written through an out parameter, so the managed side wraps this in a property or method of its
// own.
void GUIClip_GetAbsoluteMousePosition(Vector2f* result) { *result = GUIClip::GetAbsoluteMousePosition(); }
void GUIClip_SetAbsoluteMousePosition(Vector2f* position) { GUIClip::SetAbsoluteMousePosition(*position); }
void GUIClip_SetAbsoluteGUIScroll(Vector2f* scroll) { GUIClip::SetAbsoluteGUIScroll(*scroll); }
// Calls a free function and not a member of GUIClip, so the clip stack above isn't told of this
// rectangle here.
void GUIClip_SetGUIClipRect(Rectf* rect) { SetGUIClipRect(*rect); }

// Calls the engine function of the same name, not itself: the GUI_ prefix keeps the two apart.
void GUI_InitializeGUIClipTexture() { InitializeGUIClipTexture(); }
Material* GUI_get_blitMaterial() { return GetGUIBlitMaterial(); }
// What scripts know as blendMaterial is the clip material on the native side.
Material* GUI_get_blendMaterial() { return GetGUIClipMaterial(); }
// Scrollbars page by a trough press on every platform this engine runs on.
bool GUI_get_usePageScrollbars() { return true; }
void GUI_Internal_SetEnabled(bool enabled) { SetGUIEnabled(enabled); }
void GUI_Internal_UpdateColors(ColorRGBA* color, ColorRGBA* background, ColorRGBA* content)
{
    // The three tints are separate values and are always sent together, so a script that changes
    // one must pass the current values of the other two.
    SetGUIColor(*color);
    SetGUIBackgroundColor(*background);
    SetGUIContentColor(*content);
}

// A skin of default styles for a program without the built-in one: an engine-owned skin
// through a script of the engine's own class.
Object* MakeDefaultSkin()
{
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager there can be no class either, so the one test below covers both cases.
    MonoClass* klass = manager ? manager->GetEngineClass("GUISkin", true) : nullptr;
    if (!klass)
        return nullptr;
    // A script registered by an earlier call, or by the engine, is used again, so this class gets
    // no second one.
    MonoScript* script = manager->FindScriptForClass(klass);
    if (!script)
    {
        script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        if (!script)
            return nullptr;
        // The script and the skin below get the same hide flags, so the two are treated alike by
        // whatever reads them.
        script->SetHideFlags(13);
        script->SetName("GUISkin");
        // Class, namespace and assembly, in that order, name the managed class this script stands
        // for.
        script->SetClassIdentity("GUISkin", "TolvuEngine", "TolvuEngine.dll");
        // Done before the script is registered, so that nobody can find it through the manager
        // while its methods are still missing.
        script->BuildMethodCache(klass, mono_domain_get(), *manager);
        // From here on FindScriptForClass can find it, which is what keeps a later call from
        // making another script.
        manager->RegisterScript(script);
    }
    // The skin is created from the managed type, so its fields start with the values its own class
    // gives them.
    MonoBehaviour* skin = CreateScriptableObjectFromType(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    // Creation can fail; the null is then returned as it is, and the caller stores 0 for it.
    if (skin)
    {
        skin->SetHideFlags(13);
        skin->SetName("Default GUISkin");
    }
    return skin;
}

// The built-in skin of mode 0, loaded once and kept while it stays loaded; the other modes
// have none.
MonoObject* GUIUtility_Internal_LoadSkin(int mode, MonoReflectionType*)
{
    // Instance IDs are kept in place of pointers: once a skin is unloaded, its ID resolves to null
    // instead of to freed memory. Slot 0 is the only one filled here; 1 and 2 stay 0.
    static int s_Skins[3] = {0, 0, 0};
    // The conversion is spelled out to make the pointer resolve before it is compared. The test
    // comes before the mode is looked at, so a call for any mode loads the skin of slot 0 when it
    // is missing.
    if (PPtr<Object>::FromInstanceID(s_Skins[0]).operator Object*() == nullptr)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        // Looked up by class and path in the built-in resources; the default skin below is made
        // only when this gives null.
        Object* skin = resources.GetResource(ClassID(MonoBehaviour), "GameSkin/GameSkin.guiskin");
        // A missing or broken entry is told by the resource manager.
        if (skin == nullptr)
            skin = MakeDefaultSkin();
        // Storing 0 after a failure means that the next call tries both ways again, rather than
        // remembering the failure.
        s_Skins[0] = skin ? skin->GetInstanceID() : 0;
    }
    // Guards the array index below: -1 and 3 both return null, while 0, 1 and 2 go on.
    if (mode < 0 || mode > 2)
        return nullptr;
    Object* object = PPtr<Object>::FromInstanceID(s_Skins[mode]);
    // The type is checked before the static_cast, which has no check of its own; another kind of
    // object under this ID would be misread.
    if (object == nullptr || !IsDerivedFromClassID(object, ClassID(MonoBehaviour)))
        return nullptr;
    // Scripts get the managed object of the behaviour, not the native one. The type argument plays
    // no part in the choice.
    return static_cast<MonoBehaviour*>(object)->GetInstance();
}

// The quoted name must match the managed method, and it often differs from the C++ one:
// INTERNAL_CALL_Push leads to GUIClip_Push. Entries belong to the nearest TOLVU_BINDING_TYPE above
// them, so a new call has to go under its own type. The get_ and set_ entries of one property
// repeat the same declaration. Native functions take a style as the bare pointer that Init stored,
// not as the managed object; only Init and Cleanup receive the object itself.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.GUIStyle", "public sealed partial class GUIStyle"),
    TOLVU_INTERNAL_CALL("Init", "private extern void Init()", GUIStyle_Init),
    TOLVU_INTERNAL_CALL("Cleanup", "private extern void Cleanup()", GUIStyle_Cleanup),
    TOLVU_RAW_INTERNAL_CALL("Internal_ApplyToCache",
                            "private static extern void Internal_ApplyToCache(System.IntPtr style, ref GUIStyleRecord record)",
                            GUIStyle_Internal_ApplyToCache),
    TOLVU_RAW_INTERNAL_CALL("Internal_Draw",
                            "private static extern void Internal_Draw(System.IntPtr style, ref Rect position, string text, "
                            "Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)",
                            GUIStyle_Internal_Draw),
    TOLVU_RAW_INTERNAL_CALL("Internal_DrawWithTextSelection",
                            "private static extern void Internal_DrawWithTextSelection(System.IntPtr style, ref Rect position, "
                            "string text, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus, "
                            "bool drawAsComposition, int first, int last, ref Color cursorColor, ref Color selectionColor)",
                            GUIStyle_Internal_DrawWithTextSelection),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Internal_DrawCursor",
                            "private static extern void INTERNAL_CALL_Internal_DrawCursor(System.IntPtr style, ref Rect position, "
                            "string text, Texture image, int index, ref Color color)",
                            GUIStyle_Internal_DrawCursor),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Internal_GetCursorPixelPosition",
                            "private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr style, "
                            "ref Rect position, string text, Texture image, int index, out Vector2 result)",
                            GUIStyle_Internal_GetCursorPixelPosition),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Internal_GetCursorStringIndex",
                            "private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr style, "
                            "ref Rect position, string text, Texture image, ref Vector2 point)",
                            GUIStyle_Internal_GetCursorStringIndex),
    TOLVU_RAW_INTERNAL_CALL("Internal_CalcSize",
                            "private static extern void Internal_CalcSize(System.IntPtr style, string text, Texture image, "
                            "out Vector2 size)",
                            GUIStyle_Internal_CalcSize),
    TOLVU_RAW_INTERNAL_CALL("Internal_CalcHeight",
                            "private static extern float Internal_CalcHeight(System.IntPtr style, string text, Texture image, "
                            "float width)",
                            GUIStyle_Internal_CalcHeight),
    TOLVU_RAW_INTERNAL_CALL("Internal_CalcMinMaxWidth",
                            "private static extern void Internal_CalcMinMaxWidth(System.IntPtr style, string text, "
                            "Texture image, out float minWidth, out float maxWidth)",
                            GUIStyle_Internal_CalcMinMaxWidth),
    TOLVU_RAW_INTERNAL_CALL("Internal_GetLineHeight", "private static extern float Internal_GetLineHeight(System.IntPtr style)",
                            GUIStyle_Internal_GetLineHeight),
    TOLVU_RAW_INTERNAL_CALL("Internal_GetCursorFlashOffset", "private static extern float Internal_GetCursorFlashOffset()",
                            GUIStyle_Internal_GetCursorFlashOffset),
    TOLVU_INTERNAL_CALL("SetDefaultFont", "internal static extern void SetDefaultFont(Font font)", GUIStyle_SetDefaultFont),

    TOLVU_BINDING_TYPE("TolvuEngine.GUISettings", "public sealed partial class GUISettings"),
    TOLVU_RAW_INTERNAL_CALL("Internal_GetCursorFlashSpeed", "private static extern float Internal_GetCursorFlashSpeed()",
                            GUISettings_Internal_GetCursorFlashSpeed),

    TOLVU_BINDING_TYPE("TolvuEngine.GUIClip", "public sealed partial class GUIClip"),
    TOLVU_RAW_INTERNAL_CALL("Begin", "internal static extern void Begin(Event evt, EventType type)", GUIClip_Begin),
    TOLVU_RAW_INTERNAL_CALL("End", "internal static extern void End(EventType type)", GUIClip_End),
    TOLVU_RAW_INTERNAL_CALL("EndThroughException", "internal static extern void EndThroughException()",
                            GUIClip_EndThroughException),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Push",
                            "private static extern void INTERNAL_CALL_Push(Event evt, EventType type, ref Rect screenRect, "
                            "ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset)",
                            GUIClip_Push),
    TOLVU_RAW_INTERNAL_CALL("Pop", "internal static extern void Pop(Event evt, EventType type)", GUIClip_Pop),
    TOLVU_RAW_INTERNAL_CALL("Reapply", "internal static extern void Reapply(Event evt, EventType type)", GUIClip_Reapply),
    TOLVU_RAW_INTERNAL_CALL("GetMatrix", "internal static extern Matrix4x4 GetMatrix()", GUIClip_GetMatrix),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_SetMatrix",
                            "private static extern void INTERNAL_CALL_SetMatrix(Event evt, EventType type, ref Matrix4x4 m)",
                            GUIClip_SetMatrix),
    TOLVU_RAW_INTERNAL_CALL("get_enabled", "public static extern bool enabled", GUIClip_get_enabled),
    TOLVU_RAW_INTERNAL_CALL("set_enabled", "public static extern bool enabled", GUIClip_set_enabled),
    TOLVU_RAW_INTERNAL_CALL("get_visibleRect", "public static extern Rect visibleRect", GUIClip_get_visibleRect),
    TOLVU_RAW_INTERNAL_CALL("get_topmostRect", "public static extern Rect topmostRect", GUIClip_get_topmostRect),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Clip_Vector2",
                            "private static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos, out Vector2 value)",
                            GUIClip_Clip_Vector2),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Unclip_Vector2",
                            "private static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos, out Vector2 value)",
                            GUIClip_Unclip_Vector2),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Clip_Rect",
                            "private static extern void INTERNAL_CALL_Clip_Rect(ref Rect absoluteRect, out Rect value)",
                            GUIClip_Clip_Rect),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Unclip_Rect",
                            "private static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect, out Rect value)",
                            GUIClip_Unclip_Rect),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_GetAbsoluteMousePosition",
                            "private static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 output)",
                            GUIClip_GetAbsoluteMousePosition),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_SetAbsoluteMousePosition",
                            "private static extern void INTERNAL_CALL_SetAbsoluteMousePosition(ref Vector2 absolutePos)",
                            GUIClip_SetAbsoluteMousePosition),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_SetAbsoluteGUIScroll",
                            "private static extern void INTERNAL_CALL_SetAbsoluteGUIScroll(ref Vector2 scroll)",
                            GUIClip_SetAbsoluteGUIScroll),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_SetGUIClipRect",
                            "private static extern void INTERNAL_CALL_SetGUIClipRect(ref Rect r)", GUIClip_SetGUIClipRect),

    TOLVU_BINDING_TYPE("TolvuEngine.GUI", "public partial class GUI"),
    TOLVU_INTERNAL_CALL("InitializeGUIClipTexture", "internal static extern void InitializeGUIClipTexture()",
                        GUI_InitializeGUIClipTexture),
    TOLVU_INTERNAL_CALL("get_blitMaterial", "internal static extern Material blitMaterial", GUI_get_blitMaterial),
    TOLVU_INTERNAL_CALL("get_blendMaterial", "internal static extern Material blendMaterial", GUI_get_blendMaterial),
    TOLVU_INTERNAL_CALL("get_usePageScrollbars", "public static extern bool usePageScrollbars",
                        GUI_get_usePageScrollbars),
    TOLVU_RAW_INTERNAL_CALL("Internal_SetEnabled", "private static extern void Internal_SetEnabled(bool enabled)",
                            GUI_Internal_SetEnabled),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Internal_UpdateColors",
                            "private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, "
                            "ref Color backgroundColor, ref Color contentColor)",
                            GUI_Internal_UpdateColors),

    TOLVU_BINDING_TYPE("TolvuEngine.GUIUtility", "public partial class GUIUtility"),
    TOLVU_INTERNAL_CALL("Internal_LoadSkin", "internal static extern object Internal_LoadSkin(int skinMode, System.Type type)",
                        GUIUtility_Internal_LoadSkin),
};
} // namespace

// Registers the entries of all five managed types above under the single name GUIStyle.
TOLVU_BINDING_TABLE(GUIStyle, kEntries)
