// Resources, AsyncOperation and AssetBundle as scripts see them.
#include "ResourcesTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/ResourcesBindings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include "Runtime/Misc/Settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Makes a bare text asset with nothing set but its name. The caller has to destroy it, as TearDown
// of ScriptResources does for the four made there.
TextAsset* MakeText(const char* name)
{
    TextAsset* text = static_cast<TextAsset*>(Object::CreateByClassID(ClassID(TextAsset)));
    text->SetName(name);
    return text;
}

// The tests compare results with W(object) by pointer, so they rely on a native object having one
// managed wrapper that comes back from each conversion.
MonoObject* W(Object* object)
{
    return NativeObjectToManaged(object);
}

MonoObject* TransformOf(GameObject* go)
{
    return W(go->FindComponentOfClass(ClassID(Transform)));
}

// Copies a managed object array into a vector, so that a whole result, order included, can be
// compared with ==. A null array gives an empty vector, just as an array of length zero does.
std::vector<MonoObject*> Elements(MonoObject* array)
{
    std::vector<MonoObject*> out;
    MonoArray* a = reinterpret_cast<MonoArray*>(array);
    for (uintptr_t i = 0; a && i < mono_array_length(a); ++i)
        out.push_back(mono_array_get(a, MonoObject*, i));
    return out;
}

// A null box reads as false. A call that raised has a null result in Invoked, so it cannot pass
// for true here.
bool Unbox(MonoObject* boxed)
{
    return boxed && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

// T has to be the exact value type in the box, since the bytes are read as they lie: float for
// progress, int for priority. A null box gives T{}, which is 0 for both.
template <class T>
T UnboxAs(MonoObject* boxed)
{
    return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
}

// A resource table of hand-made objects: text assets under paths and a game object with a
// Transform under "ui". Entries of one path keep their stored order.
class ScriptResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logo = MakeText("logo");
        button = MakeText("button");
        kit = MakeText("kit");
        second = MakeText("second");
        hud = CreateGameObject("hud", "Transform", nullptr);
        manager = static_cast<ResourceManager*>(Object::CreateByClassID(ClassID(ResourceManager)));
        StoredBytes stored;
        // The stored form is the entry count and then path and reference pairs, already in path
        // order. The double "ui" tests several entries under one path, and "uikit" tests that
        // sharing the letters "ui" is not the same as lying under "ui".
        stored.Int(5);
        stored.String("textures/logo").Reference(logo->GetInstanceID());
        stored.String("ui").Reference(hud->GetInstanceID());
        stored.String("ui").Reference(second->GetInstanceID());
        stored.String("ui/button").Reference(button->GetInstanceID());
        stored.String("uikit").Reference(kit->GetInstanceID());
        // The read has to use up exactly the bytes written. If it stopped short or ran over, the
        // table would not be the one the expectations below are based on, so the test ends here.
        ASSERT_EQ(stored.Bytes().size(), ReadStored(*manager, stored.Bytes()));
        GetGlobalManagerTable().m_Managers[kResourceManagerIndex] = manager;
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is destroyed, so the global table does not point
        // at a dead object.
        GetGlobalManagerTable().m_Managers[kResourceManagerIndex] = nullptr;
        for (Object* object : std::initializer_list<Object*>{manager, logo, button, kit, second})
            DestroySingleObject(object);
        // The game object has a Transform attached, so it goes through the game object destruction
        // call and not through the loop for single objects.
        DestroyObjectImmediateChecked(hud);
    }

    MonoObject* Load(const char* path, const char* type)
    {
        // Load is static, so the receiver is null. An exception is reported with its message but
        // is not fatal; the null result then goes on to the caller's own comparison.
        Invoked r = Invoke(FindMethod("Resources", "Load", {"System.String", "System.Type"}), nullptr, {S(path), TypeOf(type)});
        EXPECT_EQ("", r.exception) << r.message;
        return r.result;
    }
    std::vector<MonoObject*> LoadAll(const char* path, const char* type)
    {
        Invoked r =
            Invoke(FindMethod("Resources", "LoadAll", {"System.String", "System.Type"}), nullptr, {S(path), TypeOf(type)});
        EXPECT_EQ("", r.exception) << r.message;
        return Elements(r.result);
    }

    ResourceManager* manager = nullptr;
    TextAsset* logo = nullptr;
    TextAsset* button = nullptr;
    TextAsset* kit = nullptr;
    TextAsset* second = nullptr;
    GameObject* hud = nullptr;
};

