namespace TolvuEngine
{
    // The component classes the shortcuts of GameObject and Component name. Their members come
    // with their subsystems; the engine wraps each component with the class of its class ID.
    public partial class ConstantForce : Behaviour
    {
    }

    public partial class Renderer : Component
    {
    }

    public partial class Light : Behaviour
    {
    }

    public partial class Animation : Behaviour
    {
    }

    public partial class AudioSource : Behaviour
    {
    }

    public partial class GUIElement : Behaviour
    {
    }

    public partial class GUIText : GUIElement
    {
    }

    public partial class GUITexture : GUIElement
    {
    }

    public partial class NetworkView : Behaviour
    {
    }

    public partial class ParticleEmitter : Component
    {
    }

    public partial class AnimationClip : Object
    {
    }
}
