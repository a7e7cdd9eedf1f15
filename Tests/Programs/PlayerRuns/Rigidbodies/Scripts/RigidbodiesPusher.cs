using TolvuEngine;

// Pushes its body along x in each of the first five fixed steps, gives it one impulse along
// z and one acceleration along y in the first, and reports its velocity after the five.
public class RigidbodiesPusher : MonoBehaviour
{
    int steps;

    void FixedUpdate()
    {
        Rigidbody body = rigidbody;
        if (steps < 5)
            body.AddForce(new Vector3(4, 0, 0));
        if (steps == 0)
        {
            body.AddForce(0, 0, 1, ForceMode.Impulse);
            body.AddForce(new Vector3(0, 3, 0), ForceMode.Acceleration);
        }
        if (steps == 5)
        {
            Vector3 v = body.velocity;
            Debug.Log(string.Format("RigidbodiesPusher mass {0:R} velocity {1:R} {2:R} {3:R}", body.mass, v.x, v.y, v.z));
        }
        ++steps;
    }
}
