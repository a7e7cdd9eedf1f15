using System.Collections.Generic;
using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuGUIBench
{
    public class EmptyGUI : MonoBehaviour
    {
        void OnGUI()
        {
        }
    }

    public class Target
    {
        public void Empty()
        {
        }
    }

    // 1024 requests per loop; each loop returns a checksum so that nothing is dropped.
    public static class Loops
    {
        const int kCount = 1024;

        [MethodImpl(MethodImplOptions.NoInlining)]
        static int EmptyCall(int value)
        {
            return value;
        }

        // One pass of 1024 control-ID requests, the same every time.
        public static int ControlIDs(object list)
        {
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            int sum = 0;
            for (int i = 0; i < kCount; i++)
                sum += GUIUtility.NextControlID(i, ControlFocusKind.Passive);
            GUIUtility.EndGUI(false, false, (IDList)list);
            return sum;
        }

        // The same pass's bracket with 1024 empty calls in place of the requests.
        public static int EmptyCalls(object list)
        {
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            int sum = 0;
            for (int i = 0; i < kCount; i++)
                sum += EmptyCall(i);
            GUIUtility.EndGUI(false, false, (IDList)list);
            return sum;
        }

        // The same pass's bracket alone, which both loops above include.
        public static int BarePass(object list)
        {
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            GUIUtility.EndGUI(false, false, (IDList)list);
            return 0;
        }
    }

    // The built-in skin's metrics on plain textures, so that every control draws its
    // background and its text as in the player; the textures' borders for the plain loop.
    public static class BenchSkin
    {
        static readonly List<int> s_Borders = new List<int>();
        static bool s_Made;

        public static void Apply(GUISkin skin)
        {
            if (s_Made)
                return;
            s_Made = true;
            Look(skin.button, 3, 3, 3, 3, true);
            Space(skin.button, new EdgeOffsets(6, 6, 3, 3), 4, TextAnchor.MiddleCenter);
            Look(skin.toggle, 14, 0, 14, 0, true);
            Space(skin.toggle, new EdgeOffsets(18, 2, 0, 2), 4, TextAnchor.UpperLeft);
            Space(skin.label, new EdgeOffsets(2, 2, 3, 3), 4, TextAnchor.UpperLeft);
            skin.label.wordWrap = true;
            Look(skin.window, 4, 4, 18, 4, true);
            Space(skin.window, new EdgeOffsets(6, 6, 20, 6), 4, TextAnchor.UpperCenter);
            skin.window.contentOffset = new Vector2(0, -18);
            skin.window.stretchHeight = true;
            Bar(skin.verticalScrollbar, 16, 0, 1);
            skin.verticalScrollbar.stretchWidth = false;
            skin.verticalScrollbar.stretchHeight = true;
            Bar(skin.verticalScrollbarThumb, 16, 0, 0);
            Bar(skin.verticalScrollbarUpButton, 16, 16, 0);
            Bar(skin.verticalScrollbarDownButton, 16, 16, 0);
            Bar(skin.horizontalScrollbar, 0, 16, 1);
            Bar(skin.horizontalScrollbarThumb, 0, 16, 0);
            Bar(skin.horizontalScrollbarLeftButton, 16, 16, 0);
            Bar(skin.horizontalScrollbarRightButton, 16, 16, 0);
            skin.scrollView.margin = new EdgeOffsets(0, 0, 0, 0);
        }

        // Per texture: its instance ID and its four borders.
        public static int[] BorderTable() { return s_Borders.ToArray(); }

        static void Look(GUIStyle style, int left, int right, int top, int bottom, bool states)
        {
            Texture2D normal = Texture(left, right, top, bottom);
            style.normal.background = normal;
            if (states)
            {
                style.hover.background = Texture(left, right, top, bottom);
                style.active.background = Texture(left, right, top, bottom);
                style.onNormal.background = Texture(left, right, top, bottom);
                style.onHover.background = Texture(left, right, top, bottom);
                style.onActive.background = Texture(left, right, top, bottom);
            }
            style.border = new EdgeOffsets(left, right, top, bottom);
            Color text = new Color(0.9f, 0.9f, 0.9f, 1);
            style.normal.textColor = style.hover.textColor = style.active.textColor = text;
            style.onNormal.textColor = style.onHover.textColor = style.onActive.textColor = text;
        }

        static Texture2D Texture(int left, int right, int top, int bottom)
        {
            Texture2D texture = new Texture2D(32, 32);
            texture.Apply();
            s_Borders.Add(texture.GetInstanceID());
            s_Borders.Add(left);
            s_Borders.Add(right);
            s_Borders.Add(top);
            s_Borders.Add(bottom);
            return texture;
        }

        static void Space(GUIStyle style, EdgeOffsets padding, int margin, TextAnchor alignment)
        {
            style.padding = padding;
            style.margin = new EdgeOffsets(margin, margin, margin, margin);
            style.alignment = alignment;
            style.normal.textColor = new Color(0.9f, 0.9f, 0.9f, 1);
        }

        static void Bar(GUIStyle style, float width, float height, int margin)
        {
            Look(style, 3, 3, 3, 3, false);
            style.fixedWidth = width;
            style.fixedHeight = height;
            style.margin = new EdgeOffsets(margin, margin, margin, margin);
        }
    }

    // One frame's controls, by kind: 0 a laid-out column of 50 buttons, 50 labels and 50
    // toggles; 1 the same 150 at fixed rects; 2 a window holding a scroll view of 100 labels;
    // 3 the same 100 labels at fixed rects. The texts are made once.
    public class ControlFrame : MonoBehaviour
    {
        public static int kind;
        static readonly string[] s_Buttons = Texts("Button ");
        static readonly string[] s_Labels = Texts("Label ");
        static readonly string[] s_Toggles = Texts("Toggle ");
        readonly bool[] m_On = new bool[100];
        readonly Rect[] m_Rects = new Rect[150];
        Vector2 m_Scroll;
        GUIWindowCallback m_Window;

        static string[] Texts(string prefix)
        {
            string[] texts = new string[100];
            for (int i = 0; i < texts.Length; i++)
                texts[i] = prefix + i;
            return texts;
        }

        void Awake()
        {
            for (int i = 0; i < m_Rects.Length; i++)
                m_Rects[i] = new Rect(10, 10 + 20 * i, 200, 18);
            m_Window = ScrollWindow;
        }

        void OnGUI()
        {
            BenchSkin.Apply(GUI.skin);
            switch (kind)
            {
                case 0:
                    for (int i = 0; i < 50; i++)
                    {
                        GUIAutoLayout.Button(s_Buttons[i]);
                        GUIAutoLayout.Label(s_Labels[i]);
                        m_On[i] = GUIAutoLayout.Toggle(m_On[i], s_Toggles[i]);
                    }
                    break;
                case 1:
                    for (int i = 0; i < 50; i++)
                    {
                        GUI.Button(m_Rects[3 * i], s_Buttons[i]);
                        GUI.Label(m_Rects[3 * i + 1], s_Labels[i]);
                        m_On[i] = GUI.Toggle(m_Rects[3 * i + 2], m_On[i], s_Toggles[i]);
                    }
                    break;
                case 2:
                    GUI.Window(1, new Rect(0, 0, 320, 480), m_Window, "Labels");
                    break;
                case 3:
                    for (int i = 0; i < 100; i++)
                        GUI.Label(m_Rects[i], s_Labels[i]);
                    break;
            }
        }

        void ScrollWindow(int id)
        {
            m_Scroll = GUI.BeginScrollArea(new Rect(0, 20, 320, 460), m_Scroll, new Rect(0, 0, 300, 2010));
            for (int i = 0; i < 100; i++)
                GUI.Label(m_Rects[i], s_Labels[i]);
            GUI.EndScrollArea();
        }
    }
}
