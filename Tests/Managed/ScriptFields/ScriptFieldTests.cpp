// Script fields in the four transfer kinds: which fields are kept, their type-tree nodes, the
// stored bytes, reading them back, reference remapping and the nesting limit.
#include "FieldTestSupport.h"

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using StoredFormTest::Bytes;
using StoredFormTest::Read;
using StoredFormTest::Write;

// The behaviour's own fields: the game object reference, the enabled byte, the script
// reference and the name; the script's fields follow them.
const size_t kOwnFieldNodes = 4;

// Fixture for the tests below: it makes script behaviours on fresh game objects, reaches their
// managed fields by name through Mono, and turns an object's type tree into plain name lists. The
// helpers use EXPECT rather than ASSERT, so a failure inside one is recorded but does not end the
// test by itself.
class ScriptFields : public testing::Test
{
protected:
    void TearDown() override
    {
        // Destroys just the objects on the list. A test that destroys an object itself must leave
        // it off the list, as the "Target" object of the destroyed-target test is; one that makes
        // further objects and keeps them must add them.
        for (GameObject* go : m_GameObjects)
            DestroyObjectImmediateChecked(go);
    }

    // Adds the named fixture script to a new game object. The behaviour belongs to that game
    // object, so callers never delete it, and two calls with one class name give two separate
    // instances of the same script.
    MonoBehaviour* Make(const char* className)
    {
        GameObject* go = CreateGameObject("Scripted", "Transform", nullptr);
        // Listed before the component is added, so the game object is destroyed in TearDown even
        // when adding the script fails.
        m_GameObjects.push_back(go);
        std::string error;
        Component* component = AddComponent(*go, ClassID(MonoBehaviour), FieldTestScript(className), &error);
        EXPECT_NE(component, nullptr) << error;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
        return behaviour;
    }

    static MonoClassField* Field(MonoBehaviour& behaviour, const char* name)
    {
        MonoClass* klass = behaviour.GetClass();
        MonoClassField* field = nullptr;
        // Starts at the script's own class and moves to the parent until a field is found, so a
        // field of the derived class wins over a base field of the same name.
        for (; klass && !field; klass = mono_class_get_parent(klass))
            field = mono_class_get_field_from_name(klass, name);
        EXPECT_NE(field, nullptr) << name;
        return field;
    }
    // For value-type fields: Mono copies as many bytes as the field is wide from the address of
    // value. T must therefore be as wide as the managed field, such as MonoBoolean for a bool or
    // UInt8 for a byte-based enum.
    template<class T>
    static void Set(MonoBehaviour& behaviour, const char* name, T value)
    {
        mono_field_set_value(behaviour.GetInstance(), Field(behaviour, name), &value);
    }
    // For reference fields: Mono takes the object pointer itself here, not the address of a
    // variable that holds it. Passing such an object through Set would store the address of a
    // local in the field. A null value clears the field.
    static void SetObject(MonoBehaviour& behaviour, const char* name, void* value)
    {
        mono_field_set_value(behaviour.GetInstance(), Field(behaviour, name), value);
    }
    // Works for both kinds of field: a value type is copied into value, and a reference field puts
    // its object pointer there, so T is then a pointer such as MonoString*. As with Set, T must be
    // as wide as the field.
    template<class T>
    static T Get(MonoBehaviour& behaviour, const char* name)
    {
        T value{};
        mono_field_get_value(behaviour.GetInstance(), Field(behaviour, name), &value);
        return value;
    }

    static TypeTreeNode TreeOf(Object& object)
    {
        TypeTreeNode root;
        TypeTreeTransfer transfer(root, 0);
        object.TransferTypeTree(transfer);
        return root;
    }
    // Returns pointers into root.m_Children, so root must outlive the result. Tests that keep the
    // nodes hold the tree in a local first.
    static std::vector<const TypeTreeNode*> ScriptNodes(const TypeTreeNode& root)
    {
        std::vector<const TypeTreeNode*> nodes;
        for (const TypeTreeNode& child : root.m_Children)
            nodes.push_back(&child);
        EXPECT_GE(nodes.size(), kOwnFieldNodes);
        // The min keeps the erase range valid when a tree has fewer than four nodes; the check
        // above has then already failed and the result is empty.
        nodes.erase(nodes.begin(), nodes.begin() + std::min(nodes.size(), kOwnFieldNodes));
        return nodes;
    }
    // One joined string lets a single comparison catch a missing, extra or misplaced field, and
    // the failure message shows the whole list.
    static std::string Names(const std::vector<const TypeTreeNode*>& nodes)
    {
        std::string names;
        for (const TypeTreeNode* node : nodes)
            names += (names.empty() ? "" : ",") + node->m_Name;
        return names;
    }
    static std::string ChildNames(const TypeTreeNode& node)
    {
        std::string names;
        for (const TypeTreeNode& child : node.m_Children)
            names += (names.empty() ? "" : ",") + child.m_Name;
        return names;
    }

    std::vector<GameObject*> m_GameObjects;
};

