namespace TolvuEngine
{
    public partial struct Vector2
    {
    }

    public partial struct Vector4
    {
    }

    public partial struct Matrix4x4
    {
    }

    public partial struct Rect
    {
    }

    public partial struct Color
    {
    }

    public partial struct Bounds
    {
    }

    public partial struct Ray
    {
    }
}
