/*
 * Exercises the life of an instance ID: how objects get one, how the shared map and both kinds of
 * reference turn it back into an object, and what destruction leaves behind. A fake provider plays
 * the files; it creates the objects it was told about and logs the requests, so tests can check
 * which route a look-up took. The ID counter, the object map, the provider pointer and the
 * destruction flag are shared by the whole process. Tests therefore compare against earlier values
 * instead of fixed run-time IDs, and destroy the objects they make.
 */
#include "ObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace
{
// Stands in for the persistent manager: serves the objects it was given by ID and
// records what it was asked.
class FakePersistentManager : public PersistentObjectProvider
{
public:
    // Installation lasts as long as the fake's scope. The clearing in the destructor is what lets
    // a later test without a fake find no provider at all.
    FakePersistentManager() { SetPersistentObjectProvider(this); }
    ~FakePersistentManager() override { SetPersistentObjectProvider(nullptr); }

    // The request is logged before the look-up, so a miss is counted too. A hit creates the object
    // under the requested ID, which also enters it in the object map; the next resolution finds it
    // there and does not come back here.
    Object* ReadObject(int instanceID) override
    {
        reads.push_back(instanceID);
        std::map<int, int>::iterator it = files.find(instanceID);
        if (it == files.end())
            return nullptr;
        Object* o = Object::CreateByClassID(it->second, instanceID);
        // The flag ties the object to its file: destroying a flagged object reports to
        // MakeObjectNonPersistent, while a plain run-time object is destroyed without a report.
        o->SetPersistent(true);
        return o;
    }
    // Logs the request and finds nothing, so a test can tell this route from ReadObject by which
    // list grew.
    Object* LoadObjectFromDisk(int instanceID) override
    {
        diskLoads.push_back(instanceID);
        return nullptr;
    }
    bool IsObjectAvailable(int instanceID) override { return files.count(instanceID) != 0; }
    // The mode is kept because it tells two callers apart: DestroySingleObject arrives with 1,
    // UnlinkAndDestroyObject with 0.
    void MakeObjectNonPersistent(int instanceID, int mode) override { unlinks.push_back({instanceID, mode}); }
    // Doubling gives even IDs, and the reverse conversion halves them: path 7 becomes ID 14 and 14
    // becomes 7 again. An odd ID would not survive the round trip, as 15 / 2 is 7.
    int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& id) override { return id.pathID * 2; }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID) override
    {
        LocalSerializedObjectIdentifier id;
        id.fileID = 0;
        id.pathID = instanceID / 2;
        return id;
    }

    std::map<int, int> files;  // instance ID -> class ID of objects "in files"
    std::vector<int> reads;
    std::vector<int> diskLoads;
    std::vector<std::pair<int, int>> unlinks;
};

// Passes requests on to malloc and free and counts them, so a test can see that an object's memory
// returned to the allocator it came from. It keeps no record of its blocks and claims any pointer
// as its own.
class CountingAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override
    {
        ++allocations;
        return std::malloc(size);
    }
    void Deallocate(void* p) override
    {
        ++deallocations;
        std::free(p);
    }
    bool NeedsFallback(size_t, size_t) override { return false; }
    bool Owns(const void*, size_t) const override { return true; }
    int allocations = 0;
    int deallocations = 0;
};

// Adds nothing to its base; it only gives the tests below a suite name of their own.
class InstanceIDTest : public RegisteredClassesTest
{
};
}

TEST(InstanceIDHash, IsRobertJenkins32BitIntegerHash)
{
    InstanceIDHash hash;
    // The expected values are literals, not recomputed here, so any change to the hash shows up.
    // Negative keys are covered because run-time IDs are negative.
    const std::pair<int, uint32_t> cases[] = {
        {0, 0x6b4ed927u}, {1, 0xb48681b6u}, {2, 0xe267b84cu}, {-12, 0x8a5e3b9bu}, {-10002, 0xcbd28c1fu}, {123456, 0xedbe1deau},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uint32_t(hash(c.first)), c.second) << c.first;
}

TEST(ObjectReferences, SizesOn64Bit)
{
    EXPECT_EQ(sizeof(PPtr<Object>), 4u);
    // The lazy word holds a pointer, so it is pointer-sized here.
    EXPECT_EQ(sizeof(LazyPPtr<Object>), sizeof(void*));
}

