// Shapes over the kit's cooked meshes: a convex shape is a hull of the convex mesh's points,
// a triangle-mesh shape the shared BVH of the triangle mesh behind a shape of its own.
#include "Kits/Physics/NxBulletShapes.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>

namespace nxbullet
{
namespace
{
class ConvexShapeImpl : public ShapeCommon<NxConvexShape>
{
public:
    ConvexShapeImpl(ActorImpl& owner, const NxConvexShapeDesc& desc) : m_Mesh(*desc.meshData), m_MeshFlags(desc.meshFlags)
    {
        Init(owner, desc);
        RebuildBulletShape();
    }
    NxShapeType getType() const override { return NX_SHAPE_CONVEX; }
    NxConvexShape* isConvexMesh() override { return this; }
    NxConvexMesh& getConvexMesh() const override { return m_Mesh; }
    void saveToDesc(NxConvexShapeDesc& desc) const override
    {
        desc.type = NX_SHAPE_CONVEX;
        desc.localPose = localPose;
        desc.shapeFlags = flags;
        desc.group = group;
        desc.materialIndex = material;
        desc.ccdSkeleton = skeleton;
        desc.userData = userData;
        desc.meshData = &m_Mesh;
        desc.meshFlags = m_MeshFlags;
    }

    // No margin: the hull's surface is the mesh's own (a margin would lie outside it, and a
    // hull shrunk to take it inside lets the body sink by the shrink at its corners).
    void RebuildBulletShape() override
    {
        const NxVec3* points = m_Mesh.getVertices();
        auto shape = std::make_unique<btConvexHullShape>();
        for (NxU32 i = 0; i < m_Mesh.getNbVertices(); ++i)
            shape->addPoint(ToBt(points[i]), false);
        shape->setMargin(0);
        shape->recalcLocalAabb();
        SetBulletShape(std::move(shape));
    }

    // The hull's faces point out of it: the signed tetrahedra from the origin sum to its volume.
    NxReal Volume() const override
    {
        const NxVec3* p = m_Mesh.getVertices();
        const NxU32* t = m_Mesh.getTriangles();
        NxReal volume = 0;
        for (NxU32 i = 0; i < m_Mesh.getNbTriangles(); ++i)
        {
            const NxVec3 &a = p[t[3 * i]], &b = p[t[3 * i + 1]], &c = p[t[3 * i + 2]];
            volume += a.dot(b.cross(c)) / 6;
        }
        return std::fabs(volume);
    }

    // The inertia of the hull's bounding box, as Bullet gives its hulls.
    NxVec3 UnitInertia() const override
    {
        NxVec3 min = m_Mesh.getVertices()[0], max = min;
        for (NxU32 i = 1; i < m_Mesh.getNbVertices(); ++i)
        {
            const NxVec3& p = m_Mesh.getVertices()[i];
            min.set(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max.set(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        }
        const NxReal x = max.x - min.x, y = max.y - min.y, z = max.z - min.z;
        return NxVec3((y * y + z * z) / 12, (x * x + z * z) / 12, (x * x + y * y) / 12);
    }

private:
    NxConvexMesh& m_Mesh;
    NxU32 m_MeshFlags;
};

class TriangleMeshShapeImpl : public ShapeCommon<NxTriangleMeshShape>
{
public:
    TriangleMeshShapeImpl(ActorImpl& owner, const NxTriangleMeshShapeDesc& desc,
                          std::shared_ptr<btBvhTriangleMeshShape> bvh)
        : m_Mesh(*desc.meshData), m_MeshFlags(desc.meshFlags), m_PagingMode(desc.meshPagingMode), m_Bvh(std::move(bvh))
    {
        Init(owner, desc);
        RebuildBulletShape();
    }
    ~TriangleMeshShapeImpl() override { bt.reset(); }
    NxShapeType getType() const override { return NX_SHAPE_MESH; }
    NxTriangleMeshShape* isTriangleMesh() override { return this; }
    NxTriangleMesh& getTriangleMesh() const override { return m_Mesh; }
    void saveToDesc(NxTriangleMeshShapeDesc& desc) const override
    {
        desc.type = NX_SHAPE_MESH;
        desc.localPose = localPose;
        desc.shapeFlags = flags;
        desc.group = group;
        desc.materialIndex = material;
        desc.ccdSkeleton = skeleton;
        desc.userData = userData;
        desc.meshData = &m_Mesh;
        desc.meshFlags = m_MeshFlags;
        desc.meshPagingMode = m_PagingMode;
    }

    // Every shape over the mesh shares its BVH; the unit-scaled wrapper carries this shape's
    // user pointer.
    void RebuildBulletShape() override
    {
        SetBulletShape(std::make_unique<btScaledBvhTriangleMeshShape>(m_Bvh.get(), btVector3(1, 1, 1)));
    }
    NxReal Volume() const override { return 0; }
    NxVec3 UnitInertia() const override { return NxVec3(0, 0, 0); }

    void CompleteRayHit(int triangle, NxRaycastHit& hit) const override
    {
        if (triangle < 0 || NxU32(triangle) >= m_Mesh.getNbTriangles())
            return;
        hit.faceID = hit.internalFaceID = NxU32(triangle);
        const NxU32* corners = m_Mesh.getTriangles() + 3 * size_t(triangle);
        const NxVec3* points = m_Mesh.getVertices();
        const NxVec3 p = actor->ShapeGlobalPose(*this).inverseRT() * hit.worldImpact;
        const NxVec3 &a = points[corners[0]], &b = points[corners[1]], &c = points[corners[2]];
        // Barycentric coordinates of p in the triangle's plane.
        const NxVec3 e1 = b - a, e2 = c - a, d = p - a;
        const NxReal d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2);
        const NxReal dp1 = d.dot(e1), dp2 = d.dot(e2);
        const NxReal det = d11 * d22 - d12 * d12;
        if (!(std::fabs(det) > 0))
            return;
        hit.u = (d22 * dp1 - d12 * dp2) / det;
        hit.v = (d11 * dp2 - d12 * dp1) / det;
    }

private:
    NxTriangleMesh& m_Mesh;
    NxU32 m_MeshFlags, m_PagingMode;
    std::shared_ptr<btBvhTriangleMeshShape> m_Bvh;
};
}

ShapeData* CreateConvexShape(ActorImpl& actor, const NxConvexShapeDesc& desc)
{
    if (desc.meshData->getNbVertices() < 4 || desc.meshData->getNbTriangles() == 0)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createShape: the convex mesh spans no volume");
        return nullptr;
    }
    return new ConvexShapeImpl(actor, desc);
}

ShapeData* CreateTriangleMeshShape(ActorImpl& actor, const NxTriangleMeshShapeDesc& desc)
{
    if (actor.isDynamic())
    {
        NX_REPORT(NXE_INVALID_PARAMETER,
                  "createShape: a triangle-mesh shape needs a static actor (a body cannot be concave); use a convex shape");
        return nullptr;
    }
    std::shared_ptr<btBvhTriangleMeshShape> bvh = SharedBvh(*desc.meshData);
    if (!bvh)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createShape: the triangle mesh is not one the SDK made");
        return nullptr;
    }
    return new TriangleMeshShapeImpl(actor, desc, std::move(bvh));
}
}
