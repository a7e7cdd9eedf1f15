/*
 * Draws a skybox as textured quads streamed through the device's dynamic vertex buffer, under a
 * projection whose far plane lies at infinity. The Camera overload packs what is needed into a
 * CameraView for the main overload, which saves the device matrices, sets its own, draws and
 * restores them. The pass count of the shader's first sub-shader picks between a cube around the
 * camera and one quad in view space.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>

namespace
{
const uint32_t kPositionAndUV = (1u << 0) | (1u << 3);
const int kSingleQuad = 6;

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

void DrawQuad(GfxDevice& device, Tolvu::Material& material, Shader& shader, int quad, int pass)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kPositionAndUV, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
        return;
    // The row is copied as it stands, 4 x 5 floats or 80 bytes, so the layout of kFaces must match
    // the channels in kPositionAndUV.
    std::memcpy(vertices, Skybox::kFaces[quad], sizeof(Skybox::kFaces[quad]));
    vbo.ReleaseChunk(4, 0);
    const VertexChannelBindings* bindings = material.SetPassWithShader(pass, shader, 0);
    if (bindings != nullptr)
        vbo.DrawChunk(ViewOf(*bindings), 2);
}
}

// A cube pass uses its own number as the row index, so reordering the first six rows would move
// pictures to other sides.
const float Skybox::kFaces[7][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},          // +z
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},      // -z
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},          // +x
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},      // -x
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},          // +y
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},      // -y
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},      // single quad
};

Skybox::Skybox(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

Tolvu::Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

Matrix4x4f Skybox::CalculateSkyboxProjection(const Matrix4x4f& base, bool orthographic, float skyNear)
{
    Matrix4x4f projection = orthographic ? Matrix4x4f::identity : base;
    // With a perspective base, a point at z = -n (n being skyNear) gets clip z 0.999999n -
    // 1.999999n = -n over w = n, so depth -1. A very distant point tends to 0.999999, just inside
    // the far limit.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * skyNear;
    return projection;
}

void Skybox::RenderSkybox(Tolvu::Material* material, const CameraView& view)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState saved;
    saved.Store(device);

    const float skyNear = view.nearPlane * 0.01f;
    const float scale = view.farPlane * 10.0f;
    const Matrix4x4f projection = CalculateSkyboxProjection(view.projectionWithSkyNear, view.orthographic, skyNear);
    Matrix4x4f world;
    // Centred on the camera, the cube does not shift as the camera moves. A far plane of 1000 puts
    // its faces 10000 away.
    world.SetTranslate(view.position);
    world.Scale(Vector3f(scale, scale, scale));
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection);

    IntShader& parsed = *shader->GetParsedShader();
    const int passes = parsed.GetSubShaderCount() > 0 ? parsed.GetSubShader(0).GetValidPassCount() : 0;
    if (passes == 6)
    {
        for (int face = 0; face < 6; ++face)
            DrawQuad(device, *material, *shader, face, face);
    }
    else
    {
        // The single quad lies at z = -1 in view space, so the view rotation and the translation
        // set above must both go, or it would not stay in front of the camera.
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
        Matrix4x4f scaled;
        scaled.SetScale(Vector3f(scale, scale, scale));
        device.SetWorldMatrix(scaled.GetPtr());
        DrawQuad(device, *material, *shader, kSingleQuad, 0);
    }

    saved.Restore(device);
}

void Skybox::RenderSkybox(Tolvu::Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    CameraView view;
    view.nearPlane = camera.GetNear();
    view.farPlane = camera.GetFar();
    view.orthographic = camera.GetOrthographic();
    view.position = camera.GetPosition();
    view.projectionWithSkyNear = Matrix4x4f::identity;
    // This 0.01 and the one behind skyNear in the other overload must stay equal.
    if (!view.orthographic)
        camera.CalculateProjectionWithNear(view.nearPlane * 0.01f, view.projectionWithSkyNear);
    RenderSkybox(material, view);
}

IMPLEMENT_CLASS(Skybox)
IMPLEMENT_OBJECT_SERIALIZE(Skybox)