// Writes the low byte first whatever the host's byte order: 0x105 becomes 05 01 00 00.
void AppendWord(Bytes& bytes, UInt32 word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(word >> (8 * i)));
}
void AppendFloat(Bytes& bytes, float value)
{
    UInt32 word;
    // Copies the bit pattern instead of converting the number: 0.5f becomes the word 0x3F000000
    // and is stored as 00 00 00 3F.
    std::memcpy(&word, &value, 4);
    AppendWord(bytes, word);
}
// A string is its byte count, its bytes without a terminator, then zeros up to a multiple of four.
// From an aligned start "abcde" takes 4 + 5 + 3 = 12 bytes, and an empty string only its zero
// count.
void AppendString(Bytes& bytes, const std::string& text)
{
    AppendWord(bytes, UInt32(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // The padding is measured on the whole buffer, not on the string, so the buffer must begin
    // where the stored object begins.
    while (bytes.size() % 4)
        bytes.push_back(0);
}
// The behaviour's own fields as stored outside a file (references keep their instance IDs).
Bytes OwnFields(MonoBehaviour& behaviour)
{
    Bytes bytes;
    // A reference takes two words, the ID and then a zero, matching the m_FileID and m_PathID
    // nodes of a PPtr.
    AppendWord(bytes, UInt32(behaviour.GetGameObject().GetInstanceID()));
    AppendWord(bytes, 0);
    // The enabled byte, set, and three bytes of alignment. With two references of 8 bytes, this
    // word and the empty name's count, the own fields take 4 + 8 + 8 + 4 = 24 bytes.
    bytes.insert(bytes.end(), {1, 0, 0, 0});
    AppendWord(bytes, UInt32(behaviour.GetScript().GetInstanceID()));
    AppendWord(bytes, 0);
    AppendString(bytes, "");
    return bytes;
}

// Hands back the ID it is given plus an offset, recording what it saw.
struct ShiftingFunctor : GenerateIDFunctor
{
    std::map<SInt32, SInt32> replacement;
    std::vector<std::pair<SInt32, TransferMetaFlags>> seen;
    // An ID without an entry in replacement comes back as it went in, so a functor with an empty
    // map only observes and changes no reference.
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags flags) override
    {
        // Recorded before the lookup, so seen holds the incoming IDs in the order they were
        // visited, with a repeated ID listed each time.
        seen.push_back({id, flags});
        auto found = replacement.find(id);
        return found == replacement.end() ? id : found->second;
    }
};
}

TEST_F(ScriptFields, SelectionByAccessAttributesAndClassOrder)
{
    struct Case
    {
        const char* className;
        const char* expected;
    };
    const Case cases[] = {
        // Public and SerializeField are kept; private, protected, internal and protected internal
        // need the attribute; read-only, static, constant and non-serialized never count; the
        // unsupported types and the short-based enum give nothing; a script-class field is a reference.
        {"Selection", "pubKept,privKept,protKept,interKept,hiddenKept,selfReferenceKept,lastKept"},
        // Base fields first. The attribute on the base covers only the base's private fields.
        {"PrivateDerived", "b1,b2,s1"},
        // And on the derived class only the derived class's.
        {"PrivateOnDerived", "b2,s1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* behaviour = Make(c.className);
        // The temporary tree lives until the end of this full expression, so the node pointers are
        // still valid while Names reads them.
        EXPECT_EQ(Names(ScriptNodes(TreeOf(*behaviour))), c.expected);
    }
}

// Checks type name, size, flags and child names for one field of each kind. The expected rows are
// matched to the nodes by position, so a field added to Golden needs a row at the same place.
TEST_F(ScriptFields, TypeTreeNodesOfEachFieldKind)
{
    MonoBehaviour* behaviour = Make("Golden");
    TypeTreeNode root = TreeOf(*behaviour);
    std::vector<const TypeTreeNode*> nodes = ScriptNodes(root);
    // An ASSERT because the code below indexes the expected table and nodes 5, 6 and 7 by
    // position; a different list would read the wrong row or run past the end.
    ASSERT_EQ(Names(nodes), "i,b,f,d,s,v,c,m,t,inner");
    struct Expected
    {
        const char* type;
        int byteSize; // -1: not checked (variable or composite)
        UInt32 flags;
        const char* children;
    };
    const Expected expected[] = {
        {"int", 4, 0x0800, ""},
        {"UInt8", 1, 0x0900, ""},
        {"float", 4, 0x0800, ""},
        {"double", 8, 0x0800, ""},
        {"string", -1, 0x0800, "Array"},
        // The engine types' form: their nodes are one-line records (0x2000).
        {"Vector3f", -1, 0x2800, "x,y,z"},
        {"ColorRGBA", -1, 0x2800, "r,g,b,a"},
        {"BitField", -1, 0x0800, "m_Bits"},
        {"PPtr<$Transform>", -1, 0x0800, "m_FileID,m_PathID"},
        {"Inner", -1, 0x0800, "a,s"},
    };
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(nodes[i]->m_Name);
        EXPECT_EQ(nodes[i]->m_Type, expected[i].type);
        if (expected[i].byteSize >= 0)
            EXPECT_EQ(nodes[i]->m_ByteSize, expected[i].byteSize);
        // The mask drops the low byte, where the colour channels' flag 1 sits, and anything above
        // bit 13. For a vector, 0x2800 passes through whole.
        EXPECT_EQ(nodes[i]->m_MetaFlag & 0x3F00u, expected[i].flags);
        EXPECT_EQ(ChildNames(*nodes[i]), expected[i].children);
    }
    // Colour channels carry flag 1 as the engine colour's do; vector components do not.
    for (const TypeTreeNode& channel : nodes[6]->m_Children)
        EXPECT_EQ(channel.m_MetaFlag, 0x2801u) << channel.m_Name;
    for (const TypeTreeNode& component : nodes[5]->m_Children)
        EXPECT_EQ(component.m_MetaFlag, 0x2800u) << component.m_Name;
    const TypeTreeNode& mask = *nodes[7];
    EXPECT_EQ(mask.m_Version, 2);
    EXPECT_EQ(mask.m_Children.front().m_Type, "UInt32");
    EXPECT_EQ(mask.m_Children.front().m_MetaFlag & 1u, 1u);
}

