/*
 * Builds small worlds of assets, game objects and bundles, runs GarbageCollectSharedAssets and
 * checks by instance ID what is still loaded. The test asset and the test component supply the
 * references to follow, and a fake script runtime supplies wrappers, handles and a script
 * collection and records the calls it gets. An object may be gone after a collection, so its ID is
 * taken beforehand. The larger tests work out the survivors with a walk of their own over the same
 * links and demand an exact match.
 */
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringUtility.h"
#include "SettingsTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

// Class IDs no engine class uses.
enum
{
    ClassID_CollectTestAsset = 190,
    ClassID_CollectTestPart = 191
};

// The IDs of the assets a destructor made, and whether one is deleting others.
std::vector<int> gMadeByDestructors;
// Shared by all test assets, so that a destructor can tell that it was started by the deletion
// loop of another.
bool gDestructorDeletingOthers = false;

// An asset that references others; its destructor may delete other objects or make one,
// as engine destructors can.
class CollectTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(CollectTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(CollectTestAsset)
public:
    CollectTestAsset(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    ~CollectTestAsset() override
    {
        // Each asset on the list may carry the same list. The flag keeps the destructors called
        // from this loop from starting loops of their own.
        if (!m_DeletesWhenDeleted.empty() && !gDestructorDeletingOthers)
        {
            gDestructorDeletingOthers = true;
            for (int id : m_DeletesWhenDeleted)
            {
                // The list holds IDs and not pointers because some of the objects may be gone by
                // now. It may also name this object, whose destructor is already running and which
                // must not be deleted a second time.
                Object* other = FindLoadedObjectByInstanceID(id);
                if (other != this)
                    Object::DeleteWithAllocator(other);
            }
            gDestructorDeletingOthers = false;
        }
        // Adds an object to the map while the collection is deleting. The new asset has the flag
        // off, so it makes no further one when it goes.
        if (m_MakesWhenDeleted)
            gMadeByDestructors.push_back(Object::CreateByClassID(GetClassIDStatic())->GetInstanceID());
    }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Only m_Links is transferred, so only it counts as references. The other two members
        // steer the destructor and keep nothing alive.
        transfer.Transfer(m_Links, "m_Links");
    }
    std::vector<PPtr<Object>> m_Links;
    std::vector<int> m_DeletesWhenDeleted;
    bool m_MakesWhenDeleted = false;
};

// A scene component that references assets.
class CollectTestPart : public Component
{
    REGISTER_DERIVED_CLASS(CollectTestPart, Component)
    DECLARE_OBJECT_SERIALIZE(CollectTestPart)
public:
    CollectTestPart(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Links, "m_Links");
    }
    std::vector<PPtr<Object>> m_Links;
};

