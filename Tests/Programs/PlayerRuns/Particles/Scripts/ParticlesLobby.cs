using TolvuEngine;

// Switches to the particle level after the launch's first frames (whose delta times are the
// nominal ones), so that every showing of it follows a level switch on the virtual clock.
public class ParticlesLobby : MonoBehaviour
{
    int frames;

    void Update()
    {
        if (++frames == 4)
            Application.LoadLevel(1);
    }
}
