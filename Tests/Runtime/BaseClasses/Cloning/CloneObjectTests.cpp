/*
 * Clones objects, components and whole hierarchies and compares the copies with their sources:
 * references, names, poses, awake modes and live object counts. LinkComponent supplies the
 * references and the payload that go through the transfer, and its list of awake modes shows when
 * a clone was awoken. Most tests call InstantiateObject or InstantiateObjectAt; one takes the two
 * halves apart, with CloneObjectAt filling a CloneMap and AwakeClonedObjects waking what is in it.
 * Two tests work directly on BlockMemoryCacher, the stream of 256-byte blocks.
 */
#include "../GameObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacher.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/BlockMemoryArena.h"

#include <cmath>
#include <string>
#include <vector>

enum
{
    ClassID_LinkComponent = 192
};

// A component with references of every kind the remapping distinguishes, a payload that
// sets its stored size, and a record of how it was awoken.
class LinkComponent : public Component
{
    REGISTER_DERIVED_CLASS(LinkComponent, Component)
    DECLARE_OBJECT_SERIALIZE(LinkComponent)
public:
    LinkComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    // The order of these calls is the layout of the stored object: the game-object reference from
    // Super, the three references, then the payload. The block test computes its sizes from that
    // order. awakeModes is left out, so a clone begins with an empty record.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Without a flag the reference follows the clone: one to an object inside the copied
        // hierarchy is redirected to its copy, one to an outside object stays.
        transfer.Transfer(target, "target");
        // This flag keeps the source reference even when the object it names was copied as well.
        transfer.Transfer(kept, "kept", kDontRemapPPtrMask);
        // The clone gets null here, even for an outside object that target would have kept.
        transfer.Transfer(cleared, "cleared", kClearPPtrIfRemapFlagMask);
        transfer.Transfer(payload, "payload");
    }

    // Appends instead of overwriting, so a second awake would show up as a second entry.
    void Awake(int mode) override { awakeModes.push_back(mode); }

    PPtr<Object> target;
    PPtr<Object> kept;
    PPtr<Object> cleared;
    std::vector<UInt8> payload;
    std::vector<int> awakeModes;
};

IMPLEMENT_CLASS(LinkComponent)
IMPLEMENT_OBJECT_SERIALIZE(LinkComponent)

namespace
{
class CloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClassIDCallbacks(ClassID(LinkComponent), &LinkComponent::RegisterClass, nullptr, nullptr);
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
    }

    // Game objects go first, each together with its components, so that the second search finds
    // just the objects that stood alone, such as textures and text assets. In the other order
    // components would be destroyed while their game objects still list them.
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
        GetTemporaryArena().Reset(false);
    }

    // Gives every game object a transform, since the hierarchy helpers below dereference it. Pass
    // false for withLink to make an object on which LinkOf must not be called.
    static GameObject* Make(const char* name, bool withLink = true)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        if (withLink)
            AddComponent(*gameObject, ClassID(LinkComponent), nullptr, nullptr);
        return gameObject;
    }
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
    static LinkComponent& LinkOf(GameObject& gameObject) { return *gameObject.QueryComponent<LinkComponent>(); }
    static GameObject& ChildOf(GameObject& gameObject, int index)
    {
        return TransformOf(gameObject).GetChild(index).GetGameObject();
    }
    // A null list asks for the number alone. Derived classes count too, so ClassID(Object) counts
    // every live object.
    static int LiveCount(int classID) { return Object::FindAllDerivedObjects(classID, nullptr); }
};

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
}

