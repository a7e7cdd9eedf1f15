using TolvuEngine;

// A one-wheeled car resting on the floor: after 50 fixed steps it logs its wheel's ground.
public class ControllersCar : MonoBehaviour
{
    int steps;

    void FixedUpdate()
    {
        if (++steps != 50)
            return;
        WheelCollider wheel = GetComponent<WheelCollider>();
        WheelHit hit;
        bool touching = wheel.GetGroundHit(out hit);
        Debug.Log(string.Format("ControllersCar grounded {0} hit {1} on {2} normal {3:F3} {4:F3} {5:F3} force {6:F2} height {7:F3}",
                                wheel.isGrounded, touching, hit.collider != null ? hit.collider.name : "none",
                                hit.normal.x, hit.normal.y, hit.normal.z, hit.force, transform.position.y));
    }
}
