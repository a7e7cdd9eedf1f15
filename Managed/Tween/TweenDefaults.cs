using TolvuEngine;

// The settings a tween takes when its table leaves them out. Scripts may change them; every
// operation reads the value current when it runs.
public static class TweenDefaults
{
    public static float DefaultDuration = 1F;
    public static float DefaultDelay = 0F;
    public static MaterialColorName DefaultMaterialColorName = MaterialColorName._Color;
    public static EaseType DefaultEaseType = EaseType.ExpoOut;
    public static bool DefaultLocalSpace = false;
    public static Space DefaultMoveSpace = Space.Self;
    public static Color DefaultLineColor = Color.white;
    // Damped updates multiply a table's time by this factor.
    public static float DampTimeFactor = 0.05F;
    // Taken from the factor once, when the class is initialised: changing the factor later
    // leaves it as it is.
    public static float DefaultDampTime = 1F * DampTimeFactor;
    public static int DefaultScreenFadeDepth = 999999;
    public static float DefaultLookAhead = 0.05F;
    public static bool DefaultRealTime = false;
    public static Vector3 DefaultUp = new Vector3(0F, 1F, 0F);
}
