using System;
using System.Reflection;
using System.Text;
using TolvuEngine;

namespace TolvuGUITests
{
    // A behaviour whose OnGUI records what it sees and does what its fields ask.
    public class GUIRecorder : MonoBehaviour
    {
        public string label = "";
        public int depth = 1;
        // Uses every event of these types (bits by EventType value).
        public int useTypes;
        // Claims the mouse in every pass.
        public bool claimMouse;
        // Throws in passes of these types: 1 an InvalidOperationException, 2 a GUIExitException.
        public int throwTypes;
        public int throwKind = 1;
        // Asks for this many keyboard-focusable control IDs in every pass.
        public int keyboardControls;
        public bool logIDs;
        // Leaves a clip group open in passes of these types, and the GUI disabled in these.
        public int openGroupTypes;
        public int disableTypes;
        // Hosts a window while set; the window logs its events and uses presses.
        public bool showWindow;
        Rect m_WindowRect = new Rect(5, 5, 40, 30);
        // The keyboard-focusable control of the window, whose ID comes from the windows' list.
        public static int s_WindowControl;

        void OnGUI()
        {
            Event e = Event.current;
            EventType type = e.type;
            Probes.Add(label + " " + type + (type == EventType.Repaint || type == EventType.MouseDown ?
                       string.Format(" at {0} {1} button {2} clicks {3}", e.mousePosition.x, e.mousePosition.y, e.button, e.clickCount) : ""));
            if (type == EventType.Layout)
                GUI.depth = depth;
            if (claimMouse)
                GUIUtility.mouseUsed = true;
            StringBuilder ids = new StringBuilder();
            for (int i = 0; i < keyboardControls; ++i)
                ids.Append(" ").Append(GUIUtility.NextControlID(1234 + i, ControlFocusKind.Keyboard));
            if (logIDs)
                Probes.Add(label + " ids" + ids);
            if (showWindow)
                m_WindowRect = GUI.Window(42, m_WindowRect, WindowContents, label, GUIStyle.none);
            if ((openGroupTypes & (1 << (int)type)) != 0)
            {
                GUI.BeginClipGroup(new Rect(10, 10, 50, 50));
                Probes.Add(string.Format("{0} in group {1} at {2} {3}", label, e.type, e.mousePosition.x,
                                         e.mousePosition.y));
            }
            if ((disableTypes & (1 << (int)type)) != 0)
                GUI.enabled = false;
            if ((throwTypes & (1 << (int)type)) != 0)
            {
                if (throwKind == 2)
                    GUIUtility.AbortGUI();
                throw new InvalidOperationException("thrown by " + label);
            }
            if ((useTypes & (1 << (int)type)) != 0)
                e.Use();
        }

        void WindowContents(int id)
        {
            Event e = Event.current;
            EventType type = e.type;
            s_WindowControl = GUIUtility.NextControlID(77, ControlFocusKind.Keyboard);
            Probes.Add(string.Format("{0} window {1} {2} at {3} {4} focused {5}", label, id, type, e.mousePosition.x,
                                     e.mousePosition.y, GUI.focusedWindow));
            if (type == EventType.MouseDown)
                e.Use();
        }
    }

    // A state object that hears of keyboard focus.
    public class FocusListener : KeyboardFocusListener
    {
        public void KeyboardFocusGained() { Probes.Add("gained"); }
        public void KeyboardFocusLost() { Probes.Add("lost"); }
    }

    public static class Probes
    {
        static StringBuilder s_Log = new StringBuilder();

        public static void Add(string line) { s_Log.Append(line).Append('\n'); }
        public static string Log() { return s_Log.ToString(); }
        public static void ClearLog() { s_Log.Length = 0; }

        public static void Configure(GUIRecorder recorder, string label, int depth)
        {
            recorder.label = label;
            recorder.depth = depth;
        }

        public static void SetInt(GUIRecorder recorder, string field, int value)
        {
            typeof(GUIRecorder).GetField(field).SetValue(recorder, value);
        }

        public static void SetBool(GUIRecorder recorder, string field, bool value)
        {
            typeof(GUIRecorder).GetField(field).SetValue(recorder, value);
        }

        public static void SetUseGUILayout(GUIRecorder recorder, bool value) { recorder.useGUILayout = value; }

