using TolvuEngine;

// The striker sets off at (1, 0, 0) towards the struck box at rest (no gravity); each reports
// the relative velocity of its first collision.
public class PhysicsRulesStriker : MonoBehaviour
{
    bool heard;

    void Start()
    {
        if (name == "Striker")
            rigidbody.velocity = new Vector3(1, 0, 0);
    }

    void OnCollisionEnter(Collision c)
    {
        if (heard)
            return;
        heard = true;
        Vector3 v = c.relativeVelocity;
        Debug.Log(string.Format("PhysicsRulesStriker {0} hit {1} relative {2:F4} {3:F4} {4:F4}", name, c.gameObject.name,
                                v.x, v.y, v.z));
    }
}
