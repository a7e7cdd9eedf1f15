using TolvuEngine;

// Paints a small texture, uploads it and reports what it reads back; then sends it through
// PNG bytes into a second texture and reports that one's pixel.
public class TexturesPainter : MonoBehaviour
{
    static string Text(Color c)
    {
        return string.Format("{0:F4} {1:F4} {2:F4} {3:F4}", c.r, c.g, c.b, c.a);
    }

    void Start()
    {
        Texture2D canvas = new Texture2D(4, 2, TextureFormat.ARGB32, false);
        Color[] fill = new Color[8];
        for (int i = 0; i < fill.Length; ++i)
            fill[i] = new Color(0, 0, 1, 1);
        canvas.SetPixels(fill);
        canvas.SetPixel(1, 1, new Color(0.2f, 0.4f, 0.6f, 1));
        canvas.Apply();
        Debug.Log("TexturesPainter size: " + canvas.width + "x" + canvas.height + " format " + (int)canvas.format);
        Debug.Log("TexturesPainter pixel (1, 1): " + Text(canvas.GetPixel(1, 1)));
        Debug.Log("TexturesPainter pixel (0, 0): " + Text(canvas.GetPixel(0, 0)));

        Texture2D copy = new Texture2D(1, 1);
        bool loaded = copy.LoadImage(canvas.EncodeToPNG());
        Debug.Log("TexturesPainter copy: " + loaded + " " + copy.width + "x" + copy.height + " " + Text(copy.GetPixel(1, 1)));
    }
}
