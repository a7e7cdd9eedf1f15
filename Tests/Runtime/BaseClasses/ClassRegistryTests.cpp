/*
 * Holds the engine's class registry against the independent table in ClassTable.h: names, IDs,
 * bases, abstractness, creation and the derivation matrix. Tests on the RegisteredClassesTest
 * fixture start from a filled registry, while the plain ClassRegistry tests clear it, register a
 * few classes or callbacks by hand and call RegisterEngineClasses at the end, so that later tests
 * find the full set again. Registration comes first and InitializeClasses second, as the latter
 * runs the stored callbacks and settles the matrix that IsDerivedFromClassID reads. A last test
 * checks color conversion.
 */
#include "ClassTable.h"
#include "ObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace
{
// Returns null for an ID without a row. That includes the -1 in the root's base column, which is
// what ends the walk in TableDerives.
const ClassTableRow* FindRow(int classID)
{
    for (const ClassTableRow& row : kClassTable)
        if (row.classID == classID)
            return &row;
    return nullptr;
}

// Is-derived-from answered from the table's base column alone.
bool TableDerives(int classID, int baseClassID)
{
    // Walks up the base column, so Transform goes 4, 2, 18, 0 and stops at -1. The first step
    // compares the class with itself, so a class counts as derived from itself.
    for (const ClassTableRow* row = FindRow(classID); row != nullptr; row = FindRow(row->baseClassID))
        if (row->classID == baseClassID)
            return true;
    return false;
}

// A copy of what the registry answers, free of pointers to its records, so that it can be compared
// after the registry has been cleared and filled again.
struct RegistrySnapshot
{
    std::map<int, std::tuple<std::string, int, int, bool, Object::FactoryFunction*>> records;
    std::vector<bool> derivation;
    bool operator==(const RegistrySnapshot& o) const { return records == o.records && derivation == o.derivation; }
};

RegistrySnapshot TakeSnapshot()
{
    RegistrySnapshot s;
    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(Object), all, false);
    for (int id : all)
    {
        const Object::RTTI* r = Object::FindRTTIByClassID(id);
        // The base is kept as an ID, with -1 for the root, because a record's address may differ
        // after a new registration.
        s.records[id] = std::make_tuple(r->className, r->base ? r->base->classID : -1, r->size, r->isAbstract, r->factory);
    }
    // Goes over all 40000 pairs of IDs from 0 to 199, so bits set for unregistered IDs would show
    // up as a difference too.
    for (int a = 0; a < 200; ++a)
        for (int b = 0; b < 200; ++b)
            s.derivation.push_back(Object::IsDerivedFromClassID(a, b));
    return s;
}
}

TEST_F(RegisteredClassesTest, EveryRowIsFoundByIDAndNameWithItsBaseAndKind)
{
    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(Object), all, false);
    // The search includes the class it starts from, so Object itself is counted and the sizes can
    // be equal.
    EXPECT_EQ(all.size(), std::size(kClassTable));
    EXPECT_EQ(std::size(kClassTable), 110u);

    for (const ClassTableRow& row : kClassTable)
    {
        SCOPED_TRACE(row.name);
        const Object::RTTI* rtti = Object::FindRTTIByClassID(row.classID);
        ASSERT_NE(rtti, nullptr);
        EXPECT_EQ(rtti->className, row.name);
        EXPECT_EQ(rtti->classID, row.classID);
        EXPECT_EQ(rtti->isAbstract, row.isAbstract);
        EXPECT_EQ(Object::StringToClassID(row.name), row.classID);
        EXPECT_EQ(Object::ClassIDToString(row.classID), row.name);
        // For Object the registry answers 0 as the superclass, although the table has -1 there.
        EXPECT_EQ(Object::GetSuperClassID(row.classID), row.baseClassID < 0 ? 0 : row.baseClassID);
        if (row.baseClassID >= 0)
        {
            ASSERT_NE(rtti->base, nullptr);
            EXPECT_EQ(rtti->base->classID, row.baseClassID);
        }
        else
            EXPECT_EQ(rtti->base, nullptr);
    }
}

TEST_F(RegisteredClassesTest, AbstractClassesProduceNothingAndConcreteOnesTheirClass)
{
    for (const ClassTableRow& row : kClassTable)
    {
        SCOPED_TRACE(row.name);
        // The next object gets exactly this ID. Peeking moves the counter itself, so two peeks
        // with no creation between them differ by 2; an ID used in between would push the second
        // one lower still.
        int before = PeekNextInstanceID();
        Object* object = Object::CreateByClassID(row.classID);
        if (row.isAbstract)
        {
            EXPECT_EQ(object, nullptr);
            EXPECT_EQ(PeekNextInstanceID(), before - 2) << "an abstract class must not use an instance ID";
        }
        else
        {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), row.classID);
            EXPECT_EQ(object->GetClassName(), row.name);
            EXPECT_EQ(object->GetInstanceID(), before);
            EXPECT_EQ(FindLoadedObjectByInstanceID(object->GetInstanceID()), object);
            // The recorded size has to be at least that of the Object base, since every instance
            // contains one.
            EXPECT_EQ(Object::FindRTTIByClassID(row.classID)->size >= int(sizeof(Object)), true);
            DestroySingleObject(object);
        }
    }
}

