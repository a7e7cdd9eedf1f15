using System.Collections;

namespace TolvuEngine
{
    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4
    }

    // Consulted by nobody: a message without receiver is dropped silently either way.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }

    public sealed partial class GameObject : Object
    {
        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name, params System.Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (System.Type t in components)
                AddComponent(t);
        }

        public T GetComponent<T>() where T : Component { return GetComponent(typeof(T)) as T; }

        public Component GetComponent(string type) { return GetComponentByName(type); }

        // Depth first; an inactive game object gives none of its own components, but its
        // children are still searched.
        public Component GetComponentInChildren(System.Type type)
        {
            if (active)
            {
                Component c = GetComponent(type);
                if (c != null)
                    return c;
            }
            Transform t = transform;
            if (t != null)
            {
                foreach (Transform child in t)
                {
                    Component found = child.gameObject.GetComponentInChildren(type);
                    if (found != null)
                        return found;
                }
            }
            return null;
        }

        public T GetComponentInChildren<T>() where T : Component { return GetComponentInChildren(typeof(T)) as T; }

        public T[] GetComponents<T>() where T : Component { return (T[])GetComponentsWithCorrectReturnType(typeof(T)); }

        private void GetComponentsInChildrenRecursive(System.Type type, ArrayList list, bool includeInactive)
        {
            if (includeInactive || active)
                list.AddRange(GetComponents(type));
            Transform t = transform;
            if (t != null)
            {
                foreach (Transform child in t)
                    child.gameObject.GetComponentsInChildrenRecursive(type, list, includeInactive);
            }
        }

        public Component[] GetComponentsInChildren(System.Type type) { return GetComponentsInChildren(type, false); }

        public Component[] GetComponentsInChildren(System.Type type, bool includeInactive)
        {
            ArrayList list = new ArrayList();
            GetComponentsInChildrenRecursive(type, list, includeInactive);
            return (Component[])list.ToArray(typeof(Component));
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
        {
            ArrayList list = new ArrayList();
            GetComponentsInChildrenRecursive(typeof(T), list, includeInactive);
            return (T[])list.ToArray(typeof(T));
        }

        public T[] GetComponentsInChildren<T>() where T : Component { return GetComponentsInChildren<T>(false); }

        // Leaves first: every child is switched before its parent.
        public void SetActiveRecursively(bool state)
        {
            foreach (Transform child in transform)
                child.gameObject.SetActiveRecursively(state);
            active = state;
        }

        public static GameObject FindWithTag(string tag) { return FindGameObjectWithTag(tag); }

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver); }

        public void SendMessageUpwards(string methodName, SendMessageOptions options) { SendMessageUpwards(methodName, null, options); }

        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, SendMessageOptions.RequireReceiver); }

        public void SendMessage(string methodName) { SendMessage(methodName, null, SendMessageOptions.RequireReceiver); }

        public void SendMessage(string methodName, SendMessageOptions options) { SendMessage(methodName, null, options); }

        public void BroadcastMessage(string methodName, object parameter)
        {
            BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver); }

        public void BroadcastMessage(string methodName, SendMessageOptions options) { BroadcastMessage(methodName, null, options); }

        public Component AddComponent(System.Type componentType) { return Internal_AddComponentWithType(componentType); }

        public T AddComponent<T>() where T : Component { return AddComponent(typeof(T)) as T; }

        public GameObject gameObject { get { return this; } }
    }
}
