using TolvuEngine;

// A bounce pad: while the actor is inside it adds the pad's force and may jump.
public class TriggerZone : MonoBehaviour
{
    public Vector3 force;
    public bool inside;

    public bool IsInside() { return inside; }
}
