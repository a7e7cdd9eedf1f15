// Stored data that references objects of the wrong class or describes hierarchies that
// disagree with themselves, written as small files of real game objects and transforms,
// loaded through the persistent manager, then destroyed the way a level is.
#include "PersistentTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

namespace
{
const char* const kLevel = "level";

class StoredHierarchyTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
    }

    int ID(SInt32 localID) { return Manager().GetInstanceIDFromPathAndLocalID(kLevel, localID); }

    template<class T>
    T* Make(SInt32 localID)
    {
        T* object = static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic(), ID(localID)));
        object->Reset();
        return object;
    }
    GameObject* MakeGameObject(SInt32 localID, const char* name)
    {
        GameObject* gameObject = Make<GameObject>(localID);
        gameObject->SetName(name);
        return gameObject;
    }
    // Appends a component entry as stored, whatever the ID names.
    static void List(GameObject& gameObject, int classID, int instanceID)
    {
        GameObject::ComponentPair pair;
        pair.classID = classID;
        pair.component.SetInstanceID(instanceID);
        gameObject.GetComponentContainerInternal().push_back(pair);
    }
    static void ListChild(Transform& father, int instanceID)
    {
        LazyPPtr<Transform> child;
        child.SetInstanceID(instanceID);
        father.GetChildrenInternal().push_back(child);
    }

    // Writes the local IDs 1..count into the level, forgets every live object, and loads
    // the whole level as the loading thread does, awoken together.
    void WriteAndLoad(SInt32 count)
    {
        std::vector<int> ids;
        for (SInt32 localID = 1; localID <= count; ++localID)
            ids.push_back(ID(localID));
        ASSERT_TRUE(Manager().WriteFile(kLevel, ids));
        RestartManager();
        ASSERT_EQ(Manager().LoadFileCompletelyThreaded(kLevel, nullptr, nullptr, false), 0);
        Manager().IntegrateAllThreadedObjects();
    }

    template<class T>
    T* Loaded(SInt32 localID)
    {
        return dynamic_pptr_cast<T>(FindLoadedObjectByInstanceID(ID(localID)));
    }

    std::vector<std::string> Messages(const LogCapture& log) const
    {
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        return messages;
    }

    // Destroys the game objects as a level unload does; under the sanitizers a freed
    // object used again, or freed twice, ends the test.
    void DestroyGameObjects(std::initializer_list<SInt32> localIDs)
    {
        for (SInt32 localID : localIDs)
            if (GameObject* gameObject = Loaded<GameObject>(localID))
                DestroyObjectImmediateChecked(gameObject);
    }
};
}

// Resolution checks the class: an object of another class answers null, not a pointer of
// the wrong type.
TEST_F(StoredHierarchyTest, AReferenceResolvesOnlyToAnObjectOfItsClass)
{
    GameObject* gameObject = MakeGameObject(1, "A");
    Transform* transform = Make<Transform>(2);
    const int gameObjectID = gameObject->GetInstanceID();
    const int transformID = transform->GetInstanceID();
    EXPECT_EQ(static_cast<Transform*>(PPtr<Transform>::FromInstanceID(gameObjectID)), nullptr);
    EXPECT_EQ(static_cast<Component*>(PPtr<Component>::FromInstanceID(gameObjectID)), nullptr);
    EXPECT_EQ(static_cast<GameObject*>(PPtr<GameObject>::FromInstanceID(transformID)), nullptr);
    EXPECT_EQ(static_cast<Component*>(PPtr<Component>::FromInstanceID(transformID)), transform);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>::FromInstanceID(gameObjectID)), gameObject);
    LazyPPtr<Transform> lazy;
    lazy.SetInstanceID(gameObjectID);
    EXPECT_EQ(static_cast<Transform*>(lazy), nullptr);
}
