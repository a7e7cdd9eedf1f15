/*
 * Keeps the registered lights in a list of slots and picks, for one renderer, the lights that
 * reach it, most important first. Each slot caches the light's world bounds and, for a spot, its
 * clip matrix, which lights renew through UpdateLight. FindLightsForRenderer filters the slots,
 * sorts the rest by importance and appends no more than the device can take to the caller's
 * buffer; SetupVertexLights puts such a list on the device. A freed slot is nulled and not erased,
 * so the indices that other lights hold stay right.
 */
#include "Runtime/Camera/LightManager.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"

#include <algorithm>

namespace
{
const float kDirectionalExtent = 1000000.0f;
const float kSpotNear = 0.0001f;
const float kShadowedDirectionalFactor = 16.0f;
// Indexed by LightRenderMode. With colours up to 1 and intensity up to 8, importance reaches at
// most 8 * 16 = 128 before this is added, so the mode outweighs brightness.
const float kRenderModeBias[3] = {0.0f, 1000.0f, -1000.0f};

// Row r of a column-major matrix.
Vector4f Row(const Matrix4x4f& m, int r)
{
    return Vector4f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2), m.Get(r, 3));
}

Plane MakePlane(const Vector4f& v)
{
    return Plane(Vector3f(v.x, v.y, v.z), v.w);
}

// The six planes of clip space -w <= x, y, z <= w, in the space the matrix maps from.
// A box on the inner side of every plane may lie in the frustum; normals need not be unit
// length for the side test.
void ClipPlanes(const Matrix4x4f& m, Plane planes[6])
{
    const Vector4f r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2), r3 = Row(m, 3);
    auto add = [](const Vector4f& a, const Vector4f& b) { return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); };
    auto sub = [](const Vector4f& a, const Vector4f& b) { return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); };
    // For a point p, x >= -w means dot(r3 + r0, p) >= 0, so sums and differences of rows are the
    // plane coefficients themselves.
    planes[0] = MakePlane(add(r3, r0));
    planes[1] = MakePlane(sub(r3, r0));
    planes[2] = MakePlane(add(r3, r1));
    planes[3] = MakePlane(sub(r3, r1));
    planes[4] = MakePlane(add(r3, r2));
    planes[5] = MakePlane(sub(r3, r2));
}

Matrix4x4f SpotClipMatrix(const Light& light)
{
    const float range = light.GetRange();
    const float cot = light.GetSpotCotangent();
    Matrix4x4f projection;
    projection.SetZero();
    // A point on the axis at the light's range gets z = w = range and so lies on the far plane.
    // With a 90 degree cone (cot 1), a point 45 degrees to the side gets x = w. The volume is a
    // square pyramid round the cone, so a box near its corners can pass without touching the cone.
    projection.Get(0, 0) = cot;
    projection.Get(1, 1) = cot;
    projection.Get(2, 2) = (range + kSpotNear) / (kSpotNear - range);
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = 2.0f * kSpotNear * range / (kSpotNear - range);
    // The light looks down its +z; the projection looks down -z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Factors are appended on the right, so a point goes through the light's matrix first, then
    // the flip, then the projection.
    projection *= flip;
    projection *= light.GetWorldToLocalMatrix();
    return projection;
}

bool SpotReachesBox(const LightManager::LightEntry& entry, const TransformInfo& info)
{
    Matrix4x4f m = entry.spotClip;
    // This puts the planes in the renderer's local space, where info.bounds lies, so the local box
    // is tested and not the looser world one.
    m *= info.worldMatrix;
    Plane planes[6];
    ClipPlanes(m, planes);
    return IntersectAABBFrustum(info.bounds, planes);
}

bool PointReachesBox(const Light& light, const Vector3f& lightPosition, const TransformInfo& info)
{
    const Matrix4x4f& world = info.worldMatrix;
    const Vector3f offset = lightPosition - world.GetPosition();
    const float invScaleSq = info.invScale * info.invScale;
    Vector3f centre;
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector3f column(world.Get(0, axis), world.Get(1, axis), world.Get(2, axis));
        // Brings the light into the renderer's local space without inverting the matrix. Each
        // column is as long as the scale, so the dot product is the local coordinate times the
        // scale squared. With scale 2 and the light 6 units away along x, it is 12 * 0.25 = 3, and
        // a range of 4 becomes 2. This relies on one scale for all axes.
        centre[axis] = Dot(offset, column) * invScaleSq;
    }
    return IntersectSphereAABB(Sphere(centre, light.GetRange() * info.invScale), info.bounds);
}

float Luminance(const Light& light)
{
    const ColorRGBA& c = light.GetColor();
    return (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light.GetIntensity();
}
}

LightManager::~LightManager()
{
    // Lights may outlive the manager; with the index at -1 they no longer try to update or leave
    // this list.
    for (LightEntry& entry : m_Entries)
        if (entry.light != nullptr)
            entry.light->SetLightIndex(-1);
}

void LightManager::ComputeLightEntry(const Light& light, LightEntry& entry)
{
    entry.light = const_cast<Light*>(&light);
    if (light.GetType() == kLightDirectional)
    {
        entry.bounds = AABB(Vector3f(0, 0, 0), Vector3f(kDirectionalExtent, kDirectionalExtent, kDirectionalExtent));
        return;
    }
    const float range = light.GetRange();
    entry.bounds = AABB(light.GetWorldPosition(), Vector3f(range, range, range));
    // For other types spotClip keeps whatever the slot held before, so it may be read only for
    // spots.
    if (light.GetType() == kLightSpot)
        entry.spotClip = SpotClipMatrix(light);
}

