using TolvuEngine;

// Casts a ray along +z from its own position once it starts and logs what it hit.
public class CollisionsRaycaster : MonoBehaviour
{
    void Start()
    {
        RaycastHit hit;
        Vector3 origin = transform.position;
        if (Physics.Raycast(origin, new Vector3(0, 0, 1), out hit))
            Debug.Log(string.Format("CollisionsRaycaster hit {0} distance {1:R} point {2:R} {3:R} {4:R} normal {5:R} {6:R} {7:R}",
                                    hit.collider.name, hit.distance, hit.point.x, hit.point.y, hit.point.z,
                                    hit.normal.x, hit.normal.y, hit.normal.z));
        else
            Debug.Log("CollisionsRaycaster missed");
        Debug.Log("CollisionsRaycaster sideways " + (Physics.Raycast(origin, new Vector3(1, 0, 0)) ? "hit" : "missed"));
        Vector3 g = Physics.gravity;
        Debug.Log(string.Format("CollisionsRaycaster gravity {0:R} {1:R} {2:R}", g.x, g.y, g.z));
    }
}
