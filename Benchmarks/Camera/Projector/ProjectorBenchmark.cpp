// A projector drawn over 100 receivers on a real device (Mesa): the culling of the scene with
// its frustum, the test against the camera's, the three matrices and the object matrix of
// each receiver and one pass of its material per receiver. The receivers are one-frame
// renderers of the camera whose draw is empty, so the figure is the projector's own cost.
// Reports ns per receiver ("ns") and the receivers drawn per run ("drawn").
#include "Common/PairedTiming.h"
#include "Host/EGL/HostEGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const int kReceivers = 100;

// A receiver that counts its draws and draws nothing.
class Receiver : public BaseRenderer
{
public:
    // Stands at center, unturned and at unit scale, so the world box is the local one moved by
    // center, and invScale and the transform type agree with the matrix. The node and the info
    // point at each other, and the node at this object, so a receiver must stay at its address.
    explicit Receiver(const Vector3f& center) : BaseRenderer(kRendererParticle)
    {
        m_Info.worldMatrix.SetTranslate(center);
        m_Info.invScale = 1.0f;
        m_Info.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        m_Info.sceneNode = &m_SceneNode;
        m_Info.flags = 0;
        m_Info.frameStamp = 0;
        m_Info.willRender = 0;
        m_Info.transformType = kNoScaleTransform;
        m_SceneNode.renderer = this;
        m_SceneNode.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        m_SceneNode.transformInfo = &m_Info;
    }
    // m_Info is destroyed before the base class, so the node in the base must no longer point at
    // it when the base destructor runs.
    ~Receiver() override { m_SceneNode.transformInfo = nullptr; }
    void Render(int, const VertexChannelBindings&) override { ++draws; }
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const override
    {
        position = m_Info.worldMatrix.GetPosition();
        rotation = Quaternionf(0, 0, 0, 1);
    }
    void GetRotationAndWorldMatrix(Matrix4x4f& world, Matrix3x3f& rotation) const override
    {
        world = m_Info.worldMatrix;
        rotation.SetIdentity();
    }
    void GetWorldMatrix(Matrix4x4f& world) const override { world = m_Info.worldMatrix; }
    void GetWorldAABB(AABB& box) override { box = m_SceneNode.worldAABB; }
    void GetLocalAABB(AABB& box) override { box = m_Info.bounds; }
    // The constructor fills m_Info and nothing here changes it later, so there is nothing to
    // update.
    void UpdateTransformInfo(TransformInfo&, int) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    Tolvu::Material* GetMaterial(int) const override { return nullptr; }

    int draws = 0;

private:
    TransformInfo m_Info;
};

// HostSetGLBackend and the camera's renderer list are given plain pointers to what this struct
// owns, so the one Bench is made on the heap and not deleted.
struct Bench
{
    HostEGLBackend backend;
    Projector* projector = nullptr;
    std::vector<std::unique_ptr<Receiver>> receivers;
};

// The static's initialiser runs the setup once, on the first call. Its order matters: the context
// is current before the entry points load, those are loaded before the capabilities are read and
// the device is made, and the classes are ready before objects are created.
Bench& GetBench()
{
    static Bench* bench = [] {
        Bench* b = new Bench;
        std::string error;
        HostGLContext* context = nullptr;
        if (b->backend.Initialize(error))
            context = b->backend.CreateContext(1);
        // If Initialize or CreateContext fails, context is still null and the first test keeps it
        // from reaching MakeCurrent.
        if (!context || !b->backend.MakeCurrent(context))
        {
            fprintf(stderr, "no OpenGL ES 1 context: %s\n", error.c_str());
            exit(1);
        }
        HostSetGLBackend(&b->backend);
        if (!LoadGLESFunctions())
        {
            fprintf(stderr, "the driver lacks entry points\n");
            exit(1);
        }
        RegisterAllClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        InitGraphicsCaps(GetGraphicsCaps());
        SetGfxDevice(new GfxDevice());
        InitShaderGlobals();
        // The render manager and the scene go into the global table before the camera and
        // projector are added, so that lookups through the table find them.
        RenderManager* manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = manager;
        manager->SetWindowRect(Rectf(0, 0, 320, 480));
        GetGlobalManagerTable().m_Managers[kSceneIndex] = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));

        std::string message;
        GameObject* eye = CreateGameObject("Camera", "Transform", nullptr);
        eye->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
        Camera* camera = static_cast<Camera*>(AddComponent(*eye, ClassID(Camera), nullptr, &message));
        manager->SetCurrentCamera(camera);

        Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        // A single pass with a constant colour, no lighting and no texture keeps the material's
        // share of the time small and the same for each receiver.
        shader->SetScript("Shader \"Bench/Projector\" { SubShader { Pass { Lighting Off Color (1,1,1,1) } } }", false);
        Tolvu::Material* material = Tolvu::Material::CreateMaterial(*shader, 0);

        GameObject* holder = CreateGameObject("Projector", "Transform", nullptr);
        holder->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -5));
        b->projector = static_cast<Projector*>(AddComponent(*holder, ClassID(Projector), nullptr, &message));
        b->projector->SetMaterial(material);

        // A 10 x 10 grid in front of both, inside the projector's 60 degree view.
        for (int i = 0; i < kReceivers; ++i)
        {
            // The near faces at z = 9.5 are 14.5 units from the projector at z = -5, where half
            // its view is 14.5 * tan(30 degrees) = 8.4 units, more than the grid's reach of 4.5 +
            // 0.5 = 5. The unique_ptr keeps a receiver in place while the vector grows, so the
            // camera's raw pointers stay valid.
            b->receivers.push_back(
                std::make_unique<Receiver>(Vector3f(float(i % 10) - 4.5f, float(i / 10) - 4.5f, 10.0f)));
            camera->GetIntermediateRenderers().push_back(b->receivers.back().get());
        }
        return b;
    }();
    return *bench;
}

void BM_ProjectorOverReceivers(benchmark::State& state)
{
    Bench& bench = GetBench();
    // The bench is shared by the repetitions, so the counts left by the one before are cleared.
    for (const auto& r : bench.receivers)
        r->draws = 0;
    // The empty list at the end means that no floor runs beside the projector.
    RunSideBySide(
        state, double(kReceivers),
        [&] {
            bench.projector->RenderRenderable();
            benchmark::ClobberMemory();
        },
        {});
    // Counts the receivers drawn at least once, not their draws, so the figure stays at or below
    // 100 however many runs were made.
    int drawn = 0;
    for (const auto& r : bench.receivers)
        drawn += r->draws > 0 ? 1 : 0;
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_ProjectorOverReceivers)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace
