/*
 * Keeps a moving object's recent positions in two parallel deques, points and times, newest at the
 * front, and draws them as one triangle strip. A transform message merely raises a flag. The scene
 * update then drops expired samples, takes a new one if the object has moved far enough, and
 * settles bounds, visibility and autodestruction. Render reads the samples without changing them,
 * but replaces the bounds with those of the strip it has built.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
// Shared by every trail renderer; rendering is not re-entrant.
std::vector<Vector3f>& TrailScratchPoints()
{
    // Keeps its capacity between draws, so a trail no longer than an earlier one needs no new
    // allocation.
    static std::vector<Vector3f> points;
    return points;
}

// Scheduled with a delay in the past so the destruction runs at the next pass.
const float kAutodestructDelay = -100.0f;

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}
} // namespace

TrailRenderer::TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode, kRendererTrail), m_TransformChanged(true), m_Time(5.0f), m_MinVertexDistance(0.1f),
      m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_AutodestructState(kAutodestructOff)
{
    m_Parameters.cameraMatrix.SetIdentity();
    for (ColorRGBA32& c : m_Colors.colors)
        c = ColorRGBA32(255, 255, 255, 255);
    // Zero alpha on the last colour lets the band fade out towards its oldest sample.
    m_Colors.colors[Gradient::kColorCount - 1].a = 0;
    // Stays hidden until the scene update has counted enough samples to draw.
    SetVisible(false);
}

TrailRenderer::~TrailRenderer() {}

void TrailRenderer::InitializeClass()
{
    REGISTER_MESSAGE(TrailRenderer, kTransformChanged, TransformChangedMessage, int);
}

void TrailRenderer::Reset()
{
    Super::Reset();
    // Makes the next scene update take a first sample even if the object does not move.
    m_TransformChanged = true;
    m_Points.clear();
    m_Times.clear();
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    for (ColorRGBA32& c : m_Colors.colors)
        c = ColorRGBA32(255, 255, 255, 255);
    m_Colors.colors[Gradient::kColorCount - 1].a = 0;
}

// Several moves before one scene update lead to a single distance check, made at the position the
// object has by then.
void TrailRenderer::TransformChangedMessage(int)
{
    TransformChanged();
    m_TransformChanged = true;
}

void TrailRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    const float now = float(GetGameClock().GetGameClockTime());
    // New samples go in at the front, so the oldest is at the back and the loop can stop at the
    // first one still alive. With m_Time 5, a sample taken at 10 goes once the clock has passed
    // 15. Both deques must be popped together, as an index names the same sample in each.
    while (!m_Times.empty() && m_Times.back() + m_Time < now)
    {
        m_Times.pop_back();
        m_Points.pop_back();
    }

    if (m_TransformChanged)
    {
        const Vector3f q = QueryComponent<Transform>()->GetPosition();
        // The empty test comes first because front() needs an element. Squared lengths save a
        // square root: a distance of 0.1 is compared as 0.01.
        if (m_Points.empty() || SqrMagnitude(m_Points.front() - q) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(q);
            m_Times.push_front(now);
        }
        // Here the box can only grow; it shrinks again when Render rebuilds it from the samples
        // that remain.
        MinMaxAABB box(m_Bounds);
        box.Encapsulate(m_Points.front());
        m_Bounds = AABB(box);
    }
    BoundsChanged();

    // Three samples are needed to show the trail. Autodestruction waits for that moment: an armed
    // trail is marked as seen here, and its object is destroyed when the count later falls to two
    // or fewer. A trail that was never long enough is therefore left alone.
    if (m_Points.size() > 2)
    {
        SetVisible(true);
        if (m_AutodestructState != kAutodestructOff)
            m_AutodestructState = kAutodestructArmedAndSeen;
    }
    else
    {
        if (m_AutodestructState == kAutodestructArmedAndSeen)
            DestroyObjectDelayed(GetGameObjectPtr(), kAutodestructDelay);
        SetVisible(false);
    }
    // Samples must go on ageing while the object rests, so the update is requested even when
    // nothing moved.
    SetPendingSceneUpdate(true);
    m_TransformChanged = false;
}

void TrailRenderer::GetLocalAABB(AABB& box)
{
    Vector3f position;
    Quaternionf rotation;
    QueryComponent<Transform>()->GetPositionAndRotation(position, rotation);
    // m_Bounds is in world space; position and rotation are undone here, but not the transform's
    // scale.
    InverseTransformAABBByRotationPosition(m_Bounds, rotation, position, box);
}

void TrailRenderer::Render(int, const VertexChannelBindings& channels)
{
    const int count = int(m_Points.size());
    if (count < 2)
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    GfxDevice* device = GetGfxDevicePtr();
    if (camera == nullptr || device == nullptr)
        return;

    std::vector<Vector3f>& points = TrailScratchPoints();
    // A deque is not contiguous, while the strip builder takes a plain array. The copy also lets
    // the first point be moved without altering the stored sample.
    points.assign(m_Points.begin(), m_Points.end());
    // The band starts at the object, wherever it is between samples.
    points[0] = QueryComponent<Transform>()->GetPosition();

    // Two vertices per point: 3 points give 6 vertices, and the strip drawn below has 6 - 2 = 4
    // triangles.
    const int vertexCount = 2 * count;
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kStripChannelMask, vertexCount, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return;

    const float inf = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first point added sets both corners.
    MinMaxAABB built(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
    // Works on a copy, so the pointers to this draw's buffers do not outlive it in the member.
    StripBuildParameters parameters = m_Parameters;
    parameters.outVertices = static_cast<StripVertex*>(vertices);
    parameters.outBounds = &built;
    parameters.colorTable = m_Colors.colors;
    parameters.cameraMatrix = camera->GetWorldToCameraMatrix();
    BuildLineStrip(parameters, points.data(), count);
    vbo.ReleaseChunk(vertexCount, 0);

    m_Bounds = AABB(built);
    // The box is widened by the larger of the two widths: 0.5 and 1 add 1 to the extent on every
    // axis.
    const float grow = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    m_Bounds.m_Extent += Vector3f(grow, grow, grow);

    // The camera matrix has already gone into the strip build, so the draw uses an identity view.
    // The saved view must be put back for whatever is drawn next.
    const Matrix4x4f saved = device->GetViewMatrix();
    const Matrix4x4f identity(Matrix4x4f::IdentityTag{});
    device->SetViewMatrix(identity.GetPtr());
    vbo.DrawChunk(ViewOf(channels), vertexCount - 2);
    device->SetViewMatrix(saved.GetPtr());
}

IMPLEMENT_CLASS_HAS_INIT(TrailRenderer)
IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)
