using TolvuEngine;

// Logs the camera's own rendering messages, numbering frames by its culling passes so the
// renderer's messages can name the frame they came in.
public class CameraEventsCamera : MonoBehaviour
{
    public static int frame;

    void OnPreCull()
    {
        ++frame;
        Debug.Log("CameraEvents " + frame + " OnPreCull");
    }

    void OnPreRender() { Debug.Log("CameraEvents " + frame + " OnPreRender"); }

    void OnPostRender() { Debug.Log("CameraEvents " + frame + " OnPostRender"); }
}