IMPLEMENT_CLASS(CollectTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(CollectTestAsset)
IMPLEMENT_CLASS(CollectTestPart)
IMPLEMENT_OBJECT_SERIALIZE(CollectTestPart)

namespace
{
// A stand-in for the script runtime: wrappers are records that scripts may hold; the
// collection frees those only weak handles reach and that no script holds.
struct FakeWrapper
{
    Object* object = nullptr;
    bool heldByScript = false;
    // A collected wrapper is only marked and not freed, so tests can still look at it after the
    // collection.
    bool collected = false;
};

struct FakeScriptRuntime
{
    struct Handle
    {
        FakeWrapper* target;
        bool weak;
    };
    std::map<uint32_t, Handle> handles;
    // Counting from 1 keeps 0 free to mean that an object has no handle.
    uint32_t next = 1;
    // Handles and objects keep plain pointers to the wrappers. Holding each one by unique_ptr
    // leaves its address unchanged when the vector grows.
    std::vector<std::unique_ptr<FakeWrapper>> wrappers;
    std::vector<std::string> calls;
    bool teardownAnswer = true;
};
FakeScriptRuntime* gRuntime = nullptr;

// The engine gets the wrapper's address under the type MonoObject. The fake runtime turns it back
// before using it, so no real MonoObject is needed.
MonoObject* AsMono(FakeWrapper* w) { return reinterpret_cast<MonoObject*>(w); }
FakeWrapper* AsWrapper(MonoObject* m) { return reinterpret_cast<FakeWrapper*>(m); }

uint32_t NewHandle(MonoObject* w, bool weak)
{
    gRuntime->handles[gRuntime->next] = {AsWrapper(w), weak};
    return gRuntime->next++;
}
// Filled by position: make a strong handle, make a weak one, free a handle, get its target, tell a
// wrapper its object. Freeing expects to erase exactly one entry, so freeing twice fails the test.
const ScriptObjectHandleFunctions kHandles = {
    [](MonoObject* w) { return NewHandle(w, false); },
    [](MonoObject* w, bool) { return NewHandle(w, true); },
    [](uint32_t h) { EXPECT_EQ(1u, gRuntime->handles.erase(h)) << "handle freed twice or never made"; },
    [](uint32_t h) -> MonoObject* {
        // at() throws for a handle that was freed, so use after freeing does not pass unnoticed. A
        // collected wrapper reads as null, which is how the engine learns that it is gone.
        const FakeScriptRuntime::Handle& handle = gRuntime->handles.at(h);
        return handle.target->collected ? nullptr : AsMono(handle.target);
    },
    [](MonoObject* w, Object* o) { AsWrapper(w)->object = o; },
};

// Also filled by position: collect, tear down, rebuild. Each one records its call, with the
// object's ID where there is one, so tests can check what was called and in which order.
const ScriptCollectionHooks kCollectionHooks = {
    [] {
        gRuntime->calls.push_back("collect");
        // The targets of strong handles are gathered first, since one wrapper may have several
        // handles and a single strong one saves it. A wrapper with only a weak handle is collected
        // if heldByScript is false and left alone if it is true.
        std::set<FakeWrapper*> strong;
        for (const auto& entry : gRuntime->handles)
            if (!entry.second.weak)
                strong.insert(entry.second.target);
        for (const auto& wrapper : gRuntime->wrappers)
            if (!wrapper->heldByScript && strong.count(wrapper.get()) == 0)
                wrapper->collected = true;
    },
    [](Object& behaviour) {
        gRuntime->calls.push_back("teardown " + std::to_string(behaviour.GetInstanceID()));
        // True lets the collection unload the behaviour, false keeps it loaded.
        return gRuntime->teardownAnswer;
    },
    [](Object& behaviour) { gRuntime->calls.push_back("rebuild " + std::to_string(behaviour.GetInstanceID())); },
};

class GarbageCollectTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Set before the function tables, because their functions use gRuntime without checking
        // it.
        gRuntime = &m_Runtime;
        SetScriptObjectHandleFunctions(&kHandles);
        SetScriptCollectionHooks(&kCollectionHooks);
    }
    void RegisterTestClasses() override
    {
        RegisterClass_CollectTestAsset();
        RegisterClass_CollectTestPart();
    }
    void TearDown() override
    {
        // Whatever the collection left alive goes now.
        std::vector<Object*> alive;
        Object::FindAllDerivedObjects(ClassID(Object), &alive);
        LockObjectMap();
        for (Object* object : alive)
        {
            // Letting go of the wrapper gives its handle back while the handle functions are still
            // installed. Only then can the check below count leftover handles as leaks.
            object->SetScriptObject(nullptr);
            Object::DeleteWithAllocator(object);
        }
        UnlockObjectMap();
        m_Objects.clear();
        SetScriptCollectionHooks(nullptr);
        SetScriptObjectHandleFunctions(nullptr);
        // Each handle made during the test must have been freed by now, including those the
        // collection exchanged for weak ones and back.
        EXPECT_TRUE(m_Runtime.handles.empty()) << "a GC handle leaked";
        gRuntime = nullptr;
        SettingsTest::TearDown();
    }

    template<class T>
    T& New()
    {
        // Goes through the class registry as the engine does, so the class must be registered
        // first; RegisterTestClasses does that for the two test classes.
        return *static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
    }
    CollectTestAsset& Asset(std::vector<Object*> links = {})
    {
        CollectTestAsset& asset = New<CollectTestAsset>();
        for (Object* link : links)
            asset.m_Links.push_back(link);
        return asset;
    }
    // A game object with one part that references the objects.
    GameObject& WithPart(std::vector<Object*> links, bool persistent = false)
    {
        GameObject& gameObject = New<GameObject>();
        CollectTestPart& part = New<CollectTestPart>();
        for (Object* link : links)
            part.m_Links.push_back(link);
        gameObject.AddComponentInternal(&part);
        // Both flags decide the role: not persistent makes a scene object, from which the
        // collection starts, and persistent makes a prefab, which survives only if something
        // reaches it.
        gameObject.SetPersistent(persistent);
        part.SetPersistent(persistent);
        return gameObject;
    }
    FakeWrapper& Wrap(Object& object, bool heldByScript)
    {
        // The runtime owns the wrapper and the object holds it through a handle. With heldByScript
        // false, that handle alone decides whether the wrapper lives.
        m_Runtime.wrappers.push_back(std::make_unique<FakeWrapper>());
        FakeWrapper& wrapper = *m_Runtime.wrappers.back();
        wrapper.heldByScript = heldByScript;
        object.SetScriptObject(AsMono(&wrapper));
        return wrapper;
    }

    static bool Alive(int id) { return FindLoadedObjectByInstanceID(id) != nullptr; }
    // Counts all objects in the map, also those the test did not make, so tests compare it only
    // with a count taken earlier.
    static int LoadedCount() { return int(ObjectInternal::gInstanceIDToObject.Size()); }

    FakeScriptRuntime m_Runtime;
};
}

