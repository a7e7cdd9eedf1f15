// The managed Event: the record it holds, key events from strings, the filtered types, and
// equality.
#include "GUIScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/ManagedEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string Probe(const char* name, int argCount = 0, void** args = nullptr)
{
    return ManagedText(CallProbe(name, argCount, args));
}
} // namespace

// The scripting API's Event holds the engine's record byte for byte after its header, with
// its own copy of the command name; the engine reads back what a script changed.
TEST(ScriptedEvent, HoldsTheEngineRecordAndItsOwnCommandName)
{
    MonoClass* eventClass = GetMonoManager().GetCommonClasses().event;
    ASSERT_TRUE(IsManagedEventClassValid(eventClass));
    EXPECT_EQ(mono_class_instance_size(eventClass), int(sizeof(MonoObject) + 48));

    InputEvent native;
    native.type = InputEvent::kKeyDown;
    native.mousePosition[0] = 12.5f;
    native.mousePosition[1] = 7.0f;
    native.delta[1] = -2.0f;
    native.button = 1;
    native.modifiers = InputEvent::kShift | InputEvent::kAlt;
    native.pressure = 1.0f;
    native.clickCount = 3;
    native.character = 'x';
    native.keyCode = 120;
    native.SetCommandName("Copy");
    MonoObject* managed = NewManagedEvent(native);
    ASSERT_NE(managed, nullptr);
    const InputEvent* record = ManagedEventRecord(managed);
    EXPECT_NE(record->commandName, native.commandName);
    EXPECT_STREQ(record->commandName, "Copy");
    EXPECT_EQ(std::memcmp(record, &native, offsetof(InputEvent, commandName)), 0);

    MonoClass* klass = mono_object_get_class(managed);
    auto property = [&](const char* name) {
        MonoProperty* p = mono_class_get_property_from_name(klass, name);
        EXPECT_NE(p, nullptr) << name;
        MonoObject* exception = nullptr;
        MonoObject* value = p ? mono_property_get_value(p, managed, nullptr, &exception) : nullptr;
        EXPECT_EQ(exception, nullptr) << name;
        return value;
    };
    EXPECT_EQ(Unboxed<int>(property("type")), InputEvent::kKeyDown);
    EXPECT_EQ(Unboxed<int>(property("button")), 1);
    EXPECT_EQ(Unboxed<int>(property("modifiers")), InputEvent::kShift | InputEvent::kAlt);
    EXPECT_EQ(Unboxed<int>(property("clickCount")), 3);
    EXPECT_EQ(Unboxed<uint16_t>(property("character")), uint16_t('x'));
    EXPECT_EQ(Unboxed<int>(property("keyCode")), 120);
    EXPECT_EQ(ManagedText(property("commandName")), "Copy");
    EXPECT_TRUE(Unboxed<MonoBoolean>(property("shift")));
    EXPECT_FALSE(Unboxed<MonoBoolean>(property("control")));

    MonoMethod* use = mono_class_get_method_from_name(klass, "Use", 0);
    ASSERT_NE(use, nullptr);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(use, managed, nullptr, &exception);
    EXPECT_EQ(ManagedEventRecord(managed)->type, InputEvent::kUsed);
}

// A new Event reads MouseDown; a copy keeps its own command name; a null name reads empty.
TEST(ScriptedEvent, NewEventsAreMouseDownsAndCopiesAreDeep)
{
    EXPECT_EQ(Probe("NewEventAndCopies"), "MouseDown Copy Paste 2 '' 7");
}

// Key events from key strings: prefixes, named keys, single characters and key code names.
TEST(ScriptedEvent, KeyEventsFromStrings)
{
    struct Case
    {
        const char* key;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"^#a", "KeyDown mods 3 key 97 char 0 fk False"},
        {"a", "KeyDown mods 0 key 97 char 97 fk False"},
        {"A", "KeyDown mods 0 key 97 char 97 fk False"},
        {"#tab", "KeyDown mods 1 key 9 char 0 fk False"},
        {"return", "KeyDown mods 0 key 13 char 10 fk False"},
        {"space", "KeyDown mods 0 key 32 char 32 fk False"},
        {"enter", "KeyDown mods 0 key 271 char 10 fk False"},
        {"%left", "KeyDown mods 72 key 276 char 0 fk True"},
        {"f15", "KeyDown mods 64 key 296 char 0 fk True"},
        {"page down", "KeyDown mods 64 key 281 char 0 fk True"},
        {"[+]", "KeyDown mods 0 key 270 char 43 fk False"},
        {"[7]", "KeyDown mods 0 key 263 char 55 fk False"},
        {"&delete", "KeyDown mods 68 key 127 char 0 fk True"},
        {"escape", "KeyDown mods 0 key 27 char 0 fk False"},
        {"PageUp", "KeyDown mods 0 key 280 char 0 fk False"},
        {"", "KeyDown mods 0 key 0 char 0 fk False"},
    };
    MonoArray* keys = mono_array_new(mono_domain_get(), mono_get_string_class(), cases.size());
    std::string expected;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        mono_array_setref(keys, i, NewManagedStringFromUtf8(cases[i].key));
        expected += std::string(cases[i].key) + " -> " + cases[i].expected + "\n";
    }
    void* args[] = {keys};
    EXPECT_EQ(Probe("KeyEvents", 1, args), expected);
}

