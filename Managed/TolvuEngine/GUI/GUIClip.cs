namespace TolvuEngine
{
    // The GUI clip stack. Until it clips, every point is inside the visible area.
    internal sealed partial class GUIClip
    {
        internal static bool s_MouseInsideVisibleRect = true;

        // Whether the mouse is inside the visible clip rectangle.
        internal static bool enabled { get { return s_MouseInsideVisibleRect; } }
    }
}
