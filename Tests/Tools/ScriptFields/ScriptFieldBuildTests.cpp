// The data builder writes a behaviour's script fields, given by name beside its own fields,
// after the behaviour's own stored fields, checked against the script's type tree; the
// script runtime runs inside this test program, started by the builder.
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
// One managed folder for the whole process: the runtime loads one set of assemblies.
const std::string& ManagedFolder()
{
    // A static initialised by a lambda: the folder is filled on the first call and later calls
    // return the same path. Builds in several tests therefore see the same assemblies.
    static const std::string folder = [] {
        // The process ID keeps test programs that run at the same time out of each other's folder.
        const fs::path path = fs::temp_directory_path() / ("tolvu-builder-fields-" + std::to_string(getpid()));
        fs::create_directories(path);
        // Registered before the copies, so a copy that throws still leaves the folder marked for
        // removal.
        RemoveAtExit(path.string());
        for (const char* name : {"TolvuEngine.dll", "mscorlib.dll"})
            fs::copy_file(fs::path(TOLVU_MANAGED_DIR) / name, path / name, fs::copy_options::overwrite_existing);
        // The test's script assembly takes the name that the script's m_AssemblyName and the
        // manager's list use; under another name the builder could not match them. Overwriting
        // lets a folder left behind under the same process ID be used again.
        fs::copy_file(TOLVU_BUILDER_FIELDS_SCRIPTS, path / "Assembly-CSharp.dll", fs::copy_options::overwrite_existing);
        return path.string();
    }();
    return folder;
}

// Two game objects, each with a transform and a behaviour of the probe script; "Probe"
// comes first in the level, so its behaviour names one made after it.
struct ProbeContent
{
    // The three JSON members are the parts a test may change, and changes count only if made
    // before WriteTo. Assembly-CSharp.dll has to stay at entry 2: entry 1 is a slot that is never
    // loaded, which is why TolvuEditor.dll can be listed here though ManagedFolder does not copy
    // it.
    json managers = json::parse(R"({"objects": [{"class": "MonoManager",
        "fields": {"m_AssemblyNames": ["TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"]}}]})");
    // Holds the behaviour's own fields; tests add script fields to this same object, since a
    // source gives both side by side.
    json probeFields = json::parse(R"({"m_GameObject": {"ref": "Probe"}, "m_Script": {"ref": "Probe Script"}})");
    json script = json::parse(R"({"m_Name": "BuilderFieldsProbe", "m_ClassName": "BuilderFieldsProbe",
        "m_Namespace": "", "m_AssemblyName": "Assembly-CSharp.dll"})");

    void WriteTo(const std::string& folder) const
    {
        // Probe/Behaviour and the script have no fields in this text. They are filled in below
        // from the members, while Other/Behaviour is fixed and gives no script field, so it shows
        // what a fresh instance stores.
        json level = json::parse(R"({"objects": [
            {"id": "Probe", "class": "GameObject", "fields": {"m_Name": "Probe", "m_IsActive": 1,
             "m_Component": [[4, {"ref": "Probe/Transform"}], [114, {"ref": "Probe/Behaviour"}]]}},
            {"id": "Probe/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Probe"}}},
            {"id": "Probe/Behaviour", "class": "MonoBehaviour"},
            {"id": "Other", "class": "GameObject", "fields": {"m_Name": "Other", "m_IsActive": 1,
             "m_Component": [[4, {"ref": "Other/Transform"}], [114, {"ref": "Other/Behaviour"}]]}},
            {"id": "Other/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Other"}}},
            {"id": "Other/Behaviour", "class": "MonoBehaviour",
             "fields": {"m_GameObject": {"ref": "Other"}, "m_Script": {"ref": "Probe Script"}}}],
            "assets": [{"id": "Probe Script", "class": "MonoScript"}]})");
        // The indexes follow the order of the text above: object 2 is Probe/Behaviour, after Probe
        // and Probe/Transform, and asset 0 is the script. Adding an object before them means
        // changing the index.
        level["objects"][2]["fields"] = probeFields;
        level["assets"][0]["fields"] = script;
        Write(folder, "Bundle.json", R"({"globalManagers": "GlobalManagers.json", "levels": ["Levels/First.json"]})");
        Write(folder, "GlobalManagers.json", managers.dump());
        Write(folder, "Levels/First.json", level.dump(1));
    }
    static void Write(const std::string& folder, const std::string& name, const std::string& text)
    {
        const fs::path path = fs::path(folder) / name;
        fs::create_directories(path.parent_path());
        // ASSERT_TRUE returns only from this function, which has to be void for it. The calling
        // test records the failure but runs on.
        ASSERT_TRUE(WriteFileBytes(path.string(), text));
    }
};

