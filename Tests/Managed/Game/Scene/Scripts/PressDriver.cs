using TolvuEngine;

// Sends the press tween's two entry points as a menu item's press clip would, and logs the
// pressed object's depth along the way.
public class PressDriver : MonoBehaviour
{
    GameObject m_Pressed;

    void Start() { m_Pressed = GameObject.Find("Pressed"); }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame == 10)
            m_Pressed.SendMessage("PressIn");
        else if (frame == 60)
            m_Pressed.SendMessage("PressOut");
        if (frame == 25 || frame == 45 || frame == 75 || frame == 95)
        {
            Vector3 p = m_Pressed.transform.position;
            Debug.Log(string.Format("PressTween frame {0} at {1:R} {2:R} {3:R}", frame, p.x, p.y, p.z));
        }
    }
}
