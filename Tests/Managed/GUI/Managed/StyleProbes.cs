using System;
using System.Text;
using TolvuEngine;

namespace TolvuGUITests
{
    // Styles, skins and the clip stack as scripts see them.
    public static class StyleProbes
    {
        static GUIStyle s_Kept;

        // A style kept for the native side to read its record.
        public static IntPtr NewStyle()
        {
            s_Kept = new GUIStyle();
            return s_Kept.m_Ptr;
        }

        // A change through a kept look or offset set reaches the record without setting the
        // style's property again.
        public static void ChangeKeptParts()
        {
            GUIStyleLook look = s_Kept.onActive;
            look.textColor = new Color(1, 0.5f, 0.25f, 1);
            EdgeOffsets padding = s_Kept.padding;
            padding.left = 7;
            padding.bottom = 9;
        }

        public static void Rename(string name) { s_Kept.name = name; }
        public static void SetWordWrap(bool wrap) { s_Kept.wordWrap = wrap; }

        static string R(Rect r) { return string.Format("({0} {1} {2} {3})", r.x, r.y, r.width, r.height); }
        static string V(Vector2 v) { return string.Format("({0} {1})", v.x, v.y); }

        public static string Measures()
        {
            GUIStyle style = new GUIStyle();
            style.padding = new EdgeOffsets(2, 3, 4, 5);
            string a = V(style.CalcScreenSize(new Vector2(10.2f, 5)));
            style.fixedWidth = 100;
            string b = V(style.CalcScreenSize(new Vector2(10.2f, 5)));
            EdgeOffsets o = new EdgeOffsets(1, 2, 3, 4);
            Rect r = new Rect(10, 10, 10, 10);
            style.fixedWidth = 0;
            style.wordWrap = true;
            bool dependsWrapped = style.heightDependsOnWidth;
            style.imagePosition = ImagePosition.ImageOnly;
            bool dependsImageOnly = style.heightDependsOnWidth;
            style.imagePosition = ImagePosition.ImageLeft;
            style.fixedHeight = 20;
            bool dependsFixed = style.heightDependsOnWidth;
            GUIStyle copy = new GUIStyle(style);
            copy.padding.left = 50;
            return a + " " + b + " " + R(o.Add(r)) + " " + R(o.Remove(r)) + " " + dependsWrapped + " " + dependsImageOnly +
                   " " + dependsFixed + " " + style.padding.left + " " + copy.padding.left + " " + copy.fixedHeight;
        }

        // Visible (true) or not at these times after the last press, for a blink period.
        public static string Blinks(float speed)
        {
            StringBuilder s = new StringBuilder();
            foreach (double t in new double[] { 0, 0.5, 0.999, 1.0, 1.5, 1.999, 2.0, 2.5, 3.5, 100 })
                s.Append(GUIStyle.CursorShows(t, speed) ? "1" : "0");
            return s.ToString();
        }

        // A skin as scripts make one (the engine's default skin registers the class's script).
        static GUISkin NewSkin()
        {
            GUIUtility.BuiltinSkin(0);
            return ScriptableObject.CreateInstance<GUISkin>();
        }

        // The skin each pass begins with, chosen again and again with and without the shortcut
        // for an unchanged built-in skin: after each step the skin in place and the current
        // one, named in the order they were first seen.
        public static string SkinsChosenByPasses(bool skipUnchanged)
        {
            GUISkin custom = NewSkin();
            var seen = new System.Collections.Generic.List<object>();
            Func<object, string> name = o => {
                if (o == null)
                    return "none";
                if (o == (object)custom)
                    return "custom";
                int at = seen.IndexOf(o);
                if (at < 0)
                {
                    seen.Add(o);
                    at = seen.Count - 1;
                }
                return "builtin" + at;
            };
            StringBuilder s = new StringBuilder();
            bool inside = GUIUtility.s_InsideGUIPass;
            GUIUtility.s_InsideGUIPass = true;
            GUI.s_SkipUnchangedSkin = skipUnchanged;
            try
            {
                Action<string, GUISkin> step = (label, skin) => {
                    GUI.DoSetSkin(skin);
                    s.Append(label).Append(": ").Append(name(GUI.skin)).Append(' ').Append(name(GUISkin.current))
                        .Append(' ').Append(GUISkin.current != null && GUISkin.current.IsCurrentAsMade()).Append('\n');
                };
                step("pass", null);
                step("pass", null);
                step("script's skin", custom);
                step("pass", null);
                step("pass", null);
                GUISkin builtin = GUIUtility.BuiltinSkin(0);
                TolvuEngine.Object.DestroyImmediate(builtin);
                step("destroyed", null);
                step("pass", null);
            }
            finally
            {
                GUI.s_SkipUnchangedSkin = true;
                GUIUtility.s_InsideGUIPass = inside;
            }
            return s.ToString();
        }