// Fixes the stored layout byte for byte. The expected bytes are built by hand in the class's field
// order, so a change of order, width or alignment shows up even if reading and writing still agree
// with each other.
TEST_F(ScriptFields, GoldenBytesAfterTheBehavioursOwnFields)
{
    MonoBehaviour* behaviour = Make("Golden");
    Set<SInt32>(*behaviour, "i", -2);
    Set<MonoBoolean>(*behaviour, "b", 1);
    Set<float>(*behaviour, "f", 0.5f);
    Set<double>(*behaviour, "d", 1.25);
    SetObject(*behaviour, "s", NewManagedStringFromUtf8("abcde"));
    float vector[3] = {1, 2, 3};
    // For a struct field Mono copies the struct's bytes from the buffer, so the three floats land
    // in the vector as x, y and z.
    mono_field_set_value(behaviour->GetInstance(), Field(*behaviour, "v"), vector);
    float color[4] = {0.25f, 0.5f, 0.75f, 1};
    mono_field_set_value(behaviour->GetInstance(), Field(*behaviour, "c"), color);
    Set<UInt32>(*behaviour, "m", 0x105u);
    Transform& transform = *behaviour->GetGameObject().QueryComponent<Transform>();
    SetObject(*behaviour, "t", NativeObjectToManaged(&transform));
    // "inner" is null: the write makes it (its int 0, its null string empty).
    ASSERT_EQ(Get<MonoObject*>(*behaviour, "inner"), nullptr);

    // The 24 bytes of own fields end on a multiple of four. The int, the padded bool, the float
    // and the double add 4 + 4 + 4 + 8, so the string's count starts at byte 44, aligned as well.
    Bytes expected = OwnFields(*behaviour);
    AppendWord(expected, UInt32(-2));
    expected.insert(expected.end(), {1, 0, 0, 0}); // the bool and 3 bytes of alignment
    AppendFloat(expected, 0.5f);
    // 1.25 as a little-endian double: 0x3FF4000000000000, not aligned.
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0xF4, 0x3F});
    AppendString(expected, "abcde");
    for (float value : vector)
        AppendFloat(expected, value);
    for (float value : color)
        AppendFloat(expected, value);
    AppendWord(expected, 0x105u);
    AppendWord(expected, UInt32(transform.GetInstanceID()));
    AppendWord(expected, 0);
    AppendWord(expected, 0);  // inner.a
    AppendString(expected, ""); // inner.s, null
    EXPECT_EQ(Write(*behaviour), expected);
    // Writing changes the behaviour: the object made for the null field stays in it, so a later
    // write finds it there.
    EXPECT_NE(Get<MonoObject*>(*behaviour, "inner"), nullptr);
}

