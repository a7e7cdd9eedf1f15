using System;
using System.Runtime.InteropServices;

namespace TolvuEngine
{
    public enum SkinQuality
    {
        Auto = 0,
        Bone1 = 1,
        Bone2 = 2,
        Bone4 = 4
    }

    // Four bone indices and their weights for one vertex: the engine's own record, so arrays of
    // them cross in one copy.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct BoneWeight
    {
        private float m_Weight0;
        private float m_Weight1;
        private float m_Weight2;
        private float m_Weight3;
        private int m_BoneIndex0;
        private int m_BoneIndex1;
        private int m_BoneIndex2;
        private int m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }

        private Vector4 Weights { get { return new Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3); } }

        private bool SameIndices(BoneWeight other)
        {
            return m_BoneIndex0 == other.m_BoneIndex0 && m_BoneIndex1 == other.m_BoneIndex1 &&
                   m_BoneIndex2 == other.m_BoneIndex2 && m_BoneIndex3 == other.m_BoneIndex3;
        }

        private static int Bits(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0); }

        public override int GetHashCode()
        {
            return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
                   (Bits(m_Weight0) << 5) ^ (Bits(m_Weight1) << 4) ^ (Bits(m_Weight2) >> 4) ^ (Bits(m_Weight3) >> 3);
        }

        // Exact: the weights compare as one vector component by component.
        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight b = (BoneWeight)other;
            return SameIndices(b) && Weights.Equals(b.Weights);
        }

        // Approximate in the weights, as vectors compare.
        public static bool operator ==(BoneWeight lhs, BoneWeight rhs)
        {
            return lhs.SameIndices(rhs) && lhs.Weights == rhs.Weights;
        }

        public static bool operator !=(BoneWeight lhs, BoneWeight rhs) { return !(lhs == rhs); }
    }

    // One input of Mesh.CombineMeshes: a mesh (null ones are skipped), the sub-mesh that gives
    // its indices and the matrix its vertices are moved by.
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineInstance
    {
        private Mesh m_Mesh;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;

        public Mesh mesh { get { return m_Mesh; } set { m_Mesh = value; } }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
    }

    // A mesh for scripts: every channel getter gives a copy, every setter copies the array in.
    public partial class Mesh : Object
    {
        public Mesh() { Internal_Create(this); }

        public void Clear() { INTERNAL_CALL_Clear(this); }
        public void RecalculateBounds() { INTERNAL_CALL_RecalculateBounds(this); }
        public void RecalculateNormals() { INTERNAL_CALL_RecalculateNormals(this); }
        public void Optimize() { INTERNAL_CALL_Optimize(this); }

        public void SetTrianglesDontRebuildCollisionTriangles(int[] triangles, bool isTriangleStrip, int submesh)
        {
            Internal_SetIndices(triangles, isTriangleStrip, submesh);
        }

        // The second texture coordinates under their older name.
        public Vector2[] uv1 { get { return uv2; } set { uv2 = value; } }

        public Bounds bounds
        {
            get { Bounds value; INTERNAL_get_bounds(out value); return value; }
            set { INTERNAL_set_bounds(ref value); }
        }

        public void CombineMeshes(CombineInstance[] combine) { CombineMeshes(combine, true, true); }
        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
        {
            CombineMeshes(combine, mergeSubMeshes, true);
        }
    }

    // The mesh of a game object: shared with other objects, or the object's own copy.
    public sealed partial class MeshFilter : Component
    {
    }

    public partial class SkinnedMeshRenderer : Renderer
    {
        // Skinning always runs on the main thread here; the flag is kept for scripts that set it.
        public bool skinNormals { get { return true; } set { } }
    }
}

namespace TolvuEngine
{
    // 3D text: its mesh is built by the engine and drawn by the game object's MeshRenderer.
    public sealed partial class TextMesh : Component
    {
    }
}
