using TolvuEngine;

// A hazard of the second kind: it stops the actor where it caught it and costs a try.
public class HazardZoneAlt : MonoBehaviour
{
    void OnTriggerEnter(Collider other) { HazardZone.Hit(other, true); }
}
