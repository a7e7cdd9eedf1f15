using TolvuEngine;

// Which component shows an object's colour to colour tweens: the first of its GUI texture, its
// GUI text (its material's main colour), its renderer (its materials) and its light.
public partial class TweenComponent
{
    internal enum ColorTarget
    {
        None,
        GUITexture,
        GUIText,
        Renderer,
        Light
    }

    internal static ColorTarget FindColorTarget(GameObject target)
    {
        if (target.guiTexture != null)
            return ColorTarget.GUITexture;
        if (target.guiText != null)
            return ColorTarget.GUIText;
        if (target.renderer != null)
            return ColorTarget.Renderer;
        if (target.light != null)
            return ColorTarget.Light;
        return ColorTarget.None;
    }

    // The colour members of the four components come with the graphics and GUI scripting API.
    // Until a component has them, what would read or write its colour is refused with an error
    // naming it, never run as if it had worked.
    internal static bool ColorTargetUsable(ColorTarget target)
    {
        if (target == ColorTarget.None)
            return true;
        Debug.LogError(ColorTargetUnbuiltMessage + ": " + target);
        return false;
    }

    // The colour the target shows now; an object with none of the four shows (0, 0, 0, 0).
    // Only usable targets reach here.
    internal static Color ReadShownColor(GameObject target, ColorTarget kind)
    {
        return new Color(0F, 0F, 0F, 0F);
    }

    // Shows the colour on the target; nothing for an object with none of the four.
    internal static void WriteShownColor(GameObject target, ColorTarget kind, Color color)
    {
    }

    // The colour rows of a colour tween: one per material of a renderer, else one.
    internal static Color[,] ReadColorRows(GameObject target, ColorTarget kind, MaterialColorName property)
    {
        return new Color[1, 3];
    }

    // Writes column `column` of every row to the target.
    internal static void WriteColorRows(GameObject target, ColorTarget kind, MaterialColorName property,
                                        Color[,] rows, int column)
    {
    }
}
