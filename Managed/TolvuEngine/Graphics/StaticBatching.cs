using System.Collections;

namespace TolvuEngine
{
    // Merges the meshes of objects that never move into shared meshes, so that each group of
    // equal material and lightmap draws from one mesh. The renderers keep their materials and
    // lightmaps and from then on draw their parts of the combined mesh, placed by the root.
    public sealed class StaticBatchEntry
    {
        // Every object under the root (the whole scene without one).
        public static void Combine(GameObject staticBatchRoot)
        {
            StaticMeshBatcher.CombineRoot(staticBatchRoot, true);
        }

        public static void Combine(GameObject[] gameObjects, GameObject staticBatchRoot)
        {
            StaticMeshBatcher.CombineGameObjects(gameObjects, staticBatchRoot, true);
        }
    }

    internal struct BatchMeshEntry
    {
        public Mesh mesh;
        public Renderer renderer;
        public Matrix4x4 transform;
        public Vector4 lightmapTilingOffset;
    }

    internal struct BatchSubsetEntry
    {
        public Mesh mesh;
        public int vertexOffset;
        public GameObject gameObject;
        public int subMeshIndex;
        public bool mirrored;
    }

    // Places equal materials, then equal lightmaps, next to each other.
    internal sealed class BatchSortComparer : IComparer
    {
        internal static Renderer GetBatchRenderer(object o)
        {
            GameObject gameObject = o as GameObject;
            if (gameObject == null)
                return null;
            MeshFilter filter = gameObject.GetComponent(typeof(MeshFilter)) as MeshFilter;
            return filter == null ? null : filter.renderer;
        }

        // A renderer without a material sorts with the objects that have no renderer.
        internal static int GetMaterialKey(Renderer renderer)
        {
            if (renderer == null)
                return 0;
            Material material = renderer.sharedMaterial;
            return material == null ? 0 : material.GetInstanceID();
        }

        internal static int GetLightmapIndex(Renderer renderer) { return renderer == null ? -1 : renderer.lightmapIndex; }

        public int Compare(object a, object b)
        {
            if (ReferenceEquals(a, b))
                return 0;
            Renderer left = GetBatchRenderer(a);
            Renderer right = GetBatchRenderer(b);
            int byMaterial = GetMaterialKey(left).CompareTo(GetMaterialKey(right));
            if (byMaterial != 0)
                return byMaterial;
            return GetLightmapIndex(left).CompareTo(GetLightmapIndex(right));
        }
    }

    internal static class StaticMeshBatcher
    {
        // Below 16-bit indices with room to spare.
        internal const int kMaxBatchVertices = 64000;

        internal static void CombineRoot(GameObject root, bool generateStrips)
        {
            CombineChildren(root, false, generateStrips);
        }

        internal static void CombineChildren(GameObject root, bool onlyStatic, bool generateStrips)
        {
            Object[] found = Object.FindObjectsOfType(typeof(GameObject));
            ArrayList kept = new ArrayList();
            Transform rootTransform = root != null ? root.transform : null;
            foreach (Object o in found)
            {
                GameObject gameObject = o as GameObject;
                if (gameObject == null)
                    continue;
                if (rootTransform != null && !gameObject.transform.IsChildOf(rootTransform))
                    continue;
                if (onlyStatic && !gameObject.isStatic)
                    continue;
                kept.Add(gameObject);
            }
            CombineGameObjects((GameObject[])kept.ToArray(typeof(GameObject)), root, generateStrips);
        }

        internal static bool HasMirroringScale(Transform transform)
        {
            Vector3 scale = transform.lossyScale;
            int negative = (scale.x < 0 ? 1 : 0) + (scale.y < 0 ? 1 : 0) + (scale.z < 0 ? 1 : 0);
            return (negative & 1) == 1;
        }