TEST_F(GarbageCollectTest, WhatNothingReachesIsUnloadedWithWhatOnlyItReached)
{
    Texture2D& ownTexture = New<Texture2D>();
    // The own texture is referenced by this asset alone and goes with it. The shared texture also
    // has an unused owner, but the used one keeps it.
    CollectTestAsset& unused = Asset({&ownTexture});
    Texture2D& sharedTexture = New<Texture2D>();
    CollectTestAsset& unusedToo = Asset({&sharedTexture});
    CollectTestAsset& used = Asset({&sharedTexture});
    CollectTestAsset& chained = Asset();
    CollectTestAsset& middle = Asset({&chained});
    // Starts two paths: one to the used asset and its texture, the other over the middle asset to
    // the chained one, so references have to be followed beyond the first step.
    GameObject& scene = WithPart({&used, &middle});
    const int ids[] = {ownTexture.GetInstanceID(), unused.GetInstanceID(), unusedToo.GetInstanceID()};
    const int before = LoadedCount();

    LogCapture log(true);
    GarbageCollectSharedAssets(true);

    for (int id : ids)
        EXPECT_FALSE(Alive(id)) << id;
    for (Object* kept : std::vector<Object*>{&sharedTexture, &used, &chained, &middle, &scene,
                                             &scene.GetComponentAtIndex(0)})
        EXPECT_TRUE(Alive(kept->GetInstanceID())) << kept->GetClassName();
    // The three are the own texture and the two unused assets.
    EXPECT_EQ(before - 3, LoadedCount());
    EXPECT_EQ(Format("\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: %d.\n", before - 3),
              log.Console());
    // No script behaviour is involved, so the script collection is the only call, with no teardown
    // and no rebuild.
    EXPECT_EQ(std::vector<std::string>{"collect"}, m_Runtime.calls);
}

TEST_F(GarbageCollectTest, ManagersDontSaveObjectsAndBundlesAreRootsButBundlesAreNotFollowed)
{
    // Nothing links to this asset, not even the manager made next, so it goes while the manager
    // stays.
    CollectTestAsset& managerAsset = Asset();
    TimeManager& time = MakeManager<TimeManager>(kTimeManagerIndex);
    // A DontSave asset keeps what it references.
    CollectTestAsset& kept = Asset();
    CollectTestAsset& hidden = Asset({&kept});
    // The flag makes the asset a root without any scene object, and its link is followed like that
    // of any root.
    hidden.SetHideFlags(kDontSave);
    CollectTestAsset& inBundle = Asset();
    AssetBundle& bundle = New<AssetBundle>();
    AssetInfo info;
    info.asset = &inBundle;
    // The container names the asset, but a bundle's contents are not followed. The bundle survives
    // as a root and the asset goes all the same.
    bundle.m_Container.insert(std::make_pair(std::string("crate"), info));
    // The unloaded ones are gone afterwards: take their IDs first.
    const int inBundleID = inBundle.GetInstanceID();
    const int managerAssetID = managerAsset.GetInstanceID();

    GarbageCollectSharedAssets(true);
    EXPECT_TRUE(Alive(time.GetInstanceID()));
    EXPECT_TRUE(Alive(hidden.GetInstanceID()));
    EXPECT_TRUE(Alive(kept.GetInstanceID()));
    EXPECT_TRUE(Alive(bundle.GetInstanceID()));
    EXPECT_FALSE(Alive(inBundleID));
    EXPECT_FALSE(Alive(managerAssetID));
}

