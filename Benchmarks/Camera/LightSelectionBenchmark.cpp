// Choosing the lights of 200 renderers among 8 lights (2 directional, 4 point, 2 spot),
// beside the floor: a plain loop over the same lights' values, taken out once, making the
// same box, cone and sphere tests, the same importances and the same sort. Reports ns per
// renderer and the ratio to the floor ("x_loop").
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const int kRenderers = 200;

// The scene data that GetWorkspace makes once. The nodes point into infos, so infos must not be
// resized after they are linked. The buffer and scratch here serve the measured side; the floor
// has its own pair.
struct Workspace
{
    std::vector<TransformInfo> infos;
    std::vector<SceneNode> nodes;
    std::vector<Light*> lights;
    LightManager::LightBuffer buffer;
    LightManager::ScratchBuffer scratch;
};

// The range must not be zero, even for a directional light, as TakeLights divides by its square
// for each light. The spot angle is set on each type too, because TakeLights reads the cotangent
// without looking at the type.
Light& MakeLight(int type, const Vector3f& position, const Quaternionf& rotation, float range)
{
    GameObject* gameObject = CreateGameObject("Light", "Transform", nullptr);
    Transform& transform = *gameObject->QueryComponent<Transform>();
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
    Light& light = *static_cast<Light*>(AddComponent(*gameObject, ClassID(Light), nullptr, nullptr));
    light.SetType(type);
    light.SetRange(range);
    light.SetSpotAngle(50.0f);
    return light;
}

// Built on the first call and kept until the process ends. The classes are registered and
// initialised before objects are made, and the settings are in the manager table before the lights
// are added and before the benchmark asks GetRenderSettings for the light manager.
Workspace& GetWorkspace()
{
    static Workspace* workspace = nullptr;
    if (workspace != nullptr)
        return *workspace;
    workspace = new Workspace;
    RegisterLinkedClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    GetGraphicsCaps().maxLights = 8;
    RenderSettings* settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
    settings->Reset();
    GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = settings;

    // A quarter turn about x takes forward, +z, to -y, so the spots shine down on the boxes.
    const Quaternionf down = AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f);
    Workspace& w = *workspace;
    w.lights.push_back(&MakeLight(kLightDirectional, Vector3f(0, 10, 0), down, 10));
    w.lights.push_back(&MakeLight(kLightDirectional, Vector3f(0, 10, 0), Quaternionf::identity(), 10));
    for (int i = 0; i < 4; ++i)
        w.lights.push_back(&MakeLight(kLightPoint, Vector3f(float(i * 5), 2, float(i % 2) * 10), Quaternionf::identity(), 8));
    w.lights.push_back(&MakeLight(kLightSpot, Vector3f(5, 8, 5), down, 15));
    w.lights.push_back(&MakeLight(kLightSpot, Vector3f(15, 8, 5), down, 15));
    // Lights 2 to 5 are the point lights. A render mode on one and a tint on another keep the
    // choice from resting on distance alone: the tint weighs 0.3 + 0.295 + 0.0275 = 0.6225 where
    // white weighs 1.
    w.lights[2]->SetRenderMode(kLightRenderImportant);
    w.lights[5]->SetColor(ColorRGBA(1, 0.5f, 0.25f, 1));

    // A 20 x 10 grid of boxes on the floor, turned and scaled a little.
    w.infos.resize(kRenderers);
    w.nodes = std::vector<SceneNode>(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
    {
        const Vector3f position(float(i % 20), 0.0f, float(i / 20));
        const float scale = 1.0f + 0.01f * float(i % 7);
        TransformInfo& info = w.infos[i];
        info.worldMatrix.SetTRS(position, AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.1f * float(i)),
                                Vector3f(scale, scale, scale));
        info.invScale = 1.0f / scale;
        info.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.4f, 0.4f, 0.4f));
        SceneNode& node = w.nodes[i];
        // A half extent of 0.6 covers the 0.4 box at any turn about y, since its corners are 0.4 *
        // 1.414 = 0.57 from that axis.
        node.worldAABB = AABB(position, Vector3f(0.6f * scale, 0.6f * scale, 0.6f * scale));
        node.transformInfo = &info;
        node.layer = 0;
    }
    return w;
}

