#include "Common/TemporaryFolder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The queue decides by class ID and derivation alone, so this program builds a registry
// of stand-ins under the engine's IDs whose Awake records what it was told.
namespace
{
// One Awake call: which object got it and with which mode. The comparison lets whole vectors be
// checked at once, order included.
struct AwakeRecord
{
    int instanceID;
    int mode;
    bool operator==(const AwakeRecord& other) const { return instanceID == other.instanceID && mode == other.mode; }
};

std::vector<AwakeRecord>& Awoken()
{
    static std::vector<AwakeRecord> records;
    return records;
}

// Its Awake only notes the call, so the recorded order is purely that of the queue.
class Recorder : public Object
{
public:
    Recorder(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}
    void Awake(int mode) override { Awoken().push_back({GetInstanceID(), mode}); }
};

// One C++ class per class ID. They all derive directly from Recorder; the engine's hierarchy
// exists only through the base IDs given at registration.
template<int ID>
class RecorderOf : public Recorder
{
public:
    static constexpr bool IsAbstractStatic() { return false; }
    RecorderOf(BaseAllocator* allocator, ObjectCreationMode mode) : Recorder(allocator, mode) {}
    int GetClassID() const override { return ID; }
};

// The base ID passed here is what makes a class count as a component or an asset, whatever its C++
// base is.
template<int ID>
void RegisterRecorder(int baseID, const char* name)
{
    Object::RegisterClass(ID, baseID, name, sizeof(RecorderOf<ID>), &ProduceObject<RecorderOf<ID>>, false);
}

// Bases are listed ahead of the classes derived from them. Class 156, Rigidbody and MonoBehaviour
// are registered as components, directly or through Behaviour, although each has a queue of its
// own.
void RegisterStandIns()
{
    Object::RegisterObjectClass();
    RegisterRecorder<ClassID(EditorExtension)>(ClassID(Object), "EditorExtension");
    RegisterRecorder<ClassID(GameObject)>(ClassID(EditorExtension), "GameObject");
    RegisterRecorder<ClassID(Component)>(ClassID(EditorExtension), "Component");
    RegisterRecorder<ClassID(Transform)>(ClassID(Component), "Transform");
    RegisterRecorder<ClassID(Behaviour)>(ClassID(Component), "Behaviour");
    RegisterRecorder<ClassID(MonoBehaviour)>(ClassID(Behaviour), "MonoBehaviour");
    RegisterRecorder<ClassID(Rigidbody)>(ClassID(Component), "Rigidbody");
    RegisterRecorder<ClassID(Collider)>(ClassID(Component), "Collider");
    RegisterRecorder<ClassID(MeshCollider)>(ClassID(Collider), "MeshCollider");
    RegisterRecorder<156>(ClassID(Component), "Class156");
    RegisterRecorder<ClassID(NamedObject)>(ClassID(EditorExtension), "NamedObject");
    RegisterRecorder<ClassID(Texture)>(ClassID(NamedObject), "Texture");
    RegisterRecorder<ClassID(Texture2D)>(ClassID(Texture), "Texture2D");
    RegisterRecorder<ClassID(TimeManager)>(ClassID(EditorExtension), "TimeManager");
}

class AwakeFromLoadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterClassIDCallbacks(ClassID(Object), &RegisterStandIns, nullptr, nullptr);
        Object::InitializeClasses();
        Awoken().clear();
    }

    // Covers only objects from Make that are still listed; a test that creates objects in another
    // way has to destroy them itself.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    Object* Make(int classID)
    {
        Object* object = Object::CreateByClassID(classID);
        m_Objects.push_back(object);
        return object;
    }

    // Takes the object off the list first, so TearDown does not destroy it a second time.
    void Destroy(Object* object)
    {
        std::erase(m_Objects, object);
        DestroySingleObject(object);
    }

    // Lists the records that awaking these objects in this order, all with the same mode, should
    // leave.
    static std::vector<AwakeRecord> Expected(const std::vector<Object*>& objects, int mode)
    {
        std::vector<AwakeRecord> records;
        for (Object* object : objects)
            records.push_back({object->GetInstanceID(), mode});
        return records;
    }

private:
    std::vector<Object*> m_Objects;
};
}

