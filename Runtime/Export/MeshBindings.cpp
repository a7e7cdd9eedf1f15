// Internal calls of Mesh, MeshFilter and SkinnedMeshRenderer: per-vertex channels as one block
// copy each way, index lists and strips per sub-mesh, bounds, bone weights and bind poses,
// combining, a filter's shared or own mesh, and a skinned renderer's mesh and bones.
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <vector>

namespace
{
const CommonManagedClasses& Classes() { return GetMonoManager().GetCommonClasses(); }

// Copies a whole channel in one block, so T and elementClass must have the same layout: Vector3f
// goes with vector3, BoneInfluence with boneWeight. Nothing here compares them.
template <class T>
MonoArray* ChannelToManaged(const Mesh::Array<T>& channel, MonoClass* elementClass)
{
    // An empty channel is passed as null with a count of 0, so data() of an empty container is not
    // relied on.
    return CreateManagedArrayCopy(channel.empty() ? nullptr : channel.data(), int(channel.size()), elementClass);
}

// The reverse direction: gives a typed pointer to the array's elements and sets count. A null or
// an empty array gives null and 0, so the setters need no branch of their own for it. T is taken
// on trust from the caller and must match the managed element.
template <class T>
const T* ManagedArrayElements(MonoArray* array, int& count)
{
    count = GetManagedArrayLengthOrZero(array);
    return count > 0 ? GetManagedArrayData<T>(array) : nullptr;
}

// Native indices are unsigned and managed ones signed, but both have four bytes, so the block copy
// keeps the values of all indices below 2^31.
MonoArray* IndicesToManaged(const std::vector<uint32_t>& indices)
{
    return CreateManagedArrayCopy(indices.empty() ? nullptr : indices.data(), int(indices.size()), Classes().int32);
}

// --- Mesh -------------------------------------------------------------------------------------

void Mesh_Internal_Create(MonoObject* self)
{
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
    if (mesh == nullptr)
        return;
    // Reset, link and Awake run in this order: the new object is given its starting state first,
    // and it already has its managed wrapper when Awake runs.
    mesh->Reset();
    LinkManagedWrapper(self, mesh);
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Mesh_INTERNAL_CALL_Clear(StrictObject<Mesh> self) { self->Clear(); }
void Mesh_INTERNAL_CALL_RecalculateBounds(StrictObject<Mesh> self) { self->RecalculateBounds(); }
void Mesh_INTERNAL_CALL_RecalculateNormals(StrictObject<Mesh> self) { self->RecalculateNormals(); }
void Mesh_INTERNAL_CALL_Optimize(StrictObject<Mesh> self) { self->Optimize(); }

MonoArray* Mesh_get_vertices(StrictObject<Mesh> self) { return ChannelToManaged(self->GetVertices(), Classes().vector3); }
void Mesh_set_vertices(StrictObject<Mesh> self, MonoArray* value)
{
    // Positions refuse null with an exception, while normals, UVs and colours treat it as an array
    // of no elements. The return is needed so that the null is not carried on to the mesh.
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    int count = 0;
    const Vector3f* positions = ManagedArrayElements<Vector3f>(value, count);
    self->SetVertices(positions, count);
}

MonoArray* Mesh_get_normals(StrictObject<Mesh> self) { return ChannelToManaged(self->GetNormals(), Classes().vector3); }
// A null array reaches the mesh as a null pointer with a count of 0, the same as an empty one.
void Mesh_set_normals(StrictObject<Mesh> self, MonoArray* value)
{
    int count = 0;
    const Vector3f* normals = ManagedArrayElements<Vector3f>(value, count);
    self->SetNormals(normals, count);
}

MonoArray* Mesh_get_tangents(StrictObject<Mesh> self) { return ChannelToManaged(self->GetTangents(), Classes().vector4); }
void Mesh_set_tangents(StrictObject<Mesh> self, MonoArray* value)
{
    // Tangents share the strict null rule of the vertices and not the lenient one of the normals.
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    int count = 0;
    const Vector4f* tangents = ManagedArrayElements<Vector4f>(value, count);
    self->SetTangents(tangents, count);
}

MonoArray* Mesh_get_uv(StrictObject<Mesh> self) { return ChannelToManaged(self->GetUV(), Classes().vector2); }
void Mesh_set_uv(StrictObject<Mesh> self, MonoArray* value)
{
    int count = 0;
    const Vector2f* uv = ManagedArrayElements<Vector2f>(value, count);
    self->SetUV(uv, count);
}

// Managed names count the UV sets from 1 and native ones from 0, so uv2 is served by GetUV1 and
// SetUV1, and uv by GetUV and SetUV.
MonoArray* Mesh_get_uv2(StrictObject<Mesh> self) { return ChannelToManaged(self->GetUV1(), Classes().vector2); }
void Mesh_set_uv2(StrictObject<Mesh> self, MonoArray* value)
{
    int count = 0;
    const Vector2f* uv = ManagedArrayElements<Vector2f>(value, count);
    self->SetUV1(uv, count);
}

// The only channel that converts element by element: the mesh keeps four bytes a colour.
MonoArray* Mesh_get_colors(StrictObject<Mesh> self)
{
    const Mesh::Array<ColorRGBA32>& stored = self->GetColors();
    // Every element is written below.
    MonoArray* array = NewManagedArrayToFill(Classes().color, int(stored.size()));
    // Covers a failed allocation, which returns null, and a mesh without colours, which returns
    // the array of length 0.
    if (array == nullptr || stored.empty())
        return array;
    ColorRGBA* colors = GetManagedArrayData<ColorRGBA>(array);
    // Bytes 0 .. 255 become floats 0 .. 1: 255 gives 1 and 51 gives 0.2.
    for (size_t i = 0; i < stored.size(); ++i)
        colors[i] = ColorRGBA(stored[i].r / 255.0f, stored[i].g / 255.0f, stored[i].b / 255.0f, stored[i].a / 255.0f);
    return array;
}
// The mesh receives floats and stores bytes, so a colour read back is a multiple of 1/255. A
// component of 0.5 would need 127.5 and cannot return exactly.
void Mesh_set_colors(StrictObject<Mesh> self, MonoArray* value)
{
    int count = 0;
    const ColorRGBA* colors = ManagedArrayElements<ColorRGBA>(value, count);
    self->SetColors(colors, count);
}

// The managed BoneWeight has the engine record's layout (four weights, then four indices).
MonoArray* Mesh_get_boneWeights(StrictObject<Mesh> self) { return ChannelToManaged(self->GetSkin(), Classes().boneWeight); }
// The managed elements are read directly as BoneInfluence records, so a field added or moved on
// one side has to follow on the other.
void Mesh_set_boneWeights(StrictObject<Mesh> self, MonoArray* value)
{
    int count = 0;
    const BoneInfluence* weights = ManagedArrayElements<BoneInfluence>(value, count);
    self->SetBoneWeights(weights, count);
}

MonoArray* Mesh_get_bindposes(StrictObject<Mesh> self)
{
    return ChannelToManaged(self->GetBindPose(), Classes().matrix4x4);
}
void Mesh_set_bindposes(StrictObject<Mesh> self, MonoArray* value)
{
    int count = 0;
    const Matrix4x4f* poses = ManagedArrayElements<Matrix4x4f>(value, count);
    self->SetBindPoses(poses, count);
}

int Mesh_get_vertexCount(StrictObject<Mesh> self) { return self->GetVertexCount(); }
int Mesh_get_subMeshCount(StrictObject<Mesh> self) { return self->GetSubMeshCount(); }
void Mesh_set_subMeshCount(StrictObject<Mesh> self, int value) { self->SetSubMeshCount(value); }

// The managed Bounds is written through the out pointer as an AABB, so the two types must keep the
// same layout. The setter reads it the same way.
void Mesh_INTERNAL_get_bounds(StrictObject<Mesh> self, AABB* value) { *value = self->GetBounds(); }
void Mesh_INTERNAL_set_bounds(StrictObject<Mesh> self, AABB* value) { self->SetBounds(*value); }

// Asks for the triangles without naming a sub-mesh; Mesh_GetTriangles is the call for a single
// one.
MonoArray* Mesh_get_triangles(StrictObject<Mesh> self)
{
    std::vector<uint32_t> indices;
    self->GetTriangles(indices);
    return IndicesToManaged(indices);
}

// Refused indices leave every sub-mesh as it was: only indices the mesh takes make it a mesh
// of one sub-mesh.
void Mesh_set_triangles(StrictObject<Mesh> self, MonoArray* value)
{
    int count = 0;
    const uint32_t* indices = ManagedArrayElements<uint32_t>(value, count);
    // Asks before changing anything. Seven indices fail on the count alone and ValidateIndices is
    // not reached; six go on to be checked against the vertex count.
    if (count % 3 != 0 || !self->ValidateIndices(self->GetVertexCount(), indices, count, 0))
    {
        // Refused by the mesh with its own message.
        self->SetTriangles(indices, count, 0, false);
        return;
    }
    // The other sub-meshes go here, which is why the check has to come first. A mesh with three
    // sub-meshes that is given six valid indices ends as one sub-mesh of two triangles.
    self->SetSubMeshCount(1);
    self->SetTriangles(indices, count, 0, false);
}

MonoArray* Mesh_GetTriangles(StrictObject<Mesh> self, int subMesh)
{
    std::vector<uint32_t> indices;
    self->GetSubMeshTriangles(indices, subMesh);
    return IndicesToManaged(indices);
}

// Fills the one sub-mesh named and leaves the sub-mesh count alone, unlike Mesh_set_triangles. The
// final false marks a list, in which every three indices are a triangle.
void Mesh_SetTriangles(StrictObject<Mesh> self, MonoArray* triangles, int subMesh)
{
    int count = 0;
    const uint32_t* indices = ManagedArrayElements<uint32_t>(triangles, count);
    self->SetTriangles(indices, count, subMesh, false);
}

// Differs from Mesh_SetTriangles in the final true, which marks a strip. There each index after
// the second adds a triangle, so five indices make three triangles and the count need not be a
// multiple of three.
void Mesh_SetTriangleStrip(StrictObject<Mesh> self, MonoArray* triangles, int subMesh)
{
    int count = 0;
    const uint32_t* indices = ManagedArrayElements<uint32_t>(triangles, count);
    self->SetTriangles(indices, count, subMesh, true);
}

MonoArray* Mesh_GetTriangleStrip(StrictObject<Mesh> self, int subMesh)
{
    std::vector<uint32_t> strip;
    self->GetSubMeshTriangleStrip(strip, subMesh);
    return IndicesToManaged(strip);
}

// Without rebuilding the collision triangles; tells whether the mesh took the indices (static
// batching writes nothing back for a batch it refused).
bool Mesh_Internal_SetIndices(StrictObject<Mesh> self, MonoArray* triangles, bool strip, int subMesh)
{
    int count = 0;
    const uint32_t* indices = ManagedArrayElements<uint32_t>(triangles, count);
    // SetIndices takes flags where SetTriangles takes a bool, and 0 stands for a plain list. Its
    // result goes back to the script.
    return self->SetIndices(indices, count, subMesh, strip ? kIndicesTriangleStrip : 0);
}

// One CombineInstance as the managed side lays it out: the reference, then the sub-mesh index
// and the matrix (four-byte words). The element size is checked against the runtime's.
struct ManagedCombineInstance
{
    // Field order and sizes repeat the managed struct, since the array's memory is read through
    // this type. The reference is a raw object pointer and still has to be turned into a native
    // mesh.
    MonoObject* mesh;
    int32_t subMeshIndex;
    float transform[16];
};
// 8 bytes of reference, 4 of index and 64 of matrix are 76, rounded up to 80 because the pointer
// is aligned to 8. With 4-byte pointers the sum would be 72, so the assertion holds only for
// 64-bit builds.
static_assert(sizeof(ManagedCombineInstance) == 80, "a combine instance is a reference, an int and 16 floats");

void Mesh_CombineMeshes(StrictObject<Mesh> self, MonoArray* combine, bool mergeSubMeshes, bool useMatrices)
{
    const int count = GetManagedArrayLengthOrZero(combine);
    // The assertion above sees only the native struct; this compares it with what the runtime laid
    // out. With a different size each element after the first would be read from the wrong place.
    // Without elements the test is skipped, as combine may then be null.
    if (count > 0 && mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(combine))) !=
                         int(sizeof(ManagedCombineInstance)))
    {
        ErrorString("CombineMeshes: the CombineInstance layout does not match the engine's");
        return;
    }
    // The managed elements are first copied into native records. For a null or empty array the
    // list is empty, and the combine below still runs with it.
    std::vector<CombineInstance> instances(static_cast<size_t>(count));
    const ManagedCombineInstance* source = count > 0 ? GetManagedArrayData<ManagedCombineInstance>(combine) : nullptr;
    for (int i = 0; i < count; ++i)
    {
        // An element without a live mesh stays in the list with a null mesh; leaving such entries
        // to the combiner keeps the list as long as the script's array.
        instances[size_t(i)].mesh = ManagedObjectToNativeOrNull<Mesh>(source[i].mesh);
        instances[size_t(i)].subMeshIndex = source[i].subMeshIndex;
        instances[size_t(i)].transform = Matrix4x4f(source[i].transform);
    }
    // self is the mesh that receives the result.
    CombineMeshes(instances, *self, mergeSubMeshes, useMatrices);
}

