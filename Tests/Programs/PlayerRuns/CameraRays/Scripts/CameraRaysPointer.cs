using TolvuEngine;

// Turns each touch that begins into a ray through the main camera, as the game's touch
// selection does, and reports it with the screen's size once.
public class CameraRaysPointer : MonoBehaviour
{
    void Start()
    {
        Camera cam = Camera.main;
        Debug.Log(string.Format("CameraRaysPointer main {0} screen {1}x{2} cameras {3}",
                                cam != null ? cam.name : "none", Screen.width, Screen.height, Camera.allCameras.Length));
    }

    void Update()
    {
        foreach (Touch touch in Input.touches)
        {
            if (touch.phase != TouchPhase.Began)
                continue;
            Ray ray = Camera.main.ScreenPointToRay(touch.position);
            Vector3 o = ray.origin;
            Vector3 d = ray.direction;
            Debug.Log(string.Format("CameraRaysPointer touch {0} at {1:R} {2:R}: origin {3:R} {4:R} {5:R} direction {6:R} {7:R} {8:R}",
                                    touch.fingerId, touch.position.x, touch.position.y, o.x, o.y, o.z, d.x, d.y, d.z));
        }
    }
}
