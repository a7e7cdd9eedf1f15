/*
 * Checks how the composer lays described JSON fields over an object's stored bytes. Each test
 * creates objects, registers those that references may name in the lookup, and passes fields to
 * ComposeInto, which composes new bytes from the type tree and the current ones and reads them
 * back into the object. The tests then look at the object's members, or at the error and field
 * path kept by the fixture after a refusal. Objects must be registered before the fields naming
 * them are composed, and must stay alive while they are in use.
 */
#include "DataBuilderTestSupport.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/DataBuilder/StoredFormComposer.h"

#include <map>

using nlohmann::json;

namespace
{
// Resolves the IDs in {"ref": ...} from a table that the tests fill by hand. An ID that is not in
// the table gives false, which the composer reports as a reference naming no object.
class TableLookup : public DescribedObjectLookup
{
public:
    bool FindDescribedObject(const std::string& id, int& instanceID, int& classID, std::string&) override
    {
        auto found = objects.find(id);
        if (found == objects.end())
            return false;
        // The outputs are written only when the ID is found. The class ID lets the composer refuse
        // an object of the wrong class for the field.
        instanceID = found->second->GetInstanceID();
        classID = found->second->GetClassID();
        return true;
    }
    // Holds plain pointers; the Owned objects in each test keep the ownership.
    std::map<std::string, Object*> objects;
};

// Creates an object by class ID, resets it to its default values and destroys it at the end of the
// scope. The defaults matter because the tests compare fields that were not described with those
// of a fresh object.
struct Owned
{
    Object* object;
    explicit Owned(int classID) : object(Object::CreateByClassID(classID)) { object->Reset(); }
    ~Owned() { DestroySingleObject(object); }
    // The cast is unchecked, so T has to match the class ID given to the constructor.
    template<class T> T& As() { return *static_cast<T*>(object); }
};

// Shares one lookup between the compositions of a test and keeps the last refusal's text and path,
// since the composer itself lives only inside ComposeInto.
class StoredFormComposerTest : public DataBuilderTest
{
protected:
    // Composes the fields over a fresh object of the class and reads the result into it.
    bool ComposeInto(Object& object, const json& fields)
    {
        // The tree and the default bytes come from the same object, so they describe the same
        // layout. The object's present values act as the defaults, which are the fresh ones only
        // if nothing has changed it before.
        TypeTreeNode tree;
        GenerateTypeTree(object, &tree);
        std::vector<UInt8> defaults, composed;
        WriteObjectToVector(object, &defaults);
        StoredFormComposer composer(lookup);
        if (!composer.Compose(tree, defaults, fields, composed))
        {
            // On refusal the object is left as it was. On success error and path are not touched,
            // so they may still hold an earlier refusal.
            error = composer.Error();
            path = composer.FieldPath();
            return false;
        }
        // Reading back through the object's own transfer code also shows that the composed bytes
        // have the layout it expects.
        ReadObjectFromVector(&object, composed);
        return true;
    }

    TableLookup lookup;
    std::string error;
    std::string path;
};
}

// With nothing described, every class's composed form is its fresh stored form: the
// composer walks each class's type tree exactly as its transfer routine stores it.
TEST_F(StoredFormComposerTest, EveryClassKeepsItsFreshStoredFormWhenNothingIsGiven)
{
    std::vector<int> classes;
    Object::FindAllDerivedClasses(ClassID(Object), classes, true);
    // Guards against a short or empty class list, with which the loop would pass while checking
    // little or nothing.
    ASSERT_GT(classes.size(), 80u);
    for (int classID : classes)
    {
        Owned fresh(classID);
        TypeTreeNode tree;
        GenerateTypeTree(*fresh.object, &tree);
        std::vector<UInt8> defaults, composed;
        WriteObjectToVector(*fresh.object, &defaults);
        StoredFormComposer composer(lookup);
        // A refusal ends the test at that class, while a difference in bytes is noted and the loop
        // goes on to the next class.
        ASSERT_TRUE(composer.Compose(tree, defaults, json::object(), composed))
            << Object::ClassIDToString(classID) << ": " << composer.Error() << " at " << composer.FieldPath();
        EXPECT_EQ(defaults, composed) << Object::ClassIDToString(classID);
    }
}

