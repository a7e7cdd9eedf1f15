using TolvuEngine;

// The lever's plank: kinematic at its home pose during set-up, a free body hinged on the pivot
// once released.
public class FreezablePiece : MonoBehaviour
{
    public float halfWidth;
    public Vector3 homePosition;
    public Quaternion homeRotation = Quaternion.identity;

    bool m_Started;

    void Start() { Begin(); }

    // What the plank takes at its start; later calls keep the first home.
    public void Begin()
    {
        if (m_Started)
            return;
        m_Started = true;
        Rigidbody b = rigidbody;
        if (b == null)
        {
            Debug.LogError("The plank " + name + " has no rigid body", this);
            return;
        }
        b.isKinematic = true;
        if (collider != null)
            halfWidth = 0.5f * collider.bounds.size.x;
        else
            Debug.LogError("The plank " + name + " has no collider to take its width from", this);
        homeRotation = b.rotation;
        homePosition = b.position;
    }

    public void ResetPose()
    {
        if (rigidbody != null)
            rigidbody.isKinematic = true;
        transform.rotation = homeRotation;
        transform.position = homePosition;
    }

    public void MoveTo(Vector3 p)
    {
        homePosition.x = p.x;
        ResetPose();
    }

    public void Release()
    {
        Rigidbody b = rigidbody;
        if (b == null)
            return;
        b.isKinematic = false;
        b.constraints = RigidbodyConstraints.None;
        b.constraints = RigidbodyConstraints.FreezePositionX;
    }
}