// Stores one instance and reads the bytes into a second one, so values left over in the source
// cannot hide a field that was not read.
TEST_F(ScriptFields, EveryFieldKindReadsBackWhatWasWritten)
{
    MonoBehaviour* source = Make("AllKinds");
    Set<MonoBoolean>(*source, "flag", 1);
    Set<UInt8>(*source, "octet", 200);
    Set<UInt8>(*source, "byteEnum", 2);
    Set<SInt32>(*source, "intEnum", 1);
    Set<SInt32>(*source, "number", 123456);
    Set<float>(*source, "single", -3.5f);
    Set<double>(*source, "wide", 1e300);
    SetObject(*source, "text", NewManagedStringFromUtf8("h\xC3\xA9llo"));
    float floats[16];
    // Sixteen distinct values, 0.5 to 15.5, so that a swapped or dropped component cannot compare
    // equal by chance.
    for (int i = 0; i < 16; ++i)
        floats[i] = float(i) + 0.5f;
    // Every field copies as many leading floats as it holds: v2 takes 0.5 and 1.5, the matrix all
    // sixteen. The same buffer serves for the comparison after reading.
    for (const char* name : {"v2", "v3", "v4", "q", "color", "rect", "matrix"})
        mono_field_set_value(source->GetInstance(), Field(*source, name), floats);
    Set<UInt32>(*source, "mask", 0xF0F0u);
    Transform& transform = *source->GetGameObject().QueryComponent<Transform>();
    SetObject(*source, "target", NativeObjectToManaged(&transform));
    SetObject(*source, "peer", source->GetInstance());
    Bytes stored = Write(*source);

    MonoBehaviour* copy = Make("AllKinds");
    // The result must equal the stored size: a field that takes too few or too many bytes fails
    // here, before its effect on later fields confuses the checks below.
    ASSERT_EQ(Read(*copy, stored), stored.size());
    EXPECT_EQ(Get<MonoBoolean>(*copy, "flag"), 1);
    EXPECT_EQ(Get<UInt8>(*copy, "octet"), 200);
    EXPECT_EQ(Get<UInt8>(*copy, "byteEnum"), 2);
    EXPECT_EQ(Get<SInt32>(*copy, "intEnum"), 1);
    EXPECT_EQ(Get<SInt32>(*copy, "number"), 123456);
    EXPECT_EQ(Get<float>(*copy, "single"), -3.5f);
    EXPECT_EQ(Get<double>(*copy, "wide"), 1e300);
    EXPECT_EQ(ManagedStringToStdString(Get<MonoString*>(*copy, "text")), "h\xC3\xA9llo");
    const std::pair<const char*, int> values[] = {{"v2", 2}, {"v3", 3}, {"v4", 4}, {"q", 4},
                                                  {"color", 4}, {"rect", 4}, {"matrix", 16}};
    for (const auto& value : values)
    {
        SCOPED_TRACE(value.first);
        float read[16] = {};
        mono_field_get_value(copy->GetInstance(), Field(*copy, value.first), read);
        // Compares only the floats that belong to the field, two for v2 and sixteen for the
        // matrix; the rest of read stays zero.
        EXPECT_EQ(0, std::memcmp(read, floats, sizeof(float) * size_t(value.second)));
    }
    EXPECT_EQ(Get<UInt32>(*copy, "mask"), 0xF0F0u);
    EXPECT_EQ(Get<MonoObject*>(*copy, "target"), NativeObjectToManaged(&transform));
    // A plain read resolves the stored ID as it is, so the copy's peer is still the source. Only
    // cloning turns such a reference towards the copy.
    EXPECT_EQ(Get<MonoObject*>(*copy, "peer"), source->GetInstance());
    EXPECT_EQ(Write(*copy).size(), stored.size());
    // The copy's own bytes differ only in its own fields; its script fields match.
    Bytes again = Write(*copy);
    // The own fields hold different IDs in the two behaviours but have the same length, so one
    // offset skips them in both buffers.
    size_t own = OwnFields(*copy).size();
    EXPECT_TRUE(std::equal(again.begin() + long(own), again.end(), stored.begin() + long(own)));

    // The matrix is stored row by row: e01 is element (0, 1), index 4 of the column-major floats.
    TypeTreeNode root = TreeOf(*copy);
    for (const TypeTreeNode* node : ScriptNodes(root))
        if (node->m_Name == "matrix")
            EXPECT_EQ(ChildNames(*node), "e00,e01,e02,e03,e10,e11,e12,e13,e20,e21,e22,e23,e30,e31,e32,e33");
}

TEST_F(ScriptFields, NullStringsAndReferencesAndDestroyedTargets)
{
    MonoBehaviour* source = Make("AllKinds");
    GameObject* other = CreateGameObject("Target", "Transform", nullptr);
    SetObject(*source, "target", NativeObjectToManaged(other->QueryComponent<Transform>()));
    // Written while the target still exists, so the bytes hold a real ID. The object is then
    // destroyed, and the read meets an ID that no longer leads to anything.
    Bytes stored = Write(*source);
    DestroyObjectImmediateChecked(other);

    MonoBehaviour* copy = Make("AllKinds");
    // Gives the copy a text first, so the empty string found afterwards must come from the read.
    SetObject(*copy, "text", NewManagedStringFromUtf8("old"));
    ASSERT_EQ(Read(*copy, stored), stored.size());
    MonoString* text = Get<MonoString*>(*copy, "text");
    ASSERT_NE(text, nullptr); // a null string reads back empty, not null
    EXPECT_EQ(ManagedStringToStdString(text), "");
    EXPECT_EQ(Get<MonoObject*>(*copy, "target"), nullptr); // its object is gone
    EXPECT_EQ(Get<MonoObject*>(*copy, "peer"), nullptr);
}