        public static int KeyboardControl() { return GUIUtility.keyboardControl; }
        public static void SetKeyboardControlDirectly(int id) { GUIUtility.Internal_SetKeyboardControl(id); }
        public static bool MouseUsed() { return GUIUtility.mouseUsed; }
        public static bool InsideGUIPass() { return GUIUtility.s_InsideGUIPass; }
        public static int FocusedWindow() { return GUI.focusedWindow; }
        public static int WindowControl() { return GUIRecorder.s_WindowControl; }
        public static void SkipEmptyWindowsPass(bool skip) { GUI.s_SkipEmptyWindowsPass = skip; }
        public static int LeftOutWindowsPasses() { return GUI.s_LeftOutWindowsPasses; }
        // Whether the engine bound the behaviour's GUI method to its ID list (its one-call pass).
        public static bool HasBoundGUIMethod(object list) { return list is IDList && ((IDList)list).guiMethod != null; }
        public static void ResetGUIState()
        {
            GUIUtility.hotControl = 0;
            GUIUtility.Internal_SetKeyboardControl(0);
            GUI.enabled = true;
            SetMouseInsideClip(true);
            Event.current = null;
        }

        // The clip stack's answer to whether the mouse is inside the visible area.
        public static void SetMouseInsideClip(bool inside)
        {
            GUIClip.enabled = inside;
        }

        static string Describe(Event e)
        {
            return string.Format("{0} mods {1} key {2} char {3} fk {4}", e.type, (int)e.modifiers, (int)e.keyCode,
                                 (int)e.character, e.functionKey);
        }

        // Key events from strings, one line each.
        public static string KeyEvents(string[] keys)
        {
            StringBuilder text = new StringBuilder();
            foreach (string key in keys)
                text.Append(key).Append(" -> ").Append(Describe(Event.KeyEventFromString(key))).Append('\n');
            return text.ToString();
        }

        public static string NewEventAndCopies()
        {
            Event fresh = new Event();
            Event a = new Event();
            a.commandName = "Copy";
            a.mousePosition = new Vector2(3, 4);
            a.clickCount = 2;
            Event b = new Event(a);
            a.commandName = "Paste";
            a.clickCount = 5;
            Event c = new Event();
            c.commandName = null;
            return string.Format("{0} {1} {2} {3} '{4}' {5}", fresh.type, b.commandName, a.commandName, b.clickCount,
                                 c.commandName, b.mousePosition.x + b.mousePosition.y);
        }

        // Filtered types of the current event: with the GUI enabled and disabled, and of a
        // copy that is not current.
        public static string FilteredTypes(int storedType, bool enabled)
        {
            SetMouseInsideClip(true);
            Event e = new Event();
            e.type = (EventType)storedType;
            Event.current = e;
            GUI.enabled = enabled;
            Event other = new Event(e);
            string result = e.type + " " + other.type;
            GUI.enabled = true;
            Event.current = null;
            return result;
        }

        // What two controls see of the current event while the first is hot (and the second
        // has keyboard control), with the mouse inside or outside the visible clip.
        public static string TypesForControls(int storedType, bool inside, bool enabled)
        {
            Event e = new Event();
            e.type = (EventType)storedType;
            Event.current = e;
            GUIUtility.hotControl = 5;
            GUIUtility.Internal_SetKeyboardControl(6);
            SetMouseInsideClip(inside);
            GUI.enabled = enabled;
            string result = e.TypeForControl(5) + " " + e.TypeForControl(6) + " " + e.TypeForControl(7);
            ResetGUIState();
            return result;
        }

        public static string ModifiersAndEquality()
        {
            Event e = new Event();
            e.modifiers = EventModifiers.Modifier16 | EventModifiers.Modifier32 | EventModifiers.Shift;
            e.modifier16 = false;
            int afterClear = (int)e.modifiers;
            e.control = true;
            e.shift = false;
            Event m1 = new Event(); m1.type = EventType.MouseDown; m1.mousePosition = new Vector2(10, 20); m1.alt = true;
            Event m2 = new Event(); m2.type = EventType.MouseDown; m2.mousePosition = new Vector2(10, 20); m2.alt = true;
            Event k1 = Event.KeyEventFromString("a");
            Event k2 = Event.KeyEventFromString("#a");
            Event k3 = Event.KeyEventFromString("a");
            Event r1 = new Event(); r1.type = EventType.Repaint;
            Event r2 = new Event(); r2.type = EventType.Repaint;
            return string.Format("{0} {1} mouse {2} {3} key {4} {5} {6} repaint {7} {8}", afterClear, (int)e.modifiers,
                                 m1.Equals(m2), m1.GetHashCode() == m2.GetHashCode(), k1.Equals(k2), k1.Equals(k3),
                                 k1.GetHashCode() == (97 * 37), r1.Equals(r2), r1.Equals(r1));
        }

