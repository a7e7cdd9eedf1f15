#include "Runtime/Dynamics/RaycastTexCoord.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <utility>

Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, int triangle, int uvSet)
{
    const Vector2f none(0, 0);
    if (collider == nullptr || !IsDerivedFromClassID(collider, ClassID(MeshCollider)))
        return none;
    const MeshCollider& meshCollider = static_cast<const MeshCollider&>(*collider);
    Mesh* mesh = PPtr<Mesh>::FromInstanceID(meshCollider.GetSharedMeshInstanceID());
    uint32_t corners[3];
    if (mesh == nullptr || !mesh->GetTriangle(triangle, corners))
        return none;
    const Mesh::Array<Vector2f>& uv = uvSet == 1 && !mesh->GetUV1().empty() ? mesh->GetUV1() : mesh->GetUV();
    // Indices set without validation may name vertices past the coordinates.
    if (uv.empty() || corners[0] >= uv.size() || corners[1] >= uv.size() || corners[2] >= uv.size())
        return none;
    float u = barycentric.x, v = barycentric.y;
    // A mirrored collider cooks its triangles wound the other way: the kit's weights of the
    // second and third corners are those of the mesh's third and second.
    if (NxShape* shape = meshCollider.GetKitShape())
        if (NxTriangleMeshShape* kit = shape->isTriangleMesh())
        {
            const NxTriangleMesh& cooked = kit->getTriangleMesh();
            if (triangle >= 0 && NxU32(triangle) < cooked.getNbTriangles())
            {
                const NxU32* c = cooked.getTriangles() + 3 * size_t(triangle);
                if (corners[1] != corners[2] && c[1] == corners[2] && c[2] == corners[1])
                    std::swap(u, v);
            }
        }
    const float w = 1.0f - u - v;
    const Vector2f& a = uv[corners[0]];
    const Vector2f& b = uv[corners[1]];
    const Vector2f& c = uv[corners[2]];
    return Vector2f(w * a.x + u * b.x + v * c.x, w * a.y + u * b.y + v * c.y);
}
