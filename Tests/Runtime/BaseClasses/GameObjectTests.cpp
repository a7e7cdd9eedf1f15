/*
 * Tests how game objects and their components behave together: awake and deactivation order, the
 * active lists by tag, the supported message mask, lookup by class, names and flags, and the
 * stored form. Recording components write what they are told into one shared event list, so a test
 * clears that list after its setup steps and then compares it whole, which checks order as well as
 * content. The later tests pass the same objects through writing, reading, reference remapping and
 * type tree generation. Objects made through the fixture are destroyed by it, so a test that ends
 * one itself must disown it first.
 */
#include "Common/StoredFormTestSupport.h"
#include "GameObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

using EventList = std::vector<std::string>;

namespace
{
// Copies the list's game objects into a vector in list order, so that a failed comparison covers
// membership, order and duplicates at once.
std::vector<GameObject*> Members(GameObjectList& list)
{
    std::vector<GameObject*> members;
    for (GameObjectList::Node& node : list)
        members.push_back(node.GetData());
    return members;
}
}

// Adding a component awakes it at once, with mode 0 on an inactive game object and mode 8 on an
// active one. The hide flags are set before the component is added, which shows that adding copies
// the game object's flags to the newcomer.
TEST_F(GameObjectTest, AddingAwakesWithTheModeOfTheGameObjectsState)
{
    GameObject* inactive = MakeGameObject("inactive");
    inactive->AddComponentInternal(MakeRecording("a"));
    EXPECT_EQ(Events(), (EventList{"a: Awake 0"}));

    GameObject* active = MakeGameObject("active");
    active->Activate();
    Events().clear();
    RecordingComponent* b = MakeRecording("b");
    active->SetHideFlags(kHideInHierarchy | kNotEditable);
    active->AddComponentInternal(b);
    // Awake 8, then the mask is computed for the first time (from 0 to 0: nobody told).
    EXPECT_EQ(Events(), (EventList{"b: Awake 8"}));
    EXPECT_EQ(b->GetHideFlags(), kHideInHierarchy | kNotEditable);
    EXPECT_EQ(&b->GetGameObject(), active);
    EXPECT_TRUE(b->IsActive());
    EXPECT_EQ(active->GetComponentIndex(b), 0);
    // A component that belongs to another game object gives -1, not an error.
    EXPECT_EQ(inactive->GetComponentIndex(b), -1);
}

// Components hear of each state change in the order they were added. Repeating Activate or
// Deactivate in the state already reached must tell nobody, otherwise components would set up or
// shut down twice.
TEST_F(GameObjectTest, ActivationAwakesAndDeactivationPassesItsModeInComponentOrder)
{
    GameObject* go = MakeGameObject("go");
    go->AddComponentInternal(MakeRecording("a"));
    go->AddComponentInternal(MakeRecording("b"));
    go->AddComponentInternal(MakeRecording("c"));
    Events().clear();

    go->Activate();
    EXPECT_TRUE(go->IsActive());
    EXPECT_EQ(Events(), (EventList{"a: Awake 8", "b: Awake 8", "c: Awake 8"}));
    Events().clear();
    go->Activate();
    EXPECT_TRUE(Events().empty());

    for (int mode : {kNormalDeactivate, kLevelSwitchDeactivate})
    {
        go->Deactivate(mode);
        EXPECT_FALSE(go->IsActive());
        const std::string expected = Format("Deactivate %d", mode);
        EXPECT_EQ(Events(), (EventList{"a: " + expected, "b: " + expected, "c: " + expected}));
        Events().clear();
        go->Deactivate(mode);
        EXPECT_TRUE(Events().empty());
        // Reactivated so that the next mode starts from an active game object; the awake events
        // this causes are dropped so that they don't mix with the next round.
        go->Activate();
        Events().clear();
    }

    // Destruction runs in two full passes: every component is deactivated with mode 3 before the
    // first one hears WillDestroy. A component can therefore still count on its siblings being
    // there while it deactivates.
    go->WillDestroyGameObject();
    EXPECT_TRUE(go->IsDestroying());
    EXPECT_FALSE(go->IsActive());
    EXPECT_EQ(Events(), (EventList{"a: Deactivate 3", "b: Deactivate 3", "c: Deactivate 3", "a: WillDestroy",
                                "b: WillDestroy", "c: WillDestroy"}));
}