int LightManager::AddLight(Light& light)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].light == nullptr)
        {
            ComputeLightEntry(light, m_Entries[i]);
            return int(i);
        }
    m_Entries.push_back(LightEntry());
    ComputeLightEntry(light, m_Entries.back());
    return int(m_Entries.size() - 1);
}

void LightManager::RemoveLight(Light& light, int index)
{
    // The slot may belong to another light by now, so the index alone is not enough to clear it.
    if (index >= 0 && size_t(index) < m_Entries.size() && m_Entries[index].light == &light)
        m_Entries[index].light = nullptr;
}

void LightManager::UpdateLight(Light& light, int index)
{
    if (index >= 0 && size_t(index) < m_Entries.size() && m_Entries[index].light == &light)
        ComputeLightEntry(light, m_Entries[index]);
}

int LightManager::GetDeviceLightLimit()
{
    return std::min(GetGraphicsCaps().maxLights, int(kMaxLightsPerRenderer));
}

LightManager::LightList LightManager::FindLightsForRenderer(const SceneNode& node, bool lightmapped,
                                                            LightBuffer& lights, ScratchBuffer& scratch) const
{
    const UInt32 layerBit = node.layer >= 0 && node.layer < 32 ? 1u << node.layer : 0u;
    // The buffer may already hold entries of the caller; only those from here on are sorted, and
    // they are dropped again at the end.
    const size_t scratchStart = scratch.size();
    const TransformInfo* info = node.transformInfo;
    const Vector3f boxCentre = node.worldAABB.m_Center;
    for (const LightEntry& entry : m_Entries)
    {
        const Light* light = entry.light;
        if (light == nullptr)
            continue;
        const int baked = light->GetEffectiveLightmapping();
        // Baked-only lights are skipped for every renderer, automatic ones just for lightmapped
        // renderers. A light that was not actually baked counts as real-time whatever its setting.
        if (baked == kLightmappingBakedOnly || (lightmapped && baked == kLightmappingAuto))
            continue;
        if ((light->GetCullingMask() & layerBit) == 0)
            continue;
        float importance = Luminance(*light);
        const int type = light->GetType();
        if (type == kLightDirectional)
        {
            // A white shadowed light of intensity 1 rates 16 and so goes before an unshadowed one
            // of intensity 8.
            if (light->GetShadows().m_Type != 0)
                importance *= kShadowedDirectionalFactor;
        }
        else
        {
            // The cheap test of world boxes comes first; the closer tests need the renderer's
            // transform and are left out without it.
            if (!IntersectAABBAABB(node.worldAABB, entry.bounds))
                continue;
            if (info != nullptr)
            {
                if (type == kLightSpot && !SpotReachesBox(entry, *info))
                    continue;
                if (type == kLightPoint && !PointReachesBox(*light, entry.bounds.m_Center, *info))
                    continue;
            }
            // The entry's centre is the light's position, kept current by the light.
            importance *= light->GetAttenuationAtDistanceSq(SqrMagnitude(entry.bounds.m_Center - boxCentre));
        }
        const int mode = light->GetRenderMode();
        if (mode >= 0 && mode < 3)
            importance += kRenderModeBias[mode];
        scratch.push_back(LightImportance{const_cast<Light*>(light), importance});
    }
    // Lights of equal importance come in no fixed order, as std::sort is not stable.
    std::sort(scratch.begin() + scratchStart, scratch.end(),
              [](const LightImportance& a, const LightImportance& b) { return a.importance > b.importance; });
    const int found = int(scratch.size() - scratchStart);
    const int count = std::min(found, GetDeviceLightLimit());
    // The start must be taken before the lights are appended. As an index it also survives a
    // reallocation of the buffer.
    LightList list = {lights.size(), count};
    for (int i = 0; i < count; ++i)
        lights.push_back(scratch[scratchStart + i].light);
    scratch.resize(scratchStart);
    return list;
}

void LightManager::SetupVertexLights(int count, Light* const* lights)
{
    // A negative count is treated as 0.
    const int n = std::max(0, std::min(count, GetDeviceLightLimit()));
    for (int i = 0; i < n; ++i)
        lights[i]->SetupDeviceLight(i);
    GetGfxDevice().DisableLights(n);
}

void LightManager::GetLights(int type, int layer, std::vector<Light*>& out) const
{
    const UInt32 layerBit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    // Matches are appended, and what out already holds is kept.
    for (const LightEntry& entry : m_Entries)
        if (entry.light != nullptr && entry.light->GetType() == type && (entry.light->GetCullingMask() & layerBit) != 0)
            out.push_back(entry.light);
}

void SetupVertexLightsFromScript(Light* const* lights, int count)
{
    GfxDevice& device = GetGfxDevice();
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        const ColorRGBA& ambient = settings->GetAmbientLight();
        // An ambient of (0.4, 0.4, 0.4, 1) is set as (0.2, 0.2, 0.2, 1); alpha is not halved.
        const float color[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
        device.SetAmbient(color);
    }
    // Lights past the device's count have no device light to go to.
    const int limit = LightManager::GetDeviceLightLimit();
    // Counts device lights apart from the array index, so a null leaves no gap: {A, null, B} fills
    // device lights 0 and 1.
    int j = 0;
    for (int i = 0; i < count && j < limit; ++i)
    {
        if (lights[i] == nullptr)
            continue;
        lights[i]->SetupDeviceLight(j);
        ++j;
    }
    device.DisableLights(j);
}
