namespace TolvuEngine
{
    public sealed partial class AnimationCurve
    {
    }

    public partial struct Keyframe
    {
    }

    public sealed partial class AnimationEvent
    {
    }
}