TEST_F(GameObjectTest, ActiveGameObjectsAreInExactlyOneListByTag)
{
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    GameObject* player = MakeGameObject("player");
    GameObject* rock = MakeGameObject("rock");
    GameObject* tree = MakeGameObject("tree");
    // Setting a tag on an inactive game object only stores it. Activate later reads the tag to
    // choose the list, which is why player goes straight to the tagged one.
    player->SetTag(6);
    EXPECT_TRUE(Members(lists.tagged).empty()) << "inactive game objects are in no list";

    player->Activate();
    rock->Activate();
    tree->Activate();
    EXPECT_EQ(Members(lists.tagged), (std::vector<GameObject*>{player}));
    EXPECT_EQ(Members(lists.untagged), (std::vector<GameObject*>{rock, tree}));

    // Changing the tag of an active game object from zero to nonzero moves it: it leaves the
    // untagged list and is appended to the tagged one, behind player.
    rock->SetTag(5);
    EXPECT_EQ(Members(lists.tagged), (std::vector<GameObject*>{player, rock}));
    EXPECT_EQ(Members(lists.untagged), (std::vector<GameObject*>{tree}));

    rock->Deactivate(kNormalDeactivate);
    // The tag was already 0, so tree must stay in the untagged list exactly once and not be filed
    // a second time.
    tree->SetTag(0);
    EXPECT_EQ(Members(lists.tagged), (std::vector<GameObject*>{player}));
    EXPECT_EQ(Members(lists.untagged), (std::vector<GameObject*>{tree}));

    // Destruction leaves the lists.
    Disown(player);
    // The fixture gave up player just before; otherwise TearDown would destroy the same object
    // again.
    DestroySingleObject(player);
    EXPECT_TRUE(Members(lists.tagged).empty());
}

// The mask is the bitwise OR of what the components support, and is -1 when computed on an
// inactive game object. Components are told only when a recomputation on an active game object
// gives a different value.
TEST_F(GameObjectTest, SupportedMessagesAreTheComponentsMaskWhileActive)
{
    GameObject* go = MakeGameObject("go");
    RecordingComponent* a = MakeRecording("a", kSupportsTransformChanged);
    RecordingComponent* b = MakeRecording("b", 2);
    go->AddComponentInternal(a);
    go->AddComponentInternal(b);
    // Inactive: the mask stays -1 and nobody hears of it.
    EXPECT_EQ(go->GetSupportedMessages(), -1);
    EXPECT_EQ(Events(), (EventList{"a: Awake 0", "b: Awake 0"}));

    go->Activate();
    Events().clear();
    // Activation alone has not brought the mask up to date. If it had, this call would find the
    // same value and the two MaskChanged events expected below would be missing.
    go->SupportedMessagesChanged();
    const int both = kSupportsTransformChanged | 2;
    EXPECT_EQ(go->GetSupportedMessages(), both);
    EXPECT_EQ(Events(), (EventList{Format("a: MaskChanged %d", both), Format("b: MaskChanged %d", both)}));

    // Unchanged: nobody is told.
    Events().clear();
    go->SupportedMessagesChanged();
    EXPECT_TRUE(Events().empty());

    // Removing a component recomputes; the removed one is no longer told.
    go->RemoveComponentAtIndex(0);
    // Removal detaches the component without destroying it, so a can still be read here. The later
    // entry moves down, which puts b at index 0.
    EXPECT_EQ(a->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), b);
    EXPECT_EQ(go->GetSupportedMessages(), 2);
    EXPECT_EQ(Events(), (EventList{"b: MaskChanged 2"}));

    // Deactivation leaves the mask until something recomputes it.
    Events().clear();
    go->Deactivate(kNormalDeactivate);
    EXPECT_EQ(go->GetSupportedMessages(), 2);
    go->SupportedMessagesChanged();
    // The value falls from 2 to -1, yet the event list below holds only the deactivation: an
    // inactive game object doesn't announce its mask.
    EXPECT_EQ(go->GetSupportedMessages(), -1);
    EXPECT_EQ(Events(), (EventList{"b: Deactivate 0"}));
}

