// GUIStyle, its looks and edge offsets, GUISkin and GUISettings, and the clip stack as scripts
// use them.
#include "GUIScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
MonoObject* Call(const char* name, int argCount = 0, void** args = nullptr)
{
    MonoObject* exception = nullptr;
    void* result = nullptr;
    MonoClass* klass = nullptr;
    (void)result;
    (void)klass;
    MonoObject* value = CallStaticMethod(ScriptAssemblyClass("TolvuGUITests", "StyleProbes"), name, argCount, args,
                                         &exception);
    EXPECT_EQ(exception, nullptr) << name;
    return value;
}

std::string StyleText(const char* name, int argCount = 0, void** args = nullptr)
{
    return ManagedText(Call(name, argCount, args));
}
} // namespace

// A pass keeps the built-in skin in place on a word of the last choice: every change of the
// skin in place, the current skin, the built-in skins or the skin mode either clears the word or
// is seen by the pass's own check (the skin's link and font, which the engine may change too), so
// each pass ends as the whole choice does.
TEST(ScriptedGUISkin, APassAfterEachChangeOfTheSkinChoosesAsTheWholeChoiceDoes)
{
    Font* font = static_cast<Font*>(Object::CreateByClassID(ClassID(Font)));
    font->Reset();
    MonoObject* managedFont = EngineObjectToManaged(font);
    ASSERT_NE(managedFont, nullptr);
    MonoBoolean whole = 0, shortcut = 1;
    void* wholeArgs[] = {&whole, managedFont};
    void* shortcutArgs[] = {&shortcut, managedFont};
    const std::string reference = StyleText("PassSkinsAfterEachChange", 2, wholeArgs);
    EXPECT_EQ(StyleText("PassSkinsAfterEachChange", 2, shortcutArgs), reference);
    EXPECT_EQ(reference, "first pass: set builtin0 builtin0 True\n"
                         "nothing: set builtin0 builtin0 True\n"
                         "pass: set builtin0 builtin0 True\n"
                         "undone, pass: set builtin0 builtin0 True\n"
                         "script's skin: clear custom custom True\n"
                         "pass: set builtin0 builtin0 True\n"
                         "undone, pass: set builtin0 builtin0 True\n"
                         "made current: clear builtin0 custom True\n"
                         "pass: set builtin0 builtin0 True\n"
                         "undone, pass: set builtin0 builtin0 True\n"
                         "skin's font: clear builtin0 builtin0 False\n"
                         "pass: clear builtin0 builtin0 False\n"
                         "undone, pass: set builtin0 builtin0 True\n"
                         "font loaded: set builtin0 builtin0 False\n"
                         "pass: clear builtin0 builtin0 False\n"
                         "undone, pass: set builtin0 builtin0 True\n"
                         "skin mode: set builtin0 builtin0 True\n"
                         "pass: clear none builtin0 True\n"
                         "undone, pass: set builtin0 builtin0 True\n"
                         "no such mode, a pass: clear none builtin0 True\n"
                         "pass: clear none builtin0 True\n"
                         "undone, pass: set builtin0 builtin0 True\n"
                         "destroyed: set builtin0 builtin0 False\n"
                         "pass: set builtin1 builtin1 True\n"
                         "undone, pass: set builtin1 builtin1 True\n"
                         "reloaded: clear builtin1 builtin1 False\n"
                         "pass: set builtin2 builtin2 True\n"
                         "undone, pass: set builtin2 builtin2 True\n");
    DestroySingleObject(font);
}

// A kept look or offset set reaches the record at once; renaming does not re-apply, any other
// setter does.
TEST(ScriptedGUIStyle, ChangesThroughKeptPartsReachTheRecordAndNamesDoNotReapply)
{
    NativeGUIStyle* record = static_cast<NativeGUIStyle*>(Unboxed<void*>(Call("NewStyle")));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->clipping, 1);
    EXPECT_EQ(record->normal.textColor, ColorRGBA(0, 0, 0, 1));
    Call("ChangeKeptParts");
    EXPECT_EQ(record->onActive.textColor, ColorRGBA(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(record->padding.left, 7);
    EXPECT_EQ(record->padding.bottom, 9);

    record->fontSize = 77;
    void* name[] = {NewManagedStringFromUtf8("renamed")};
    Call("Rename", 1, name);
    EXPECT_EQ(record->fontSize, 77);
    MonoBoolean wrap = 1;
    void* wrapArgs[] = {&wrap};
    Call("SetWordWrap", 1, wrapArgs);
    EXPECT_EQ(record->fontSize, 0);
    EXPECT_TRUE(record->wordWrap);
}

TEST(ScriptedGUIStyle, ScreenSizesEdgeOffsetsAndWidthDependentHeights)
{
    EXPECT_EQ(StyleText("Measures"), "(16 14) (100 14) (9 7 13 17) (11 13 7 3) True False False 2 50 20");
}

// With speed 0 the cursor always shows; with 2 s it shows for the first second after the last
// press or key, then hides for a second.
TEST(ScriptedGUIStyle, TheCursorBlinksByTheSkinsFlashSpeed)
{
    float speed = 0;
    void* args[] = {&speed};
    EXPECT_EQ(StyleText("Blinks", 1, args), "1111111111");
    speed = 2;
    EXPECT_EQ(StyleText("Blinks", 1, args), "1110001101");
}

TEST(ScriptedGUISkin, CustomStylesWinByNameAnyCaseAndTheLaterOfTwo)
{
    EXPECT_EQ(StyleText("Skins"), "1 null 2 (0.5 0.5 1 1) (1 1 1 1) True button True True 21 True True");
}

TEST(ScriptedGUISkin, AMissingStyleWarnsAndGivesTheRedErrorStyle)
{
    LogCapture log;
    EXPECT_EQ(StyleText("MissingStyle"), "True (1 0 0 1) True");
    EXPECT_EQ(log.CountContaining("Unable to find style 'nowhere' in skin 'Probe Skin' Repaint"), 1u);
}

TEST(ScriptedGUIClip, PushesPopsAndConversionsThroughTheScriptingAPI)
{
    EXPECT_EQ(StyleText("Clips"), "(5 5) (0 0 100 50) True | (10 20 25 10) (5 20) (10 5) | (15 25) (15 25)");
}

// Each pass chooses the built-in skin; one already in place, alive and current is left as it is,
// which ends as choosing it fully: after a script's own skin, and after the built-in one was
// destroyed (a new one is loaded), the passes come back to the built-in skin the same way.
TEST(ScriptedGUISkin, EachPassComesBackToTheBuiltinSkinAsTheFullChoiceDoes)
{
    MonoBoolean full = 0, skipping = 1;
    void* fullArgs[] = {&full};
    void* skippingArgs[] = {&skipping};
    const std::string reference = StyleText("SkinsChosenByPasses", 1, fullArgs);
    EXPECT_EQ(StyleText("SkinsChosenByPasses", 1, skippingArgs), reference);
    EXPECT_EQ(reference, "pass: builtin0 builtin0 True\n"
                         "pass: builtin0 builtin0 True\n"
                         "script's skin: custom custom True\n"
                         "pass: builtin0 builtin0 True\n"
                         "pass: builtin0 builtin0 True\n"
                         "destroyed: builtin1 builtin1 True\n"
                         "pass: builtin1 builtin1 True\n");
}
