using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // Base of every managed wrapper of an engine object.
    public partial class Object
    {
        // The link to the engine object, written only by the engine: the instance ID, and the
        // engine object's address while the link exists.
#pragma warning disable 0169, 0649
        private int instanceID;
        private System.IntPtr cachedNativePointer;
#pragma warning restore 0169, 0649

        public Object()
        {
        }

        // An object whose engine object is gone equals null and nothing else that is alive.
        public override bool Equals(object o)
        {
            return CompareLinked(this, o as Object);
        }

        // CompareBaseObjects without the call into the engine while each operand is null or
        // linked (a linked wrapper's engine object exists: the engine clears the address when
        // it destroys it). A wrapper whose link is cleared may name an object that can still be
        // found or loaded by its instance ID, so the engine decides for it. Inlined, with the
        // addresses read as pointers: the runtime would call IntPtr's operator for each.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static unsafe bool CompareLinked(Object lhs, Object rhs)
        {
            bool lhsNull = (object)lhs == null;
            bool rhsNull = (object)rhs == null;
            if ((lhsNull || lhs.cachedNativePointer.ToPointer() != null) &&
                (rhsNull || rhs.cachedNativePointer.ToPointer() != null))
                return lhsNull || rhsNull ? lhsNull == rhsNull : lhs.instanceID == rhs.instanceID;
            return CompareBaseObjects(lhs, rhs);
        }

        // Whether the engine object is known to exist (the link holds its address); an unlinked
        // wrapper may still name one, which only the engine can tell.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal unsafe bool IsLinked()
        {
            return cachedNativePointer.ToPointer() != null;
        }

        public override int GetHashCode()
        {
            return instanceID;
        }

        public int GetInstanceID()
        {
            return instanceID;
        }

        private static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            RequireNonNullArgument(original, "The thing you want to instantiate is null.");
            return Internal_InstantiateSingle(original, position, rotation);
        }

        public static Object Instantiate(Object original)
        {
            RequireNonNullArgument(original, "The thing you want to instantiate is null.");
            return Internal_CloneSingle(original);
        }

        // Only a null reference is refused here: a destroyed object reaches the engine, which
        // raises the null-reference exception.
        private static void RequireNonNullArgument(object o, string message)
        {
            if ((object)o == null)
                throw new System.ArgumentException(message);
        }

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        public static Object FindObjectOfType(System.Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            if (objects.Length > 0)
                return objects[0];
            return null;
        }

        public static void DestroyObject(Object obj)
        {
            DestroyObject(obj, 0.0f);
        }

        public static Object[] FindObjectsOfTypeAll(System.Type type)
        {
            return Resources.FindObjectsOfTypeAll(type);
        }

        public static implicit operator bool(Object exists)
        {
            return !CompareLinked(exists, null);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareLinked(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareLinked(x, y);
        }
    }

    // Bits of an object's hide flags; they combine.
    public enum HideFlags
    {
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSave = 4,
        NotEditable = 8
    }

    public partial class Component : Object
    {
    }

    public partial class Behaviour : Component
    {
    }

    public partial class MonoBehaviour : Behaviour
    {
    }

    public partial class ScriptableObject : Object
    {
    }
}
