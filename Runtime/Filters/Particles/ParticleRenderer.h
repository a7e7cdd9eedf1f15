#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

class Camera;

// The texture-sheet animation settings: frames across, frames down, and how many times the
// sequence runs over a particle's life.
struct UVAnimation
{
    DECLARE_SERIALIZE_NO_PPTR(UVAnimation)
    int xTile = 1;
    int yTile = 1;
    float cycles = 1;
};

template<class TransferFunction>
void UVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", kDebugPropertyMask);
    transfer.Transfer(yTile, "y Tile", kDebugPropertyMask);
    transfer.Transfer(cycles, "cycles", kDebugPropertyMask);
}

// One vertex of a particle quad, in camera space: position, normal, colour, texture
// coordinate (channels 0 to 3).
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(ParticleVertex) == 36, "particle vertices are 36 bytes");

enum ParticleRenderMode
{
    kParticleBillboard = 0,
    kParticleStretchForward = 1,
    kParticleSortedBillboard = 2,
    kParticleStretchBackward = 3,
    kParticleHorizontal = 4,
    kParticleVertical = 5
};

// Everything the quad builder needs besides the particles, set up once per draw.
struct ParticleQuadParameters
{
    Matrix4x4f toCamera;            // particle space to camera space
    Vector3f axisA, axisB;          // the square's axes in particle space (modes 4 and 5)
    Vector3f cameraVelocity;        // in particle space
    int mode = kParticleBillboard;
    float lengthScale = 2;
    float velocityScale = 0;
    float cameraVelocityScale = 0;
    // The drawn size at camera depth z is at most sizeLimitScale x -z (perspective) or
    // sizeLimitScale (orthographic).
    float sizeLimitScale = 0;
    bool orthographic = false;
    bool swapColorBytes = false;
    const Rectf* frames = nullptr;  // none: the whole texture
    int frameCount = 0;
    float cycles = 1;
};

// Writes four vertices per particle, the corners top left, top right, bottom right and
// bottom left, as the device's quads primitive draws them.
void BuildParticleQuads(const ParticleQuadParameters& parameters, const Particle* particles, int count,
                        ParticleVertex* out);

// Draws the particles of the emitter on its game object as one quad each, built per camera
// in camera space and drawn through one chunk of the device's dynamic vertex buffer. Its
// scene entry follows the emitter: visible with fresh bounds while there are particles.
class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(ParticleRenderer)
public:
    enum
    {
        // 16-bit quad indices reach 16384 quads; a sheet of more frames than this is refused.
        kMaxUVFrames = 65536
    };

    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;
    void CheckConsistency() override;

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void GetWorldAABB(AABB& box) override;
    void GetLocalAABB(AABB& box) override;

    void UpdateSceneRegistration() override;
    // The emitter queues its renderer after each step.
    void ScheduleSceneUpdate() { SetPendingSceneUpdate(true); }

    // Rebuilds the frame table from the tile counts (run at wake-up).
    void BuildUVFrames();
    // The scripts' uvTiles: the rectangles as given.
    void SetUVFrames(const Rectf* frames, int count);
    const Rectf* GetUVFrames() const { return m_UVFrames.empty() ? nullptr : m_UVFrames.data(); }
    int GetUVFrameCount() const { return int(m_UVFrames.size()); }

    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float v) { m_LengthScale = v; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float v) { m_VelocityScale = v; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float v) { m_CameraVelocityScale = v; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float v) { m_MaxParticleSize = v; }
    const UVAnimation& GetUVAnimation() const { return m_UVAnimation; }
    UVAnimation& GetUVAnimation() { return m_UVAnimation; }

    // The quad builder's settings for this renderer under the camera (exposed for tests).
    bool MakeQuadParameters(Camera& camera, ParticleQuadParameters& out) const;

protected:
    ~ParticleRenderer() override;

private:
    // The emitter's box, with the tails in mode 3 and padded by the largest particle, in
    // the emitter's own space; false without an emitter.
    bool GetBoundsInParticleSpace(AABB& box) const;

    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    UVAnimation m_UVAnimation;
    std::vector<Rectf> m_UVFrames;
};

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kDebugPropertyMask);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kDebugPropertyMask);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_UVAnimation, "UV Animation");
}