TEST_F(InstanceIDTest, RunTimeObjectsTakeNegativeEvenIDsCountingDownByTwo)
{
    std::vector<Object*> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(Object::CreateByClassID(ClassID(EditorExtension)));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        int id = objects[i]->GetInstanceID();
        // Only an upper bound is checked, since earlier tests may have moved the counter. In a
        // fresh process the first ID is -12, which still passes.
        EXPECT_LT(id, -10);
        // In C++ the remainder of a negative odd number is -1, so comparing with 0 is the test for
        // evenness that works on both signs.
        EXPECT_EQ(id % 2, 0);
        if (i > 0)
        {
            // Exact steps of two hold only while nothing else creates an object between these
            // calls.
            EXPECT_EQ(id, objects[i - 1]->GetInstanceID() - 2);
        }
        EXPECT_EQ(FindLoadedObjectByInstanceID(id), objects[i]);
        EXPECT_EQ(Object::IDToPointerLocked(id), objects[i]);
        EXPECT_EQ(Object::IDToPointerUnlocked(id), objects[i]);
    }
    // The IDs are copied out first, because a destroyed object can no longer be asked for its own.
    std::vector<int> ids;
    for (Object* o : objects)
    {
        ids.push_back(o->GetInstanceID());
        DestroySingleObject(o);
    }
    for (int id : ids)
    {
        EXPECT_EQ(FindLoadedObjectByInstanceID(id), nullptr);
        EXPECT_EQ(static_cast<Object*>(PPtr<Object>::FromInstanceID(id)), nullptr);
    }
    // The counter never gives an ID again.
    EXPECT_LT(PeekNextInstanceID(), ids.back());
}

TEST_F(InstanceIDTest, ReferencesResolveLiveObjectsAndLoadFileObjectsOnDemand)
{
    FakePersistentManager files;
    // This lists a class for the ID and creates nothing; the object comes into being when a
    // reference first resolves 200.
    files.files[200] = ClassID(GameObject);

    GameObject* go = NewObject<GameObject>();
    PPtr<GameObject> ref(go);
    EXPECT_EQ(ref.GetInstanceID(), go->GetInstanceID());
    EXPECT_EQ(static_cast<GameObject*>(ref), go);
    EXPECT_EQ(&*ref, go);

    PPtr<Object> base = ref;  // a reference widens to its base class
    EXPECT_EQ(static_cast<Object*>(base), go);

    // Null and destroyed run-time objects resolve to null without asking the files.
    EXPECT_EQ(static_cast<GameObject*>(PPtr<GameObject>()), nullptr);
    DestroySingleObject(go);
    EXPECT_EQ(static_cast<GameObject*>(ref), nullptr);
    // Covers both cases above: the null reference with ID 0 and the reference whose negative ID
    // has left the map.
    EXPECT_TRUE(files.reads.empty());

    // A positive ID not in memory is read from its file, once.
    PPtr<GameObject> fileRef = PPtr<GameObject>::FromInstanceID(200);
    // The conversion to a pointer does the work: the map has no entry for 200, so the provider's
    // ReadObject is called.
    GameObject* loaded = fileRef;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 200);
    EXPECT_EQ(static_cast<GameObject*>(fileRef), loaded);
    // Two conversions but one read, because the second found the object in the map.
    EXPECT_EQ(files.reads, (std::vector<int>{200}));

    // A missing file object gives null.
    EXPECT_EQ(static_cast<GameObject*>(PPtr<GameObject>::FromInstanceID(202)), nullptr);

    EXPECT_TRUE(Object::IsPersistentObjectAvailable(200));
    EXPECT_FALSE(Object::IsPersistentObjectAvailable(204));

    // Destroying a file object marks it destroyed in its file.
    DestroySingleObject(loaded);
    // The single entry also shows that the run-time object destroyed earlier was not reported to
    // the files.
    EXPECT_EQ(files.unlinks, (std::vector<std::pair<int, int>>{{200, 1}}));
    EXPECT_EQ(FindLoadedObjectByInstanceID(200), nullptr);

    LocalSerializedObjectIdentifier id;
    id.pathID = 7;
    EXPECT_EQ(LocalIdentifierToInstanceID(id), 14);
    EXPECT_EQ(InstanceIDToLocalIdentifier(14).pathID, 7);
}

