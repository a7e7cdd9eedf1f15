using TolvuEngine;

// Once: renders its own (disabled) camera into a 32-bit render texture, copies the texture into a
// Texture2D with ReadPixels and logs the middle pixel in bytes.
public class ProbeReader : MonoBehaviour
{
    bool done;

    void Update()
    {
        if (done)
            return;
        done = true;
        RenderTexture target = new RenderTexture(64, 64, 16, RenderTextureFormat.ARGB32);
        Camera probe = camera;
        probe.targetTexture = target;
        probe.Render();
        RenderTexture.active = target;
        Texture2D copy = new Texture2D(64, 64);
        copy.ReadPixels(new Rect(0, 0, 64, 64), 0, 0);
        RenderTexture.active = null;
        probe.targetTexture = null;
        Color c = copy.GetPixel(32, 32);
        Debug.Log("ProbeReader: pixel " + Mathf.Round(c.r * 255) + " " + Mathf.Round(c.g * 255) + " " +
                  Mathf.Round(c.b * 255) + " " + Mathf.Round(c.a * 255));
    }
}