        internal static void CombineGameObjects(GameObject[] gameObjects, GameObject root, bool generateStrips)
        {
            Transform rootTransform = root != null ? root.transform : null;
            Matrix4x4 baseMatrix = rootTransform != null ? rootTransform.worldToLocalMatrix : Matrix4x4.identity;
            System.Array.Sort(gameObjects, new BatchSortComparer());

            ArrayList meshes = new ArrayList();
            ArrayList subsets = new ArrayList();
            int vertexTotal = 0;
            int batchIndex = 0;
            foreach (GameObject gameObject in gameObjects)
            {
                MeshFilter filter = gameObject.GetComponent(typeof(MeshFilter)) as MeshFilter;
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                if (mesh == null)
                    continue;
                Renderer renderer = filter.renderer;
                if (renderer == null || !renderer.enabled || renderer.staticBatchIndex != 0)
                    continue;

                int vertexCount = mesh.vertexCount;
                if (vertexTotal + vertexCount > kMaxBatchVertices)
                {
                    MakeBatch(meshes, subsets, rootTransform, batchIndex, generateStrips);
                    ++batchIndex;
                    meshes.Clear();
                    subsets.Clear();
                    vertexTotal = 0;
                }

                BatchMeshEntry entry = new BatchMeshEntry();
                entry.mesh = mesh;
                entry.renderer = renderer;
                entry.transform = baseMatrix * filter.transform.localToWorldMatrix;
                entry.lightmapTilingOffset = renderer.lightmapTilingOffset;
                meshes.Add(entry);

                int materialCount = renderer.sharedMaterials.Length;
                int subMeshCount = mesh.subMeshCount;
                if (materialCount > subMeshCount)
                    Debug.LogWarning("Static batching: the renderer of \"" + gameObject.name + "\" has " + materialCount +
                                     " materials but its mesh has only " + subMeshCount + " submeshes; the extra " +
                                     "materials are not drawn.", gameObject);
                bool mirrored = HasMirroringScale(filter.transform);
                for (int s = 0; s < System.Math.Min(materialCount, subMeshCount); ++s)
                {
                    BatchSubsetEntry subset = new BatchSubsetEntry();
                    subset.mesh = mesh;
                    subset.vertexOffset = vertexTotal;
                    subset.gameObject = gameObject;
                    subset.subMeshIndex = s;
                    subset.mirrored = mirrored;
                    subsets.Add(subset);
                }
                vertexTotal += vertexCount;
            }
            MakeBatch(meshes, subsets, rootTransform, batchIndex, generateStrips);
        }

        internal static void MakeBatch(ArrayList meshEntries, ArrayList subsetEntries, Transform rootTransform,
                                       int batchIndex, bool generateStrips)
        {
            if (meshEntries.Count < 2)
                return;
            BatchMeshEntry[] meshes = (BatchMeshEntry[])meshEntries.ToArray(typeof(BatchMeshEntry));
            BatchSubsetEntry[] subsets = (BatchSubsetEntry[])subsetEntries.ToArray(typeof(BatchSubsetEntry));

            string name = "Combined Mesh (root: " + (rootTransform != null ? rootTransform.name : "scene") + ")";
            if (batchIndex > 0)
                name += " " + (batchIndex + 1);
            Mesh combined = MeshCombineHelper.CombineVertices(meshes, name);
            if (!MeshCombineHelper.CombineIndices(subsets, generateStrips, ref combined))
            {
                // Renderers pointed at a mesh without their indices would draw nothing or the wrong parts.
                Object.DestroyImmediate(combined);
                return;
            }

            for (int i = 0; i < subsets.Length; ++i)
            {
                GameObject gameObject = subsets[i].gameObject;
                Renderer renderer = gameObject.renderer;
                renderer.SetSubsetIndex(subsets[i].subMeshIndex, i);
                renderer.staticBatchRootTransform = rootTransform;
                MeshFilter filter = gameObject.GetComponent(typeof(MeshFilter)) as MeshFilter;
                filter.sharedMesh = combined;
                // Re-registers the renderer with the scene under its new mesh.
                renderer.enabled = false;
                renderer.enabled = true;
            }
        }
    }

    internal static class MeshCombineHelper
    {
        static readonly Vector4 kNoTilingOffset = new Vector4(1, 1, 0, 0);

        static bool HasTilingOffset(BatchMeshEntry entry) { return !entry.lightmapTilingOffset.Equals(kNoTilingOffset); }

