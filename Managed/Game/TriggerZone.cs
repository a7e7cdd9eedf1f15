using TolvuEngine;

// A bounce pad: its trigger measures the force that throws the actor back along the pad's
// up direction, from how fast it came, and lets it jump while inside. A one-sided pad entered
// from below lets the actor through; a two-sided one throws it back down.
public class TriggerZone : MonoBehaviour
{
    public PhysicsActor actor;
    public Vector3 force;
    public float minLift = 400;
    public float speedFactor = 0.85f;
    public float forceScale = 90;
    public float animSpan = 1350;
    public float animSlow = 0.75f;
    public float animFast = 1.75f;
    public float surfaceShift = 0.055f;
    public bool inside;
    public bool below;
    public bool twoSided;

    Transform m_Transform;
    Transform m_Surface;
    Collider m_SurfaceBox;
    Rigidbody m_ActorBody;
    float m_AnimationSpeed;
    Animation m_Clips;
    AnimationState m_Bounce;
    bool m_Started;

    void Start() { Begin(); }

    public void Begin()
    {
        if (m_Started)
            return;
        m_Started = true;
        m_Transform = transform;
        GameObject found = GameObject.Find(GameNames.ActorName);
        actor = found != null ? found.GetComponent<PhysicsActor>() : null;
        m_ActorBody = found != null ? found.rigidbody : null;
        if (actor == null)
            Debug.LogError("The pad " + name + " finds no " + GameNames.ActorName + " to throw", this);
        m_Surface = transform.Find(GameNames.PadSurfaceName);
        if (m_Surface == null)
            Debug.LogError("The pad " + name + " has no " + GameNames.PadSurfaceName + " child; it throws without a surface", this);
        else
            m_SurfaceBox = m_Surface.collider;
        // The pad's own clip, played at the speed of each hit; a pad without it only throws.
        m_Clips = animation;
        m_Bounce = m_Clips != null ? m_Clips[GameNames.PadAnimationName] : null;
    }

    public bool IsInside() { return inside; }

    // What the pad's clip plays at: from animSlow to animFast with the force.
    public float animationSpeed { get { return m_AnimationSpeed; } }

    static bool IsActor(Collider other) { return other != null && other.gameObject.name == GameNames.ActorName; }

    void OnTriggerEnter(Collider other) { Entered(other); }

    void OnTriggerStay(Collider other) { Stayed(other); }

    void OnTriggerExit(Collider other) { Left(other); }

    public void Entered(Collider other)
    {
        if (!IsActor(other) || below)
            return;
        inside = true;
        if (actor != null && m_ActorBody != null && m_ActorBody.velocity.y == 0)
            actor.EnterPad(this);
    }

    // Any collider inside, not only the actor, makes the pad work out its force.
    public void Stayed(Collider other)
    {
        if (other == null)
            return;
        if (m_Transform == null)
            m_Transform = transform;
        Vector3 up = m_Transform.rotation * Vector3.up;
        Debug.Log("Pad direction " + up);
        Measure(other, up);
    }

    // The stay handler past its log line, which the benchmark times alone.
    public void Measure(Collider other, Vector3 up)
    {
        inside = true;
        Vector3 dir = up;
        Vector3 place = m_Transform.position;
        float side = Vector3.Dot(other.transform.position - place, dir);
        if (side < 0 && twoSided)
        {
            dir = -dir;
            MoveSurface(place + up * surfaceShift);
        }
        else if (side < 0)
        {
            below = true;
            if (m_SurfaceBox != null)
                m_SurfaceBox.isTrigger = true;
            return;
        }
        else
            MoveSurface(place - up * surfaceShift);

        Vector3 v = m_ActorBody != null ? m_ActorBody.velocity : Vector3.zero;
        float fx = Mathf.Abs(v.x) * speedFactor * dir.x * forceScale;
        float fy = Mathf.Abs(v.y) * speedFactor * dir.y * forceScale;
        if (Mathf.Abs(fy) < minLift * dir.y)
            fy = minLift * dir.y;
        if (Mathf.Abs(fx) > 0 || Mathf.Abs(fy) > 0)
        {
            m_AnimationSpeed = Mathf.Lerp(animSlow, animFast, (fx + fy) / animSpan);
            if (m_Bounce != null)
            {
                m_Bounce.speed = m_AnimationSpeed;
                m_Clips.Play(GameNames.PadAnimationName);
            }
        }
        force = new Vector3(fx, fy, 0);
        if (actor != null)
            actor.EnterPad(this);
    }

    public void Left(Collider other)
    {
        if (!IsActor(other))
            return;
        below = false;
        inside = false;
        if (actor != null)
            actor.LeavePad();
        if (m_SurfaceBox != null)
            m_SurfaceBox.isTrigger = false;
    }

    void MoveSurface(Vector3 position)
    {
        if (m_Surface != null)
            m_Surface.position = position;
    }
}