// With 110 rows this makes 12100 pairs. ASSERT stops at the first wrong one, so a broken matrix
// does not print thousands of failures.
TEST_F(RegisteredClassesTest, DerivationMatrixAnswersEveryPair)
{
    EXPECT_EQ(Object::GetMaxClassID(), 200u);
    for (const ClassTableRow& derived : kClassTable)
        for (const ClassTableRow& base : kClassTable)
            ASSERT_EQ(Object::IsDerivedFromClassID(derived.classID, base.classID),
                      TableDerives(derived.classID, base.classID))
                << derived.name << " from " << base.name;
    // Unregistered IDs and IDs outside the matrix have no bits.
    EXPECT_FALSE(Object::IsDerivedFromClassID(7, 0));
    // Here the unregistered ID stands on the base side, whereas the check above has it on the
    // derived side.
    EXPECT_FALSE(Object::IsDerivedFromClassID(4, 7));
    EXPECT_FALSE(Object::IsDerivedFromClassID(250, 0));
    EXPECT_FALSE(Object::IsDerivedFromClassID(-1, 0));
}

TEST_F(RegisteredClassesTest, AnotherRegistrationOrderGivesTheSameRegistry)
{
    RegistrySnapshot listOrder = TakeSnapshot();

    Object::ClearClassRegistry();
    // Clearing drops the preset side, so it is set again before InitializeClasses. Otherwise the
    // matrix would take its side from the highest ID, 193 + 1 = 194.
    Object::SetMaxClassID(kMaxClassIDOfRegistrationList);
    // Derived classes first: each registers its missing bases itself.
    for (size_t i = std::size(kRegisterClassFunctions); i-- > 0;)
        kRegisterClassFunctions[i]();
    // The matrix is built only now, after all bases are known, which is why the order of
    // registration leaves no trace in it.
    Object::InitializeClasses();
    EXPECT_EQ(TakeSnapshot(), listOrder);
}

TEST_F(RegisteredClassesTest, LookupsOfNamesAndIDs)
{
    EXPECT_EQ(Object::StringToClassID("Scene"), 29);
    EXPECT_EQ(Object::StringToClassID(std::string("Transform")), 4);
    // Name lookup is case-sensitive, and a name that is not found gives -1 rather than 0, because
    // 0 is the ID of Object.
    EXPECT_EQ(Object::StringToClassID("transform"), -1);
    EXPECT_EQ(Object::StringToClassID("NoSuchClass"), -1);
    EXPECT_EQ(Object::StringToClassID(""), -1);
    EXPECT_EQ(Object::ClassIDToString(7), "");
    EXPECT_EQ(Object::ClassIDToString(199), "");
    // Comparing addresses shows that unknown IDs share one string object, so the returned
    // reference does not point at a temporary.
    EXPECT_EQ(&Object::ClassIDToString(7), &Object::ClassIDToString(199));
    EXPECT_EQ(Object::FindRTTIByClassID(7), nullptr);
}

TEST_F(RegisteredClassesTest, TransformDerivesFromItsChainOnly)
{
    Transform* transform = NewObject<Transform>();
    // The whole chain from the table: Transform, Component, EditorExtension, Object. Behaviour (8)
    // is a sibling under Component and not part of it.
    for (int base : {4, 2, 18, 0})
        EXPECT_TRUE(IsDerivedFromClassID(transform, base)) << base;
    for (int other : {8, 1})
        EXPECT_FALSE(IsDerivedFromClassID(transform, other)) << other;
    EXPECT_EQ(dynamic_pptr_cast<Component>(transform), transform);
    // A cast to an unrelated class gives null instead of failing, and CastObjectToGameObject below
    // also takes null as input.
    EXPECT_EQ(dynamic_pptr_cast<GameObject>(transform), nullptr);
    EXPECT_EQ(CastObjectToGameObject(transform), nullptr);
    DestroySingleObject(transform);

    GameObject* go = NewObject<GameObject>();
    EXPECT_EQ(CastObjectToGameObject(go), go);
    EXPECT_EQ(CastObjectToGameObject(nullptr), nullptr);
    DestroySingleObject(go);
}

