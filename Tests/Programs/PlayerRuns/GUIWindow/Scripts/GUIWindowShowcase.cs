using TolvuEngine;

// A window in the built-in skin holding a button and a scroll view of 20 labels, dragged by any
// empty part of it. Logs the window's rect and the scroll position whenever either changes.
public class GUIWindowShowcase : MonoBehaviour
{
    Rect m_Window = new Rect(20, 40, 200, 220);
    Vector2 m_Scroll;
    string m_Logged = "";

    void OnGUI()
    {
        m_Window = GUI.Window(1, m_Window, Contents, "Scores");
        if (Event.current.type != EventType.Repaint)
            return;
        string now = string.Format("rect ({0}, {1}, {2}, {3}) scroll {4}", m_Window.x, m_Window.y, m_Window.width,
                                   m_Window.height, m_Scroll.y);
        if (now != m_Logged)
        {
            m_Logged = now;
            Debug.Log("GUIWindowShowcase " + now + " in frame " + Time.frameCount);
        }
    }

    void Contents(int id)
    {
        if (GUI.Button(new Rect(10, 25, 80, 30), "Menu"))
            Debug.Log("GUIWindowShowcase menu pressed");
        m_Scroll = GUI.BeginScrollArea(new Rect(10, 65, 180, 140), m_Scroll, new Rect(0, 0, 160, 480));
        for (int i = 0; i < 20; ++i)
            GUI.Label(new Rect(0, i * 24, 160, 24), "Level " + (i + 1));
        GUI.EndScrollArea();
        GUI.DragWindow();
    }
}
