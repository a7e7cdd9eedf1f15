namespace TolvuEngine
{
    public enum FogMode
    {
        Linear = 1,
        Exponential = 2,
        ExponentialSquared = 3
    }

    public enum QualityLevel
    {
        Fastest = 0,
        Fast = 1,
        Simple = 2,
        Good = 3,
        Beautiful = 4,
        Fantastic = 5
    }

    public enum LightmapsMode
    {
        Single = 0,
        Dual = 1,
        Directional = 2
    }

    // The loaded level's fog, ambient light, halo and flare strengths and skybox.
    public sealed partial class RenderSettings : Object
    {
        public static Color fogColor
        {
            get { Color value = new Color(0, 0, 0, 0); INTERNAL_get_fogColor(out value); return value; }
            set { INTERNAL_set_fogColor(ref value); }
        }
        public static Color ambientLight
        {
            get { Color value = new Color(0, 0, 0, 0); INTERNAL_get_ambientLight(out value); return value; }
            set { INTERNAL_set_ambientLight(ref value); }
        }
    }

    // The current quality level (kept in the player preferences) and some of its settings.
    public sealed partial class QualitySettings : Object
    {
    }

    // One lightmap of the level: its texture and the indirect one.
    public sealed class LightmapData
    {
        internal Texture2D m_Lightmap;
        internal Texture2D m_IndirectLightmap;

        public Texture2D lightmap { get { return m_Lightmap; } set { m_Lightmap = value; } }
        // The same texture as lightmap.
        public Texture2D directLightmap { get { return m_Lightmap; } set { m_Lightmap = value; } }
        public Texture2D indirectLightmap { get { return m_IndirectLightmap; } set { m_IndirectLightmap = value; } }
    }

    // The level's lightmaps; a renderer's lightmap index selects an entry.
    public sealed partial class LightmapSettings : Object
    {
    }
}
