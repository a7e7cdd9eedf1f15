using TolvuEngine;

// Emits 100 particles at rest on a grid, each with its own colour, and draws a yellow line
// through four points, narrowing from half a unit to a quarter; ten frames later it reports the particles as the engine keeps them.
public class ParticleLineDriver : MonoBehaviour
{
    public LineRenderer line;
    int frames;

    void Start()
    {
        ParticleEmitter emitter = particleEmitter;
        for (int i = 0; i < 100; ++i)
            emitter.Emit(new Vector3(i % 10 - 4.5f, i / 10 - 4.5f, 5), Vector3.zero, 0.2f, 100,
                         new Color(i / 100.0f, 1 - i / 100.0f, 0.5f, 1));
        line.SetVertexCount(4);
        for (int i = 0; i < 4; ++i)
            line.SetPosition(i, new Vector3(-3 + 2 * i, 2, 0));
        line.SetWidth(0.5f, 0.25f);
        line.SetColors(new Color(1, 1, 0, 1), new Color(1, 1, 0, 1));
    }

    void Update()
    {
        if (++frames != 10)
            return;
        Particle[] particles = particleEmitter.particles;
        Debug.Log("ParticleLineDriver: " + particles.Length + " particles, the first " + Describe(particles[0]) +
                  ", particle 37 " + Describe(particles[37]));
    }

    static string Describe(Particle p)
    {
        return "at " + p.position.x + " " + p.position.y + " " + p.position.z + " size " + p.size + " energy " + p.energy +
               " colour " + Mathf.Round(p.color.r * 255) + " " + Mathf.Round(p.color.g * 255) + " " +
               Mathf.Round(p.color.b * 255) + " " + Mathf.Round(p.color.a * 255) + " velocity " + p.velocity.magnitude;
    }
}
