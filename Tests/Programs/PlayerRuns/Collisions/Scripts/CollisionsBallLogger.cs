using TolvuEngine;

// Logs the collision messages of a ball dropped on a floor; after a few stays it lifts
// itself far above the floor, which ends the touch.
public class CollisionsBallLogger : MonoBehaviour
{
    const int kStaysBeforeLift = 5;
    int stays;
    bool lifted;

    static string Describe(Collision c)
    {
        ContactPoint first = c.contacts.Length > 0 ? c.contacts[0] : new ContactPoint();
        return string.Format("other {0} body {1} contacts {2} this {3} normal {4:F3} {5:F3} {6:F3}",
                             c.gameObject.name, c.rigidbody != null ? c.rigidbody.name : "none", c.contacts.Length,
                             first.thisCollider != null ? first.thisCollider.name : "none",
                             first.normal.x, first.normal.y, first.normal.z);
    }

    void FixedUpdate()
    {
        if (lifted || stays < kStaysBeforeLift)
            return;
        lifted = true;
        transform.position = new Vector3(0, 1000, 0);
        Debug.Log("CollisionsBall lifted");
    }

    void OnCollisionEnter(Collision c) { Debug.Log("CollisionsBall enter " + Describe(c)); }

    void OnCollisionStay(Collision c)
    {
        ++stays;
        Debug.Log("CollisionsBall stay " + stays + " " + Describe(c));
    }

    void OnCollisionExit(Collision c) { Debug.Log("CollisionsBall exit " + c.gameObject.name); }
}