TEST_F(CloneTest, AHierarchyIsCopiedWithInternalReferencesRemappedAndExternalOnesKept)
{
    GameObject* keeper = Make("keeper", false);
    GameObject* root = Make("root");
    GameObject* child = Make("child");
    GameObject* outside = Make("outside", false);
    Texture2D* texture = NewObject<Texture2D>();
    TransformOf(*root).SetParent(&TransformOf(*keeper));
    TransformOf(*child).SetParent(&TransformOf(*root), 0);
    TransformOf(*child).SetLocalPosition(Vector3f(0, 1, 0));

    LinkComponent& childLink = LinkOf(*child);
    // target and kept name the same object, so any difference between them in the clone comes from
    // the transfer flags.
    childLink.target = root;
    childLink.kept = root;
    childLink.cleared = texture;
    childLink.payload = {1, 2, 3};
    LinkOf(*root).target = texture;
    LinkOf(*root).kept = outside;
    LinkOf(*root).cleared = outside;

    const int gameObjectsBefore = LiveCount(ClassID(GameObject));
    GameObject* clone = static_cast<GameObject*>(InstantiateObject(*root));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, root);
    // root and child make 2; keeper and outside must not be copied along with them.
    EXPECT_EQ(LiveCount(ClassID(GameObject)), gameObjectsBefore + 2);
    EXPECT_STREQ(clone->GetName(), "root(Clone)");

    // The clone of a child is a root; the source's father keeps its one child.
    EXPECT_EQ(TransformOf(*clone).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(*keeper).GetChildrenCount(), 1);
    ASSERT_EQ(TransformOf(*clone).GetChildrenCount(), 1);
    GameObject& childClone = ChildOf(*clone, 0);
    EXPECT_NE(&childClone, child);
    EXPECT_STREQ(childClone.GetName(), "child");
    EXPECT_EQ(TransformOf(childClone).GetParent(), &TransformOf(*clone));
    ExpectNear(TransformOf(childClone).GetLocalPosition(), Vector3f(0, 1, 0));
    // The component's own link to its game object is remapped as well, so it doesn't lead back to
    // the source child.
    EXPECT_EQ(LinkOf(childClone).GetGameObjectPtr(), &childClone);

    // Into the copy, except where the field is never redirected; outside references stay.
    EXPECT_EQ(LinkOf(childClone).target, PPtr<Object>(clone));
    EXPECT_EQ(LinkOf(childClone).kept, PPtr<Object>(root));
    EXPECT_TRUE(LinkOf(childClone).cleared.IsNull());
    EXPECT_EQ(LinkOf(childClone).payload, (std::vector<UInt8>{1, 2, 3}));
    EXPECT_EQ(LinkOf(*clone).target, PPtr<Object>(texture));
    EXPECT_EQ(LinkOf(*clone).kept, PPtr<Object>(outside));
    EXPECT_TRUE(LinkOf(*clone).cleared.IsNull());

    // The source is untouched.
    EXPECT_EQ(childLink.target, PPtr<Object>(root));
    EXPECT_EQ(childLink.cleared, PPtr<Object>(texture));
    EXPECT_EQ(TransformOf(*root).GetParent(), &TransformOf(*keeper));
}

// Passing a component selects its game object and everything below it, while the returned pointer
// is the matching component in the copy.
TEST_F(CloneTest, CloningAComponentClonesItsHierarchyAndReturnsTheComponentsClone)
{
    GameObject* parent = Make("parent");
    GameObject* root = Make("root");
    GameObject* child = Make("child");
    TransformOf(*root).SetParent(&TransformOf(*parent));
    TransformOf(*child).SetParent(&TransformOf(*root));

    const int before = LiveCount(ClassID(GameObject));
    Object* clone = InstantiateObject(LinkOf(*root));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassID(), ClassID(LinkComponent));
    LinkComponent* link = static_cast<LinkComponent*>(clone);
    GameObject* cloneRoot = link->GetGameObjectPtr();
    ASSERT_NE(cloneRoot, nullptr);
    EXPECT_NE(cloneRoot, root);
    // Renaming a component renames its game object.
    EXPECT_STREQ(cloneRoot->GetName(), "root(Clone)");
    EXPECT_EQ(LiveCount(ClassID(GameObject)), before + 2);
    EXPECT_EQ(TransformOf(*cloneRoot).GetChildrenCount(), 1);
    EXPECT_EQ(TransformOf(*parent).GetChildrenCount(), 1);
}

