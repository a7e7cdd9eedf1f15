using TolvuEngine;

// A launcher: anything inside arms it; button 0 then captures the actor, which it holds and
// pushes with its strength.
public class Launcher : MonoBehaviour
{
    public bool armed;
    public float strength;

    PhysicsActor m_Actor;

    void Start()
    {
        armed = false;
        GameObject actor = GameObject.Find(GameNames.ActorName);
        m_Actor = actor != null ? actor.GetComponent<PhysicsActor>() : null;
        if (m_Actor == null)
            Debug.LogError("The launcher " + name + " finds no " + GameNames.ActorName + " to capture", this);
    }

    void OnTriggerEnter(Collider other) { armed = true; }

    void OnTriggerExit(Collider other) { armed = false; }

    // After the heads-up display has read the frame's touches.
    void LateUpdate() { Step(GameSession.Instance.hud, m_Actor); }

    public void Step(HudOverlay hud, PhysicsActor actor)
    {
        if (armed && hud != null && actor != null && hud.WasPressed(0))
        {
            actor.Capture(this);
            armed = false;
        }
    }
}
