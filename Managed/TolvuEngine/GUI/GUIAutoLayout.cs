namespace TolvuEngine
{
    // What a window pass saves of the automatic layout's current cache and puts back.
    internal struct GUIAutoLayoutCacheState
    {
    }

    // The automatic layout's hooks into the passes.
    public partial class GUIAutoLayout
    {
        internal static GUIAutoLayoutCacheState SaveCache() { return new GUIAutoLayoutCacheState(); }
        internal static void RestoreCache(GUIAutoLayoutCacheState state) { }
        internal static void BeginWindowLayout(GUIWindowRecord window) { }
        internal static void LayoutWindow(GUIWindowRecord window) { }
    }
}