        // One pass over the list as a GUI method would run it: the requests of hints, a -1
        // entry using the event and a -2 entry giving it its type back.
        public static string Pass(object list, int eventType, int[] hints)
        {
            Event e = new Event();
            e.type = (EventType)eventType;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            StringBuilder ids = new StringBuilder();
            try
            {
                foreach (int hint in hints)
                {
                    if (hint == -1)
                    {
                        Event.current.Use();
                        continue;
                    }
                    if (hint == -2)
                    {
                        Event.current.type = (EventType)eventType;
                        continue;
                    }
                    if (ids.Length != 0)
                        ids.Append(' ');
                    ids.Append(GUIUtility.NextControlID(hint, ControlFocusKind.Keyboard));
                }
            }
            finally
            {
                GUIUtility.EndGUI(false, false, (IDList)list);
            }
            return ids.ToString();
        }

        // Passes of requests, each "<type> <op> ..." and separated by ';', run either through
        // GUIUtility's requests (the inline answer of a stable pass) or each straight through the
        // list's whole way; what every pass handed out and left behind, one line a pass. Types
        // are event types, or Tab+ and Tab- for a key-down pass inside a tab search that ends
        // forward or back. Ops: a hint asks with keyboard focus ("h/p" passive, "h/n" native,
        // "h/r" keyboard with a rect); "z" and "zr" ask without a hint, without and with a
        // rect; "use" uses the event, "type" gives it the pass's type back, "as:T" the type T;
        // "name:N" names the next control; "key" makes the last ID the keyboard control;
        // "skip:I" skips to the ID I; "off" and "on" disable and enable the GUI.
        public static string RequestScript(object list, string script, bool wholeWay)
        {
            IDList ids = (IDList)list;
            IDList.s_NamedControls.Clear();
            IDList.pendingControlName = null;
            GUIUtility.ForgetControlRects();
            GUIUtility.Internal_SetKeyboardControl(0);
            StringBuilder result = new StringBuilder();
            foreach (string pass in script.Split(';'))
            {
                string[] ops = pass.Trim().Split(' ');
                bool tab = ops[0].StartsWith("Tab");
                EventType passType = tab ? EventType.KeyDown : (EventType)Enum.Parse(typeof(EventType), ops[0]);
                Event e = new Event();
                e.type = passType;
                if (tab)
                    GUIUtility.BeginTabControlSearch();
                GUIUtility.BeginGUI(e, 0, 0, false, ids);
                int last = 0;
                try
                {
                    for (int i = 1; i < ops.Length; ++i)
                    {
                        string op = ops[i];
                        string[] parts = op.Split(':', '/');
                        int id;
                        if (op == "use")
                            Event.current.Use();
                        else if (op == "type")
                            Event.current.type = passType;
                        else if (parts[0] == "as")
                            Event.current.type = (EventType)Enum.Parse(typeof(EventType), parts[1]);
                        else if (parts[0] == "name")
                            GUIUtility.NameNextControl(parts[1]);
                        else if (op == "key")
                            GUIUtility.keyboardControl = last;
                        else if (parts[0] == "skip")
                            GUIUtility.SkipToControlID(int.Parse(parts[1]));
                        else if (op == "off" || op == "on")
                            GUI.enabled = op == "on";
                        else
                        {
                            bool withRect = op == "zr" || (parts.Length > 1 && parts[1] == "r");
                            ControlFocusKind focus = parts.Length > 1 && parts[1] == "p" ? ControlFocusKind.Passive
                                                     : parts.Length > 1 && parts[1] == "n" ? ControlFocusKind.Native
                                                     : ControlFocusKind.Keyboard;
                            int hint = parts[0] == "z" || parts[0] == "zr" ? 0 : int.Parse(parts[0]);
                            Rect rect = new Rect(hint + 1, 20, 30, 40);
                            if (wholeWay)
                                id = ids.NextID(hint, focus, withRect ? rect : GUIUtility.noRect);
                            else if (op == "z")
                                id = GUIUtility.NextControlID(focus);
                            else if (op == "zr")
                                id = GUIUtility.NextControlID(focus, rect);
                            else if (withRect)
                                id = GUIUtility.NextControlID(hint, focus, rect);
                            else
                                id = GUIUtility.NextControlID(hint, focus);
                            result.Append(id).Append(' ');
                            if (id > 0)
                                last = id;
                        }
                    }
                }
                finally
                {
                    GUI.enabled = true;
                    GUIUtility.EndGUI(false, false, ids);
                }
                if (tab)
                    GUIUtility.EndTabControlSearch(ops[0] == "Tab-" ? -1 : 1);
                result.Append("| keyboard ").Append(GUIUtility.keyboardControl).Append(" focus");
                foreach (int focusable in ids.focusList)
                    result.Append(' ').Append(focusable);
                result.Append(" rects");
                for (int control = 1; control <= 12; ++control)
                {
                    Rect kept;
                    if (GUIUtility.s_ControlRects.TryGetValue(control, out kept))
                        result.Append(' ').Append(control).Append('@').Append(kept.x);
                }
                result.Append(" named '").Append(GUIUtility.FocusedControlName()).Append("' pending ")
                      .Append(IDList.pendingControlName ?? "-").Append('\n');
            }
            GUIUtility.Internal_SetKeyboardControl(0);
            IDList.pendingControlName = null;
            return result.ToString();
        }

