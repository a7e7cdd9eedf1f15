#pragma once
#include "ObjectTestUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// A component that records what its game object tells it.
class RecordingComponent : public Component
{
public:
    static constexpr int kClassID = 190;
    static constexpr int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "RecordingComponent"; }

    RecordingComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }

    void Awake(int mode) override
    {
        Record(Format("Awake %d", mode));
        if (onAwake)
            onAwake();
    }
    void Deactivate(int mode) override { Record(Format("Deactivate %d", mode)); }
    void WillDestroyComponent() override { Record("WillDestroy"); }
    int GetSupportedMessages() override { return supported; }
    void SupportedMessagesDidChange(int mask) override { Record(Format("MaskChanged %d", mask)); }

    void Record(const std::string& event) { Events().push_back(tag + ": " + event); }

    // What every recording component said, in order.
    static std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }

    std::string tag;
    int supported = 0;
    // Run at the end of Awake, where a real component would read its surroundings.
    std::function<void()> onAwake;
};

inline void RegisterRecordingComponentClass()
{
    Object::RegisterClass(RecordingComponent::kClassID, ClassID(Component), "RecordingComponent",
                          sizeof(RecordingComponent), &ProduceObject<RecordingComponent>, false);
}

// The engine's classes and the recording component, numbered messages and an empty
// handler table; handlers a test registers are dropped again afterwards.
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClassIDCallbacks(RecordingComponent::kClassID, &RegisterRecordingComponentClass, nullptr, nullptr);
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        RecordingComponent::Events().clear();
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        GameObject::BuildMessageHandlerTable();
    }

    GameObject* MakeGameObject(const char* name)
    {
        GameObject* gameObject = NewObject<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        Own(gameObject);
        return gameObject;
    }

    template<class T>
    T* MakeComponent()
    {
        T* component = static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
        // Components go first, so their game objects are still alive when they end.
        m_Objects.insert(m_Objects.begin(), component);
        return component;
    }

    RecordingComponent* MakeRecording(const char* tag, int supported = 0)
    {
        RecordingComponent* component = MakeComponent<RecordingComponent>();
        component->tag = tag;
        component->supported = supported;
        return component;
    }

    template<class T>
    T* AddNew(GameObject& gameObject)
    {
        T* component = MakeComponent<T>();
        gameObject.AddComponentInternal(component);
        return component;
    }

    void Own(Object* object) { m_Objects.push_back(object); }
    // The test ends the object itself.
    void Disown(Object* object) { m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end()); }

    static std::vector<std::string>& Events() { return RecordingComponent::Events(); }

private:
    std::vector<Object*> m_Objects;
};