// A lookup matches the asked class and classes derived from it, and returns the first match in
// component order. Counting follows the same rule but goes through all entries.
TEST_F(GameObjectTest, FindComponentOfClassDecidesFromTheEntryAndResolvesOnlyTheMatch)
{
    GameObject* go = MakeGameObject("go");
    Transform* transform = AddNew<Transform>(*go);
    MeshFilter* filter = AddNew<MeshFilter>(*go);
    Camera* camera = AddNew<Camera>(*go);
    MonoBehaviour* script = AddNew<MonoBehaviour>(*go);
    Light* light = AddNew<Light>(*go);

    struct Case
    {
        int classID;
        Component* expected;
        int count;
    };
    // Behaviour shows the inheritance rule: camera, script and light derive from it, so the count
    // is 3 and the first match is camera, at index 2. Component matches all five and so gives the
    // transform. GameObject is a known class but not a component, so it finds nothing.
    const Case cases[] = {
        {ClassID(Component), transform, 5}, {ClassID(Transform), transform, 1}, {ClassID(Behaviour), camera, 3},
        {ClassID(MonoBehaviour), script, 1}, {ClassID(Light), light, 1},      {ClassID(MeshFilter), filter, 1},
        {ClassID(Collider), nullptr, 0},    {ClassID(GameObject), nullptr, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(go->FindComponentOfClass(c.classID), c.expected) << c.classID;
        EXPECT_EQ(go->CountDerivedComponents(c.classID), c.count) << c.classID;
    }
    EXPECT_EQ(go->QueryComponent<Camera>(), camera);
    // Asking a component searches the game object it belongs to, so the light finds its sibling
    // transform.
    EXPECT_EQ(light->QueryComponent<Transform>(), transform);

    // Entries in the lazy form (as after loading): only the matching one resolves.
    GameObject::Container& entries = go->GetComponentContainerInternal();
    for (GameObject::ComponentPair& entry : entries)
        entry.component.SetInstanceID(entry.component.GetInstanceID());
    EXPECT_EQ(go->FindComponentOfClass(ClassID(Camera)), camera);
    std::vector<bool> resolved;
    for (const GameObject::ComponentPair& entry : entries)
        resolved.push_back(entry.component.IsResolved());
    // Camera is at index 2. The transform and the mesh filter before it were rejected by the class
    // ID kept in their entries, without loading them, and the search stopped before the rest.
    EXPECT_EQ(resolved, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(GameObjectTest, LayerIsCheckedAndLayerOrTagChangesAreAnnounced)
{
    GameObject* go = MakeGameObject("go");
    // 31 is the highest layer accepted, since the mask is a 32-bit value with one bit per layer: 1
    // << 31 is 0x80000000.
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(go->GetLayerMask(), 0x80000000u);
    {
        LogCapture log;
        // A layer out of range is refused: one message is logged and the previous layer, 31,
        // stays.
        go->SetLayer(32);
        EXPECT_EQ(go->GetLayer(), 31u);
        // Asserted, not merely expected, because the next check reads the first entry and must not
        // run on an empty log.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "A game object can only be in one layer. The layer needs to be in the range [0...32]");
    }
    go->Reset();
    go->SetTag(6);
    EXPECT_EQ(go->GetTag(), 6u);
    go->Reset();
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_EQ(go->GetTag(), 0u);
    EXPECT_FALSE(go->IsStatic());
    go->SetIsStatic(true);
    EXPECT_FALSE(go->IsStatic());
}

// A component has no name of its own. Without a game object it reports its class name and ignores
// SetName; once attached it reads and writes the game object's name, so a rename through one
// component shows in its siblings.
TEST_F(GameObjectTest, ComponentNamesAndFlagsFollowTheGameObject)
{
    MeshFilter* loose = MakeComponent<MeshFilter>();
    EXPECT_STREQ(loose->GetName(), "MeshFilter");
    loose->SetName("ignored");
    EXPECT_STREQ(loose->GetName(), "MeshFilter");
    EXPECT_FALSE(loose->IsActive());
    loose->SendMessage(kLayersChanged);  // no game object: nothing happens

    GameObject* go = MakeGameObject("Crate");
    go->AddComponentInternal(loose);
    RecordingComponent* other = AddNew<RecordingComponent>(*go);
    EXPECT_STREQ(loose->GetName(), "Crate");
    loose->SetName("Barrel");
    EXPECT_STREQ(go->GetName(), "Barrel");
    EXPECT_STREQ(other->GetName(), "Barrel");

    // Hide flags, unlike the name, are also kept in each component, so setting them on the game
    // object has to pass them on.
    go->SetHideFlags(kDontSave);
    EXPECT_EQ(loose->GetHideFlags(), kDontSave);
    EXPECT_EQ(other->GetHideFlags(), kDontSave);

    loose->ClearReferencesAndHideFlags();
    EXPECT_EQ(loose->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(loose->GetHideFlags(), 0);
    go->ClearReferencesAndHideFlags();
    EXPECT_EQ(go->GetComponentCount(), 0);
    EXPECT_EQ(go->GetHideFlags(), 0);
    // Clearing works on one side only: the game object forgot its components, but this one still
    // points to it. The fixture destroys components before game objects, so that pointer stays
    // valid until the end.
    EXPECT_EQ(other->GetGameObjectPtr(), go) << "the components are not told";
}

// --- Stored form ---------------------------------------------------------------------------------

namespace
{
using StoredFormTest::Bytes;
using StoredFormTest::Read;
using StoredFormTest::Write;

// Appends the value low byte first, so 5 becomes 5, 0, 0, 0. The cast to unsigned avoids shifting
// a negative value to the right.
void Append32(Bytes& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(uint32_t(value) >> (8 * i)));
}



// The tree is returned by value. Callers must keep it in a local variable while they hold pointers
// or references to its nodes.
TypeTreeNode TypeTreeOf(Object& object)
{
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    object.TransferTypeTree(transfer);
    return root;
}

// Maps every reference to a new ID and notes the flags it saw.
class ShiftIDs : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) override
    {
        // Noted before the test for zero, so null references show up in the list too.
        flags.push_back(metaFlags);
        // Zero means no object and must stay zero; shifting it to 1000 would turn a null reference
        // into one that names something.
        return oldInstanceID == 0 ? 0 : oldInstanceID + 1000;
    }
    std::vector<TransferMetaFlags> flags;
};
}

TEST_F(GameObjectTest, StoredFormIsClassIDAndComponentPairsLayerNameTagAndActiveFlag)
{
    GameObject* go = MakeGameObject("Crate");
    Transform* transform = AddNew<Transform>(*go);
    Camera* camera = AddNew<Camera>(*go);
    go->SetLayer(5);
    go->SetTag(6);
    go->Activate();

    // Written by hand: references outside a file are (instance ID, 0).
    Bytes stored;
    Append32(stored, 2);
    Append32(stored, ClassID(Transform));
    Append32(stored, transform->GetInstanceID());
    Append32(stored, 0);
    Append32(stored, ClassID(Camera));
    Append32(stored, camera->GetInstanceID());
    Append32(stored, 0);
    Append32(stored, 5);
    // The length of the name, which happens to equal the layer written just before it. The five
    // letters that follow are padded with three zeros to reach a multiple of 4.
    Append32(stored, 5);
    stored.insert(stored.end(), {'C', 'r', 'a', 't', 'e', 0, 0, 0});
    // The tag takes two bytes, low byte first, and the active flag one. Nothing pads the end, so
    // the whole form is 47 bytes: 4 + 2 * 12 + 4 + 4 + 8 + 3.
    stored.insert(stored.end(), {6, 0, 1});
    EXPECT_EQ(Write(*go), stored);

    GameObject* copy = MakeGameObject("");
    EXPECT_EQ(Read(*copy, stored), stored.size());
    ASSERT_EQ(copy->GetComponentCount(), 2);
    for (const GameObject::ComponentPair& entry : copy->GetComponentContainerInternal())
        EXPECT_FALSE(entry.component.IsResolved()) << "a read leaves the references lazy";
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(0), ClassID(Transform));
    // The stored ID leads back to the original's transform: reading a game object doesn't
    // duplicate its components.
    EXPECT_EQ(copy->GetComponentPtrAtIndex(0), transform);
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(1), ClassID(Camera));
    EXPECT_EQ(copy->GetComponentPtrAtIndex(1), camera);
    EXPECT_EQ(copy->GetLayer(), 5u);
    EXPECT_STREQ(copy->GetName(), "Crate");
    EXPECT_EQ(copy->GetTag(), 6u);
    EXPECT_TRUE(copy->IsActive());
    // The entries have been resolved by now, which must make no difference to what is written.
    EXPECT_EQ(Write(*copy), stored);

    // Read active, it is filed in the active lists by its Awake. (Not with the mode of a
    // load from disk: that would drop the components, which name the original as theirs.)
    std::vector<GameObject*> tagged = Members(GetActiveGameObjectLists().tagged);
    // Reading sets the active flag directly and bypasses Activate, so the copy counts as active
    // without being in a list yet.
    EXPECT_EQ(std::count(tagged.begin(), tagged.end(), copy), 0);
    copy->Awake(kDefaultAwakeFromLoad);
    tagged = Members(GetActiveGameObjectLists().tagged);
    // The original has tag 6 and is active as well, so the copy is appended behind it.
    EXPECT_EQ(tagged.back(), copy);

    // A component stores its game object; a behaviour such as the camera then its
    // enabled flag, aligned to 4, before its own fields.
    Bytes component;
    Append32(component, go->GetInstanceID());
    Append32(component, 0);
    // Four bytes 1, 0, 0, 0 stand for the one-byte enabled flag and its three bytes of padding.
    Append32(component, 1);
    const Bytes written = Write(*camera);
    // Makes sure the range copied from the front of the written bytes doesn't run past their end.
    ASSERT_GT(written.size(), component.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + component.size()), component);
    Camera* cameraCopy = MakeComponent<Camera>();
    EXPECT_EQ(Read(*cameraCopy, written), written.size());
    EXPECT_EQ(cameraCopy->GetGameObjectPtr(), go);

    // An inactive game object without components or name.
    GameObject* empty = MakeGameObject("");
    // 15 bytes: component count 4, layer 4, name length 4, tag 2 and active flag 1. With no
    // letters there is nothing to pad.
    EXPECT_EQ(Write(*empty), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GameObjectTest, RemappingRewritesEveryReferenceInTheLazyForm)
{
    GameObject* go = MakeGameObject("go");
    Transform* transform = AddNew<Transform>(*go);
    const int oldID = transform->GetInstanceID();

    ShiftIDs functor;
    PPtrRemapTransfer remap(functor, true);
    go->TransferPPtrRemap(remap);
    const GameObject::ComponentPair& entry = go->GetComponentContainerInternal()[0];
    EXPECT_FALSE(entry.component.IsResolved());
    // Only the reference is remapped. The class ID beside it is plain data, which is why the
    // functor was called once for this entry.
    EXPECT_EQ(entry.component.GetInstanceID(), oldID + 1000);
    ASSERT_EQ(functor.flags.size(), 1u);
    EXPECT_EQ(functor.flags[0], kComponentReferenceMetaFlags);

    // The component part comes first; then the transform's own references (no children,
    // no father here).
    functor.flags.clear();
    transform->TransferPPtrRemap(remap);
    // Compared by ID, because the shifted ID isn't that of the game object and resolving it would
    // not lead back there.
    EXPECT_EQ(transform->GetGameObjectInstanceID(), go->GetInstanceID() + 1000);
    // Two calls: the game object, then the father, which is null but still passes through the
    // functor. An empty child list adds none.
    EXPECT_EQ(functor.flags, (std::vector<TransferMetaFlags>{kComponentReferenceMetaFlags, kTransformFatherMetaFlags}));
}