        // One pass of the given type over the list, running ops that each change one input of
        // the word that lets a request be answered at the cursor, or ask for an ID: what each
        // op left ("+" the word on, "-" off), what each request gave (its ID, or "null-ref"),
        // then the focus list and the named controls. Ops: "r<hint>" asks with keyboard focus;
        // "type:T", "raw:T" set the current event's type T through type and unfilteredType;
        // "use" uses it; "cur:T" makes a new event of type T current, "pass" the pass's event
        // again, "null" none; "other:T" gives a kept event that is not current the type T, and
        // "curother" makes it current; "copy:T" copies the current event and gives the copy T;
        // "name:N" names the next control, "unname" names none, "pending:N" sets the pending
        // name directly; "off" and "on" disable and enable the GUI; "w" shows the word.
        public static string WordScript(object list, int passType, string script)
        {
            IDList ids = (IDList)list;
            IDList.s_NamedControls.Clear();
            IDList.pendingControlName = null;
            Event e = new Event();
            e.type = (EventType)passType;
            Event other = new Event();
            other.type = EventType.Repaint;
            StringBuilder result = new StringBuilder();
            GUIUtility.BeginGUI(e, 0, 0, false, ids);
            result.Append(GUIUtility.s_RequestAtCursor ? '+' : '-');
            try
            {
                foreach (string op in script.Split(' '))
                {
                    string[] parts = op.Split(':');
                    EventType type = parts.Length > 1 && parts[0] != "name" && parts[0] != "pending"
                                         ? (EventType)Enum.Parse(typeof(EventType), parts[1])
                                         : EventType.Ignore;
                    result.Append(' ');
                    if (op[0] == 'r' && op.Length > 1 && char.IsDigit(op[1]))
                    {
                        try
                        {
                            result.Append(GUIUtility.NextControlID(int.Parse(op.Substring(1)), ControlFocusKind.Keyboard));
                        }
                        catch (NullReferenceException)
                        {
                            result.Append("null-ref");
                        }
                        continue;
                    }
                    switch (parts[0])
                    {
                        case "type": Event.current.type = type; break;
                        case "raw": Event.current.unfilteredType = type; break;
                        case "use": Event.current.Use(); break;
                        case "cur":
                            Event made = new Event();
                            made.type = type;
                            Event.current = made;
                            break;
                        case "pass": Event.current = e; break;
                        case "null": Event.current = null; break;
                        case "other": other.type = type; break;
                        case "curother": Event.current = other; break;
                        case "copy": new Event(Event.current).type = type; break;
                        case "name": GUIUtility.NameNextControl(parts[1]); break;
                        case "unname": GUIUtility.NameNextControl(null); break;
                        case "pending": IDList.pendingControlName = parts[1]; break;
                        case "off": GUI.enabled = false; break;
                        case "on": GUI.enabled = true; break;
                        case "w": break;
                        default: throw new ArgumentException("unknown op " + op);
                    }
                    result.Append(GUIUtility.s_RequestAtCursor ? '+' : '-');
                }
            }
            finally
            {
                GUI.enabled = true;
                Event.current = e;
                GUIUtility.EndGUI(false, false, ids);
            }
            result.Append(" | focus");
            foreach (int focusable in ids.focusList)
                result.Append(' ').Append(focusable);
            result.Append(" | named");
            foreach (var named in IDList.s_NamedControls)
                result.Append(' ').Append(named.Key).Append('=').Append(named.Value.controlID);
            IDList.s_NamedControls.Clear();
            IDList.pendingControlName = null;
            return result.ToString();
        }

