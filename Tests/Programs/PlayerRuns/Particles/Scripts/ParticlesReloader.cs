using TolvuEngine;

// Reports the frame its level starts at and, the first time only, switches to the same level
// again after 33 frames: a whole number of the virtual clock's three-frame rounding pattern,
// so both showings step with the same delta times.
public class ParticlesReloader : MonoBehaviour
{
    static bool reloaded;
    int frames;

    void Start()
    {
        Debug.Log("ParticlesReloader starts at frame " + Time.frameCount);
    }

    void Update()
    {
        ++frames;
        if (frames == 33 && !reloaded)
        {
            reloaded = true;
            Application.LoadLevel(1);
        }
    }
}
