using TolvuEngine;

// Knocks the reset behaviours' objects out of their start poses before the reset button goes
// down, and logs where they are after it.
public class SceneResetDriver : MonoBehaviour
{
    GameObject m_Box, m_Thrown, m_Held;

    void Start()
    {
        m_Box = GameObject.Find("Box");
        m_Thrown = GameObject.Find("Thrown");
        m_Held = GameObject.Find("Held");
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame == 5)
        {
            m_Box.transform.position = new Vector3(5, 5, 5);
            m_Box.transform.rotation = Quaternion.AngleAxis(40, Vector3.up);
            m_Thrown.rigidbody.velocity = new Vector3(3, 0, 0);
            m_Thrown.rigidbody.angularVelocity = new Vector3(0, 0, 2);
            m_Held.transform.position = new Vector3(9, 9, 9);
        }
        if (frame == 19 || frame == 21 || frame == 40)
        {
            Log(frame, "Box", m_Box);
            Log(frame, "Thrown", m_Thrown);
            Log(frame, "Held", m_Held);
            Rigidbody body = m_Thrown.rigidbody;
            Debug.Log(string.Format("SceneResets {0} Thrown moving {1:R} {2:R} gravity {3}", frame, body.velocity.magnitude,
                                    body.angularVelocity.magnitude, body.useGravity));
        }
    }

    static void Log(int frame, string name, GameObject o)
    {
        Vector3 p = o.transform.position;
        Vector3 f = o.transform.forward;
        Debug.Log(string.Format("SceneResets {0} {1} at {2:R} {3:R} {4:R} facing {5:R} {6:R} {7:R}", frame, name, p.x, p.y,
                                p.z, f.x, f.y, f.z));
    }
}