TEST_F(AwakeFromLoadQueueTest, ClassesGoToTheirQueues)
{
    // The script, 156 and Rigidbody cases are components by derivation too, so they also show that
    // the specific classes are decided before the general component rule.
    const std::pair<int, LoadedObjectAwakeQueue::QueueIndex> cases[] = {
        {ClassID(MonoBehaviour), LoadedObjectAwakeQueue::kScriptQueue},
        {156, LoadedObjectAwakeQueue::kClass156Queue},
        {ClassID(Rigidbody), LoadedObjectAwakeQueue::kRigidbodyQueue},
        {ClassID(GameObject), LoadedObjectAwakeQueue::kGameObjectAndComponentQueue},
        {ClassID(Component), LoadedObjectAwakeQueue::kGameObjectAndComponentQueue},
        {ClassID(Transform), LoadedObjectAwakeQueue::kGameObjectAndComponentQueue},
        {ClassID(MeshCollider), LoadedObjectAwakeQueue::kGameObjectAndComponentQueue},
        // A behaviour that is not a script is an ordinary component.
        {ClassID(Behaviour), LoadedObjectAwakeQueue::kGameObjectAndComponentQueue},
        {ClassID(Texture2D), LoadedObjectAwakeQueue::kAssetQueue},
        {ClassID(TimeManager), LoadedObjectAwakeQueue::kAssetQueue},
        {ClassID(EditorExtension), LoadedObjectAwakeQueue::kAssetQueue},
        // Not registered: no derivation bit, so it counts as an asset.
        {199, LoadedObjectAwakeQueue::kAssetQueue},
    };
    for (const auto& [classID, queue] : cases)
        EXPECT_EQ(LoadedObjectAwakeQueue::QueueForClassID(classID), queue) << "class " << classID;

    LoadedObjectAwakeQueue queue;
    Object* script = Make(ClassID(MonoBehaviour));
    queue.Add(*script);
    ASSERT_EQ(queue.GetQueue(LoadedObjectAwakeQueue::kScriptQueue).size(), 1u);
    // An item holds the instance ID and the class ID, so the object is looked up again when its
    // turn to awake comes.
    EXPECT_EQ(queue.GetQueue(LoadedObjectAwakeQueue::kScriptQueue)[0].instanceID, script->GetInstanceID());
    EXPECT_EQ(queue.GetQueue(LoadedObjectAwakeQueue::kScriptQueue)[0].classID, ClassID(MonoBehaviour));
    EXPECT_EQ(queue.GetItemCount(), 1u);
}

TEST_F(AwakeFromLoadQueueTest, ALevelAwakesAssetsThenRigidBodiesThenGameObjectsAndComponentsThenScripts)
{
    // Made in this order, so their IDs descend: the script has the highest ID.
    Object* script = Make(ClassID(MonoBehaviour));
    Object* collider = Make(ClassID(MeshCollider));
    Object* body = Make(ClassID(Rigidbody));
    Object* gameObject = Make(ClassID(GameObject));
    Object* special = Make(156);
    Object* texture = Make(ClassID(Texture2D));

    // Both ways of awaking run over the same objects, added in the same order. The queues come in
    // the same sequence each time; only the game object and the collider change places, as they
    // share a queue and the collider was added first.
    for (bool sorted : {true, false})
    {
        Awoken().clear();
        LoadedObjectAwakeQueue queue;
        queue.Reserve(6);
        for (Object* object : {script, collider, body, gameObject, special, texture})
            queue.Add(*object);
        if (sorted)
        {
            // The two flags combine to the 3 expected below, so the mode must reach each object
            // unchanged.
            queue.AwakeSorted(kDidLoadFromDisk | kDidLoadThreaded);
            // Within the component queue ascending IDs put the game object first.
            EXPECT_EQ(Awoken(), Expected({texture, body, gameObject, collider, special, script}, 3));
        }
        else
        {
            queue.AwakeInOrder(kInstantiateOrCreateFromCodeAwakeFromLoad);
            EXPECT_EQ(Awoken(), Expected({texture, body, collider, gameObject, special, script}, 4));
        }
    }
}