TEST_F(CloneTest, AnInactiveSourceGivesAnActiveCloneAwokenAsMadeFromCode)
{
    GameObject* source = Make("sleeper");
    source->SetHideFlags(kHideInHierarchy);
    source->Deactivate(kNormalDeactivate);
    // Drops the records of the setup, so that an empty list at the end shows that cloning did not
    // awake the source.
    LinkOf(*source).awakeModes.clear();

    GameObject* clone = static_cast<GameObject*>(InstantiateObject(*source));
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(source->IsActive());
    EXPECT_TRUE(clone->IsActive());
    EXPECT_EQ(clone->GetHideFlags(), 0);
    EXPECT_EQ(LinkOf(*clone).GetHideFlags(), 0);
    EXPECT_EQ(LinkOf(*clone).awakeModes, (std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}));
    EXPECT_TRUE(LinkOf(*source).awakeModes.empty());
    // Filed in the active lists by its awake.
    bool listed = false;
    for (GameObjectList::Node& node : GetActiveGameObjectLists().untagged)
        listed = listed || node.GetData() == clone;
    EXPECT_TRUE(listed);
}

TEST_F(CloneTest, EveryCloneCarriesTheSuffixOnceMore)
{
    GameObject* cube = Make("Cube");
    Object* first = InstantiateObject(*cube);
    Object* second = InstantiateObject(*first);
    EXPECT_STREQ(first->GetName(), "Cube(Clone)");
    EXPECT_STREQ(second->GetName(), "Cube(Clone)(Clone)");
    EXPECT_STREQ(cube->GetName(), "Cube");
}

TEST_F(CloneTest, AnObjectOutsideAnyGameObjectIsClonedAloneAndNotPlaced)
{
    TextAsset* text = NewObject<TextAsset>();
    text->SetName("notes");
    text->SetScript("some text", false);
    text->SetPathName("Assets/notes.txt");
    const int before = LiveCount(ClassID(Object));
    // A text asset has no transform, so the pose has nothing to act on, and the call must still
    // return the clone.
    Object* clone = InstantiateObjectAt(*text, Vector3f(1, 2, 3), Quaternionf::identity());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(LiveCount(ClassID(Object)), before + 1);
    TextAsset* copy = static_cast<TextAsset*>(clone);
    EXPECT_STREQ(copy->GetName(), "notes(Clone)");
    EXPECT_EQ(copy->GetScript(), "some text");
    EXPECT_EQ(copy->GetPathName(), "Assets/notes.txt");
}

TEST_F(CloneTest, InstantiatingAtAPosePlacesTheCloneInTheWorld)
{
    GameObject* parent = Make("parent");
    GameObject* root = Make("root");
    GameObject* child = Make("child");
    TransformOf(*parent).SetPosition(Vector3f(10, 0, 0));
    TransformOf(*root).SetParent(&TransformOf(*parent));
    TransformOf(*child).SetParent(&TransformOf(*root));
    TransformOf(*child).SetLocalPosition(Vector3f(0, 0, 2));

    // A quarter turn about y.
    const float half = float(M_PI) / 4.0f;
    // A unit quaternion holds half the turn: for 90 degrees half is 45, so y and w are both about
    // 0.7071. Turned by it, the child's offset (0, 0, 2) becomes (2, 0, 0), and (1, 2, 3) plus
    // that gives (3, 2, 3).
    const Quaternionf turn(0.0f, std::sin(half), 0.0f, std::cos(half));
    GameObject* clone = static_cast<GameObject*>(InstantiateObjectAt(*root, Vector3f(1, 2, 3), turn));
    ASSERT_NE(clone, nullptr);
    ExpectNear(TransformOf(*clone).GetPosition(), Vector3f(1, 2, 3));
    // The child keeps its local offset, turned with the clone: +z becomes +x.
    ExpectNear(TransformOf(ChildOf(*clone, 0)).GetPosition(), Vector3f(3, 2, 3));
    // InstantiateObject keeps the local pose instead.
    GameObject* kept = static_cast<GameObject*>(InstantiateObject(*root));
    ExpectNear(TransformOf(*kept).GetLocalPosition(), TransformOf(*root).GetLocalPosition());
}