// An empty managed path stands for a build that is given no managed folder; script fields are then
// refused, as one of the cases below expects.
bool Build(const std::string& content, const std::string& bundle, const std::string& managed)
{
    DataBuildOptions options;
    options.contentFolder = content;
    options.bundleFolder = bundle;
    options.managedFolder = managed;
    return BuildBundleData(options);
}

// The expected stored form, laid out by hand: little-endian words, strings as a count, the
// bytes and padding to a multiple of 4 (every field here starts at such a multiple).
class Bytes
{
public:
    // Each call appends and returns the object itself, so a layout reads as one chain in stored
    // order. Raw copies the value as it lies in memory, which matches the little-endian stored
    // form only on a little-endian machine.
    Bytes& Int(SInt32 value) { return Raw(&value, 4); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& Double(double value) { return Raw(&value, 8); }
    Bytes& Bool(bool value)
    {
        // One byte for the value and three of padding, so the next field starts at a multiple of 4
        // again.
        m_Bytes.push_back(value ? 1 : 0);
        m_Bytes.append(3, '\0');
        return *this;
    }
    Bytes& String(const std::string& text)
    {
        Int(SInt32(text.size()));
        m_Bytes += text;
        // The outer remainder turns a padding of 4 into 0. "hi" takes 4 + 2 + 2 = 8 bytes and
        // "inner" 4 + 5 + 3 = 12, while an empty string is its count alone, 4 bytes.
        m_Bytes.append((4 - text.size() % 4) % 4, '\0');
        return *this;
    }
    const std::string& Get() const { return m_Bytes; }

private:
    Bytes& Raw(const void* data, size_t size)
    {
        m_Bytes.append(static_cast<const char*>(data), size);
        return *this;
    }
    std::string m_Bytes;
};

struct StoredObject
{
    int classID;
    SInt32 localID;
    std::string bytes;
};

// The objects of a built data file in local ID order.
std::vector<StoredObject> ReadObjects(const std::string& path)
{
    // The file is read twice: as plain bytes here, and through SerializedFile for its object
    // table. The table's start and size then cut each object's raw bytes out of the first copy, so
    // nothing is decoded and the layout can be compared byte for byte. The checks are EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    std::string file;
    EXPECT_TRUE(ReadFileBytes(path, file)) << path;
    SerializedFile reader;
    EXPECT_TRUE(reader.InitializeRead(path, ResourceImageGroup(), 4096, 4, kNoTransferOptions)) << path;
    std::vector<StoredObject> objects;
    for (const ObjectInfo& info : reader.GetObjectTable())
        objects.push_back({info.classID, info.localID, file.substr(size_t(info.byteStart), size_t(info.byteSize))});
    return objects;
}

// Joins the logged messages, one to a line, to be shown when an assertion fails.
std::string Messages(const LogCapture& log)
{
    std::string text;
    for (const LogCapture::Entry& entry : log.Entries())
        text += entry.message + "\n";
    return text;
}

class ScriptFieldBuildTest : public ::testing::Test
{
protected:
    // Runs before each test. The registry is cleared first, so that classes registered for the
    // test before are not registered on top of themselves, and the classes are initialised only
    // once all are registered.
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterAllClasses();
        Object::InitializeClasses();
    }
};
} // namespace

