using System;
using TolvuEngine;

namespace TolvuGraphicsTests
{
    // One use of a Mesh, MeshFilter, static batching or TextMesh member per case name; the C++
    // side prepares the objects and checks what reached the engine and what was logged.
    public static class MeshProbes
    {
        static Vector3[] Points(int count)
        {
            Vector3[] points = new Vector3[count];
            for (int i = 0; i < count; ++i)
                points[i] = new Vector3(i, 2 * i, 3 * i);
            return points;
        }

        static int[] Range(int count)
        {
            int[] indices = new int[count];
            for (int i = 0; i < count; ++i)
                indices[i] = i;
            return indices;
        }

        static string Join(int[] values) { return string.Join(",", Array.ConvertAll(values, v => v.ToString())); }

        static string Thrown(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static BoneWeight Weight(float w0, int i0)
        {
            BoneWeight b = new BoneWeight();
            b.weight0 = w0;
            b.weight1 = 0.25f;
            b.boneIndex0 = i0;
            b.boneIndex1 = 3;
            return b;
        }

        public static object Run(string name, TolvuEngine.Object a, TolvuEngine.Object b)
        {
            switch (name)
            {
                // Channels.
                case "new mesh":
                {
                    Mesh m = new Mesh();
                    return m.vertexCount + " " + m.vertices.Length + " " + m.normals.Length + " " + m.tangents.Length + " " +
                           m.uv.Length + " " + m.uv2.Length + " " + m.colors.Length + " " + m.boneWeights.Length + " " +
                           m.bindposes.Length + " " + m.triangles.Length;
                }
                case "normals short":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(3);
                    m.normals = new Vector3[] { Vector3.up, Vector3.up, Vector3.right };
                    m.normals = new Vector3[] { Vector3.forward, Vector3.forward };
                    Vector3[] kept = m.normals;
                    string read = kept.Length + " " + (kept[2] == Vector3.right);
                    m.normals = null;
                    return read + " " + m.normals.Length;
                }
                case "tangents null":
                {
                    Mesh m = new Mesh();
                    return Thrown(() => m.tangents = null) + " " + Thrown(() => m.vertices = null);
                }
                case "vertex limit":
                {
                    Mesh m = new Mesh();
                    m.vertices = new Vector3[65535];
                    string read = m.vertexCount + " ";
                    m.vertices = new Vector3[65536];
                    return read + m.vertexCount;
                }
                case "uv1 is uv2":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(2);
                    m.uv1 = new Vector2[] { new Vector2(1, 2), new Vector2(3, 4) };
                    string read = (m.uv2[1] == new Vector2(3, 4)) + " ";
                    m.uv2 = new Vector2[] { new Vector2(5, 6), new Vector2(7, 8) };
                    return read + (m.uv1[0] == new Vector2(5, 6));
                }
                case "colors":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(1);
                    m.colors = new Color[] { new Color(0.5f, 2, -1, 0.2f) };
                    Color c = m.colors[0];
                    return c.r * 255 + " " + c.g * 255 + " " + c.b * 255 + " " + c.a * 255;
                }
                case "bind poses":
                {
                    Mesh m = new Mesh();
                    Matrix4x4 pose = Matrix4x4.identity;
                    pose[0, 3] = 5;
                    m.bindposes = new Matrix4x4[] { pose, Matrix4x4.identity, pose };
                    Matrix4x4[] read = m.bindposes;
                    string s = read.Length + " " + read[2][0, 3];
                    m.bindposes = null;
                    return s + " " + m.bindposes.Length;
                }
                case "bone weights":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(2);
                    m.boneWeights = new BoneWeight[] { Weight(0.75f, 1), Weight(0.5f, 2) };
                    BoneWeight[] read = m.boneWeights;
                    return read.Length + " " + read[1].weight0 + " " + read[1].boneIndex0 + " " + read[1].boneIndex1;
                }
                case "bounds":
                {
                    Mesh m = new Mesh();
                    m.bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
                    Bounds read = m.bounds;
                    return read.center + " " + read.extents;
                }