TEST_F(InstanceIDTest, WithoutPersistentManagerFileReferencesAreNull)
{
    EXPECT_EQ(GetPersistentObjectProvider(), nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>::FromInstanceID(100)), nullptr);
    EXPECT_EQ(InstanceIDToLocalIdentifier(100).pathID, 0);
    EXPECT_EQ(LocalIdentifierToInstanceID(LocalSerializedObjectIdentifier()), 0);
    // The map's empty key names no object and is safe to ask for.
    EXPECT_EQ(FindLoadedObjectByInstanceID(-1), nullptr);
    // Run-time IDs start at -12 and count down, so no run-time object holds -2.
    EXPECT_EQ(FindLoadedObjectByInstanceID(-2), nullptr);
}

TEST_F(InstanceIDTest, LazyReferenceResolvesOnceAndForgetsADestroyedObject)
{
    GameObject* go = NewObject<GameObject>();
    const int id = go->GetInstanceID();

    LazyPPtr<GameObject> lazy;
    EXPECT_EQ(lazy.GetInstanceID(), 0);
    EXPECT_EQ(static_cast<GameObject*>(lazy), nullptr);

    lazy.SetInstanceID(id);
    // Storing an ID looks nothing up. Until the first conversion the reference holds the number,
    // afterwards the object's address.
    EXPECT_FALSE(lazy.IsResolved());
    EXPECT_EQ(lazy.GetInstanceID(), id);
    EXPECT_EQ(static_cast<GameObject*>(lazy), go);
    EXPECT_TRUE(lazy.IsResolved());
    EXPECT_EQ(lazy.GetInstanceID(), id);  // taken from the object now

    // This one gets its ID while the object lives but is not converted until the object is gone.
    LazyPPtr<GameObject> stale;
    stale.SetInstanceID(id);
    DestroySingleObject(go);
    // Still the stored number, as nothing has been looked up yet.
    EXPECT_EQ(stale.GetInstanceID(), id);
    EXPECT_EQ(static_cast<GameObject*>(stale), nullptr);
    // A failed look-up counts as resolved too. The null pointer replaces the number, so the ID
    // reads as 0 from here on.
    EXPECT_TRUE(stale.IsResolved());
    EXPECT_EQ(stale.GetInstanceID(), 0);

    // The forgotten ID is not looked up again, even if a file could serve it now.
    FakePersistentManager files;
    LazyPPtr<GameObject> fromFile;
    fromFile.SetInstanceID(300);
    EXPECT_EQ(static_cast<GameObject*>(fromFile), nullptr);
    files.files[300] = ClassID(GameObject);
    EXPECT_EQ(static_cast<GameObject*>(fromFile), nullptr);
    // The one entry is the first, failed attempt; the conversion after the file entry appeared
    // asked nobody.
    EXPECT_EQ(files.reads, (std::vector<int>{300}));
}

TEST_F(InstanceIDTest, ClearLiveIDsZeroesOnlyLiveObjects)
{
    Object* live = NewObject<EditorExtension>();
    Object* dead = NewObject<EditorExtension>();
    const int deadID = dead->GetInstanceID();
    DestroySingleObject(dead);

    // One array holds the three cases: a live ID is zeroed, 0 stays 0, and the ID of a destroyed
    // object is left as it was.
    int ids[3] = {live->GetInstanceID(), 0, deadID};
    Object::ClearLiveIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], deadID);
    DestroySingleObject(live);
}

TEST_F(InstanceIDTest, FindAllDerivedObjectsCountsAndListsLiveObjectsOfAClass)
{
    // With a null list the call only counts. The count is a baseline, so components left alive
    // elsewhere do not disturb the sums below.
    const int componentsBefore = Object::FindAllDerivedObjects(ClassID(Component), nullptr);
    // Two derived classes and Component itself, so the + 3 below shows that the base class counts
    // as its own match.
    std::vector<Object*> made = {NewObject<Transform>(), NewObject<Component>(), Object::CreateByClassID(ClassID(Camera))};
    GameObject* go = NewObject<GameObject>();

    std::vector<Object*> found;
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(Component), &found), componentsBefore + 3);
    for (Object* o : made)
        EXPECT_EQ(std::count(found.begin(), found.end(), o), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), go), 0);

    std::vector<int> ids;
    EXPECT_EQ(Object::FindAllDerivedInstanceIDs(ClassID(Component), &ids), componentsBefore + 3);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), made[0]->GetInstanceID()), 1);

    std::vector<Object*> none;
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(Light), &none), 0);
    EXPECT_TRUE(none.empty());

    for (Object* o : made)
        DestroySingleObject(o);
    DestroySingleObject(go);
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(Component), nullptr), componentsBefore);
}