// Strings are immutable, so a field that holds the stored text already keeps its string;
// any other text (or a null field) gets a new string of the stored text.
TEST_F(ScriptFields, AStringFieldThatHoldsTheStoredTextKeepsItsString)
{
    struct Case
    {
        const char* stored;
        const char* held; // null: the field holds null
        bool kept;
    };
    const Case cases[] = {
        {"label", "label", true},
        {"", "", true},
        {"label", "labels", false},
        {"label", "lab", false},
        {"label", "Label", false},
        {"", nullptr, false},
        // Text beyond 7 bits is converted anew, whatever the field holds.
        {"h\xC3\xA9llo", "h\xC3\xA9llo", false},
        {"h\xC3\xA9llo", "hello", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.stored) + " over " + (test.held ? test.held : "null"));
        MonoBehaviour* source = Make("AllKinds");
        SetObject(*source, "text", NewManagedStringFromUtf8(test.stored));
        Bytes stored = Write(*source);
        MonoBehaviour* copy = Make("AllKinds");
        // Kept in a local because the check afterwards is on identity: the field must hold this
        // same string object, or a different one.
        MonoString* held = test.held ? NewManagedStringFromUtf8(test.held) : nullptr;
        SetObject(*copy, "text", held);
        ASSERT_EQ(Read(*copy, stored), stored.size());
        MonoString* text = Get<MonoString*>(*copy, "text");
        // Compares pointers, not text. Reading "h\xC3\xA9llo" over an equal string gives equal
        // text in another object, so kept is false there. With held null the new empty string is
        // not null, so that case is false too.
        EXPECT_EQ(text == held, test.kept);
        EXPECT_EQ(ManagedStringToStdString(text), test.stored);
    }
}

// Takes one behaviour through all four transfer kinds. Each has to leave out the same fields,
// since the stored bytes have no names and a field skipped by only one kind would shift those
// after it.
TEST_F(ScriptFields, UnsupportedTypesGiveNothingAndTheShortEnumIsReportedInEveryKind)
{
    MonoBehaviour* behaviour = Make("Unsupported");
    Set<SInt32>(*behaviour, "before", 7);
    Set<SInt32>(*behaviour, "after", 9);
    // Capturing begins after the behaviour is made, so the count below covers the four transfers
    // alone.
    LogCapture log;
    EXPECT_EQ(Names(ScriptNodes(TreeOf(*behaviour))), "before,after");
    Bytes stored = Write(*behaviour);
    Bytes expected = OwnFields(*behaviour);
    AppendWord(expected, 7);
    AppendWord(expected, 9);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(Read(*behaviour, stored), stored.size());
    ShiftingFunctor functor;
    // With true the returned IDs are written back to the fields. The functor has no replacements,
    // so the values stay the same and only the visit matters.
    PPtrRemapTransfer remap(functor, true);
    behaviour->TransferPPtrRemap(remap);
    // One message each from the type tree, the write, the read and the remapping.
    EXPECT_EQ(log.CountContaining("Unsupported enum type: shortEnum"), 4u);
    EXPECT_EQ(Get<SInt32>(*behaviour, "after"), 9);
}

// Follows a class chain that could nest without end and checks where the walk stops, first in the
// type tree and then in the stored size, so that both keep to one limit.
TEST_F(ScriptFields, NestingStopsAtDepthEight)
{
    MonoBehaviour* behaviour = Make("Deep");
    TypeTreeNode root = TreeOf(*behaviour);
    std::vector<const TypeTreeNode*> nodes = ScriptNodes(root);
    ASSERT_EQ(Names(nodes), "chain");
    // Chains sit at odd depths, rings at even ones; a ring's own-type field is skipped at once.
    const TypeTreeNode* node = nodes[0];
    for (int depth = 1; depth <= 8; ++depth)
    {
        SCOPED_TRACE(depth);
        bool chain = depth % 2 == 1;
        EXPECT_EQ(node->m_Type, chain ? "Chain" : "Ring");
        // At the limit the class-typed field is not entered and the fields behind it are dropped
        // too: a ring at depth 6 has depthValue, next and after, the one at depth 8 only
        // depthValue.
        if (depth == 8)
        {
            // The object at depth 8 keeps what comes before its first class-typed field.
            EXPECT_EQ(ChildNames(*node), "depthValue");
            break;
        }
        EXPECT_EQ(ChildNames(*node), chain ? "value,ring" : "depthValue,next,after");
        const TypeTreeNode* next = nullptr;
        for (const TypeTreeNode& child : node->m_Children)
            if (child.m_Name == (chain ? "ring" : "next"))
                next = &child;
        // Stops before the next round would follow a null node.
        ASSERT_NE(next, nullptr);
        node = next;
    }
    // Writing the same walk fills the null nested fields down to the limit and stores their ints.
    Bytes stored = Write(*behaviour);
    // Depths 1..7: chain value (4), ring depthValue + after (8); depth 8: depthValue (4).
    EXPECT_EQ(stored.size(), OwnFields(*behaviour).size() + 4 * 4 + 3 * 8 + 4);
}

