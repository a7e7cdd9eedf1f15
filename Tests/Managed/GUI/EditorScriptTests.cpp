// The text field editor's commands on small texts: the ends after each case, what the
// deleting commands return, the copy buffer and key bindings.
#include "GUIScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
MonoObject* CallEditor(const char* name, int argCount, void** args)
{
    return CallProbeClass("EditorProbes", name, argCount, args);
}

std::string RunSteps(const char* text, int caret, int anchor, const char* steps, bool password = false)
{
    MonoBoolean secret = password;
    void* args[] = {NewManagedStringFromUtf8(text), &caret, &anchor, NewManagedStringFromUtf8(steps), &secret};
    return ManagedText(CallEditor("Run", 5, args));
}
} // namespace

// Results of the steps that have one, then "caret anchor text".
TEST(ScriptedTextFieldEditor, CommandsMoveTheEndsAsTheTableSays)
{
    struct Case
    {
        const char* text;
        int caret, anchor;
        const char* steps;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 1, 1, "SelectAll", "0 3 abc"},
        {"abc", 1, 1, "SelectAll CaretLeft", "0 0 abc"},
        {"abc", 1, 1, "SelectAll CaretRight", "3 3 abc"},
        // The word and the blank after it; a carriage return is its own boundary.
        {"abc def", 0, 0, "NextBoundary:0", "4 0 0 abc def"},
        {"ab\rc", 0, 0, "NextBoundary:2", "2 0 0 ab\rc"},
        {"abc def", 0, 0, "PreviousBoundary:7 PreviousBoundary:4", "4 0 0 0 abc def"},
        // Paragraphs: up from a line's start goes to the line before; down stops at line feeds.
        {"ab\ncd", 3, 3, "CaretParagraphUp", "0 0 ab\ncd"},
        {"ab\ncd", 4, 4, "CaretParagraphUp", "3 3 ab\ncd"},
        {"ab\ncd\nef", 0, 0, "CaretParagraphDown", "2 2 ab\ncd\nef"},
        {"ab\ncd\nef", 2, 2, "CaretParagraphDown", "5 5 ab\ncd\nef"},
        {"ab\ncd\nef", 1, 5, "ExtendParagraphUp", "0 0 ab\ncd\nef"},
        {"ab\ncd\nef", 8, 3, "ExtendParagraphDown", "8 3 ab\ncd\nef"},
        // The word under the caret, then a first ExtendLeft from its start.
        {"abc def", 5, 5, "SelectWordAtCaret", "7 4 abc def"},
        {"abc def", 1, 1, "SelectWordAtCaret", "3 0 abc def"},
        {"abc def", 5, 5, "SelectWordAtCaret ExtendLeft", "3 7 abc def"},
        // Deleting.
        {"abc", 0, 0, "DeleteBackward", "False 0 0 abc"},
        {"abc", 2, 2, "DeleteBackward", "True 1 1 ac"},
        {"abc", 3, 3, "DeleteBoundaryForward", "False 3 3 abc"},
        {"abc def", 7, 7, "DeleteBoundaryBackward", "True 4 4 abc "},
        {"abc def", 1, 5, "DeleteForward", "True 1 1 aef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunSteps(c.text, c.caret, c.anchor, c.steps), c.expected) << c.text << " " << c.steps;
}

// Values without an operation and values past the table log and give false.
TEST(ScriptedTextFieldEditor, ACommandWithoutAnOperationLogsAndGivesFalse)
{
    LogCapture log;
    EXPECT_EQ(RunSteps("abc", 1, 1, "Perform:8 Perform:99 Perform:0"), "False False False 0 0 abc");
    EXPECT_EQ(log.CountContaining("The text field editor has no operation for the command CaretPageUp"), 1u);
    EXPECT_EQ(log.CountContaining("The text field editor has no operation for the command 99"), 1u);
}

// Copy and cut fill the copy buffer with the selection, not in a password field.
TEST(ScriptedTextFieldEditor, CopyAndCutSkipPasswordFields)
{
    struct Case
    {
        const char* text;
        int caret, anchor;
        bool password, cut;
        const char* expected;
    };
    const Case cases[] = {
        {"hello", 3, 1, false, false, "- el hello"},
        {"hello", 1, 3, false, true, "True el hlo"},
        {"secret", 0, 6, true, true, "False before secret"},
        {"secret", 0, 6, true, false, "- before secret"},
    };
    for (const Case& c : cases)
    {
        int caret = c.caret, anchor = c.anchor;
        MonoBoolean password = c.password, cut = c.cut;
        void* args[] = {NewManagedStringFromUtf8(c.text), &caret, &anchor, &password, &cut};
        EXPECT_EQ(ManagedText(CallEditor("CopyBuffer", 5, args)), c.expected) << c.text << " " << c.cut;
    }
}

// A bound key runs its command whatever Modifier32 says; an unbound one gives false; both
// leave the event's modifiers as they were (control 2, Modifier32 32, function key 64).
TEST(ScriptedTextFieldEditor, KeysRunTheirBoundCommandsAndKeepTheEventsModifiers)
{
    struct Case
    {
        const char* keys;
        bool modifier32;
        const char* expected;
    };
    const Case cases[] = {
        {"^q", true, "False 34 1 1"},
        {"^q", false, "False 2 1 1"},
        {"left", true, "True 96 0 0"},
        {"right", false, "True 64 2 2"},
    };
    for (const Case& c : cases)
    {
        int caret = 1;
        MonoBoolean flag = c.modifier32;
        void* args[] = {NewManagedStringFromUtf8("abc"), &caret, NewManagedStringFromUtf8(c.keys), &flag};
        EXPECT_EQ(ManagedText(CallEditor("Key", 4, args)), c.expected) << c.keys;
    }
}