        // A tab search over a key-down pass of hints, focus on the control at focusIndex (or
        // none for -1): the keyboard control it ends with.
        public static int TabSearch(object list, int[] hints, int focusIndex, int direction)
        {
            string ids = Pass(list, (int)EventType.Layout, hints);
            string[] parts = ids.Split(' ');
            GUIUtility.Internal_SetKeyboardControl(focusIndex >= 0 ? int.Parse(parts[focusIndex]) : 0);
            GUIUtility.BeginTabControlSearch();
            Pass(list, (int)EventType.KeyDown, hints);
            GUIUtility.EndTabControlSearch(direction);
            return GUIUtility.keyboardControl;
        }

        // Sets the keyboard control to the control that has the listener, twice.
        public static void NotifyFocus(object list)
        {
            Event e = new Event();
            e.type = EventType.Layout;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            try
            {
                int id = GUIUtility.NextControlID(77, ControlFocusKind.Keyboard);
                GUIUtility.StateObjectFor(typeof(FocusListener), id);
                GUIUtility.keyboardControl = id;
                Add("again");
                GUIUtility.keyboardControl = id;
                Add("away");
                GUIUtility.keyboardControl = 0;
            }
            finally
            {
                GUIUtility.EndGUI(false, false, (IDList)list);
            }
        }

        public static string StateObjects(object list)
        {
            Event e = new Event();
            e.type = EventType.Layout;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            try
            {
                object first = GUIUtility.StateObjectFor(typeof(FocusListener), 900001);
                object same = GUIUtility.StateObjectFor(typeof(FocusListener), 900001);
                object asListener = GUIUtility.ExistingStateObject(typeof(KeyboardFocusListener), 900001);
                object asOther = GUIUtility.ExistingStateObject(typeof(StringBuilder), 900001);
                object replaced = GUIUtility.StateObjectFor(typeof(StringBuilder), 900001);
                object gone = GUIUtility.ExistingStateObject(typeof(FocusListener), 900001);
                return string.Format("{0} {1} {2} {3} {4}", ReferenceEquals(first, same), ReferenceEquals(asListener, first),
                                     asOther == null, replaced is StringBuilder, gone == null);
            }
            finally
            {
                GUIUtility.EndGUI(false, false, (IDList)list);
            }
        }

        public static string EndFromExceptions()
        {
            Exception exit = new GUIExitException();
            Exception once = new System.Reflection.TargetInvocationException(exit);
            Exception twice = new System.Reflection.TargetInvocationException(once);
            Exception other = new InvalidOperationException("x");
            GUIUtility.s_InsideGUIPass = true;
            bool a = GUIUtility.EndGUIFromException(exit);
            bool inside = GUIUtility.s_InsideGUIPass;
            bool b = GUIUtility.EndGUIFromException(once);
            GUIUtility.s_InsideGUIPass = true;
            bool c = GUIUtility.EndGUIFromException(twice);
            bool d = GUIUtility.EndGUIFromException(other);
            bool e = GUIUtility.EndGUIFromException(null);
            bool insideAfterRefusals = GUIUtility.s_InsideGUIPass;
            GUIUtility.s_InsideGUIPass = false;
            return string.Format("{0} {1} {2} {3} {4} {5} {6}", a, inside, b, c, d, e, insideAfterRefusals);
        }

        public static void RequireInside() { GUIUtility.RequireInsideGUI(); }
        public static int NextOutsidePass() { return GUIUtility.NextControlID(1, ControlFocusKind.Passive); }