TEST_F(GarbageCollectTest, APrefabSurvivesWhileReferencedAndGoesWithItsComponentsOtherwise)
{
    CollectTestAsset& prefabAsset = Asset();
    GameObject& usedPrefab = WithPart({&prefabAsset}, true);
    Component& usedPart = usedPrefab.GetComponentAtIndex(0);
    GameObject& unusedPrefab = WithPart({}, true);
    const int unusedPart = unusedPrefab.GetComponentAtIndex(0).GetInstanceID();
    const int unusedID = unusedPrefab.GetInstanceID();
    // The scene part links only the game object of the prefab. From there the collection must go
    // on to its component, and from the component to the asset.
    WithPart({&usedPrefab});

    LogCapture log;
    GarbageCollectSharedAssets(true);
    EXPECT_TRUE(Alive(usedPrefab.GetInstanceID()));
    EXPECT_TRUE(Alive(usedPart.GetInstanceID()));
    EXPECT_TRUE(Alive(prefabAsset.GetInstanceID()));
    EXPECT_FALSE(Alive(unusedID));
    // The part is not looked up through its game object, since both are gone by now.
    EXPECT_FALSE(Alive(unusedPart));
    EXPECT_EQ(0u, log.Count());
}

TEST_F(GarbageCollectTest, AnAssetHeldByAScriptSurvivesAndEveryWrapperEndsStrong)
{
    CollectTestAsset& linked = Asset();
    CollectTestAsset& held = Asset({&linked});
    // No scene object reaches this asset. Its wrapper survives the script collection because a
    // script holds it, and that makes the asset a root for the linked one too.
    Wrap(held, true);
    CollectTestAsset& dropped = Asset();
    FakeWrapper& droppedWrapper = Wrap(dropped, false);
    CollectTestAsset& scriptOnlyDropped = Asset();
    Wrap(scriptOnlyDropped, false);
    CollectTestAsset& used = Asset();
    // Reached from the scene, with a wrapper that no script holds. The wrapper may go, but the
    // object must stay.
    FakeWrapper& usedWrapper = Wrap(used, false);
    WithPart({&used});
    const int droppedID = dropped.GetInstanceID();
    const int scriptOnlyDroppedID = scriptOnlyDropped.GetInstanceID();

    GarbageCollectSharedAssets(true);
    EXPECT_TRUE(Alive(held.GetInstanceID()));
    EXPECT_TRUE(Alive(linked.GetInstanceID()));
    EXPECT_FALSE(Alive(droppedID));
    EXPECT_FALSE(Alive(scriptOnlyDroppedID));
    EXPECT_TRUE(droppedWrapper.collected);
    // An object the scene uses keeps its object even when its wrapper was collected.
    EXPECT_TRUE(Alive(used.GetInstanceID()));
    EXPECT_TRUE(usedWrapper.collected);
    // Handles are weak only while the script collection runs. Afterwards those of the survivors
    // must be strong again, or a later script collection could take their wrappers.
    for (const auto& handle : m_Runtime.handles)
        EXPECT_FALSE(handle.second.weak);
    EXPECT_NE(0u, held.GetScriptHandle());
    // The first wrapper made belongs to the held asset, which must still point to the same one and
    // not to a replacement.
    EXPECT_EQ(AsMono(m_Runtime.wrappers[0].get()), held.GetCachedScriptObject());
}

TEST_F(GarbageCollectTest, WithoutKeepingScriptReferencesAHeldAssetIsUnloaded)
{
    CollectTestAsset& held = Asset();
    Wrap(held, true);
    const int heldID = held.GetInstanceID();
    // With false, a wrapper held by a script does not save its object; only what the engine itself
    // reaches survives.
    GarbageCollectSharedAssets(false);
    EXPECT_FALSE(Alive(heldID));
}

