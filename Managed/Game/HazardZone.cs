using TolvuEngine;

// A hazard of the first kind: it stops the actor where it caught it and costs a try.
public class HazardZone : MonoBehaviour
{
    void OnTriggerEnter(Collider other) { Hit(other, false); }

    // Kind B for the second kind of hazard.
    public static void Hit(Collider other, bool kindB)
    {
        if (other == null || other.gameObject.name != GameNames.ActorName)
            return;
        PhysicsActor actor = other.gameObject.GetComponent<PhysicsActor>();
        if (actor != null)
            actor.HitHazard(kindB);
        GameSession.Instance.LoseTry();
    }
}
