using TolvuEngine;

// A body frozen in x and in rotation (no gravity) is given a velocity and an angular velocity
// by this script in its first fixed step; after ten steps it reports where it is and how it
// is turned.
public class PhysicsRulesFrozen : MonoBehaviour
{
    int steps;

    void FixedUpdate()
    {
        if (steps == 0)
        {
            rigidbody.velocity = new Vector3(3, 1, 0);
            rigidbody.angularVelocity = new Vector3(0, 2, 0);
        }
        if (steps == 10)
        {
            Vector3 p = transform.position;
            Quaternion q = transform.rotation;
            Debug.Log(string.Format("PhysicsRulesFrozen position {0:F4} {1:F4} {2:F4} rotation {3:F4} {4:F4} {5:F4} {6:F4}",
                                    p.x, p.y, p.z, q.x, q.y, q.z, q.w));
        }
        ++steps;
    }
}
