/*
 * Checks the engine object layer: the link between an object and its script wrapper, the flag
 * bits, object names, and the table that finds managers by index. The script tests swap the
 * runtime's GC handles for functions that work on one global map, so a handle left behind or freed
 * twice makes a test fail. The manager tests share a process-wide table and class registry, so
 * each must leave both usable for the next, mostly by destroying the managers it placed there.
 */
#include "ObjectTestUtility.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Ray.h"

#include <map>

// --- Managed wrapper link -------------------------------------------------------------

namespace
{
// A stand-in for the script runtime's GC handles: a wrapper is a small record whose
// first field points back at its engine object.
struct FakeWrapper
{
    Object* object = nullptr;
    bool collected = false;
};

struct FakeHandles
{
    struct Handle
    {
        FakeWrapper* target;
        bool weak;
    };
    // Keyed by handle number. An entry lives from creation until FreeHandle, so an empty map means
    // that no handle is outstanding.
    std::map<uint32_t, Handle> live;
    // Starts at 1 because an object without a handle reports 0, so 0 must never name a real one.
    uint32_t next = 1;
};
FakeHandles gHandles;

// No real MonoObject exists in these tests. The pointer is a FakeWrapper's address in disguise and
// is only good for comparing or for turning back with AsWrapper.
MonoObject* AsMono(FakeWrapper* w) { return reinterpret_cast<MonoObject*>(w); }
FakeWrapper* AsWrapper(MonoObject* m) { return reinterpret_cast<FakeWrapper*>(m); }

uint32_t NewPinned(MonoObject* w)
{
    gHandles.live[gHandles.next] = {AsWrapper(w), false};
    return gHandles.next++;
}
uint32_t NewWeak(MonoObject* w, bool)
{
    gHandles.live[gHandles.next] = {AsWrapper(w), true};
    return gHandles.next++;
}
// erase returns how many entries it removed: 1 for a live handle, 0 for an unknown or already
// freed one.
void FreeHandle(uint32_t h) { EXPECT_EQ(gHandles.live.erase(h), 1u) << "handle freed twice or never made"; }
MonoObject* Target(uint32_t h)
{
    // at() throws for a number that is not live, so using a freed handle fails the test instead of
    // yielding a stale wrapper.
    const FakeHandles::Handle& handle = gHandles.live.at(h);
    // Only a weak handle goes null once its wrapper is marked collected; a strong one would have
    // kept the wrapper alive.
    return handle.weak && handle.target->collected ? nullptr : AsMono(handle.target);
}
void SetWrapperObject(MonoObject* w, Object* o) { AsWrapper(w)->object = o; }

// The entries are matched by position, so their order must follow the fields of the struct.
const ScriptObjectHandleFunctions kFakeHandles = {&NewPinned, &NewWeak, &FreeHandle, &Target, &SetWrapperObject};

class ScriptLinkTest : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // A fresh map also drops handles left by a failed test and restarts the numbering at 1.
        gHandles = FakeHandles();
        SetScriptObjectHandleFunctions(&kFakeHandles);
    }
    void TearDown() override
    {
        SetScriptObjectHandleFunctions(nullptr);
        // Objects free their handles when destroyed, so each test body must destroy everything it
        // linked before this check runs.
        EXPECT_TRUE(gHandles.live.empty()) << "a GC handle leaked";
    }
};
}

TEST_F(ScriptLinkTest, LinkingPinsTheWrapperAndDestructionCutsItOff)
{
    FakeWrapper wrapper;
    Object* o = NewObject<EditorExtension>();
    o->SetScriptObject(AsMono(&wrapper));
    EXPECT_NE(o->GetScriptHandle(), 0u);
    EXPECT_EQ(o->GetCachedScriptObject(), AsMono(&wrapper));
    EXPECT_EQ(wrapper.object, o);
    // A strong handle is what keeps the wrapper from being collected while its object exists.
    EXPECT_FALSE(gHandles.live.at(o->GetScriptHandle()).weak);

    // Destruction has two duties here: clear the wrapper's pointer, so scripts cannot reach a dead
    // object, and release the handle.
    DestroySingleObject(o);
    EXPECT_EQ(wrapper.object, nullptr);
    EXPECT_TRUE(gHandles.live.empty());
}

