using TolvuEngine;

// Logs every GUI event its OnGUI sees with the frame and the position (y from the top), and
// the first repaint after each press or release.
public class GUIEventsLogger : MonoBehaviour
{
    bool m_RepaintWanted = true;

    void OnGUI()
    {
        Event e = Event.current;
        if (e.type == EventType.Repaint)
        {
            if (!m_RepaintWanted)
                return;
            m_RepaintWanted = false;
        }
        if (e.type == EventType.MouseDown || e.type == EventType.MouseUp)
            m_RepaintWanted = true;
        Debug.Log(string.Format("GUIEventsLogger frame {0} {1} at {2} {3}", Time.frameCount, e.type, e.mousePosition.x,
                                e.mousePosition.y));
    }
}

// Claims the mouse in every repaint while the device is tilted to the right.
public class GUIEventsBlocker : MonoBehaviour
{
    void OnGUI()
    {
        if (Event.current.type == EventType.Repaint && Input.acceleration.x > 0.5f)
        {
            GUIUtility.mouseUsed = true;
            Debug.Log("GUIEventsBlocker frame " + Time.frameCount + " claims the mouse");
        }
    }
}

// Logs the mouse messages its game object receives; a doomed one destroys its game object in
// the frame after it was pressed.
public class GUIEventsMouseTarget : MonoBehaviour
{
    public bool doomed;
    bool m_Pressed;

    void Log(string message)
    {
        Debug.Log(string.Format("GUIEventsMouseTarget frame {0} {1} {2}", Time.frameCount, name, message));
    }

    void OnMouseDown() { Log("OnMouseDown"); m_Pressed = true; }
    void OnMouseDrag() { Log("OnMouseDrag"); }
    void OnMouseUp() { Log("OnMouseUp"); }
    void OnMouseEnter() { Log("OnMouseEnter"); }
    void OnMouseOver() { Log("OnMouseOver"); }
    void OnMouseExit() { Log("OnMouseExit"); }

    void Update()
    {
        if (doomed && m_Pressed)
        {
            Log("destroyed");
            Destroy(gameObject);
        }
    }
}
