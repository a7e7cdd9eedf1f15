// The managed object link and the managed Object: identity of wrappers, destroyed objects,
// the conversions of internal calls, and Object's static services.
#include "ObjectTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
MonoObject* Wrap(Object* object)
{
    return NativeObjectToManaged(object);
}

// Gives the System.Type object for an engine class, which is what a probe with a Type parameter
// takes as its argument.
MonoReflectionType* TypeOf(const char* engineClass)
{
    return mono_type_get_object(mono_domain_get(), mono_class_get_type(EngineClass(engineClass)));
}

// Joins the names in array order with commas, so a comparison with the result checks both
// membership and order. A null array gives an empty string, and an element that leads to no native
// object shows as "?".
std::string Names(MonoObject* array)
{
    std::string names;
    MonoArray* objects = reinterpret_cast<MonoArray*>(array);
    // The null test comes first in the condition, because a search that returns nothing has no
    // array whose length could be read.
    for (uintptr_t i = 0; objects && i < mono_array_length(objects); ++i)
    {
        Object* object = ManagedWrapperToObject(mono_array_get(objects, MonoObject*, i));
        names += std::string(names.empty() ? "" : ",") + (object ? object->GetName() : "?");
    }
    return names;
}

// Null entries are skipped, so a list may hold a pointer that a test did not get. Only roots need
// naming, since children are destroyed with their parent.
void DestroyAll(std::initializer_list<GameObject*> roots)
{
    for (GameObject* root : roots)
        if (root)
            DestroyObjectImmediateChecked(root);
}

TEST(ObjectLink, TheSameWrapperComesBackAlsoAfterACollection)
{
    GameObject* go = MakeGameObject("Held");
    MonoObject* first = Wrap(go);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mono_object_get_class(first), EngineClass("GameObject"));
    // A weak handle does not keep its target alive: had the collector taken the wrapper, the
    // handle would give null afterwards.
    uint32_t weak = mono_gchandle_new_weakref(first, false);
    // Drops the test's own reference, so that this variable is not what keeps the wrapper alive
    // through the collection.
    first = nullptr;
    mono_gc_collect(mono_gc_max_generation());
    // Only the engine's pinned handle keeps it alive.
    MonoObject* survivor = mono_gchandle_get_target(weak);
    EXPECT_NE(survivor, nullptr);
    EXPECT_EQ(Wrap(go), survivor);
    EXPECT_EQ(ManagedWrapperToObject(survivor), go);
    EXPECT_EQ(ManagedWrapperInstanceID(survivor), go->GetInstanceID());
    mono_gchandle_free(weak);
    DestroyAll({go});
}

TEST(ObjectLink, AnEngineClassWithoutItsOwnManagedClassIsWrappedAsItsNearestBase)
{
    GameObject* go = MakeGameObject("Base");
    Transform* transform = go->QueryComponent<Transform>();
    MonoObject* wrapper = Wrap(transform);
    ASSERT_NE(wrapper, nullptr);
    // Transform has its own managed class once the Transform API exists; until then Component.
    MonoClass* klass = mono_object_get_class(wrapper);
    // Asks for a subclass rather than an exact class, so the check passes for Component itself as
    // well as for a class derived from it. The last argument leaves interfaces out of the
    // question.
    EXPECT_TRUE(mono_class_is_subclass_of(klass, EngineClass("Component"), false));
    DestroyAll({go});
}

TEST(ObjectLink, AScriptComponentWithoutInstanceHasNoWrapper)
{
    // Created without a script, so there is no managed instance that could serve as its wrapper.
    // It belongs to no game object either and is destroyed on its own below.
    MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
    EXPECT_EQ(Wrap(behaviour), nullptr);
    EXPECT_EQ(Wrap(nullptr), nullptr);
    DestroySingleObject(behaviour);
}

