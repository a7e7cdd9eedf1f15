using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// The GUI tests and benchmarks drive passes and read the pass state directly.
[assembly: InternalsVisibleTo("GUITests")]
[assembly: InternalsVisibleTo("GUIBench")]

namespace TolvuEngine
{
    // What a control asks for with its ID: whether it can take keyboard focus.
    public enum ControlFocusKind
    {
        Passive = 0,
        Keyboard = 1,
        Native = 2
    }

    // A control's state object implements this to hear of keyboard focus.
    public interface KeyboardFocusListener
    {
        void KeyboardFocusGained();
        void KeyboardFocusLost();
    }

    // Leaves the running GUI method; the end of the pass takes it silently.
    public sealed class GUIExitException : Exception
    {
    }

    // Where a named control was: its window, its ID and the behaviour that owned focus.
    internal sealed class GUIStateSnapshot
    {
        internal int windowID;
        internal int controlID;
        internal int keyboardScriptID;

        internal GUIStateSnapshot(int controlID)
        {
            windowID = GUI.currentWindowID;
            this.controlID = controlID;
            keyboardScriptID = GUIUtility.s_ScriptInstanceID;
        }

        internal void Restore()
        {
            GUIUtility.keyboardControl = controlID;
            GUI.SetFocusedWindow(windowID);
            GUIUtility.SetKeyboardScriptInstanceID(keyboardScriptID);
        }
    }

    // The head of a native control-ID list, laid out as the engine's: a request found at the
    // cursor is answered from it in place, anything else by the engine: next is the entry at
    // the cursor, and a request is answered only below end, which stops before the engine's
    // first entry with the ID 0.
    [StructLayout(LayoutKind.Sequential)]
    internal unsafe struct NativeIDListHead
    {
        public NativeIDListEntry* next;
        public NativeIDListEntry* end;
        public NativeIDListEntry* entries;
    }

    // One (hint, ID) entry of the native list.
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeIDListEntry
    {
        public int hint;
        public int id;
    }

    // The control IDs of one GUI owner (a behaviour, or the in-game windows), bound to its
    // native list; the engine makes every list.
    internal sealed partial class IDList
    {
        internal IntPtr m_Ptr;
        // The keyboard-focusable controls handed out in the current key-down pass.
        internal List<int> focusList;
        // The layout cache of the behaviour last using the list, and its instance ID.
        internal GUIAutoLayoutCache layoutCache;
        internal int layoutCacheID;
        // The owning behaviour's GUI method, bound by the engine so that its whole GUI call is
        // one call (GUIUtility.RunGUI).
        internal Action guiMethod;

        private static Dictionary<int, object> s_StateObjects = new Dictionary<int, object>();
        internal static Dictionary<string, GUIStateSnapshot> s_NamedControls = new Dictionary<string, GUIStateSnapshot>();
        private static string s_PendingControlName;

        // The name GUIUtility.NameNextControl gave the next control, until a request takes it.
        internal static string pendingControlName
        {
            get { return s_PendingControlName; }
            set
            {
                s_PendingControlName = value;
                Event.NoteRequestWay();
            }
        }

        internal IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
            focusList = new List<int>();
        }

        // The whole way of a request: the engine finds or makes the ID, and a key-down pass
        // and a pending name keep their records. GUIUtility answers a stable pass's request
        // itself and comes here for anything else; the answer is the same either way.
        internal int NextID(int hint, ControlFocusKind focus, Rect rect)
        {
            // The stored type decides: the filtered one shows a used event as used and a
            // key-down as a key-down while the GUI is enabled, which is all that is asked here.
            EventType type = Event.current.unfilteredType;
            if (type == EventType.Used)
                return -1;
            int id = CalculateNextFromHintList(m_Ptr, hint);
            string pending = s_PendingControlName;
            if (pending != null)
            {
                s_NamedControls[pending] = new GUIStateSnapshot(id);
                pendingControlName = null;
            }
            if (type != EventType.KeyDown || !GUI.enabled)
                return id;
            if (GUIUtility.IsKeyboardFocusable(focus))
            {
                focusList.Add(id);
                GUIUtility.NoteTabSearchControl(id);
            }
            if (rect.x != 0 || rect.y != 0 || rect.width != 1 || rect.height != 1)
                GUIUtility.s_ControlRects[id] = rect;
            return id;
        }

