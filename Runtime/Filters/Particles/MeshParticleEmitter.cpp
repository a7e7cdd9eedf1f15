/*
 * Starts particles on the surface of a mesh, using its first sub-mesh. InitNewParticles checks the
 * mesh, gathers what it needs in an EmissionSource, and then picks a place for each new slot: the
 * next vertex in turn, a random vertex, or a random point on a triangle of a strip or list. The
 * array arrives already enlarged and is cut back to the slots really filled on whichever path the
 * method ends.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
// Number of random restarts in a strip before the search falls back to its beginning.
const int kMaxStripDraws = 1000;

// The zero vector stays zero.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}

// What one emission reads of the mesh: sub-mesh 0's 16-bit indices, the positions and the
// normals (none when the mesh has none for every vertex).
struct EmissionSource
{
    const Vector3f* positions;
    const Vector3f* normals;
    const uint16_t* indices;
    int vertexCount;
    int indexCount;
    int triangleCount;
    bool strip;
    Matrix4x4f scale;   // the transform's residual scale, translation removed
    Matrix3x3f normal;  // inverse transpose of rotation times scale

    Vector3f Point(int vertex) const { return scale.MultiplyVector3(positions[vertex]); }
};

struct Barycentric
{
    float a, b, c;
};

Barycentric RandomBarycentric(XorshiftRandom& random)
{
    float a = Random01(random);
    float b = Random01(random);
    // Two free draws cover a square; folding the far half back keeps the point inside the triangle
    // without crowding it. Draws of 0.8 and 0.6 become 0.2 and 0.4, leaving 0.4 for the third
    // weight.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    return {a, b, 1.0f - a - b};
}

// A triangle that repeats an index has no area; strips use such triangles to join separate pieces.
bool IsDegenerate(const uint16_t* t)
{
    return t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
}

// The triangle's point and normal at a random barycentric position; false when an index
// names no vertex.
bool PointOnTriangle(XorshiftRandom& random, const EmissionSource& source, const uint16_t* corners, Vector3f& point,
                     Vector3f& normal)
{
    // All three corners are checked before any vertex is read, and before random numbers are
    // spent.
    for (int k = 0; k < 3; ++k)
        if (corners[k] >= source.vertexCount)
            return false;
    const Barycentric w = RandomBarycentric(random);
    const Vector3f* p = source.positions;
    point = source.scale.MultiplyVector3(p[corners[0]] * w.a + p[corners[1]] * w.b + p[corners[2]] * w.c);
    if (source.normals == nullptr)
    {
        normal = Vector3f(0, 0, 0);
        return true;
    }
    const Vector3f* n = source.normals;
    // The same weights blend the normals. The blend is normalized again because a mix of unit
    // vectors is generally shorter than one.
    normal = NormalizeOrZero(
        source.normal.MultiplyVector3(n[corners[0]] * w.a + n[corners[1]] * w.b + n[corners[2]] * w.c));
    return true;
}
} // namespace

MeshParticleEmitter::MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_InterpolateTriangles(false), m_Systematic(false), m_MinNormalVelocity(0),
      m_MaxNormalVelocity(0), m_NextVertex(0)
{
}

MeshParticleEmitter::~MeshParticleEmitter() {}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0;
    m_MaxNormalVelocity = 0;
}

void MeshParticleEmitter::InitNewParticles(ParticleArray& particles, const Vector3f& v, const Matrix3x3f& R,
                                           int firstIndex)
{
    const size_t end = particles.size();
    // Slots that cannot be filled are dropped again: they would hold no particle.
    size_t filled = size_t(firstIndex);
    // Its destructor runs at every return below. With firstIndex 4, 10 slots and 3 particles
    // filled, the array ends with 7. It refers to the live counter, so filled must be declared
    // before it.
    struct Truncate
    {
        ParticleArray& particles;
        size_t& filled;
        ~Truncate() { particles.resize(filled); }
    } truncate{particles, filled};

    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount == 0)
        return;
    if (!mesh->GetUse16BitIndices())
    {
        TOLVU_LOG("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.",
                  kError, GetInstanceID());
        return;
    }

    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const size_t indexBytes = mesh->GetIndexBuffer().size();
    // The offset is tested first because the unsigned subtraction would otherwise wrap round. An
    // index takes two bytes: a 20-byte buffer with firstByte 8 has room for 6.
    if (size_t(subMesh.firstByte) > indexBytes || (indexBytes - subMesh.firstByte) / 2 < subMesh.indexCount)
        return;

    EmissionSource source;
    source.vertexCount = mesh->GetVertexCount();
    source.positions = mesh->GetVertices().data();
    // Normals are used only when there is exactly one per vertex, so a vertex index is valid in
    // both arrays.
    source.normals = int(mesh->GetNormals().size()) == source.vertexCount && source.vertexCount > 0
                         ? mesh->GetNormals().data()
                         : nullptr;
    source.indices = static_cast<const uint16_t*>(mesh->GetSubMeshIndexData(0));
    source.indexCount = int(subMesh.indexCount);
    // Capped by the whole triangles the indices can form: 10 indices allow at most 3.
    source.triangleCount = int(std::min<uint32_t>(subMesh.triangleCount, subMesh.indexCount / 3));
    source.strip = subMesh.isTriStrip != 0;
    // The identity stands when there is no transform.
    source.scale.SetIdentity();
    Transform* transform = QueryComponent<Transform>();
    if (transform != nullptr)
        transform->GetScaleMatrixIfScaled(source.scale);
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
    // Rotation is already included, so normals need no further turn by R below, whereas points do.
    source.normal = R * Matrix3x3f(source.scale);
    source.normal.InvertTranspose();

    XorshiftRandom& random = GetMeshEmitterRandom();
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    ParticleSystemState& state = GetState();

    // A strip with no whole triangle has nothing to emit from; the search below would
    // never end.
    if (!m_Systematic && m_InterpolateTriangles && source.strip)
    {
        bool any = false;
        for (int i = 2; i < source.indexCount && !any; ++i)
            any = !IsDegenerate(source.indices + i - 2);
        if (!any)
            return;
    }

    // The cursor survives between emissions, and the mesh may since have been replaced by one with
    // fewer vertices.
    if (m_Systematic && m_NextVertex >= source.vertexCount)
        m_NextVertex = 0;

    for (size_t slot = size_t(firstIndex); slot < end; ++slot)
    {
        // Indexed by filled, not slot: after a failed pick the next pass overwrites the same
        // element, so the kept particles have no gaps.
        Particle& particle = particles[filled];
        Vector3f point, normal;
        if (m_Systematic || !m_InterpolateTriangles)
        {
            if (source.vertexCount == 0)
                return;
            int vertex;
            if (m_Systematic)
            {
                // Walks the vertices in order and wraps: with 4 vertices and the cursor at 3, the
                // next two particles use vertices 3 and 0.
                vertex = m_NextVertex;
                if (++m_NextVertex >= source.vertexCount)
                    m_NextVertex = 0;
            }
            else
            {
                vertex = RandomRangeInt(random, 0, source.vertexCount);
            }
            InitEnergyAndPathPosition(random, particle, v, dt);
            point = source.Point(vertex);
            normal = source.normals != nullptr ? NormalizeOrZero(source.normal.MultiplyVector3(source.normals[vertex]))
                                               : Vector3f(0, 0, 0);
        }
        else if (source.strip)
        {
            if (source.indexCount < 3)
                return;
            InitEnergyAndPathPosition(random, particle, v, dt);
            // i names a triangle's last corner, so it starts at 2: i = 5 means indices 3, 4 and 5.
            // A strip of n indices has n - 2 triangles, including the degenerate ones.
            int i = RandomRangeInt(random, 2, source.indexCount);
            if (IsDegenerate(source.indices + i - 2))
            {
                // A new start, scanned forward; drawn again when the scan runs off the end.
                // The strip has a whole triangle, so a start at or before it finds one; after
                // many unlucky draws the scan starts from the beginning.
                for (int round = 0;; ++round)
                {
                    // Starting at 2 is certain to succeed, since the check before the loop found a
                    // triangle with three distinct indices.
                    i = round < kMaxStripDraws ? RandomRangeInt(random, 2, source.indexCount) : 2;
                    while (i < source.indexCount && IsDegenerate(source.indices + i - 2))
                        ++i;
                    if (i < source.indexCount)
                        break;
                }
            }
            // A bad index gives up this slot without a retry, so fewer particles than requested
            // may appear.
            if (!PointOnTriangle(random, source, source.indices + i - 2, point, normal))
                continue;
        }
        else
        {
            if (source.triangleCount == 0)
                return;
            InitEnergyAndPathPosition(random, particle, v, dt);
            // Triangle k owns three indices of its own: k = 2 uses 6, 7 and 8.
            const int k = RandomRangeInt(random, 0, source.triangleCount);
            if (!PointOnTriangle(random, source, source.indices + 3 * k, point, normal))
                continue;
        }

        particle.position += R.MultiplyVector3(point);
        // Without normals the vector is zero, and the normal velocity range has no effect.
        particle.velocity = v + normal * RandomRangeFloat(random, m_MinNormalVelocity, m_MaxNormalVelocity);
        particle.velocity += R.MultiplyVector3(RandomPointInScaledSphere(random, GetRndVelocity()));
        InitRotationColorAndSize(random, particle);
        state.bounds.Encapsulate(particle.position);
        // Counted only once fully set up, so the final cut never keeps a half-initialized
        // particle.
        ++filled;
    }
}

IMPLEMENT_CLASS(MeshParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)
