namespace TolvuEngine
{
    // Text, password and text-area fields, edited through the on-screen keyboard, and the
    // naming of controls for focus.
    public partial class GUI
    {
        public static string TextField(Rect position, string text) { return TextField(position, text, -1, skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { return TextField(position, text, maxLength, skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { return TextField(position, text, -1, style); }
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return TextField(position, GUIItemContent.Temp(text), maxLength, style);
        }
        public static string TextField(Rect position, GUIItemContent content, int maxLength, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            int id = GUIUtility.NextControlID(0, ControlFocusKind.Keyboard, position);
            DoTextField(position, id, content, false, maxLength, style, null);
            return content.text;
        }

        public static string TextArea(Rect position, string text) { return TextArea(position, text, -1, skin.textArea); }
        public static string TextArea(Rect position, string text, int maxLength) { return TextArea(position, text, maxLength, skin.textArea); }
        public static string TextArea(Rect position, string text, GUIStyle style) { return TextArea(position, text, -1, style); }
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            GUIItemContent content = GUIItemContent.Temp(text);
            int id = GUIUtility.NextControlID(0, ControlFocusKind.Keyboard, position);
            DoTextField(position, id, content, true, maxLength, style, null);
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textField);
        }
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textField);
        }
        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            if (password == null)
                password = "";
            EventType type = Event.current.type;
            string shown = type == EventType.Repaint || type == EventType.MouseDown ? PasswordMask(password, maskChar)
                                                                                    : password;
            bool wasChanged = s_Changed;
            s_Changed = false;
            int id = GUIUtility.NextControlID(0, ControlFocusKind.Keyboard);
            GUIItemContent content = GUIItemContent.Temp(shown);
            DoTextField(position, id, content, false, maxLength, style, password, maskChar);
            string result = s_Changed ? content.text : password;
            s_Changed |= wasChanged;
            return result;
        }

        internal static string PasswordMask(string password, char maskChar)
        {
            return new string(maskChar, password.Length);
        }

        internal static void DoTextField(Rect position, int id, GUIItemContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText)
        {
            DoTextField(position, id, content, multiline, maxLength, style, secureText, '\0');
        }

        // With a secure text the field is a password field: the keyboard gets the real text,
        // and what the user types is drawn as the mask, never in clear.
        internal static void DoTextField(Rect position, int id, GUIItemContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText, char maskChar)
        {
            if (content.text == null)
                content.text = "";
            if (maxLength >= 0 && content.text.Length > maxLength)
                content.text = content.text.Substring(0, maxLength);
            GUIUtility.RequireInsideGUI();
            TextFieldEditor editor = (TextFieldEditor)GUIUtility.StateObjectFor(typeof(TextFieldEditor), id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.isPassword = secureText != null;
            editor.ClampIndices();

            Event current = Event.current;
            switch (current.type)
            {
                case EventType.MouseDown:
                    if (!position.Contains(current.mousePosition))
                        break;
                    GUIUtility.hotControl = id;
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    editor.keyboard = iPhoneKeyboard.Open(secureText ?? content.text, iPhoneKeyboardType.Default, true,
                                                          multiline, secureText != null);
                    current.type = EventType.Used;
                    break;
                case EventType.MouseUp:
                    // The press is over: a field that kept the mouse would keep every other
                    // control from hovering.
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        current.Use();
                    }
                    break;
                case EventType.Repaint:
                    if (editor.keyboard != null)
                    {
                        string typed = editor.keyboard.text ?? "";
                        if (maxLength >= 0 && typed.Length > maxLength)
                            typed = typed.Substring(0, maxLength);
                        content.text = typed;
                        if (editor.keyboard.done)
                        {
                            editor.keyboard = null;
                            s_Changed = true;
                        }
                    }
                    if (secureText == null)
                    {
                        style.Draw(position, content, id, false);
                    }
                    else
                    {
                        string real = content.text;
                        content.text = PasswordMask(real, maskChar);
                        style.Draw(position, content, id, false);
                        content.text = real;
                    }
                    break;
            }
        }

        // Focus by name: the next control ID is recorded under the name.
        public static void NameNextControl(string name) { GUIUtility.NameNextControl(name); }
        public static string FocusedControlName() { return GUIUtility.FocusedControlName(); }
        public static void FocusControlByName(string name) { GUIUtility.FocusControlByName(name); }
    }
}
