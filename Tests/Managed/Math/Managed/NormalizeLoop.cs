using TolvuEngine;

namespace TolvuMathTests
{
    // Vector3.Normalize inlined into a loop, as scripts call it, for the host's comparison.
    public static class NormalizeLoop
    {
        public static void NormalizeEach(Vector3[] values)
        {
            for (int i = 0; i < values.Length; i++)
                values[i] = Vector3.Normalize(values[i]);
        }
    }
}