TEST_F(ScriptLinkTest, UnlinkingWithNullClearsBothFields)
{
    FakeWrapper wrapper;
    Object* o = NewObject<EditorExtension>();
    o->SetScriptObject(AsMono(&wrapper));
    // Null asks for an unlink. The handle is freed at this point, so the later destruction must
    // not free it again; FreeHandle would report that.
    o->SetScriptObject(nullptr);
    EXPECT_EQ(o->GetScriptHandle(), 0u);
    EXPECT_EQ(o->GetCachedScriptObject(), nullptr);
    EXPECT_EQ(wrapper.object, nullptr);
    DestroySingleObject(o);
}

TEST_F(ScriptLinkTest, WeakenedHandleIsRecreatedOnlyWhileTheWrapperLives)
{
    FakeWrapper kept, collected;
    Object* a = NewObject<EditorExtension>();
    Object* b = NewObject<EditorExtension>();
    a->SetScriptObject(AsMono(&kept));
    b->SetScriptObject(AsMono(&collected));

    // Weakening replaces the strong handle with a weak one and drops the cached pointer, which
    // would dangle if the wrapper were then collected.
    a->WeakenScriptObjectHandle();
    b->WeakenScriptObjectHandle();
    for (Object* o : {a, b})
    {
        ASSERT_NE(o->GetScriptHandle(), 0u);
        EXPECT_TRUE(gHandles.live.at(o->GetScriptHandle()).weak);
        EXPECT_EQ(o->GetCachedScriptObject(), nullptr);
    }
    EXPECT_EQ(kept.object, nullptr);

    // Only b's wrapper is marked, so the same call takes both ways out: a gets a strong handle and
    // its links back, while b's weak handle resolves to null and is released, leaving 0.
    collected.collected = true;
    EXPECT_TRUE(a->RecreateScriptObjectHandle());
    EXPECT_EQ(a->GetCachedScriptObject(), AsMono(&kept));
    EXPECT_EQ(kept.object, a);
    EXPECT_FALSE(gHandles.live.at(a->GetScriptHandle()).weak);

    EXPECT_FALSE(b->RecreateScriptObjectHandle());
    EXPECT_EQ(b->GetScriptHandle(), 0u);

    // An object that was never linked has handle 0, which is not in the map; looking it up would
    // throw, so the call must return false first.
    Object* none = NewObject<EditorExtension>();
    EXPECT_FALSE(none->RecreateScriptObjectHandle());
    EXPECT_EQ(none->GetScriptHandle(), 0u);

    for (Object* o : {a, b, none})
        DestroySingleObject(o);
}

// --- Flags ------------------------------------------------------------------------------

TEST_F(RegisteredClassesTest, FlagBitsAreIndependent)
{
    Object* o = NewObject<EditorExtension>();
    EXPECT_FALSE(o->IsPersistent());
    EXPECT_EQ(o->GetHideFlags(), 0);
    EXPECT_EQ(o->GetCollectorMarks(), 0);

    o->SetHideFlags(0x1F);  // only the low four bits are kept
    o->SetPersistent(true);
    o->SetCollectorMarks(0xA5);
    EXPECT_EQ(o->GetHideFlags(), 0xF);
    EXPECT_TRUE(o->IsPersistent());
    EXPECT_EQ(o->GetCollectorMarks(), 0xA5);

    // Despite sharing the object with the other bits, only the hide flags are reset; persistence
    // and the collector marks survive.
    o->ClearReferencesAndHideFlags();
    EXPECT_EQ(o->GetHideFlags(), 0);
    EXPECT_TRUE(o->IsPersistent());
    EXPECT_EQ(o->GetCollectorMarks(), 0xA5);
    o->SetPersistent(false);  // a non-persistent object is not unlinked from any file
    DestroySingleObject(o);
}

// --- Named objects ------------------------------------------------------------------------

TEST_F(RegisteredClassesTest, NamedObjectKeepsItsNameAndReplacesItOnlyWhenItDiffers)
{
    Texture2D* texture = NewObject<Texture2D>();
    EXPECT_STREQ(texture->GetName(), "");

    texture->SetName("bricks");
    const char* storage = texture->GetName();
    EXPECT_STREQ(storage, "bricks");
    texture->SetName("bricks");
    // On char pointers EXPECT_EQ compares addresses, not text, so this shows that the string was
    // not reallocated.
    EXPECT_EQ(texture->GetName(), storage) << "an equal name must leave the string untouched";
    texture->SetName("stone");
    EXPECT_STREQ(texture->GetName(), "stone");
    texture->SetName("");
    EXPECT_STREQ(texture->GetName(), "");
    DestroySingleObject(texture);
}

// --- Game managers and the manager context ---------------------------------------------------

