using TolvuEngine;

// Pushes its resting body with non-finite forces in its first fixed steps; later reports its
// own pose and that of the resting body beside it, which touches it and was never pushed.
public class HostileForces : MonoBehaviour
{
    int steps;
    int frame;

    void FixedUpdate()
    {
        Rigidbody body = rigidbody;
        float nan = float.NaN, inf = float.PositiveInfinity;
        if (steps < 3)
        {
            body.AddForce(new Vector3(nan, 0, 0));
            body.AddForce(new Vector3(0, inf, 0), ForceMode.Impulse);
            body.AddRelativeForce(new Vector3(0, 0, -inf), ForceMode.VelocityChange);
            body.AddTorque(new Vector3(nan, nan, nan));
            body.AddRelativeTorque(new Vector3(inf, 0, 0), ForceMode.Acceleration);
            body.AddForceAtPosition(new Vector3(nan, 0, 0), body.position);
            body.AddForceAtPosition(new Vector3(1, 0, 0), new Vector3(inf, 0, 0));
            body.AddExplosionForce(nan, body.position, 5);
            body.AddExplosionForce(10, new Vector3(nan, 0, 0), 5);
            body.AddExplosionForce(10, body.position + new Vector3(0, -1, 0), inf);
            body.AddExplosionForce(10, body.position + new Vector3(0, -1, 0), 5, nan);
        }
        ++steps;
    }

    void Update()
    {
        ++frame;
        if (frame == 20)
        {
            Report("Pushed", rigidbody);
            Report("Resting", GameObject.Find("Resting").rigidbody);
        }
        if (frame == 22)
            Debug.Log("HostileForces heartbeat " + Time.frameCount);
    }

    static void Report(string name, Rigidbody body)
    {
        Vector3 p = body.position;
        Vector3 v = body.velocity;
        Vector3 w = body.angularVelocity;
        Debug.Log(string.Format("HostileForces {0} position {1:R} {2:R} {3:R} velocity {4:R} {5:R} {6:R} spin {7:R} {8:R} {9:R}",
                                name, p.x, p.y, p.z, v.x, v.y, v.z, w.x, w.y, w.z));
    }
}