// --- MeshFilter -------------------------------------------------------------------------------

Mesh* MeshFilter_get_sharedMesh(StrictObject<MeshFilter> self) { return self->GetSharedMesh(); }
// Stores the instance ID taken from the wrapper without looking up a native mesh, so the reference
// is kept even if no mesh is loaded behind it. 0 stands for no mesh.
void MeshFilter_set_sharedMesh(StrictObject<MeshFilter> self, MonoObject* value)
{
    self->SetSharedMesh(PPtr<Mesh>::FromInstanceID(value != nullptr ? ManagedWrapperInstanceID(value) : 0));
}
// Asks for the filter's own mesh and not the shared one, so a change made through it is meant for
// this filter.
Mesh* MeshFilter_get_mesh(StrictObject<MeshFilter> self) { return self->GetInstantiatedMesh(); }
// Ends in SetSharedMesh like the setter above, but resolves the mesh first: a wrapper without a
// live mesh is stored as null here and not by its ID.
void MeshFilter_set_mesh(StrictObject<MeshFilter> self, MonoObject* value)
{
    self->SetSharedMesh(PPtr<Mesh>(ManagedObjectToNativeOrNull<Mesh>(value)));
}

// --- SkinnedMeshRenderer ----------------------------------------------------------------------

MonoArray* SkinnedMeshRenderer_get_bones(StrictObject<SkinnedMeshRenderer> self)
{
    return ReferenceVectorToManagedArray(self->GetBones(), GetMonoManager().ClassIDToManagedClass(ClassID(Transform)));
}
void SkinnedMeshRenderer_set_bones(StrictObject<SkinnedMeshRenderer> self, MonoArray* value)
{
    const int count = GetManagedArrayLengthOrZero(value);
    // Sized up front, so the bones keep the positions of the script's array. A null array gives an
    // empty list.
    SkinnedMeshRenderer::BoneArray bones(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(value, MonoObject*, i);
        // A null element becomes ID 0 and still takes its place: in { a, null, c } the third bone
        // remains number 2, which matters because bone weights refer to bones by index.
        bones[size_t(i)] = PPtr<Transform>::FromInstanceID(element != nullptr ? ManagedWrapperInstanceID(element) : 0);
    }
    // The finished list is handed over in one call, so the renderer does not see it half filled.
    self->SetBones(bones);
}
// The managed type is the SkinQuality enum, which crosses the boundary as a plain int in both
// directions.
int SkinnedMeshRenderer_get_quality(StrictObject<SkinnedMeshRenderer> self) { return self->GetQuality(); }
void SkinnedMeshRenderer_set_quality(StrictObject<SkinnedMeshRenderer> self, int value) { self->SetQuality(value); }
Mesh* SkinnedMeshRenderer_get_sharedMesh(StrictObject<SkinnedMeshRenderer> self) { return self->GetMesh(); }
void SkinnedMeshRenderer_set_sharedMesh(StrictObject<SkinnedMeshRenderer> self, MonoObject* value)
{
    // Resolved to a native mesh at once, as in MeshFilter_set_mesh, so a null or dead wrapper
    // gives null.
    self->SetMesh(ManagedObjectToNativeOrNull<Mesh>(value));
}
bool SkinnedMeshRenderer_get_updateWhenOffscreen(StrictObject<SkinnedMeshRenderer> self)
{
    return self->GetUpdateWhenOffscreen();
}
void SkinnedMeshRenderer_set_updateWhenOffscreen(StrictObject<SkinnedMeshRenderer> self, bool value)
{
    self->SetUpdateWhenOffscreen(value);
}