TEST_F(ScriptResources, LoadFindsThePathInAnyLetterCaseAndTheFirstEntryOfTheType)
{
    // The expected wrappers are taken while the fixture's objects are alive. A null expected value
    // means that nothing may be found: wrong type, unknown path, or "ui/", whose trailing slash is
    // not trimmed to match "ui".
    struct Case
    {
        const char* path;
        const char* type;
        MonoObject* expected;
    } cases[] = {
        {"Textures/Logo", "Object", W(logo)},
        {"textures/logo", "Object", W(logo)},
        {"TEXTURES/LOGO", "TextAsset", W(logo)},
        {"textures/logo", "GameObject", nullptr},
        // The game object comes first under "ui"; a text asset is the second entry.
        {"UI", "Object", W(hud)},
        {"ui", "TextAsset", W(second)},
        // A game object's component of the requested type matches.
        {"Ui", "Transform", TransformOf(hud)},
        {"ui", "Component", TransformOf(hud)},
        {"ui/", "Object", nullptr},
        {"nothing", "Object", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Load(c.path, c.type)) << c.path << " " << c.type;

    // The one-argument form is the two-argument form with Object.
    Invoked single = Invoke(FindMethod("Resources", "Load", {"System.String"}), nullptr, {S("Textures/LOGO")});
    EXPECT_EQ(W(logo), single.result);
}

TEST_F(ScriptResources, LoadAllKeepsToThePathAndItsSubfolders)
{
    typedef std::vector<MonoObject*> List;
    // "ui" holds "ui" and "ui/button", never "uikit"; a game object and then its matching
    // component are both collected.
    EXPECT_EQ((List{W(hud), TransformOf(hud), W(second), W(button)}), LoadAll("UI", "Object"));
    // The type filter works entry by entry: the game object "hud" has no text asset to offer, so
    // only the second "ui" entry and "ui/button" remain.
    EXPECT_EQ((List{W(second), W(button)}), LoadAll("ui", "TextAsset"));
    EXPECT_EQ((List{TransformOf(hud)}), LoadAll("ui", "Transform"));
    EXPECT_EQ((List{W(kit)}), LoadAll("uikit", "Object"));
    // "u" begins both "ui" and "uikit" as text, but it is neither an entry nor a folder of one, so
    // nothing is collected.
    EXPECT_EQ((List{}), LoadAll("u", "Object"));
    // The empty path visits the whole table in path order.
    EXPECT_EQ((List{W(logo), W(second), W(button), W(kit)}), LoadAll("", "TextAsset"));

    Invoked single = Invoke(FindMethod("Resources", "LoadAll", {"System.String"}), nullptr, {S("ui/button")});
    EXPECT_EQ((List{W(button)}), Elements(single.result));
    // The result is an array of Object whatever the type asked for.
    Invoked typed =
        Invoke(FindMethod("Resources", "LoadAll", {"System.String", "System.Type"}), nullptr, {S("ui"), TypeOf("TextAsset")});
    // Mono keeps one class object for an element class and rank, so comparing the two class
    // pointers is enough to prove the type Object[].
    EXPECT_EQ(mono_array_class_get(EngineClass("Object"), 1), mono_object_get_class(typed.result));
}

TEST_F(ScriptResources, ANullTypeRaisesAndLoadAssetAtPathAlwaysGivesNull)
{
    // "ui" is a path that does exist, so the exception can only come from the null type. Both
    // methods raise it with an empty message.
    for (const char* method : {"Load", "LoadAll"})
    {
        Invoked r = Invoke(FindMethod("Resources", method, {"System.String", "System.Type"}), nullptr, {S("ui"), nullptr});
        EXPECT_EQ("System.NullReferenceException", r.exception) << method;
        EXPECT_EQ("", r.message) << method;
    }
    // The same path and type give the "hud" object through Load, so the null here is the behaviour
    // of LoadAssetAtPath and not a failed search.
    Invoked r =
        Invoke(FindMethod("Resources", "LoadAssetAtPath", {"System.String", "System.Type"}), nullptr, {S("ui"), TypeOf("Object")});
    EXPECT_EQ("", r.exception);
    EXPECT_EQ(nullptr, r.result);
}

// --- Operation handles -----------------------------------------------------------------------

class TestOperation : public AsyncOperation
{
public:
    // The test changes these two fields directly while a handle exists. The handle must show the
    // change at once, which proves that it asks the operation and keeps no copy.
    bool done = false;
    float progress = 0.0f;
    bool IsDone() override { return done; }
    float GetProgress() override { return progress; }
};

// The property is looked up on AsyncOperation itself, which also serves handles of a derived class
// such as AssetBundleRequest.
MonoObject* Get(MonoObject* handle, const char* property)
{
    MonoProperty* p = mono_class_get_property_from_name(EngineClass("AsyncOperation"), property);
    MonoObject* exception = nullptr;
    MonoObject* value = mono_property_get_value(p, handle, nullptr, &exception);
    EXPECT_EQ(nullptr, exception) << property;
    return value;
}

// Runs the managed finalizer by hand, on the calling thread, so the tests need not wait for the
// garbage collector. The collector may still finalize the same handle later, which is why a second
// run has to be harmless.
void Finalize(MonoObject* handle)
{
    MonoMethod* finalize = mono_class_get_method_from_name(EngineClass("AsyncOperation"), "Finalize", 0);
    ASSERT_NE(nullptr, finalize);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(finalize, handle, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
}

TEST(ScriptAsyncOperation, AHandleFollowsItsOperationAndGivesItsReferenceBackOnce)
{
    TestOperation* operation = new TestOperation;
    operation->Retain(); // the test's own
    MonoObject* handle = NewManagedAsyncOperation(operation);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(operation, GetManagedAsyncOperation(handle));
    // One reference belongs to the test and one to the handle. The test's own reference keeps the
    // operation alive after the handle lets go, so the count can still be read.
    EXPECT_EQ(2, operation->GetRetainCount());

    EXPECT_FALSE(Unbox(Get(handle, "isDone")));
    EXPECT_EQ(0.0f, UnboxAs<float>(Get(handle, "progress")));
    operation->progress = 0.5f;
    operation->done = true;
    EXPECT_TRUE(Unbox(Get(handle, "isDone")));
    EXPECT_EQ(0.5f, UnboxAs<float>(Get(handle, "progress")));

    // The finalizer gives the handle's reference back and clears the pointer, so a second
    // release finds nothing.
    Finalize(handle);
    EXPECT_EQ(nullptr, GetManagedAsyncOperation(handle));
    EXPECT_EQ(1, operation->GetRetainCount());
    Finalize(handle);
    EXPECT_EQ(1, operation->GetRetainCount());
    // With its pointer cleared the handle reports a finished operation, so a script that polls
    // isDone does not wait forever.
    EXPECT_TRUE(Unbox(Get(handle, "isDone")));
    operation->Release();
}

TEST(ScriptAsyncOperation, AFinalizerOffTheMainThreadLeavesTheReleaseToTheMainThread)
{
    TestOperation* operation = new TestOperation;
    operation->Retain();
    MonoObject* handle = NewManagedAsyncOperation(operation);
    // The handle is pinned because the raw pointer is used from another thread and again after the
    // join; the collector may neither move nor free the object meanwhile.
    uint32_t pin = mono_gchandle_new(handle, 1);
    std::thread collector([handle] {
        // A thread has to be attached to the runtime before it may run managed code, and is
        // detached again before it ends.
        MonoThread* attached = mono_thread_attach(mono_get_root_domain());
        Finalize(handle);
        mono_thread_detach(attached);
    });
    collector.join();
    // The finalizer has cleared the pointer but only queued the release: one is pending and the
    // count is still 2, the test's reference plus the one the handle held.
    EXPECT_EQ(nullptr, GetManagedAsyncOperation(handle));
    EXPECT_EQ(1u, GetPendingAsyncOperationCount());
    EXPECT_EQ(2, operation->GetRetainCount());

    // The next operation call on the main thread gives it back.
    MonoObject* other = mono_object_new(mono_domain_get(), EngineClass("AsyncOperation"));
    Get(other, "isDone");
    EXPECT_EQ(0u, GetPendingAsyncOperationCount());
    EXPECT_EQ(1, operation->GetRetainCount());
    mono_gchandle_free(pin);
    operation->Release();
}

TEST(ScriptAsyncOperation, AnOperationMadeByAScriptIsAFinishedOperationWithNothingToRelease)
{
    MonoObject* handle = mono_object_new(mono_domain_get(), EngineClass("AsyncOperation"));
    // Runs the parameterless constructor, as "new AsyncOperation()" in a script would.
    mono_runtime_object_init(handle);
    EXPECT_TRUE(Unbox(Get(handle, "isDone")));
    EXPECT_EQ(1.0f, UnboxAs<float>(Get(handle, "progress")));
    EXPECT_EQ(0, UnboxAs<int>(Get(handle, "priority")));
    int priority = 3;
    // A value type argument is passed as the address of the value. Without an operation behind the
    // handle the setter must simply not raise.
    void* args[] = {&priority};
    MonoProperty* p = mono_class_get_property_from_name(EngineClass("AsyncOperation"), "priority");
    MonoObject* exception = nullptr;
    mono_property_set_value(p, handle, args, &exception);
    EXPECT_EQ(nullptr, exception);
    Finalize(handle);
    Finalize(handle);
}

// Counts its calls through the user data, so the test can tell one completion callback from none
// or from two.
void MarkResumed(Object*, void* userData)
{
    ++*static_cast<int*>(userData);
}

TEST(ScriptAsyncOperation, UnloadUnusedAssetsGivesAnOperationThatCompletesThroughThePreloadManager)
{
    Invoked r = Invoke(FindMethod("Resources", "UnloadUnusedAssets", {}), nullptr, {});
    ASSERT_EQ("", r.exception) << r.message;
    ASSERT_NE(nullptr, r.result);
    EXPECT_EQ(EngineClass("AsyncOperation"), mono_object_get_class(r.result));
    AsyncOperation* operation = GetManagedAsyncOperation(r.result);
    ASSERT_NE(nullptr, operation);

    EXPECT_EQ(0, UnboxAs<int>(Get(r.result, "priority")));

    // What a waiting coroutine relies on: the completion callback on the main thread once
    // the preload manager has run the operation, with the handle's state done.
    GameObject* owner = CreateGameObject("waiter", "Transform", nullptr);
    int resumed = 0;
    operation->SetCoroutineCallback(MarkResumed, owner, &resumed, nullptr);
    // Blocks until the preload manager has no operations left, so the checks below need no
    // polling. The callback has to have come exactly once by then.
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(1, resumed);
    EXPECT_TRUE(Unbox(Get(r.result, "isDone")));
    EXPECT_EQ(1.0f, UnboxAs<float>(Get(r.result, "progress")));
    // Gives the handle's reference back now and not at some later collection.
    Finalize(r.result);
    DestroyObjectImmediateChecked(owner);
}

// --- Asset bundles --------------------------------------------------------------------------

class ScriptAssetBundle : public ScriptResources
{
protected:
    void SetUp() override
    {
        ScriptResources::SetUp();
        bundle = static_cast<AssetBundle*>(Object::CreateByClassID(ClassID(AssetBundle)));
        AssetInfo info;
        info.asset = hud;
        // The keys are lower case because lookups lower the requested name first. "hud" is
        // inserted twice, the game object before the text asset, and the expected lists below
        // depend on that order.
        bundle->m_Container.insert({"hud", info});
        info.asset = second;
        bundle->m_Container.insert({"hud", info});
        info.asset = logo;
        bundle->m_Container.insert({"logo", info});
        bundle->m_MainAsset.asset = logo;
        managed = W(bundle);
        ASSERT_NE(nullptr, managed);
    }
    void TearDown() override
    {
        // The unload test has already destroyed the bundle. The check goes by instance ID, since
        // the native pointer may no longer be followed at this point.
        if (bundle && FindLoadedObjectByInstanceID(bundleID()))
            DestroySingleObject(bundle);
        ScriptResources::TearDown();
    }
    // The ID is read from the managed wrapper, which outlives the native bundle.
    int bundleID() const { return ManagedWrapperInstanceID(managed); }

    Invoked Call(const char* method, std::initializer_list<const char*> types, std::initializer_list<void*> args)
    {
        return Invoke(FindMethod("AssetBundle", method, types), managed, args);
    }

    AssetBundle* bundle = nullptr;
    MonoObject* managed = nullptr;
};

TEST_F(ScriptAssetBundle, LoadsByLowerCasedNameAndType)
{
    typedef std::vector<MonoObject*> List;
    EXPECT_TRUE(Unbox(Call("Contains", {"System.String"}, {S("LOGO")}).result));
    EXPECT_TRUE(Unbox(Call("Contains", {"System.String"}, {S("Hud")}).result));
    // "hu" is only the beginning of "hud"; names have to match whole.
    EXPECT_FALSE(Unbox(Call("Contains", {"System.String"}, {S("hu")}).result));

    EXPECT_EQ(W(logo), Call("Load", {"System.String"}, {S("Logo")}).result);
    EXPECT_EQ(W(hud), Call("Load", {"System.String", "System.Type"}, {S("HUD"), TypeOf("Object")}).result);
    EXPECT_EQ(TransformOf(hud), Call("Load", {"System.String", "System.Type"}, {S("hud"), TypeOf("Transform")}).result);
    // Two entries share this name. The first is a game object without a text asset, so the search
    // goes on to the second.
    EXPECT_EQ(W(second), Call("Load", {"System.String", "System.Type"}, {S("hud"), TypeOf("TextAsset")}).result);
    EXPECT_EQ(nullptr, Call("Load", {"System.String", "System.Type"}, {S("none"), TypeOf("Object")}).result);
    Invoked noType = Call("Load", {"System.String", "System.Type"}, {S("hud"), nullptr});
    EXPECT_EQ("System.NullReferenceException", noType.exception);

    // Container order; without a type the same as with Object.
    const List all{W(hud), TransformOf(hud), W(second), W(logo)};
    EXPECT_EQ(all, Elements(Call("LoadAll", {}, {}).result));
    EXPECT_EQ(all, Elements(Call("LoadAll", {"System.Type"}, {TypeOf("Object")}).result));
    EXPECT_EQ((List{W(second), W(logo)}), Elements(Call("LoadAll", {"System.Type"}, {TypeOf("TextAsset")}).result));

    MonoProperty* mainAsset = mono_class_get_property_from_name(EngineClass("AssetBundle"), "mainAsset");
    EXPECT_EQ(W(logo), mono_property_get_value(mainAsset, managed, nullptr, nullptr));
}

TEST_F(ScriptAssetBundle, LoadAsyncOfALoadedAssetIsDoneAndItsRequestLoadsTheEntry)
{
    Invoked r = Call("LoadAsync", {"System.String", "System.Type"}, {S("HUD"), TypeOf("Transform")});
    ASSERT_EQ("", r.exception) << r.message;
    ASSERT_NE(nullptr, r.result);
    EXPECT_EQ(EngineClass("AssetBundleRequest"), mono_object_get_class(r.result));
    EXPECT_TRUE(Unbox(Get(r.result, "isDone")));
    EXPECT_EQ(1.0f, UnboxAs<float>(Get(r.result, "progress")));
    MonoProperty* asset = mono_class_get_property_from_name(EngineClass("AssetBundleRequest"), "asset");
    // The request has to apply both the name and the type: "HUD" finds the game object, and
    // Transform picks its component.
    EXPECT_EQ(TransformOf(hud), mono_property_get_value(asset, r.result, nullptr, nullptr));
    Finalize(r.result);
    EXPECT_EQ(nullptr, GetManagedAsyncOperation(r.result));
}

TEST_F(ScriptAssetBundle, UnloadDestroysTheBundleAndADestroyedBundleRaises)
{
    // The boolean is passed by address, as Mono expects for a value type.
    bool keep = false;
    Invoked r = Invoke(FindMethod("AssetBundle", "Unload", {"System.Boolean"}), managed, {&keep});
    EXPECT_EQ("", r.exception);
    EXPECT_EQ(nullptr, FindLoadedObjectByInstanceID(bundleID()));
    // Objects that did not come from the bundle's file stay.
    EXPECT_NE(nullptr, FindLoadedObjectByInstanceID(logo->GetInstanceID()));

    // The wrapper still exists but its native bundle is gone, so instance calls must raise rather
    // than reach freed memory.
    EXPECT_EQ("System.NullReferenceException", Call("Contains", {"System.String"}, {S("logo")}).exception);
    EXPECT_EQ("System.NullReferenceException", Call("LoadAll", {}, {}).exception);
}
} // namespace