TEST_F(ScriptFields, RemappingPassesReferencesAndWritesThemBack)
{
    MonoBehaviour* behaviour = Make("AllKinds");
    Transform& transform = *behaviour->GetGameObject().QueryComponent<Transform>();
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    m_GameObjects.push_back(other);
    Transform& otherTransform = *other->QueryComponent<Transform>();
    SetObject(*behaviour, "target", NativeObjectToManaged(&transform));

    // The first pass only looks: with false nothing is written back, and the functor records which
    // IDs it is offered.
    ShiftingFunctor look;
    PPtrRemapTransfer visit(look, false);
    behaviour->TransferPPtrRemap(visit);
    // The game object, the script, then target and peer, each script field under 0x0800.
    ASSERT_GE(look.seen.size(), 2u);
    // Counted from the end, as target and peer are the last references visited; the behaviour's
    // own references come before them.
    auto target = look.seen[look.seen.size() - 2];
    auto peer = look.seen.back();
    EXPECT_EQ(target.first, transform.GetInstanceID());
    EXPECT_EQ(target.second & 0x0800, 0x0800);
    // An unset reference is passed to the functor as well, with ID 0, so a functor has to cope
    // with zero.
    EXPECT_EQ(peer.first, 0);

    ShiftingFunctor swap;
    // Only the first transform's ID is replaced; the game object, the script and the null peer
    // come back unchanged.
    swap.replacement[transform.GetInstanceID()] = otherTransform.GetInstanceID();
    PPtrRemapTransfer writeBack(swap, true);
    behaviour->TransferPPtrRemap(writeBack);
    EXPECT_EQ(Get<MonoObject*>(*behaviour, "target"), NativeObjectToManaged(&otherTransform));
}

namespace
{
// Finds the method by name and argument count and invokes it on the script instance. Each entry of
// args for a reference parameter is the object pointer itself. A managed exception is caught in
// thrown and fails the test; a void method gives a null result.
MonoObject* CallScript(MonoBehaviour& behaviour, const char* method, int argCount = 0, void** args = nullptr)
{
    MonoMethod* m = mono_class_get_method_from_name(behaviour.GetClass(), method, argCount);
    EXPECT_NE(m, nullptr) << method;
    MonoObject* thrown = nullptr;
    MonoObject* result = m ? mono_runtime_invoke(m, behaviour.GetInstance(), args, &thrown) : nullptr;
    EXPECT_EQ(thrown, nullptr) << method;
    return result;
}
int CallInt(MonoBehaviour& behaviour, const char* method)
{
    MonoObject* result = CallScript(behaviour, method);
    // Mono returns an int boxed, so it has to be unboxed. The -100 for a missing result differs
    // from the counts and capacities the tests expect, so a failed call cannot pass for a real
    // answer.
    return result ? *static_cast<int*>(mono_object_unbox(result)) : -100;
}
}

TEST_F(ScriptFields, ArraysAndListsInTheTypeTree)
{
    LogCapture log;
    MonoBehaviour* behaviour = Make("Arrays");
    TypeTreeNode root = TreeOf(*behaviour);
    std::vector<const TypeTreeNode*> nodes = ScriptNodes(root);
    // double, long, list-of-list and short-enum arrays give nothing.
    ASSERT_EQ(Names(nodes), "ints,bools,floats,names,transforms,inners,byteEnums,points");
    EXPECT_EQ(log.CountContaining("Unsupported enum type: shortEnums"), 1u);
    struct Expected
    {
        const char* type;
        UInt32 flags;
        const char* element;
    };
    const Expected expected[] = {
        {"vector", 0x0800, "int"},   {"vector", 0x0900, "UInt8"},           {"vector", 0x0800, "float"},
        {"vector", 0x0800, "string"}, {"vector", 0x0800, "PPtr<$Transform>"}, {"Inner", 0x0800, "Generic Mono"},
        {"vector", 0x0800, "UInt8"}, {"vector", 0x0800, "Vector3f"},
    };
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(nodes[i]->m_Name);
        EXPECT_EQ(nodes[i]->m_Type, expected[i].type);
        EXPECT_EQ(nodes[i]->m_MetaFlag & 0x0F00u, expected[i].flags);
        ASSERT_FALSE(nodes[i]->m_Children.empty());
        // A collection's node has one Array child, which holds size and data; data describes a
        // single element, however many are stored.
        const TypeTreeNode& array = nodes[i]->m_Children.front();
        EXPECT_EQ(array.m_Name, "Array");
        EXPECT_EQ(ChildNames(array), "size,data");
        EXPECT_EQ(array.m_Children.back().m_Type, expected[i].element);
    }
    // Node 5 is inners: an array of a script class takes the class name as its own type and lists
    // the class's fields under data.
    EXPECT_EQ(ChildNames(nodes[5]->m_Children.front().m_Children.back()), "a,s");
}

