using TolvuEngine;

// A goal: the actor's arrival ends the attempt with success, once per scene load, holds the
// actor still for a moment and tells the lever where to move next.
public class GoalZone : MonoBehaviour
{
    public const float HoldTime = 0.5f;

    public GameSession game;
    public bool triggered;
    public float holdTimer;
    public Vector3 nextPosition;

    GameObject m_Marker;
    Rigidbody m_Actor;
    bool m_Started;

    void Start() { Begin(); }

    public void Begin()
    {
        if (m_Started)
            return;
        m_Started = true;
        triggered = false;
        holdTimer = 0;
        game = GameSession.Instance;
        Transform marker = transform.Find(GameNames.NextMarkerName);
        if (marker == null)
        {
            Debug.LogError("The goal " + name + " has no " + GameNames.NextMarkerName + " child; reaching it will not move the lever", this);
            nextPosition = transform.position;
            return;
        }
        m_Marker = marker.gameObject;
        nextPosition = marker.position;
    }

    public Vector3 NextPosition() { return nextPosition; }

    // Whether the goal has a place for the lever to move to.
    public bool HasNextPosition() { return m_Marker != null; }

    public void RemoveMarker()
    {
        if (m_Marker != null)
            Destroy(m_Marker);
        m_Marker = null;
    }

    void OnTriggerEnter(Collider other) { Entered(other); }

    public void Entered(Collider other)
    {
        if (triggered || other == null || other.gameObject.name != GameNames.ActorName)
            return;
        holdTimer = HoldTime;
        m_Actor = other.attachedRigidbody;
        if (m_Actor != null)
            m_Actor.Sleep();
        triggered = true;
        LevelController controller = game != null ? game.controller : GameSession.Instance.controller;
        if (controller != null)
            controller.GoalReached(gameObject);
    }

    void FixedUpdate() { Hold(Time.fixedDeltaTime); }

    public void Hold(float step)
    {
        if (!(holdTimer > 0))
            return;
        holdTimer -= step;
        if (m_Actor == null)
        {
            GameObject actor = GameObject.Find(GameNames.ActorName);
            m_Actor = actor != null ? actor.rigidbody : null;
        }
        if (m_Actor != null)
            m_Actor.Sleep();
    }
}