        // Each way the skin a pass begins with can change between two passes, the change then
        // undone, each followed by a pass's choice: with the shortcut, the word's check, else
        // DoSetSkin's whole choice every time. After each step: whether the word is clear, the
        // skin in place, the current one (named in the order first seen) and whether it is
        // current as made.
        public static string PassSkinsAfterEachChange(bool shortcut, Font font)
        {
            GUISkin custom = NewSkin();
            var seen = new System.Collections.Generic.List<object>();
            Func<object, string> name = o => {
                if (o == null)
                    return "none";
                if (o == (object)custom)
                    return "custom";
                int at = seen.FindIndex(x => ReferenceEquals(x, o));
                if (at < 0)
                {
                    seen.Add(o);
                    at = seen.Count - 1;
                }
                return "builtin" + at;
            };
            System.Reflection.FieldInfo fontField =
                typeof(GUISkin).GetField("_font", System.Reflection.BindingFlags.NonPublic |
                                                      System.Reflection.BindingFlags.Instance);
            Func<GUISkin> builtin = () => GUIUtility.BuiltinSkin(0);
            var cases = new Tuple<string, Action, Action>[] {
                Tuple.Create<string, Action, Action>("nothing", () => { }, () => { }),
                Tuple.Create<string, Action, Action>("script's skin", () => GUI.DoSetSkin(custom), () => { }),
                Tuple.Create<string, Action, Action>("made current", () => custom.MakeCurrent(), () => { }),
                Tuple.Create<string, Action, Action>("skin's font", () => { builtin().font = font; },
                                                     () => { builtin().font = null; }),
                Tuple.Create<string, Action, Action>("font loaded", () => fontField.SetValue(builtin(), font),
                                                     () => fontField.SetValue(builtin(), null)),
                Tuple.Create<string, Action, Action>("skin mode", () => { GUIUtility.s_SkinMode = 1; },
                                                     () => { GUIUtility.s_SkinMode = 0; }),
                Tuple.Create<string, Action, Action>("no such mode, a pass", () => {
                    GUIUtility.s_SkinMode = -1;
                    GUIUtility.ChoosePassSkin(-1);
                }, () => { GUIUtility.s_SkinMode = 0; }),
                Tuple.Create<string, Action, Action>("destroyed", () => TolvuEngine.Object.DestroyImmediate(builtin()),
                                                     () => { }),
                Tuple.Create<string, Action, Action>("reloaded", () => {
                    TolvuEngine.Object.DestroyImmediate(GUI.s_Skin);
                    GUIUtility.BuiltinSkin(0);
                }, () => { }),
            };
            StringBuilder s = new StringBuilder();
            bool inside = GUIUtility.s_InsideGUIPass;
            int mode = GUIUtility.s_SkinMode;
            GUIUtility.s_InsideGUIPass = true;
            GUIUtility.s_SkinMode = 0;
            GUI.s_SkipUnchangedSkin = shortcut;
            try
            {
                Action<string> note = label => {
                    s.Append(label).Append(": ").Append(GUI.s_SkinInPlaceMode == -1 ? "clear " : "set ")
                        .Append(name(GUI.skin)).Append(' ').Append(name(GUISkin.current)).Append(' ')
                        .Append(GUISkin.current != null && GUISkin.current.IsCurrentAsMade()).Append('\n');
                };
                Action<string> pass = label => {
                    GUIUtility.ChoosePassSkin(GUIUtility.s_SkinMode);
                    note(label);
                };
                pass("first pass");
                foreach (var c in cases)
                {
                    c.Item2();
                    note(c.Item1);
                    pass("pass");
                    c.Item3();
                    pass("undone, pass");
                }
            }
            finally
            {
                GUI.s_SkipUnchangedSkin = true;
                GUIUtility.s_InsideGUIPass = inside;
                GUIUtility.s_SkinMode = mode;
                fontField.SetValue(builtin(), null);
            }
            return s.ToString();
        }

