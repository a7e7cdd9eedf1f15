// Cooking: the layer's own cooked form of a mesh (a tag, a version, the counts, the points
// and the triangles), written into the caller's stream and read back by the SDK. Convex
// meshes are cooked as the hull of their points (Bullet's hull computer), triangulated.
#include "Kits/Physics/NxBulletInternal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstring>
#include <new>

namespace nxbullet
{
namespace
{
// Read low byte first, the value spells the tag. Read compares it before anything else but the
// length, so a convex mesh's stream is refused where a triangle mesh is wanted, and the other way
// round.
const NxU32 kTriangleMeshTag = 0x48534D54;  // "TMSH"
const NxU32 kConvexMeshTag = 0x4D585643;    // "CVXM"
// Read refuses every other number, so a change to the layout that Write produces needs a new one
// here, or streams cooked earlier would be misread.
const NxU32 kCookedVersion = 1;

// Three indices make a triangle, each below points.size(). ReadDescription and Read check this on
// the way in, because the code that follows indexes the points without looking again.
struct CookedMesh
{
    std::vector<NxVec3> points;
    std::vector<NxU32> triangles;
};

// The descriptor's points and triangles, refused when they cannot be read.
bool ReadDescription(const NxSimpleTriangleMesh& desc, bool sixteenBit, bool needTriangles, CookedMesh& out,
                     const char* who)
{
    // A point is three packed floats, 12 bytes; a larger stride skips whatever the caller keeps
    // between points.
    if (desc.numVertices == 0 || desc.points == nullptr || desc.pointStrideBytes < 12)
    {
        ReportError(NXE_INVALID_PARAMETER, (std::string(who) + ": the mesh has no points").c_str(), __FILE__,
                    __LINE__);
        return false;
    }
    // The smallest triangle record is three indices: 6 bytes with 16-bit indices, 12 with 32-bit
    // ones.
    const NxU32 indexSize = sixteenBit ? 2 : 4;
    if (needTriangles && (desc.numTriangles == 0 || desc.triangles == nullptr ||
                          desc.triangleStrideBytes < 3 * indexSize))
    {
        ReportError(NXE_INVALID_PARAMETER, (std::string(who) + ": the mesh has no triangles").c_str(), __FILE__,
                    __LINE__);
        return false;
    }
    out.points.resize(desc.numVertices);
    const NxU8* points = static_cast<const NxU8*>(desc.points);
    for (NxU32 i = 0; i < desc.numVertices; ++i)
    {
        float p[3];
        // Copied bytewise because the caller's stride may leave the floats unaligned. The offset
        // is computed as size_t so that index times stride does not wrap at 32 bits where size_t
        // is wider.
        std::memcpy(p, points + size_t(i) * desc.pointStrideBytes, sizeof(p));
        out.points[i] = NxVec3(p[0], p[1], p[2]);
        if (!out.points[i].isFinite())
        {
            ReportError(NXE_INVALID_PARAMETER, (std::string(who) + ": a point is not finite").c_str(), __FILE__,
                        __LINE__);
            return false;
        }
    }
    // A hull is about to be computed from the points alone, so any triangles in the descriptor are
    // ignored and out.triangles stays empty.
    if (!needTriangles)
        return true;
    out.triangles.resize(size_t(desc.numTriangles) * 3);
    const NxU8* triangles = static_cast<const NxU8*>(desc.triangles);
    for (NxU32 t = 0; t < desc.numTriangles; ++t)
    {
        const NxU8* record = triangles + size_t(t) * desc.triangleStrideBytes;
        for (int k = 0; k < 3; ++k)
        {
            NxU32 index;
            if (sixteenBit)
            {
                NxU16 narrow;
                std::memcpy(&narrow, record + k * 2, 2);
                index = narrow;
            }
            else
            {
                std::memcpy(&index, record + k * 4, 4);
            }
            // With 8 points the indices run from 0 to 7, and 8 is refused.
            if (index >= desc.numVertices)
            {
                ReportError(NXE_INVALID_PARAMETER,
                            (std::string(who) + ": a triangle names a point past the last").c_str(), __FILE__,
                            __LINE__);
                return false;
            }
            out.triangles[size_t(t) * 3 + size_t(k)] = index;
        }
    }
    return true;
}

// Swapping two corners reverses the winding and so the normal: (0, 1, 2) becomes (0, 2, 1). The
// first corner stays where it is.
void FlipTriangles(CookedMesh& mesh)
{
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        std::swap(mesh.triangles[t + 1], mesh.triangles[t + 2]);
}

// The hull's faces, fanned into triangles whose normals point away from the hull's centre.
bool ComputeHull(CookedMesh& mesh)
{
    btConvexHullComputer hull;
    std::vector<float> coordinates;
    coordinates.reserve(mesh.points.size() * 3);
    for (const NxVec3& p : mesh.points)
        coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    // The coordinates were packed tightly above, hence the stride of three floats. The two zeros
    // ask for no shrinking, so the hull keeps the extent of the points.
    hull.compute(coordinates.data(), int(3 * sizeof(float)), int(mesh.points.size()), 0, 0);
    // Fewer than four vertices cannot enclose a volume. On this and the later failure the caller's
    // mesh is left as it was.
    if (hull.vertices.size() < 4 || hull.faces.size() == 0)
        return false;

    CookedMesh result;
    NxVec3 centre;
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        const btVector3& v = hull.vertices[i];
        result.points.push_back(NxVec3(v.x(), v.y(), v.z()));
        centre += result.points.back();
    }
    centre = centre * (1.0f / NxReal(result.points.size()));
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // A face is stored as the index of one of its edges; following the next edge of the face
        // from there visits its corners in turn.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        std::vector<NxU32> polygon;
        const btConvexHullComputer::Edge* edge = first;
        // The walk ends on returning to the first edge. The size test bounds it should the ring
        // not close, since a face cannot have more corners than the hull has vertices.
        do
        {
            polygon.push_back(NxU32(edge->getSourceVertex()));
            edge = edge->getNextEdgeOfFace();
        } while (edge != first && polygon.size() <= result.points.size());
        // The fan shares corner 0: a pentagon gives (0, 1, 2), (0, 2, 3) and (0, 3, 4). Fewer than
        // three corners give no triangle.
        for (size_t k = 1; k + 1 < polygon.size(); ++k)
        {
            NxU32 a = polygon[0], b = polygon[k], c = polygon[k + 1];
            const NxVec3& pa = result.points[a];
            const NxVec3 normal = (result.points[b] - pa).cross(result.points[c] - pa);
            // The vector from the centre to a corner of the face points outward, so a negative dot
            // product means an inward normal. With the centre at the origin and a face at z = 1, a
            // normal of (0, 0, -1) gives -1, and b and c change places.
            if (normal.dot(pa - centre) < 0)
                std::swap(b, c);
            result.triangles.insert(result.triangles.end(), {a, b, c});
        }
    }
    if (result.triangles.empty())
        return false;
    // The points are replaced along with the triangles: the new indices refer to the hull's
    // vertices, and points inside the hull are dropped.
    mesh = std::move(result);
    return true;
}