TEST_F(AwakeFromLoadQueueTest, SortedAwakingFollowsAscendingIDsWhateverTheOrderOfAdding)
{
    std::vector<Object*> components;
    for (int i = 0; i < 5; ++i)
        components.push_back(Make(ClassID(Transform)));
    // IDs descend with creation: components[4] has the lowest.
    const int order[] = {2, 0, 4, 1, 3};

    // Both queues are filled in the same order, so any difference in the result comes from the
    // awake call alone.
    LoadedObjectAwakeQueue sorted;
    LoadedObjectAwakeQueue inOrder;
    for (int index : order)
    {
        sorted.Add(*components[index]);
        inOrder.Add(*components[index]);
    }
    sorted.AwakeSorted(0);
    EXPECT_EQ(Awoken(), Expected({components[4], components[3], components[2], components[1], components[0]}, 0));

    Awoken().clear();
    inOrder.AwakeInOrder(0);
    EXPECT_EQ(Awoken(), Expected({components[2], components[0], components[4], components[1], components[3]}, 0));
}

TEST_F(AwakeFromLoadQueueTest, EachQueueStartsEmptyAndSortsEveryOrderOfAdding)
{
    std::vector<Object*> components;
    for (int i = 0; i < 5; ++i)
        components.push_back(Make(ClassID(Transform)));
    const std::vector<Object*> ascending = {components[4], components[3], components[2], components[1], components[0]};
    // Made order (descending IDs, the common case), ascending, and orders with runs of both.
    const std::vector<int> orders[] = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 0, 2, 3, 4}, {0, 1, 2, 4, 3}, {3, 4, 0, 1, 2}};
    // With the lowest ID ranked 1, component i has rank 5 - i. The order {3, 4, 0, 1, 2} thus adds
    // the ranks 2, 1, 5, 4, 3, and merely reversing them would give 3, 4, 5, 1, 2, so a real sort
    // is needed.
    for (const std::vector<int>& order : orders)
    {
        Awoken().clear();
        // Built after the previous queue of this thread ended: nothing of it may remain.
        LoadedObjectAwakeQueue queue;
        EXPECT_EQ(queue.GetItemCount(), 0u);
        queue.Reserve(order.size());
        for (int index : order)
            queue.Add(*components[size_t(index)]);
        queue.AwakeSorted(0);
        EXPECT_EQ(Awoken(), Expected(ascending, 0)) << "order starting " << order[0] << order[1];
    }
}

TEST_F(AwakeFromLoadQueueTest, AnEntryWhoseObjectIsGoneIsSkipped)
{
    Object* texture = Make(ClassID(Texture2D));
    // Made after the texture, so its ID is lower and its entry comes up first in their shared
    // queue. Skipping it must not keep the texture or the script from awaking.
    Object* gone = Make(ClassID(Texture2D));
    Object* script = Make(ClassID(MonoBehaviour));
    LoadedObjectAwakeQueue queue;
    queue.Add(*texture);
    queue.Add(*gone);
    queue.Add(*script);
    // No persistent manager: the run-time object cannot be loaded again.
    Destroy(gone);
    queue.AwakeSorted(1);
    EXPECT_EQ(Awoken(), Expected({texture, script}, 1));
}

TEST_F(AwakeFromLoadQueueTest, ReserveMakesRoomInEveryQueueAndCallAwakeAwakesOne)
{
    LoadedObjectAwakeQueue queue;
    // Each queue gets room for the full count, because all the objects might belong to the same
    // one.
    queue.Reserve(40);
    for (int index = 0; index < LoadedObjectAwakeQueue::kQueueCount; ++index)
        EXPECT_GE(queue.GetQueue(LoadedObjectAwakeQueue::QueueIndex(index)).capacity(), 40u);

    Object* texture = Make(ClassID(Texture2D));
    // Awakes the object at once, without any queue.
    CallAwake(*texture, kDidLoadFromDisk);
    EXPECT_EQ(Awoken(), Expected({texture}, kDidLoadFromDisk));
}