TEST_F(StoredFormComposerTest, GivenFieldsTakeTheirValuesAndTheOthersKeepTheFreshOnes)
{
    Owned target(ClassID(BuilderTestAsset));
    Owned other(ClassID(BuilderTestPart));
    lookup.objects["target"] = target.object;
    lookup.objects["part"] = other.object;

    Owned asset(ClassID(BuilderTestAsset));
    // Several values sit on a limit: -2147483648 is the lowest int and 255 the highest UInt8. The
    // two entries of m_Table show both ways to write a pair, as two values in order or as an
    // object with "first" and "second".
    json fields = json::parse(R"({
        "m_Name": "Crate",
        "m_Count": -2147483648,
        "m_Flag": false,
        "m_Small": 255,
        "m_Big": 1e300,
        "m_Offset": [4, 5.5, -6],
        "m_Records": [{"weight": 9}, {"name": "b"}, {"name": "c", "target": {"ref": "part"}}],
        "m_Bytes": [9, 8, 7, 6, 5],
        "m_Table": [["door", {"ref": "target"}], {"first": "wall", "second": null}],
        "m_Link": {"ref": "target"}
    })");
    ASSERT_TRUE(ComposeInto(*asset.object, fields)) << error << " at " << path;
    BuilderTestAsset& a = asset.As<BuilderTestAsset>();
    EXPECT_EQ("Crate", std::string(a.GetName()));
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would
    // apply only after the literal.
    EXPECT_EQ(-2147483647 - 1, a.m_Count);
    EXPECT_EQ(2.0f, a.m_Scale);  // kept
    EXPECT_FALSE(a.m_Flag);
    EXPECT_EQ(255, a.m_Small);
    EXPECT_EQ(-2, a.m_Short);  // kept
    EXPECT_EQ(1e300, a.m_Big);
    EXPECT_EQ(Vector3f(4.0f, 5.5f, -6.0f), a.m_Offset);
    ASSERT_EQ(3u, a.m_Records.size());
    // Described elements start from the fresh object's elements; the third has none.
    EXPECT_EQ("first", a.m_Records[0].name);
    // Elements are merged by index: the first record gets weight 9 and keeps its name, while the
    // second gets a name and keeps its weight of 4.
    EXPECT_EQ(9.0f, a.m_Records[0].weight);
    EXPECT_EQ("b", a.m_Records[1].name);
    EXPECT_EQ(4.0f, a.m_Records[1].weight);
    EXPECT_EQ("c", a.m_Records[2].name);
    // With no fresh element at this index, a field left out becomes zero.
    EXPECT_EQ(0.0f, a.m_Records[2].weight);
    EXPECT_EQ(other.object->GetInstanceID(), a.m_Records[2].target.GetInstanceID());
    EXPECT_EQ((std::vector<UInt8>{9, 8, 7, 6, 5}), a.m_Bytes);
    ASSERT_EQ(2u, a.m_Table.size());
    EXPECT_EQ(target.object->GetInstanceID(), a.m_Table["door"].GetInstanceID());
    EXPECT_TRUE(a.m_Table["wall"].IsNull());
    EXPECT_EQ(target.object->GetInstanceID(), a.m_Link.GetInstanceID());
}

