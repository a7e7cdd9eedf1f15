using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuObjectBench
{
    public class BenchScript : MonoBehaviour { }

    // Each loop makes 1000 calls; the Raw* calls are registered by the benchmark itself with
    // no conversion (they read the native pointer straight from the wrapper): the floors.
    public static class Loops
    {
        const int kCalls = 1000;
        static GameObject go;
        static Transform t;

        public static void Setup(GameObject gameObject) { go = gameObject; t = gameObject.transform; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int RawLayer(GameObject go);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int PlainLayer(GameObject go);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RawGetPosition(Transform t, out Vector3 p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RawSetPosition(Transform t, ref Vector3 p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RawRotate(Transform t, ref Vector3 euler);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Component RawGetComponent(GameObject go, System.Type type);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlainGetPosition(Transform t, out Vector3 p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlainSetPosition(Transform t, ref Vector3 p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlainRotate(Transform t, ref Vector3 euler);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Component PlainGetComponent(GameObject go, System.Type type);

        public static int Layer() { int s = 0; for (int i = 0; i < kCalls; ++i) s += go.layer; return s; }
        public static int RawLayerLoop() { int s = 0; for (int i = 0; i < kCalls; ++i) s += RawLayer(go); return s; }
        public static int PlainLayerLoop() { int s = 0; for (int i = 0; i < kCalls; ++i) s += PlainLayer(go); return s; }

        public static float GetPosition() { float s = 0; for (int i = 0; i < kCalls; ++i) s += t.position.x; return s; }
        public static float RawGetPositionLoop()
        {
            float s = 0;
            for (int i = 0; i < kCalls; ++i) { Vector3 p; RawGetPosition(t, out p); s += p.x; }
            return s;
        }

        public static float SetPosition()
        {
            Vector3 p = new Vector3(1, 2, 3);
            for (int i = 0; i < kCalls; ++i) { p.x = i; t.position = p; }
            return p.x;
        }
        public static float RawSetPositionLoop()
        {
            Vector3 p = new Vector3(1, 2, 3);
            for (int i = 0; i < kCalls; ++i) { p.x = i; Vector3 copy = p; RawSetPosition(t, ref copy); }
            return p.x;
        }

        public static float Rotate() { for (int i = 0; i < kCalls; ++i) t.Rotate(0f, 1f, 0f); return t.localRotation.y; }
        public static float RawRotateLoop()
        {
            for (int i = 0; i < kCalls; ++i) { Vector3 e = new Vector3(0f, 1f, 0f); RawRotate(t, ref e); }
            return t.localRotation.y;
        }

        public static int GetEngineComponent()
        {
            int n = 0;
            for (int i = 0; i < kCalls; ++i) if ((object)go.GetComponent<Transform>() != null) ++n;
            return n;
        }
        public static int GetScriptComponent()
        {
            int n = 0;
            for (int i = 0; i < kCalls; ++i) if ((object)go.GetComponent<BenchScript>() != null) ++n;
            return n;
        }
        public static int RawGetComponentLoop()
        {
            int n = 0;
            System.Type type = typeof(Transform);
            for (int i = 0; i < kCalls; ++i) if ((object)(RawGetComponent(go, type) as Transform) != null) ++n;
            return n;
        }

        public static float PlainGetPositionLoop()
        {
            float s = 0;
            for (int i = 0; i < kCalls; ++i) { Vector3 p; PlainGetPosition(t, out p); s += p.x; }
            return s;
        }
        public static float PlainSetPositionLoop()
        {
            Vector3 p = new Vector3(1, 2, 3);
            for (int i = 0; i < kCalls; ++i) { p.x = i; Vector3 copy = p; PlainSetPosition(t, ref copy); }
            return p.x;
        }
        public static float PlainRotateLoop()
        {
            for (int i = 0; i < kCalls; ++i) { Vector3 e = new Vector3(0f, 1f, 0f); PlainRotate(t, ref e); }
            return t.localRotation.y;
        }
        public static int PlainGetComponentLoop()
        {
            int n = 0;
            System.Type type = typeof(Transform);
            for (int i = 0; i < kCalls; ++i) if ((object)(PlainGetComponent(go, type) as Transform) != null) ++n;
            return n;
        }
    }
}
