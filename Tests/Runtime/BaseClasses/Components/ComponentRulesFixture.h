/*
 * Gives the component tests a fixture with a fresh class registry and a component that records
 * what it is told. HookComponent writes each call into one event list shared by all its instances,
 * and on deactivation and destruction then runs the callback the test has set, so a test can
 * destroy or change objects in the middle of an operation. SetUp empties that list; a test clears
 * it again after building its scene to look only at what follows.
 */
#pragma once
#include "../GameObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <functional>
#include <string>
#include <vector>

// A component that runs what the test gives it when its game object tells it something,
// as a script would.
class HookComponent : public Component
{
public:
    static constexpr int kClassID = 191;
    static constexpr int GetClassIDStatic() { return kClassID; }

    HookComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }

    // The event is written before the callback runs, because the callback may destroy this
    // component and take its name and game object with it.
    void Deactivate(int mode) override
    {
        Events().push_back(Name() + ": Deactivate " + std::to_string(mode));
        if (onDeactivate)
            onDeactivate();
    }
    void WillDestroyComponent() override
    {
        Events().push_back(Name() + ": WillDestroy");
        if (onWillDestroy)
            onWillDestroy();
    }
    void Awake(int mode) override { Events().push_back(Name() + ": Awake " + std::to_string(mode)); }
    std::string Name() const { return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : "(none)"; }

    static std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }

    std::function<void()> onDeactivate;
    std::function<void()> onWillDestroy;
};

inline void RegisterHookComponentClass()
{
    Object::RegisterClass(HookComponent::kClassID, ClassID(Component), "HookComponent", sizeof(HookComponent),
                          &ProduceObject<HookComponent>, false);
}

// The engine's classes with the hook component, numbered messages and a built handler
// table. Whatever a test leaves alive is deleted afterwards.
class ComponentRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClassIDCallbacks(HookComponent::kClassID, &RegisterHookComponentClass, nullptr, nullptr);
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        HookComponent::Events().clear();
        // The ban is global, so it is lifted here in case an earlier test ended with it still set.
        SetDisallowImmediateDestruction(false);
    }

    void TearDown() override
    {
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjects(ClassID(GameObject), &gameObjects);
        for (Object* gameObject : gameObjects)
            DeleteGameObjectAndComponents(*static_cast<GameObject*>(gameObject));
        std::vector<Object*> rest;
        Object::FindAllDerivedObjects(ClassID(Object), &rest);
        for (Object* object : rest)
            DestroySingleObject(object);
        GameObject::BuildMessageHandlerTable();
    }

    // An active game object with the named components.
    static GameObject* Make(const char* name, std::initializer_list<const char*> components = {})
    {
        // Adding by name brings in required classes too: Make("Door", {"HingeJoint"}) gives a
        // Transform, a Rigidbody and the HingeJoint. With no names the object has no Transform,
        // and TransformOf must not be used on it.
        GameObject* gameObject = CreateGameObject(name, nullptr);
        for (const char* component : components)
            AddComponentsByName(*gameObject, component, nullptr);
        return gameObject;
    }

    static std::vector<std::string> ComponentNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
        return names;
    }

    // Looks the object up by ID, as a pointer to a destroyed object can't be used. Take the ID
    // before the destruction.
    static bool IsAlive(int instanceID) { return FindLoadedObjectByInstanceID(instanceID) != nullptr; }

    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }

    static std::vector<std::string>& Events() { return HookComponent::Events(); }
};

using Names = std::vector<std::string>;