// Both threads wrap each object at the same moment; exactly one wrapper may be linked.
TEST(ObjectLink, TwoThreadsLinkingOneObjectGetOneWrapper)
{
    // The race is run once per object, because a single attempt could easily miss the moment when
    // both threads find no wrapper.
    constexpr int kObjects = 64;
    std::vector<GameObject*> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(MakeGameObject("Shared"));
    std::vector<MonoObject*> fromWorker(kObjects, nullptr);
    std::vector<uint32_t> workerHandles(kObjects, 0);
    // Both counters start at -1, below the first index, so the worker waits for the main thread to
    // store 0 and the main thread waits for the worker's 0 in turn.
    std::atomic<int> ready{-1};
    std::atomic<int> done{-1};
    std::thread worker([&] {
        // A thread has to be attached to the runtime before it touches managed objects, and it is
        // detached again before it ends.
        MonoThread* thread = AttachThreadToScriptRuntime();
        for (int i = 0; i < kObjects; ++i)
        {
            // Spins instead of blocking, so that the worker reaches its call as soon as possible
            // after the main thread releases round i.
            while (ready.load() < i)
            {
            }
            fromWorker[i] = NativeObjectToManaged(objects[i]);
            // Held so the collector cannot move or drop it before the comparison.
            workerHandles[i] = mono_gchandle_new(fromWorker[i], 1);
            // Stored only after the handle exists. The main thread goes on to the next round on
            // this value, so wrapper i is already pinned by then.
            done.store(i);
        }
        DetachThreadFromScriptRuntime(thread);
    });
    std::vector<MonoObject*> fromMain(kObjects, nullptr);
    for (int i = 0; i < kObjects; ++i)
    {
        // Releases the worker for object i just before this thread wraps the same object, which
        // makes the two calls overlap.
        ready.store(i);
        fromMain[i] = NativeObjectToManaged(objects[i]);
        while (done.load() < i)
        {
        }
    }
    worker.join();
    for (int i = 0; i < kObjects; ++i)
    {
        // Comparing raw addresses is valid here because the worker's pinned handles are still
        // held. They are freed only after both checks of the round.
        EXPECT_EQ(fromMain[i], fromWorker[i]) << i;
        EXPECT_EQ(objects[i]->GetCachedScriptObject(), fromMain[i]) << i;
        mono_gchandle_free(workerHandles[i]);
        DestroyAll({objects[i]});
    }
}

// Script field loading wraps by instance ID, also off the main thread.
TEST(ObjectLink, InstanceIDsGiveTheObjectsWrapperOnAnyThread)
{
    GameObject* go = MakeGameObject("ByID");
    const int id = go->GetInstanceID();
    MonoObject* fromWorker = nullptr;
    std::thread worker([&] {
        MonoThread* thread = AttachThreadToScriptRuntime();
        // The first request for this object comes from the worker, so the wrapper is created off
        // the main thread, and the main thread must then find that same one.
        fromWorker = InstanceIDToManagedObject(id, true);
        DetachThreadFromScriptRuntime(thread);
    });
    worker.join();
    EXPECT_NE(fromWorker, nullptr);
    EXPECT_EQ(InstanceIDToManagedObject(id, false), fromWorker);
    EXPECT_EQ(InstanceIDToManagedObject(id, true), fromWorker);
    // Instance ID 0 names no object and gives null, and so does the ID of an object that has been
    // destroyed, whichever value the second argument has.
    EXPECT_EQ(InstanceIDToManagedObject(0, true), nullptr);
    DestroyAll({go});
    EXPECT_EQ(InstanceIDToManagedObject(id, false), nullptr);
    EXPECT_EQ(InstanceIDToManagedObject(id, true), nullptr);
}

// The record carries the GC handle and the managed object carries the record's address. The handle
// lets a second request return the same object, and releasing has to clear both sides of the link.
TEST(ObjectLink, ATrackedNativeRecordKeepsOneManagedObjectUntilReleased)
{
    struct Record
    {
        uint32_t handle = 0;
        int payload = 7;
    } record;
    MonoClass* tracked = mono_class_from_name(ObjectTestImage(), "TolvuObjectTests", "Tracked");
    ASSERT_NE(tracked, nullptr);
    // This managed field holds the address of the native record. It is read directly below to see
    // what the link contains before and after the release.
    MonoClassField* field = mono_class_get_field_from_name(tracked, "record");
    MonoObject* object = GetOrCreateTrackedManagedObject(&record.handle, &record, tracked);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(record.handle, 0u);
    void* stored = nullptr;
    mono_field_get_value(object, field, &stored);
    EXPECT_EQ(stored, &record);
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_EQ(GetOrCreateTrackedManagedObject(&record.handle, &record, tracked), object) << "pinned by the record";
    // A null record gives null even though the handle still refers to a live managed object.
    EXPECT_EQ(GetOrCreateTrackedManagedObject(&record.handle, nullptr, tracked), nullptr);

    // The release drops the record's own hold, so the test takes a pinned one. Otherwise the old
    // object could be collected and its address used again, and the comparison with the fresh
    // object would mean nothing.
    uint32_t keep = mono_gchandle_new(object, 1);
    ReleaseTrackedManagedObject(&record.handle);
    EXPECT_EQ(record.handle, 0u);
    mono_field_get_value(object, field, &stored);
    EXPECT_EQ(stored, nullptr) << "the managed object no longer names the record";
    // The handle is already 0 here, so a repeated release must be harmless.
    ReleaseTrackedManagedObject(&record.handle); // nothing left to release
    MonoObject* fresh = GetOrCreateTrackedManagedObject(&record.handle, &record, tracked);
    EXPECT_NE(fresh, object);
    ReleaseTrackedManagedObject(&record.handle);
    mono_gchandle_free(keep);
}

