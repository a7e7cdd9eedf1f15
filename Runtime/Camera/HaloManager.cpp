/*
 * Holds the registered halos and draws those the current camera sees from one dynamic vertex
 * chunk. Awake signs the manager up for the render callback, which leads to RenderRenderable. That
 * reserves room for the worst case, lets WriteHalos cull, fade and pack the entries in camera
 * space, and draws the result under an identity view matrix. Entries are found by handle with a
 * linear search and stay in ascending handle order.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
// RenderRenderable casts the chunk to HaloVertex, so these channels have to match its position,
// colour and UV.
const uint32_t kHaloChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelUV);

inline HaloVertex Vertex(float x, float y, float z, ColorRGBA32 color, float u, float v)
{
    return HaloVertex{Vector3f(x, y, z), color, u, v};
}

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}
} // namespace

HaloManager::HaloManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

HaloManager::~HaloManager()
{
    // Unregistered here so that the render manager keeps no pointer to a destroyed object.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveOnRenderCallback(this);
}

void HaloManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // Removed before being added, so a repeated Awake does not register the manager twice.
        manager->RemoveOnRenderCallback(this);
        manager->AddOnRenderCallback(this, kRenderQueue);
    }
}

int HaloManager::AddHalo()
{
    Entry entry;
    // The last entry has the largest handle, so one more is unique among the live ones. With 1, 2,
    // 3 registered, removing 2 makes the next 4, while removing 3 makes it 3 again. Handles start
    // at 1 because Halo uses 0 for unregistered.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, UInt32 layerMask)
{
    for (Entry& entry : m_Halos)
        if (entry.handle == handle)
        {
            entry.position = position;
            entry.color = color;
            entry.size = size;
            entry.layerMask = layerMask;
            return;
        }
}

void HaloManager::RemoveHalo(int handle)
{
    // Erasing keeps the order of the rest, which AddHalo relies on. It also invalidates the
    // iterator, hence the immediate return.
    for (auto it = m_Halos.begin(); it != m_Halos.end(); ++it)
        if (it->handle == handle)
        {
            m_Halos.erase(it);
            return;
        }
}

// Returns how many halos were written. They are packed from the start of out without gaps for
// culled ones; out needs room for the smaller of count and kMaxHalos, and entries past that limit
// are ignored.
int HaloManager::WriteHalos(const Entry* entries, int count, const Matrix4x4f& worldToCamera, UInt32 cullingMask,
                            bool swapColorBytes, HaloVertex* out)
{
    const int n = std::min(count, int(kMaxHalos));
    int drawn = 0;
    for (int i = 0; i < n; ++i)
    {
        const Entry& entry = entries[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        const float s = entry.size;
        // Closer than its size, behind the camera, or not a number: not drawn.
        if (!(p.z <= -s) || (entry.layerMask & cullingMask) == 0)
            continue;
        ColorRGBA32 color = entry.color;
        // Size 2 at z -3 is 1.5 sizes away: 382.5 - 255 + 0.5 gives k = 128, and a channel of 255
        // becomes 127. A size of 0 cannot reach the division, because the test above has already
        // required z <= 0.
        if (p.z > -2.0f * s)
        {
            // Fading in between one and two sizes from the camera plane.
            // A negative size would give factors outside a byte's range.
            const int k = std::clamp(int(std::floor(-255.0f * p.z / s - 255.0f + 0.5f)), 0, 255);
            color = ColorRGBA32(uint8_t((color.r * k) >> 8), uint8_t((color.g * k) >> 8), uint8_t((color.b * k) >> 8),
                                uint8_t((color.a * k) >> 8));
        }
        if (swapColorBytes)
            std::swap(color.r, color.b);

        const float x = p.x, y = p.y, z = p.z;
        // The centre is pulled towards the camera by a third of the size, making a shallow cone:
        // size 3 brings it about 1 unit nearer.
        const HaloVertex c = Vertex(x, y, z + 0.333f * s, color, 0.5f, 0.5f);
        // Eight points around a square, with the first repeated at the end to close the ring.
        const HaloVertex ring[9] = {
            Vertex(x - s, y, z, color, 0, 0.5f),     Vertex(x - s, y - s, z, color, 0, 0),
            Vertex(x, y - s, z, color, 0.5f, 0),     Vertex(x + s, y - s, z, color, 1, 0),
            Vertex(x + s, y, z, color, 1, 0.5f),     Vertex(x + s, y + s, z, color, 1, 1),
            Vertex(x, y + s, z, color, 0.5f, 1),     Vertex(x - s, y + s, z, color, 0, 1),
            Vertex(x - s, y, z, color, 0, 0.5f),
        };
        // C, C, then each ring vertex after the centre, then C: 2 + 2 x 9 + 1 = 21.
        HaloVertex* v = out + size_t(drawn) * kVerticesPerHalo;
        *v++ = c;
        *v++ = c;
        // Two neighbouring ring vertices with the centre between them form a visible triangle.
        // Triangles holding the centre twice have no area, and the doubled centre at both ends
        // lets the strip pass to the next halo unseen.
        for (const HaloVertex& r : ring)
        {
            *v++ = r;
            *v++ = c;
        }
        *v = c;
        ++drawn;
    }
    return drawn;
}

Tolvu::Material* HaloManager::GetHaloMaterial()
{
    static PPtr<Tolvu::Material> s_Material;
    if (Tolvu::Material* material = s_Material)
        return material;
    // Looked up again on later calls until the shader is found.
    Shader* shader = GetBuiltinShaderByName("Internal-Halo.shader");
    if (shader == nullptr)
        return nullptr;
    Tolvu::Material* material = Tolvu::Material::CreateMaterial(*shader, 13);
    s_Material = material;
    return material;
}

void HaloManager::RenderRenderable()
{
    if (m_Halos.empty())
        return;
    Tolvu::Material* material = GetHaloMaterial();
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    GfxDevice* device = GetGfxDevicePtr();
    if (material == nullptr || camera == nullptr || device == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;

    // How many halos are visible is not known before they are written, so the chunk is sized for
    // all of them up to the limit.
    const int n = std::min(int(m_Halos.size()), int(kMaxHalos));
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kHaloChannels, n * kVerticesPerHalo, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices) ||
        vertices == nullptr)
        return;
    const int drawn = WriteHalos(m_Halos.data(), n, camera->GetWorldToCameraMatrix(), camera->GetCullingMask(),
                                 GetGraphicsCaps().swapColorBytes, static_cast<HaloVertex*>(vertices));
    // Comes before the early return, so the chunk is given back even when nothing was written. Ten
    // halos with four visible reserve 210 vertices and use 84.
    vbo.ReleaseChunk(drawn * kVerticesPerHalo, 0);
    if (drawn == 0)
        return;

    // The vertices are already in camera space, so the view is identity for the draw; both
    // matrices are put back even if the pass could not be set.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    if (const VertexChannelBindings* bindings = material->SetPassWithShader(0, *shader, 0))
        vbo.DrawChunk(ViewOf(*bindings), drawn * 19);
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}

HaloManager* GetHaloManagerPtr()
{
    // The cast gives null when the manager in that slot is not a HaloManager; Halo checks for null
    // before using the result.
    return dynamic_pptr_cast<HaloManager>(GetGlobalManagerPtr(kHaloManagerIndex));
}

IMPLEMENT_CLASS(HaloManager)
