/*
 * Combines the meshes of a group of objects and points the objects at the result. A first pass
 * checks each member and collects one combine instance per sub-mesh, together with what the second
 * pass needs. Only when the whole group has passed are the meshes combined and the filters and
 * renderers changed, so a refusal in the first pass leaves the objects and the combined mesh
 * alone.
 */
#include "Tools/DataBuilder/StaticBatchSource.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>

namespace
{
// Stored hierarchies are checked for cycles when loaded, not when built: a walk this long
// has met one.
const int kMaxHierarchyDepth = 100000;

// The object's local-to-world matrix from the stored local poses, its ancestors first.
bool WorldMatrixOf(Transform& transform, Matrix4x4f& world)
{
    world.SetIdentity();
    int depth = 0;
    for (Transform* t = &transform; t != nullptr; t = t->GetParent())
    {
        if (++depth > kMaxHierarchyDepth)
            return false;
        Matrix4x4f local;
        local.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        // The walk goes from the object up to its root, so each ancestor multiplies from the left:
        // a child C under P gives C first, then P * C.
        world = local * world;
    }
    return true;
}

// What the first pass finds out about one object and the second pass uses. The source mesh is kept
// here because the filter soon names the combined one.
struct Member
{
    MeshFilter* filter;
    MeshRenderer* renderer;
    Mesh* mesh;
    Matrix4x4f world;
    // Index of the object's first sub-mesh in the combined mesh, which is the number of instances
    // collected before it. After a first member with two sub-meshes, the second starts at 2.
    int firstSubMesh;
};
} // namespace

bool BuildStaticBatch(const std::vector<StaticBatchMember>& members, Mesh& combined, std::string& error)
{
    std::vector<Member> parts;
    std::vector<CombineInstance> instances;
    size_t vertices = 0;
    for (const StaticBatchMember& member : members)
    {
        GameObject& gameObject = *member.gameObject;
        Member part = {gameObject.QueryComponent<MeshFilter>(), gameObject.QueryComponent<MeshRenderer>(), nullptr,
                       Matrix4x4f::identity, int(instances.size())};
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (part.filter == nullptr || part.renderer == nullptr || transform == nullptr)
        {
            error = member.description + ": a statically batched object needs a Transform, a MeshFilter and a MeshRenderer";
            return false;
        }
        part.mesh = part.filter->GetSharedMesh();
        // A mesh without sub-meshes would make the last index below -1, and slot 0 would then draw
        // a sub-mesh of the member before.
        if (part.mesh == nullptr || part.mesh->GetSubMeshCount() == 0)
        {
            error = member.description + ": its mesh filter names no mesh with sub-meshes";
            return false;
        }
        if (!WorldMatrixOf(*transform, part.world))
        {
            error = member.description + ": its transform hierarchy does not end";
            return false;
        }
        // Each sub-mesh brings the source's vertices once more.
        for (int s = 0; s < part.mesh->GetSubMeshCount(); ++s)
        {
            // A mesh of 30000 vertices with two sub-meshes counts as 60000 and fits; with three it
            // reaches 90000 and the group is refused.
            vertices += size_t(part.mesh->GetVertexCount());
            if (vertices > size_t(Mesh::kMaxVertexCount))
            {
                error = Format("%s: the group would hold %zu vertices, more than the 65535 one combined mesh can",
                               member.description.c_str(), vertices);
                return false;
            }
            CombineInstance instance;
            instance.mesh = part.mesh;
            instance.subMeshIndex = s;
            instance.transform = part.world;
            instances.push_back(instance);
        }
        parts.push_back(part);
    }

    CombineMeshes(instances, combined, false, true);
    for (const Member& part : parts)
    {
        part.filter->SetSharedMesh(PPtr<Mesh>(&combined));
        // With two sub-meshes starting at 2 and three material slots, the slots draw sub-meshes 2,
        // 3 and 3.
        const int last = part.mesh->GetSubMeshCount() - 1;
        // Slot i drew sub-mesh i of the source (the last for slots past it).
        for (int slot = 0; slot < part.renderer->GetMaterialCount(); ++slot)
            part.renderer->SetSubsetIndex(slot, part.firstSubMesh + std::min(slot, last));
        part.renderer->SetStaticBatchRoot(nullptr);
    }
    return true;
}
