using TolvuEngine;

// The lever's weight: slides up and down within ±limit of its home height during set-up,
// dragged by a finger or held arrow buttons; dropped by the start button, it frees the lever
// when it meets the release trigger.
public class DragHandle : MonoBehaviour, HandleDrag.IHandle
{
    // Pixels of finger movement to offset, beside speed and the frame time.
    public const float TouchFactor = 0.1f;

    public GameObject plank;
    public GameObject pivotHandle;
    public GameObject actor;
    public bool dragging;
    public float lastTouchY;
    public float speed = 3;
    public float limit = 1.35f;
    public float xOffset;
    public float offset;
    public Vector3 homePosition;
    public Quaternion homeRotation = Quaternion.identity;

    bool m_Started;
    bool m_ReportedPieces;

    void Start() { Begin(); }

    public void Begin()
    {
        if (m_Started)
            return;
        m_Started = true;
        if (rigidbody != null)
            rigidbody.isKinematic = true;
        offset = 0;
        homeRotation = transform.rotation;
        homePosition = transform.position;
    }

    public bool IsDragging() { return dragging; }

    public void ResetPose()
    {
        dragging = false;
        offset = 0;
        GoHome();
    }

    public void MoveTo(Vector3 p)
    {
        dragging = false;
        homePosition.x = p.x + xOffset;
        offset = 0;
        GoHome();
    }

    void GoHome()
    {
        if (rigidbody != null)
            rigidbody.isKinematic = true;
        transform.rotation = homeRotation;
        transform.position = homePosition;
    }

    public void Drop()
    {
        dragging = false;
        Rigidbody b = rigidbody;
        if (b == null)
            return;
        b.isKinematic = false;
        b.constraints = RigidbodyConstraints.None;
        b.constraints = RigidbodyConstraints.FreezePositionZ;
        b.useGravity = true;
    }

    public void Move(float delta)
    {
        float old = offset;
        offset = Mathf.Clamp(offset + delta, -limit, limit);
        Raise(offset - old);
    }

    void Raise(float dy)
    {
        Vector3 position = transform.position;
        transform.position = new Vector3(position.x, position.y + dy, position.z);
    }

    void LateUpdate() { HandleDrag.Frame(this, collider); }

    // Button mode: 4 raises, 5 lowers, by speed × dt while inside the limit; the last step may
    // pass it.
    public void StepButtons(HudOverlay hud, float dt)
    {
        if (hud == null)
            return;
        float step = speed * dt;
        if (hud.IsHeld(4) && offset < limit)
        {
            offset += step;
            Raise(step);
        }
        else if (hud.IsHeld(5) && offset > -limit)
        {
            offset -= step;
            Raise(-step);
        }
    }

    public void StepTouch(bool hasTouch, TouchPhase phase, Vector2 position, bool beganOnBox, float dt)
    {
        float moved;
        if (HandleDrag.Follow(ref dragging, ref lastTouchY, hasTouch, phase, position.y, beganOnBox, out moved) ==
            HandleDrag.Change.Moved)
            Move(moved * dt * speed * TouchFactor);
    }

    void OnTriggerEnter(Collider other) { Touched(other); }

    // The release trigger frees the plank, then the pivot, then throws the actor; once per
    // drop, so that the weight bouncing back into the trigger does not throw the actor again.
    public void Touched(Collider other)
    {
        if (other == null || other.gameObject.name != GameNames.ReleaseTriggerName)
            return;
        GameSession game = GameSession.Instance;
        if (game.controller == null || !game.attemptStarted || game.running)
            return;
        FreezablePiece piece = plank != null ? plank.GetComponent<FreezablePiece>() : null;
        HingeDragHandle pivot = pivotHandle != null ? pivotHandle.GetComponent<HingeDragHandle>() : null;
        PhysicsActor thrown = actor != null ? actor.GetComponent<PhysicsActor>() : null;
        if ((piece == null || pivot == null || thrown == null) && !m_ReportedPieces)
        {
            m_ReportedPieces = true;
            Debug.LogError("The weight " + name + " misses its " +
                           (piece == null ? "plank" : pivot == null ? "pivot handle" : "actor") +
                           " to release", this);
        }
        if (piece != null)
            piece.Release();
        if (pivot != null)
            pivot.Release();
        if (thrown != null)
            thrown.Launch();
        game.running = true;
    }
}