TEST(ObjectLink, AReloadUnlinksEveryWrapperWhichKeepsItsInstanceID)
{
    GameObject* go = MakeGameObject("Reloaded");
    MonoObject* wrapper = Wrap(go);
    // Clears the link on both sides: the native object forgets its cached wrapper, while the
    // wrapper keeps nothing but the instance ID.
    UnlinkAllManagedWrappers();
    EXPECT_EQ(go->GetCachedScriptObject(), nullptr);
    EXPECT_EQ(ManagedWrapperInstanceID(wrapper), go->GetInstanceID());
    // The instance ID still finds the live object; a new wrapper is made on the next request.
    EXPECT_EQ(ManagedWrapperToObject(wrapper), go);
    // Finding the object through the old wrapper did not link the two again, so this request has
    // to create another wrapper.
    EXPECT_NE(Wrap(go), wrapper);
    DestroyAll({go});
}

// The two words after the runtime's object header, as the engine writes them.
TEST(ObjectLink, TheLinkFieldsFollowTheObjectHeaderOnThisPlatform)
{
    MonoClass* object = EngineClass("Object");
    MonoClassField* id = mono_class_get_field_from_name(object, "instanceID");
    MonoClassField* pointer = mono_class_get_field_from_name(object, "cachedNativePointer");
    ASSERT_NE(id, nullptr);
    ASSERT_NE(pointer, nullptr);
    // With 8-byte pointers the header takes 16 bytes, so the ID is expected at offset 16 and the
    // pointer at 24, after the 4-byte int and 4 bytes of padding. With 4-byte pointers the offsets
    // are 8 and 12.
    const uint32_t header = 2 * sizeof(void*); // vtable and synchronisation words
    EXPECT_EQ(mono_field_get_offset(id), header);
    EXPECT_EQ(mono_field_get_offset(pointer), header + sizeof(void*)); // the int padded to a pointer
}

TEST(ManagedObject, ADestroyedObjectEqualsNullAndKeepsItsInstanceID)
{
    GameObject* go = MakeGameObject("Doomed");
    const int id = go->GetInstanceID();
    MonoObject* wrapper = Wrap(go);
    // The engine's hold on the wrapper ends with the native object, so the test needs a handle of
    // its own to go on using the wrapper after the destruction.
    uint32_t handle = mono_gchandle_new(wrapper, 1);
    // The same questions are asked before and after the destruction, so the later answers can only
    // come from the object's death and not from a probe that gives a constant.
    EXPECT_FALSE(CallProbeBool("IsNull", wrapper));
    EXPECT_TRUE(CallProbeBool("Truth", wrapper));
    EXPECT_FALSE(CallProbeBool("EqualsNull", wrapper));

    DestroyObjectImmediateChecked(go);
    EXPECT_TRUE(CallProbeBool("IsNull", wrapper));
    EXPECT_FALSE(CallProbeBool("IsNotNull", wrapper));
    EXPECT_FALSE(CallProbeBool("Truth", wrapper));
    EXPECT_TRUE(CallProbeBool("EqualsNull", wrapper));
    void* args[] = {wrapper};
    // The ID outlives the object because it is stored in the wrapper. The hash code is the same
    // number, so it does not change when the object dies.
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(CallProbe("InstanceID", 1, args))), id);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(CallProbe("HashCode", 1, args))), id);
    // Lenient: ToString gives "null"; strict: reading the name raises.
    EXPECT_EQ(ManagedText(CallProbe("Text", 1, args)), "null");
    // Passing the address of an exception slot hands the managed exception to the test, which can
    // then check its class.
    MonoObject* thrown = nullptr;
    CallProbe("Name", 1, args, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    mono_gchandle_free(handle);
}

