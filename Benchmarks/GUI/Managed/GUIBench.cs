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
