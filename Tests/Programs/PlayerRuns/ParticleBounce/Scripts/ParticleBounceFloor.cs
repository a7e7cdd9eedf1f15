using TolvuEngine;

// On the floor: says which object's particles hit it first, and counts the hits.
public class ParticleBounceFloor : MonoBehaviour
{
    int hits;

    void OnParticleCollision(GameObject other)
    {
        if (hits == 0)
            Debug.Log("ParticleBounceFloor OnParticleCollision from " + other.name + " at frame " + Time.frameCount);
        ++hits;
    }

    void Update()
    {
        if (Time.frameCount == 60)
            Debug.Log("ParticleBounceFloor heard " + (hits > 0 ? "some" : "no") + " collisions");
    }
}