TEST(ManagedObject, EqualsFollowsLifeAndInstanceID)
{
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    MonoObject* wa = Wrap(a);
    MonoObject* wb = Wrap(b);
    MonoObject* text = reinterpret_cast<MonoObject*>(NewManagedStringFromUtf8("A"));
    // A second managed reference to A, as one made before a reload would be.
    MonoObject* stale = mono_object_new(mono_domain_get(), EngineClass("GameObject"));
    // The first write stores the instance ID and the pointer of A. The second clears only the
    // pointer, so the wrapper still names A by its ID.
    WriteManagedWrapperLink(stale, a);
    WriteManagedWrapperLink(stale, nullptr);
    struct Row
    {
        const char* what;
        MonoObject* lhs;
        MonoObject* rhs;
        bool equal;
    } rows[] = {
        {"itself", wa, wa, true},
        {"another object", wa, wb, false},
        {"another reference to the same ID", wa, stale, true},
        {"a live object and a string", wa, text, false},
    };
    for (const Row& row : rows)
    {
        void* args[] = {row.lhs, row.rhs};
        EXPECT_EQ(*static_cast<MonoBoolean*>(mono_object_unbox(CallProbe("EqualsObject", 2, args))) != 0, row.equal)
            << row.what;
    }
    // The operator, answered without the engine while both sides are null or linked, and by
    // it for a wrapper whose link is cleared.
    auto same = [](MonoObject* lhs, MonoObject* rhs) {
        void* args[] = {lhs, rhs};
        return *static_cast<MonoBoolean*>(mono_object_unbox(CallProbe("Same", 2, args))) != 0;
    };
    // Each pair has two expected answers, one while A lives and one after its death. Only the
    // pairs of A's wrapper and null change, from false to true.
    struct SameRow
    {
        const char* what;
        MonoObject* lhs;
        MonoObject* rhs;
        bool whileAlive;
        bool afterADies;
    } sameRows[] = {
        {"itself", wa, wa, true, true},
        {"another object", wa, wb, false, false},
        {"a cleared reference to the same ID", wa, stale, true, true},
        {"the cleared reference and the other object", stale, wb, false, false},
        {"null on the right", wa, nullptr, false, true},
        {"null on the left", nullptr, wa, false, true},
        {"null and null", nullptr, nullptr, true, true},
    };
    for (const SameRow& row : sameRows)
        EXPECT_EQ(same(row.lhs, row.rhs), row.whileAlive) << row.what;
    // Only A is destroyed here. B has to stay alive, so that its rows compare a dead reference
    // with a live object and still give false.
    DestroyAll({a});
    for (const SameRow& row : sameRows)
        EXPECT_EQ(same(row.lhs, row.rhs), row.afterADies) << row.what << ", after A is destroyed";
    void* deadAndText[] = {wa, text};
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(CallProbe("EqualsObject", 2, deadAndText))))
        << "a dead object equals anything that is not an engine object";
    DestroyAll({b});
}

TEST(ManagedObject, NameHideFlagsAndToString)
{
    GameObject* go = MakeGameObject("Crate");
    MonoObject* wrapper = Wrap(go);
    std::string error;
    // The collider shares the game object's name, so the text expected below starts with "Crate"
    // and then gives the component's class in brackets.
    Component* collider = AddComponent(*go, ClassID(BoxCollider), nullptr, &error);
    ASSERT_NE(collider, nullptr) << error;
    // The engine class name, though the wrapper's managed class is Collider.
    void* toString[] = {Wrap(collider)};
    EXPECT_EQ(ManagedText(CallProbe("Text", 1, toString)), "Crate (TolvuEngine.BoxCollider)");
    // A null managed string is accepted as a name and stored as the empty string, so the native
    // name is never null afterwards.
    void* setNull[] = {wrapper, nullptr};
    CallProbe("SetName", 2, setNull);
    EXPECT_STREQ(go->GetName(), "");
    // An int is a value type, so the probe gets its address. The value has to come back from the
    // probe and also be found in the native object.
    int flags = 5;
    void* hide[] = {wrapper, &flags};
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(CallProbe("HideFlagsRoundTrip", 2, hide))), 5);
    EXPECT_EQ(go->GetHideFlags(), 5);
    DestroyAll({go});
}

