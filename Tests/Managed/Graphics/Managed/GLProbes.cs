using System;
using TolvuEngine;

namespace TolvuGraphicsTests
{
    // One use of a GL, GeometryUtility or Gizmos member per case name; the C++ side sets up the
    // device and checks what reached it and what was logged.
    public static class GLProbes
    {
        static Matrix4x4 Translation(float x, float y, float z)
        {
            return Matrix4x4.TRS(new Vector3(x, y, z), Quaternion.identity, Vector3.one);
        }

        static string Thrown(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // Each part to three decimals: the planes come from a float matrix.
        static string Plane(Plane p)
        {
            return "(" + R(p.normal.x) + ", " + R(p.normal.y) + ", " + R(p.normal.z) + ", " + R(p.distance) + ")";
        }
        static string R(float f) { return Math.Round(f, 3).ToString(); }

        public static object Run(string name, TolvuEngine.Object a)
        {
            switch (name)
            {
                // Primitives.
                case "Begin 2": return Thrown(() => GL.Begin(2));
                case "Begin 1": GL.Begin(GL.LINES); GL.Vertex3(0, 0, 0); GL.Vertex3(1, 0, 0); GL.End(); return null;
                case "Begin 4":
                    GL.Begin(GL.TRIANGLES); GL.Vertex3(0, 0, 0); GL.Vertex3(1, 0, 0); GL.Vertex(new Vector3(0, 1, 0)); GL.End();
                    return null;
                case "Begin 5":
                    GL.Begin(GL.TRIANGLE_STRIP);
                    for (int i = 0; i < 4; ++i) GL.Vertex3(i, i % 2, 0);
                    GL.End();
                    return null;
                case "Begin 7":
                    GL.Begin(GL.QUADS);
                    GL.Color(new Color(1, 0, 0, 1));
                    GL.Vertex3(0, 0, 0); GL.Vertex3(1, 0, 0); GL.Vertex3(1, 1, 0); GL.Vertex3(0, 1, 0);
                    GL.End();
                    return null;
                case "TexCoord3": GL.TexCoord3(0.5f, 0.5f, 0.9f); return null;
                case "TexCoord": GL.TexCoord(new Vector3(0.25f, 0.75f, 3)); return null;
                case "MultiTexCoord2 8": GL.MultiTexCoord2(8, 0.1f, 0.2f); return null;
                case "MultiTexCoord 3": GL.MultiTexCoord(3, new Vector3(0.125f, 0.375f, 1)); return null;

                // Matrices.
                case "MultMatrix twice":
                    GL.LoadIdentity();
                    GL.MultMatrix(Translation(1, 2, 3));
                    GL.MultMatrix(Translation(4, 5, 6));
                    return GL.modelview;
                case "modelview M":
                {
                    Matrix4x4 m = Translation(0, 0, -5);
                    GL.modelview = m;
                    return GL.modelview;
                }
                case "modelview M then A":
                    GL.modelview = Matrix4x4.TRS(Vector3.zero, Quaternion.Euler(0, 90, 0), Vector3.one);
                    GL.MultMatrix(Translation(1, 0, 0));
                    return GL.modelview;
                case "push ortho pop": GL.PushMatrix(); GL.LoadOrtho(); GL.PopMatrix(); return null;
                case "push 16":
                    for (int i = 0; i < 16; ++i) GL.PushMatrix();
                    return null;
                case "pop 16":
                    for (int i = 0; i < 16; ++i) GL.PopMatrix();
                    return null;
                case "pop": GL.PopMatrix(); return null;
                case "invalidate": GL.InvalidateState(); return null;
                case "GetGPUProjectionMatrix":
                {
                    Matrix4x4 m = Translation(1, 2, 3); m[3, 2] = -1; m[2, 3] = 0.5f;
                    return GL.GetGPUProjectionMatrix(m, true) == m && GL.GetGPUProjectionMatrix(m, false) == m;
                }
                case "LoadPixelMatrix": GL.LoadPixelMatrix(); return null;
                case "LoadPixelMatrix args": GL.LoadPixelMatrix(10, 110, 20, 220); return null;
                case "LoadProjectionMatrix": GL.LoadProjectionMatrix(Translation(7, 8, 9)); return null;

                // Viewport, clearing.
                case "Viewport -0.6": GL.Viewport(new Rect(-0.6f, 2.4f, 99.6f, 50.49f)); return null;
                case "Viewport -0.5": GL.Viewport(new Rect(-0.5f, 0.5f, 10, 10)); return null;
                case "Clear colour": GL.Clear(false, true, new Color(1, 0, 0, 1)); return null;
                case "Clear depth": GL.Clear(true, false, new Color(1, 0, 0, 1)); return null;
                case "ClearWithSkybox null": GL.ClearWithSkybox(true, null); return null;
                case "SetRevertBackfacing": GL.SetRevertBackfacing(true); GL.SetRevertBackfacing(false); return null;

                // Geometry.
                case "planes identity":
                {
                    string s = "";
                    foreach (Plane p in GeometryUtility.FrustumPlanes(Matrix4x4.identity))
                        s += Plane(p) + " ";
                    return s.Trim();
                }
                case "planes camera":
                {
                    Plane[] planes = GeometryUtility.FrustumPlanes(a as Camera);
                    return Plane(planes[4]) + " " + Plane(planes[5]);
                }
                case "test planes":
                {
                    Plane[] planes = GeometryUtility.FrustumPlanes(Matrix4x4.identity);
                    Bounds far = new Bounds(new Vector3(5, 0, 0), new Vector3(2, 2, 2));
                    Bounds touching = new Bounds(new Vector3(2, 0, 0), new Vector3(2, 2, 2));
                    Bounds inside = new Bounds(Vector3.zero, Vector3.one);
                    return GeometryUtility.TestPlanesAABB(null, far) + " " + GeometryUtility.TestPlanesAABB(new Plane[0], far) +
                           " " + GeometryUtility.TestPlanesAABB(planes, far) + " " + GeometryUtility.TestPlanesAABB(planes, touching) +
                           " " + GeometryUtility.TestPlanesAABB(planes, inside);
                }
                case "behind near":
                {
                    Camera camera = a as Camera;
                    Plane[] planes = GeometryUtility.FrustumPlanes(camera);
                    Vector3 eye = camera.transform.position;
                    // On the view axis, just behind the eye: inside every side plane's wedge extended
                    // backwards only for the near plane to reject it.
                    Bounds behind = new Bounds(eye - camera.transform.forward * 0.5f, new Vector3(0.01f, 0.01f, 0.01f));
                    Bounds ahead = new Bounds(eye + camera.transform.forward * 10, Vector3.one);
                    return GeometryUtility.TestPlanesAABB(planes, behind) + " " + GeometryUtility.TestPlanesAABB(planes, ahead);
                }
                case "many planes":
                {
                    // 40 planes, the last one rejecting everything: it is tested too.
                    Plane[] planes = new Plane[40];
                    for (int i = 0; i < 39; ++i)
                        planes[i] = new Plane(Vector3.up, 100);
                    planes[39] = new Plane(Vector3.up, -100);
                    return GeometryUtility.TestPlanesAABB(planes, new Bounds(Vector3.zero, Vector3.one));
                }

                // Gizmos.
                case "gizmos":
                {
                    Gizmos.color = Color.red;
                    Gizmos.matrix = Translation(1, 2, 3);
                    Color c = Gizmos.color;
                    string read = c.r + " " + c.g + " " + c.b + " " + c.a + " " + (Gizmos.matrix == Matrix4x4.identity);
                    Gizmos.DrawLine(Vector3.zero, Vector3.one);
                    Gizmos.DrawRay(new Ray(Vector3.zero, Vector3.up));
                    Gizmos.DrawRay(Vector3.zero, Vector3.up);
                    Gizmos.DrawWireSphere(Vector3.zero, 1);
                    Gizmos.DrawSphere(Vector3.zero, 1);
                    Gizmos.DrawWireCube(Vector3.zero, Vector3.one);
                    Gizmos.DrawCube(Vector3.zero, Vector3.one);
                    Gizmos.DrawIcon(Vector3.zero, null);
                    Gizmos.DrawGUITexture(new Rect(0, 0, 10, 10), null);
                    Gizmos.DrawGUITexture(new Rect(0, 0, 10, 10), null, null);
                    Gizmos.DrawGUITexture(new Rect(0, 0, 10, 10), a as Texture, 1, 2, 3, 4);
                    Gizmos.DrawGUITexture(new Rect(0, 0, 10, 10), a as Texture, 1, 2, 3, 4, null);
                    Gizmos.DrawFrustum(Vector3.zero, 60, 100, 0.3f, 1.5f);
                    return read;
                }
            }
            throw new ArgumentException(name);
        }
    }
}
