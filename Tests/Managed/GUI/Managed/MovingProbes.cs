using System;
using System.Text;
using TolvuEngine;

namespace TolvuGUITests
{
    // One behaviour for the moving controls: its kind picks what OnGUI does; it logs per pass
    // but the layout what the control made of its value.
    public class MoveProbe : MonoBehaviour
    {
        public string kind = "slider";
        public float value;
        public float start = 0, end = 100;
        public float thumbWidth = 10;
        public float viewWidth = 80, viewHeight = 80;
        public float scrollX, scrollY;
        public bool scrollTo;
        public float scrollToY;
        public int hideIndex = -1;
        public bool keepRects = true;
        public int raise;
        public bool dragOutside;
        public bool logLayout;
        public bool scaled;
        public bool throwInWindow;
        public bool styleNone;
        public Rect[] windows = { new Rect(10, 10, 100, 100), new Rect(60, 60, 100, 100), new Rect(110, 110, 100, 100) };

        static string F(float f) { return f.ToString("0.##"); }

        static GUIStyle Sized(float width, float height, int margin)
        {
            GUIStyle style = new GUIStyle();
            style.fixedWidth = width;
            style.fixedHeight = height;
            style.margin = new EdgeOffsets(margin, margin, margin, margin);
            return style;
        }

        void OnGUI()
        {
            EventType type = Event.current.type;
            string result = "";
            switch (kind)
            {
                case "slider":
                {
                    GUIStyle thumb = new GUIStyle();
                    thumb.fixedWidth = thumbWidth;
                    value = GUI.HorizontalSlider(new Rect(0, 0, 100, 20), value, start, end, new GUIStyle(), thumb);
                    result = F(value);
                    break;
                }
                case "scrollbar":
                    // Buttons 16 wide: the trough is (16, 0, 100, 16).
                    value = GUI.Scroller(new Rect(0, 0, 132, 16), value, 20, 0, 100, new GUIStyle(), new GUIStyle(),
                                         Sized(16, 0, 0), Sized(16, 0, 0), true);
                    result = F(value) + " scrollControl " + (GUI.scrollControl != 0 ? 1 : 0);
                    break;
                case "group":
                {
                    GUI.BeginClipGroup(new Rect(50, 60, 200, 100));
                    Vector2 mouse = Event.current.mousePosition;
                    bool pressed = GUI.Button(new Rect(10, 10, 50, 20), "In");
                    GUI.EndClipGroup();
                    result = F(mouse.x) + " " + F(mouse.y) + " " + pressed;
                    break;
                }
                case "scrollview":
                {
                    // Bars 16 thick with a margin of 1 before them.
                    GUIStyle horizontal = Sized(0, 16, 1), vertical = Sized(16, 0, 1);
                    horizontal.name = "horizontalscrollbar";
                    vertical.name = "verticalscrollbar";
                    Vector2 scroll = GUI.BeginScrollArea(new Rect(0, 0, 100, 100), new Vector2(scrollX, scrollY),
                                                         new Rect(0, 0, viewWidth, viewHeight), horizontal, vertical);
                    Rect clip = GUIClip.topmostRect;
                    if (scrollTo && type == EventType.Repaint)
                    {
                        scrollTo = false;
                        GUI.ScrollTo(new Rect(10, scrollToY, 20, 10));
                    }
                    GUI.EndScrollArea();
                    scrollX = scroll.x;
                    scrollY = scroll.y;
                    result = "clip " + F(clip.width) + " " + F(clip.height) + " scroll " + F(scroll.x) + " " + F(scroll.y) +
                             (Event.current.type == EventType.Used ? " used" : "");
                    break;
                }
                case "windows":
                    if (scaled)
                        GUI.matrix = Matrix4x4.Scale(new Vector3(2, 2, 1));
                {
                    for (int i = 0; i < windows.Length; ++i)
                    {
                        if (i == hideIndex)
                            continue;
                        GUIStyle style = styleNone && i == 2 ? GUIStyle.none : FrameStyle();
                        Rect given = keepRects ? windows[i] : new Rect(10 + 50 * i, 10 + 50 * i, 100, 100);
                        windows[i] = GUI.Window(i + 1, given, Contents, "W" + (i + 1), style);
                    }
                    if (raise != 0 && type == EventType.Repaint)
                    {
                        GUI.RaiseWindow(raise);
                        raise = 0;
                    }
                    if (dragOutside && type == EventType.Repaint)
                    {
                        int a = GUIUtility.NextControlID(ControlFocusKind.Native);
                        GUI.DragWindow();
                        int b = GUIUtility.NextControlID(ControlFocusKind.Native);
                        int c = GUIUtility.NextControlID(ControlFocusKind.Native);
                        GUIUtility.NextControlID(ControlFocusKind.Native);
                        int d = GUIUtility.NextControlID(ControlFocusKind.Native);
                        Probes.Add("ids after DragWindow " + (b - a) + " after one ID " + (d - c));
                    }
                    result = Windows() + " r1 " + F(windows[0].x) + " " + F(windows[0].y);
                    if (logLayout && type == EventType.Layout)
                        Probes.Add("Layout " + result);
                    break;
                }
            }
            if (type != EventType.Layout)
                Probes.Add(type + " " + result);
        }