// A name read again is the same managed string (a trigger handler's name check allocates
// nothing), objects of one name share it, and a rename reads as the new name at once. Texts
// past the kept ones still read right, each time a fresh string.
TEST(ManagedObject, ANameReadAgainIsTheSameStringUntilTheObjectIsRenamed)
{
    GameObject* crate = MakeGameObject("Crate");
    GameObject* other = MakeGameObject("Crate");
    MonoObject* wrapper = Wrap(crate);
    MonoProperty* name = mono_class_get_property_from_name(mono_object_get_class(wrapper), "name");
    ASSERT_NE(name, nullptr);
    // Reads the property straight through Mono and returns the string object itself, so that two
    // reads can be compared by identity and not just by text.
    auto read = [name](MonoObject* object) {
        MonoObject* exception = nullptr;
        MonoObject* value = mono_property_get_value(name, object, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        return value;
    };
    MonoObject* first = read(wrapper);
    EXPECT_EQ(ManagedText(first), "Crate");
    EXPECT_EQ(read(wrapper), first);
    EXPECT_EQ(read(Wrap(other)), first);
    // Managed strings are immutable, so the rename has to lead to another string. The second crate
    // still reads "Crate", which shows that the shared string was left alone.
    crate->SetName("Barrel");
    EXPECT_EQ(ManagedText(read(wrapper)), "Barrel");
    EXPECT_EQ(ManagedText(read(Wrap(other))), "Crate");

    // Ten texts more than the limit are requested, so some of them go past the kept ones even if
    // none was kept before. Only the text is compared, since identity is not promised beyond the
    // limit.
    for (size_t i = 0; i < kMaxSharedManagedStrings + 10; ++i)
    {
        const std::string text = "Piece " + std::to_string(i);
        ASSERT_EQ(ManagedText(reinterpret_cast<MonoObject*>(SharedManagedStringFromUtf8(text.c_str()))), text);
    }
    // The renamed object's name must still read correctly after the flood of other texts, whether
    // or not its string is among the kept ones.
    EXPECT_EQ(ManagedText(read(wrapper)), "Barrel");
    DestroyAll({crate, other});
}

// Made ahead of any script, as a level load makes its colliders' and their game objects', the
// wrappers are those every later read gets and the name is the string a script reads; making
// them again makes nothing new. A rename still reads as the new name, and once destroyed the
// wrappers compare null. A script component without an instance has no wrapper to make.
TEST(ManagedObject, AWrapperMadeAheadIsTheOneScriptsGetAndFollowsRenamesAndDestruction)
{
    GameObject* gate = MakeGameObject("Gate");
    std::string error;
    Component* collider = AddComponent(*gate, ClassID(BoxCollider), nullptr, &error);
    ASSERT_NE(collider, nullptr) << error;
    // Neither object may have a wrapper yet, or the calls below would have nothing to make and the
    // test would prove nothing.
    ASSERT_EQ(gate->GetCachedScriptObject(), nullptr);
    ASSERT_EQ(collider->GetCachedScriptObject(), nullptr);

    EXPECT_TRUE(MakeManagedWrapperAndNameAhead(*collider));
    EXPECT_TRUE(MakeManagedWrapperAndNameAhead(*gate));
    // Read from the cache and not through Wrap, because Wrap would create a missing wrapper and so
    // hide that none had been made ahead.
    MonoObject* colliderWrapper = collider->GetCachedScriptObject();
    MonoObject* gateWrapper = gate->GetCachedScriptObject();
    ASSERT_NE(colliderWrapper, nullptr);
    ASSERT_NE(gateWrapper, nullptr);
    // Pinned handles keep both wrappers usable after the gate is destroyed, when they are asked
    // once more whether they equal null.
    const uint32_t held[] = {mono_gchandle_new(colliderWrapper, 1), mono_gchandle_new(gateWrapper, 1)};
    // Taken after the wrappers were made, this is the string that later requests and the scripts'
    // name reads are compared with.
    MonoString* kept = SharedManagedStringFromUtf8("Gate");
    EXPECT_TRUE(MakeManagedWrapperAndNameAhead(*collider));
    EXPECT_EQ(collider->GetCachedScriptObject(), colliderWrapper);
    EXPECT_EQ(SharedManagedStringFromUtf8("Gate"), kept);

    auto property = [](MonoObject* object, const char* name) {
        MonoProperty* found = mono_class_get_property_from_name(mono_object_get_class(object), name);
        EXPECT_NE(found, nullptr) << name;
        MonoObject* exception = nullptr;
        // A property that is not found gives null after the failure above, so Mono is not called
        // with a null property.
        MonoObject* value = found ? mono_property_get_value(found, object, nullptr, &exception) : nullptr;
        EXPECT_EQ(exception, nullptr) << name;
        return value;
    };
    EXPECT_EQ(Wrap(collider), colliderWrapper);
    EXPECT_EQ(Wrap(gate), gateWrapper);
    // The two properties lead from one wrapper to the other, so this shows that script-side
    // navigation also ends at the wrappers made ahead.
    EXPECT_EQ(property(colliderWrapper, "gameObject"), gateWrapper);
    EXPECT_EQ(property(gateWrapper, "collider"), colliderWrapper);
    // A component reports its game object's name, so both reads must give the one kept string and
    // not two equal copies.
    EXPECT_EQ(property(colliderWrapper, "name"), reinterpret_cast<MonoObject*>(kept));
    EXPECT_EQ(property(gateWrapper, "name"), reinterpret_cast<MonoObject*>(kept));

    gate->SetName("Renamed");
    EXPECT_EQ(ManagedText(property(colliderWrapper, "name")), "Renamed");
    EXPECT_EQ(ManagedText(property(gateWrapper, "name")), "Renamed");

    MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
    EXPECT_FALSE(MakeManagedWrapperAndNameAhead(*behaviour));
    EXPECT_EQ(behaviour->GetCachedScriptObject(), nullptr);
    DestroySingleObject(behaviour);

    DestroyAll({gate});
    // Destroying the gate takes its collider along, so both wrappers must now compare equal to
    // null.
    EXPECT_TRUE(CallProbeBool("IsNull", colliderWrapper));
    EXPECT_TRUE(CallProbeBool("IsNull", gateWrapper));
    for (uint32_t handle : held)
        mono_gchandle_free(handle);
}

// Texts made ahead of their first read are kept only while at most half the room for kept
// texts is taken: past that they are refused (and nothing is made), while a text read is still
// kept. A text kept ahead is the string its reads give; an object made ahead past the half still
// gets its wrapper.
TEST(ManagedObject, NamesMadeAheadTakeAtMostHalfTheKeptTextsAndLeaveTheRestToNamesRead)
{
    // Keeps every answer in request order, so that the point of the first refusal can be found.
    // There are as many requests as the whole limit, which must go past the half.
    std::vector<bool> kept;
    for (size_t i = 0; i < kMaxSharedManagedStrings; ++i)
        kept.push_back(MakeSharedManagedStringAhead(("Ahead " + std::to_string(i)).c_str()));
    // The index of the first refusal is also the number of texts accepted before it. For the
    // answers true, true, false, false it is 2. With no refusal at all it would be the full limit
    // and fail the check against the half.
    const size_t keptAhead = size_t(std::find(kept.begin(), kept.end(), false) - kept.begin());
    EXPECT_GT(keptAhead, 0u);
    EXPECT_LE(keptAhead, kMaxSharedManagedStrings / 2);
    // Counts acceptances after the first refusal. A single one would mean that a later text was
    // let in although an earlier one had been turned away.
    EXPECT_EQ(std::count(kept.begin() + std::ptrdiff_t(keptAhead), kept.end(), true), 0)
        << "once refused, texts made ahead stay refused";
    EXPECT_FALSE(MakeSharedManagedStringAhead(nullptr));

    // The rows cover the three histories a text can have before its first read. In each case the
    // first read gives the right text and the second read the same string object.
    struct Row
    {
        std::string text;
        const char* what;
    } rows[] = {
        {"Ahead 0", "kept ahead"},
        {"Ahead " + std::to_string(kMaxSharedManagedStrings - 1), "refused ahead"},
        {"Read only", "never made ahead"},
    };
    for (const Row& row : rows)
    {
        MonoString* first = SharedManagedStringFromUtf8(row.text.c_str());
        EXPECT_EQ(ManagedText(reinterpret_cast<MonoObject*>(first)), row.text) << row.what;
        EXPECT_EQ(SharedManagedStringFromUtf8(row.text.c_str()), first) << row.what << ": kept once read";
    }

    GameObject* late = MakeGameObject("Made ahead past the half");
    EXPECT_TRUE(MakeManagedWrapperAndNameAhead(*late));
    EXPECT_NE(late->GetCachedScriptObject(), nullptr);
    DestroyAll({late});
}

TEST(ManagedObject, InstantiateAppendsCloneToTheNameEachTime)
{
    GameObject* enemy = MakeGameObject("Enemy");
    void* first[] = {Wrap(enemy)};
    MonoObject* clone = CallProbe("Clone", 1, first);
    // The cast gives null for an object of another class, so the assertion below covers both a
    // missing clone and one of the wrong kind.
    GameObject* cloned = dynamic_pptr_cast<GameObject>(ManagedWrapperToObject(clone));
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->GetName(), "Enemy(Clone)");
    // The reference the script received must be the linked wrapper of the new object, not a
    // separate one.
    EXPECT_EQ(Wrap(cloned), clone);
    float x = 1, y = 2, z = 3;
    void* second[] = {clone, &x, &y, &z};
    GameObject* again = dynamic_pptr_cast<GameObject>(ManagedWrapperToObject(CallProbe("CloneAt", 4, second)));
    ASSERT_NE(again, nullptr);
    // The suffix is added to the name of the object being cloned. That object is already called
    // "Enemy(Clone)", so the second clone carries the suffix twice.
    EXPECT_STREQ(again->GetName(), "Enemy(Clone)(Clone)");
    EXPECT_EQ(again->QueryComponent<Transform>()->GetPosition(), Vector3f(1, 2, 3));
    DestroyAll({enemy, cloned, again});
}

