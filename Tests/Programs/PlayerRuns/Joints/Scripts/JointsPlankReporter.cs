using TolvuEngine;

// Limits the hinge its level gave the plank to a quarter turn each way, lets the plank swing
// down under gravity and reports the hinge's angle and velocity once it has settled.
public class JointsPlankReporter : MonoBehaviour
{
    int steps;

    void Start()
    {
        HingeJoint hinge = hingeJoint;
        Vector3 anchor = hinge.anchor;
        Vector3 axis = hinge.axis;
        Debug.Log(string.Format("JointsPlank start: anchor {0:R} {1:R} {2:R} axis {3:R} {4:R} {5:R} angle {6:R}",
                                anchor.x, anchor.y, anchor.z, axis.x, axis.y, axis.z, hinge.angle));
        JointLimits limits = hinge.limits;
        limits.min = -90;
        limits.max = 90;
        hinge.limits = limits;
        hinge.useLimits = true;
    }

    void FixedUpdate()
    {
        ++steps;
        if (steps == 150)
        {
            Vector3 centre = transform.position;
            Debug.Log(string.Format("JointsPlank settled: angle {0:R} velocity {1:R} centre {2:R} {3:R}",
                                    hingeJoint.angle, hingeJoint.velocity, centre.x, centre.y));
        }
    }
}