        // A repaint pass that tints (when asked) and disables the GUI before it ends; the tint
        // and the enabled flag it began with.
        public static string PassState(object list, bool tint)
        {
            IDList ids = (IDList)list;
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, ids);
            string began = string.Format("{0} {1} {2} {3}", GUI.color, GUI.backgroundColor, GUI.contentColor, GUI.enabled);
            if (tint)
            {
                GUI.color = new Color(1, 0, 0, 1);
                GUI.backgroundColor = new Color(0, 1, 0, 1);
                GUI.contentColor = new Color(0, 0, 1, 0.5f);
                GUI.enabled = false;
            }
            GUIUtility.EndGUI(false, false, ids);
            return began;
        }

        // A pass of the stored type that leaves a clip pushed and the GUI enabled or not; the
        // type its controls see at its end, as a number.
        public static int UnbalancedClipPass(object list, int storedType, bool enabledAtEnd)
        {
            IDList ids = (IDList)list;
            Event e = new Event();
            e.type = (EventType)storedType;
            GUIUtility.BeginGUI(e, 0, 0, false, ids);
            GUIClip.Push(new Rect(0, 0, 10, 10), Vector2.zero, Vector2.zero, false);
            GUI.enabled = enabledAtEnd;
            int seen = (int)e.type;
            GUIUtility.EndGUI(false, false, ids);
            GUI.enabled = true;
            return seen;
        }

        // A list the engine let go of (its behaviour released): rewinding it, a request in a
        // stable pass and a skip each throw the null reference the engine raises.
        public static string ReleasedList(object list)
        {
            IDList ids = (IDList)list;
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, ids);
            int first = GUIUtility.NextControlID(7, ControlFocusKind.Passive);
            GUIUtility.EndGUI(false, false, ids);
            IntPtr native = ids.m_Ptr;
            ids.m_Ptr = IntPtr.Zero;
            StringBuilder thrown = new StringBuilder();
            try
            {
                GUIUtility.BeginGUI(e, 0, 0, false, ids);
            }
            catch (NullReferenceException x)
            {
                thrown.Append(x.Message).Append('\n');
            }
            try
            {
                GUIUtility.NextControlID(7, ControlFocusKind.Passive);
            }
            catch (NullReferenceException x)
            {
                thrown.Append(x.Message).Append('\n');
            }
            try
            {
                GUIUtility.SkipToControlID(first);
            }
            catch (NullReferenceException x)
            {
                thrown.Append(x.Message).Append('\n');
            }
            ids.m_Ptr = native;
            GUIUtility.EndGUI(false, false, ids);
            return thrown.ToString();
        }

        // Names given before a used event stay pending for the next handed-out ID.
        public static string NamedControls(object list)
        {
            IDList l = (IDList)list;
            Event e = new Event();
            e.type = EventType.Layout;
            GUIUtility.BeginGUI(e, 0, 0, false, l);
            string result;
            try
            {
                int first = GUIUtility.NextControlID(501, ControlFocusKind.Keyboard);
                GUIUtility.NameNextControl("field");
                Event.current.Use();
                int used = GUIUtility.NextControlID(502, ControlFocusKind.Keyboard);
                Event.current.type = EventType.Layout;
                int named = GUIUtility.NextControlID(502, ControlFocusKind.Keyboard);
                int after = GUIUtility.NextControlID(503, ControlFocusKind.Keyboard);
                string none = GUIUtility.FocusedControlName();
                GUIUtility.FocusControlByName("field");
                string focused = GUIUtility.FocusedControlName();
                int control = GUIUtility.keyboardControl;
                GUIUtility.FocusControlByName("never");
                result = string.Format("{0} '{1}' '{2}' {3} {4}", used, none, focused, control == named,
                                       first + 1 == named && named + 1 == after);
            }
            finally
            {
                GUIUtility.EndGUI(false, false, l);
                GUIUtility.Internal_SetKeyboardControl(0);
            }
            return result;
        }

        public static string MoveFocus(object list, int[] hints, int current, bool forward, bool handOver)
        {
            IDList l = (IDList)list;
            Pass(list, (int)EventType.KeyDown, hints);
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, l);
            try
            {
                GUIUtility.SetKeyboardDirection(0);
                GUIUtility.Internal_SetKeyboardControl(current);
                GUIUtility.MoveKeyboardFocus(current, forward, handOver);
                return GUIUtility.keyboardControl + " " + GUIUtility.GetKeyboardDirection();
            }
            finally
            {
                GUIUtility.EndGUI(false, false, l);
            }
        }
    }
}
