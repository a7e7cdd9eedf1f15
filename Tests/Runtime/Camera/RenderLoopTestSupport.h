#pragma once
// A recording device with the shader globals, materials made from shader text, and renderers
// that record what they draw: for the forward and replacement loops and camera rendering.
#include "Common/LinkedClasses.h"
#include "RecordingGLES.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// What one draw saw: the renderer, the sub-mesh asked for and the colour the pass set.
struct DrawRecord
{
    const BaseRenderer* renderer;
    int subset;
    std::array<float, 4> color;
};
inline std::vector<DrawRecord>& DrawLog()
{
    static std::vector<DrawRecord> s_Log;
    return s_Log;
}
// After each draw the device's colour is put to this, so that the next set-up of a pass
// with a fixed colour must send its colour again: glColor4f calls count the set-ups.
inline const float* SentinelColor()
{
    static const float s_Color[4] = {0.0625f, 0.125f, 0.1875f, 0.25f};
    return s_Color;
}

// A renderer of a kind the batcher draws at once, with its own materials and box.
class RecordingRenderer : public BaseRenderer
{
public:
    explicit RecordingRenderer(std::vector<Material*> materials, const Vector3f& center = Vector3f(0, 0, 0))
        : BaseRenderer(kRendererParticle), m_Materials(std::move(materials))
    {
        m_World.SetIdentity();
        m_World.SetPosition(center);
        m_Info.worldMatrix = m_World;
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
    ~RecordingRenderer() override { m_SceneNode.transformInfo = nullptr; }

    void Render(int subsetIndex, const VertexChannelBindings&) override
    {
        GfxDevice& device = GetGfxDevice();
        const float* c = device.GetState().color;
        DrawLog().push_back({this, subsetIndex, {c[0], c[1], c[2], c[3]}});
        device.SetColor(SentinelColor());
    }
    bool ApplyCustomProperties(int materialIndex) override
    {
        appliedCustom.push_back(materialIndex);
        return customProperties;
    }
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const override
    {
        position = m_World.GetPosition();
        rotation = Quaternionf(0, 0, 0, 1);
    }
    void GetRotationAndWorldMatrix(Matrix4x4f& world, Matrix3x3f& rotation) const override
    {
        world = m_World;
        rotation.SetIdentity();
    }
    void GetWorldMatrix(Matrix4x4f& world) const override { world = m_World; }
    void GetWorldAABB(AABB& box) override { box = m_SceneNode.worldAABB; }
    void GetLocalAABB(AABB& box) override { box = m_Info.bounds; }
    void UpdateTransformInfo(TransformInfo&, int) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    Material* GetMaterial(int index) const override { return m_Materials[size_t(index)]; }
    // Sub-mesh i * 10 + 1 for slot i, so that draws name their slot.
    int GetSubsetIndex(int materialIndex) const override { return materialIndex * 10 + 1; }
    int GetStaticBatchMeshID() const override { return staticBatchID; }

    TransformInfo& Info() { return m_Info; }

    int staticBatchID = 0;
    bool customProperties = false;
    std::vector<int> appliedCustom;

private:
    std::vector<Material*> m_Materials;
    Matrix4x4f m_World;
    TransformInfo m_Info;
};

// The device over a recording GL table, and materials from shader text.
class RenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterExtraClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        gl.integers[GL_MAX_LIGHTS] = 8;
        gl.integers[GL_MAX_RENDERBUFFER_SIZE_OES] = 1024;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        InitShaderGlobals();
        GetBuiltinShaderParams().Reset();
        manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = manager;
        manager->SetWindowRect(Rectf(0, 0, 320, 480));
        GameObject* gameObject = CreateGameObject("Camera", "Transform", nullptr);
        made.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
        std::string error;
        camera = static_cast<Camera*>(AddComponent(*gameObject, ClassID(Camera), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        manager->SetCurrentCamera(camera);
        DrawLog().clear();
        gl.Clear();
    }
    void TearDown() override
    {
        renderers.clear();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = FindLoadedObjectByInstanceID(*it))
            {
                if (object->GetClassID() == ClassID(GameObject))
                    DestroyObjectImmediateChecked(object);
                else
                    DestroySingleObject(object);
            }
        made.clear();
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
        DestroySingleObject(manager);
        SetGfxDevice(nullptr);
    }

    // A test's own classes, registered with the linked ones.
    virtual void RegisterExtraClasses() {}

    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        made.push_back(shader->GetInstanceID());
        EXPECT_TRUE(shader->SetScript(text, false)) << text;
        return shader;
    }
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(*shader, 0);
        made.push_back(material->GetInstanceID());
        return material;
    }
    // A material whose one pass sets a fixed colour, at a custom queue when given.
    Material* ColorMaterial(float r, float g, float b, int queue = -1)
    {
        Material* material = MakeMaterial(MakeShader(ColorShaderText(r, g, b)));
        if (queue >= 0)
            material->SetCustomRenderQueue(queue);
        return material;
    }
    static std::string ColorShaderText(float r, float g, float b)
    {
        return "Shader \"Test/Color\" { SubShader { Pass { Lighting Off Color (" + std::to_string(r) + "," +
               std::to_string(g) + "," + std::to_string(b) + ",1) } } }";
    }
    RecordingRenderer& MakeRenderer(std::vector<Material*> materials, const Vector3f& center = Vector3f(0, 0, 0))
    {
        renderers.push_back(std::make_unique<RecordingRenderer>(std::move(materials), center));
        return *renderers.back();
    }
    std::vector<TransformInfo*> Visible() const
    {
        std::vector<TransformInfo*> visible;
        for (const auto& renderer : renderers)
            visible.push_back(&renderer->Info());
        return visible;
    }
    // How many times the colour was sent (set-ups of passes with that fixed colour).
    size_t ColorSetups(float r, float g, float b) const
    {
        size_t count = 0;
        for (const RecordingGLES::Call& call : gl.Named("color4f"))
            if (call.args.size() == 4 && float(call.args[0]) == r && float(call.args[1]) == g &&
                float(call.args[2]) == b)
                ++count;
        return count;
    }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;  // at (0, 0, -10) looking along +z
    std::vector<int> made;
    std::vector<std::unique_ptr<RecordingRenderer>> renderers;
};