// Levels describe their hierarchies with the transforms' stored fields.
TEST_F(StoredFormComposerTest, TransformsAreDescribedByTheirStoredFields)
{
    // Both transforms are created and registered before either is composed, because they refer to
    // each other: the parent lists the child, and the child names its father.
    Owned parent(ClassID(Transform));
    Owned child(ClassID(Transform));
    lookup.objects["parent"] = parent.object;
    lookup.objects["child"] = child.object;
    // The rotation leaves out x and z, which stay 0 from the fresh identity. Its w is 1 there, so
    // it has to be given as 0 to make (0, 1, 0, 0), a half turn about y.
    ASSERT_TRUE(ComposeInto(*parent.object, json::parse(R"({
        "m_LocalPosition": [1, 2, 3],
        "m_LocalRotation": {"y": 1, "w": 0},
        "m_LocalScale": [2, 2, 2],
        "m_Children": [{"ref": "child"}]
    })"))) << error << " at " << path;
    ASSERT_TRUE(ComposeInto(*child.object, json::parse(R"({
        "m_LocalPosition": [1, 0, 0],
        "m_Father": {"ref": "parent"}
    })"))) << error << " at " << path;
    Transform& p = parent.As<Transform>();
    Transform& c = child.As<Transform>();
    // Both ends of the link are filled in before either transform is woken.
    p.Awake(kDidLoadFromDisk);
    c.Awake(kDidLoadFromDisk);

    EXPECT_EQ(p.GetScaleKind(), kUniformScale);
    EXPECT_EQ(c.GetLocalRotation(), Quaternionf::identity());
    ASSERT_EQ(p.GetChildrenCount(), 1);
    EXPECT_EQ(&p.GetChild(0), &c);
    EXPECT_EQ(c.GetParent(), &p);
    // Half a turn about y, scaled by 2: (1, 0, 0) lands at (-1, 2, 3).
    const Vector3f world = c.GetPosition();
    EXPECT_NEAR(world.x, -1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 2.0f, 1e-5f);
    EXPECT_NEAR(world.z, 3.0f, 1e-5f);
}

TEST_F(StoredFormComposerTest, ShorterArraysDropTheFreshElements)
{
    // An empty array is a given value and replaces the fresh elements, unlike an array left out,
    // which keeps them. m_Count is left out and so stays at its fresh 7.
    Owned asset(ClassID(BuilderTestAsset));
    ASSERT_TRUE(ComposeInto(*asset.object, json::parse(R"({"m_Records": [], "m_Bytes": [], "m_Name": ""})")));
    BuilderTestAsset& a = asset.As<BuilderTestAsset>();
    EXPECT_TRUE(a.m_Records.empty());
    EXPECT_TRUE(a.m_Bytes.empty());
    EXPECT_EQ(7, a.m_Count);
}

TEST_F(StoredFormComposerTest, RefusesWhatTheTypeTreeDoesNot)
{
    Owned part(ClassID(BuilderTestPart));
    lookup.objects["part"] = part.object;
    // The path must match exactly, down to the element and field as in m_Records[1].weight, while
    // the error need only contain the text. The range cases lie just past the limits, such as 256
    // and -1 for UInt8 or -32769 for SInt16; 1e39 exceeds the largest float, about 3.4e38.
    struct Case
    {
        const char* fields;
        const char* path;
        const char* error;
    } cases[] = {
        {R"({"m_Nope": 1})", "m_Nope", "BuilderTestAsset has no field \"m_Nope\""},
        {R"({"m_Count": "7"})", "m_Count", "expected an integer (int), got a string"},
        {R"({"m_Count": 1.5})", "m_Count", "expected an integer (int), got a fractional number"},
        {R"({"m_Count": 2147483648})", "m_Count", "2147483648 is out of the range of int"},
        {R"({"m_Small": 256})", "m_Small", "256 is out of the range of UInt8"},
        {R"({"m_Small": -1})", "m_Small", "-1 is out of the range of UInt8"},
        {R"({"m_Short": -32769})", "m_Short", "out of the range of SInt16"},
        {R"({"m_Flag": 1})", "m_Flag", "expected true or false (bool), got an integer"},
        {R"({"m_Scale": "2"})", "m_Scale", "expected a number (float), got a string"},
        {R"({"m_Scale": 1e39})", "m_Scale", "out of the range of float"},
        {R"({"m_Name": 5})", "m_Name", "expected a string, got an integer"},
        {R"({"m_Offset": [1, 2]})", "m_Offset", "Vector3f takes 3 values in order (x, y, z), got 2"},
        {R"({"m_Offset": {"w": 1}})", "m_Offset.w", "Vector3f has no field \"w\""},
        {R"({"m_Offset": 1})", "m_Offset", "expected the fields of Vector3f as an object, got an integer"},
        {R"({"m_Records": [{}, {"weight": "heavy"}]})", "m_Records[1].weight", "expected a number (float)"},
        {R"({"m_Records": {}})", "m_Records", "expected an array, got an object"},
        {R"({"m_Table": [["door"]]})", "m_Table[0]", "pair takes 2 values in order (first, second), got 1"},
        {R"({"m_Link": {"ref": "missing"}})", "m_Link", "the reference names no object: \"missing\""},
        {R"({"m_Link": "part"})", "m_Link", "expected a reference ({\"ref\": ID} or null), got a string"},
        {R"({"m_Link": {"ref": "part"}})", "m_Link", "\"part\" is a BuilderTestPart, which is no BuilderTestAsset"},
    };
    for (const Case& test : cases)
    {
        Owned asset(ClassID(BuilderTestAsset));
        // ComposeInto sets these only on refusal, so without clearing them a case that composed by
        // mistake would be compared with the previous case's text.
        error.clear();
        path.clear();
        EXPECT_FALSE(ComposeInto(*asset.object, json::parse(test.fields))) << test.fields;
        EXPECT_EQ(test.path, path) << test.fields;
        EXPECT_NE(std::string::npos, error.find(test.error)) << test.fields << " gave: " << error;
    }
}

TEST_F(StoredFormComposerTest, ThirtyTwoBitColoursTakeTheirFourBytesOrTheirWord)
{
    Owned animator(ClassID(ParticleAnimator));
    // The brackets are part of the field names: each colour is a field of its own in the type
    // tree, not an element of an array, so colours 1 to 3 can be given while colour 0 keeps its
    // fresh value.
    ASSERT_TRUE(ComposeInto(*animator.object, json::parse(R"({"colorAnimation[1]": [1, 2, 3, 4],
                                                              "colorAnimation[2]": {"rgba": 84281096},
                                                              "colorAnimation[3]": [255, 0, 128, 0]})")))
        << error << " at " << path;
    const ColorRGBA32* colors = animator.As<ParticleAnimator>().GetColorAnimation32();
    EXPECT_EQ(colors[1], ColorRGBA32(1, 2, 3, 4));
    // 84281096 = 0x05060708: little-endian r, g, b, a.
    EXPECT_EQ(colors[2], ColorRGBA32(8, 7, 6, 5));
    EXPECT_EQ(colors[3], ColorRGBA32(255, 0, 128, 0));
    EXPECT_EQ(colors[0], ColorRGBA32(255, 255, 255, 10)) << "kept from the fresh object";

    // One value above the byte range, one below it and one fraction all lead to the same message,
    // and the path stops at the colour without naming the component.
    const char* const refused[] = {R"({"colorAnimation[0]": [256, 0, 0, 0]})", R"({"colorAnimation[0]": [1, 2, 3, -1]})",
                                   R"({"colorAnimation[0]": [1, 2, 3, 0.5]})"};
    for (const char* fields : refused)
    {
        Owned fresh(ClassID(ParticleAnimator));
        EXPECT_FALSE(ComposeInto(*fresh.object, json::parse(fields))) << fields;
        EXPECT_NE(error.find("four whole numbers from 0 to 255"), std::string::npos) << error;
        EXPECT_EQ(path, "colorAnimation[0]");
    }
}

// A line's points and its "LineParameters" record, and a trail's gradient as byte
// quadruples, as levels describe them.
TEST_F(StoredFormComposerTest, LinesTakeTheirPointsAndParametersAndTrailsTheirGradient)
{
    Owned line(ClassID(LineRenderer));
    // The keys are the stored names, which can differ from the C++ members: "m_StartColor" fills
    // startColor, while startWidth has the same name in both. Points are written as x, y, z in
    // order.
    ASSERT_TRUE(ComposeInto(*line.object, json::parse(R"({"m_Positions": [[0, 0, 0], [0, 0, 1], [2, 3, 4]],
        "m_Parameters": {"startWidth": 0.25, "endWidth": 2, "m_StartColor": [255, 0, 0, 255],
                         "m_EndColor": [0, 0, 255, 128]},
        "m_UseWorldSpace": false})")))
        << error << " at " << path;
    const LineRenderer& l = line.As<LineRenderer>();
    ASSERT_EQ(l.GetVertexCount(), 3);
    EXPECT_EQ(l.GetPosition(1), Vector3f(0, 0, 1));
    EXPECT_EQ(l.GetPosition(2), Vector3f(2, 3, 4));
    EXPECT_EQ(l.GetParameters().startWidth, 0.25f);
    EXPECT_EQ(l.GetParameters().endWidth, 2.0f);
    EXPECT_EQ(l.GetParameters().startColor, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(l.GetParameters().endColor, ColorRGBA32(0, 0, 255, 128));
    EXPECT_FALSE(l.GetUseWorldSpace());

    Owned trail(ClassID(TrailRenderer));
    // The gradient is a record inside the trail, so its colours are given one level down. Naming
    // colours 0 and 4 leaves those between them at the fresh opaque white.
    ASSERT_TRUE(ComposeInto(*trail.object, json::parse(R"({"m_Time": 2, "m_StartWidth": 0.5,
        "m_Colors": {"m_Color[0]": [0, 255, 0, 255], "m_Color[4]": [1, 2, 3, 0]}})")))
        << error << " at " << path;
    const TrailRenderer& t = trail.As<TrailRenderer>();
    EXPECT_EQ(t.GetTime(), 2.0f);
    EXPECT_EQ(t.GetStartWidth(), 0.5f);
    EXPECT_EQ(t.GetColors().colors[0], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(t.GetColors().colors[4], ColorRGBA32(1, 2, 3, 0));
    EXPECT_EQ(t.GetColors().colors[1], ColorRGBA32(255, 255, 255, 255)) << "kept from the fresh trail";
}