TEST_F(InstanceIDTest, GivenInstanceIDsAndCreationModes)
{
    // Mode 0 with an ID enters it at once.
    Object* a = Object::CreateByClassID(ClassID(EditorExtension), 1000);
    EXPECT_EQ(a->GetInstanceID(), 1000);
    EXPECT_EQ(FindLoadedObjectByInstanceID(1000), a);

    // A second object with the same ID does not replace the first, and its end leaves
    // the first one's entry alone.
    Object* b = Object::CreateByClassID(ClassID(EditorExtension), 1000);
    EXPECT_EQ(FindLoadedObjectByInstanceID(1000), a);
    // Removal must match the object as well as the ID: the entry for 1000 points to a, so
    // destroying b may not take it out.
    DestroySingleObject(b);
    EXPECT_EQ(FindLoadedObjectByInstanceID(1000), a);
    DestroySingleObject(a);
    EXPECT_EQ(FindLoadedObjectByInstanceID(1000), nullptr);

    // Mode 1: the loading thread's object is unknown to the map until it is entered.
    Object* loaded = Object::CreateByClassID(ClassID(GameObject), 1002, nullptr, kCreateFromLoadingThread);
    EXPECT_EQ(loaded->GetInstanceID(), 1002);
    EXPECT_EQ(FindLoadedObjectByInstanceID(1002), nullptr);
    // An object made in this mode with a given ID cannot be found by that ID until this call.
    Object::InsertInstanceIDLocked(loaded);
    EXPECT_EQ(FindLoadedObjectByInstanceID(1002), loaded);
    DestroySingleObject(loaded);

    // Mode 1 without an ID still gets a run-time ID at once.
    Object* fresh = Object::CreateByClassID(ClassID(GameObject), 0, nullptr, kCreateFromLoadingThread);
    // An ID of 0 asks for a new one from the counter, hence the negative result.
    EXPECT_LT(fresh->GetInstanceID(), 0);
    EXPECT_EQ(FindLoadedObjectByInstanceID(fresh->GetInstanceID()), fresh);
    DestroySingleObject(fresh);

    // Mode 2 under the caller's lock.
    LockObjectMap();
    // The caller holds the map's lock from here to UnlockObjectMap, so creation uses the mode that
    // takes no lock and the look-ups use the unlocked variant.
    Object* noLock = Object::CreateByClassID(ClassID(GameObject), 0, nullptr, kCreateNoLock);
    Object* noLockWithID = Object::CreateByClassID(ClassID(GameObject), 1004, nullptr, kCreateNoLock);
    EXPECT_EQ(Object::IDToPointerUnlocked(noLock->GetInstanceID()), noLock);
    EXPECT_EQ(Object::IDToPointerUnlocked(1004), noLockWithID);
    Object::DeleteWithAllocator(noLock);
    Object::DeleteWithAllocator(noLockWithID);
    UnlockObjectMap();
}

TEST_F(InstanceIDTest, TheMapsEmptyKeyIsRefused)
{
    LogCapture log;
    Object* o = Object::CreateByClassID(ClassID(EditorExtension), -1);
    // The refusal is one log message and a missing map entry. The object itself is still created
    // and must be destroyed by its caller.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(FindLoadedObjectByInstanceID(-1), nullptr);
    DestroySingleObject(o);
}

TEST_F(InstanceIDTest, DestructionGivesMemoryBackToTheObjectsAllocator)
{
    CountingAllocator allocator;
    Object* o = Object::CreateByClassID(ClassID(Transform), 0, &allocator);
    // The object remembers its allocator; DestroySingleObject is given none and relies on this.
    EXPECT_EQ(o->GetAllocator(), &allocator);
    EXPECT_EQ(allocator.allocations, 1);
    DestroySingleObject(o);
    EXPECT_EQ(allocator.deallocations, 1);

    DestroySingleObject(nullptr);
    Object::DeleteWithAllocator(nullptr);

    // Abstract classes allocate nothing.
    EXPECT_EQ(Object::CreateByClassID(ClassID(Behaviour), 0, &allocator), nullptr);
    // Still the one allocation made for the Transform.
    EXPECT_EQ(allocator.allocations, 1);
}

