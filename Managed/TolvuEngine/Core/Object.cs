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
