using TolvuEngine;

namespace TolvuQueryBench
{
    // The benchmark's rays from a script: the same 1000 rays as the C++ loops, each a
    // closest-hit Physics.Raycast that fills a RaycastHit.
    public static class Loops
    {
        const int kRays = 1000;

        public static int Raycasts()
        {
            int hits = 0;
            Vector3 forward = new Vector3(0, 0, 1);
            RaycastHit hit;
            for (int i = 0; i < kRays; ++i)
                if (Physics.Raycast(new Vector3(i % 40 - 20, i / 40 - 12, 0), forward, out hit, 100, -1))
                    ++hits;
            return hits;
        }
    }
}
