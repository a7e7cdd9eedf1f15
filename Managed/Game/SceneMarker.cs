using TolvuEngine;

// Marks an object for the scene; it does nothing.
public class SceneMarker : MonoBehaviour
{
    public SceneMarker() { }

    void Awake() { }

    void Start() { }
}
