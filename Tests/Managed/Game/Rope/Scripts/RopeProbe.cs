using TolvuEngine;

// Logs, after every frame of the flight (numbered as input scripts count frames, from 0), whether the rope holds the actor, the held link's
// place and velocity, the actor's place and body, and whether the hanging copy exists.
public class RopeProbe : MonoBehaviour
{
    LinkedBodyController m_Rope;
    GameObject m_Actor;

    void Start()
    {
        m_Rope = (LinkedBodyController)FindObjectOfType(typeof(LinkedBodyController));
        m_Actor = GameObject.Find(GameNames.ActorName);
    }

    void LateUpdate()
    {
        if (m_Rope == null || m_Actor == null || !GameSession.Instance.running)
            return;
        Rigidbody link = m_Rope.links[m_Rope.linkIndex >= 0 ? m_Rope.linkIndex : 0];
        Vector3 actor = m_Actor.transform.position;
        Debug.Log(string.Format("RopeProbe {0}: attached {1} link {2} at {3:F3} {4:F3} moving {5:F3} actor {6:F3} {7:F3} " +
                                "kinematic {8} copy {9}", Time.frameCount - 1, m_Rope.attached, m_Rope.linkIndex, link.position.x,
                                link.position.y, link.velocity.x, actor.x, actor.y, m_Actor.rigidbody.isKinematic,
                                m_Rope.hangingCopy != null));
    }
}