// Checks names, types, flags, sizes and order of the fields in the type tree. A size of -1 marks
// data of variable length, also for whatever contains it; the pair has a fixed size of 12, from 4
// for the class ID and 8 for the reference.
TEST_F(GameObjectTest, TypeTreesNameEveryStoredField)
{
    GameObject* go = MakeGameObject("go");
    TypeTreeNode root = TypeTreeOf(*go);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "GameObject");
    EXPECT_EQ(root.m_Version, 3);

    struct Field
    {
        const char* path;
        const char* type;
        TransferMetaFlags flags;
        int byteSize;
    };
    const Field fields[] = {
        {"m_Component", "vector", kComponentReferenceMetaFlags, -1},
        // The entries inherit the array's flags.
        {"m_Component.Array", "Array", kComponentReferenceMetaFlags, -1},
        {"m_Component.Array.data", "pair", kComponentReferenceMetaFlags, 12},
        {"m_Component.Array.data.first", "SInt32", kComponentReferenceMetaFlags, 4},
        {"m_Component.Array.data.second", "PPtr<Component>", kComponentReferenceMetaFlags, 8},
        {"m_Layer", "UInt32", 0, 4},
        {"m_Name", "string", 0, -1},
        {"m_Tag", "UInt16", 0, 2},
        {"m_IsActive", "UInt8", kHideInEditorMask, 1},
    };
    for (const Field& field : fields)
    {
        const TypeTreeNode* node = root.FindPath(field.path);
        ASSERT_NE(node, nullptr) << field.path;
        EXPECT_EQ(node->m_Type, field.type) << field.path;
        // The alignment bits are masked out, so the table lists only the flags that describe the
        // field itself.
        EXPECT_EQ(node->m_MetaFlag & ~TransferMetaFlags(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), field.flags)
            << field.path;
        EXPECT_EQ(node->m_ByteSize, field.byteSize) << field.path;
    }
    // Looking up fields by path says nothing about their order, which decides where each value
    // lies in the stored bytes, so it is compared separately.
    std::vector<std::string> order;
    for (const TypeTreeNode& child : root.m_Children)
        order.push_back(child.m_Name);
    EXPECT_EQ(order, (std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}));

    MeshFilter* filter = MakeComponent<MeshFilter>();
    TypeTreeNode component = TypeTreeOf(*filter);
    // The component part first, then the filter's own mesh reference.
    ASSERT_EQ(component.m_Children.size(), 2u);
    const TypeTreeNode& owner = component.m_Children.front();
    EXPECT_EQ(owner.m_Name, "m_GameObject");
    EXPECT_EQ(owner.m_Type, "PPtr<GameObject>");
    // Compared without masking, so the owner reference must carry no alignment bits either.
    EXPECT_EQ(owner.m_MetaFlag, kComponentReferenceMetaFlags);
    EXPECT_EQ(component.m_Children.back().m_Name, "m_Mesh");
}
