using TolvuEngine;

namespace TolvuObjectTests
{
    // A plain native-backed class: its first field names the native record.
    public sealed class Tracked
    {
        public System.IntPtr record;
    }

    // Called by the object-link tests; each returns what a script would see.
    public static class Probes
    {
        public static bool IsNull(Object o) { return o == null; }
        public static bool IsNotNull(Object o) { return o != null; }
        public static bool Truth(Object o) { if (o) return true; return false; }
        public static bool EqualsNull(Object o) { return o.Equals(null); }
        public static bool EqualsObject(Object o, object other) { return o.Equals(other); }
        public static bool Same(Object a, Object b) { return a == b; }
        public static int InstanceID(Object o) { return o.GetInstanceID(); }
        public static int HashCode(Object o) { return o.GetHashCode(); }
        public static string Name(Object o) { return o.name; }
        public static void SetName(Object o, string name) { o.name = name; }
        public static string Text(Object o) { return o.ToString(); }
        public static int HideFlagsRoundTrip(Object o, int flags) { o.hideFlags = (HideFlags)flags; return (int)o.hideFlags; }
        public static Object Clone(Object o) { return Object.Instantiate(o); }
        public static Object CloneAt(Object o, float x, float y, float z)
        {
            return Object.Instantiate(o, new Vector3(x, y, z), Quaternion.identity);
        }
        public static void Destroy(Object o) { Object.Destroy(o); }
        public static void DestroyLater(Object o, float t) { Object.Destroy(o, t); }
        public static void DestroyNow(Object o, bool assets) { Object.DestroyImmediate(o, assets); }
        public static void KeepAcrossLoads(Object o) { Object.DontDestroyOnLoad(o); }
        public static Object[] FindAll(System.Type t, int mode)
        {
            if (mode == 0) return Object.FindObjectsOfTypeIncludingAssets(t);
            if (mode == 1) return Object.FindObjectsOfType(t);
            if (mode == 2) return Object.FindObjectsOfTypeAll(t);
            return Object.FindSceneObjectsOfType(t);
        }
        public static Object FindOne(System.Type t) { return Object.FindObjectOfType(t); }
        public static bool Enabled(Behaviour b) { return b.enabled; }
        public static void Screenshot() { TolvuEngineInternal.Reproduction.CaptureScreenshot(); }

        // Calls that a loop of the benchmark runs.
        public static int NameLengthLoop(Object o, int count)
        {
            int total = 0;
            for (int i = 0; i < count; ++i) total += o.GetInstanceID();
            return total;
        }
    }
}