TEST_F(GarbageCollectTest, StandAloneScriptBehavioursAreTornDownBeforeTheyAreUnloaded)
{
    MonoBehaviour& unreached = New<MonoBehaviour>();
    Wrap(unreached, false);
    // Has neither a game object nor a wrapper, so only the answer of the teardown hook below can
    // keep it.
    MonoBehaviour& refused = New<MonoBehaviour>();
    MonoBehaviour& reached = New<MonoBehaviour>();
    WithPart({&reached});
    m_Runtime.teardownAnswer = true;

    const int unreachedID = unreached.GetInstanceID();
    const int refusedID = refused.GetInstanceID();
    // The teardown of the second answers that its instance no longer refers to it.
    static int sRefusedID;
    // The hooks are plain functions and cannot capture, so the ID travels through a static. It is
    // assigned apart from the declaration because an initializer would run only the first time.
    sRefusedID = refusedID;
    static const ScriptCollectionHooks kRefusing = {
        kCollectionHooks.collectGarbage,
        [](Object& behaviour) {
            gRuntime->calls.push_back("teardown " + std::to_string(behaviour.GetInstanceID()));
            return behaviour.GetInstanceID() != sRefusedID;
        },
        kCollectionHooks.rebuildScriptInstance,
    };
    SetScriptCollectionHooks(&kRefusing);
    GarbageCollectSharedAssets(true);

    EXPECT_FALSE(Alive(unreachedID));
    EXPECT_TRUE(Alive(refusedID));
    EXPECT_TRUE(Alive(reached.GetInstanceID()));
    // The first call is the script collection and is skipped. The rest are sorted, as the order in
    // which the collection visits the behaviours is not part of the promise. The reached behaviour
    // must not be among them.
    std::vector<std::string> teardowns(m_Runtime.calls.begin() + 1, m_Runtime.calls.end());
    std::sort(teardowns.begin(), teardowns.end());
    std::vector<std::string> expected = {"teardown " + std::to_string(unreachedID),
                                         "teardown " + std::to_string(refusedID)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, teardowns);
}

TEST_F(GarbageCollectTest, AnUnreachedBehaviourWithAGameObjectGetsANewInstanceWhenItsWrapperWasCollected)
{
    // Reached through its game object: done, so its wrapper is never weakened.
    GameObject& gameObject = New<GameObject>();
    MonoBehaviour& reached = New<MonoBehaviour>();
    gameObject.AddComponentInternal(&reached);
    FakeWrapper& reachedWrapper = Wrap(reached, false);
    // Names the game object as its own, but the game object does not list it.
    MonoBehaviour& detached = New<MonoBehaviour>();
    // Sets only one direction of the link. A walk from the game object therefore misses the
    // behaviour, but it does have a game object and so is not unloaded as a stand-alone one.
    detached.SetGameObjectInternal(&gameObject);
    FakeWrapper& detachedWrapper = Wrap(detached, false);

    GarbageCollectSharedAssets(true);
    EXPECT_FALSE(reachedWrapper.collected);
    EXPECT_TRUE(detachedWrapper.collected);
    EXPECT_TRUE(Alive(reached.GetInstanceID()));
    EXPECT_TRUE(Alive(detached.GetInstanceID()));
    // The detached behaviour lost its wrapper but stays loaded, so it needs a new script instance.
    // The reached one kept its wrapper and needs none, and nothing is torn down.
    EXPECT_EQ((std::vector<std::string>{"collect", "rebuild " + std::to_string(detached.GetInstanceID())}),
              m_Runtime.calls);
}

TEST_F(GarbageCollectTest, WithoutAScriptRuntimeTheCollectionStillRuns)
{
    // Removes only the collection hooks; the handle functions stay. With no teardown to ask, the
    // stand-alone behaviour is unloaded like an ordinary asset.
    SetScriptCollectionHooks(nullptr);
    CollectTestAsset& unused = Asset();
    MonoBehaviour& standalone = New<MonoBehaviour>();
    const int unusedID = unused.GetInstanceID();
    const int standaloneID = standalone.GetInstanceID();
    GarbageCollectSharedAssets(true);
    EXPECT_FALSE(Alive(unusedID));
    EXPECT_FALSE(Alive(standaloneID));
}

