using TolvuEngine;

namespace TolvuObjectTests
{
    public interface IProbeInterface { }

    public class ProbeScript : MonoBehaviour, IProbeInterface
    {
        public int received;
        public static System.Collections.Generic.List<string> order = new System.Collections.Generic.List<string>();
        void Ping() { received++; }
        void OnDisable() { order.Add(gameObject.name); }
        // A search from inside a message handler, while another search is in progress.
        void Nested() { nestedCount = GameObject.FindGameObjectsWithTag("Player").Length; }
        public static int nestedCount;
    }

    public class OtherScript : MonoBehaviour { }

    // Never registered before a test adds it by type: the add makes its script from the class.
    public class UnregisteredScript : MonoBehaviour { }

    public static class GameObjectProbes
    {
        public static GameObject Create(string name) { return name == null ? new GameObject() : new GameObject(name); }
        public static string Tag(GameObject go) { return go.tag; }
        public static void SetTag(GameObject go, string tag) { go.tag = tag; }
        public static bool CompareTag(GameObject go, string tag) { return go.CompareTag(tag); }
        public static bool CompareTagOfComponent(Component c, string tag) { return c.CompareTag(tag); }
        public static GameObject WithTag(string tag) { return GameObject.FindWithTag(tag); }
        public static int CountWithTag(string tag) { return GameObject.FindGameObjectsWithTag(tag).Length; }
        public static Component ByType(GameObject go, System.Type t) { return go.GetComponent(t); }
        public static Component ByName(GameObject go, string name) { return go.GetComponent(name); }
        public static Component[] AllByType(GameObject go, System.Type t) { return go.GetComponents(t); }
        public static Transform TransformOf(GameObject go) { return go.GetComponent<Transform>(); }
        public static ProbeScript ScriptOf(GameObject go) { return go.GetComponent<ProbeScript>(); }
        public static Component InChildren(GameObject go, System.Type t) { return go.GetComponentInChildren(t); }
        public static int CountInChildren(GameObject go, System.Type t, bool includeInactive)
        {
            return go.GetComponentsInChildren(t, includeInactive).Length;
        }
        public static Component Add(GameObject go, System.Type t) { return go.AddComponent(t); }
        public static Component AddByName(GameObject go, string name) { return go.AddComponent(name); }
        public static void SetActiveRecursively(GameObject go, bool state) { go.SetActiveRecursively(state); }
        public static bool Active(GameObject go) { return go.active; }
        public static void SetActive(GameObject go, bool state) { go.active = state; }
        public static GameObject Find(string path) { return GameObject.Find(path); }
        public static void Send(GameObject go, string method) { go.SendMessage(method); }
        public static void Broadcast(GameObject go, string method) { go.BroadcastMessage(method); }
        public static void Upwards(GameObject go, string method) { go.SendMessageUpwards(method); }
        public static string Orders() { string s = string.Join(",", ProbeScript.order.ToArray()); ProbeScript.order.Clear(); return s; }
        public static Object Shortcut(Object o, int which)
        {
            GameObject go = o as GameObject;
            Component c = o as Component;
            switch (which)
            {
                case 0: return go != null ? (Object)go.transform : c.transform;
                case 1: return go != null ? (Object)go.rigidbody : c.rigidbody;
                case 2: return go != null ? (Object)go.collider : c.collider;
                case 3: return go != null ? (Object)go.camera : c.camera;
                case 4: return go != null ? (Object)go.light : c.light;
                case 5: return go != null ? (Object)go.renderer : c.renderer;
                case 6: return go != null ? (Object)go.audio : c.audio;
                case 7: return go != null ? (Object)go.animation : c.animation;
                case 8: return go != null ? (Object)go.constantForce : c.constantForce;
                case 9: return go != null ? (Object)go.guiText : c.guiText;
                case 10: return go != null ? (Object)go.networkView : c.networkView;
                case 11: return go != null ? (Object)go.guiElement : c.guiElement;
                case 12: return go != null ? (Object)go.guiTexture : c.guiTexture;
                case 13: return go != null ? (Object)go.hingeJoint : c.hingeJoint;
                default: return go != null ? (Object)go.particleEmitter : c.particleEmitter;
            }
        }
        public static GameObject GameObjectOf(Component c) { return c.gameObject; }
        public static bool ComponentActive(Component c) { return c.active; }
        public static void SetComponentActive(Component c, bool state) { c.active = state; }
        public static int Layer(GameObject go) { return go.layer; }
    }

