/*
 * Gives each light test a small working engine and takes it down again. SetUp registers and
 * initialises the classes, makes a device and installs it globally, then puts a RenderSettings in
 * the manager table, whose LightManager the lights register with. MakeLight builds lights on new
 * game objects and notes their instance IDs. TearDown destroys those objects while the settings
 * and the device still exist, and only then takes these two out of their global places and frees
 * them.
 */
#pragma once
#include "Common/LinkedClasses.h"
#include "RecordingGLES.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The camera floor's classes, a device over the recording GL table (eight lights) and a
// level's render settings at the manager context; game objects made by a test are
// destroyed after it.
class LightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        // Set ahead of InitGraphicsCaps, so that a query for the texture unit limit finds 2.
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        m_Settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
        m_Settings->Reset();
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = m_Settings;
        // Cleared last, so a test does not see calls made during the setup.
        gl.Clear();
    }

    void TearDown() override
    {
        // Newest first. The lookup by ID skips an object that the test has already destroyed,
        // where a kept pointer would dangle.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
        SetLightEffectServices(nullptr);
        // The slot is emptied before the settings are destroyed, so the table never points at a
        // freed object; the device below follows the same order.
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
        DestroySingleObject(m_Settings);
        SetGfxDevice(nullptr);
        device.reset();
    }

    // A light on its own game object, enabled, at the pose given.
    Light& MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject* gameObject = CreateGameObject("Light", "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        // The pose is set before the Light is added, so the light already has its final place when
        // it registers.
        Transform& transform = *gameObject->QueryComponent<Transform>();
        transform.SetLocalPosition(position);
        transform.SetLocalRotation(rotation);
        std::string error;
        Component* component = AddComponent(*gameObject, ClassID(Light), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        Light& light = *static_cast<Light*>(component);
        light.SetType(type);
        return light;
    }

    static Transform& TransformOf(Light& light) { return *light.QueryComponent<Transform>(); }
    LightManager& Manager() { return m_Settings->GetLightManager(); }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    RenderSettings* m_Settings = nullptr;
    std::vector<int> m_GameObjects;
};
