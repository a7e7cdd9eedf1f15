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

    // The material property names by MaterialColorName value, made once so that steps do not
    // make the text anew every frame.
    static readonly string[] s_MaterialColorNames = MaterialColorNames();

    static string[] MaterialColorNames()
    {
        System.Array values = System.Enum.GetValues(typeof(MaterialColorName));
        string[] names = new string[values.Length];
        foreach (MaterialColorName value in values)
            names[(int)value] = value.ToString();
        return names;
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

    // The colour the target shows now: a renderer's is the main colour of its material; an
    // object with none of the four (or a GUI text without a material) shows (0, 0, 0, 0).
    internal static Color ReadShownColor(GameObject target, ColorTarget kind)
    {
        switch (kind)
        {
            case ColorTarget.GUITexture:
                return target.guiTexture.color;
            case ColorTarget.GUIText:
            {
                Material material = target.guiText.material;
                return material != null ? material.color : new Color(0F, 0F, 0F, 0F);
            }
            case ColorTarget.Renderer:
            {
                Material material = target.renderer.material;
                return material != null ? material.color : new Color(0F, 0F, 0F, 0F);
            }
            case ColorTarget.Light:
                return target.light.color;
        }
        return new Color(0F, 0F, 0F, 0F);
    }

    // Shows the colour on the target; nothing for an object with none of the four.
    internal static void WriteShownColor(GameObject target, ColorTarget kind, Color color)
    {
        switch (kind)
        {
            case ColorTarget.GUITexture:
                target.guiTexture.color = color;
                break;
            case ColorTarget.GUIText:
            {
                Material material = target.guiText.material;
                if (material != null)
                    material.color = color;
                break;
            }
            case ColorTarget.Renderer:
            {
                Material material = target.renderer.material;
                if (material != null)
                    material.color = color;
                break;
            }
            case ColorTarget.Light:
                target.light.color = color;
                break;
        }
    }

    // The colour rows of a colour tween, start colours in column 0: one per material of a
    // renderer (its named colour), else one.
    internal static Color[,] ReadColorRows(GameObject target, ColorTarget kind, MaterialColorName property)
    {
        if (kind != ColorTarget.Renderer)
        {
            Color[,] single = new Color[1, 3];
            single[0, 0] = ReadShownColor(target, kind);
            return single;
        }
        Material[] materials = target.renderer.materials;
        string name = s_MaterialColorNames[(int)property];
        Color[,] rows = new Color[materials.Length, 3];
        for (int i = 0; i < materials.Length; ++i)
            rows[i, 0] = materials[i].GetColor(name);
        return rows;
    }

    // Writes column `column` of every row to the target: row i to a renderer's material i.
    internal static void WriteColorRows(GameObject target, ColorTarget kind, MaterialColorName property,
                                        Color[,] rows, int column)
    {
        if (kind != ColorTarget.Renderer)
        {
            if (rows.GetLength(0) > 0)
                WriteShownColor(target, kind, rows[0, column]);
            return;
        }
        Material[] materials = target.renderer.materials;
        string name = s_MaterialColorNames[(int)property];
        int count = System.Math.Min(materials.Length, rows.GetLength(0));
        for (int i = 0; i < count; ++i)
            materials[i].SetColor(name, rows[i, column]);
    }
}