    public static class TransformProbes
    {
        public static Transform Child(Transform t, int i) { return t.GetChild(i); }
        public static string ChildNames(Transform t)
        {
            string s = "";
            foreach (Transform c in t) s += (s.Length > 0 ? "," : "") + c.name;
            return s;
        }
        public static Transform Find(Transform t, string path) { return t.FindChild(path); }
        // The enumerator walks the live list: detaching the current child skips the next one.
        public static string ChildNamesDetaching(Transform t)
        {
            string s = "";
            foreach (Transform c in t) { s += (s.Length > 0 ? "," : "") + c.name; c.parent = null; }
            return s;
        }
        public static object CurrentBeforeMoveNext(Transform t) { return t.GetEnumerator().Current; }
        public static void Detach(Transform t) { t.DetachChildren(); }
        public static void SetParent(Transform t, Transform p) { t.parent = p; }
        public static Transform Parent(Transform t) { return t.parent; }
        public static Transform Root(Transform t) { return t.root; }
        public static Vector3 Position(Transform t) { return t.position; }
        public static void SetPosition(Transform t, Vector3 p) { t.position = p; }
        public static Quaternion Rotation(Transform t) { return t.rotation; }
        public static Quaternion LocalRotation(Transform t) { return t.localRotation; }
        public static void LookAt(Transform t, Vector3 target, Vector3 up) { t.LookAt(target, up); }
        public static void Translate(Transform t, Vector3 v, int space) { t.Translate(v, (Space)space); }
        public static void Rotate(Transform t, Vector3 e, int space) { t.Rotate(e, (Space)space); }
        public static void RotateAxis(Transform t, Vector3 axis, float angle, int space) { t.Rotate(axis, angle, (Space)space); }
        public static void RotateAroundPoint(Transform t, Vector3 point, Vector3 axis, float angle) { t.RotateAround(point, axis, angle); }
        public static Vector3 Point(Transform t, Vector3 p, int which)
        {
            if (which == 0) return t.TransformPoint(p);
            if (which == 1) return t.InverseTransformPoint(p);
            if (which == 2) return t.TransformDirection(p);
            return t.InverseTransformDirection(p);
        }
        public static bool IsChildOf(Transform t, Transform p) { return t.IsChildOf(p); }
        public static string LayerName(int layer) { return LayerMask.LayerToName(layer); }
        public static int Layer(string name) { return LayerMask.NameToLayer(name); }
        public static int MaskRoundTrip(int value) { LayerMask m = value; return m.value; }
        public static Vector3 EulerAfterSetting(Transform t, Vector3 e) { t.eulerAngles = e; return t.eulerAngles; }
        public static void SetForward(Transform t, Vector3 f) { t.forward = f; }
        public static Vector3 Forward(Transform t) { return t.forward; }
    }

    // Moves its transform each frame, as a game script would.
    public class Mover : MonoBehaviour
    {
        void Update()
        {
            transform.Translate(new Vector3(0.5f, 0f, 0f));
            transform.Rotate(0f, 10f, 0f);
        }
    }

    public static class Loops
    {
        public static void GetPosition(Transform t, int count) { for (int i = 0; i < count; ++i) { Vector3 p = t.position; } }
        public static void SetPosition(Transform t, int count) { Vector3 p = new Vector3(1, 2, 3); for (int i = 0; i < count; ++i) t.position = p; }
        public static void Rotate(Transform t, int count) { for (int i = 0; i < count; ++i) t.Rotate(0f, 1f, 0f); }
        public static void GetComponentEngine(GameObject go, int count) { for (int i = 0; i < count; ++i) go.GetComponent<Transform>(); }
        public static void GetComponentScript(GameObject go, int count) { for (int i = 0; i < count; ++i) go.GetComponent<ProbeScript>(); }
        public static void LayerOf(GameObject go, int count) { for (int i = 0; i < count; ++i) { int l = go.layer; } }
        public static void NullCheck(Object o, int count) { for (int i = 0; i < count; ++i) { bool b = o; } }
        public static void InstanceIDs(Object o, int count) { for (int i = 0; i < count; ++i) o.GetInstanceID(); }
    }
}