TEST_F(ScriptFields, ArraysAndListsStoreTheirCountThenTheElements)
{
    MonoBehaviour* behaviour = Make("Arrays");
    Transform& transform = *behaviour->GetGameObject().QueryComponent<Transform>();
    void* args[] = {NativeObjectToManaged(&transform)};
    CallScript(*behaviour, "Fill", 1, args);
    // The list has room for 8 but holds 3 elements. Without this difference the stored count below
    // could not show whether count or capacity was written.
    ASSERT_EQ(CallInt(*behaviour, "FloatCapacity"), 8);

    Bytes expected = OwnFields(*behaviour);
    for (UInt32 word : {3u, 1u, 2u, 3u}) // int[3]: 4 + 12 bytes
        AppendWord(expected, word);
    AppendWord(expected, 3); // bool[3]: 4 + 3 bytes and 1 of alignment
    expected.insert(expected.end(), {1, 0, 1, 0});
    AppendWord(expected, 3); // the list's count, not its capacity
    for (float value : {0.5f, 1.5f, 2.5f})
        AppendFloat(expected, value);
    AppendWord(expected, 0); // the null list of strings
    AppendWord(expected, 2); // the transform, then the null element
    AppendWord(expected, UInt32(transform.GetInstanceID()));
    AppendWord(expected, 0);
    AppendWord(expected, 0);
    AppendWord(expected, 0);
    AppendWord(expected, 2); // inners: element 0, then element 1 made on the way
    AppendWord(expected, 5);
    AppendString(expected, "x");
    AppendWord(expected, 0);
    AppendString(expected, "");
    AppendWord(expected, 2); // byte enums, aligned
    expected.insert(expected.end(), {1, 2, 0, 0});
    AppendWord(expected, 1);
    for (float value : {1.0f, 2.0f, 3.0f})
        AppendFloat(expected, value);
    // Like the null nested object, the null list and the null element of inners are filled in by
    // this write, which is why they appear above as a zero count and as an element with 0 and an
    // empty string.
    Bytes stored = Write(*behaviour);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(CallInt(*behaviour, "NameCount"), 0); // the null list holds an empty one now

    MonoBehaviour* copy = Make("Arrays");
    ASSERT_EQ(Read(*copy, stored), stored.size());
    EXPECT_EQ(CallInt(*copy, "FloatCount"), 3);
    // The list that is read has exactly the room its 3 elements need; the source's capacity of 8
    // is not stored.
    EXPECT_EQ(CallInt(*copy, "FloatCapacity"), 3);
    MonoArray* transforms = Get<MonoArray*>(*copy, "transforms");
    ASSERT_NE(transforms, nullptr);
    ASSERT_EQ(mono_array_length(transforms), 2u);
    EXPECT_EQ(mono_array_get(transforms, MonoObject*, 0), NativeObjectToManaged(&transform));
    EXPECT_EQ(mono_array_get(transforms, MonoObject*, 1), nullptr);
    EXPECT_EQ(Write(*copy).size(), stored.size());

    // Element objects keep their identity at an equal length and are new at another.
    MonoArray* inners = Get<MonoArray*>(*copy, "inners");
    // Remembered to tell reuse from replacement: a second read of the same bytes finds an array of
    // the right length and must fill this very object.
    MonoObject* first = mono_array_get(inners, MonoObject*, 0);
    ASSERT_EQ(Read(*copy, stored), stored.size());
    EXPECT_EQ(Get<MonoArray*>(*copy, "inners"), inners);
    EXPECT_EQ(mono_array_get(inners, MonoObject*, 0), first);
    // Three null elements where the bytes hold two, so the array cannot be reused and the read has
    // to put a new one of length 2 in the field.
    MonoArray* longer = mono_array_new(mono_domain_get(), mono_object_get_class(first), 3);
    SetObject(*copy, "inners", longer);
    ASSERT_EQ(Read(*copy, stored), stored.size());
    MonoArray* replaced = Get<MonoArray*>(*copy, "inners");
    EXPECT_NE(replaced, longer);
    EXPECT_EQ(mono_array_length(replaced), 2u);
}

TEST_F(ScriptFields, ABadStoredCountIsRefusedBeforeAnythingIsMade)
{
    MonoBehaviour* behaviour = Make("Arrays");
    Transform& transform = *behaviour->GetGameObject().QueryComponent<Transform>();
    void* args[] = {NativeObjectToManaged(&transform)};
    CallScript(*behaviour, "Fill", 1, args);
    MonoArray* before = Get<MonoArray*>(*behaviour, "ints");
    // ints is the first script field, so the count directly follows the own fields, with a single
    // word after it. The first count has all bits set; the second is an ordinary number, but a
    // million ints need 4,000,000 bytes where 4 remain.
    for (UInt32 count : {0xFFFFFFFFu, 1000000u})
    {
        SCOPED_TRACE(count);
        Bytes stored = OwnFields(*behaviour);
        AppendWord(stored, count);
        AppendWord(stored, 1);
        LogCapture log;
        Read(*behaviour, stored);
        EXPECT_TRUE(log.Contains("A script array's stored count")) << count;
        // The same array object as before: a refused count leaves the field as it was instead of
        // emptying it.
        EXPECT_EQ(Get<MonoArray*>(*behaviour, "ints"), before);
    }
}

