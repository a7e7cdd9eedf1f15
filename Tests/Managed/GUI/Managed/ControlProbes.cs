using System;
using System.Text;
using TolvuEngine;

namespace TolvuGUITests
{
    // A behaviour with one control at (10, 10, 100, 40); it logs, per pass but the layout, the
    // event type it saw, what the control returned, whether a control is hot and GUI.changed.
    public class ControlProbe : MonoBehaviour
    {
        public string kind = "button";
        public bool value;
        public bool disabled;
        public string tip = "";
        public int selected = 1;
        public string text = "";
        public int maxLength = -1;

        void OnGUI()
        {
            EventType type = Event.current.type;
            if (disabled)
                GUI.enabled = false;
            Rect rect = new Rect(10, 10, 100, 40);
            string result = "";
            switch (kind)
            {
                case "button": result = GUI.Button(rect, "Press").ToString(); break;
                case "repeat": result = GUI.AutoRepeatButton(rect, "Hold").ToString(); break;
                case "toggle":
                    value = GUI.Toggle(rect, value, "Sound");
                    result = value.ToString();
                    break;
                case "label":
                    GUI.Label(rect, new GUIItemContent("Name", tip));
                    result = "'" + GUI.tooltip + "'";
                    break;
                case "box": GUI.Box(rect, "Box"); break;
                case "toolbar":
                    selected = GUI.Toolbar(rect, selected, new string[] { "A", "B", "C" });
                    result = selected.ToString();
                    break;
                case "textfield":
                    text = GUI.TextField(rect, text, maxLength);
                    result = text;
                    break;
                case "password":
                    text = GUI.PasswordField(rect, text, '*');
                    TextFieldEditor editor =
                        GUIUtility.ExistingStateObject(typeof(TextFieldEditor), GUIUtility.keyboardControl) as TextFieldEditor;
                    result = text + " shown " + (editor != null ? editor.content.text : "-");
                    break;
            }
            if (type != EventType.Layout)
                Probes.Add(string.Format("{0} {1} hot {2} changed {3}", type, result, GUIUtility.hotControl != 0 ? 1 : 0,
                                         GUI.changed));
        }
    }

    public static class ControlProbes
    {
        public static void Configure(ControlProbe probe, string kind, bool disabled, string tip)
        {
            probe.kind = kind;
            probe.disabled = disabled;
            probe.tip = tip;
        }

        public static void SetText(ControlProbe probe, string text, int maxLength)
        {
            probe.text = text;
            probe.maxLength = maxLength;
        }

        // A style of its own name with the given margins.
        static GUIStyle Margins(string name, int left, int right, int top, int bottom)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            style.margin = new EdgeOffsets(left, right, top, bottom);
            return style;
        }

        // The buttons of a grid as "x y w h" each; the first, middle and last styles have the
        // given margins when segmented, else all the grid's own style, 4 all round.
        public static string GridRects(float x, float width, float height, int count, int columns, bool segmented,
                                       int firstRight, int middleLeft, int middleRight, int lastLeft)
        {
            GUIStyle style = Margins("grid", 4, 4, 4, 4);
            GUIStyle first = Margins("first", 0, firstRight, 0, 0);
            GUIStyle middle = Margins("middle", middleLeft, middleRight, 0, 0);
            GUIStyle last = Margins("last", lastLeft, 0, 0, 0);
            if (!segmented)
                first = middle = last = style;
            Rect[] rects = GUI.LayOutButtonGrid(new Rect(x, 0, width, height), count, columns, style, first, middle, last);
            StringBuilder text = new StringBuilder();
            foreach (Rect r in rects)
                text.AppendFormat("({0} {1:0.##} {2} {3:0.##}) ", r.x, r.y, r.width, r.height);
            return text.ToString().TrimEnd();
        }

        static string R(Rect r) { return string.Format("({0} {1} {2} {3})", r.x, r.y, r.width, r.height); }

        // Where DrawTexture puts an image of this aspect in the rect, and what part of it shows.
        public static string Fit(float x, float y, float width, float height, float aspect, int mode)
        {
            Rect screen, source;
            if (!GUI.FitTexture(new Rect(x, y, width, height), aspect, (ScaleMode)mode, out screen, out source))
                return "none";
            return R(screen) + " " + R(source);
        }

        // The eight control hints, and the hash of a known text.
        public static string Hints()
        {
            int[] hints = { GUI.s_BoxHint, GUI.s_ButtonHint, GUI.s_RepeatButtonHint, GUI.s_ToggleHint,
                            GUI.s_ButtonGridHint, GUI.s_SliderHint, GUI.s_BeginGroupHint, GUI.s_ScrollViewHint };
            int distinct = 0;
            for (int i = 0; i < hints.Length; ++i)
            {
                bool unique = true;
                for (int j = 0; j < i; ++j)
                    unique &= hints[i] != hints[j];
                distinct += unique ? 1 : 0;
            }
            return distinct + " " + GUI.StringHash("ab") + " " + GUI.StringHash("");
        }

        // What a control call outside a GUI pass throws.
        public static string OutsideAPass()
        {
            try
            {
                GUI.Button(new Rect(0, 0, 10, 10), "x");
                return "no exception";
            }
            catch (ArgumentException e)
            {
                return e.Message;
            }
        }
    }
}