// The order of the fields is the format, and Read must take them back in the same order. Four
// dwords of header come first, then 12 bytes a point and 12 a triangle: a tetrahedron takes 16 +
// 48 + 48 = 112 bytes.
void Write(const CookedMesh& mesh, NxU32 tag, NxStream& stream)
{
    stream.storeDword(tag);
    stream.storeDword(kCookedVersion);
    stream.storeDword(NxU32(mesh.points.size()));
    stream.storeDword(NxU32(mesh.triangles.size() / 3));
    for (const NxVec3& p : mesh.points)
        stream.storeFloat(p.x).storeFloat(p.y).storeFloat(p.z);
    // The indices go out as one raw block in the machine's own byte order, whereas the points are
    // stored float by float.
    if (!mesh.triangles.empty())
        stream.storeBuffer(mesh.triangles.data(), NxU32(mesh.triangles.size() * sizeof(NxU32)));
}

// The arrays live in the object itself, so the pointers handed out by getVertices and getTriangles
// last only as long as the mesh.
template<class Base>
class CookedMeshImpl : public Base
{
public:
    explicit CookedMeshImpl(CookedMesh&& mesh) : m_Mesh(std::move(mesh)) {}
    NxU32 getNbVertices() const override { return NxU32(m_Mesh.points.size()); }
    NxU32 getNbTriangles() const override { return NxU32(m_Mesh.triangles.size() / 3); }
    const NxVec3* getVertices() const override { return m_Mesh.points.data(); }
    const NxU32* getTriangles() const override { return m_Mesh.triangles.data(); }

private:
    CookedMesh m_Mesh;
};

