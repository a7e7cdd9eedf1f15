// A scripting API with most engine classes missing: the class caches must report each
// missing required class once and stay quiet about the optional ones.
namespace TolvuEngine
{
    public class Object
    {
    }

    public class Component : Object
    {
    }

    public class Behaviour : Component
    {
    }

    public class MonoBehaviour : Behaviour
    {
    }

    public class Event
    {
    }
}

namespace TolvuEngine
{
    // Named like an engine class but not a wrapper class: the class-ID table must skip it.
    public class Camera
    {
    }
}