TEST_F(RegisteredClassesTest, FindAllDerivedClassesKeepsAscendingOrderAndCanSkipAbstract)
{
    // Every abstract row whose chain passes through Component. A new abstract component class in
    // the table has to be added here as well.
    const std::set<int> abstractComponents = {8, 16, 25, 56, 57, 67, 88, 133, 180, 181};
    std::vector<int> concrete, all;
    Object::FindAllDerivedClasses(ClassID(Component), concrete, true);
    Object::FindAllDerivedClasses(ClassID(Component), all, false);

    EXPECT_TRUE(std::is_sorted(concrete.begin(), concrete.end()));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    for (int id : concrete)
        EXPECT_EQ(abstractComponents.count(id), 0u) << id;
    for (int id : abstractComponents)
        EXPECT_EQ(std::count(all.begin(), all.end(), id), 1) << id;
    // Skipping abstract classes may remove these ten and nothing else.
    EXPECT_EQ(all.size(), concrete.size() + abstractComponents.size());
    EXPECT_EQ(all.front(), ClassID(Component));

    size_t expected = 0;
    // Each bool adds 0 or 1, so the sum is the number of rows that derive from Component, itself
    // included.
    for (const ClassTableRow& row : kClassTable)
        expected += TableDerives(row.classID, ClassID(Component));
    EXPECT_EQ(all.size(), expected);
}

// Needs an empty registry, so that Component's bases can only have come from its own registration.
TEST(ClassRegistry, RegisteringAClassRegistersItsMissingBasesFirst)
{
    Object::ClearClassRegistry();
    Component::RegisterClass();

    const Object::RTTI* component = Object::FindRTTIByClassID(ClassID(Component));
    ASSERT_NE(component, nullptr);
    ASSERT_NE(component->base, nullptr);
    EXPECT_EQ(component->base->classID, ClassID(EditorExtension));
    ASSERT_NE(component->base->base, nullptr);
    EXPECT_EQ(component->base->base->classID, ClassID(Object));
    // The chain ends at Object, which has no factory because it is abstract.
    EXPECT_EQ(component->base->base->base, nullptr);
    EXPECT_EQ(component->base->base->factory, nullptr);
    EXPECT_TRUE(component->base->base->isAbstract);

    // A second registration of an ID changes nothing.
    Object::RegisterClass(ClassID(Component), ClassID(Object), "Other", 1, nullptr, true);
    // RegisterClass keeps the first entry for an ID, so neither the name nor the reverse lookup
    // changes. RegisterClassIDCallbacks behaves the other way round: there the later entry wins.
    EXPECT_EQ(Object::ClassIDToString(ClassID(Component)), "Component");
    EXPECT_EQ(Object::StringToClassID("Other"), -1);
    RegisterEngineClasses();
}

namespace
{
// The callbacks are plain function pointers and cannot capture anything, so they leave their
// traces in these globals.
int gFirstCalls = 0;
int gSecondCalls = 0;
std::vector<int> gInitOrder;
void FirstRegister() { ++gFirstCalls; }
void SecondRegister() { ++gSecondCalls; }
void InitA() { gInitOrder.push_back(1); }
void InitB() { gInitOrder.push_back(2); }
void CleanupA() { gInitOrder.push_back(-1); }
}