// A triangle mesh's points and triangles stay with its Bullet geometry, which shapes may
// hold past the mesh's release.
struct BvhGeometry
{
    // Members are destroyed in reverse order, and that order matters: the shape refers to the
    // vertex array, and the array points into the mesh's buffers without copying them.
    std::shared_ptr<const CookedMesh> mesh;
    btTriangleIndexVertexArray triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

class TriangleMeshImpl : public NxTriangleMesh
{
public:
    explicit TriangleMeshImpl(CookedMesh&& mesh) : m_Mesh(std::make_shared<const CookedMesh>(std::move(mesh))) {}
    NxU32 getNbVertices() const override { return NxU32(m_Mesh->points.size()); }
    NxU32 getNbTriangles() const override { return NxU32(m_Mesh->triangles.size() / 3); }
    const NxVec3* getVertices() const override { return m_Mesh->points.data(); }
    const NxU32* getTriangles() const override { return m_Mesh->triangles.data(); }

    // The tree is built on the first call and kept, so meshes without shapes do not pay for it and
    // later callers get the same one. That first call writes m_Bvh although the method is const,
    // so calls on one mesh must not overlap.
    std::shared_ptr<btBvhTriangleMeshShape> Bvh() const
    {
        if (!m_Bvh)
        {
            auto geometry = std::make_shared<BvhGeometry>();
            geometry->mesh = m_Mesh;
            btIndexedMesh part;
            part.m_numTriangles = int(m_Mesh->triangles.size() / 3);
            // Bullet keeps these base pointers and reads through them later; the shared, const
            // CookedMesh guarantees that the buffers neither move nor change.
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Mesh->triangles.data());
            part.m_triangleIndexStride = 3 * sizeof(NxU32);
            part.m_numVertices = int(m_Mesh->points.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Mesh->points.data());
            part.m_vertexStride = sizeof(NxVec3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            geometry->triangles.addIndexedMesh(part, PHY_INTEGER);
            // The flags ask for quantized bounds and for the tree to be built at once. The array's
            // address stays good because the geometry is already at its final place on the heap.
            geometry->shape = std::make_unique<btBvhTriangleMeshShape>(&geometry->triangles, true, true);
            // The shape's lifetime is the geometry's: the aliasing pointer keeps both.
            m_Bvh = std::shared_ptr<btBvhTriangleMeshShape>(geometry, geometry->shape.get());
        }
        return m_Bvh;
    }

private:
    std::shared_ptr<const CookedMesh> m_Mesh;
    mutable std::shared_ptr<btBvhTriangleMeshShape> m_Bvh;
};

// The cooked form back from the stream, its counts checked against the bytes there are.
bool Read(NxStream& stream, NxU32 tag, CookedMesh& mesh, const char* who)
{
    auto refuse = [&](const char* why) {
        ReportError(NXE_INVALID_PARAMETER, (std::string(who) + ": " + why).c_str(), __FILE__, __LINE__);
        return false;
    };
    // The header alone is four dwords, 16 bytes.
    if (stream.getReadableBytes() < 16)
        return refuse("the stream holds no cooked mesh");
    if (stream.readDword() != tag)
        return refuse("the stream holds no cooked mesh of this kind");
    if (stream.readDword() != kCookedVersion)
        return refuse("the cooked mesh is of another version");
    const NxU32 vertices = stream.readDword();
    const NxU32 triangles = stream.readDword();
    // Summed in 64 bits so that large counts cannot wrap: 400,000,000 points need 4,800,000,000
    // bytes, which would shrink to 505,032,704 in 32 bits and could pass the test below.
    const uint64_t bytes = uint64_t(vertices) * 12 + uint64_t(triangles) * 12;
    // Tested before the arrays are sized, so a damaged count is refused instead of causing a huge
    // allocation. Bytes beyond the mesh are allowed and left unread.
    if (vertices == 0 || triangles == 0 || bytes > stream.getReadableBytes())
        return refuse("the cooked mesh's counts do not fit the stream");
    mesh.points.resize(vertices);
    for (NxVec3& p : mesh.points)
    {
        p.x = stream.readFloat();
        p.y = stream.readFloat();
        p.z = stream.readFloat();
        if (!p.isFinite())
            return refuse("a cooked point is not finite");
    }
    mesh.triangles.resize(size_t(triangles) * 3);
    stream.readBuffer(mesh.triangles.data(), NxU32(mesh.triangles.size() * sizeof(NxU32)));
    // Shapes and Bullet follow these indices straight into the points, so one out of range has to
    // be stopped here.
    for (NxU32 index : mesh.triangles)
        if (index >= vertices)
            return refuse("a cooked triangle names a point past the last");
    return true;
}
}