TEST_F(ScriptFields, AClonedScriptPointsIntoTheCloneAndKeepsItsValues)
{
    MonoBehaviour* behaviour = Make("AllKinds");
    GameObject& go = behaviour->GetGameObject();
    Transform& transform = *go.QueryComponent<Transform>();
    SetObject(*behaviour, "target", NativeObjectToManaged(&transform));
    SetObject(*behaviour, "peer", behaviour->GetInstance());
    SetObject(*behaviour, "text", NewManagedStringFromUtf8("kept"));
    Set<SInt32>(*behaviour, "number", 42);

    GameObject* clone = dynamic_cast<GameObject*>(InstantiateObject(go));
    ASSERT_NE(clone, nullptr);
    // The clone is a second root that nothing else here destroys, so it goes on the list for
    // TearDown.
    m_GameObjects.push_back(clone);
    MonoBehaviour* copy = clone->QueryComponent<MonoBehaviour>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetInstance(), nullptr);
    ASSERT_NE(copy->GetInstance(), behaviour->GetInstance());
    EXPECT_EQ(Get<SInt32>(*copy, "number"), 42);
    EXPECT_EQ(ManagedStringToStdString(Get<MonoString*>(*copy, "text")), "kept");
    // References inside the cloned hierarchy are remapped to the clones.
    EXPECT_EQ(Get<MonoObject*>(*copy, "target"), NativeObjectToManaged(clone->QueryComponent<Transform>()));
    // The peer was the source's own script and is now the copy's, unlike after a plain read, which
    // keeps pointing at the source.
    EXPECT_EQ(Get<MonoObject*>(*copy, "peer"), copy->GetInstance());
    // The source is untouched.
    EXPECT_EQ(Get<MonoObject*>(*behaviour, "target"), NativeObjectToManaged(&transform));
}

// Runs a read on a plain native thread. The Arrays script makes it create arrays, a list, strings
// and nested objects there, and the results are then used on the main thread.
TEST_F(ScriptFields, FieldsReadOnAnotherThreadMakeTheirManagedObjectsThere)
{
    MonoBehaviour* source = Make("Arrays");
    Transform& transform = *source->GetGameObject().QueryComponent<Transform>();
    void* args[] = {NativeObjectToManaged(&transform)};
    CallScript(*source, "Fill", 1, args);
    Bytes stored = Write(*source);
    MonoBehaviour* copy = Make("Arrays");
    size_t consumed = 0;
    std::thread loader([&] {
        MemoryCacher cache(stored, true);
        // The transfer is set up by hand so that it can be given kThreadedSerialization and run
        // wholly on the loader thread.
        BinaryReadTransfer transfer(kThreadedSerialization);
        transfer.GetCachedReader().Init(cache, 0, stored.size());
        copy->TransferBinaryRead(transfer);
        consumed = transfer.GetCachedReader().End();
        // Detached before the native thread ends, so that the runtime does not go on counting a
        // finished thread among its own.
        mono_thread_detach(mono_thread_current());
    });
    // The lambda writes consumed and the copy's fields by reference; joining first makes it
    // correct to read them without a lock.
    loader.join();
    EXPECT_EQ(consumed, stored.size());
    EXPECT_EQ(CallInt(*copy, "FloatCount"), 3);
    MonoArray* transforms = Get<MonoArray*>(*copy, "transforms");
    ASSERT_NE(transforms, nullptr);
    EXPECT_EQ(mono_array_get(transforms, MonoObject*, 0), NativeObjectToManaged(&transform));
}

TEST_F(ScriptFields, AStoredReferenceToAnObjectOfAnotherClassReadsAsNull)
{
    MonoBehaviour* source = Make("AllKinds");
    GameObject& go = source->GetGameObject();
    Transform& transform = *go.QueryComponent<Transform>();
    SetObject(*source, "target", NativeObjectToManaged(&transform));
    Bytes stored = Write(*source);
    // Point the Transform field at the game object instead: the word after the own fields
    // that holds the transform's ID.
    size_t own = OwnFields(*source).size();
    // Held in locals because their addresses are needed: the search and the overwrite work on the
    // raw bytes of the IDs, which match the stored form on a little-endian host.
    SInt32 transformID = transform.GetInstanceID();
    SInt32 goID = go.GetInstanceID();
    auto at = std::search(stored.begin() + long(own), stored.end(), reinterpret_cast<UInt8*>(&transformID),
                          reinterpret_cast<UInt8*>(&transformID) + 4);
    ASSERT_NE(at, stored.end());
    // Replaces only the ID word, so the stored length and the zero word behind it stay as they
    // were.
    std::memcpy(&*at, &goID, 4);

    MonoBehaviour* copy = Make("AllKinds");
    // Starts from a valid transform, so the null found afterwards shows that the read cleared the
    // field rather than skipped it.
    SetObject(*copy, "target", NativeObjectToManaged(copy->GetGameObject().QueryComponent<Transform>()));
    LogCapture log;
    // A reference of the wrong class does not stop the read; the fields after it are still
    // consumed to the end.
    ASSERT_EQ(Read(*copy, stored), stored.size());
    EXPECT_EQ(Get<MonoObject*>(*copy, "target"), nullptr);
    EXPECT_TRUE(log.Contains("The script field target refers to an object of class GameObject where a Transform belongs"))
        << log.Count();
}