TEST(ClassRegistry, ASecondRegistrationOfAClassIDLogsAndTheLaterWins)
{
    Object::ClearClassRegistry();
    LogCapture log;
    // Registering only stores the callbacks. The first one is replaced before InitializeClasses
    // runs, so it is never called and its counter stays 0.
    RegisterClassIDCallbacks(20, &FirstRegister, nullptr, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    RegisterClassIDCallbacks(20, &SecondRegister, nullptr, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ClassID: 20 is already registered. ClassID's have to be unique");

    Object::InitializeClasses();
    EXPECT_EQ(gFirstCalls, 0);
    EXPECT_EQ(gSecondCalls, 1);
    RegisterEngineClasses();
}

// Each library lists its own classes; together the lists enter every class of the table,
// and none twice (a second entry would log and replace the first).
TEST(ClassRegistry, TheLibrariesListsEnterEveryClassExactlyOnce)
{
    Object::ClearClassRegistry();
    LogCapture log;
    RegisterAllClasses();
    EXPECT_EQ(log.Count(), 0u);
    Object::InitializeClasses();
    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(Object), all, false);
    // A missing class would make the count smaller, and a repeated one would already have logged
    // above.
    EXPECT_EQ(all.size(), std::size(kClassTable));
    RegisterEngineClasses();
}

TEST(ClassRegistry, ClassCallbacksRunInAscendingIDOrderAndCleanupFreesTheTable)
{
    Object::ClearClassRegistry();
    gInitOrder.clear();
    // The higher ID is registered first on purpose: the expected order 2, 1 can then come only
    // from sorting by ID, 3 before 150. The null entries show that callbacks are optional.
    RegisterClassIDCallbacks(150, nullptr, &InitA, &CleanupA);
    RegisterClassIDCallbacks(3, nullptr, &InitB, nullptr);
    Object::CallClassInitCallbacks();
    EXPECT_EQ(gInitOrder, (std::vector<int>{2, 1}));
    Object::CleanupClasses();
    EXPECT_EQ(gInitOrder, (std::vector<int>{2, 1, -1}));
    // The table is gone: nothing runs a second time.
    Object::CleanupClasses();
    Object::CallClassInitCallbacks();
    EXPECT_EQ(gInitOrder.size(), 3u);
    RegisterEngineClasses();
}

TEST(ClassRegistry, MaxClassIDTooSmallLogsAndIsKept)
{
    Object::ClearClassRegistry();
    LogCapture log;
    // A side of 10 covers the IDs 0 to 9. Transform and Camera bring in their bases, so the
    // registered IDs are 0, 2, 4, 8, 18 and 20, and the highest would need a side of 21.
    Object::SetMaxClassID(10);
    RegisterClassIDCallbacks(ClassID(Transform), &Transform::RegisterClass, nullptr, nullptr);
    RegisterClassIDCallbacks(ClassID(Camera), &Camera::RegisterClass, nullptr, nullptr);
    Object::InitializeClasses();
    EXPECT_TRUE(log.Contains("ms_MaxClassID < (--gRTTI.end ())->first + 1"));
    EXPECT_EQ(Object::GetMaxClassID(), 10u);
    // Both IDs lie below 10, so this pair is answered correctly even though the matrix is too
    // small.
    EXPECT_TRUE(Object::IsDerivedFromClassID(4, 2));
    EXPECT_FALSE(Object::IsDerivedFromClassID(20, 8)) << "a class beyond the matrix has no bits";

    // Without a preset side the matrix takes the highest ID + 1.
    Object::ClearClassRegistry();
    RegisterClassIDCallbacks(ClassID(Transform), &Transform::RegisterClass, nullptr, nullptr);
    Object::InitializeClasses();
    // Transform registers 4, 2, 18 and 0, and 18 + 1 = 19.
    EXPECT_EQ(Object::GetMaxClassID(), 19u);  // EditorExtension (18) is the highest
    EXPECT_TRUE(Object::IsDerivedFromClassID(4, 0));
    RegisterEngineClasses();
}

TEST_F(RegisteredClassesTest, UnknownClassIDsCreateNothingAndUseNoInstanceID)
{
    int before = PeekNextInstanceID();
    // Covers an unregistered ID, two above the highest registered one, a negative one and three
    // abstract classes.
    for (int id : {7, 199, 1000, -5, int(ClassID(Object)), int(ClassID(Behaviour)), int(ClassID(NamedObject))})
        EXPECT_EQ(Object::CreateByClassID(id), nullptr) << id;
    // Seven failed creations leave only the 2 that the first peek itself accounts for.
    EXPECT_EQ(PeekNextInstanceID(), before - 2);
}

TEST_F(RegisteredClassesTest, EditorExtensionIsConcrete)
{
    // This class is the base of GameObject, Component and NamedObject, yet it can be created on
    // its own.
    Object* o = Object::CreateByClassID(18);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetClassID(), 18);
    EXPECT_FALSE(static_cast<EditorExtension*>(o)->IsPrefabAsset());
    EXPECT_STREQ(o->GetName(), "");
    DestroySingleObject(o);
}

// Expected values are the clamped channel times 255, rounded to nearest: 0.5 gives 127.5 and 128,
// 0.25 gives 63.75 and 64, 0.75 gives 191.25 and 191, 0.002 gives 0.51 and 1. NaN has to end as 0,
// and the infinities end at the two limits.
TEST(ColorConversion, ChannelsAreClampedScaledAndRounded)
{
    struct Case
    {
        float in[4];
        uint8_t out[4];
    } cases[] = {
        {{1.2f, -0.3f, 0.5f, 1.0f}, {255, 0, 128, 255}},
        {{0.0f, 1.0f, 0.25f, 0.75f}, {0, 255, 64, 191}},
        {{NAN, -INFINITY, INFINITY, 0.002f}, {0, 0, 255, 1}},
    };
    for (const Case& c : cases)
    {
        uint8_t out[4];
        ConvertColorToRGBA32(c.in[0], c.in[1], c.in[2], c.in[3], out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.out[i]) << i;
    }
}