TEST(ManagedObject, InstantiateOfNullThrowsBeforeTheEngineAndOfADestroyedObjectInIt)
{
    MonoObject* thrown = nullptr;
    void* none[] = {nullptr};
    CallProbe("Clone", 1, none, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.ArgumentException");
    GameObject* go = MakeGameObject("Gone");
    MonoObject* wrapper = Wrap(go);
    DestroyAll({go});
    // The managed reference itself is not null here, only the native object behind it is gone. The
    // call therefore gets past the check that refused the real null and fails with a different
    // exception.
    void* dead[] = {wrapper};
    // The slot still holds the ArgumentException of the first call. The check expects another
    // class, so a leftover exception could not satisfy it.
    CallProbe("Clone", 1, dead, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
}

TEST(ManagedObject, CaptureScreenshotIsRefusedOutsideDevelopmentBuilds)
{
    MonoObject* thrown = nullptr;
    CallProbe("Screenshot", 0, nullptr, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "TolvuEngine.TolvuException");
    EXPECT_EQ(ExceptionMessage(thrown), "This method only works with internal development builds.");
}

// Provides a chain of three objects with their behaviours and instance IDs. After a destruction
// the stored pointers must not be followed, so the tests ask for life by ID.
class DestroyFromScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Delayed destruction is carried out by this manager. It is created only when absent and
        // stays in the global table, so later tests in the process find it there.
        if (!GetDelayedCallManagerPtr())
            GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = NewObject<DelayedCallManager>();
    }

    // root -> child -> grandchild, each with a behaviour.
    void MakeHierarchy()
    {
        for (int i = 0; i < 3; ++i)
        {
            // The Skybox component is what the query for a Behaviour on the next line finds, and
            // it gives each object something with an enabled flag to watch.
            m_Objects[i] = CreateGameObject(kNames[i], "Transform", "Skybox", nullptr);
            m_Behaviours[i] = m_Objects[i]->QueryComponent<Behaviour>();
            if (i > 0)
                m_Objects[i]->QueryComponent<Transform>()->SetParent(m_Objects[i - 1]->QueryComponent<Transform>());
        }
        // The IDs are copied while the objects are alive, because they can no longer be read from
        // the objects after a destruction.
        for (int i = 0; i < 3; ++i)
            m_IDs[i] = m_Objects[i]->GetInstanceID();
    }
    // Looks among the loaded objects by ID and never touches the stored pointer, so it can be
    // asked after the object is gone.
    bool Alive(int i) const { return FindLoadedObjectByInstanceID(m_IDs[i]) != nullptr; }

    static constexpr const char* kNames[3] = {"Root", "Child", "Grandchild"};
    GameObject* m_Objects[3] = {};
    Behaviour* m_Behaviours[3] = {};
    int m_IDs[3] = {};
};