TEST_F(ScriptFieldBuildTest, WritesGivenFieldsAndTheFreshInstancesValuesAfterTheBehavioursOwn)
{
    TemporaryFolder content, bundle;
    ProbeContent probe;
    // update merges keys, so m_GameObject and m_Script stay beside the script fields added here.
    // Peer names Other/Behaviour, which comes later in the level, so its local ID has to be known
    // before that object is written.
    probe.probeFields.update(json::parse(R"({"count": 42, "flag": true, "label": "hi", "offset": [1, 2, 3],
        "tint": {"r": 0.5, "g": 0.25, "b": 1, "a": 1}, "target": {"ref": "Probe/Transform"},
        "peer": {"ref": "Other/Behaviour"}, "steps": [5, 6], "names": ["ab"], "inner": {"s": "x"}})"));
    probe.WriteTo(content.Path());
    LogCapture log;
    ASSERT_TRUE(Build(content.Path(), bundle.Path(), ManagedFolder())) << Messages(log);
    // A build that succeeds must also be silent: a warning fails the test too.
    EXPECT_EQ(log.Count(), 0u) << Messages(log);

    const std::vector<StoredObject> objects = ReadObjects(bundle / "Data/mainData");
    // These point into objects, which therefore has to stay unchanged for the rest of the test.
    std::vector<const StoredObject*> transforms, behaviours;
    for (const StoredObject& object : objects)
    {
        // 4 and 114 are the class numbers that the level's m_Component lists put beside the
        // transform and the behaviour.
        if (object.classID == 4)
            transforms.push_back(&object);
        if (object.classID == 114)
            behaviours.push_back(&object);
    }
    // Scene objects keep their order in the level: Probe's transform and behaviour, then Other's.
    ASSERT_EQ(transforms.size(), 2u);
    ASSERT_EQ(behaviours.size(), 2u);

    // Declaration order of BuilderFieldsProbe; references as (file ID 0, local ID) in the
    // same file; the list and the array as a count and their elements; the nested object's
    // fields in place. Left out by the level: speed, the inner object's a and weight.
    const std::string probeFields = Bytes()
                                        .Int(42)
                                        .Bool(true)
                                        .Float(1.5f)
                                        .String("hi")
                                        .Float(1).Float(2).Float(3)
                                        .Float(0.5f).Float(0.25f).Float(1).Float(1)
                                        .Int(0).Int(transforms[0]->localID)
                                        .Int(0).Int(behaviours[1]->localID)
                                        .Int(2).Int(5).Int(6)
                                        .Int(1).String("ab")
                                        .Int(3).String("x")
                                        .Double(0.5)
                                        .Get();
    // Other's behaviour gives no script field: all are the fresh instance's.
    const std::string otherFields = Bytes()
                                        .Int(7)
                                        .Bool(false)
                                        .Float(1.5f)
                                        .String("fresh")
                                        .Float(9).Float(9).Float(9)
                                        .Float(0).Float(0).Float(0).Float(0)
                                        .Int(0).Int(0)
                                        .Int(0).Int(0)
                                        .Int(0)
                                        .Int(0)
                                        .Int(3).String("inner")
                                        .Double(0.5)
                                        .Get();
    // The two expected tails differ in length: 108 bytes for Probe and 100 for Other. In both, the
    // closing double starts 8 bytes before the end, at 100 and 92; 92 is no multiple of 8, so
    // doubles too are aligned only to 4.
    const std::pair<const StoredObject*, std::string> cases[] = {{behaviours[0], probeFields},
                                                                 {behaviours[1], otherFields}};
    for (const auto& [behaviour, fields] : cases)
    {
        SCOPED_TRACE(behaviour->localID);
        // Strictly greater, because the behaviour's own fields have to take up some bytes as well.
        // It also keeps the unsigned subtraction in the next line from wrapping around.
        ASSERT_GT(behaviour->bytes.size(), fields.size());
        // Compares the tail of the object, so a byte too many after the script fields fails as
        // surely as a wrong value.
        EXPECT_EQ(behaviour->bytes.substr(behaviour->bytes.size() - fields.size()), fields);
        // The behaviour's own fields come first and end with the (empty) name, after the
        // script reference into the shared assets (file ID 1).
        const std::string ownEnd = Bytes().Int(1).Int(2).String("").Get();
        // What is left in front of the script fields. The 12 bytes just before that border are
        // compared: file ID 1, local ID 2 and the zero count of the empty name. With 100 bytes of
        // script fields in a 300 byte object, they would be bytes 188 to 199.
        const size_t ownSize = behaviour->bytes.size() - fields.size();
        ASSERT_GE(ownSize, ownEnd.size());
        EXPECT_EQ(behaviour->bytes.substr(ownSize - ownEnd.size(), ownEnd.size()), ownEnd);
    }
}