TEST_F(AwakeFromLoadQueueTest, AThreadedLoadIntegratedTogetherAwakesInClassOrder)
{
    // A file of every queue's classes, loaded by the loading thread and integrated at once
    // by the persistent manager's own awake pass.
    TemporaryFolder folder;
    // The file is named by the relative path "level", so the working directory moves into the
    // temporary folder and must be put back before that folder is removed.
    const std::string previous = GetCurrentDirectory();
    SetCurrentDirectory(folder.Path());
    // Local IDs count from 1, so the class of local ID n is classes[n - 1]. The classes are mixed
    // so that the order in the file is not the order of the queues.
    const int classes[] = {ClassID(MonoBehaviour), ClassID(Transform), ClassID(Texture2D), ClassID(Rigidbody),
                           156, ClassID(GameObject), ClassID(MeshCollider), ClassID(TimeManager),
                           ClassID(MonoBehaviour), ClassID(Rigidbody), ClassID(Texture2D), ClassID(GameObject)};
    const SInt32 count = SInt32(std::size(classes));
    {
        // The writer lives only in this block, and its objects are destroyed once written. The
        // objects awoken later must therefore have been loaded from the file.
        PathNamePersistentManager writer(0, 2);
        std::vector<int> ids;
        for (SInt32 localID = 1; localID <= count; ++localID)
        {
            ids.push_back(writer.GetInstanceIDFromPathAndLocalID("level", localID));
            // The object is created under the instance ID that the writer has tied to this local
            // ID, so that WriteFile can place it in the file.
            ASSERT_NE(Object::CreateByClassID(classes[localID - 1], ids.back()), nullptr);
        }
        ASSERT_TRUE(writer.WriteFile("level", ids));
        for (int id : ids)
            DestroySingleObject(FindLoadedObjectByInstanceID(id));
    }

    auto manager = std::make_unique<PathNamePersistentManager>(0, 2);
    // IDs handed out in an order unlike the file's, so that within a queue the awake order
    // (ascending IDs) differs from the load order.
    const SInt32 idOrder[] = {7, 2, 12, 9, 1, 4, 11, 3, 5, 10, 6, 8};
    // Slot 0 stays unused, since local IDs start at 1. The three assets have local IDs 3, 8 and 11
    // but get their instance IDs in the order 11, 3, 8, so sorting by ID cannot match the order in
    // the file.
    std::vector<int> idOfLocal(size_t(count) + 1);
    for (SInt32 localID : idOrder)
        idOfLocal[size_t(localID)] = manager->GetInstanceIDFromPathAndLocalID("level", localID);
    std::vector<int> batch;
    for (SInt32 localID = 1; localID <= count; ++localID)
        batch.push_back(idOfLocal[size_t(localID)]);
    // Joined at once: the test needs the load to happen on another thread, not at the same time.
    // Awoken is then read with no other thread at work, and the awaking happens on this thread
    // during the integration.
    std::thread loader([&] { manager->LoadObjectsThreaded(batch); });
    loader.join();
    EXPECT_TRUE(Awoken().empty());   // nothing awakes before the integration
    manager->IntegrateAllThreadedObjects();

    // Expected: queue by queue, each by ascending instance ID.
    std::vector<std::pair<int, int>> expected[LoadedObjectAwakeQueue::kQueueCount];
    for (SInt32 localID = 1; localID <= count; ++localID)
    {
        const int classID = classes[localID - 1];
        expected[LoadedObjectAwakeQueue::QueueForClassID(classID)].push_back({idOfLocal[size_t(localID)], classID});
    }
    std::vector<AwakeRecord> order;
    for (auto& queue : expected)
    {
        std::sort(queue.begin(), queue.end());
        for (const auto& [id, classID] : queue)
            order.push_back({id, kDidLoadFromDisk | kDidLoadThreaded});
    }
    EXPECT_EQ(Awoken(), order);
    // Spelled out: three assets, two rigid bodies, four game objects and components, 156,
    // two scripts.
    std::vector<int> queues;
    // The expected order above was grouped with QueueForClassID itself, so a wrong class mapping
    // would go unnoticed there; the fixed numbers below would show it. The lookups need the
    // objects alive, so this comes before they are destroyed.
    for (const AwakeRecord& record : Awoken())
        queues.push_back(
            int(LoadedObjectAwakeQueue::QueueForClassID(FindLoadedObjectByInstanceID(record.instanceID)->GetClassID())));
    EXPECT_EQ(queues, (std::vector<int>{0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 4, 4}));

    // These objects did not come from Make, so TearDown does not know them.
    for (int id : batch)
        DestroySingleObject(FindLoadedObjectByInstanceID(id));
    // The manager goes while the working directory is still the one its relative path refers to.
    // Changing back comes before the folder's own clean-up at the end of the scope, as some
    // platforms cannot remove a current directory.
    manager.reset();
    SetCurrentDirectory(previous);
}
