using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuGraphicsBench
{
    // Each loop makes 1000 calls. The Raw* calls are registered by the benchmark itself, raw
    // (no runtime wrapper) and with no conversion: they read the native pointer straight from
    // the wrapper and call the engine operation, the floors of the camera calls.
    public static class Loops
    {
        const int kCalls = 1000;
        static Camera cam;

        public static void Setup(Camera camera) { cam = camera; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern float RawFieldOfView(Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Ray RawScreenPointToRay(Camera camera, ref Vector3 position);

        public static float FieldOfView() { float s = 0; for (int i = 0; i < kCalls; ++i) s += cam.fieldOfView; return s; }
        public static float RawFieldOfViewLoop() { float s = 0; for (int i = 0; i < kCalls; ++i) s += RawFieldOfView(cam); return s; }

        public static float ScreenPointToRay()
        {
            float s = 0;
            Vector3 p = new Vector3(0, 0, 0);
            for (int i = 0; i < kCalls; ++i) { p.x = i % 320; p.y = i % 480; s += cam.ScreenPointToRay(p).direction.x; }
            return s;
        }
        public static float RawScreenPointToRayLoop()
        {
            float s = 0;
            Vector3 p = new Vector3(0, 0, 0);
            for (int i = 0; i < kCalls; ++i) { p.x = i % 320; p.y = i % 480; Vector3 copy = p; s += RawScreenPointToRay(cam, ref copy).direction.x; }
            return s;
        }
    }
}
