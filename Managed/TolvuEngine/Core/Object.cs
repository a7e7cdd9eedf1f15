namespace TolvuEngine
{
    // Base of every managed wrapper of an engine object.
    public partial class Object
    {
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
