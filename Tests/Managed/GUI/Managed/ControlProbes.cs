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