// A world larger than the collector's batches: long chains, wide fan-outs, cycles,
// references repeated within one object and references to IDs with no live object.
// What survives is exactly what a breadth-first walk of the same links from the scene
// reaches.
TEST_F(GarbageCollectTest, WhatSurvivesIsExactlyWhatTheSceneReachesInALargeTangledWorld)
{
    // A fixed seed gives the same world on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const int kAssets = 700;
    std::vector<CollectTestAsset*> assets;
    for (int i = 0; i < kAssets; ++i)
        assets.push_back(&Asset());
    // IDs that name nothing any more.
    std::vector<int> gone;
    for (int i = 0; i < 20; ++i)
    {
        CollectTestAsset& doomed = Asset();
        gone.push_back(doomed.GetInstanceID());
        // Destroyed at once, so that its ID stays known but names nothing. References to it must
        // lead nowhere and must not upset the walk.
        DestroySingleObject(&doomed);
    }

    // The same references as in m_Links, kept as indices, so the expected result can be worked out
    // without the collector.
    std::vector<std::vector<int>> links(kAssets);
    for (int i = 0; i < kAssets; ++i)
    {
        // Assets 0 to 299 each link the next one, so from asset 0 the chain takes in the 301
        // assets 0 to 300.
        if (i < 300)
            links[i].push_back(i + 1); // a chain of 300
        else if (i == 400)
            for (int j = 401; j < 500; ++j)
                links[i].push_back(j); // a fan-out of 99
        else if (i >= 500 && i < 520)
            links[i].push_back(i == 519 ? 500 : i + 1); // a cycle of 20
        else
            for (int n = int(random() % 3); n > 0; --n)
                links[i].push_back(int(random() % kAssets));
        for (int target : links[i])
        {
            assets[size_t(i)]->m_Links.push_back(assets[size_t(target)]);
            // About a quarter of the links are stored twice. The index lists leave the repeats
            // out, since they do not change what can be reached.
            if (random() % 4 == 0)
                assets[size_t(i)]->m_Links.push_back(assets[size_t(target)]);
        }
        if (random() % 5 == 0)
            assets[size_t(i)]->m_Links.push_back(PPtr<Object>::FromInstanceID(gone[random() % gone.size()]));
    }

    // Forty scene objects, and the roots they reach.
    std::vector<int> reachedFromScene;
    for (int i = 0; i < 40; ++i)
    {
        std::vector<Object*> partLinks;
        for (int n = int(random() % 4); n > 0; --n)
        {
            // Mostly the tail half, so that much stays unreached.
            const int target = 350 + int(random() % (kAssets - 350));
            partLinks.push_back(assets[size_t(target)]);
            reachedFromScene.push_back(target);
        }
        WithPart(partLinks);
    }
    // Assets 0 and 400 are made roots on purpose, so that the long chain and the wide fan-out are
    // certain to be walked and not left to chance.
    reachedFromScene.push_back(0);
    WithPart({assets[0]});
    reachedFromScene.push_back(400);
    WithPart({assets[400]});

    std::vector<bool> reached(kAssets, false);
    std::vector<int> queue(reachedFromScene);
    for (int id : queue)
        reached[size_t(id)] = true;
    // The queue grows while it is walked, so it is read by index; an iterator would become invalid
    // when the vector moves. Marking an asset before adding it keeps a cycle from running forever.
    for (size_t at = 0; at < queue.size(); ++at)
        for (int target : links[size_t(queue[at])])
            if (!reached[size_t(target)])
            {
                reached[size_t(target)] = true;
                queue.push_back(target);
            }

    std::vector<int> ids;
    for (CollectTestAsset* asset : assets)
        ids.push_back(asset->GetInstanceID());
    const int before = LoadedCount();
    const int unreached = int(std::count(reached.begin(), reached.end(), false));
    // The bounds show that the world tests both sides. The chain keeps 301 assets and the fan-out
    // 100, so at least 401 of the 700 survive and at most 299 can be unreached.
    ASSERT_GT(unreached, 50);
    ASSERT_LT(unreached, kAssets - 400);

    LogCapture log(true);
    GarbageCollectSharedAssets(true);

    for (int i = 0; i < kAssets; ++i)
        EXPECT_EQ(Alive(ids[size_t(i)]), bool(reached[size_t(i)])) << "asset " << i;
    EXPECT_EQ(before - unreached, LoadedCount());
    EXPECT_EQ(Format("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", unreached,
                     before - unreached),
              log.Console());
}