TEST_F(RegisteredClassesTest, ManagerContextExpectsTheClassOfEachIndex)
{
    InitializeManagerContext();
    const ManagerContext& context = GetGlobalManagerTable();
    // Listed in index order: index 7 is the time manager with class 5, index 18 the render
    // settings with class 104.
    const int expected[kManagerCount] = {129, 13, 78, 11, 94, 116, 30, 5, 71, 98, 55,
                                         141, 52, 47, 147, 149, 155, 29, 104, 127, 157};
    for (int i = 0; i < kManagerCount; ++i)
    {
        EXPECT_EQ(context.m_ManagerClassIDs[i], expected[i]) << i;
        // The table is split in two: indices below kGlobalManagerCount hold global managers, the
        // rest level managers.
        int base = i < kGlobalManagerCount ? ClassID(GlobalGameManager) : ClassID(LevelGameManager);
        EXPECT_TRUE(Object::IsDerivedFromClassID(expected[i], base)) << i;
        EXPECT_EQ(Object::StringToClassID(GetManagerContextClassName(i)), expected[i]);
    }
    EXPECT_EQ(GetManagerContextClassName(kManagerCount), nullptr);
    EXPECT_EQ(GetGlobalManagerPtr(-1), nullptr);
    EXPECT_EQ(GetGlobalManagerPtr(kManagerCount), nullptr);
}

// Uses no fixture, because the fixture would register every class and leave no index unused.
TEST(ManagerContext, AnUnregisteredClassLeavesItsIndexUnused)
{
    Object::ClearClassRegistry();
    Object::SetMaxClassID(kMaxClassIDOfRegistrationList);
    TimeManager::RegisterClass();
    RenderSettings::RegisterClass();
    Object::InitializeClasses();
    InitializeManagerContext();
    for (int i = 0; i < kManagerCount; ++i)
    {
        // -1 marks an index whose class is missing from the registry.
        int expected = i == kTimeManagerIndex ? 5 : i == kRenderSettingsIndex ? 104 : -1;
        EXPECT_EQ(GetGlobalManagerTable().m_ManagerClassIDs[i], expected) << i;
    }
    // The registry and the context are global, so the full set is restored for the tests that
    // follow.
    RegisterEngineClasses();
    InitializeManagerContext();
}

TEST_F(RegisteredClassesTest, DestroyingAManagerClearsOnlyItsEntries)
{
    // A reference to the live table, so the assignments below are what the lookup functions see.
    ManagerContext& context = GetGlobalManagerTable();
    TimeManager* time = NewObject<TimeManager>();
    RenderSettings* settings = NewObject<RenderSettings>();
    context.m_Managers[kTimeManagerIndex] = time;
    context.m_Managers[kRenderSettingsIndex] = settings;

    EXPECT_EQ(GetGlobalManager(kRenderSettingsIndex), settings);
    EXPECT_EQ(GetManagerAtIndex(kTimeManagerIndex), time);
    EXPECT_EQ(&GetManagerFromContext<TimeManager>(kTimeManagerIndex), time);
    EXPECT_EQ(GetManagerPtrFromContext<RenderSettings>(kRenderSettingsIndex), settings);

    DestroySingleObject(settings);
    EXPECT_EQ(context.m_Managers[kRenderSettingsIndex], nullptr);
    EXPECT_EQ(GetGlobalManagerPtr(kRenderSettingsIndex), nullptr);
    EXPECT_EQ(context.m_Managers[kTimeManagerIndex], time);
    // The time manager's slot is the only one filled by now, which also requires that no earlier
    // test left a manager behind.
    for (int i = 0; i < kManagerCount; ++i)
    {
        if (i != kTimeManagerIndex)
        {
            EXPECT_EQ(context.m_Managers[i], nullptr) << i;
        }
    }

    DestroySingleObject(time);
    EXPECT_EQ(context.m_Managers[kTimeManagerIndex], nullptr);
}

// A manager's name comes from its class, so SetName is accepted but changes nothing.
TEST_F(RegisteredClassesTest, ManagersAreNamedAfterTheirClassAndCannotBeRenamed)
{
    TimeManager* time = NewObject<TimeManager>();
    RenderSettings* settings = NewObject<RenderSettings>();
    EXPECT_STREQ(time->GetName(), "TimeManager");
    time->SetName("Clock");
    EXPECT_STREQ(time->GetName(), "TimeManager");
    EXPECT_STREQ(settings->GetName(), "RenderSettings");
    EXPECT_FALSE(time->PhysicsRaycast(Ray(Vector3f::zero, Vector3f::zAxis), 1.0f, -1));
    DestroySingleObject(time);
    DestroySingleObject(settings);
}
