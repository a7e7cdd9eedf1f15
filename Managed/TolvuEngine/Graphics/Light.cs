namespace TolvuEngine
{
    public enum LightType
    {
        Spot = 0,
        Directional = 1,
        Point = 2
    }

    public enum LightShadows
    {
        None = 0,
        Hard = 1,
        Soft = 2
    }

    public enum LightRenderMode
    {
        Auto = 0,
        ForcePixel = 1,
        ForceVertex = 2
    }

    // The lens flare asset a light or a lens flare component shows.
    public sealed partial class Flare : Object
    {
    }

    public partial class Light : Behaviour
    {
        public Color color
        {
            get { Color value = new Color(0, 0, 0, 0); INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }
    }
}
