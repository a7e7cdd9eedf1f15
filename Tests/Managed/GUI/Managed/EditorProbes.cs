using System;
using System.Reflection;
using System.Text;
using TolvuEngine;

namespace TolvuGUITests
{
    // The text field editor driven by names: each step is an operation of the editor, with an
    // integer argument after a colon when it takes one.
    public static class EditorProbes
    {
        // Runs the steps on an editor of this text and ends; returns each step's result (when
        // it has one) and then the ends as "caret anchor".
        public static string Run(string text, int caret, int anchor, string steps, bool password)
        {
            TextFieldEditor editor = new TextFieldEditor();
            editor.content.text = text;
            editor.caretIndex = caret;
            editor.anchorIndex = anchor;
            editor.isPassword = password;
            StringBuilder s = new StringBuilder();
            foreach (string step in steps.Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries))
            {
                string[] parts = step.Split(':');
                object result;
                if (parts[0] == "Perform")
                    result = editor.Perform((EditorCommand)int.Parse(parts[1]));
                else if (parts.Length > 1)
                    result = typeof(TextFieldEditor).GetMethod(parts[0]).Invoke(editor, new object[] { int.Parse(parts[1]) });
                else
                    result = typeof(TextFieldEditor).GetMethod(parts[0], Type.EmptyTypes).Invoke(editor, null);
                if (result != null)
                    s.Append(result).Append(' ');
            }
            return s.Append(editor.caretIndex).Append(' ').Append(editor.anchorIndex).Append(' ').Append(editor.content.text).ToString();
        }

        // A key event through the bindings: whether it was bound, the modifiers afterwards
        // and the ends.
        public static string Key(string text, int caret, string keys, bool modifier32)
        {
            TextFieldEditor editor = new TextFieldEditor();
            editor.content.text = text;
            editor.caretIndex = editor.anchorIndex = caret;
            Event e = Event.KeyEventFromString(keys);
            if (modifier32)
                e.modifiers |= EventModifiers.Modifier32;
            bool handled = editor.HandleKey(e);
            return handled + " " + (int)e.modifiers + " " + editor.caretIndex + " " + editor.anchorIndex;
        }

        // The copy buffer after copying or cutting the selection.
        public static string CopyBuffer(string text, int caret, int anchor, bool password, bool cut)
        {
            GUIUtility.systemCopyBuffer = "before";
            TextFieldEditor editor = new TextFieldEditor();
            editor.content.text = text;
            editor.caretIndex = caret;
            editor.anchorIndex = anchor;
            editor.isPassword = password;
            string result = cut ? editor.Cut().ToString() : "-";
            if (!cut)
                editor.Copy();
            return result + " " + GUIUtility.systemCopyBuffer + " " + editor.content.text;
        }
    }
}