TEST_F(CloneTest, CloningWithoutAwakeLeavesTheClonesAsleepUntilTheCallerAwakesThem)
{
    GameObject* root = Make("root");
    GameObject* child = Make("child");
    TransformOf(*child).SetParent(&TransformOf(*root));

    // Pairs each source ID with its clone. CloneObjectAt copies and names the objects and leaves
    // the awake to the caller, who needs this map for it.
    CloneMap map;
    GameObject* clone =
        static_cast<GameObject*>(CloneObjectAt(*root, Vector3f(0, 0, 0), Quaternionf::identity(), map));
    ASSERT_NE(clone, nullptr);
    // Two game objects with a transform and a link each, by ascending source ID.
    ASSERT_EQ(map.size(), 6u);
    EXPECT_TRUE(std::is_sorted(map.begin(), map.end()));
    // IDs go down by 2 for each object made. Make creates the game object, its transform, then its
    // link, so a link lies 4 below its game object, and the lower of the two game objects leads to
    // the lowest ID of all six.
    EXPECT_EQ(map.front().first, std::min(root->GetInstanceID(), child->GetInstanceID()) - 4);
    EXPECT_TRUE(LinkOf(*clone).awakeModes.empty());
    EXPECT_STREQ(clone->GetName(), "root(Clone)");

    AwakeClonedObjects(map);
    EXPECT_EQ(LinkOf(*clone).awakeModes, (std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}));
    EXPECT_EQ(LinkOf(ChildOf(*clone, 0)).awakeModes, (std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}));
}

TEST_F(CloneTest, HierarchiesAreCollectedGameObjectThenComponentsThenChildren)
{
    GameObject* root = Make("root");
    GameObject* a = Make("a", false);
    GameObject* b = Make("b");
    GameObject* a1 = Make("a1", false);
    TransformOf(*a).SetParent(&TransformOf(*root));
    TransformOf(*b).SetParent(&TransformOf(*root));
    TransformOf(*a1).SetParent(&TransformOf(*a));

    std::vector<Object*> objects;
    CollectHierarchyObjects(&TransformOf(*root), objects);
    // Depth first: all of a, including its child a1, comes before b. Components stand in the order
    // they were added.
    const std::vector<Object*> expected = {root, &TransformOf(*root), &LinkOf(*root), a, &TransformOf(*a), a1,
                                           &TransformOf(*a1), b, &TransformOf(*b), &LinkOf(*b)};
    EXPECT_EQ(objects, expected);
}

TEST_F(CloneTest, AnObjectLargerThanABlockIsCarriedAcrossBlocks)
{
    // 8 bytes of game-object reference, three 8-byte references, then the payload's length.
    const size_t fixed = 4 * 8 + 4;
    // With 36 fixed bytes the streams are 76, 256 and 1036 bytes long: part of one block, exactly
    // one block, and five blocks with the last partly filled.
    for (size_t size : {size_t(40), size_t(256) - fixed, size_t(1000)})
    {
        GameObject* source = Make("big");
        LinkComponent& link = LinkOf(*source);
        link.payload.resize(size);
        // Each byte differs from the one before it by 7 (modulo 256), so a byte lost or doubled at
        // a block border shows in the comparison.
        for (size_t i = 0; i < size; ++i)
            link.payload[i] = UInt8(i * 7 + 1);

        // Declared before the cacher, so it is destroyed after the cacher that uses it.
        TemporaryAllocator allocator(GetTemporaryArena());
        BlockMemoryCacher cacher(allocator);
        BinaryWriteTransfer write;
        write.GetCachedWriter().Init(cacher);
        link.TransferBinaryWrite(write);
        ASSERT_TRUE(write.GetCachedWriter().CompleteWriting());
        const size_t length = cacher.GetFileLength();
        EXPECT_EQ(length, fixed + (size + 3) / 4 * 4);
        // Trimmed to length / 256 + 1 blocks: exactly 256 bytes leave an empty second block.
        EXPECT_EQ(cacher.GetBlockCount(), length / 256 + 1);
        if (length == 256)
        {
            UInt8* begin = nullptr;
            UInt8* end = nullptr;
            cacher.LockCacheBlock(0, &begin, &end);
            EXPECT_EQ(end - begin, 256);
            cacher.UnlockCacheBlock(0);
            cacher.LockCacheBlock(1, &begin, &end);
            EXPECT_EQ(end, begin);
            cacher.UnlockCacheBlock(1);
        }
        std::vector<UInt8> direct(length);
        cacher.DirectRead(direct.data(), 0, length);
        // The payload is padded to a multiple of 4, which 40, 220 and 1000 already are, so the
        // last size bytes of the stream are the payload itself.
        EXPECT_EQ(std::vector<UInt8>(direct.end() - UInt32(size), direct.end()), link.payload);
        EXPECT_EQ(cacher.GetLockCount(), 0);

        LinkComponent* clone = static_cast<LinkComponent*>(InstantiateObject(link));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->payload, link.payload);
    }
}

