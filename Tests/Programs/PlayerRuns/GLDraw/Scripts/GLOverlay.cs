using TolvuEngine;

// Draws over its camera's frame in pixel space: a red quad, a yellow horizontal line and a
// green vertical line (pixel centres at half coordinates, rows counted from the bottom).
public class GLOverlay : MonoBehaviour
{
    public Material lineMaterial;
    bool said;

    void OnPostRender()
    {
        lineMaterial.SetPass(0);
        GL.PushMatrix();
        GL.LoadPixelMatrix();
        GL.Begin(GL.QUADS);
        GL.Color(new Color(1, 0, 0, 1));
        GL.Vertex3(40, 100, 0);
        GL.Vertex3(120, 100, 0);
        GL.Vertex3(120, 180, 0);
        GL.Vertex3(40, 180, 0);
        GL.End();
        GL.Begin(GL.LINES);
        GL.Color(new Color(1, 1, 0, 1));
        GL.Vertex3(0, 300.5f, 0);
        GL.Vertex3(320, 300.5f, 0);
        GL.Color(new Color(0, 1, 0, 1));
        GL.Vertex3(200.5f, 0, 0);
        GL.Vertex3(200.5f, 480, 0);
        GL.End();
        GL.PopMatrix();
        if (!said)
            Debug.Log("GLOverlay: drawn");
        said = true;
    }
}
