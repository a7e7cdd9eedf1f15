using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace TolvuEngine
{
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Modifier16 = 16,
        Modifier32 = 32,
        FunctionKey = 64
    }

    // A GUI event. Its fields are the engine's input event record, byte for byte, so the engine
    // makes an Event by copying a record in; the command name points into the engine's pool of
    // names, which outlives every event.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Event
    {
        private int m_Type;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private char m_Character;
        private short m_KeyCode;
        private IntPtr m_CommandName;

        private static Event s_Current;
        private static Dictionary<string, int> s_KeyNames;

        // Every field 0: a new event is a MouseDown.
        public Event()
        {
        }

        public Event(Event other)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            CopyInternal(other, this);
        }

        public static Event current
        {
            get { return s_Current; }
            set
            {
                s_Current = value;
                NoteRequestWay();
            }
        }

        // Event.current = null as the end of a pass sets it: no request is then answered at
        // the cursor.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void ClearCurrent()
        {
            s_Current = null;
            GUIUtility.s_RequestAtCursor = false;
        }

        // Keeps GUIUtility's word of whether a control-ID request may be answered at its list's
        // cursor up to date: only with a current event that is neither a key-down nor used, and
        // with no control name pending. Called wherever one of these changes: the current event,
        // the current event's type and the pending name.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void NoteRequestWay()
        {
            Event current = s_Current;
            GUIUtility.s_RequestAtCursor = (object)current != null && (current.m_Type | 8) != (int)EventType.Used &&
                                           (object)IDList.pendingControlName == null;
        }

        public EventType unfilteredType
        {
            get { return (EventType)m_Type; }
            set
            {
                m_Type = (int)value;
                if (this == s_Current)
                    NoteRequestWay();
            }
        }

        // The type as the controls of the current pass see it: nothing but the passes while the
        // GUI is disabled, and no presses outside the visible clip.
        public EventType type
        {
            get
            {
                EventType stored = (EventType)m_Type;
                if (this != s_Current)
                    return stored;
                if (!GUI.enabled)
                {
                    if (stored == EventType.Repaint || stored == EventType.Layout || stored == EventType.Used)
                        return stored;
                    return EventType.Ignore;
                }
                // Only presses and drops are hidden outside the clip: the clip is asked only then.
                if (IsPressOrDrop(stored))
                    return GUIClip.enabled ? stored : EventType.Ignore;
                return stored;
            }
            set
            {
                m_Type = (int)value;
                if (this == s_Current)
                    NoteRequestWay();
            }
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static bool IsPressOrDrop(EventType type)
        {
            return type == EventType.MouseDown || type == EventType.MouseUp || type == EventType.DragUpdated ||
                   type == EventType.DragPerform;
        }

        // The type as one control sees it: the hot control keeps seeing the mouse outside the
        // clip, and the keyboard control its keys.
        public EventType TypeForControl(int controlID)
        {
            int hot = GUIUtility.hotControl;
            if (hot == 0)
                return type;
            EventType stored = (EventType)m_Type;
            switch (stored)
            {
                case EventType.MouseDown:
                case EventType.MouseUp:
                case EventType.MouseMove:
                case EventType.MouseDrag:
                    if (!GUI.enabled)
                        return EventType.Ignore;
                    if (GUIClip.enabled || hot == controlID)
                        return stored;
                    return EventType.Ignore;
                case EventType.KeyDown:
                case EventType.KeyUp:
                case EventType.ScrollWheel:
                    if (!GUI.enabled)
                        return EventType.Ignore;
                    if (GUIClip.enabled || hot == controlID || GUIUtility.keyboardControl == controlID)
                        return stored;
                    return EventType.Ignore;
                default:
                    return stored;
            }
        }

        public Vector2 mousePosition { get { return m_MousePosition; } set { m_MousePosition = value; } }
        public Vector2 delta { get { return m_Delta; } set { m_Delta = value; } }

        // Touch screens have no pointer ray.
        public Ray mouseRay
        {
            get { return new Ray(Vector3.up, Vector3.up); }
            set { }
        }

        public int button { get { return m_Button; } set { m_Button = value; } }
        public EventModifiers modifiers { get { return (EventModifiers)m_Modifiers; } set { m_Modifiers = (int)value; } }
        public float pressure { get { return m_Pressure; } set { m_Pressure = value; } }
        public int clickCount { get { return m_ClickCount; } set { m_ClickCount = value; } }
        public char character { get { return m_Character; } set { m_Character = value; } }

        public string commandName
        {
            get { return ConvertCStringToString(m_CommandName); }
            set { m_CommandName = ConvertStringToCString(m_CommandName, value); }
        }

        public KeyCode keyCode { get { return (KeyCode)(ushort)m_KeyCode; } set { m_KeyCode = (short)value; } }

        private bool HasModifier(EventModifiers bit) { return (m_Modifiers & (int)bit) != 0; }

        private void SetModifier(EventModifiers bit, bool on)
        {
            if (on)
                m_Modifiers |= (int)bit;
            else
                m_Modifiers &= ~(int)bit;
        }

        public bool shift { get { return HasModifier(EventModifiers.Shift); } set { SetModifier(EventModifiers.Shift, value); } }
        public bool control { get { return HasModifier(EventModifiers.Control); } set { SetModifier(EventModifiers.Control, value); } }
        public bool alt { get { return HasModifier(EventModifiers.Alt); } set { SetModifier(EventModifiers.Alt, value); } }
        public bool command { get { return HasModifier(EventModifiers.Command); } set { SetModifier(EventModifiers.Command, value); } }
        public bool modifier16 { get { return HasModifier(EventModifiers.Modifier16); } set { SetModifier(EventModifiers.Modifier16, value); } }
        public bool modifier32 { get { return HasModifier(EventModifiers.Modifier32); } set { SetModifier(EventModifiers.Modifier32, value); } }
        public bool functionKey { get { return HasModifier(EventModifiers.FunctionKey); } }

        public bool isKey
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isMouse
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseMove ||
                       t == EventType.MouseDrag;
            }
        }

        public void Use()
        {
            m_Type = (int)EventType.Used;
            if (this == s_Current)
                NoteRequestWay();
        }

        // One row of the key names: the key code, the character (0 for none) and what the row
        // does to the function-key bit (1 sets it, -1 clears it, 0 leaves it).
        private static int KeyRow(int keyCode, char character, int functionKey)
        {
            return keyCode | ((int)character << 16) | ((functionKey + 1) << 24);
        }

        private static Dictionary<string, int> KeyNames()
        {
            if (s_KeyNames != null)
                return s_KeyNames;
            Dictionary<string, int> names = new Dictionary<string, int>();
            for (int digit = 0; digit < 10; ++digit)
                names["[" + digit + "]"] = KeyRow(256 + digit, (char)('0' + digit), 0);
            names["[.]"] = KeyRow(266, '.', 0);
            names["[/]"] = KeyRow(267, '/', 0);
            names["[-]"] = KeyRow(269, '-', 0);
            names["[+]"] = KeyRow(270, '+', 0);
            names["[=]"] = KeyRow(272, '=', 0);
            names["equals"] = KeyRow(272, '=', 0);
            names["enter"] = KeyRow(271, '\n', 0);
            names["up"] = KeyRow(273, '\0', 1);
            names["down"] = KeyRow(274, '\0', 1);
            names["left"] = KeyRow(276, '\0', 1);
            names["right"] = KeyRow(275, '\0', 1);
            names["insert"] = KeyRow(277, '\0', 1);
            names["home"] = KeyRow(278, '\0', 1);
            names["end"] = KeyRow(279, '\0', 1);
            names["page down"] = KeyRow(281, '\0', 1);
            names["page up"] = KeyRow(280, '\0', 1);
            names["pgup"] = KeyRow(280, '\0', 1);
            names["pgdown"] = KeyRow(281, '\0', 1);
            names["backspace"] = KeyRow(8, '\0', 1);
            names["delete"] = KeyRow(127, '\0', 1);
            names["tab"] = KeyRow(9, '\0', 0);
            for (int f = 1; f <= 15; ++f)
                names["f" + f] = KeyRow(281 + f, '\0', 1);
            names["escape"] = KeyRow(27, '\0', 0);
            names["return"] = KeyRow(13, '\n', -1);
            names["space"] = KeyRow(32, ' ', -1);
            s_KeyNames = names;
            return names;
        }

        // A KeyDown event from a key combination: prefixes # (shift), ^ (control), & (alt) and
        // % (command), then a key name, a single character or a KeyCode name.
        public static Event KeyEventFromString(string key)
        {
            Event evt = new Event();
            evt.m_Type = (int)EventType.KeyDown;
            if (string.IsNullOrEmpty(key))
                return evt;
            int start = 0;
            bool prefixes = true;
            while (prefixes && start < key.Length)
            {
                switch (key[start])
                {
                    case '#': evt.m_Modifiers |= (int)EventModifiers.Shift; ++start; break;
                    case '^': evt.m_Modifiers |= (int)EventModifiers.Control; ++start; break;
                    case '&': evt.m_Modifiers |= (int)EventModifiers.Alt; ++start; break;
                    case '%': evt.m_Modifiers |= (int)EventModifiers.Command; ++start; break;
                    default: prefixes = false; break;
                }
            }
            string name = key.Substring(start).ToLowerInvariant();
            int row;
            if (KeyNames().TryGetValue(name, out row))
            {
                evt.m_KeyCode = (short)(row & 0xffff);
                evt.m_Character = (char)((row >> 16) & 0xff);
                int functionKey = (row >> 24) - 1;
                if (functionKey > 0)
                    evt.m_Modifiers |= (int)EventModifiers.FunctionKey;
                else if (functionKey < 0)
                    evt.m_Modifiers &= ~(int)EventModifiers.FunctionKey;
                return evt;
            }
            if (name.Length == 1)
            {
                evt.m_Character = name[0];
                evt.m_KeyCode = (short)name[0];
                if (evt.m_Modifiers != 0)
                    evt.m_Character = '\0';
                return evt;
            }
            try
            {
                evt.m_KeyCode = (short)(KeyCode)Enum.Parse(typeof(KeyCode), name, true);
            }
            catch (ArgumentException)
            {
                Debug.LogError("Unable to find key name that matches '" + name + "'");
            }
            return evt;
        }

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKey)
                hash = (ushort)m_KeyCode;
            if (isMouse)
                hash = m_MousePosition.GetHashCode();
            return (hash * 37) | m_Modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (isKey)
                return m_KeyCode == other.m_KeyCode;
            if (isMouse)
                return m_MousePosition == other.m_MousePosition;
            return false;
        }

        public override string ToString()
        {
            if (isKey)
            {
                if (m_Character == '\0')
                    return string.Format("Event:{0}   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
                return string.Format("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}", type, (int)m_Character,
                                     modifiers, keyCode);
            }
            if (isMouse)
                return string.Format("Event: {0}   Position: {1} Modifiers: {2}", type, m_MousePosition, modifiers);
            return "" + type;
        }
    }
}
