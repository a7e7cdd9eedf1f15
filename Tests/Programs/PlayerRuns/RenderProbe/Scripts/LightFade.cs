using TolvuEngine;

// Fades its light by a quarter a frame down to a quarter, and says so when it gets there.
public class LightFade : MonoBehaviour
{
    void Update()
    {
        Light sun = light;
        if (sun.intensity <= 0.25f)
            return;
        sun.intensity = Mathf.Max(0.25f, sun.intensity - 0.25f);
        if (sun.intensity == 0.25f)
            Debug.Log("LightFade: intensity " + sun.intensity);
    }
}
