/*
 * Turns an emitter's particles into camera-facing, stretched or axis-aligned quads and draws them
 * in one call. Render takes its settings from MakeQuadParameters, sorts the emitter's own array in
 * place for the sorted mode, lets BuildParticleQuads fill a dynamic buffer chunk and draws it
 * under an identity view, because the corners are already in camera space. Texture-sheet frames
 * are laid out beforehand in m_UVFrames, where an empty table means the whole texture. Bounds and
 * visibility take a separate path, from the emitter's shared state to the scene entry.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
// Position, normal, colour and first texture coordinate.
const uint32_t kParticleChannelMask = 15;
const float kHalfSqrt2 = 0.70710677f;
const float kMinSqrSpeed = 1e-5f;

// Shared by every particle renderer; rendering is not re-entrant.
std::vector<float>& ParticleDepthScratch()
{
    static std::vector<float> depths;
    return depths;
}

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

// Back to front: ascending camera-space depth, equal depths keeping their order. The
// emitter's array keeps this order, so the next frame's sort has little left to do.
void SortBackToFront(std::vector<Particle>& particles, const Matrix4x4f& toCamera)
{
    std::vector<float>& depth = ParticleDepthScratch();
    const size_t count = particles.size();
    if (depth.size() < count)
        depth.resize(count);
    // The third matrix row gives camera-space z. Its translation is left out because it adds the
    // same amount to each depth and cannot change the order. The camera looks down negative z, so
    // the smallest value is the farthest particle.
    const float r0 = toCamera.Get(2, 0), r1 = toCamera.Get(2, 1), r2 = toCamera.Get(2, 2);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = particles[i].position;
        depth[i] = r0 * p.x + r1 * p.y + r2 * p.z;
    }
    // Insertion sort: the exchanges of a gnome sort, one element moved at a time.
    for (size_t i = 1; i < count; ++i)
    {
        // With depths -5, -2, -9 the second stays put, then -9 is lifted out, -2 and -5 move up
        // one slot and -9 lands first. A NaN depth fails the comparison and stays where it is.
        if (!(depth[i - 1] > depth[i]))
            continue;
        const float key = depth[i];
        const Particle moving = particles[i];
        size_t j = i;
        while (j > 0 && depth[j - 1] > key)
        {
            depth[j] = depth[j - 1];
            particles[j] = particles[j - 1];
            --j;
        }
        depth[j] = key;
        particles[j] = moving;
    }
}

// The x and y of c x d made unit length in 2D (zero when both are zero), times h.
Vector3f StretchSideVector(const Vector3f& c, const Vector3f& d, float h)
{
    // c runs from the eye to the particle and d along the streak, so their cross product widens
    // the streak across the line of sight.
    const Vector3f n = Cross(c, d);
    const float length = std::sqrt(n.x * n.x + n.y * n.y);
    if (!(length > 0.0f))
        return Vector3f(0, 0, 0);
    return Vector3f(n.x / length * h, n.y / length * h, 0);
}

// The frame of a particle of the given life share: 0 at full energy, the last near death.
uint32_t FrameIndex(const ParticleQuadParameters& parameters, float energy, float startEnergy)
{
    // Four frames, one cycle: full energy gives a share of 3.996, elapsed 3 and frame 4 - 3 - 1 =
    // 0; half energy gives 1.998 and frame 2; near death elapsed is 0 and the frame 3. Without the
    // 1.001, full energy would reach 4 and wrap round to the last frame.
    const float frames = float(parameters.frameCount) * parameters.cycles;
    const uint32_t total = uint32_t(int32_t(frames));
    const float share = frames / 1.001f * energy / startEnergy;
    uint32_t elapsed;
    // The range is tested before the cast, because converting an out-of-range float or a NaN to an
    // unsigned integer is undefined. The negated test sends NaN, such as 0 / 0 from a zero start
    // energy, to 0.
    if (!(share > 0.0f))
        elapsed = 0;
    else if (share >= 4294967296.0f)
        elapsed = UINT32_MAX;
    else
        elapsed = uint32_t(share);
    // The remainder keeps the index below frameCount even when the unsigned subtraction wraps.
    // frameCount must be above zero, which BuildParticleQuads checks before calling.
    return (total - elapsed - 1u) % uint32_t(parameters.frameCount);
}
} // namespace

void BuildParticleQuads(const ParticleQuadParameters& pp, const Particle* particles, int count, ParticleVertex* out)
{
    const Matrix4x4f& M = pp.toCamera;
    const Vector3f normal(0, 0, 1);
    const float cameraShare = pp.cameraVelocityScale;
    for (int i = 0; i < count; ++i, out += 4)
    {
        const Particle& p = particles[i];
        const Vector3f c = M.MultiplyPoint3(p.position);
        Vector3f q[4];
        // Returns half the drawn size, as corners are offset both ways from the middle. With
        // sizeLimitScale 0.5 and depth -10 the limit is 5, so size 8 yields 2.5 and size 2 yields
        // 1.
        auto limited = [&pp, &p](float depth) {
            const float limit = pp.orthographic ? pp.sizeLimitScale : -depth * pp.sizeLimitScale;
            return 0.5f * (p.size < limit ? p.size : limit);
        };
        switch (pp.mode)
        {
        case kParticleStretchForward:
        case kParticleStretchBackward:
        {
            const Vector3f u = p.velocity - pp.cameraVelocity * cameraShare;
            const float sqr = SqrMagnitude(u);
            // Makes the streak |u| x velocityScale + size x lengthScale long. At speed 4, size
            // 0.5, lengthScale 2 and velocityScale 0.1, f is 0.1 + 1 / 4 = 0.35 and the streak 1.4
            // long. Below the cut-off f is 0, which avoids a division by zero and puts both ends
            // on one point.
            const float f = sqr > kMinSqrSpeed ? pp.velocityScale + p.size * pp.lengthScale / std::sqrt(sqr) : 0.0f;
            if (pp.mode == kParticleStretchForward)
            {
                const Vector3f e = M.MultiplyPoint3(p.position + u * f);
                const float h = limited(e.z);
                float dx = e.x - c.x, dy = e.y - c.y;
                const float d2 = dx * dx + dy * dy;
                // A streak seen end-on, or one without length, has no screen direction to
                // normalise, so the x axis stands in for it.
                if (d2 < 1e-5f)
                {
                    dx = 1;
                    dy = 0;
                }
                else
                {
                    const float inv = 1.0f / std::sqrt(d2);
                    dx *= inv;
                    dy *= inv;
                }
                const Vector3f n(-dy * h, dx * h, 0);
                q[0] = c + n;
                q[1] = e + n;
                q[2] = e - n;
                q[3] = c - n;
            }
            else
            {
                const Vector3f t = M.MultiplyPoint3(p.position - u * f);
                // The tail's depth limits the width here. A particle too slow to stretch has t
                // equal to c, so the side vector is zero and the quad collapses to a point.
                const Vector3f n = StretchSideVector(c, c - t, limited(t.z));
                q[0] = c + n;
                q[1] = t + n;
                q[2] = t - n;
                q[3] = c - n;
            }
            break;
        }
        case kParticleHorizontal:
        case kParticleVertical:
        {
            // Half the diagonal is as far behind the centre as a corner of an unscaled square can
            // lie, so the limit is taken at that depth.
            const float h = limited(c.z - kHalfSqrt2 * p.size);
            const float cr = p.rotation == 0.0f ? h : std::cos(p.rotation) * h;
            const float sr = p.rotation == 0.0f ? 0.0f : std::sin(p.rotation) * h;
            // Corner offsets (dx, dy) = (-1, 1), (1, 1), (1, -1), (-1, -1) along B and A.
            const Vector3f b0 = pp.axisB * (-cr + sr), a0 = pp.axisA * (sr + cr);
            const Vector3f b1 = pp.axisB * (cr + sr), a1 = pp.axisA * (-sr + cr);
            q[0] = M.MultiplyPoint3(p.position + b0 + a0);
            q[1] = M.MultiplyPoint3(p.position + b1 + a1);
            // Opposite corners mirror each other through the centre. The offsets are added before
            // M, so the system's rotation and scale act on the square, unlike billboard offsets,
            // which are added in camera space.
            q[2] = M.MultiplyPoint3(p.position - b0 - a0);
            q[3] = M.MultiplyPoint3(p.position - b1 - a1);
            break;
        }
        default:
        {
            // Billboards, sorted or not; other mode values draw as billboards.
            const float h = limited(c.z);
            // Most systems never turn their particles: no trigonometry for those.
            const float cr = p.rotation == 0.0f ? h : std::cos(p.rotation) * h;
            const float sr = p.rotation == 0.0f ? 0.0f : std::sin(p.rotation) * h;
            // A quarter turn gives cr = 0 and sr = h, moving the top left corner from (-h, h) to
            // (h, h): positive rotation is clockwise on screen.
            const Vector3f o0(-cr + sr, sr + cr, 0);
            const Vector3f o1(cr + sr, -sr + cr, 0);
            q[0] = c + o0;
            q[1] = c + o1;
            q[2] = c - o0;
            q[3] = c - o1;
            break;
        }
        }

        float x = 0, y = 0, w = 1, h = 1;
        if (pp.frames != nullptr && pp.frameCount > 0)
        {
            const Rectf& r = pp.frames[FrameIndex(pp, p.energy, p.startEnergy)];
            x = r.x;
            y = r.y;
            w = r.width;
            h = r.height;
        }
        const Vector2f uv[4] = {Vector2f(x, y + h), Vector2f(x + w, y + h), Vector2f(x + w, y), Vector2f(x, y)};
        ColorRGBA32 color = p.color;
        // Swapped on a copy, so the emitter's particle keeps its own byte order for the next draw.
        if (pp.swapColorBytes)
            std::swap(color.r, color.b);
        for (int k = 0; k < 4; ++k)
        {
            out[k].position = q[k];
            out[k].normal = normal;
            out[k].color = color;
            out[k].uv = uv[k];
        }
    }
}

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode, kRendererParticle), m_StretchParticles(kParticleBillboard), m_LengthScale(2),
      m_VelocityScale(0), m_MaxParticleSize(0.25f), m_CameraVelocityScale(0)
{
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer() {}

// Keep these values in step with the constructor's. The frame table is not touched, since
// BuildUVFrames derives it at wake-up.
void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = kParticleBillboard;
    m_LengthScale = 2;
    m_VelocityScale = 0;
    m_MaxParticleSize = 0.25f;
    m_CameraVelocityScale = 0;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Replaces a table set earlier through SetUVFrames with the one made from the tile counts.
    BuildUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN fails the comparison too, so the negated test turns it into 0 along with negative
    // values.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0;
    if (m_UVAnimation.xTile < 2)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 2)
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0;
}

void ParticleRenderer::BuildUVFrames()
{
    // Repeated here because GetUVAnimation lets the counts change after CheckConsistency; a zero
    // would reach the divisions below.
    if (m_UVAnimation.xTile < 1)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 1)
        m_UVAnimation.yTile = 1;
    const int64_t frames = int64_t(m_UVAnimation.xTile) * int64_t(m_UVAnimation.yTile);
    m_UVFrames.clear();
    m_UVFrames.shrink_to_fit();
    if (frames == 1)
        return;
    if (frames > kMaxUVFrames)
    {
        char message[160];
        snprintf(message, sizeof message,
                 "Particle renderer tiles of %d x %d make more than %d frames; the texture is used whole",
                 m_UVAnimation.xTile, m_UVAnimation.yTile, int(kMaxUVFrames));
        TOLVU_LOG(message, kError, GetInstanceID());
        return;
    }
    m_UVFrames.resize(size_t(frames));
    const int across = m_UVAnimation.xTile;
    const float w = 1.0f / float(across);
    const float h = 1.0f / float(m_UVAnimation.yTile);
    for (int i = 0; i < int(frames); ++i)
    {
        const int row = i / across;
        const int column = i - row * across;
        // Frames run left to right from the top row, while v starts at the bottom. With 4 x 2
        // tiles, frame 5 is row 1, column 1: x = 0.25 and y = 1 - 0.5 - 0.5 = 0.
        m_UVFrames[size_t(i)] = Rectf(float(column) * w, 1.0f - h - float(row) * h, w, h);
    }
}

// The old table is dropped before the copy, so frames must not point into this renderer's own
// table. Null or a count of zero or less leaves the whole texture in use.
void ParticleRenderer::SetUVFrames(const Rectf* frames, int count)
{
    m_UVFrames.clear();
    m_UVFrames.shrink_to_fit();
    // Sixteen bytes a frame must fit in 32 bits.
    if (frames == nullptr || count <= 0 || uint64_t(count) * sizeof(Rectf) > UINT32_MAX)
        return;
    m_UVFrames.assign(frames, frames + count);
}

void ParticleRenderer::UpdateSceneRegistration()
{
    if (ParticleEmitter* emitter = QueryComponent<ParticleEmitter>())
    {
        const bool any = emitter->GetParticleCount() > 0;
        SetVisible(any);
        if (any)
            BoundsChanged();
    }
    else
    {
        SetPendingSceneUpdate(false);
    }
    Super::UpdateSceneRegistration();
}

bool ParticleRenderer::GetBoundsInParticleSpace(AABB& box) const
{
    ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    if (emitter == nullptr)
        return false;
    const ParticleSystemState& state = emitter->GetState();
    MinMaxAABB bounds = state.bounds;
    if (m_StretchParticles == kParticleStretchBackward)
    {
        for (const Particle& p : emitter->GetParticles())
        {
            // The same stretch as in BuildParticleQuads, but from the particle's own velocity,
            // since no camera is known here.
            const float sqr = SqrMagnitude(p.velocity);
            if (sqr > kMinSqrSpeed)
                bounds.Encapsulate(p.position -
                                   p.velocity * (m_VelocityScale + m_LengthScale * p.size / std::sqrt(sqr)));
        }
    }
    // An emitter that has produced nothing yet has an empty box: none around its place.
    if (!(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z))
    {
        // Empty bounds hold infinities, which must not reach the transforms in the callers. The
        // result is still true because the emitter exists, and callers rely on that to use it
        // without another null test.
        box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return true;
    }
    // The bounds enclose particle centres. Half the diagonal covers a square at any rotation: a
    // largest size of 2 pads by about 1.41.
    const float pad = state.maxParticleSize * kHalfSqrt2;
    const Vector3f padding(pad, pad, pad);
    bounds.m_Min = bounds.m_Min - padding;
    bounds.m_Max = bounds.m_Max + padding;
    box = AABB(bounds);
    return true;
}

void ParticleRenderer::GetWorldAABB(AABB& box)
{
    AABB local;
    if (!GetBoundsInParticleSpace(local))
    {
        box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    Transform* transform = QueryComponent<Transform>();
    if (emitter->GetUseWorldSpace() || transform == nullptr)
    {
        box = local;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    TransformAABBByRotationPosition(local, rotation, position, box);
}

void ParticleRenderer::GetLocalAABB(AABB& box)
{
    AABB particles;
    if (!GetBoundsInParticleSpace(particles))
    {
        box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    Transform* transform = QueryComponent<Transform>();
    if (!emitter->GetUseWorldSpace() || transform == nullptr)
    {
        box = particles;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    InverseTransformAABBByRotationPosition(particles, rotation, position, box);
}

bool ParticleRenderer::MakeQuadParameters(Camera& camera, ParticleQuadParameters& out) const
{
    ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    GfxDevice* device = GetGfxDevicePtr();
    if (emitter == nullptr || device == nullptr)
        return false;
    Transform* transform = QueryComponent<Transform>();
    const bool world = emitter->GetUseWorldSpace() || transform == nullptr;

    out.mode = m_StretchParticles;
    if (m_StretchParticles == kParticleHorizontal)
    {
        out.axisA = Vector3f(0, 0, 1);
        out.axisB = Vector3f(1, 0, 0);
    }
    else
    {
        out.axisA = Vector3f(0, 1, 0);
        Transform* cameraTransform = camera.QueryComponent<Transform>();
        const Vector3f forward =
            cameraTransform != nullptr ? RotateVectorByQuat(cameraTransform->GetRotation(), Vector3f(0, 0, 1))
                                       : Vector3f(0, 0, 1);
        // Up cross forward is level and sideways to the camera, so the vertical square stays
        // upright and turns about y to face it. Looking along +z gives (1, 0, 0).
        out.axisB = NormalizeSafe(Cross(out.axisA, forward));
    }

    // The device must already hold this camera's view when this runs.
    out.toCamera = device->GetViewMatrix();
    out.cameraVelocity = camera.GetVelocity();
    if (!world)
    {
        // Applied right to left: particle to world, then world to camera. The camera velocity goes
        // the other way, into particle space, where the builder subtracts it from particle
        // velocities.
        out.toCamera = out.toCamera * transform->GetLocalToWorldMatrix();
        out.cameraVelocity = transform->InverseTransformDirection(out.cameraVelocity);
    }

    const float width = camera.GetWorldWidthAtFarPlane();
    out.orthographic = camera.GetOrthographic();
    // The limit is a share of the view's width. A width of 200 at a far plane of 100 with a
    // maximum of 0.25 gives 0.5; at distance 10 the view is 20 wide and the limit 5, a quarter of
    // it. An orthographic view is equally wide at any depth, so far drops out.
    out.sizeLimitScale = out.orthographic ? width * m_MaxParticleSize : width * m_MaxParticleSize / camera.GetFar();
    out.lengthScale = m_LengthScale;
    out.velocityScale = m_VelocityScale;
    out.cameraVelocityScale = m_CameraVelocityScale;
    out.swapColorBytes = GetGraphicsCaps().swapColorBytes;
    // Borrowed from m_UVFrames: rebuilding or setting the table invalidates the pointer, so the
    // parameters must be used before that.
    out.frames = GetUVFrames();
    out.frameCount = GetUVFrameCount();
    out.cycles = m_UVAnimation.cycles;
    return true;
}

void ParticleRenderer::Render(int, const VertexChannelBindings& channels)
{
    ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    GfxDevice* device = GetGfxDevicePtr();
    if (camera == nullptr || device == nullptr)
        return;

    ParticleQuadParameters parameters;
    if (!MakeQuadParameters(*camera, parameters))
        return;
    std::vector<Particle>& particles = emitter->GetParticles();
    // Quads are written and drawn in array order, so the sort has to come before the builder.
    if (m_StretchParticles == kParticleSortedBillboard)
        SortBackToFront(particles, parameters.toCamera);

    const int count = int(particles.size());
    const int vertexCount = 4 * count;
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kParticleChannelMask, vertexCount, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
        return;
    BuildParticleQuads(parameters, particles.data(), count, static_cast<ParticleVertex*>(vertices));
    vbo.ReleaseChunk(vertexCount, 0);

    // Taken by value, as the device's matrix is about to be replaced.
    const Matrix4x4f saved = device->GetViewMatrix();
    const Matrix4x4f identity(Matrix4x4f::IdentityTag{});
    device->SetViewMatrix(identity.GetPtr());
    vbo.DrawChunk(ViewOf(channels), 2 * count);
    // MakeQuadParameters reads the view from the device, so the next particle renderer would get
    // an identity view if this were not put back.
    device->SetViewMatrix(saved.GetPtr());
}

IMPLEMENT_CLASS(ParticleRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)