// Makes the getter and the setter row of a property from one name: vertices becomes "get_vertices"
// with Mesh_get_vertices, and the same for set. Both functions must exist under exactly those
// names or the table does not compile.
#define MESH_PROPERTY(name, Type)                                                        \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, Mesh_get_##name), \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, Mesh_set_##name)
// For calls whose one argument is the mesh: Clear gives "INTERNAL_CALL_Clear" with
// Mesh_INTERNAL_CALL_Clear. A call with further arguments needs a row written out, as its
// declaration text would differ.
#define MESH_CALL(name)                                                                                         \
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_" #name, "private static extern void INTERNAL_CALL_" #name "(Mesh self)", \
                        Mesh_INTERNAL_CALL_##name)

// Three classes share the table, each opened by its type row. bounds is written out by hand
// because its accessors pass the value as out and ref and so have two declarations, which
// MESH_PROPERTY cannot produce. The two macros are undefined right after the table.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Mesh", "public partial class Mesh"),
    TOLVU_INTERNAL_CALL("Internal_Create", "private static extern void Internal_Create(Mesh mono)",
                        Mesh_Internal_Create),
    MESH_CALL(Clear),
    MESH_PROPERTY(vertices, "Vector3[]"),
    MESH_PROPERTY(normals, "Vector3[]"),
    MESH_PROPERTY(tangents, "Vector4[]"),
    MESH_PROPERTY(uv, "Vector2[]"),
    MESH_PROPERTY(uv2, "Vector2[]"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_bounds", "private extern void INTERNAL_get_bounds(out Bounds value)",
                        Mesh_INTERNAL_get_bounds),
    TOLVU_INTERNAL_CALL("INTERNAL_set_bounds", "private extern void INTERNAL_set_bounds(ref Bounds value)",
                        Mesh_INTERNAL_set_bounds),
    MESH_PROPERTY(colors, "Color[]"),
    MESH_CALL(RecalculateBounds),
    MESH_CALL(RecalculateNormals),
    MESH_CALL(Optimize),
    MESH_PROPERTY(triangles, "int[]"),
    TOLVU_INTERNAL_CALL("GetTriangles", "public extern int[] GetTriangles(int submesh)", Mesh_GetTriangles),
    TOLVU_INTERNAL_CALL("SetTriangles", "public extern void SetTriangles(int[] triangles, int submesh)",
                        Mesh_SetTriangles),
    TOLVU_INTERNAL_CALL("Internal_SetIndices",
                        "internal extern bool Internal_SetIndices(int[] triangles, bool isTriangleStrip, int submesh)",
                        Mesh_Internal_SetIndices),
    TOLVU_INTERNAL_CALL("GetTriangleStrip", "public extern int[] GetTriangleStrip(int submesh)", Mesh_GetTriangleStrip),
    TOLVU_INTERNAL_CALL("SetTriangleStrip", "public extern void SetTriangleStrip(int[] triangles, int submesh)",
                        Mesh_SetTriangleStrip),
    TOLVU_INTERNAL_CALL("get_vertexCount", "public extern int vertexCount", Mesh_get_vertexCount),
    MESH_PROPERTY(subMeshCount, "int"),
    TOLVU_INTERNAL_CALL("CombineMeshes",
                        "public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool "
                        "useMatrices)",
                        Mesh_CombineMeshes),
    MESH_PROPERTY(boneWeights, "BoneWeight[]"),
    MESH_PROPERTY(bindposes, "Matrix4x4[]"),

    TOLVU_BINDING_TYPE("TolvuEngine.MeshFilter", "public sealed partial class MeshFilter"),
    TOLVU_INTERNAL_CALL("get_mesh", "public extern Mesh mesh", MeshFilter_get_mesh),
    TOLVU_INTERNAL_CALL("set_mesh", "public extern Mesh mesh", MeshFilter_set_mesh),
    TOLVU_INTERNAL_CALL("get_sharedMesh", "public extern Mesh sharedMesh", MeshFilter_get_sharedMesh),
    TOLVU_INTERNAL_CALL("set_sharedMesh", "public extern Mesh sharedMesh", MeshFilter_set_sharedMesh),

    TOLVU_BINDING_TYPE("TolvuEngine.SkinnedMeshRenderer", "public partial class SkinnedMeshRenderer"),
    TOLVU_INTERNAL_CALL("get_bones", "public extern Transform[] bones", SkinnedMeshRenderer_get_bones),
    TOLVU_INTERNAL_CALL("set_bones", "public extern Transform[] bones", SkinnedMeshRenderer_set_bones),
    TOLVU_INTERNAL_CALL("get_quality", "public extern SkinQuality quality", SkinnedMeshRenderer_get_quality),
    TOLVU_INTERNAL_CALL("set_quality", "public extern SkinQuality quality", SkinnedMeshRenderer_set_quality),
    TOLVU_INTERNAL_CALL("get_sharedMesh", "public extern Mesh sharedMesh", SkinnedMeshRenderer_get_sharedMesh),
    TOLVU_INTERNAL_CALL("set_sharedMesh", "public extern Mesh sharedMesh", SkinnedMeshRenderer_set_sharedMesh),
    TOLVU_INTERNAL_CALL("get_updateWhenOffscreen", "public extern bool updateWhenOffscreen",
                        SkinnedMeshRenderer_get_updateWhenOffscreen),
    TOLVU_INTERNAL_CALL("set_updateWhenOffscreen", "public extern bool updateWhenOffscreen",
                        SkinnedMeshRenderer_set_updateWhenOffscreen),
};

#undef MESH_CALL
#undef MESH_PROPERTY
} // namespace

// The single name Mesh covers the rows of MeshFilter and SkinnedMeshRenderer as well.
TOLVU_BINDING_TABLE(Mesh, kEntries)