TEST_F(InstanceIDTest, UnlinkAndDestroyDetachesFromTheFileWithoutMarkingIt)
{
    FakePersistentManager files;
    Object* o = Object::CreateByClassID(ClassID(GameObject), 400);
    // Set by hand because this object did not come through the fake's ReadObject.
    o->SetPersistent(true);
    UnlinkAndDestroyObject(400);
    // Exactly one entry, with mode 0: the destruction that follows the unlinking adds no second
    // report with mode 1.
    EXPECT_EQ(files.unlinks, (std::vector<std::pair<int, int>>{{400, 0}}));
    EXPECT_EQ(FindLoadedObjectByInstanceID(400), nullptr);
    UnlinkAndDestroyObject(402);  // no live object: only the file forgets it
    EXPECT_EQ(files.unlinks.size(), 2u);
}

TEST_F(InstanceIDTest, ThreadSafeResolutionOffTheMainThreadAsksTheFilesLoader)
{
    FakePersistentManager files;
    // Makes the test's own thread the main one, so the worker counts as off the main thread.
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    Object* live = NewObject<GameObject>();
    Object* fromThread = nullptr;
    // Starts as a non-null marker, so the null found later must have been written by the worker.
    Object* missing = reinterpret_cast<Object*>(1);
    std::thread worker([&] {
        fromThread = InstanceIDToObjectThreadSafe(live->GetInstanceID());
        missing = InstanceIDToObjectThreadSafe(500);
    });
    // Joining comes before the checks, as both results are plain variables written by the worker.
    worker.join();
    EXPECT_EQ(fromThread, live);
    EXPECT_EQ(missing, nullptr);
    // Only 500 reached the loader; the live object's ID was answered from the map.
    EXPECT_EQ(files.diskLoads, (std::vector<int>{500}));
    EXPECT_TRUE(files.reads.empty());
    EXPECT_EQ(InstanceIDToObjectThreadSafe(live->GetInstanceID()), live);
    DestroySingleObject(live);
}

TEST_F(InstanceIDTest, ThreadsCreatingAndDestroyingAtOnceGetDistinctIDs)
{
    const int kPerThread = 2000;
    // Each thread appends to its own vector, so the lists need no lock; only the counter and the
    // map are contended.
    std::vector<int> ids[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kPerThread; ++i)
            {
                Object* o = Object::CreateByClassID(ClassID(EditorExtension), 0, nullptr, kCreateFromLoadingThread);
                ids[t].push_back(o->GetInstanceID());
                // Objects at even positions die while other threads are still creating, which
                // mixes removals with insertions in the map.
                if (i % 2 == 0)
                    DestroySingleObject(o);
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::set<int> all;
    for (auto& v : ids)
        all.insert(v.begin(), v.end());
    // 4 threads of 2000 give 8000 IDs. One handed out twice, even after its first owner was
    // destroyed, would make the set smaller.
    EXPECT_EQ(all.size(), size_t(4 * kPerThread));
    int alive = 0;
    for (auto& v : ids)
        for (size_t i = 0; i < v.size(); ++i)
        {
            Object* o = FindLoadedObjectByInstanceID(v[i]);
            // The positions repeat the pattern of the creating loop: even ones were destroyed, odd
            // ones must still be found.
            EXPECT_EQ(o != nullptr, i % 2 == 1);
            if (o != nullptr)
            {
                ++alive;
                DestroySingleObject(o);
            }
        }
    // Half of the 8000 objects survive, so 4000 are found and destroyed here.
    EXPECT_EQ(alive, 2 * kPerThread);
}

TEST(ImmediateDestruction, FlagIsProcessWide)
{
    EXPECT_FALSE(IsImmediateDestructionDisallowed());
    SetDisallowImmediateDestruction(true);
    EXPECT_TRUE(IsImmediateDestructionDisallowed());
    // The flag outlives the test, so it has to be put back for whatever runs next in the process.
    SetDisallowImmediateDestruction(false);
    EXPECT_FALSE(IsImmediateDestructionDisallowed());
}