TEST_F(DestroyFromScript, WithoutDelayDisablesTheObjectAndItsChildrenAtOnceAndDestroysLater)
{
    MakeHierarchy();
    void* args[] = {Wrap(m_Objects[0])};
    CallProbe("Destroy", 1, args);
    EXPECT_FALSE(m_Behaviours[0]->GetEnabled());
    EXPECT_FALSE(m_Behaviours[1]->GetEnabled());
    EXPECT_TRUE(m_Behaviours[2]->GetEnabled()) << "grandchildren are not disabled early";
    // Nothing is destroyed until the manager runs, so all three objects still exist although two
    // behaviours are already disabled.
    EXPECT_TRUE(Alive(0) && Alive(1) && Alive(2));
    // Running the manager for the frame pass carries out the pending destruction, and the
    // grandchild goes with the others although its behaviour stayed enabled until now.
    GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
    EXPECT_FALSE(Alive(0) || Alive(1) || Alive(2));
}

TEST_F(DestroyFromScript, WithADelayDisablesNothingEarly)
{
    MakeHierarchy();
    float delay = 100;
    void* args[] = {Wrap(m_Objects[0]), &delay};
    CallProbe("DestroyLater", 2, args);
    EXPECT_TRUE(m_Behaviours[0]->GetEnabled());
    EXPECT_TRUE(m_Behaviours[1]->GetEnabled());
    // The manager runs at once, well before the delay of 100 is over, so the pending destruction
    // must not happen in this pass.
    GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
    EXPECT_TRUE(Alive(0));
    DestroyAll({m_Objects[0]});
}

TEST_F(DestroyFromScript, ABehaviourIsDisabledAndNullOrDestroyedObjectsDoNothing)
{
    MakeHierarchy();
    // The wrapper of a component is passed, not that of its game object, so only the behaviour may
    // go. The next check still queries the game object after the update.
    void* behaviour[] = {Wrap(m_Behaviours[2])};
    CallProbe("Destroy", 1, behaviour);
    EXPECT_FALSE(m_Behaviours[2]->GetEnabled());
    GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
    EXPECT_EQ(m_Objects[2]->QueryComponent<Behaviour>(), nullptr);
    void* none[] = {nullptr};
    CallProbe("Destroy", 1, none);
    // The same wrapper is used again after its behaviour was destroyed, so the probe gets a
    // reference that is not null but has no native object.
    void* dead[] = {behaviour[0]};
    CallProbe("Destroy", 1, dead);
    DestroyAll({m_Objects[0]});
}

TEST_F(DestroyFromScript, DestroyImmediateIgnoresTheAssetFlag)
{
    // Both values of the flag must give the same result. The fixture's arrays are overwritten by
    // each round, so the remaining root is destroyed before the next one starts.
    for (bool assets : {false, true})
    {
        MakeHierarchy();
        void* args[] = {Wrap(m_Objects[1]), &assets};
        CallProbe("DestroyNow", 2, args);
        EXPECT_TRUE(Alive(0));
        // No manager update comes in between: the child is gone as soon as the probe returns, and
        // the grandchild goes with it, while the parent stays.
        EXPECT_FALSE(Alive(1) || Alive(2)) << assets;
        DestroyAll({m_Objects[0]});
    }
    void* none[] = {nullptr, nullptr};
    bool flag = false;
    // The flag is a value argument and needs a real address, while the object argument is passed
    // as null itself.
    none[1] = &flag;
    CallProbe("DestroyNow", 2, none);
}