// The collection walks the map once more only when the map changed since its first walk,
// and deletes the objects it noted without looking them up again while nothing but those
// deletions changes the map. Each case changes the map at one of those points, so that
// the plain path must take over; what survives is exactly what the scene reaches, plus
// what was made after the second walk, whichever path ran.
TEST_F(GarbageCollectTest, EveryChangeOfTheMapDuringACollectionLeavesExactlyWhatTheSceneReaches)
{
    // The moment of the change differs: before the collection, during its script collection, or
    // while it deletes.
    enum Change
    {
        kNothing,
        kUnreachedGameObjectIsDeleted,
        kScriptCollectionMakesAnAsset,
        kScriptCollectionDestroysAnUnreachedAsset,
        kADestructorDeletesTheOtherUnreachedAssets,
        kADestructorMakesAnAsset,
    };
    struct Case
    {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"nothing else changes the map", kNothing},
        {"an unreached game object is deleted with its part", kUnreachedGameObjectIsDeleted},
        {"the script collection makes an asset", kScriptCollectionMakesAnAsset},
        {"the script collection destroys an unreached asset", kScriptCollectionDestroysAnUnreachedAsset},
        {"a destructor deletes the other unreached assets", kADestructorDeletesTheOtherUnreachedAssets},
        {"a destructor makes an asset", kADestructorMakesAnAsset},
    };
    // A static, so that the captureless hook below can reach it. As a std::function it can itself
    // capture the variables of the current case.
    static std::function<void()> duringScriptCollection;
    static const ScriptCollectionHooks kChanging = {
        [] {
            // The usual script collection runs first and the change follows, so the map changes
            // after the marking but before anything is deleted.
            kCollectionHooks.collectGarbage();
            if (duringScriptCollection)
                duringScriptCollection();
        },
        kCollectionHooks.teardownBeforeUnload,
        kCollectionHooks.rebuildScriptInstance,
    };
    SetScriptCollectionHooks(&kChanging);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Seeded anew in each case, so the links are the same and the cases differ only in the
        // change.
        std::mt19937 random(31);
        const int kAssets = 120;
        std::vector<CollectTestAsset*> assets;
        for (int i = 0; i < kAssets; ++i)
            assets.push_back(&Asset());
        std::vector<std::vector<int>> links(kAssets);
        for (int i = 0; i < kAssets; ++i)
        {
            for (int n = int(random() % 3); n > 0; --n)
                links[size_t(i)].push_back(int(random() % kAssets));
            for (int target : links[size_t(i)])
                assets[size_t(i)]->m_Links.push_back(assets[size_t(target)]);
        }
        std::vector<int> queue;
        for (int i = 0; i < 8; ++i)
        {
            // The eight roots lie in the upper half, 60 to 119. An asset in the lower half
            // survives only if links lead to it, which leaves enough unreached ones.
            const int target = 60 + int(random() % (kAssets - 60));
            WithPart({assets[size_t(target)]});
            queue.push_back(target);
        }
        std::vector<bool> reached(kAssets, false);
        for (int id : queue)
            reached[size_t(id)] = true;
        for (size_t at = 0; at < queue.size(); ++at)
            for (int target : links[size_t(queue[at])])
                if (!reached[size_t(target)])
                {
                    reached[size_t(target)] = true;
                    queue.push_back(target);
                }
        std::vector<int> ids, unreachedIDs;
        for (int i = 0; i < kAssets; ++i)
        {
            ids.push_back(assets[size_t(i)]->GetInstanceID());
            if (!reached[size_t(i)])
                unreachedIDs.push_back(ids.back());
        }
        ASSERT_GT(unreachedIDs.size(), 10u);

        // What the case adds: objects that go (counted in `before`) or stay.
        std::vector<int> alsoGone, alsoKept;
        int made = 0;
        duringScriptCollection = nullptr;
        gMadeByDestructors.clear();
        switch (c.change)
        {
        case kNothing:
            break;
        case kUnreachedGameObjectIsDeleted:
        {
            // A persistent game object that nothing references, so it goes with its part. Its link
            // to asset 0 must not save that asset.
            GameObject& prefab = WithPart({assets[0]}, true);
            alsoGone = {prefab.GetInstanceID(), prefab.GetComponentAtIndex(0).GetInstanceID()};
            break;
        }
        case kScriptCollectionMakesAnAsset:
            // Made after the marks: nothing reaches it, so it goes too.
            duringScriptCollection = [&alsoGone, &made] {
                alsoGone.push_back(Object::CreateByClassID(ClassID_CollectTestAsset)->GetInstanceID());
                // The asset does not exist yet when the count is taken, so it is added here and
                // subtracted again through alsoGone, for a net change of 0.
                ++made;
            };
            break;
        case kScriptCollectionDestroysAnUnreachedAsset:
            duringScriptCollection = [&unreachedIDs] {
                // This asset would have been unloaded anyway and is already among the unreached
                // ones, so the expected count needs no correction.
                DestroySingleObject(FindLoadedObjectByInstanceID(unreachedIDs[unreachedIDs.size() / 2]));
            };
            break;
        case kADestructorDeletesTheOtherUnreachedAssets:
            // Each unreached asset lists all of them, itself included. Whichever destructor runs
            // first deletes the others, and the collection must then not touch the objects it had
            // noted.
            for (int id : unreachedIDs)
                static_cast<CollectTestAsset*>(FindLoadedObjectByInstanceID(id))->m_DeletesWhenDeleted = unreachedIDs;
            break;
        case kADestructorMakesAnAsset:
            // Made after the second walk: not noted, so it stays.
            for (int id : unreachedIDs)
                static_cast<CollectTestAsset*>(FindLoadedObjectByInstanceID(id))->m_MakesWhenDeleted = true;
            break;
        }

        // What survived the earlier cases is still loaded, so the count is taken again for each
        // case.
        const int before = LoadedCount();
        LogCapture log(true);
        GarbageCollectSharedAssets(true);
        duringScriptCollection = nullptr;

        for (int i = 0; i < kAssets; ++i)
            EXPECT_EQ(Alive(ids[size_t(i)]), bool(reached[size_t(i)])) << "asset " << i;
        for (int id : alsoGone)
            EXPECT_FALSE(Alive(id)) << id;
        // Each unreached asset is destroyed exactly once, so as many new assets appear as old ones
        // go.
        if (c.change == kADestructorMakesAnAsset)
            EXPECT_EQ(gMadeByDestructors.size(), unreachedIDs.size());
        else
            EXPECT_TRUE(gMadeByDestructors.empty());
        for (int id : gMadeByDestructors)
            EXPECT_TRUE(Alive(id)) << id;
        // The message reports the difference in loaded objects and not the number of deletions.
        // When destructors make an asset each, n go and n come, so the count stays the same and
        // the expected message says 0.
        const int now = before + made + int(gMadeByDestructors.size()) - int(unreachedIDs.size()) -
                        int(alsoGone.size());
        EXPECT_EQ(now, LoadedCount());
        EXPECT_EQ(Format("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                         before - now, now),
                  log.Console());
    }
}

