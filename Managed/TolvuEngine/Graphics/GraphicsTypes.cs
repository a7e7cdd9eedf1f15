namespace TolvuEngine
{
    // The colour formats of render textures; Default stands for the device's own format.
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        ARGBHalf = 2,
        ShadowMap = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7
    }

    public sealed partial class Camera : Behaviour
    {
    }

    public partial class Mesh : Object
    {
    }

    public sealed partial class RenderTexture : Texture
    {
    }

    public sealed partial class Shader : Object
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