                // Indices.
                case "triangles 7":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(7);
                    m.subMeshCount = 2;
                    m.SetTriangles(new int[] { 0, 1, 2 }, 0);
                    m.SetTriangles(new int[] { 3, 4, 5 }, 1);
                    m.triangles = Range(7);
                    return m.subMeshCount + " " + Join(m.GetTriangles(0)) + " " + Join(m.GetTriangles(1));
                }
                case "triangles 6":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(7);
                    m.subMeshCount = 2;
                    m.SetTriangles(new int[] { 3, 4, 5 }, 1);
                    m.triangles = new int[] { 0, 1, 2, 2, 1, 6 };
                    return m.subMeshCount + " " + Join(m.triangles);
                }
                case "strip 7":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(7);
                    m.SetTriangleStrip(Range(7), 0);
                    return Join(m.GetTriangleStrip(0));
                }
                case "strip 6 as list":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(6);
                    m.SetTriangleStrip(Range(6), 0);
                    return m.triangles.Length + " " + m.GetTriangleStrip(0).Length;
                }
                case "GetTriangles 1":
                {
                    Mesh m = new Mesh();
                    m.vertices = Points(3);
                    m.triangles = Range(3);
                    return m.GetTriangles(1).Length + " " + m.GetTriangleStrip(0).Length;
                }

                // Value types.
                case "bone weight equality":
                {
                    BoneWeight x = Weight(0.5f, 1);
                    BoneWeight y = Weight(0.500001f, 1);
                    BoneWeight z = Weight(0.5f, 2);
                    return (x == y) + " " + x.Equals(y) + " " + (x == z) + " " + x.Equals(z) + " " + x.Equals(Weight(0.5f, 1)) +
                           " " + x.Equals("x") + " " + (x.GetHashCode() == Weight(0.5f, 1).GetHashCode());
                }

                // A game object's mesh.
                case "filter mesh":
                {
                    MeshFilter filter = a as MeshFilter;
                    Mesh shared = filter.sharedMesh;
                    Mesh first = filter.mesh;
                    Mesh second = filter.mesh;
                    return (first == second) + " " + first.name + " " + (filter.sharedMesh == first) + " " + (shared != first) +
                           " " + shared.name;
                }
                case "filter sharedMesh=":
                {
                    MeshFilter filter = a as MeshFilter;
                    filter.sharedMesh = b as Mesh;
                    return filter.renderer != null ? "renderer" : "none";
                }

                // Combining.
                case "combine skips null":
                {
                    CombineInstance[] inputs = new CombineInstance[3];
                    inputs[0].mesh = null;
                    inputs[1].mesh = a as Mesh;
                    inputs[1].transform = Matrix4x4.TRS(new Vector3(10, 0, 0), Quaternion.identity, Vector3.one);
                    inputs[2].mesh = a as Mesh;
                    inputs[2].transform = Matrix4x4.identity;
                    Mesh combined = new Mesh();
                    combined.CombineMeshes(inputs);
                    return combined.vertexCount + " " + combined.vertices[0].x + " " + combined.subMeshCount;
                }
                case "combine into itself":
                {
                    Mesh receiver = a as Mesh;
                    CombineInstance[] inputs = new CombineInstance[2];
                    inputs[0].mesh = b as Mesh;
                    inputs[1].mesh = receiver;
                    receiver.CombineMeshes(inputs, false, false);
                    return receiver.vertexCount + "";
                }

                // Static batching over the objects the C++ side made.
                case "batch":
                {
                    StaticBatchEntry.Combine(b as GameObject);
                    return null;
                }
                case "batch these":
                {
                    GameObject root = b as GameObject;
                    Transform[] children = root.GetComponentsInChildren<Transform>();
                    GameObject[] objects = new GameObject[children.Length - 1];
                    for (int i = 1; i < children.Length; ++i)
                        objects[i - 1] = children[i].gameObject;
                    StaticBatchEntry.Combine(objects, null);
                    return null;
                }

                // TextMesh.
                case "text null":
                {
                    TextMesh text = a as TextMesh;
                    text.text = "x";
                    text.text = null;
                    return text.text == null ? "null" : "\"" + text.text + "\"";
                }
                case "text same":
                {
                    TextMesh text = a as TextMesh;
                    text.text = "AB";
                    text.text = "AB";
                    return null;
                }
                case "anchor":
                {
                    TextMesh text = a as TextMesh;
                    text.anchor = (TextAnchor)65540;
                    string read = (int)text.anchor + " ";
                    text.anchor = (TextAnchor)65535;
                    read += (int)text.anchor + " ";
                    text.alignment = (TextAlignment)65538;
                    return read + (int)text.alignment;
                }
                case "font null":
                {
                    TextMesh text = a as TextMesh;
                    string read = text.font.name + " ";
                    text.font = b as Font;
                    read += text.font.name + " ";
                    text.font = null;
                    return read + text.font.name;
                }
                case "characterSize":
                {
                    TextMesh text = a as TextMesh;
                    text.characterSize = 2;
                    return text.characterSize + "";
                }
                case "text fields":
                {
                    TextMesh text = a as TextMesh;
                    text.fontSize = 12;
                    text.fontSize = 12;
                    text.fontStyle = FontStyle.Bold;
                    text.offsetZ = -0.5f;
                    text.lineSpacing = 1.5f;
                    text.tabSize = 2;
                    return text.fontSize + " " + text.fontStyle + " " + text.offsetZ + " " + text.lineSpacing + " " + text.tabSize;
                }
            }
            throw new ArgumentException(name);
        }
    }
}