TEST(ManagedObject, DontDestroyOnLoadAddsTheObjectToTheSurvivors)
{
    GameObject* keeper = MakeGameObject("Keeper");
    void* args[] = {Wrap(keeper)};
    CallProbe("KeepAcrossLoads", 1, args);
    // The survivors are recorded by instance ID, not by pointer or wrapper.
    EXPECT_EQ(GetLoadedLevelState().dontDestroyOnLoad.count(keeper->GetInstanceID()), 1u);
    void* none[] = {nullptr};
    CallProbe("KeepAcrossLoads", 1, none);
    // A null object must not leave an entry behind under the ID 0.
    EXPECT_EQ(GetLoadedLevelState().dontDestroyOnLoad.count(0), 0u);
    DestroyAll({keeper});
}

// Which objects each search mode returns, in ascending instance-ID order (run-time IDs count
// down, so the object made last comes first).
TEST(ManagedObject, FindObjectsOfTypeByMode)
{
    GameObject* active = MakeGameObject("Active");
    GameObject* inactive = MakeGameObject("Inactive");
    inactive->Deactivate(0);
    GameObject* hidden = MakeGameObject("Hidden");
    // This flag takes the object out of modes 0, 1 and 3, so it appears only in the mode 2 row.
    hidden->SetHideFlags(kDontSave);
    GameObject* asset = MakeGameObject("Asset");
    // As if read from a file, with its component.
    asset->SetPersistent(true);
    asset->QueryComponent<Transform>()->SetPersistent(true);
    // The lists are exact, so a game object left behind by an earlier test in the process would
    // show up here. Modes 1 and 3 both drop the asset and the inactive object, while mode 0 drops
    // only the hidden one.
    struct Row
    {
        int mode;
        const char* type;
        const char* what;
        const char* expected;
    } rows[] = {
        {0, "GameObject", "FindObjectsOfTypeIncludingAssets", "Asset,Inactive,Active"},
        {1, "GameObject", "FindObjectsOfType", "Active"},
        {2, "GameObject", "FindObjectsOfTypeAll", "Asset,Hidden,Inactive,Active"},
        {3, "GameObject", "FindSceneObjectsOfType", "Active"},
        // Components of inactive objects and of assets are not in use.
        {1, "Transform", "FindObjectsOfType of a component", "Active"},
        {0, "Transform", "FindObjectsOfTypeIncludingAssets of a component", "Asset,Inactive,Active"},
    };
    for (const Row& row : rows)
    {
        int mode = row.mode;
        void* args[] = {TypeOf(row.type), &mode};
        EXPECT_EQ(Names(CallProbe("FindAll", 2, args)), row.expected) << row.what;
    }
    void* one[] = {TypeOf("GameObject")};
    // A search for one object follows the rule of objects in use, and "Active" is the only one of
    // the four that qualifies.
    EXPECT_EQ(ManagedWrapperToObject(CallProbe("FindOne", 1, one)), active);
    asset->SetPersistent(false);
    asset->QueryComponent<Transform>()->SetPersistent(false);
    DestroyAll({active, inactive, hidden, asset});
    // With all four destroyed, the search for one object gives null and not a wrapper of a dead
    // object.
    EXPECT_EQ(CallProbe("FindOne", 1, one), nullptr);
}

TEST(ManagedObject, FindObjectsOfTypeRefusesNullAndNonEngineTypes)
{
    // The capture starts before the probes are called, because the refusal shows in the log and in
    // a null result, not in an exception.
    LogCapture log;
    int mode = 1;
    void* none[] = {nullptr, &mode};
    EXPECT_EQ(CallProbe("FindAll", 2, none), nullptr);
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
    // A valid type from outside the engine takes the second refusal, whose message names the type,
    // while null is turned away with a message of its own.
    void* text[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(mono_get_string_class())), &mode};
    EXPECT_EQ(CallProbe("FindAll", 2, text), nullptr);
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: The type has to be derived from TolvuEngine.Object. Type is String."));
}

// Mend: a wrapper whose instance ID came from stored data may name an object of another class
// than the managed type; the body must never see it as its own class.
TEST(ManagedObject, AWrapperNamingAnObjectOfAnotherClassIsRefused)
{
    GameObject* go = MakeGameObject("NotABehaviour");
    // Allocated without running a constructor, so no engine object stands behind it until the link
    // is written by hand.
    MonoObject* forged = mono_object_new(mono_domain_get(), EngineClass("Behaviour"));
    WriteManagedWrapperLink(forged, go->QueryComponent<Transform>());
    WriteManagedWrapperLink(forged, nullptr); // only the instance ID of the Transform is left
    LogCapture log;
    void* args[] = {forged};
    MonoObject* thrown = nullptr;
    // The ID leads to a live Transform, so the lookup itself succeeds and only the class check can
    // stop it. The script then sees the same exception as for a destroyed object, and the log
    // tells the two apart.
    CallProbe("Enabled", 1, args, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    EXPECT_TRUE(log.Contains("which is not a Behaviour")) << (log.Count() ? log.Entries()[0].message : "");
    DestroyAll({go});
}
}
