/*
 * Keeps a table of flare entries and, for each registered camera, a brightness list that runs
 * parallel to it. Owners get an index from AddFlare, refresh the entry through UpdateFlare and
 * give it back with DeleteFlare; indices stay valid until then because single entries are not
 * erased. RenderFlares first lets UpdateBrightness fade the camera's values by screen position and
 * raycast, then draws the entries that are still bright, in camera space under an identity view
 * matrix.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
void BindFlareTexture(Texture* texture)
{
    int index = 0;
    if (texture == nullptr || !ShaderPropertyIDs::FindBuiltinTextureParam("_FlareTexture", &index))
        return;
    BuiltinShaderParams& params = GetBuiltinShaderParams();
    float texelSize[4];
    params.textures[index].SetTexture(texture, texelSize);
    params.SetVector("_FlareTexture_TexelSize", texelSize[0], texelSize[1], texelSize[2], texelSize[3]);
}
} // namespace

FlareManager& FlareManager::Get()
{
    // Allocated on first use and not deleted, so it outlives the destructors of other static
    // objects.
    static FlareManager* manager = new FlareManager;
    return *manager;
}

Tolvu::Material* FlareManager::GetFlareMaterial()
{
    static PPtr<Tolvu::Material> s_Material;
    if (Tolvu::Material* material = s_Material)
        return material;
    // A failed lookup is not remembered, so a later call tries again.
    Shader* shader = GetBuiltinShaderByName("Internal-Flare.shader");
    if (shader == nullptr)
        return nullptr;
    Tolvu::Material* material = Tolvu::Material::CreateMaterial(*shader, 13);
    s_Material = material;
    return material;
}

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i] = Entry();
            // The slot's old brightness is cleared for all cameras, or the new flare would start
            // partly lit by its predecessor. Indexing by i relies on the lists being as long as
            // m_Flares.
            for (auto& camera : m_Brightness)
                camera.second[i] = 0;
            return int(i);
        }
    m_Flares.push_back(Entry());
    for (auto& camera : m_Brightness)
        camera.second.push_back(0);
    return int(m_Flares.size()) - 1;
}

void FlareManager::UpdateFlare(int index, Flare* flare, const Vector3f& point, bool directional, float brightness,
                               const ColorRGBA& color, UInt32 layerMask, UInt32 ignoreLayers)
{
    // The negative test has to come before the cast to size_t. The used flag is left alone, so
    // updating a deleted entry does not revive it.
    if (index < 0 || size_t(index) >= m_Flares.size())
        return;
    Entry& entry = m_Flares[size_t(index)];
    entry.flare = flare;
    entry.point = point;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int index)
{
    // Just marked free: erasing would shift the later entries and break the indices their owners
    // hold.
    if (index >= 0 && size_t(index) < m_Flares.size())
        m_Flares[size_t(index)].used = false;
}

void FlareManager::AddCamera(const Camera& camera)
{
    // Flares start dark; adding a camera again also puts its values back to 0.
    m_Brightness[camera.GetInstanceID()].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Brightness.erase(camera.GetInstanceID());
}

const std::vector<float>* FlareManager::GetCameraBrightness(const Camera& camera) const
{
    auto it = m_Brightness.find(camera.GetInstanceID());
    return it != m_Brightness.end() ? &it->second : nullptr;
}

void FlareManager::Clear()
{
    m_Brightness.clear();
    m_Flares.clear();
}

void FlareManager::UpdateBrightness(const Camera& camera, float deltaTime)
{
    auto found = m_Brightness.find(camera.GetInstanceID());
    if (found == m_Brightness.end())
        return;
    std::vector<float>& brightness = found->second;
    brightness.resize(m_Flares.size(), 0.0f);
    // With a delta of 0.1 the steps are 0.3 up and 0.15 down: from 0 to 1 takes four updates, from
    // 1 to 0 seven.
    const float step = 3.0f * deltaTime;
    const float down = step * 0.5f;
    const Vector3f eye = camera.GetPosition();
    GameManager* physics = GetGlobalManagerPtr(kPhysicsManagerIndex);
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const Entry& entry = m_Flares[i];
        // A skipped entry keeps its brightness as it is. A newly added entry has all bits set in
        // both masks, so it is skipped until UpdateFlare gives it others.
        if (!entry.used || (entry.layerMask & ~entry.ignoreLayers) == 0)
            continue;
        // A directional flare is drawn towards where its light comes from, -point.
        const Vector3f seenAt = entry.directional ? eye - entry.point : entry.point;
        const Vector3f viewport = camera.WorldToViewportPoint(seenAt);
        float target = 0.0f;
        // Behind the camera a projection lands mirrored on the screen: not seen.
        const bool inDepth = viewport.z > 0.0f && (entry.directional || viewport.z < camera.GetFar());
        if (inDepth && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f)
        {
            Vector3f direction;
            float length;
            if (entry.directional)
            {
                // A direction has no end point, so the ray runs a fixed long distance towards the
                // light. For a point flare it stops at the point, and colliders behind that do not
                // hide it.
                direction = NormalizeSafe(-entry.point);
                length = 10000.0f;
            }
            else
            {
                const Vector3f to = entry.point - eye;
                length = Magnitude(to);
                direction = NormalizeSafe(to);
            }
            // Colliders on ignored layers are left out of the ray's mask. Without a physics
            // manager nothing hides a flare.
            const bool hidden = physics != nullptr &&
                                physics->PhysicsRaycast(Ray(eye, direction), length, int(~entry.ignoreLayers));
            target = hidden ? 0.0f : 1.0f;
        }
        float& b = brightness[i];
        // The clamps stop exactly at 0 or 1, so a value does not swing around its target.
        if (target > b)
            b = std::min(b + step, 1.0f);
        else if (target < b)
            b = std::max(b - down, 0.0f);
    }
}

void FlareManager::RenderFlares(const Camera& camera)
{
    Tolvu::Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (shader == nullptr || device == nullptr)
        return;
    // A directional flare with a unit direction is placed at twice the near distance, clear of the
    // near plane: near 0.3 gives 0.6.
    const float m = 2.0f * camera.GetNear();
    const TimeManager* time = GetTimeManagerPtr();
    UpdateBrightness(camera, time != nullptr ? time->GetDeltaTime() : 0.0f);
    const std::vector<float>* brightness = GetCameraBrightness(camera);
    if (brightness == nullptr)
        return;

    // Flare points are turned into camera space here on the CPU, so the view must be identity
    // while drawing. Both matrices are kept to be put back after the loop.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const VertexChannelBindings* bindings = nullptr;
    Texture* bound = nullptr;
    for (size_t i = 0; i < m_Flares.size() && i < brightness->size(); ++i)
    {
        const Entry& entry = m_Flares[i];
        const float b = (*brightness)[i];
        // Written as a negated comparison so that a NaN brightness is skipped too.
        if (!entry.used || !(b > 0.0f))
            continue;
        Flare* flare = entry.flare;
        if (flare == nullptr)
            continue;
        const Vector3f p = entry.directional ? worldToCamera.MultiplyVector3(entry.point * -m)
                                             : worldToCamera.MultiplyPoint3(entry.point);
        Texture* texture = flare->GetTexture();
        // The pass is set for the first flare that gets this far, so a frame with none to draw
        // sets no pass. Later flares change just the texture on unit 0, and not when it is already
        // bound.
        if (bindings == nullptr)
        {
            BindFlareTexture(texture);
            bindings = material->SetPassWithShader(0, *shader, 0);
            // Leaves the loop rather than the function, so the matrices below are still restored.
            if (bindings == nullptr)
                break;
            bound = texture;
        }
        else if (texture != bound && texture != nullptr)
        {
            device->SetTexture(0, unsigned(texture->GetTextureID()), texture->GetDimension());
            bound = texture;
        }
        const ChannelBindingsView channels = {bindings->GetSources(), bindings->GetTargetMask(),
                                              bindings->GetSourceMask(), bindings->IsValid()};
        // Fade and the entry's own brightness multiply: 0.5 faded in at brightness 0.8 draws at
        // 0.4.
        flare->Render(p, b * entry.brightness, entry.color, channels);
    }
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}