// The floor's copy of a light: what selection reads, taken out of the light once.
struct PlainLight
{
    Light* light;
    int type;
    Vector3f position;
    AABB reach;
    Matrix4x4f cone;  // projection x flip x world-to-local
    float range;
    float quadratic;
    float luminance;
    float bias;
    bool shadowed;
};

std::vector<PlainLight> TakeLights(const std::vector<Light*>& lights)
{
    std::vector<PlainLight> plain;
    for (Light* light : lights)
    {
        PlainLight p;
        p.light = light;
        p.type = light->GetType();
        p.position = light->GetWorldPosition();
        p.range = light->GetRange();
        p.reach = AABB(p.position, Vector3f(p.range, p.range, p.range));
        // Falloff is 1 / (1 + quadratic * squared distance), which comes to 1 / 26 at the full
        // range. A range of 8 gives 25 / 64 = 0.39.
        p.quadratic = 25.0f / (p.range * p.range);
        const ColorRGBA& c = light->GetColor();
        p.luminance = (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light->GetIntensity();
        // Kept apart from the luminance and added after the falloff, so distance does not weaken
        // it. At 1000 it outweighs ordinary luminances and moves a light to the front or the back
        // of the order.
        p.bias = light->GetRenderMode() == 1 ? 1000.0f : light->GetRenderMode() == 2 ? -1000.0f : 0.0f;
        p.shadowed = light->GetShadows().m_Type != 0;
        Matrix4x4f projection;
        // A perspective projection with its near plane at 0.0001 and its far plane at the range.
        // It looks along -z while the light shines along its own +z, hence the flip between it and
        // the world-to-local matrix.
        projection.SetZero();
        const float cot = light->GetSpotCotangent();
        projection.Get(0, 0) = cot;
        projection.Get(1, 1) = cot;
        projection.Get(2, 2) = (p.range + 0.0001f) / (0.0001f - p.range);
        projection.Get(3, 2) = -1.0f;
        projection.Get(2, 3) = 2.0f * 0.0001f * p.range / (0.0001f - p.range);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        p.cone = projection;
        p.cone *= flip;
        p.cone *= light->GetWorldToLocalMatrix();
        plain.push_back(p);
    }
    return plain;
}

// Appends at most eight lights to out, strongest first, and returns how many. It empties scratch
// but not out, so the lists of successive renderers follow one another and the caller clears out
// before each pass.
int PlainSelection(const std::vector<PlainLight>& lights, const SceneNode& node, LightManager::ScratchBuffer& scratch,
                   LightManager::LightBuffer& out)
{
    scratch.clear();
    const TransformInfo& info = *node.transformInfo;
    for (const PlainLight& p : lights)
    {
        float importance = p.luminance;
        if (p.type == kLightDirectional)
        {
            if (p.shadowed)
                importance *= 16.0f;
        }
        else
        {
            if (!IntersectAABBAABB(node.worldAABB, p.reach))
                continue;
            if (p.type == kLightSpot)
            {
                // The product takes the renderer's local space to the light's clip space. Its last
                // row plus or minus row k gives a pair of clip planes already in local space, so
                // info.bounds is tested without being transformed.
                Matrix4x4f m = p.cone;
                m *= info.worldMatrix;
                Plane planes[6];
                for (int k = 0; k < 3; ++k)
                    for (int s = 0; s < 2; ++s)
                    {
                        const float sign = s == 0 ? 1.0f : -1.0f;
                        planes[k * 2 + s] = Plane(Vector3f(m.Get(3, 0) + sign * m.Get(k, 0), m.Get(3, 1) + sign * m.Get(k, 1),
                                                           m.Get(3, 2) + sign * m.Get(k, 2)),
                                                  m.Get(3, 3) + sign * m.Get(k, 3));
                    }
                if (!IntersectAABBFrustum(info.bounds, planes))
                    continue;
            }
            else
            {
                const Vector3f offset = p.position - info.worldMatrix.GetPosition();
                // The offset and the axes both carry the scale, so each dot product holds it
                // squared. At scale 1.06 a light 2 local units along x is 2.12 away, the dot
                // product is 2.2472, and dividing by 1.1236 gives 2 again. One factor for three
                // axes relies on uniform scale.
                const float s2 = info.invScale * info.invScale;
                const Vector3f centre(Dot(offset, info.worldMatrix.GetAxisX()) * s2,
                                      Dot(offset, info.worldMatrix.GetAxisY()) * s2,
                                      Dot(offset, info.worldMatrix.GetAxisZ()) * s2);
                if (!IntersectSphereAABB(Sphere(centre, p.range * info.invScale), info.bounds))
                    continue;
            }
            importance *= 1.0f / (1.0f + p.quadratic * SqrMagnitude(p.position - node.worldAABB.m_Center));
        }
        scratch.push_back(LightManager::LightImportance{p.light, importance + p.bias});
    }
    // std::sort gives equal importances no set order, and lights alike in colour and intensity,
    // such as the two directional ones, can tie. The comparison in FindLightsForRenderers
    // therefore relies on both sides ordering ties alike.
    std::sort(scratch.begin(), scratch.end(),
              [](const LightManager::LightImportance& a, const LightManager::LightImportance& b) {
                  return a.importance > b.importance;
              });
    const int count = std::min(int(scratch.size()), 8);
    for (int i = 0; i < count; ++i)
        out.push_back(scratch[i].light);
    return count;
}

void FindLightsForRenderers(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    const LightManager& manager = GetRenderSettings().GetLightManager();
    const std::vector<PlainLight> plain = TakeLights(w.lights);
    LightManager::LightBuffer floorBuffer;
    LightManager::ScratchBuffer floorScratch;
    // Room for 200 * 8 = 1600 lights is taken up front, so neither buffer grows while it is timed.
    w.buffer.reserve(kRenderers * 8);
    floorBuffer.reserve(kRenderers * 8);
    w.scratch.reserve(16);
    floorScratch.reserve(16);

    // Both sides choose the same lights.
    w.buffer.clear();
    floorBuffer.clear();
    for (const SceneNode& node : w.nodes)
    {
        manager.FindLightsForRenderer(node, false, w.buffer, w.scratch);
        PlainSelection(plain, node, floorScratch, floorBuffer);
    }
    // Both buffers hold the lights of all renderers in node order, so a different light or rank at
    // one place is enough to stop before timing.
    if (w.buffer != floorBuffer)
    {
        state.SkipWithError("the selection and the floor chose different lights");
        return;
    }
    int found = 0;
    RunSideBySide(
        state, kRenderers,
        [&] {
            w.buffer.clear();
            for (const SceneNode& node : w.nodes)
                found += manager.FindLightsForRenderer(node, false, w.buffer, w.scratch).count;
            benchmark::DoNotOptimize(w.buffer.data());
        },
        {{"loop", [&] {
              floorBuffer.clear();
              for (const SceneNode& node : w.nodes)
                  found += PlainSelection(plain, node, floorScratch, floorBuffer);
              benchmark::DoNotOptimize(floorBuffer.data());
          }}});
    benchmark::DoNotOptimize(found);
    // Each run clears the buffer first, so it holds a single pass and the quotient is the mean
    // number of lights per renderer.
    state.counters["lights"] = double(w.buffer.size()) / kRenderers;
}
BENCHMARK(FindLightsForRenderers);
}
