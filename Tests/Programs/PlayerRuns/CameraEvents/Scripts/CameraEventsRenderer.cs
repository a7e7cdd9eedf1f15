using TolvuEngine;

// Logs the messages a visible renderer's behaviours hear while a camera renders it.
public class CameraEventsRenderer : MonoBehaviour
{
    void OnBecameVisible() { Debug.Log("CameraEvents " + CameraEventsCamera.frame + " OnBecameVisible"); }

    void OnWillRenderObject() { Debug.Log("CameraEvents " + CameraEventsCamera.frame + " OnWillRenderObject"); }

    void OnRenderObject() { Debug.Log("CameraEvents " + CameraEventsCamera.frame + " OnRenderObject"); }
}
