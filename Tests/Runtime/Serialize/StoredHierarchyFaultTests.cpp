// Stored data that references objects of the wrong class or describes hierarchies that
// disagree with themselves, written as small files of real game objects and transforms,
// loaded through the persistent manager, then destroyed the way a level is.
#include "PersistentTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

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

// Game object A lists its transform under the camera's class ID and game object B as a
// component; the transform lists B as a child. Each stored reference of the wrong class
// is reported once, naming the file and the object being read, and reads as null; what
// the lists then hold is repaired.
TEST_F(StoredHierarchyTest, AStoredReferenceOfTheWrongClassIsReportedOnceAndReadAsNull)
{
    GameObject* a = MakeGameObject(1, "A");
    Transform* transform = Make<Transform>(2);
    GameObject* b = MakeGameObject(3, "B");
    List(*a, 20, transform->GetInstanceID());
    List(*a, ClassID(Transform), b->GetInstanceID());
    transform->SetGameObjectInternal(a);
    ListChild(*transform, b->GetInstanceID());
    LogCapture log;
    WriteAndLoad(3);
    EXPECT_EQ(Messages(log),
              (std::vector<std::string>{
                  "Object 1 (GameObject) of \"level\" refers to object 3 of file 0, a GameObject where a Component is "
                  "expected; the reference is cleared.",
                  "Object 2 (Transform) of \"level\" refers to object 3 of file 0, a GameObject where a Transform is "
                  "expected; the reference is cleared.",
                  "The component " + std::to_string(ID(2)) +
                      " listed by the game object \"A\" is stored under the class ID 20; it is a Transform.",
                  "The component 0 listed by the game object \"A\" is missing or is not a component; the entry is "
                  "dropped.",
                  "The transform \"A\" lists a child that is missing or is not a transform (0); the entry is dropped.",
              }));

    GameObject* loaded = Loaded<GameObject>(1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetComponentCount(), 1);
    EXPECT_EQ(loaded->GetComponentClassIDAtIndex(0), ClassID(Transform));
    EXPECT_EQ(loaded->GetComponentPtrAtIndex(0), Loaded<Transform>(2));
    EXPECT_EQ(Loaded<Transform>(2)->GetChildrenCount(), 0);
    // Using them again reports nothing more.
    log.Clear();
    loaded->SupportedMessagesChanged();
    EXPECT_EQ(&Loaded<Transform>(2)->GetRoot(), Loaded<Transform>(2));
    EXPECT_EQ(log.Count(), 0u);
    DestroyGameObjects({1, 3});
}

// The four disagreements the player used to trust: a child its father does not list (freed
// father used at quit), a component listed twice (destroyed twice), one component listed
// by two game objects (freed with the first), and a list that names another object's
// transform whose child leads back (a destruction walk without end).
TEST_F(StoredHierarchyTest, StoredHierarchiesThatDisagreeAreRepairedWithOneMessageEach)
{
    GameObject* a = MakeGameObject(1, "A");
    Transform* ta = Make<Transform>(2);
    GameObject* b = MakeGameObject(3, "B");
    Transform* tb = Make<Transform>(4);
    GameObject* c = MakeGameObject(5, "C");
    Transform* tc = Make<Transform>(6);
    ta->SetGameObjectInternal(a);
    tb->SetGameObjectInternal(b);
    tc->SetGameObjectInternal(c);
    // A lists its transform twice and B's transform; B lists A's transform too.
    List(*a, ClassID(Transform), ta->GetInstanceID());
    List(*a, ClassID(Transform), ta->GetInstanceID());
    List(*a, ClassID(Transform), tb->GetInstanceID());
    List(*b, ClassID(Transform), tb->GetInstanceID());
    List(*b, ClassID(Transform), ta->GetInstanceID());
    List(*c, ClassID(Transform), tc->GetInstanceID());
    // B's transform has A's transform as its child, and A's transform names C's transform
    // as its father, which does not list it.
    ASSERT_TRUE(ta->SetParent(tb, 0));
    ASSERT_TRUE(tc->SetParent(ta, 0));
    ta->GetChildrenInternal().clear();
    ASSERT_TRUE(tc->GetParent() == ta);
    LogCapture log;
    WriteAndLoad(6);
    const std::vector<std::string> messages = Messages(log);
    ASSERT_EQ(messages.size(), 4u) << log.Console();
    EXPECT_EQ(messages[0], "The component " + std::to_string(ID(2)) +
                               " listed by the game object \"A\" is listed twice; the entry is dropped.");
    EXPECT_EQ(messages[1], "The component " + std::to_string(ID(4)) +
                               " listed by the game object \"A\" belongs to another game object; the entry is dropped.");
    EXPECT_EQ(messages[2], "The component " + std::to_string(ID(2)) +
                               " listed by the game object \"B\" belongs to another game object; the entry is dropped.");
    EXPECT_EQ(messages[3], "The transform \"C\" names \"A\" as its father, which does not list it; it is made a root.");

    for (SInt32 localID : {1, 3, 5})
    {
        GameObject* gameObject = Loaded<GameObject>(localID);
        ASSERT_NE(gameObject, nullptr);
        ASSERT_EQ(gameObject->GetComponentCount(), 1) << gameObject->GetName();
        EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), Loaded<Transform>(localID + 1)) << gameObject->GetName();
    }
    EXPECT_EQ(Loaded<Transform>(6)->GetParent(), nullptr);
    EXPECT_EQ(Loaded<Transform>(2)->GetParent(), Loaded<Transform>(4));

    // Destroying B takes A's transform with it (its child); A and C follow without a
    // double destruction or a walk that does not end.
    DestroyGameObjects({3, 1, 5});
    for (SInt32 localID = 1; localID <= 6; ++localID)
        EXPECT_EQ(FindLoadedObjectByInstanceID(ID(localID)), nullptr) << localID;
}

