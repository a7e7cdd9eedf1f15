/*
 * Prepares the engine state that mesh renderer tests need and takes it down again after each test.
 * SetUp registers the classes, builds the message table, installs the device and puts a scene and
 * build settings into the manager table. Tests then build meshes, objects and renderers through
 * the helpers, which note instance IDs. TearDown uses those IDs to destroy game objects first and
 * meshes second, and then removes the managers and the device.
 */
#pragma once
#include "Common/LinkedClasses.h"
#include "RecordingGLES.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The mesh floor's classes with their message handlers, a recording GL device, a scene and
// build settings; game objects and meshes made by a test go with it.
class MeshRendererTest : public ::testing::Test
{
protected:
    // The order matters: classes, including a test's own, are registered before they are
    // initialised, and the message handler table is built after the message identifiers exist.
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterExtraClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        InitGraphicsCaps(GetGraphicsCaps());
        m_Device = std::make_unique<GfxDevice>();
        SetGfxDevice(m_Device.get());
        Renderer::InitializeIdentityTransform();
        m_Scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
        GetGlobalManagerTable().m_Managers[kSceneIndex] = m_Scene;
        m_BuildSettings = static_cast<BuildSettings*>(Object::CreateByClassID(ClassID(BuildSettings)));
        GetGlobalManagerTable().m_Managers[kBuildSettingsIndex] = m_BuildSettings;
        // Forgets GL calls recorded during set-up, so a test counts only its own.
        m_GL.Clear();
    }

    // A test's own classes, registered with the floor's.
    virtual void RegisterExtraClasses() {}

    void TearDown() override
    {
        // Newest first. The lookup by ID gives null for an object that is already gone, for
        // instance one destroyed by the test, so nothing is destroyed twice.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
        // Meshes follow the game objects, so the renderers that refer to them are gone by now.
        for (int id : m_Meshes)
            if (Object* object = PPtr<Mesh>::FromInstanceID(id))
                DestroySingleObject(object);
        m_Meshes.clear();
        // Must run while the scene still exists, because it is destroyed a few lines below.
        Renderer::ProcessPendingSceneUpdates();
        Renderer::CleanupIdentityTransform();
        // The table entries are emptied before the managers are destroyed, so it never holds a
        // pointer to a deleted object.
        GetGlobalManagerTable().m_Managers[kSceneIndex] = nullptr;
        GetGlobalManagerTable().m_Managers[kBuildSettingsIndex] = nullptr;
        DestroySingleObject(m_Scene);
        DestroySingleObject(m_BuildSettings);
        SetGfxDevice(nullptr);
    }

    // The mesh belongs to the fixture: its ID is noted here and TearDown destroys it, so a test
    // need not.
    Mesh* NewMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Meshes.push_back(mesh->GetInstanceID());
        return mesh;
    }

    // A cube of 24 vertices (four a face) with normals and UVs, 36 list indices, centred on
    // the origin with half size h.
    Mesh* Cube(float h = 0.5f)
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> p, n;
        std::vector<Vector2f> uv;
        std::vector<uint16_t> indices;
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2)
            {
                // The face's two in-plane directions are the next axes in cyclic order: for axis 0
                // (x), u is y and v is z.
                Vector3f normal(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
                normal[axis] = float(sign);
                u[(axis + 1) % 3] = 1;
                v[(axis + 2) % 3] = 1;
                // Faces do not share vertices, since each needs its own normal; this runs 0, 4, 8
                // up to 20.
                const uint16_t first = uint16_t(p.size());
                for (int k = 0; k < 4; ++k)
                {
                    // Bit 0 of k picks the side along u and bit 1 the side along v. With h = 0.5
                    // the very first vertex is (-0.5, -0.5, -0.5).
                    const float a = (k & 1) ? h : -h, b = (k & 2) ? h : -h;
                    p.push_back(normal * h + u * a + v * b);
                    n.push_back(normal);
                    uv.push_back(Vector2f(float(k & 1), float(k >> 1)));
                }
                // Two triangles sharing the diagonal between corners 1 and 2; six faces of six
                // indices give the 36.
                const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
                for (uint16_t q : quad)
                    indices.push_back(uint16_t(first + q));
            }
        // Positions first, as the channels must match their count and the indices must refer to
        // existing vertices.
        EXPECT_TRUE(mesh->SetVertices(p.data(), int(p.size())));
        EXPECT_TRUE(mesh->SetNormals(n.data(), int(n.size())));
        EXPECT_TRUE(mesh->SetUV(uv.data(), int(uv.size())));
        EXPECT_TRUE(mesh->SetIndices(indices.data(), int(indices.size()), 0, kIndices16Bit));
        return mesh;
    }

    GameObject& MakeObject(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // The mesh may be null, which gives a renderer with nothing to draw. The object is placed
    // before the renderer is added to it.
    MeshRenderer& MakeRenderer(Mesh* mesh, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeObject("Mesh");
        gameObject.QueryComponent<Transform>()->SetLocalPosition(position);
        std::string error;
        Component* component = AddComponent(gameObject, ClassID(MeshRenderer), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(component);
        renderer.SetSharedMesh(mesh);
        return renderer;
    }

    // The component's game object must have a Transform, as those from MakeObject do.
    static Transform& TransformOf(Component& component) { return *component.QueryComponent<Transform>(); }

    // The placement record culling would keep for the renderer.
    static TransformInfo InfoOf(MeshRenderer& renderer)
    {
        // Starts from zero and asks for both matrix and bounds, so the record does not depend on
        // an earlier one.
        TransformInfo info = {};
        renderer.UpdateTransformInfo(info, TransformInfo::kRefreshMatrix | TransformInfo::kRefreshBounds);
        return info;
    }

    // Position to the vertex input, normal to the normal, UV to texture coordinate 0.
    static VertexChannelBindings PositionNormalUV()
    {
        VertexChannelBindings bindings;
        bindings.Bind(kSourcePosition, kTargetVertex);
        bindings.Bind(kSourceNormal, kTargetNormal);
        bindings.Bind(kSourceUV, kTargetTexCoord0);
        return bindings;
    }

    // Declared before the device and therefore destroyed after it, as members go in reverse order.
    RecordingGLES m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    Tolvu::Scene* m_Scene = nullptr;
    BuildSettings* m_BuildSettings = nullptr;
    // IDs rather than pointers, so an object destroyed during a test is simply not found later.
    std::vector<int> m_GameObjects;
    std::vector<int> m_Meshes;
};
