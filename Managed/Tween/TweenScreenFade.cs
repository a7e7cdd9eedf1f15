using TolvuEngine;

// The screen-fade overlay: one object with a screen-space texture centred on the screen, its
// alpha 0 until a screen fade (a colour tween of the overlay) raises it. It counts as present
// while the engine still has its object.
public partial class TweenComponent
{
    static readonly Color kOverlayTint = new Color(0.5F, 0.5F, 0.5F, 0F);

    public static GameObject ScreenFadeCreate()
    {
        if (screenFadeOverlay)
            return null;
        return ScreenFadeCreate(MakeScreenTexture(Color.black), TweenDefaults.DefaultScreenFadeDepth);
    }

    public static GameObject ScreenFadeCreate(Texture texture)
    {
        return ScreenFadeCreate(texture, TweenDefaults.DefaultScreenFadeDepth);
    }

    // Makes the overlay, or answers null and changes nothing while one is present.
    public static GameObject ScreenFadeCreate(Texture texture, int depth)
    {
        if (screenFadeOverlay)
            return null;
        GameObject overlay = new GameObject(ScreenFadeObjectName);
        screenFadeOverlay = overlay;
        overlay.transform.position = new Vector3(0.5F, 0.5F, (float)depth);
        overlay.AddComponent(OverlayComponentName);
        SetOverlayLook(overlay, texture, kOverlayTint);
        return overlay;
    }

    static void SetOverlayLook(GameObject overlay, Texture texture, Color tint)
    {
        GUITexture shown = overlay.guiTexture;
        shown.texture = texture;
        shown.color = tint;
    }

    public static void ScreenFadeSetDepth(int depth)
    {
        if (!screenFadeOverlay)
            return;
        Transform placed = screenFadeOverlay.transform;
        Vector3 position = placed.position;
        position.z = (float)depth;
        placed.position = position;
    }

    public static void ScreenFadeSwapTexture(Texture texture)
    {
        if (!screenFadeOverlay)
            return;
        screenFadeOverlay.guiTexture.texture = texture;
    }

    // Destroyed at the end of the frame, as the engine destroys objects.
    public static void ScreenFadeDestroy()
    {
        if (screenFadeOverlay)
            Destroy(screenFadeOverlay);
    }

    // A texture the size of the screen, every pixel the colour, 32-bit ARGB without mip maps.
    public static Texture2D MakeScreenTexture(Color color)
    {
        int width = Screen.width, height = Screen.height;
        Texture2D texture = new Texture2D(width, height, TextureFormat.ARGB32, false);
        Color[] pixels = new Color[width * height];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = color;
        texture.SetPixels(pixels);
        texture.Apply();
        return texture;
    }
}