        void Contents(int id)
        {
            // Unfiltered: a held control gets events outside the window's clip too.
            EventType type = Event.current.unfilteredType;
            if (throwInWindow && type == EventType.Repaint)
                throw new InvalidOperationException("the window function failed");
            bool pressed = GUI.Button(new Rect(10, 30, 60, 20), "B" + id);
            if (id == 1)
                GUI.DragWindow();
            if (type != EventType.Layout)
                Probes.Add(string.Format("{0} in window {1}{2} focus shown {3}", type, id, pressed ? " pressed" : "",
                                         GUIStyle.showKeyboardFocus));
        }

        static GUIStyle s_Frame;

        // A frame whose off and on looks are told apart by their textures' names.
        static GUIStyle FrameStyle()
        {
            if (s_Frame == null)
            {
                s_Frame = new GUIStyle();
                s_Frame.normal.background = Named("frame off");
                s_Frame.onNormal.background = Named("frame on");
            }
            return s_Frame;
        }

        static Texture2D Named(string name)
        {
            Texture2D texture = new Texture2D(4, 4);
            texture.name = name;
            return texture;
        }

        // Every window as id:depth by ID, then the focused window.
        public static string Windows()
        {
            StringBuilder s = new StringBuilder();
            for (int id = 1; id <= 3; ++id)
            {
                GUIWindowRecord record = GUIWindowRegistry.current.Find(id);
                if (record != null)
                    s.AppendFormat("{0}:{1} ", id, record.depth);
            }
            return s.Append("focus ").Append(GUI.focusedWindow).ToString();
        }
    }

    public static class MovingProbes
    {
        public static void Set(MoveProbe probe, string field, string value)
        {
            System.Reflection.FieldInfo info = typeof(MoveProbe).GetField(field);
            info.SetValue(probe, Convert.ChangeType(value, info.FieldType, System.Globalization.CultureInfo.InvariantCulture));
        }

        public static bool ShowKeyboardFocus() { return GUIStyle.showKeyboardFocus; }

        public static void SetTime(double seconds) { GUIClock.SetSeconds(seconds); }
        public static void ReleaseTime() { GUIClock.Release(); }

        public static void ForgetWindows()
        {
            if (GUI.s_GameRegistry != null)
                GUI.s_GameRegistry.windows.Clear();
            GUI.s_FocusedWindow = -1;
            GUI.s_WindowsChanged = false;
        }

        public static string WindowRect(MoveProbe probe, int index)
        {
            Rect r = probe.windows[index];
            return string.Format("{0} {1} {2} {3}", r.x, r.y, r.width, r.height);
        }

        // Where a slider's thumb lies for the value (no padding, thumb 10 wide, 100 px).
        public static string ThumbX(float start, float end, float value)
        {
            GUIStyle thumb = new GUIStyle();
            thumb.fixedWidth = 10;
            SliderHandler handler = new SliderHandler(new Rect(0, 0, 100, 20), value, 0, start, end, new GUIStyle(), thumb,
                                                      true, 1);
            return handler.ThumbRect().x.ToString("0.##");
        }
    }
}