NxTriangleMesh* ReadTriangleMesh(NxStream& stream)
{
    CookedMesh mesh;
    if (!Read(stream, kTriangleMeshTag, mesh, "createTriangleMesh"))
        return nullptr;
    return new TriangleMeshImpl(std::move(mesh));
}

std::shared_ptr<btBvhTriangleMeshShape> SharedBvh(const NxTriangleMesh& mesh)
{
    // Only meshes made by ReadTriangleMesh carry a tree. Another implementation of the interface
    // gives null, which CreateTriangleMeshShape reports as an error.
    const TriangleMeshImpl* own = dynamic_cast<const TriangleMeshImpl*>(&mesh);
    return own != nullptr ? own->Bvh() : nullptr;
}

NxConvexMesh* ReadConvexMesh(NxStream& stream)
{
    CookedMesh mesh;
    if (!Read(stream, kConvexMeshTag, mesh, "createConvexMesh"))
        return nullptr;
    return new CookedMeshImpl<NxConvexMesh>(std::move(mesh));
}
}

using namespace nxbullet;

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    try
    {
        CookedMesh mesh;
        // Writing starts only after the whole description has been accepted, so a refused mesh
        // leaves nothing in the stream.
        if (!ReadDescription(desc, (desc.flags & NX_MF_16_BIT_INDICES) != 0, true, mesh, "NxCookTriangleMesh"))
            return false;
        // The flip is baked into the cooked triangles, so the reader needs no flag for it.
        if (desc.flags & NX_MF_FLIPNORMALS)
            FlipTriangles(mesh);
        Write(mesh, kTriangleMeshTag, stream);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        NX_REPORT(NXE_OUT_OF_MEMORY, "NxCookTriangleMesh: out of memory");
        return false;
    }
}

bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    try
    {
        // Without this flag the descriptor must bring its own triangles, which are then cooked as
        // the hull's faces.
        const bool compute = (desc.flags & NX_CF_COMPUTE_CONVEX) != 0;
        CookedMesh mesh;
        if (!ReadDescription(desc, (desc.flags & NX_CF_16_BIT_INDICES) != 0, !compute, mesh, "NxCookConvexMesh"))
            return false;
        if (compute && !ComputeHull(mesh))
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "NxCookConvexMesh: the points span no volume");
            return false;
        }
        // Done after the hull is computed, since ComputeHull turns its faces outward and would
        // undo an earlier flip. The shape's Volume takes the absolute value, so it is the same for
        // either winding.
        if (desc.flags & NX_CF_FLIPNORMALS)
            FlipTriangles(mesh);
        Write(mesh, kConvexMeshTag, stream);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        NX_REPORT(NXE_OUT_OF_MEMORY, "NxCookConvexMesh: out of memory");
        return false;
    }
}
