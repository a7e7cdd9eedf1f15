using TolvuEngine;

// Walks its controller along +x into a wall, 0.25 a frame, and logs each move's flags and
// the hits its handler hears.
public class ControllersWalker : MonoBehaviour
{
    CharacterController controller;
    int frame;

    void Start() { controller = GetComponent<CharacterController>(); }

    void Update()
    {
        if (frame >= 8)
            return;
        ++frame;
        CollisionFlags flags = controller.Move(new Vector3(0.25f, 0, 0));
        Debug.Log(string.Format("ControllersWalker move {0} flags {1} x {2:F3}", frame, (int)flags, transform.position.x));
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        Debug.Log(string.Format("ControllersWalker hit {0} same controller {1} body {2} normal {3:F3} {4:F3} {5:F3} direction {6:F3} {7:F3} {8:F3} length {9:F3}",
                                hit.gameObject.name, object.ReferenceEquals(hit.controller, controller),
                                hit.rigidbody != null ? hit.rigidbody.name : "none",
                                hit.normal.x, hit.normal.y, hit.normal.z,
                                hit.moveDirection.x, hit.moveDirection.y, hit.moveDirection.z, hit.moveLength));
    }
}
