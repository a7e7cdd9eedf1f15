using TolvuEngine;

// Gives the fixed joint holding the weight a break force below the weight's pull, and
// reports the break it hears and that the joint is gone afterwards.
public class JointsBreakListener : MonoBehaviour
{
    FixedJoint joint;
    bool reported;

    void Start()
    {
        joint = GetComponent<FixedJoint>();
        // The weight of mass 1 pulls with 9.81 N.
        joint.breakForce = 5;
    }

    void OnJointBreak(float breakForce)
    {
        Debug.Log(string.Format("JointsBreak heard: {0:R}", breakForce));
    }

    void Update()
    {
        if (reported || GetComponent<FixedJoint>() != null)
            return;
        reported = true;
        try
        {
            float force = joint.breakForce;
            Debug.Log("JointsBreak joint still answers: " + force);
        }
        catch (System.NullReferenceException)
        {
            Debug.Log("JointsBreak joint gone");
        }
    }
}
