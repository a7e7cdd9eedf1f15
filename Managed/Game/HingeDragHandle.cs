using TolvuEngine;

// The lever's pivot: slides sideways within ±limit of its parent's x, dragged by a finger or
// held arrow buttons, and carries the plank's hinge anchor with it.
public class HingeDragHandle : MonoBehaviour, HandleDrag.IHandle
{
    // Pixels of finger movement to offset, beside speed and the frame time.
    public const float TouchFactor = 0.35f;

    public GameObject plank;
    public bool dragging;
    public float lastTouchX;
    public float speed = 1.5f;
    public float limit = 0.25f;
    public float offset;
    public Vector3 basePosition;
    public Vector3 homePosition;
    public Quaternion homeRotation = Quaternion.identity;

    FreezablePiece m_Piece;
    HingeJoint m_Hinge;
    bool m_Started;

    void Start() { Begin(); }

    public void Begin()
    {
        if (m_Started)
            return;
        m_Started = true;
        plank = GameObject.Find(GameNames.PlankName);
        if (plank == null)
            Debug.LogError("The pivot " + name + " finds no plank " + GameNames.PlankName, this);
        else
        {
            m_Piece = plank.GetComponent<FreezablePiece>();
            m_Hinge = plank.GetComponent<HingeJoint>();
            if (m_Piece == null || m_Hinge == null)
                Debug.LogError("The plank " + GameNames.PlankName + " lacks its " +
                               (m_Piece == null ? "FreezablePiece" : "HingeJoint"), plank);
            else
                m_Piece.Begin();
        }
        Rigidbody b = rigidbody;
        if (b != null)
        {
            b.freezeRotation = true;
            b.isKinematic = true;
        }
        offset = 0;
        basePosition = BaseFromParent();
        homeRotation = transform.rotation;
        homePosition = transform.position;
    }

    Vector3 BaseFromParent()
    {
        Transform parent = transform.parent;
        return parent != null ? parent.position : transform.position;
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
        homePosition.x = p.x;
        offset = 0;
        GoHome();
        basePosition = BaseFromParent();
    }

    // Home again, with the plank's hinge back on the centred pivot, so that a reset lever does
    // not swing about where the last attempt's pivot stood.
    void GoHome()
    {
        if (rigidbody != null)
            rigidbody.isKinematic = true;
        transform.rotation = homeRotation;
        transform.position = homePosition;
        SetAnchor();
    }

    public void Release()
    {
        dragging = false;
        Rigidbody b = rigidbody;
        if (b == null)
            return;
        b.isKinematic = false;
        b.constraints = RigidbodyConstraints.FreezePositionZ;
    }

    public void Move(float delta)
    {
        offset += delta;
        ApplyOffset();
    }

    void ApplyOffset()
    {
        offset = Mathf.Clamp(offset, -limit, limit);
        Vector3 position = transform.position;
        transform.position = new Vector3(basePosition.x + offset, position.y, position.z);
        SetAnchor();
    }

    void SetAnchor()
    {
        if (m_Hinge == null || m_Piece == null || !(m_Piece.halfWidth > 0))
            return;
        Vector3 anchor = m_Hinge.anchor;
        m_Hinge.anchor = new Vector3(offset / m_Piece.halfWidth, anchor.y, anchor.z);
    }

    void LateUpdate() { HandleDrag.Frame(this, collider); }

    // Button mode: 3 slides right, 2 left, by speed × dt, never past the limit.
    public void StepButtons(HudOverlay hud, float dt)
    {
        if (hud == null)
            return;
        if (hud.IsHeld(3) && offset < limit)
        {
            offset = Mathf.Min(offset + speed * dt, limit);
            ApplyOffset();
        }
        else if (hud.IsHeld(2) && offset > -limit)
        {
            offset = Mathf.Max(offset - speed * dt, -limit);
            ApplyOffset();
        }
    }

    public void StepTouch(bool hasTouch, TouchPhase phase, Vector2 position, bool beganOnBox, float dt)
    {
        float moved;
        HandleDrag.Change change =
            HandleDrag.Follow(ref dragging, ref lastTouchX, hasTouch, phase, position.x, beganOnBox, out moved);
        if (change == HandleDrag.Change.Began)
            Debug.Log("Pivot drag started");
        else if (change == HandleDrag.Change.Moved)
            Move(moved * dt * speed * TouchFactor);
        else if (change == HandleDrag.Change.Ended)
            Debug.Log("Pivot drag ended");
    }
}
