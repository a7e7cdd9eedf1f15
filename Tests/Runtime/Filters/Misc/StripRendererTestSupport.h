/*
 * Puts a time manager, a delayed call manager and a render manager into the global manager table,
 * on top of what the mesh renderer fixture sets up, so that engine code finds them there. Tests
 * steer them through the member pointers: they set the time, run delayed calls by hand and choose
 * the current camera. TearDown undoes this in a fixed order.
 */
#pragma once
#include "Common/LogCapture.h"
#include "Runtime/Filters/Mesh/MeshRendererTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"

// The mesh renderers' fixture with a clock, delayed calls and a render manager whose current
// camera, when made, sits at the origin.
class StripRendererTest : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        m_Calls = static_cast<DelayedCallManager*>(Object::CreateByClassID(ClassID(DelayedCallManager)));
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        m_RenderManager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_RenderManager;
    }

    void TearDown() override
    {
        // The camera is let go before the base teardown, so the render manager does not keep a
        // pointer to an object that may be destroyed there.
        m_RenderManager->SetCurrentCamera(nullptr);
        MeshRendererTest::TearDown();
        m_Calls->ClearAll();
        // The table slots are emptied before the managers are destroyed, so no lookup can return a
        // dead one.
        for (int index : {int(kTimeManagerIndex), int(kDelayedCallManagerIndex), int(kRenderManagerIndex)})
            GetGlobalManagerTable().m_Managers[index] = nullptr;
        DestroySingleObject(m_RenderManager);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
    }

    template<class T>
    T& Add(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

    Camera& MakeCurrentCamera()
    {
        Camera& camera = Add<Camera>(MakeObject("Camera"));
        m_RenderManager->SetCurrentCamera(&camera);
        return camera;
    }

    // Routes position, colour and the first texture coordinates, the vertex channels that tests
    // hand to Render.
    static VertexChannelBindings PositionColorUV()
    {
        VertexChannelBindings bindings;
        bindings.Bind(kSourcePosition, kTargetVertex);
        bindings.Bind(kSourceColor, kTargetColor);
        bindings.Bind(kSourceUV, kTargetTexCoord0);
        return bindings;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    RenderManager* m_RenderManager = nullptr;
};
