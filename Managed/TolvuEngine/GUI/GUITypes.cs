namespace TolvuEngine
{
    public sealed partial class GUIStyle
    {
    }
}
