namespace TolvuEngine
{
    // The screen manager's orientations; Unknown gives width and height as for landscape.
    public enum ScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        Landscape = 3
    }

    // A display mode: four 32-bit words as the engine hands them, the last always 0.
    public partial struct Resolution
    {
        private int m_Width;
        private int m_Height;
        private int m_RefreshRate;
#pragma warning disable 0169
        private int m_Reserved;
#pragma warning restore 0169

        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
    }

    // The display: its size, resolution and full-screen requests (applied at the end of the
    // frame), its orientation (applied at once) and the orientations allowed to autorotate to.
    public sealed partial class Screen
    {
        public static void SetResolution(int width, int height, bool fullscreen)
        {
            SetResolution(width, height, fullscreen, 0);
        }

        public static Resolution[] GetResolution { get { return resolutions; } }
    }
}
