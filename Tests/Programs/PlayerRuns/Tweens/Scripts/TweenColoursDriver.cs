using System.Collections;
using System.Globalization;
using TolvuEngine;

// Launches colour tweens at the first frame: a renderer's three materials to blue at half
// alpha, a light to green, and an object with both a GUI texture and a renderer to black.
public class TweenColoursDriver : MonoBehaviour
{
    static void Launch(string name, Color to, float time, params object[] more)
    {
        GameObject target = GameObject.Find(name);
        target.AddComponent(typeof(TweenColoursWatcher));
        Hashtable table = TweenComponent.BuildArgumentTable(more);
        table[TweenComponent.KindKey] = TweenComponent.ColorKind;
        table[TweenComponent.ModeKey] = TweenComponent.ToSubKind;
        table[TweenComponent.ColorKey] = to;
        table[TweenComponent.TimeKey] = time;
        table[TweenComponent.EaseTypeKey] = EaseType.ExpoOut;
        TweenComponent.RegisterAndAttach(target, table);
    }

    void Start()
    {
        // AmountKey beats AlphaKey and the colour's own alpha.
        Launch("Painted", new Color(0F, 0F, 1F, 1F), 1F, TweenComponent.AmountKey, 0.5F, TweenComponent.AlphaKey, 0.2F);
        Launch("Lamp", new Color(0F, 1F, 0.5F, 1F), 0.5F);
        Launch("Both", new Color(0F, 0F, 0F, 1F), 0.5F);
    }
}

// Reports after each frame's update the colours its object shows (its GUI texture's, each
// material's main colour, its light's) and its tween's progress.
public class TweenColoursWatcher : MonoBehaviour
{
    static string Show(Color c)
    {
        return string.Format(CultureInfo.InvariantCulture, "{0:R},{1:R},{2:R},{3:R}", c.r, c.g, c.b, c.a);
    }

    void LateUpdate()
    {
        string report = name + " frame " + Time.frameCount;
        if (guiTexture != null)
            report += " texture " + Show(guiTexture.color);
        if (renderer != null)
            foreach (Material material in renderer.sharedMaterials)
                report += " material " + Show(material.color);
        if (light != null)
            report += " light " + Show(light.color);
        TweenComponent tween = (TweenComponent)GetComponent(typeof(TweenComponent));
        report += tween != null ? " progress " + tween.progress.ToString("R", CultureInfo.InvariantCulture) : " done";
        Debug.Log(report);
    }
}