// A stored layer of 32 or more would shift a layer mask past its width.
TEST_F(StoredHierarchyTest, AStoredLayerOutOfRangeIsMovedToLayerZero)
{
    GameObject* stored = MakeGameObject(1, "Deep");
    std::vector<UInt8> bytes;
    WriteObjectToVector(*stored, &bytes);
    // The stored form begins with the component count (0) and the layer, 4 bytes each.
    ASSERT_GE(bytes.size(), 8u);
    ASSERT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + 8), std::vector<UInt8>(8, 0));
    bytes[4] = 40;

    GameObject* loaded = MakeGameObject(2, "");
    ReadObjectFromVector(loaded, bytes);
    ASSERT_EQ(loaded->GetLayer(), 40u);
    LogCapture log;
    loaded->Awake(kDidLoadFromDisk);
    EXPECT_EQ(Messages(log),
              std::vector<std::string>{"The game object \"Deep\" is stored in layer 40; it is put in layer 0."});
    EXPECT_EQ(loaded->GetLayer(), 0u);
    EXPECT_EQ(loaded->GetLayerMask(), 1u);
}

// A stored file may name another file by any path: one that climbs out of the data
// folder is not read, even when a serialized file lies there, and is reported once.
TEST_F(PersistentManagerTest, AStoredPathOutsideTheDataFolderIsNotRead)
{
    const std::string outside = "../" + GetLastPathComponent(m_Folder.Path()) + "-outside.assets";
    PersistentTestProbe* far = MakeProbe(outside, 1, 99);
    MakeProbe("level", 1, 1)->m_Other = far;
    WriteProbes(outside, {1});
    WriteProbes("level", {1});
    ASSERT_TRUE(IsRegularFile(outside));
    RestartManager();

    LogCapture log;
    PersistentTestProbe* near = Resolve<PersistentTestProbe>(Manager().GetInstanceIDFromPathAndLocalID("level", 1));
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(Manager().GetPathName(near->m_Other.GetInstanceID()), outside);
    EXPECT_EQ(static_cast<PersistentTestProbe*>(near->m_Other), nullptr);
    EXPECT_EQ(static_cast<PersistentTestProbe*>(near->m_Other), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The file \"" + outside + "\" lies outside the data folder; it is not read.");
    DeleteFileOrDirectory(outside);
}

// Components take their game object's Transform for granted (a collider sizes its shape
// by it when awoken): an active game object stored without one is loaded inactive, and a
// second Transform is dropped.
TEST_F(StoredHierarchyTest, AGameObjectStoredWithoutATransformIsLoadedInactive)
{
    GameObject* loose = MakeGameObject(1, "Loose");
    BoxCollider* box = Make<BoxCollider>(2);
    GameObject* twice = MakeGameObject(3, "Twice");
    Transform* first = Make<Transform>(4);
    Transform* second = Make<Transform>(5);
    // Stored active; activated before the lists are filled, so that nothing acts on them.
    loose->Activate();
    twice->Activate();
    box->SetGameObjectInternal(loose);
    first->SetGameObjectInternal(twice);
    second->SetGameObjectInternal(twice);
    List(*loose, ClassID(BoxCollider), box->GetInstanceID());
    List(*twice, ClassID(Transform), first->GetInstanceID());
    List(*twice, ClassID(Transform), second->GetInstanceID());
    LogCapture log;
    WriteAndLoad(5);

    EXPECT_EQ(Messages(log),
              (std::vector<std::string>{
                  "The game object \"Loose\" has no Transform; it is deactivated.",
                  "The component " + std::to_string(ID(5)) +
                      " listed by the game object \"Twice\" is a second Transform; the entry is dropped.",
              }));
    EXPECT_FALSE(Loaded<GameObject>(1)->IsActive());
    EXPECT_FALSE(Loaded<BoxCollider>(2)->IsActive());
    EXPECT_TRUE(Loaded<GameObject>(3)->IsActive());
    EXPECT_EQ(Loaded<GameObject>(3)->GetComponentCount(), 1);
    DestroyGameObjects({1, 3});
}

// Rigid bodies are awoken before game objects: the game object's list is made sound
// when its first component awakes, so the body already finds it inactive.
TEST_F(StoredHierarchyTest, ABodyAwokenBeforeItsGameObjectFindsItRepaired)
{
    GameObject* body = MakeGameObject(1, "Body");
    Rigidbody* rigidbody = Make<Rigidbody>(2);
    body->Activate();
    rigidbody->SetGameObjectInternal(body);
    List(*body, ClassID(Rigidbody), rigidbody->GetInstanceID());
    LogCapture log;
    WriteAndLoad(2);

    EXPECT_EQ(Messages(log), std::vector<std::string>{"The game object \"Body\" has no Transform; it is deactivated."});
    EXPECT_FALSE(Loaded<Rigidbody>(2)->IsActive());
    DestroyGameObjects({1});
}