        // A fresh skin, a custom style named like a built-in one and two of one name.
        public static string Skins()
        {
            GUISkin skin = NewSkin();
            StringBuilder s = new StringBuilder();
            s.Append(skin.customStyles.Length).Append(skin.customStyles[0] == null ? " null" : " set");
            s.Append(" ").Append(skin.settings.cursorFlashSpeed);
            Color sel = skin.settings.selectionColor;
            s.Append(string.Format(" ({0} {1} {2} {3})", sel.r, sel.g, sel.b, sel.a));
            Color cur = skin.settings.cursorColor;
            s.Append(string.Format(" ({0} {1} {2} {3})", cur.r, cur.g, cur.b, cur.a));
            GUIStyle builtinButton = skin.GetStyle("Button");
            s.Append(" ").Append(builtinButton == skin.button).Append(" ").Append(skin.button.name);

            GUIStyle mine = new GUIStyle();
            mine.name = "BUTTON";
            GUIStyle first = new GUIStyle();
            first.name = "extra";
            GUIStyle second = new GUIStyle();
            second.name = "Extra";
            skin.customStyles = new GUIStyle[] { mine, null, first, second };
            s.Append(" ").Append(skin.GetStyle("button") == mine).Append(" ").Append(skin.FindStyle("EXTRA") == second);
            int count = 0;
            foreach (object style in skin)
                if (style != null)
                    ++count;
            s.Append(" ").Append(count);
            s.Append(" ").Append(skin.FindStyle("nothing") == null);
            // A skin without a built-in style (as from data that lacks it) gets a default one.
            skin.box = null;
            s.Append(" ").Append(skin.GetStyle("box") != null && skin.box != null);
            return s.ToString();
        }

        // A missing style warns (in a repaint pass) and is the red error style.
        public static string MissingStyle()
        {
            GUISkin skin = NewSkin();
            skin.name = "Probe Skin";
            Event e = new Event();
            e.type = EventType.Repaint;
            Event.current = e;
            GUIStyle style = skin.GetStyle("nowhere");
            Event.current = null;
            Color c = style.normal.textColor;
            return (style == GUISkin.errorStyle) + string.Format(" ({0} {1} {2} {3}) ", c.r, c.g, c.b, c.a) +
                   style.stretchHeight;
        }

        // The clip stack through the scripting API.
        public static string Clips()
        {
            Event e = new Event();
            e.type = EventType.MouseMove;
            e.mousePosition = new Vector2(15, 25);
            Event.current = e;
            GUIClip.Begin(e, e.type);
            GUIClip.Push(new Rect(10, 20, 100, 50));
            string local = V(e.mousePosition) + " " + R(GUIClip.visibleRect) + " " + GUIClip.enabled;
            GUIClip.Push(new Rect(-5, 0, 30, 10));
            string cut = R(GUIClip.topmostRect) + " " + V(GUIClip.Unclip(Vector2.zero)) + " " + V(GUIClip.Clip(new Vector2(15, 25)));
            GUIClip.Pop();
            GUIClip.Pop();
            string back = V(e.mousePosition) + " " + V(GUIClip.GetAbsoluteMousePosition());
            GUIClip.End(e.type);
            Event.current = null;
            return local + " | " + cut + " | " + back;
        }
    }
}
