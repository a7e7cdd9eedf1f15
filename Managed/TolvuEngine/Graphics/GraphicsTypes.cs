namespace TolvuEngine
{
    public sealed partial class Camera : Behaviour
    {
    }

    public partial class Mesh : Object
    {
    }

    public sealed partial class RenderTexture : Texture
    {
    }

    public partial struct Resolution
    {
    }

    public partial struct Particle
    {
    }

    public partial struct BoneWeight
    {
    }
}
