using TolvuEngine;

// Holds its body up against gravity with a force of its weight in every fixed step, gives it
// one velocity change along x in the first, and reports its velocity and height after five.
public class RigidbodiesHover : MonoBehaviour
{
    int steps;

    void FixedUpdate()
    {
        Rigidbody body = rigidbody;
        body.AddForce(-Physics.gravity * body.mass);
        if (steps == 0)
            body.AddForce(1, 0, 0, ForceMode.VelocityChange);
        if (steps == 5)
        {
            Vector3 v = body.velocity;
            Debug.Log(string.Format("RigidbodiesHover velocity {0:R} {1:R} {2:R} height {3:R}", v.x, v.y, v.z, body.position.y));
        }
        ++steps;
    }
}