TEST_F(CloneTest, TheStreamIsRewrittenFromItsStartAndNeverShrinksWhileWriting)
{
    TemporaryAllocator allocator(GetTemporaryArena());
    BlockMemoryCacher cacher(allocator);
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    cacher.LockCacheBlockForWriting(3, &begin, &end);
    EXPECT_EQ(cacher.GetBlockCount(), 4u);
    EXPECT_EQ(end - begin, 256);
    cacher.UnlockCacheBlock(3);
    cacher.LockCacheBlockForWriting(1, &begin, &end);
    EXPECT_EQ(cacher.GetBlockCount(), 4u);
    // Non-zero content, so that the zeros read back below cannot be what the block held.
    std::memset(begin, 0xab, 256);
    cacher.UnlockCacheBlock(1);
    EXPECT_TRUE(cacher.CompleteWriting(300));
    EXPECT_EQ(cacher.GetBlockCount(), 2u);
    EXPECT_EQ(cacher.GetFileLength(), 300u);
    cacher.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(end - begin, 44);
    cacher.UnlockCacheBlock(1);
    // A read past the stream gives zeros instead of bytes from outside it.
    UInt8 past[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // The read covers bytes 296 to 303 of a 300-byte stream. The first four lie inside it, yet the
    // whole result is zeros: a read that crosses the end is not filled in part. The buffer starts
    // as ones, so the zeros come from the call.
    cacher.DirectRead(past, 296, 8);
    EXPECT_EQ(std::vector<UInt8>(past, past + 8), std::vector<UInt8>(8, 0));
    // A block beyond the end locks as an empty range and still takes its unlock.
    cacher.LockCacheBlock(5, &begin, &end);
    EXPECT_EQ(begin, end);
    cacher.UnlockCacheBlock(5);
    EXPECT_EQ(cacher.GetPathName(), "MemoryStream");
    EXPECT_EQ(cacher.GetCacheSize(), 256);
}

namespace
{
// A component whose factory makes one object and then refuses, as a class whose
// production fails by the time its object is cloned.
bool gProduceOnce = true;
// The first call, for the component added to the source, succeeds; the next one, for its clone,
// returns null. gProduceOnce must be set to true before each use.
Object* ProduceOnlyOnce(BaseAllocator* allocator, ObjectCreationMode mode)
{
    if (!gProduceOnce)
        return nullptr;
    gProduceOnce = false;
    return ProduceObject<RecordingComponent>(allocator, mode);
}
}

TEST_F(CloneTest, AHierarchyWithAMemberThatCannotBeProducedIsNotClonedAtAll)
{
    // The registry is built again because the factory is given at registration. LinkComponent is
    // not registered this time, so the objects are made with withLink false.
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    RegisterClassIDCallbacks(
        RecordingComponent::kClassID,
        [] {
            Object::RegisterClass(RecordingComponent::kClassID, ClassID(Component), "RecordingComponent",
                                  sizeof(RecordingComponent), &ProduceOnlyOnce, false);
        },
        nullptr, nullptr);
    Object::InitializeClasses();
    // The flag is global and stays false after a run, so it is set here rather than left to its
    // initial value.
    gProduceOnce = true;

    GameObject* root = Make("root", false);
    GameObject* child = Make("child", false);
    TransformOf(*child).SetParent(&TransformOf(*root));
    ASSERT_NE(AddComponent(*child, RecordingComponent::kClassID, nullptr, nullptr), nullptr);
    const int objectsBefore = LiveCount(ClassID(Object));

    LogCapture log;
    // The failing component sits on the child, so root alone could have been cloned; the call
    // gives up the whole hierarchy instead.
    EXPECT_EQ(InstantiateObject(*root), nullptr);
    EXPECT_EQ(LiveCount(ClassID(Object)), objectsBefore) << "the clones made before the failure are gone";
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Can't clone 'root': an object of class 'RecordingComponent' can't be produced.");
    EXPECT_EQ(TransformOf(*root).GetChildrenCount(), 1);
}
