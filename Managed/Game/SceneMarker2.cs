using TolvuEngine;

// A second marker for the scene's objects; it does nothing.
public class SceneMarker2 : MonoBehaviour
{
    public SceneMarker2() { }
}
