/*
 * Keeps a line's points and turns them into a triangle strip each time a camera renders it.
 * Changes to the points set a dirty flag that UpdateSceneRegistration later turns into one
 * BoundsChanged call. Render brings the points to world space in a shared scratch vector, lets
 * BuildLineStrip write camera-space vertices into a chunk of the dynamic buffer, and draws them
 * under an identity view matrix.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>

namespace
{
// Shared by every line renderer; rendering is not re-entrant.
std::vector<Vector3f>& LineScratchPoints()
{
    static std::vector<Vector3f> points;
    return points;
}

// Starts inside out, so the first point encapsulated sets both corners. With no point it would
// stay infinite, which is why BoxOf handles the empty list first.
MinMaxAABB EmptyBox()
{
    const float inf = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

// Centre and extents of the points, each through the matrix when one is given; no points
// give a zero box at the origin.
AABB BoxOf(const std::vector<Vector3f>& points, const Matrix4x4f* matrix)
{
    if (points.empty())
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MinMaxAABB box = EmptyBox();
    for (const Vector3f& p : points)
        box.Encapsulate(matrix != nullptr ? matrix->MultiplyPoint3(p) : p);
    return AABB(box);
}

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}
} // namespace

// The list of points is still empty here, so the line starts hidden until Reset or Awake finds
// points to join.
LineRenderer::LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode, kRendererLine), m_BoundsDirty(false), m_UseWorldSpace(true)
{
    m_Parameters.cameraMatrix.SetIdentity();
    SetVisible(false);
}

LineRenderer::~LineRenderer() {}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions.assign({Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    SetVisible(m_Positions.size() > 1);
    if ((awakeMode & kDidLoadFromDisk) == 0)
        m_BoundsDirty = true;
}

void LineRenderer::MarkChanged()
{
    m_BoundsDirty = true;
    SetPendingSceneUpdate(true);
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    MarkChanged();
    if (index < 0 || index >= int(m_Positions.size()))
    {
        ErrorString("LineRenderer.SetPosition index out of bounds!");
        return;
    }
    m_Positions[size_t(index)] = position;
}

void LineRenderer::SetVertexCount(int count)
{
    // A negative count from a script would become a huge unsigned size.
    if (count < 0)
    {
        ErrorString("LineRenderer.SetVertexCount: a vertex count can not be negative; the line is unchanged.");
        return;
    }
    MarkChanged();
    // Points below the new count keep their values: going from 3 to 5 leaves points 0 to 2 and
    // adds 3 and 4.
    m_Positions.resize(size_t(count), Vector3f(0, 0, 0));
    SetVisible(count > 1);
}

void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    m_UseWorldSpace = worldSpace;
    MarkChanged();
}

// Colours move no point, so neither the bounds nor the scene are marked; Render copies
// m_Parameters and picks them up at the next draw.
void LineRenderer::SetColors(const ColorRGBA& start, const ColorRGBA& end)
{
    ConvertColorToRGBA32(start.r, start.g, start.b, start.a, &m_Parameters.startColor.r);
    ConvertColorToRGBA32(end.r, end.g, end.b, end.a, &m_Parameters.endColor.r);
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    // The bounds are marked, but the scene update waits for the next change of the points.
    m_BoundsDirty = true;
}

void LineRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    if (m_BoundsDirty)
    {
        BoundsChanged();
        m_BoundsDirty = false;
    }
}

// The points go through the matrix one by one before they are boxed, so a rotated line gets a box
// around its real points, not around a rotated box.
void LineRenderer::GetWorldAABB(AABB& box)
{
    if (m_UseWorldSpace)
    {
        box = BoxOf(m_Positions, nullptr);
        return;
    }
    const Matrix4x4f matrix = GetPlacementTransform().GetLocalToWorldMatrix();
    box = BoxOf(m_Positions, &matrix);
}

void LineRenderer::GetLocalAABB(AABB& box)
{
    if (!m_UseWorldSpace)
    {
        box = BoxOf(m_Positions, nullptr);
        return;
    }
    const Matrix4x4f matrix = GetPlacementTransform().GetWorldToLocalMatrix();
    box = BoxOf(m_Positions, &matrix);
}

void LineRenderer::Render(int, const VertexChannelBindings& channels)
{
    const int count = int(m_Positions.size());
    if (count < 2)
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    GfxDevice* device = GetGfxDevicePtr();
    if (camera == nullptr || device == nullptr)
        return;

    std::vector<Vector3f>& points = LineScratchPoints();
    points.clear();
    points.reserve(size_t(count));
    // BuildLineStrip applies the world-to-camera matrix itself, so local points must be brought to
    // world space first.
    if (m_UseWorldSpace)
    {
        points.assign(m_Positions.begin(), m_Positions.end());
    }
    else
    {
        const Transform& transform = GetPlacementTransform();
        for (const Vector3f& p : m_Positions)
            points.push_back(transform.TransformPoint(p));
    }

    // Two vertices a point: 5 points give 10 vertices and, as a strip, 8 triangles, the count
    // DrawChunk gets below.
    const int vertexCount = 2 * count;
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kStripChannelMask, vertexCount, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return;

    // BuildLineStrip grows a box through outBounds, but Render has no use for it: the bounds come
    // from GetWorldAABB and GetLocalAABB.
    MinMaxAABB discarded(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // A copy, so that the chunk's address does not stay in m_Parameters after the chunk is
    // released.
    StripBuildParameters parameters = m_Parameters;
    parameters.outVertices = static_cast<StripVertex*>(vertices);
    parameters.outBounds = &discarded;
    parameters.colorTable = nullptr;
    parameters.cameraMatrix = camera->GetWorldToCameraMatrix();
    BuildLineStrip(parameters, points.data(), count);
    vbo.ReleaseChunk(vertexCount, 0);

    // The vertices are already in camera space, so the device's view matrix would move them a
    // second time. It is saved by value and put back for the draws that follow.
    const Matrix4x4f saved = device->GetViewMatrix();
    const Matrix4x4f identity(Matrix4x4f::IdentityTag{});
    device->SetViewMatrix(identity.GetPtr());
    vbo.DrawChunk(ViewOf(channels), vertexCount - 2);
    device->SetViewMatrix(saved.GetPtr());
}

IMPLEMENT_CLASS(LineRenderer)
IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)