// A dollar sign is no prefix: "$a" is a key name that names no key, which is logged.
TEST(ScriptedEvent, AnUnknownKeyNameIsLoggedAndGivesKeyCodeZero)
{
    LogCapture log;
    MonoArray* keys = mono_array_new(mono_domain_get(), mono_get_string_class(), 1);
    mono_array_setref(keys, 0, NewManagedStringFromUtf8("$a"));
    void* args[] = {keys};
    EXPECT_EQ(Probe("KeyEvents", 1, args), "$a -> KeyDown mods 0 key 0 char 0 fk False\n");
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("$a"));
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

// The current event as the controls see it: with the GUI disabled only the passes and used
// events show; an event that is not current always shows its stored type.
TEST(ScriptedEvent, TheDisabledGUISeesOnlyPasses)
{
    struct Case
    {
        int type;
        bool enabled;
        const char* expected;
    };
    for (const Case& c : {Case{InputEvent::kMouseDown, false, "Ignore MouseDown"},
                          Case{InputEvent::kRepaint, false, "Repaint Repaint"},
                          Case{InputEvent::kLayout, false, "Layout Layout"},
                          Case{InputEvent::kUsed, false, "Used Used"},
                          Case{InputEvent::kKeyDown, false, "Ignore KeyDown"},
                          Case{InputEvent::kMouseDown, true, "MouseDown MouseDown"}})
    {
        int type = c.type;
        MonoBoolean enabled = c.enabled;
        void* args[] = {&type, &enabled};
        EXPECT_EQ(Probe("FilteredTypes", 2, args), c.expected) << c.type << " " << c.enabled;
    }
}

// Outside the visible clip only the hot control sees the mouse, and the keyboard control its
// keys; presses read Ignore for everyone else; the disabled GUI ignores both.
TEST(ScriptedEvent, TheHotControlSeesTheMouseOutsideTheClip)
{
    struct Case
    {
        int type;
        bool inside, enabled;
        const char* expected; // hot (5), keyboard (6), other (7)
    };
    for (const Case& c : {Case{InputEvent::kMouseDrag, false, true, "MouseDrag Ignore Ignore"},
                          Case{InputEvent::kMouseDrag, true, true, "MouseDrag MouseDrag MouseDrag"},
                          Case{InputEvent::kMouseDown, false, true, "MouseDown Ignore Ignore"},
                          Case{InputEvent::kKeyDown, false, true, "KeyDown KeyDown Ignore"},
                          Case{InputEvent::kScrollWheel, false, true, "ScrollWheel ScrollWheel Ignore"},
                          Case{InputEvent::kMouseDrag, true, false, "Ignore Ignore Ignore"},
                          Case{InputEvent::kRepaint, false, false, "Repaint Repaint Repaint"}})
    {
        int type = c.type;
        MonoBoolean inside = c.inside, enabled = c.enabled;
        void* args[] = {&type, &inside, &enabled};
        EXPECT_EQ(Probe("TypesForControls", 3, args), c.expected) << c.type << " " << c.inside << " " << c.enabled;
    }
}

// Each modifier setter touches its own bit; mouse events at one position with the same
// modifiers are equal, key events with other modifiers are not, and other types only to
// themselves.
TEST(ScriptedEvent, ModifiersEqualityAndHashes)
{
    EXPECT_EQ(Probe("ModifiersAndEquality"), "33 34 mouse True True key False True True repaint False True");
}

// A GUI pass's Event is kept for the next pass at its nesting level: a pass after another gets
// the same object holding its own event (also after a script used the last one), and a pass
// inside another gets an Event of its own, leaving the outer one's record as it was.
TEST(ScriptedEvent, APassReusesTheEventOfItsNestingLevel)
{
    InputEvent first, second, inner;
    first.type = InputEvent::kLayout;
    first.clickCount = 1;
    second.type = InputEvent::kRepaint;
    second.clickCount = 2;
    second.SetCommandName("Paste");
    inner.type = InputEvent::kKeyDown;
    inner.clickCount = 3;

    MonoObject* kept = nullptr;
    {
        const PassEvent pass(first);
        kept = pass.Get();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(ManagedEventRecord(kept)->clickCount, 1);
        ManagedEventRecord(kept)->type = InputEvent::kUsed;
    }
    {
        const PassEvent pass(second);
        ASSERT_EQ(pass.Get(), kept);
        EXPECT_EQ(ManagedEventRecord(kept)->type, InputEvent::kRepaint);
        EXPECT_EQ(ManagedEventRecord(kept)->clickCount, 2);
        EXPECT_STREQ(ManagedEventRecord(kept)->commandName, "Paste");
        {
            const PassEvent nested(inner);
            ASSERT_NE(nested.Get(), nullptr);
            EXPECT_NE(nested.Get(), kept);
            EXPECT_EQ(ManagedEventRecord(nested.Get())->type, InputEvent::kKeyDown);
            EXPECT_EQ(ManagedEventRecord(nested.Get())->clickCount, 3);
        }
        EXPECT_EQ(ManagedEventRecord(kept)->type, InputEvent::kRepaint);
        EXPECT_EQ(ManagedEventRecord(kept)->clickCount, 2);
    }
    // The collector neither frees nor loses the kept Event between passes.
    mono_gc_collect(mono_gc_max_generation());
    const PassEvent again(first);
    EXPECT_EQ(ManagedEventRecord(again.Get())->clickCount, 1);
}
