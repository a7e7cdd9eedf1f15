using TolvuEngine;

// On the particle system: says what its particles hit first.
public class ParticleBounceRain : MonoBehaviour
{
    bool heard;

    void OnParticleCollision(GameObject other)
    {
        if (heard)
            return;
        heard = true;
        Debug.Log("ParticleBounceRain OnParticleCollision with " + other.name);
    }
}
