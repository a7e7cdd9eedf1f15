using TolvuEngine;

// Stands in the pause menu's template: says each time a menu comes up.
public class PauseProbe : MonoBehaviour
{
    void Start()
    {
        Debug.Log("PauseProbe " + Time.frameCount + ": a pause menu");
    }
}