        internal static unsafe void Rewind(IDList list, bool clearFocusList)
        {
            if (list == null || list.focusList == null)
            {
                Debug.LogError("GUI ID list to rewind is missing");
                return;
            }
            NativeIDListHead* head = (NativeIDListHead*)list.m_Ptr;
            if (head != null)
                head->next = head->entries;
            else
                ResetIdx(list.m_Ptr);
            if (clearFocusList)
                list.focusList.Clear();
        }

        internal object StateObjectFor(Type type, int id)
        {
            object existing;
            if (s_StateObjects.TryGetValue(id, out existing) && existing != null && existing.GetType() == type)
                return existing;
            object made = Activator.CreateInstance(type);
            s_StateObjects[id] = made;
            return made;
        }

        internal object ExistingStateObject(Type type, int id)
        {
            return FindExistingStateObject(type, id);
        }

        // The map is shared by every list.
        internal static object FindExistingStateObject(Type type, int id)
        {
            object existing;
            if (s_StateObjects.TryGetValue(id, out existing) && existing != null && type.IsInstanceOfType(existing))
                return existing;
            return null;
        }

        internal void SkipToControlID(int id)
        {
            Internal_SkipToControlID(m_Ptr, id);
        }
    }

    // What the immediate-mode GUI remembers between the controls of a pass and from pass to
    // pass: control IDs, hot and keyboard control, state objects, named controls and the tab
    // search; every pass begins and ends here (the engine's GUI manager calls BeginGUI and
    // EndGUI around each GUI method).
    public partial class GUIUtility
    {
        internal static Rect noRect = new Rect(0, 0, 1, 1);
        internal static Dictionary<int, Rect> s_ControlRects = new Dictionary<int, Rect>();
        private static int s_TabSearchState;
        private static int s_TabFirstID, s_TabBeforeID, s_TabAfterID, s_TabLastID;
        internal static IDList s_CurrentIDList;
        private static int s_HotControl;
        private static int s_KeyboardControl;
        internal static int s_SkinMode;
        internal static int s_ScriptInstanceID;
        internal static bool s_InsideGUIPass;

        // Control IDs. The same sequence of requests in every pass gets the same IDs.
        // A stable pass's request is answered inline in the caller: while the word below
        // allows it, the entry at the list's cursor with the hint gives its ID and the cursor
        // moves past it. Anything else takes the list's whole way, out of line (without a
        // list, the null reference as ever). The engine's search skips an entry with the ID 0,
        // which is never handed out; the head's end stops before the first such.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static unsafe int NextControlID(int hint, ControlFocusKind focus)
        {
            if (s_RequestAtCursor)
            {
                // No locals but the head: the JIT gives each local of an inline a register of
                // its own, taken from the caller's. The answer is the ID of the entry passed,
                // the int just before next.
                NativeIDListHead* head = (NativeIDListHead*)s_CurrentIDList.m_Ptr;
                if (head != null && head->next < head->end && head->next->hint == hint)
                {
                    head->next += 1;
                    return ((int*)head->next)[-1];
                }
            }
            return NextIDPastCursor(hint, focus);
        }

        // Whether a request may be answered at the cursor: outside key-down passes and used
        // events (the two types with (type | 8) == 12), with no name pending, which keep their
        // records on the whole way. Kept by Event.NoteRequestWay wherever one of them changes.
        internal static bool s_RequestAtCursor;

        // A control's rect is kept only in key-down passes, which the word keeps off the
        // cursor; with the word on the request is the one without it.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static int NextControlID(int hint, ControlFocusKind focus, Rect rect)
        {
            if (s_RequestAtCursor)
                return NextControlID(hint, focus);
            return NextIDPastCursor(hint, focus, rect);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static int NextControlID(ControlFocusKind focus) { return NextControlID(0, focus); }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static int NextControlID(ControlFocusKind focus, Rect rect) { return NextControlID(0, focus, rect); }

        // The whole way, out of line so that the inline answer stays small in its callers.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static int NextIDPastCursor(int hint, ControlFocusKind focus)
        {
            return s_CurrentIDList.NextID(hint, focus, noRect);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static int NextIDPastCursor(int hint, ControlFocusKind focus, Rect rect)
        {
            return s_CurrentIDList.NextID(hint, focus, rect);
        }

        public static void SkipToControlID(int id)
        {
            s_CurrentIDList.SkipToControlID(id);
        }

        // Gives the layout cache it made current.
        internal static GUIAutoLayoutCache UseIDList(IDList list, int containerID, bool isWindow, bool clearFocusList,
                                                     bool rewind)
        {
            s_CurrentIDList = list;
            // A behaviour's list and its layout cache go together: the cache is kept with the
            // list (caches are never dropped).
            GUIAutoLayoutCache cache;
            if (!isWindow && list != null && list.layoutCache != null && list.layoutCacheID == containerID)
            {
                cache = list.layoutCache;
                GUIAutoLayoutCore.SelectCache(cache, containerID);
            }
            else
            {
                cache = GUIAutoLayoutCore.SelectCache(containerID, isWindow);
                if (!isWindow && list != null)
                {
                    list.layoutCache = cache;
                    list.layoutCacheID = containerID;
                }
            }
            if (rewind && s_CurrentIDList != null)
                IDList.Rewind(list, clearFocusList);
            return cache;
        }

        // UseIDList (list, id, false, clearFocusList, true) of a script's own pass, inline for the
        // usual case (the list bound to its native list, its cache the one of that ID): the
        // cache made current and the list rewound; anything else goes the whole way.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static unsafe GUIAutoLayoutCache UseScriptIDList(IDList list, int id, bool clearFocusList)
        {
            if ((object)list != null && s_InlineScriptIDList)
            {
                GUIAutoLayoutCache cache = list.layoutCache;
                NativeIDListHead* head = (NativeIDListHead*)list.m_Ptr;
                List<int> focus = list.focusList;
                if ((object)cache != null && list.layoutCacheID == id && head != null && (object)focus != null)
                {
                    s_CurrentIDList = list;
                    GUIAutoLayoutCore.SelectCache(cache, id);
                    head->next = head->entries;
                    if (clearFocusList)
                        focus.Clear();
                    return cache;
                }
            }
            return UseIDList(list, id, false, clearFocusList, true);
        }

        // Off only for the tests that compare the inline case with the whole way.
        internal static bool s_InlineScriptIDList = true;

        public static int hotControl
        {
            get { return s_HotControl; }
            set { s_HotControl = value; }
        }

        // Setting it tells the state objects of the old and the new control (also when they are
        // the same), and makes the running behaviour the owner of keyboard focus.
        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set
            {
                KeyboardFocusListener lost = ExistingListener(s_KeyboardControl);
                if (lost != null)
                    lost.KeyboardFocusLost();
                s_KeyboardControl = value;
                SetKeyboardScriptInstanceID(s_ScriptInstanceID);
                KeyboardFocusListener gained = ExistingListener(value);
                if (gained != null)
                    gained.KeyboardFocusGained();
            }
        }

        private static KeyboardFocusListener ExistingListener(int id)
        {
            return IDList.FindExistingStateObject(typeof(KeyboardFocusListener), id) as KeyboardFocusListener;
        }

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void Internal_SetKeyboardControl(int control)
        {
            s_KeyboardControl = control;
        }

        public static bool IsKeyboardFocusable(ControlFocusKind focus)
        {
            return focus != ControlFocusKind.Passive && focus != ControlFocusKind.Native;
        }

        public static object StateObjectFor(Type type, int id)
        {
            return s_CurrentIDList.StateObjectFor(type, id);
        }

        public static object ExistingStateObject(Type type, int id)
        {
            return s_CurrentIDList.ExistingStateObject(type, id);
        }

        // Named controls.
        public static void NameNextControl(string name)
        {
            IDList.pendingControlName = name;
        }

        public static void FocusControlByName(string name)
        {
            GUIStateSnapshot snapshot;
            if (name != null && IDList.s_NamedControls.TryGetValue(name, out snapshot) &&
                snapshot.controlID != s_KeyboardControl)
                snapshot.Restore();
        }

        public static string FocusedControlName()
        {
            if (s_KeyboardControl < 0)
                return "";
            foreach (KeyValuePair<string, GUIStateSnapshot> named in IDList.s_NamedControls)
            {
                if (named.Value.controlID == s_KeyboardControl)
                    return named.Key;
            }
            return "";
        }

        // Passes.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void BeginGUI(Event evt, int skinMode, int instanceID, bool useLayout, IDList list)
        {
            BeginPass(evt, skinMode, instanceID, useLayout, list, true);
        }

        // BeginGUI, or without the clip's begin for the one-call pass, whose clip the engine
        // begins: nothing before it here reads or changes what the clip's begin reads or writes
        // (the event's mouse, the clip stack).
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static void BeginPass(Event evt, int skinMode, int instanceID, bool useLayout, IDList list,
                                      bool beginClip)
        {
            s_InsideGUIPass = true;
            s_SkinMode = skinMode;
            s_ScriptInstanceID = instanceID;
            ChoosePassSkin(skinMode);
            Event.current = evt;
            GUI.ResetPassState();
            GUI.BeginPassResults();
            // The event is current and the GUI enabled: its type as the controls see it is the
            // stored one, except for presses and drops, which ask the clip.
            EventType stored = evt.unfilteredType;
            if (beginClip)
                GUIClip.Begin(evt, Event.IsPressOrDrop(stored) ? evt.type : stored);
            GUI.ClearScrollViews();
            // The script's layout cache, which its layout then begins in, is the one made
            // current here (the same as selecting it again by the instance ID). Outside the
            // layout event beginning the layout only makes that cache current again, which
            // selecting it has just done, so only the layout event begins it.
            GUIAutoLayoutCache cache = UseScriptIDList(list, instanceID, stored == EventType.Layout);
            if (useLayout && stored == EventType.Layout)
                GUIAutoLayoutCore.BeginScriptLayout(cache);
        }

        // Every pass chooses the built-in skin of its mode (already s_SkinMode) again. While
        // the word says the last choice left this mode's skin in place, only what can change
        // behind the word's back is checked: the skin's link and its font (both kept by the
        // engine too); anything else is DoSetSkin's whole choice. (A cleared word may match a
        // skin mode out of range, which never has a skin in place.)
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void ChoosePassSkin(int skinMode)
        {
            GUISkin inPlace = GUI.s_Skin;
            if (skinMode != GUI.s_SkinInPlaceMode || !GUI.s_SkipUnchangedSkin || (object)inPlace == null ||
                !inPlace.IsLinked() ||
                !inPlace.HasNoFont())
                GUI.DoSetSkin(null);
        }

        internal static void EndGUI(bool endLayout, bool hostsWindows, IDList list)
        {
            try
            {
                GUIClip.End(EndPassUpToClip(endLayout, hostsWindows, list));
            }
            catch
            {
                LeavePass();
                throw;
            }
            // Left after the block rather than in a finally, which this runtime calls as a
            // subroutine on the way out of every pass.
            LeavePass();
        }

        // EndGUI for the engine's one-call pass, which ends the clip itself once the pass is
        // left: the type to end it with.
        internal static int EndGUIButClip(bool endLayout, bool hostsWindows, IDList list)
        {
            EventType clipType;
            try
            {
                clipType = EndPassUpToClip(endLayout, hostsWindows, list);
            }
            catch
            {
                LeavePass();
                throw;
            }
            LeavePass();
            return (int)clipType;
        }

        // A pass's end up to its clip; the type the clip ends with.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static EventType EndPassUpToClip(bool endLayout, bool hostsWindows, IDList list)
        {
            s_CurrentIDList = list;
            Event current = Event.current;
            if (endLayout && (object)current != null && current.unfilteredType == EventType.Layout)
                GUIAutoLayoutCore.LayoutCurrent();
            if (hostsWindows)
                GUI.EndWindows(GetInGameWindowsIDList());
            UseScriptIDList(list, s_ScriptInstanceID, false);
            // The clip ends with the type the controls see at the end: a layout, repaint or
            // used event as itself whether the GUI is enabled or not, anything else as
            // Event.type gives it for the current event (worked out here but for presses and
            // drops, which ask the clip).
            current = Event.current;
            EventType clipType = EventType.Ignore;
            if ((object)current != null)
            {
                EventType stored = current.unfilteredType;
                if (stored == EventType.Layout || stored == EventType.Repaint || stored == EventType.Used)
                    clipType = stored;
                else if (GUI.enabled)
                    clipType = Event.IsPressOrDrop(stored) ? current.type : stored;
            }
            return clipType;
        }

        // (Internal_ExitGUI does nothing: it is not called.)
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static void LeavePass()
        {
            Event.ClearCurrent();
            s_InsideGUIPass = false;
            s_CurrentIDList = null;
        }

        // The engine binds a behaviour's GUI method to its list once; whether it could.
        internal static bool BindGUIMethod(IDList list, object target, MethodInfo method)
        {
            list.guiMethod = method != null && target != null
                                 ? Delegate.CreateDelegate(typeof(Action), target, method, false) as Action
                                 : null;
            return list.guiMethod != null;
        }

        // A behaviour's whole GUI call in one call from the engine, which would otherwise make
        // three: BeginGUI, the bound GUI method, then EndGUI, or EndGUIFromException when the
        // method throws. The engine begins the pass's clip just before this call (BeginGUI
        // begins it later, but nothing it does first reads or changes what the clip uses) and
        // ends it just after with the type returned: -1 when the method threw, which ends no
        // clip. The method's exception is handed out unless it ended the pass. What BeginGUI
        // throws is handed out for the engine to log, and the method still runs, as after a
        // BeginGUI the engine called itself; what EndGUI throws leaves this call.
        internal static int RunGUI(Event evt, int skinMode, int instanceID, bool useLayout, IDList list,
                                   bool endLayout, bool hostsWindows, out Exception beginException,
                                   out Exception methodException)
        {
            beginException = null;
            methodException = null;
            try
            {
                BeginPass(evt, skinMode, instanceID, useLayout, list, false);
            }
            catch (Exception e)
            {
                beginException = e;
            }
            try
            {
                list.guiMethod();
            }
            catch (Exception e)
            {
                if (!EndGUIFromException(e))
                    methodException = e;
                return -1;
            }
            return EndGUIButClip(endLayout, hostsWindows, list);
        }

        // Whether the exception ends the pass as the GUI's own way out (directly or wrapped
        // once); the pass state is then unwound. Anything else is left to the caller to log.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            if (!(exception is GUIExitException) && !(exception.InnerException is GUIExitException))
                return false;
            GUIClip.EndThroughException();
            s_InsideGUIPass = false;
            s_CurrentIDList = null;
            return true;
        }

        public static void RequireInsideGUI()
        {
            if (!s_InsideGUIPass)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        public static void AbortGUI()
        {
            throw new GUIExitException();
        }

        // Tab navigation: the GUI manager brackets the pass of a tab key-down with the search.
        internal static void BeginTabControlSearch()
        {
            s_TabFirstID = s_TabBeforeID = s_TabAfterID = s_TabLastID = 0;
            s_TabSearchState = 1;
        }

        internal static void NoteTabSearchControl(int id)
        {
            switch (s_TabSearchState)
            {
                case 1:
                    if (s_TabFirstID == 0)
                        s_TabFirstID = id;
                    if (id == s_KeyboardControl)
                        s_TabSearchState = 2;
                    else
                        s_TabBeforeID = id;
                    break;
                case 2:
                    s_TabAfterID = id;
                    s_TabSearchState = 3;
                    break;
                case 3:
                    s_TabLastID = id;
                    break;
            }
        }

        internal static void EndTabControlSearch(int direction)
        {
            if (s_TabSearchState == 0)
            {
                Debug.LogError("The tab search was ended in direction " + direction + " without being begun");
                return;
            }
            if (s_TabSearchState < 1 || s_TabSearchState > 3)
            {
                Debug.LogError("The tab search ended in the unknown state " + s_TabSearchState);
                return;
            }
            if (direction == 1)
                s_KeyboardControl = s_TabSearchState == 3 ? s_TabAfterID : s_TabFirstID;
            else if (direction == -1)
            {
                if (s_TabSearchState == 1)
                    s_KeyboardControl = s_TabLastID;
                else
                    s_KeyboardControl = s_TabBeforeID != 0 ? s_TabBeforeID : s_TabLastID;
            }
        }

        public static void MoveKeyboardFocus(int currentID, bool forward, bool handOver)
        {
            List<int> focus = s_CurrentIDList.focusList;
            int position = currentID == -1 ? -1 : focus.IndexOf(currentID);
            if (position == -1)
                position = forward ? -1 : focus.Count;
            int next = forward ? position + 1 : position - 1;
            if (next >= focus.Count)
            {
                if (handOver)
                    SetKeyboardDirection(1);
                else if (focus.Count != 0)
                    keyboardControl = focus[0];
            }
            else if (next < 0)
            {
                if (handOver)
                    SetKeyboardDirection(-1);
                else if (focus.Count != 0)
                    keyboardControl = focus[focus.Count - 1];
            }
            else
                keyboardControl = focus[next];
        }

        // Scrolling the new keyboard control into view waits for the scroll views.
        public static void StepKeyboardFocus(bool forward)
        {
            MoveKeyboardFocus(s_KeyboardControl, forward, true);
        }

        public static void HandleTabKey()
        {
            Event evt = Event.current;
            if (evt.type != EventType.KeyDown || evt.keyCode != KeyCode.Tab)
                return;
            if (s_CurrentIDList.focusList.IndexOf(s_KeyboardControl) < 0)
                return;
            MoveKeyboardFocus(s_KeyboardControl, !evt.shift, false);
        }

        public static void ForgetControlRects()
        {
            s_ControlRects.Clear();
        }

        // The built-in skin of the current skin mode.
        internal static GUISkin BuiltinSkin()
        {
            return BuiltinSkin(s_SkinMode);
        }

        // Every pass asks for the built-in skin; it is asked of the engine again only once the
        // one it gave is gone.
        private static readonly GUISkin[] s_BuiltinSkins = new GUISkin[3];

        // Whether the skin is the built-in one of the current skin mode, alive (as BuiltinSkin
        // finds it) and current as made.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static bool IsBuiltinSkinInPlace(GUISkin skin)
        {
            int mode = s_SkinMode;
            return mode >= 0 && mode < s_BuiltinSkins.Length && (object)skin != null &&
                   (object)s_BuiltinSkins[mode] == (object)skin && (skin.IsLinked() || skin) && skin.IsCurrentAsMade();
        }

        internal static GUISkin BuiltinSkin(int mode)
        {
            if (mode >= 0 && mode < s_BuiltinSkins.Length)
            {
                GUISkin known = s_BuiltinSkins[mode];
                if ((object)known != null && known)
                    return known;
            }
            GUISkin skin = Internal_LoadSkin(mode, typeof(GUISkin)) as GUISkin;
            if (mode >= 0 && mode < s_BuiltinSkins.Length)
            {
                s_BuiltinSkins[mode] = skin;
                GUI.s_SkinInPlaceMode = -1;
            }
            return skin;
        }

        // Script services.
        public static bool mouseUsed
        {
            get { return GetMouseUsed(); }
            set { SetMouseUsed(value); }
        }

        public static int keyboardScriptInstanceID { get { return s_ScriptInstanceID; } }

        public static Vector2 textFieldCursorPos
        {
            get
            {
                Vector2 position;
                INTERNAL_get_textFieldCursorPos(out position);
                return position;
            }
            set { INTERNAL_set_textFieldCursorPos(ref value); }
        }
    }
}