// Each broken script field is refused like a broken field of an engine class, naming the
// source, the object and the field; nothing is written.
TEST_F(ScriptFieldBuildTest, RefusesBrokenScriptFieldsAndWritesNothing)
{
    // The closing part shared by the two messages about the assembly list.
    static const char kLayout[] = "the list is the scripting API \"TolvuEngine.dll\", then a slot that is never "
                                  "loaded (\"TolvuEditor.dll\"), then the script assemblies";
    // The start of the messages that blame the behaviour; those about the assembly list name the
    // script asset instead.
    const std::string where = "Levels/First.json: object \"Probe/Behaviour\" (MonoBehaviour)";
    struct Case
    {
        // A case changes the default content through edit and expects exactly this message. With
        // managed false the build gets an empty managed path.
        const char* name;
        std::function<void(ProbeContent&)> edit;
        bool managed;
        std::string message;
    };
    // In these edits the JSON library reads doubled braces around a string and a value as an
    // object, so {{"ref", "Probe"}} is a reference, while {1, 2} is an array of two numbers. Each
    // edit breaks a single thing, so that no other error can be logged first.
    const Case cases[] = {
        {"unknown field", [](ProbeContent& c) { c.probeFields["speeed"] = 2; }, true,
         where + ", field \"speeed\": BuilderFieldsProbe has no field \"speeed\""},
        {"private field that is not stored", [](ProbeContent& c) { c.probeFields["notStored"] = 2; }, true,
         where + ", field \"notStored\": BuilderFieldsProbe has no field \"notStored\""},
        {"string for an int", [](ProbeContent& c) { c.probeFields["count"] = "many"; }, true,
         where + ", field \"count\": expected an integer (int), got a string"},
        {"number for a string", [](ProbeContent& c) { c.probeFields["label"] = 3; }, true,
         where + ", field \"label\": expected a string, got an integer"},
        {"wrong type inside the nested object", [](ProbeContent& c) { c.probeFields["inner"] = {{"a", true}}; },
         true, where + ", field \"inner.a\": expected an integer (int), got true or false"},
        {"vector of two", [](ProbeContent& c) { c.probeFields["offset"] = {1, 2}; }, true,
         where + ", field \"offset\": Vector3f takes 3 values in order (x, y, z), got 2"},
        {"game object for a transform", [](ProbeContent& c) { c.probeFields["target"] = {{"ref", "Probe"}}; }, true,
         where + ", field \"target\": \"Probe\" is a GameObject, which is no Transform"},
        {"transform for a script", [](ProbeContent& c) { c.probeFields["peer"] = {{"ref", "Other/Transform"}}; },
         true, where + ", field \"peer\": \"Other/Transform\" is a Transform, which is no BuilderFieldsProbe"},
        {"no such script class",
         [](ProbeContent& c) {
             c.probeFields["count"] = 1;
             // Only the class name changes. The script asset keeps its m_Name, which is why the
             // message holds both names.
             c.script["m_ClassName"] = "NoSuchProbe";
         },
         true,
         where + ": the script \"BuilderFieldsProbe\" names the class \"NoSuchProbe\", which the assembly "
                 "\"Assembly-CSharp.dll\" of the managed folder does not have"},
        // The script assemblies start at entry 2: the list's layout is named, not a missing class.
        {"script assembly in the slot that is never loaded",
         [](ProbeContent& c) {
             // Leaving out TolvuEditor.dll moves Assembly-CSharp.dll from entry 2 to entry 1.
             c.managers["objects"][0]["fields"]["m_AssemblyNames"] = {"TolvuEngine.dll", "Assembly-CSharp.dll"};
         },
         true,
         "Levels/First.json: object \"Probe Script\" (MonoScript), field \"m_AssemblyName\": "
         "\"Assembly-CSharp.dll\" is entry 1 of GlobalManagers.json: objects[0] (MonoManager)'s "
         "\"m_AssemblyNames\", the slot that is never loaded: " + std::string(kLayout)},
        {"script assembly not in the list",
         [](ProbeContent& c) { c.script["m_AssemblyName"] = "Assembly-Other.dll"; }, true,
         "Levels/First.json: object \"Probe Script\" (MonoScript), field \"m_AssemblyName\": "
         "\"Assembly-Other.dll\" is not listed in GlobalManagers.json: objects[0] (MonoManager)'s "
         "\"m_AssemblyNames\": " + std::string(kLayout)},
        {"abstract script class", [](ProbeContent& c) { c.script["m_ClassName"] = "BuilderFieldsAbstract"; }, true,
         where + ": the script class \"BuilderFieldsAbstract\" is abstract"},
        {"script fields without the managed folder", [](ProbeContent& c) { c.probeFields["count"] = 1; }, false,
         where + ": the fields \"count\" are not MonoBehaviour's own: script fields are checked against the "
                 "script's assemblies, which the build is not given (--managed)"},
        {"script fields without a script",
         [](ProbeContent& c) {
             // Without m_Script there is no type tree to look in, so count can only be tried as a
             // field of MonoBehaviour itself.
             c.probeFields.erase("m_Script");
             c.probeFields["count"] = 1;
         },
         true,
         where + ": MonoBehaviour has no field \"count\", and without a script (\"m_Script\") there are no script "
                 "fields"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Fresh folders and content for each case, so that no edit or output carries over to the
        // next.
        TemporaryFolder content, bundle;
        ProbeContent probe;
        test.edit(probe);
        probe.WriteTo(content.Path());
        LogCapture log;
        EXPECT_FALSE(Build(content.Path(), bundle.Path(), test.managed ? ManagedFolder() : std::string()));
        ASSERT_GE(log.Count(), 1u);
        // The first entry has to be the cause, word for word; more messages may follow it.
        EXPECT_EQ(log.Entries()[0].message, test.message) << Messages(log);
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        // True only for a folder with no entries, so even an empty subfolder left in the bundle
        // would fail.
        EXPECT_TRUE(fs::is_empty(bundle.Path())) << "something was written";
    }
}

// The same sources give the same bytes, build after build (the runtime stays loaded).
TEST_F(ScriptFieldBuildTest, BuildingTwiceGivesTheSameBytes)
{
    TemporaryFolder content, first, second;
    ProbeContent probe;
    // Lists, strings and a reference to a later object are the parts whose sizes and IDs the
    // builder has to work out, so they are the ones given here.
    probe.probeFields.update(json::parse(R"({"label": "again", "names": ["p", "q"], "peer": {"ref": "Other/Behaviour"}})"));
    probe.WriteTo(content.Path());
    ASSERT_TRUE(Build(content.Path(), first.Path(), ManagedFolder()));
    // The second build runs in the same process but into another folder, so neither state left by
    // the first nor the output path may reach the bytes.
    ASSERT_TRUE(Build(content.Path(), second.Path(), ManagedFolder()));
    std::string a, b;
    ASSERT_TRUE(ReadFileBytes(first / "Data/mainData", a));
    ASSERT_TRUE(ReadFileBytes(second / "Data/mainData", b));
    EXPECT_EQ(a, b);
}