        internal static Mesh CombineVertices(BatchMeshEntry[] meshes, string name)
        {
            int total = 0;
            bool needNormals = false, needTangents = false, needUV = false, needUV2 = false, needColors = false;
            foreach (BatchMeshEntry entry in meshes)
            {
                Mesh mesh = entry.mesh;
                total += mesh.vertexCount;
                needNormals |= mesh.normals.Length > 0;
                needTangents |= mesh.tangents.Length > 0;
                needUV |= mesh.uv.Length > 0;
                needUV2 |= mesh.uv1.Length > 0 || HasTilingOffset(entry);
                needColors |= mesh.colors.Length > 0;
            }

            Vector3[] positions = new Vector3[total];
            Vector3[] normals = new Vector3[needNormals ? total : 0];
            Vector4[] tangents = new Vector4[needTangents ? total : 0];
            Vector2[] uv = new Vector2[needUV ? total : 0];
            Vector2[] uv2 = new Vector2[needUV2 ? total : 0];
            Color[] colors = new Color[needColors ? total : 0];

            int offset = 0;
            foreach (BatchMeshEntry entry in meshes)
                CopyPositions(entry.mesh.vertexCount, entry.mesh.vertices, positions, ref offset, entry.transform);
            if (needNormals)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyNormals(entry.mesh.vertexCount, entry.mesh.normals, normals, ref offset,
                                entry.transform.inverse.transpose);
            }
            if (needTangents)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyTangents(entry.mesh.vertexCount, entry.mesh.tangents, tangents, ref offset,
                                 entry.transform.inverse.transpose);
            }
            if (needUV)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyUVs(entry.mesh.vertexCount, entry.mesh.uv, uv, ref offset);
            }
            if (needUV2)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                {
                    Mesh mesh = entry.mesh;
                    Vector2[] source = mesh.uv1;
                    if (source.Length == 0)
                        source = mesh.uv;
                    if (source.Length == 0)
                    {
                        Debug.LogError("Static batching: the mesh \"" + mesh.name + "\" has no texture coordinates " +
                                       "for its lightmap; they are left at (0, 0).", mesh);
                        offset += mesh.vertexCount;
                    }
                    else if (!HasTilingOffset(entry))
                        CopyUVs(mesh.vertexCount, source, uv2, ref offset);
                    else
                        CopyUVsWithScaleOffset(mesh.vertexCount, source, uv2, ref offset, entry.lightmapTilingOffset);
                }
            }
            if (needColors)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyColors(entry.mesh.vertexCount, entry.mesh.colors, colors, ref offset);
            }

            Mesh combined = new Mesh();
            combined.name = name;
            combined.vertices = positions;
            combined.normals = normals;
            combined.colors = colors;
            combined.uv = uv;
            combined.uv1 = uv2;
            combined.tangents = tangents;
            return combined;
        }

        // False when the combined mesh refused a sub-mesh's indices (logged by the mesh).
        internal static bool CombineIndices(BatchSubsetEntry[] subsets, bool generateStrips, ref Mesh combined)
        {
            bool strips = generateStrips;
            if (strips)
                foreach (BatchSubsetEntry entry in subsets)
                    if (entry.mesh.GetTriangleStrip(entry.subMeshIndex).Length == 0)
                    {
                        strips = false;
                        break;
                    }

            combined.subMeshCount = subsets.Length;
            bool stored = true;
            for (int i = 0; i < subsets.Length; ++i)
            {
                BatchSubsetEntry entry = subsets[i];
                int[] source = strips ? entry.mesh.GetTriangleStrip(entry.subMeshIndex)
                                      : entry.mesh.GetTriangles(entry.subMeshIndex);
                int[] indices;
                if (entry.mirrored && strips)
                {
                    // A repeated first index flips the winding of every strip triangle.
                    indices = new int[source.Length + 1];
                    for (int j = 0; j < source.Length; ++j)
                        indices[j + 1] = source[j] + entry.vertexOffset;
                    indices[0] = indices[source.Length > 0 ? 1 : 0];
                }
                else if (entry.mirrored)
                {
                    indices = new int[source.Length];
                    for (int j = 0; j < source.Length; ++j)
                        indices[source.Length - 1 - j] = source[j] + entry.vertexOffset;
                }
                else
                {
                    indices = new int[source.Length];
                    for (int j = 0; j < source.Length; ++j)
                        indices[j] = source[j] + entry.vertexOffset;
                }
                stored &= combined.Internal_SetIndices(indices, strips, i);
            }
            return stored;
        }

        internal static void CopyPositions(int vertexCount, Vector3[] source, Vector3[] destination, ref int offset,
                                           Matrix4x4 transform)
        {
            for (int i = 0; i < vertexCount; ++i)
                destination[offset + i] = transform.MultiplyPoint(source[i]);
            offset += vertexCount;
        }

        internal static void CopyNormals(int vertexCount, Vector3[] source, Vector3[] destination, ref int offset,
                                         Matrix4x4 transform)
        {
            for (int i = 0; i < vertexCount; ++i)
                destination[offset + i] = source.Length > 0 ? transform.MultiplyVector(source[i]).normalized : Vector3.up;
            offset += vertexCount;
        }

        internal static void CopyTangents(int vertexCount, Vector4[] source, Vector4[] destination, ref int offset,
                                          Matrix4x4 transform)
        {
            for (int i = 0; i < vertexCount; ++i)
            {
                if (source.Length == 0)
                {
                    destination[offset + i] = new Vector4(0, 0, 1, 0);
                    continue;
                }
                Vector4 t = source[i];
                Vector3 direction = transform.MultiplyVector(new Vector3(t.x, t.y, t.z)).normalized;
                destination[offset + i] = new Vector4(direction.x, direction.y, direction.z, t.w);
            }
            offset += vertexCount;
        }

        internal static void CopyUVs(int vertexCount, Vector2[] source, Vector2[] destination, ref int offset)
        {
            if (source.Length > 0)
                System.Array.Copy(source, 0, destination, offset, vertexCount);
            offset += vertexCount;
        }

        internal static void CopyUVsWithScaleOffset(int vertexCount, Vector2[] source, Vector2[] destination,
                                                    ref int offset, Vector4 tilingOffset)
        {
            for (int i = 0; i < vertexCount; ++i)
                destination[offset + i] = new Vector2(source[i].x * tilingOffset.x + tilingOffset.z,
                                                      source[i].y * tilingOffset.y + tilingOffset.w);
            offset += vertexCount;
        }

        internal static void CopyColors(int vertexCount, Color[] source, Color[] destination, ref int offset)
        {
            for (int i = 0; i < vertexCount; ++i)
                destination[offset + i] = source.Length > 0 ? source[i] : Color.white;
            offset += vertexCount;
        }
    }
}