// Objects loaded from files carry IDs that no run of run-time IDs holds, so that only the
// map's table resolves references to them.
TEST_F(GarbageCollectTest, ReferencesToObjectsWithFileIDsAreFollowedAsThoseToRunTimeOnes)
{
    // A link is the index of another row, or the negative of an ID that has no object.
    struct Row
    {
        int fileID; // 0: a run-time ID
        std::vector<int> links;
        bool reached;
    };
    const int kNothingLoaded = 1010;
    const Row rows[] = {
        {1000, {2}, true},                  // 0, from the scene: a file asset to a run-time one
        {0, {3}, true},                     // 1, from the scene: a run-time asset to a file one
        {0, {4}, true},                     // 2
        {1002, {5, -kNothingLoaded}, true}, // 3: a file asset to a run-time one and to nothing
        {1004, {}, true},                   // 4
        {0, {}, true},                      // 5
        {1006, {0}, false},                 // 6: unreached, to a reached one
        {0, {8}, false},                    // 7: a cycle of a run-time and a file asset
        {1008, {7}, false},                 // 8
    };
    std::vector<CollectTestAsset*> assets;
    for (const Row& row : rows)
        assets.push_back(static_cast<CollectTestAsset*>(
            Object::CreateByClassID(CollectTestAsset::GetClassIDStatic(), row.fileID)));
    for (size_t i = 0; i < assets.size(); ++i)
    {
        // Makes sure the requested ID was really given, since with another one the row would no
        // longer test a file ID.
        if (rows[i].fileID != 0)
            ASSERT_EQ(assets[i]->GetInstanceID(), rows[i].fileID);
        // -1010 becomes a reference to ID 1010, which no row uses.
        for (int link : rows[i].links)
            assets[i]->m_Links.push_back(link < 0 ? PPtr<Object>::FromInstanceID(-link)
                                                  : PPtr<Object>(assets[size_t(link)]));
    }
    // From here the walk goes 0, 2, 4 and 1, 3, 5, passing between file IDs and run-time IDs in
    // both directions. Row 6 links to a reached asset, which does not make it reached itself, and
    // rows 7 and 8 only keep each other.
    WithPart({assets[0], assets[1]});
    std::vector<int> ids;
    for (CollectTestAsset* asset : assets)
        ids.push_back(asset->GetInstanceID());
    const int before = LoadedCount();

    LogCapture log(true);
    GarbageCollectSharedAssets(true);

    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Alive(ids[i]), rows[i].reached) << "row " << i;
    // Rows 6, 7 and 8 are the three that go.
    EXPECT_EQ(before - 3, LoadedCount());
}
