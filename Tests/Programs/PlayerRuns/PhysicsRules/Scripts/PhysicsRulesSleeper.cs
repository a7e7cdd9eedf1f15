using TolvuEngine;

// A box falls asleep on the floor; the script then lifts it to y = 5 through its transform,
// hears the floor's contact end and reports its height ten fixed steps after the lift.
public class PhysicsRulesSleeper : MonoBehaviour
{
    int stepsSinceLift = -1;

    void FixedUpdate()
    {
        if (stepsSinceLift < 0)
        {
            if (!rigidbody.IsSleeping())
                return;
            Debug.Log("PhysicsRulesSleeper asleep");
            transform.position = new Vector3(0, 5, 0);
            Debug.Log("PhysicsRulesSleeper lifted, sleeping " + rigidbody.IsSleeping());
            stepsSinceLift = 0;
            return;
        }
        if (++stepsSinceLift == 10)
            Debug.Log(string.Format("PhysicsRulesSleeper height {0:F4}", transform.position.y));
    }

    void OnCollisionExit(Collision c) { Debug.Log("PhysicsRulesSleeper exit " + c.gameObject.name); }
}
