using System;
using System.Collections;
using System.Collections.Generic;

namespace TolvuEngine
{
    public delegate void GUIWindowCallback(int id);

    // One in-game window between passes: what its last Window call gave, and where it lies.
    internal sealed class GUIWindowRecord : IComparable
    {
        public GUIStyle style;
        public GUIItemContent title = new GUIItemContent();
        public GUIWindowCallback function;
        public GUISkin skin;
        public Rect rect;
        public int depth;
        public int id;
        public bool used;
        public bool moved;
        public bool sizeFromRect;
        public Color color, backgroundColor, contentColor;
        public Matrix4x4 matrix;
        public int hint;
        public bool enabled;
        // The fixed-size options its layout group was last given, and the size they hold.
        public LayoutOptionValue[] layoutOptions;
        public float layoutOptionsWidth, layoutOptionsHeight;

        // The window whose function is running.
        internal static GUIWindowRecord current;

        public GUIWindowRecord(int windowID)
        {
            id = windowID;
            hint = GUI.StringHash("GUIWindowControl" + windowID);
            depth = GUIWindowRegistry.current.windows.Count;
        }

        public int CompareTo(object other)
        {
            return depth - ((GUIWindowRecord)other).depth;
        }

        public void RunFunction()
        {
            GUIUtility.NextControlID(hint, ControlFocusKind.Native);
            current = this;
            GUIClip.Push(rect);
            GUIStyle.showKeyboardFocus = GUI.focusedWindow == id;
            try
            {
                if (function != null)
                    function(id);
            }
            finally
            {
                GUIStyle.showKeyboardFocus = true;
                GUIClip.Pop();
                current = null;
            }
        }

        public void SaveGUIState()
        {
            enabled = GUI.enabled;
            color = GUI.color;
            backgroundColor = GUI.backgroundColor;
            matrix = GUI.matrix;
            skin = GUI.skin;
            contentColor = GUI.contentColor;
        }

        public void RestoreGUIState()
        {
            GUI.color = color;
            GUI.backgroundColor = backgroundColor;
            GUI.contentColor = contentColor;
            GUI.matrix = matrix;
            GUI.skin = skin;
            GUI.enabled = enabled;
        }
    }

    // The windows of one GUI owner by ID.
    internal sealed class GUIWindowRegistry
    {
        public Dictionary<int, GUIWindowRecord> windows = new Dictionary<int, GUIWindowRecord>();

        internal static GUIWindowRegistry current = new GUIWindowRegistry();
        private static Dictionary<int, GUIWindowRegistry> s_EditorRegistries;

        internal static GUIWindowRegistry Select(int editorWindowID)
        {
            if (editorWindowID == 0)
            {
                if (GUI.s_GameRegistry == null)
                    GUI.s_GameRegistry = new GUIWindowRegistry();
                return GUI.s_GameRegistry;
            }
            if (s_EditorRegistries == null)
                s_EditorRegistries = new Dictionary<int, GUIWindowRegistry>();
            GUIWindowRegistry registry;
            if (!s_EditorRegistries.TryGetValue(editorWindowID, out registry))
            {
                registry = new GUIWindowRegistry();
                s_EditorRegistries[editorWindowID] = registry;
            }
            return registry;
        }

        // The window of the ID, or null.
        public GUIWindowRecord Find(int id)
        {
            GUIWindowRecord record;
            windows.TryGetValue(id, out record);
            return record;
        }

        public GUIWindowRecord Get(int id)
        {
            GUIWindowRecord record = Find(id);
            if (record == null)
                Debug.LogError("There is no GUI window with the ID " + id);
            return record;
        }
    }

    // Draggable, overlapping in-game windows.
    internal sealed class GUIWindowDragState
    {
        public Vector2 dragOffset;
        public Rect startRect;
    }

    public partial class GUI
    {
        internal static bool s_WindowsChanged;
        internal static GUIWindowRegistry s_GameRegistry;

        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, string text)
        {
            return DoWindow(id, clientRect, func, GUIItemContent.Temp(text), skin.window, true);
        }
        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, Texture image)
        {
            return DoWindow(id, clientRect, func, GUIItemContent.Temp(image), skin.window, true);
        }
        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, GUIItemContent content)
        {
            return DoWindow(id, clientRect, func, content, skin.window, true);
        }
        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIItemContent.Temp(text), style, true);
        }
        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, Texture image, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIItemContent.Temp(image), style, true);
        }
        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, GUIItemContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, true);
        }

        internal static Rect DoWindow(int id, Rect clientRect, GUIWindowCallback func, GUIItemContent title,
                                      GUIStyle style, bool sizeFromRect)
        {
            GUIUtility.RequireInsideGUI();
            GUIWindowRegistry registry = GUIWindowRegistry.current;
            GUIWindowRecord record = registry.Find(id);
            if (record == null)
            {
                record = new GUIWindowRecord(id);
                registry.windows[id] = record;
                s_WindowsChanged = true;
            }
            if (!record.moved)
                record.rect = clientRect;
            record.moved = false;
            record.style = style;
            record.title.text = title.text;
            record.title.image = title.image;
            record.title.tooltip = title.tooltip;
            record.function = func;
            record.used = true;
            record.SaveGUIState();
            record.sizeFromRect = sizeFromRect;
            return record.rect;
        }

        public static void DragWindow() { DragWindow(new Rect(0, 0, 10000, 10000)); }

        public static void DragWindow(Rect position)
        {
            GUIUtility.RequireInsideGUI();
            GUIWindowRecord window = GUIWindowRecord.current;
            if (window == null)
                Debug.LogError("DragWindow can only be called within a window function");
            int id = GUIUtility.NextControlID(ControlFocusKind.Native);
            if (window == null)
                return;
            GUIWindowDragState state = (GUIWindowDragState)GUIUtility.StateObjectFor(typeof(GUIWindowDragState), id);
            Event current = Event.current;
            switch (current.TypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(current.mousePosition) && GUIUtility.hotControl == 0)
                    {
                        GUIUtility.hotControl = id;
                        current.Use();
                        Vector3 corner = window.matrix.MultiplyPoint(new Vector3(window.rect.x, window.rect.y, 0));
                        state.dragOffset = GUIClip.GetAbsoluteMousePosition() - new Vector2(corner.x, corner.y);
                        state.startRect = window.rect;
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                    {
                        Vector2 target = GUIClip.GetAbsoluteMousePosition() - state.dragOffset;
                        Vector3 p = window.matrix.inverse.MultiplyPoint(new Vector3(target.x, target.y, 0));
                        window.rect = new Rect(p.x, p.y, state.startRect.width, state.startRect.height);
                        window.moved = true;
                        current.Use();
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        current.Use();
                    }
                    break;
            }
        }

        public static void RaiseWindow(int windowID) { SetWindowDepth(windowID, -1); }
        public static void LowerWindow(int windowID) { SetWindowDepth(windowID, 10000); }

        private static void SetWindowDepth(int windowID, int depth)
        {
            GUIUtility.RequireInsideGUI();
            GUIWindowRecord record = GUIWindowRegistry.current.Get(windowID);
            if (record == null)
                return;
            record.depth = depth;
            s_WindowsChanged = true;
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.RequireInsideGUI();
            s_FocusedWindow = windowID;
        }

        public static void ClearWindowFocus()
        {
            GUIUtility.RequireInsideGUI();
            s_FocusedWindow = -1;
        }

        // The windows front to back, into a list of the caller's that is kept from pass to pass.
        private static readonly List<GUIWindowRecord> s_UnderMouse = new List<GUIWindowRecord>();
        private static readonly List<GUIWindowRecord> s_Pressed = new List<GUIWindowRecord>();
        private static readonly List<GUIWindowRecord> s_Drawn = new List<GUIWindowRecord>();
        private static readonly List<GUIWindowRecord> s_Forgotten = new List<GUIWindowRecord>();
        private static readonly Comparison<GUIWindowRecord> s_ByDepth = (a, b) => a.depth - b.depth;

        internal static List<GUIWindowRecord> SortedWindows(List<GUIWindowRecord> sorted)
        {
            sorted.Clear();
            foreach (GUIWindowRecord record in GUIWindowRegistry.current.windows.Values)
                sorted.Add(record);
            sorted.Sort(s_ByDepth);
            return sorted;
        }

        internal static GUIWindowRecord WindowUnderMouse()
        {
            foreach (GUIWindowRecord record in SortedWindows(s_UnderMouse))
            {
                matrix = record.matrix;
                if (record.rect.Contains(Event.current.mousePosition))
                    return record;
            }
            return null;
        }

        // Once a pass, before the behaviours (or at the windows' depth among them for input):
        // an input event goes to one window, the one under the mouse or the focused one.
        internal static void BeginWindows(Event evt, int skinMode, IDList idList, int editorWindowID)
        {
            GUIAutoLayoutCacheState saved = GUIAutoLayoutCore.SaveCache();
            GUIWindowRegistry.current = GUIWindowRegistry.Select(editorWindowID);
            Matrix4x4 savedMatrix = GUI.matrix;
            Event current = Event.current;
            GUIWindowRecord target = null;
            switch (current.type)
            {
                case EventType.Layout:
                    foreach (GUIWindowRecord record in GUIWindowRegistry.current.windows.Values)
                        record.used = false;
                    break;
                case EventType.MouseDown:
                    s_FocusedWindow = -1;
                    foreach (GUIWindowRecord record in SortedWindows(s_Pressed))
                    {
                        matrix = record.matrix;
                        if (record.rect.Contains(current.mousePosition))
                        {
                            s_FocusedWindow = record.id;
                            target = record;
                            record.depth = -1;
                            break;
                        }
                    }
                    if (target != null || s_WindowsChanged)
                    {
                        int depth = 0;
                        foreach (GUIWindowRecord record in SortedWindows(s_Pressed))
                            record.depth = depth++;
                        s_WindowsChanged = false;
                    }
                    break;
                case EventType.MouseUp:
                case EventType.MouseDrag:
                    target = GUIUtility.hotControl == 0 ? WindowUnderMouse()
                                                        : GUIWindowRegistry.current.Find(s_FocusedWindow);
                    break;
                case (EventType)9:
                case (EventType)10:
                case (EventType)15:
                    target = WindowUnderMouse();
                    break;
                case EventType.Repaint:
                    return;
                default:
                    target = GUIWindowRegistry.current.Find(s_FocusedWindow);
                    break;
            }
            if (target != null)
            {
                target.RestoreGUIState();
                IDList remembered = GUIUtility.s_CurrentIDList;
                GUIUtility.UseIDList(idList, target.id, true, false, true);
                target.RunFunction();
                GUIUtility.UseIDList(remembered, 0, false, false, false);
                GUIUtility.SetDidGUIWindowsEatLastEvent(true);
            }
            GUI.matrix = savedMatrix;
            GUIAutoLayoutCore.RestoreCache(saved);
        }

        // The windows' part of a pass in one call from the engine: the pass begun for them
        // (BeginGUI with their list) and BeginWindows; what BeginGUI throws is handed out for
        // the engine to log and BeginWindows still runs, what BeginWindows throws is returned.
        // With no window and no press (which drops the focus) BeginWindows only selects the
        // registry, and the pass begun for it runs nothing: the behaviour's pass that follows
        // in the same event sets again everything it set. Both are then left out.
        internal static Exception BeginWindowsPass(Event evt, int skinMode, IDList idList, int editorWindowID,
                                                   out Exception beginException)
        {
            beginException = null;
            GUIWindowRegistry registry = GUIWindowRegistry.Select(editorWindowID);
            if (registry.windows.Count == 0 && evt.unfilteredType != EventType.MouseDown && s_SkipEmptyWindowsPass)
            {
                GUIWindowRegistry.current = registry;
                ++s_LeftOutWindowsPasses;
                return null;
            }
            try
            {
                GUIUtility.BeginGUI(evt, skinMode, 0, true, idList);
            }
            catch (Exception e)
            {
                beginException = e;
            }
            try
            {
                BeginWindows(evt, skinMode, idList, editorWindowID);
            }
            catch (Exception e)
            {
                return e;
            }
            return null;
        }

        // Off only for the tests that compare the left-out pass with the whole one, which
        // count the passes left out.
        internal static bool s_SkipEmptyWindowsPass = true;
        internal static int s_LeftOutWindowsPasses;

        // At the end of the GUI method of the behaviour that hosts the windows: the layout pass
        // keeps the windows called in it, the repaint draws them back to front.
        internal static void EndWindows(IDList idList)
        {
            GUIAutoLayoutCacheState saved = GUIAutoLayoutCore.SaveCache();
            ResetPassState();
            Event current = Event.current;
            if (current.type == EventType.Layout)
            {
                IDList remembered = GUIUtility.s_CurrentIDList;
                s_Forgotten.Clear();
                foreach (GUIWindowRecord record in GUIWindowRegistry.current.windows.Values)
                {
                    if (!record.used)
                    {
                        s_Forgotten.Add(record);
                        continue;
                    }
                    GUIAutoLayoutCore.BeginWindowLayout(record);
                    record.RestoreGUIState();
                    GUIUtility.UseIDList(idList, record.id, true, true, true);
                    record.RunFunction();
                    GUIAutoLayoutCore.LayoutCurrent();
                }
                GUIUtility.UseIDList(remembered, 0, false, true, false);
                // A window left out of this layout pass is forgotten.
                foreach (GUIWindowRecord record in s_Forgotten)
                    GUIWindowRegistry.current.windows.Remove(record.id);
                s_Forgotten.Clear();
            }
            else if (current.type == EventType.Repaint)
            {
                List<GUIWindowRecord> sorted = SortedWindows(s_Drawn);
                sorted.Reverse();
                IDList remembered = GUIUtility.s_CurrentIDList;
                foreach (GUIWindowRecord record in sorted)
                {
                    record.RestoreGUIState();
                    bool inside = record.rect.Contains(current.mousePosition);
                    if (record.style != GUIStyle.none)
                        record.style.Draw(record.rect, record.title, inside, false, record.id == s_FocusedWindow, false);
                    if (inside)
                        GUIUtility.mouseUsed = true;
                    GUIUtility.UseIDList(idList, record.id, true, false, true);
                    record.RunFunction();
                }
                GUIUtility.UseIDList(remembered, 0, false, false, false);
            }
            GUIAutoLayoutCore.RestoreCache(saved);
        }

        // The engine's second entry point of the windows' end.
        internal static void EndWindows2(IDList idList) { EndWindows(idList); }
    }
}
