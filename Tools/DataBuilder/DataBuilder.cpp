/*
 * Builds a bundle's data folder from JSON sources: it checks the sources, plans a file and local
 * ID for the objects, makes them as live engine objects, fills them through their type trees and
 * writes serialized files. Builder::Run drives these stages in order, and each needs the one
 * before: plans point into the parsed JSON, objects need a planned place, and references need
 * their targets to exist. ObjectPlan is the record that passes through the stages. Refuse reports
 * a fault and sets m_Failed, so a stage can report several faults before Run stops. Output gathers
 * in a staging folder that takes its final name last.
 */
#include "Tools/DataBuilder/DataBuilder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Tools/DataBuilder/BundleFileTable.h"
#include "Tools/DataBuilder/FontSource.h"
#include "Tools/DataBuilder/FragmentSource.h"
#include "Tools/DataBuilder/ScriptFieldSource.h"
#include "Tools/DataBuilder/StoredFormComposer.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/StaticBatchSource.h"
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/TextureSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

using nlohmann::json;
namespace fs = std::filesystem;

const char* const kDefaultResourcesFileName = BundleLayout::kBuiltinResourcesFile;
// Other files' external references name the default resources by this path, while the file itself
// is written under kDefaultResourcesFileName.
const char* const kDefaultResourcesReferencePath = BundleLayout::kBuiltinResourcesPath;
using BundleLayout::LevelFileName;
using BundleLayout::SharedAssetsFileName;

namespace
{
const char* const kManifestName = "Bundle.json";

// The kind decides what a source may hold: only a level takes "assets", fragments and
// "staticBatch", and only the default resources take "localID".
enum SourceKind
{
    kGlobalManagersSource,
    kLevelSource,
    kDefaultResourcesSource
};

// Plans keep pointers into `root`, so a source must stay at its address and its JSON must not
// change once planning has begun.
struct SourceFile
{
    std::string name;  // as the manifest gives it, for messages
    SourceKind kind;
    // Position in the manifest's "levels", from 0; -1 for the other two kinds.
    int level;
    // A level's "objects" are stored here with their fragments already expanded.
    json root;
    // A level's scene name in the build settings; empty for the default (its data file's).
    std::string sceneName;
    // Per entry of "objects": the fragment source it was written in, empty for its own.
    std::vector<std::string> origins;
};

// One object of the bundle: described in a source, or made by the builder (managers not
// described, the preload data).
struct ObjectPlan
{
    // Null for what the builder adds on its own, such as a manager nobody described; a font's
    // companions keep their font's source.
    const SourceFile* source = nullptr;
    const char* list = "objects";
    // Position in `list`, after fragments are expanded; messages use it when the entry has no ID.
    int index = -1;
    // The fragment source the entry was written in; empty for the source's own.
    std::string origin;
    // The name that references use to find the object through m_ByID.
    std::string id;
    int classID = -1;
    // Borrowed from the source's JSON; null when the entry gives no "fields".
    const json* fields = nullptr;
    // Fields the builder gives (the build settings' levels, the preload data's assets).
    json builderFields;
    // A mesh with its geometry from a file: its fields as composed, and the compression
    // level applied once its plain channels are read.
    std::unique_ptr<MeshGeometry> mesh;
    // The static batch group a level's game object joins; empty for none.
    std::string staticBatch;
    // A font baked from a font file: its companion texture and material.
    std::unique_ptr<FontBake> font;

    // Index into m_Files, set by PlaceObject; a plan left at -1 gets no object.
    int file = -1;
    SInt32 localID = 0;
    // The level whose files hold the object; -1 for the global managers and the default
    // resources, which every level may use.
    int level = -1;
    // A level manager or scene object: lives in a level file and dies with its level.
    bool inScene = false;
    // Made by CreateObjects and destroyed by DestroyObjects; the plan holds the pointer in
    // between.
    Object* object = nullptr;
};

// A file's position in m_Files is also its index in BundleFileTable, because CreateObjects adds
// the files in this order.
struct OutputFile
{
    std::string name;
    std::string referencePath;
    std::vector<ObjectPlan*> objects;
};

// Per class: the type tree and the stored form of a fresh object.
struct ClassTemplate
{
    TypeTreeNode tree;
    std::vector<UInt8> defaults;
};

// A list of a source; an empty one when the source has none.
const json& ListOf(const SourceFile& source, const char* name)
{
    // Static because a reference to it is returned and has to outlive the call.
    static const json kEmpty = json::array();
    auto found = source.root.find(name);
    return found != source.root.end() ? *found : kEmpty;
}

bool IsDerived(int classID, int baseClassID)
{
    return Object::IsDerivedFromClassID(classID, baseClassID);
}

// Builds the document like the library's own parser and notes the first key that an
// object gives twice.
class CheckedDomParser : public nlohmann::detail::json_sax_dom_parser<json>
{
public:
    // `true` lets the library throw on bad text; ParseJson catches the exception and turns it into
    // a message.
    explicit CheckedDomParser(json& out) : json_sax_dom_parser(out, true) {}

    bool start_object(std::size_t count)
    {
        // m_Depth counts the open objects, so a new object's keys go at index m_Depth. Clearing
        // the kept list lets siblings use the same names: in {"a": {"x": 1}, "b": {"x": 2}} both
        // inner objects use list 1, and the second "x" finds it empty.
        if (m_Depth == m_Keys.size())
            m_Keys.emplace_back();
        m_Keys[m_Depth++].clear();
        return json_sax_dom_parser::start_object(count);
    }
    bool end_object()
    {
        --m_Depth;
        return json_sax_dom_parser::end_object();
    }
    bool key(json::string_t& name)
    {
        // A key comes only inside an open object, so m_Depth is at least 1. Arrays do not change
        // the depth; an object inside one gets its own list.
        std::vector<std::string>& keys = m_Keys[m_Depth - 1];
        if (std::find(keys.begin(), keys.end(), name) != keys.end())
        {
            // Later repeats do not replace the first, so the message names the one that comes
            // first in the text.
            if (duplicate.empty())
                duplicate = name;
        }
        else
            keys.push_back(name);
        return json_sax_dom_parser::key(name);
    }

    std::string duplicate;

private:
    // The keys of each open object, by depth; the vectors are kept for reuse.
    std::vector<std::vector<std::string>> m_Keys;
    // Number of objects open at this point of the text, arrays not counted.
    size_t m_Depth = 0;
};

// Parses JSON text, refusing an object that gives one key twice. Comments ("//" to the end of
// the line, "/* */") are skipped, so that a source can say why it is as it is.
bool ParseJson(const std::string& text, json& out, std::string& error)
{
    // The library by itself would keep the last value of a repeated key and say nothing, so the
    // text goes through a parser that takes note of it.
    CheckedDomParser parser(out);
    try
    {
        // The two flags make text after the document an error and let comments pass.
        json::sax_parse(text, &parser, json::input_format_t::json, true, true);
    }
    catch (const json::parse_error& e)
    {
        // The library's text starts with its own tag in brackets.
        std::string what = e.what();
        // Cuts "[json.exception.parse_error.101] parse error at ..." to "parse error at ..."; a
        // text without the closing mark is kept whole.
        size_t close = what.find("] ");
        error = close != std::string::npos ? what.substr(close + 2) : what;
        return false;
    }
    if (!parser.duplicate.empty())
    {
        error = Format("the key \"%s\" is given twice in one object", parser.duplicate.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const fs::path& path, std::string& text)
{
    // An empty file is no failure: inserting nothing marks only `buffer` as failed, and the result
    // looks at `in`.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// Gives true only when the write, the flush, the sync and the close have all succeeded, so a full
// disk is noticed here and not when the player loads the file.
bool WriteWholeFile(const fs::path& path, const std::vector<UInt8>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The steps below call first and test `ok` after, so the file is closed even when an earlier
    // step failed. An empty vector skips fwrite, as its data pointer may be null.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    // Needs the fflush before it: that hands the C library's buffer to the system, and fsync then
    // brings the system's copy to the disk.
    ok = fsync(fileno(file)) == 0 && ok;
    return std::fclose(file) == 0 && ok;
}

// One instance makes one bundle: the stages append to the lists below and nothing empties them for
// a second Run. As the composer's DescribedObjectLookup it also answers the references met while
// an object is composed.
class Builder : public DescribedObjectLookup
{
public:
    explicit Builder(const DataBuildOptions& options)
        : m_Options(options), m_Composer(*this), m_Scripts(options.managedFolder)
    {
    }
    // The body runs before the members are destroyed, so the objects go while m_Table is still the
    // persistent-object provider.
    ~Builder() override { DestroyObjects(); }

    bool Run();

    bool FindDescribedObject(const std::string& id, int& instanceID, int& classID, std::string& refusal) override;

private:
    bool LoadSources();
    bool LoadSource(const std::string& name, SourceKind kind, int level);
    // Reads and parses a source of the content folder; false with the reason.
    bool ReadSource(const std::string& name, json& root, std::string& error) const;
    // The levels' scene names: a named level's, or its data file's; names equal but for
    // case are refused.
    bool CheckSceneNames();
    bool PlanObjects();
    bool PlanGlobalManagers();
    bool PlanLevel(int level);
    bool PlanDefaultResources();
    bool ReadEntry(const SourceFile& source, const char* list, int index, const json& entry, ObjectPlan& plan);
    ObjectPlan* AddPlan(ObjectPlan plan);
    // The atlas texture and material of a baked font, planned beside it.
    std::vector<ObjectPlan*> AddFontCompanions(const ObjectPlan& font);
    void PlaceObject(ObjectPlan* plan, int file, SInt32 localID);
    bool CreateObjects();
    ClassTemplate& TemplateOf(ObjectPlan& plan);
    bool ComposeObjects();
    bool ComposeObject(ObjectPlan& plan);
    bool ComposeStored(ObjectPlan& plan, const TypeTreeNode& tree, const std::vector<UInt8>& defaults,
                       const json* fields);
    bool ComposeBehaviours();
    // Refuses composed objects that the player would have to repair or drop when loading.
    bool CheckConsistency();
    void CheckScriptAssemblies();
    void ListScripts();
    void PlanPreloadAssets();
    bool BuildStaticBatches();
    bool WriteData(const fs::path& staging);
    bool MoveIntoPlace(const fs::path& staging, const fs::path& data);
    void DestroyObjects();

    // Only reports and marks the failure; the caller decides whether to leave or go on looking for
    // more faults. m_Failed is not cleared again, so `return !m_Failed` also covers faults met in
    // nested calls.
    void Refuse(const std::string& message)
    {
        ErrorString(message);
        m_Failed = true;
    }
    std::string Describe(const ObjectPlan& plan) const;

    // Held by reference, so the caller's options must outlive the builder.
    const DataBuildOptions& m_Options;
    // Made with the builder, so the table is the provider before the first object exists. It holds
    // the place of each object that CreateObjects makes through it.
    std::unique_ptr<BundleFileTable> m_Table = std::make_unique<BundleFileTable>();
    StoredFormComposer m_Composer;
    ScriptFieldSource m_Scripts;
    bool m_Failed = false;

    // Owns the sources. The unique_ptr keeps each at its address while the vector grows, which
    // m_Levels and the plans' pointers depend on.
    std::vector<std::unique_ptr<SourceFile>> m_Sources;
    const SourceFile* m_GlobalManagers = nullptr;
    // Indexed by level number. A level that fails to load ends the build before planning, so there
    // are no gaps.
    std::vector<const SourceFile*> m_Levels;
    const SourceFile* m_DefaultResources = nullptr;

    // All level files, then all shared assets files, then the default resources.
    std::vector<OutputFile> m_Files;
    std::vector<int> m_LevelFiles;
    std::vector<int> m_SharedFiles;
    int m_DefaultResourcesFile = -1;

    // Owns the plans in the order they were added. The other lists and maps hold plain pointers to
    // them, which stay valid as this vector grows.
    std::vector<std::unique_ptr<ObjectPlan>> m_Plans;
    // An ID leads to the first plan that took it; AddPlan refuses a second.
    std::unordered_map<std::string, ObjectPlan*> m_ByID;
    std::vector<ObjectPlan*> m_PreloadData;  // by level
    // Their "levels" field is filled by ComposeObjects just before they are composed.
    std::vector<ObjectPlan*> m_BuildSettings;
    // By class ID. Behaviours with a script instance do not use these, since their tree also
    // depends on the script.
    std::unordered_map<int, std::unique_ptr<ClassTemplate>> m_Templates;

    // References found while composing: from each object to the described objects it names.
    ObjectPlan* m_Composing = nullptr;
    // Filled by FindDescribedObject, with repeats when an object names the same target twice, and
    // walked by PlanPreloadAssets.
    std::unordered_map<const ObjectPlan*, std::vector<ObjectPlan*>> m_References;

    // Per level and group, in the order the groups first appear: the combined mesh, made
    // in the level's shared assets, and the game objects combined into it.
    struct StaticBatchGroup
    {
        std::string name;
        int level;
        ObjectPlan* mesh;
        std::vector<ObjectPlan*> members;
    };
    std::vector<StaticBatchGroup> m_StaticBatches;
};

// A source's name for messages, with the fragment its entry was written in.
std::string SourceLabel(const SourceFile& source, const std::string& origin)
{
    return origin.empty() ? source.name : Format("%s (from %s)", source.name.c_str(), origin.c_str());
}

// Names a plan by the best it has: `main.json: object "door" (GameObject)` with an ID, `main.json:
// objects[3] (GameObject)` without one. A plan without a source is named by its file, so it has to
// be placed before it is described.
std::string Builder::Describe(const ObjectPlan& plan) const
{
    const std::string& className = Object::ClassIDToString(plan.classID);
    if (plan.source == nullptr)
        return Format("%s: %s", m_Files[size_t(plan.file)].name.c_str(), className.c_str());
    const std::string source = SourceLabel(*plan.source, plan.origin);
    if (!plan.id.empty())
        return Format("%s: object \"%s\" (%s)", source.c_str(), plan.id.c_str(), className.c_str());
    return Format("%s: %s[%d] (%s)", source.c_str(), plan.list, plan.index, className.c_str());
}

// Nothing touches the bundle folder until all objects are composed, so a fault in the sources
// leaves an existing data folder as it was.
bool Builder::Run()
{
    if (!LoadSources() || !PlanObjects() || !CreateObjects() || !ComposeObjects())
        return false;

    fs::path bundle(m_Options.bundleFolder);
    std::error_code error;
    fs::create_directories(bundle, error);
    // Tests the outcome and not `error`: what matters is that a folder is there, whether it was
    // just made or existed before.
    if (!fs::is_directory(bundle))
    {
        Refuse(Format("Could not make the bundle folder \"%s\"", bundle.c_str()));
        return false;
    }
    // The staging folder lies beside the final one because rename works only within one file
    // system.
    std::string pattern = (bundle / ".Data.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        Refuse(Format("Could not make a temporary folder in \"%s\": %s", bundle.c_str(), std::strerror(errno)));
        return false;
    }
    fs::path staging(pattern);
    // mkdtemp makes the folder private; the data folder is as readable as any other.
    fs::permissions(staging, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, error);
    bool ok = WriteData(staging) && MoveIntoPlace(staging, bundle / "Data");
    // MoveIntoPlace deals with the staging folder when it succeeds; after a failure what was
    // written so far is removed here.
    if (!ok)
        fs::remove_all(staging, error);
    return ok;
}

// --- Sources ---------------------------------------------------------------------------

bool Builder::ReadSource(const std::string& name, json& root, std::string& error) const
{
    std::string text;
    fs::path path = fs::path(m_Options.contentFolder) / name;
    if (!ReadWholeFile(path, text))
    {
        // LoadSource looks for "cannot be read" at the start of this text to tell an unreadable
        // file from bad JSON, so the words must change in both places together.
        error = Format("cannot be read (%s)", path.c_str());
        return false;
    }
    return ParseJson(text, root, error);
}

// Reads a source, checks its top-level keys, expands a level's fragments and files the source
// under its kind. It joins m_Sources only after everything has passed, so right after a success
// LoadSources finds it as m_Sources.back().
bool Builder::LoadSource(const std::string& name, SourceKind kind, int level)
{
    auto source = std::make_unique<SourceFile>();
    source->name = name;
    source->kind = kind;
    source->level = level;
    std::string error;
    if (!ReadSource(name, source->root, error))
    {
        // rfind from position 0 tests for a prefix. An unreadable file gives "a.json: the source
        // cannot be read (...)", any other fault "a.json: parse error ...".
        Refuse(error.rfind("cannot be read", 0) == 0 ? Format("%s: the source %s", name.c_str(), error.c_str())
                                                     : Format("%s: %s", name.c_str(), error.c_str()));
        return false;
    }
    const json& root = source->root;
    if (!root.is_object())
    {
        Refuse(Format("%s: the source must be an object with \"objects\"", name.c_str()));
        return false;
    }
    for (auto it = root.begin(); it != root.end(); ++it)
    {
        // For the other two kinds "assets" is an unknown key, since they have no shared assets
        // file to put them in.
        bool known = it.key() == "objects" || (it.key() == "assets" && kind == kLevelSource);
        if (!known)
        {
            Refuse(Format("%s: unknown key \"%s\"%s", name.c_str(), it.key().c_str(),
                          kind == kLevelSource ? " (a level has \"objects\" and \"assets\")" : " (expected \"objects\")"));
            return false;
        }
        if (!it.value().is_array())
        {
            Refuse(Format("%s: \"%s\" must be an array of objects", name.c_str(), it.key().c_str()));
            return false;
        }
    }
    // A level's objects may insert fragments: they are expanded in place before anything
    // reads the list.
    if (kind == kLevelSource && root.contains("objects"))
    {
        ExpandedObjects expanded;
        // Lets ExpandFragments read further sources through the same checks as a level's own text,
        // repeated keys included.
        auto load = [this](const std::string& fragment, json& fragmentRoot, std::string& reason) {
            if (ReadSource(fragment, fragmentRoot, reason))
                return true;
            // Leaves "cannot be read (...)" as it is and puts words before a parser's message, so
            // that either reads on after the fragment's name.
            if (reason.rfind("cannot be read", 0) != 0)
                reason = "is not valid JSON: " + reason;
            return false;
        };
        if (!ExpandFragments(root["objects"], name, load, expanded, error))
        {
            Refuse(error);
            return false;
        }
        // `root` refers to this same JSON, so the list is replaced only after the expansion has
        // finished reading it.
        source->root["objects"] = std::move(expanded.objects);
        // origins[i] belongs to the expanded objects[i]; ReadEntry looks it up by that index.
        source->origins = std::move(expanded.origins);
    }
    // Taken before the move, which passes on the ownership but leaves the source at its address.
    const SourceFile* loaded = source.get();
    m_Sources.push_back(std::move(source));
    if (kind == kGlobalManagersSource)
        m_GlobalManagers = loaded;
    else if (kind == kLevelSource)
        m_Levels.push_back(loaded);
    else
        m_DefaultResources = loaded;
    return true;
}

// Checks the whole manifest first and leaves at the first fault in it. After that it tries all the
// named sources even when one fails, so that a single run reports the faults of each.
bool Builder::LoadSources()
{
    std::string text, error;
    json manifest;
    fs::path path = fs::path(m_Options.contentFolder) / kManifestName;
    if (!ReadWholeFile(path, text))
    {
        Refuse(Format("%s: the bundle description cannot be read (%s)", kManifestName, path.c_str()));
        return false;
    }
    if (!ParseJson(text, manifest, error))
    {
        Refuse(Format("%s: %s", kManifestName, error.c_str()));
        return false;
    }
    if (!manifest.is_object())
    {
        Refuse(Format("%s: the bundle description must be an object", kManifestName));
        return false;
    }
    for (auto it = manifest.begin(); it != manifest.end(); ++it)
    {
        const std::string& key = it.key();
        if (key != "globalManagers" && key != "levels" && key != "defaultResources")
        {
            Refuse(Format("%s: unknown key \"%s\"", kManifestName, key.c_str()));
            return false;
        }
        // The two keys besides "levels" name one source file each; "levels" has its own checks
        // below.
        if (key != "levels" && !it.value().is_string())
        {
            Refuse(Format("%s: \"%s\" must name a source file", kManifestName, key.c_str()));
            return false;
        }
    }
    auto levels = manifest.find("levels");
    if (levels == manifest.end() || !levels->is_array() || levels->empty())
    {
        Refuse(Format("%s: \"levels\" must list the source of at least one level", kManifestName));
        return false;
    }
    // A level is its source's name, or {"source": name, "name": scene name}.
    std::vector<std::pair<std::string, std::string>> levelSources;
    for (size_t i = 0; i < levels->size(); ++i)
    {
        const json& level = (*levels)[i];
        if (level.is_string())
        {
            levelSources.emplace_back(level.get<std::string>(), std::string());
            continue;
        }
        // With both keys present a size of 2 proves that there is no third. contains() has to come
        // before [], which on a constant object must not be given a missing key.
        bool valid = level.is_object() && level.contains("source") && level["source"].is_string() &&
                     level.contains("name") && level["name"].is_string() && level.size() == 2;
        if (!valid)
        {
            Refuse(Format("%s: levels[%d]: a level names its source file, as a string or as {\"source\": file, "
                          "\"name\": scene name}",
                          kManifestName, int(i)));
            return false;
        }
        const std::string& scene = level["name"].get_ref<const std::string&>();
        // An empty sceneName later means that no name was given, so a name given as "" is refused
        // and not taken for the default.
        if (scene.empty() || scene.find_first_of("/\\.") != std::string::npos)
        {
            Refuse(Format("%s: levels[%d] (\"%s\"): the scene name \"%s\" must be non-empty, without '/', '\\' "
                          "or '.'",
                          kManifestName, int(i), level["source"].get_ref<const std::string&>().c_str(),
                          scene.c_str()));
            return false;
        }
        levelSources.emplace_back(level["source"].get<std::string>(), scene);
    }

    // Each LoadSource below is called before `ok` is looked at, so an earlier failure does not
    // skip it.
    bool ok = true;
    auto managers = manifest.find("globalManagers");
    if (managers != manifest.end())
        ok = LoadSource(managers->get<std::string>(), kGlobalManagersSource, -1) && ok;
    for (size_t i = 0; i < levelSources.size(); ++i)
        if (LoadSource(levelSources[i].first, kLevelSource, int(i)))
            m_Sources.back()->sceneName = levelSources[i].second;
        else
            ok = false;
    // Default names follow from a level's index in m_Levels, and a level that failed to load would
    // shift those after it, so names are compared only when all has loaded so far.
    ok = ok && CheckSceneNames();
    auto resources = manifest.find("defaultResources");
    if (resources != manifest.end())
        ok = LoadSource(resources->get<std::string>(), kDefaultResourcesSource, -1) && ok;
    return ok;
}

// Compares each level with those before it, so the message blames the later one. A level without a
// name counts under its data file's name, and a given name can therefore clash with another
// level's default.
bool Builder::CheckSceneNames()
{
    // The engine finds a scene by its name ignoring case, so no two may differ only in it.
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        const std::string name = m_Levels[i]->sceneName.empty() ? LevelFileName(int(i)) : m_Levels[i]->sceneName;
        for (size_t j = 0; j < i; ++j)
        {
            const std::string other = m_Levels[j]->sceneName.empty() ? LevelFileName(int(j)) : m_Levels[j]->sceneName;
            if (StrICmp(name, other) == 0)
            {
                Refuse(Format("%s: the scene name \"%s\" of \"%s\" is taken by \"%s\" (\"%s\"); scenes are found "
                              "by name ignoring case",
                              kManifestName, name.c_str(), m_Levels[i]->name.c_str(), m_Levels[j]->name.c_str(),
                              other.c_str()));
                return false;
            }
        }
    }
    return true;
}

// --- Layout ----------------------------------------------------------------------------

bool Builder::ReadEntry(const SourceFile& source, const char* list, int index, const json& entry, ObjectPlan& plan)
{
    // Set before anything is checked, because Describe and the messages below name the entry by
    // them.
    plan.source = &source;
    plan.list = list;
    plan.index = index;
    // The origins cover "objects" alone: asset 2 of a level must not take the fragment of object
    // 2. Sources without fragments have no origins, which the size test lets pass.
    if (std::strcmp(list, "objects") == 0 && size_t(index) < source.origins.size())
        plan.origin = source.origins[size_t(index)];
    const std::string label = SourceLabel(source, plan.origin);
    // The object as messages name it, before its class is known.
    auto where = [&] {
        // Looks at plan.id at each call, so messages change from `objects[4]` to `object "door"`
        // as soon as the ID is read.
        return plan.id.empty() ? Format("%s: %s[%d]", label.c_str(), list, index)
                               : Format("%s: object \"%s\"", label.c_str(), plan.id.c_str());
    };
    if (!entry.is_object())
    {
        Refuse(where() + ": an object entry must be an object with \"class\"");
        return false;
    }
    // Read before the other keys are checked, so that their messages can already name the object
    // by its ID.
    auto id = entry.find("id");
    if (id != entry.end())
    {
        if (!id->is_string() || id->get_ref<const std::string&>().empty())
        {
            Refuse(where() + ": \"id\" must be a non-empty string");
            return false;
        }
        plan.id = id->get<std::string>();
    }
    for (auto it = entry.begin(); it != entry.end(); ++it)
    {
        const std::string& key = it.key();
        // Only the place of a key is checked here. Whether "image", "font", "sound" or "geometry"
        // suits the class is not, as the class is read further down.
        bool known = key == "id" || key == "class" || key == "fields" || key == "image" || key == "geometry" ||
                     key == "font" || key == "sound" ||
                     key == "optimize" || key == "recalculateNormals" ||
                     (key == "localID" && source.kind == kDefaultResourcesSource) ||
                     (key == "staticBatch" && source.kind == kLevelSource && std::strcmp(list, "objects") == 0);
        if (!known)
        {
            Refuse(Format("%s: unknown key \"%s\"%s", where().c_str(), key.c_str(),
                          key == "localID" ? " (only default resources give their local IDs; the layout gives the others)"
                                           : ""));
            return false;
        }
    }
    auto className = entry.find("class");
    if (className == entry.end() || !className->is_string())
    {
        Refuse(where() + ": \"class\" must name the object's class");
        return false;
    }
    plan.classID = Object::StringToClassID(className->get<std::string>());
    // -1 stands for a name without a class and is not looked up.
    const Object::RTTI* rtti = plan.classID != -1 ? Object::FindRTTIByClassID(plan.classID) : nullptr;
    if (rtti == nullptr)
    {
        Refuse(Format("%s: unknown class \"%s\"", where().c_str(), className->get_ref<const std::string&>().c_str()));
        return false;
    }
    if (rtti->isAbstract || rtti->factory == nullptr)
    {
        Refuse(Format("%s: the class \"%s\" is abstract", where().c_str(), rtti->className.c_str()));
        return false;
    }
    // PlanLevel adds one to each level at a fixed place and PlanPreloadAssets fills it, so a
    // described one would be a second.
    if (plan.classID == ClassID(PreloadData))
    {
        Refuse(where() + ": the preload data is made by the builder");
        return false;
    }
    auto staticBatch = entry.find("staticBatch");
    if (staticBatch != entry.end())
    {
        if (!staticBatch->is_string() || staticBatch->get_ref<const std::string&>().empty())
        {
            Refuse(where() + ": \"staticBatch\" must name the group with a non-empty string");
            return false;
        }
        // BuildStaticBatches casts the group's members to GameObject without another check, so
        // this test is what makes the cast right.
        if (plan.classID != ClassID(GameObject))
        {
            Refuse(where() + ": only game objects join a static batch group");
            return false;
        }
        plan.staticBatch = staticBatch->get<std::string>();
    }
    auto fields = entry.find("fields");
    if (fields != entry.end())
    {
        if (!fields->is_object())
        {
            Refuse(where() + ": \"fields\" must be an object of stored field names");
            return false;
        }
        // A pointer into the source's JSON, which m_Sources keeps for the builder's life.
        plan.fields = &*fields;
    }
    auto image = entry.find("image");
    if (image != entry.end())
    {
        std::string field, error;
        // The stored fields made from the image land in builderFields and are merged with the
        // entry's own in ComposeObject. `field` names the field at fault, or is empty when the
        // fault lies in no single field.
        if (!ComposeTextureImage(plan.classID, m_Options.contentFolder, source.name, *image, plan.fields,
                                 plan.builderFields, field, error))
        {
            Refuse(field.empty() ? Format("%s: %s", where().c_str(), error.c_str())
                                 : Format("%s, field \"%s\": %s", where().c_str(), field.c_str(), error.c_str()));
            return false;
        }
    }
    auto font = entry.find("font");
    if (font != entry.end())
    {
        std::string field, error;
        // The bake stays with the plan, since AddFontCompanions and PlanDefaultResources still
        // need its texture, material and local IDs.
        plan.font = std::make_unique<FontBake>();
        if (!BakeFont(plan.classID, plan.id, m_Options.contentFolder, source.name, *font,
                      source.kind == kDefaultResourcesSource, *plan.font, field, error))
        {
            Refuse(field.empty() ? Format("%s: %s", where().c_str(), error.c_str())
                                 : Format("%s, field \"%s\": %s", where().c_str(), field.c_str(), error.c_str()));
            return false;
        }
        // Only the font's own fields become this plan's; those of the texture and the material go
        // to the companion plans.
        plan.builderFields = plan.font->fontFields;
    }
    auto sound = entry.find("sound");
    if (sound != entry.end())
    {
        std::string error;
        if (!ComposeAudioSound(plan.classID, m_Options.contentFolder, source.name, *sound, plan.builderFields, error))
        {
            Refuse(Format("%s: %s", where().c_str(), error.c_str()));
            return false;
        }
    }
    auto geometry = entry.find("geometry");
    MeshBuildSteps steps;
    // Pairs each key with the flag it sets, so both steps go through the same checks. A key that
    // is absent leaves its flag at the default.
    for (auto [key, flag] : {std::pair<const char*, bool*>("recalculateNormals", &steps.recalculateNormals),
                             std::pair<const char*, bool*>("optimize", &steps.optimize)})
    {
        auto step = entry.find(key);
        if (step == entry.end())
            continue;
        if (!step->is_boolean())
        {
            Refuse(Format("%s: \"%s\" must be true or false", where().c_str(), key));
            return false;
        }
        // Refused even when the value is false: without "geometry" there is nothing that the step
        // could apply to.
        if (geometry == entry.end())
        {
            Refuse(Format("%s: \"%s\" applies to a mesh whose geometry comes from a file (\"geometry\")",
                          where().c_str(), key));
            return false;
        }
        *flag = step->get<bool>();
    }
    if (geometry != entry.end())
    {
        std::string field, error;
        plan.mesh = std::make_unique<MeshGeometry>();
        if (!ComposeMeshGeometry(plan.classID, m_Options.contentFolder, source.name, *geometry, plan.fields, steps,
                                 *plan.mesh, field, error))
        {
            Refuse(field.empty() ? Format("%s: %s", where().c_str(), error.c_str())
                                 : Format("%s, field \"%s\": %s", where().c_str(), field.c_str(), error.c_str()));
            return false;
        }
        // Moves out only this part; ComposeObject still reads the fields and the compression level
        // from plan.mesh.
        plan.builderFields = std::move(plan.mesh->builderFields);
    }
    return true;
}

// Adds the texture first and the material second, an order that PlanDefaultResources relies on
// when it gives them their local IDs. The result is empty for a plan without a bake. The
// companions are planned but not placed; that is left to the caller, whose files are numbered in
// different ways.
std::vector<ObjectPlan*> Builder::AddFontCompanions(const ObjectPlan& font)
{
    std::vector<ObjectPlan*> added;
    if (!font.font)
        return added;
    const FontBake& bake = *font.font;
    for (int k = 0; k < 2; ++k)
    {
        ObjectPlan companion;
        companion.source = font.source;
        companion.list = font.list;
        companion.index = font.index;
        // Registered by AddPlan like the ID of any entry, so a clash with a described object is
        // refused.
        companion.id = k == 0 ? bake.textureID : bake.materialID;
        companion.classID = k == 0 ? ClassID(Texture2D) : ClassID(Material);
        companion.builderFields = k == 0 ? bake.textureFields : bake.materialFields;
        // With the font's level and scene mark, the companions can be referenced from the same
        // places as the font.
        companion.level = font.level;
        companion.inScene = font.inScene;
        // `font` may itself live in m_Plans; it stays valid while that vector grows, as the plans
        // are held by unique_ptr.
        added.push_back(AddPlan(std::move(companion)));
    }
    return added;
}

// Takes the plan over and returns an address that lasts as long as the builder. A plan whose ID is
// taken is added all the same, so that callers always get a plan to describe, but the build is
// marked as failed.
ObjectPlan* Builder::AddPlan(ObjectPlan plan)
{
    m_Plans.push_back(std::make_unique<ObjectPlan>(std::move(plan)));
    ObjectPlan* added = m_Plans.back().get();
    if (!added->id.empty())
    {
        // emplace does not overwrite, so the ID stays with its first holder, which the message
        // names.
        auto inserted = m_ByID.emplace(added->id, added);
        if (!inserted.second)
            Refuse(Format("%s: the id \"%s\" is taken by %s", Describe(*added).c_str(), added->id.c_str(),
                          Describe(*inserted.first->second).c_str()));
    }
    return added;
}

// Does not test whether the local ID is free: the callers count upwards or, for the default
// resources, check for clashes first.
void Builder::PlaceObject(ObjectPlan* plan, int file, SInt32 localID)
{
    plan->file = file;
    plan->localID = localID;
    m_Files[size_t(file)].objects.push_back(plan);
}

// Gives each global manager of the context one object, the described one or else a fresh one, and
// places them all in the first level's file. The local ID is the slot plus 1, so slot 0 gets 1 and
// slot 4 gets 5, whatever the order of the entries.
bool Builder::PlanGlobalManagers()
{
    ObjectPlan* slots[kGlobalManagerCount] = {};
    int expected[kGlobalManagerCount];
    // -1 marks a slot whose class name is unknown; it takes no object, and its local ID is left
    // unused.
    for (int i = 0; i < kGlobalManagerCount; ++i)
        expected[i] = Object::StringToClassID(GetManagerContextClassName(i));

    if (m_GlobalManagers != nullptr)
    {
        const json& list = ListOf(*m_GlobalManagers, "objects");
        for (size_t n = 0; n < list.size(); ++n)
        {
            ObjectPlan plan;
            // ReadEntry has already reported the fault; the loop goes on to find those of the
            // other entries.
            if (!ReadEntry(*m_GlobalManagers, "objects", int(n), list[n], plan))
                continue;
            int slot = -1;
            // The first slot whose class the object is derived from takes it, so a class derived
            // from the expected one fits as well.
            for (int i = 0; i < kGlobalManagerCount && slot == -1; ++i)
                if (expected[i] != -1 && IsDerived(plan.classID, expected[i]))
                    slot = i;
            ObjectPlan* added = AddPlan(std::move(plan));
            if (slot == -1)
            {
                Refuse(Describe(*added) + ": not a global manager of the manager context");
                continue;
            }
            if (slots[slot] != nullptr)
            {
                Refuse(Format("%s: a second %s (the first is %s)", Describe(*added).c_str(),
                              GetManagerContextClassName(slot), Describe(*slots[slot]).c_str()));
                continue;
            }
            slots[slot] = added;
        }
    }
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        if (expected[i] == -1)
            continue;
        ObjectPlan* plan = slots[i];
        if (plan == nullptr)
        {
            // Without source and fields it is written with the class's defaults, plus what the
            // builder sets itself.
            ObjectPlan fresh;
            fresh.classID = expected[i];
            plan = AddPlan(std::move(fresh));
        }
        plan->level = -1;
        // The manifest has at least one level, so file 0 of the list exists. PlanLevel keeps these
        // local IDs free in level 0.
        PlaceObject(plan, m_LevelFiles[0], i + 1);
        if (plan->classID == ClassID(BuildSettings))
            m_BuildSettings.push_back(plan);
    }
    return !m_Failed;
}

// Lays out a level's two files: managers and then scene objects in the level file; preload data,
// assets and combined meshes in the shared assets. Local IDs follow the order of placing, so an
// entry inserted in the middle moves the IDs of those after it. Entries with a fault are refused
// and left without a place.
bool Builder::PlanLevel(int level)
{
    const SourceFile& source = *m_Levels[size_t(level)];
    int file = m_LevelFiles[size_t(level)];
    int shared = m_SharedFiles[size_t(level)];

    // Only the part from kGlobalManagerCount up is used here; the slots below belong to
    // PlanGlobalManagers.
    ObjectPlan* slots[kManagerCount] = {};
    int expected[kManagerCount];
    for (int i = kGlobalManagerCount; i < kManagerCount; ++i)
        expected[i] = Object::StringToClassID(GetManagerContextClassName(i));

    std::vector<ObjectPlan*> scene;
    const json& objects = ListOf(source, "objects");
    for (size_t n = 0; n < objects.size(); ++n)
    {
        ObjectPlan plan;
        if (!ReadEntry(source, "objects", int(n), objects[n], plan))
            continue;
        // Both are set before AddFontCompanions copies them and before FindDescribedObject decides
        // by them who may name the object.
        plan.level = level;
        plan.inScene = true;
        ObjectPlan* added = AddPlan(std::move(plan));
        if (IsDerived(added->classID, ClassID(GlobalGameManager)))
        {
            Refuse(Describe(*added) + ": global managers belong in the global managers' source");
            continue;
        }
        if (!IsDerived(added->classID, ClassID(LevelGameManager)))
        {
            // Scene objects wait in this list because their local IDs follow the managers', whose
            // number is known only at the end. A font's companions come right after it.
            scene.push_back(added);
            for (ObjectPlan* companion : AddFontCompanions(*added))
                scene.push_back(companion);
            continue;
        }
        int slot = -1;
        for (int i = kGlobalManagerCount; i < kManagerCount && slot == -1; ++i)
            if (expected[i] != -1 && IsDerived(added->classID, expected[i]))
                slot = i;
        if (slot == -1)
            Refuse(Describe(*added) + ": not a level manager of the manager context");
        else if (slots[slot] != nullptr)
            Refuse(Format("%s: a second %s (the first is %s)", Describe(*added).c_str(),
                          GetManagerContextClassName(slot), Describe(*slots[slot]).c_str()));
        else
            slots[slot] = added;
    }

    // Level managers first, in context order, so that loading takes them as the level's
    // managers; then the scene objects.
    SInt32 localID = level == 0 ? kGlobalManagerCount : 0;
    // In level 0 the count starts behind the IDs reserved for the global managers: were there 10
    // slots, the first level manager would get 11, and in any other level 1. Slots of an unknown
    // class leave no gap here, unlike among the global managers.
    for (int i = kGlobalManagerCount; i < kManagerCount; ++i)
    {
        if (expected[i] == -1)
            continue;
        ObjectPlan* plan = slots[i];
        if (plan == nullptr)
        {
            ObjectPlan fresh;
            fresh.classID = expected[i];
            fresh.level = level;
            fresh.inScene = true;
            plan = AddPlan(std::move(fresh));
        }
        PlaceObject(plan, file, ++localID);
    }
    for (ObjectPlan* plan : scene)
        PlaceObject(plan, file, ++localID);

    // The shared assets: the preload data at local ID 1, then the assets.
    ObjectPlan preload;
    // Planned without fields, since its list is known only after the other objects have been
    // composed.
    preload.classID = ClassID(PreloadData);
    preload.level = level;
    ObjectPlan* preloadPlan = AddPlan(std::move(preload));
    PlaceObject(preloadPlan, shared, 1);
    // PlanLevel runs for level 0, 1 and so on, so the position in m_PreloadData is the level
    // number.
    m_PreloadData.push_back(preloadPlan);

    const json& assets = ListOf(source, "assets");
    // Counts from the preload data's 1, and each use raises it first: a font as the first asset
    // gets 2, its texture 3, its material 4, and the next asset 5.
    SInt32 assetID = 1;
    for (size_t n = 0; n < assets.size(); ++n)
    {
        ObjectPlan plan;
        if (!ReadEntry(source, "assets", int(n), assets[n], plan))
            continue;
        // inScene stays false, so objects of other levels may name the asset too;
        // PlanPreloadAssets then lists it for them.
        plan.level = level;
        ObjectPlan* added = AddPlan(std::move(plan));
        if (IsDerived(added->classID, ClassID(GameManager)))
        {
            Refuse(Describe(*added) + ": managers belong in \"objects\"");
            continue;
        }
        // A game object among the assets is a prefab, with its components there too. Stored
        // active it would act in the scene whenever it is loaded; its clones are active anyway.
        if (IsDerived(added->classID, ClassID(GameObject)) && added->fields != nullptr)
        {
            auto active = added->fields->find("m_IsActive");
            // Refuses only a given value other than 0 and false; an entry that leaves the field
            // out passes.
            if (active != added->fields->end() && *active != json(0) && *active != json(false))
            {
                Refuse(Describe(*added) + ": a prefab is stored inactive (\"m_IsActive\": 0); its clones are active");
                continue;
            }
        }
        PlaceObject(added, shared, ++assetID);
        for (ObjectPlan* companion : AddFontCompanions(*added))
            PlaceObject(companion, shared, ++assetID);
    }

    // Each static batch group's combined mesh follows the assets.
    for (ObjectPlan* plan : scene)
    {
        // Runs after the asset loop, so adding a group to the scene does not move the assets'
        // local IDs.
        if (plan->staticBatch.empty())
            continue;
        // The list spans all levels, so the level is compared as well: groups of one name in two
        // levels stay two meshes.
        auto group = std::find_if(m_StaticBatches.begin(), m_StaticBatches.end(), [&](const StaticBatchGroup& g) {
            return g.level == level && g.name == plan->staticBatch;
        });
        if (group == m_StaticBatches.end())
        {
            // Has no ID, so no entry can refer to it; BuildStaticBatches fills it later.
            ObjectPlan mesh;
            mesh.classID = ClassID(Mesh);
            mesh.level = level;
            ObjectPlan* meshPlan = AddPlan(std::move(mesh));
            PlaceObject(meshPlan, shared, ++assetID);
            m_StaticBatches.push_back({plan->staticBatch, level, meshPlan, {}});
            // push_back may have moved the list, which ends the old iterator, so a new one is
            // taken for the line below.
            group = m_StaticBatches.end() - 1;
        }
        group->members.push_back(plan);
    }
    return !m_Failed;
}

bool Builder::PlanDefaultResources()
{
    if (m_DefaultResources == nullptr)
        return true;
    // Finds clashes of local IDs and, being sorted, lets the objects be placed in ascending order
    // at the end, whatever their order in the source.
    std::map<SInt32, ObjectPlan*> taken;
    const json& list = ListOf(*m_DefaultResources, "objects");
    for (size_t n = 0; n < list.size(); ++n)
    {
        ObjectPlan plan;
        if (!ReadEntry(*m_DefaultResources, "objects", int(n), list[n], plan))
            continue;
        // ReadEntry only lets the key through; its value is checked here.
        auto localID = list[n].find("localID");
        ObjectPlan* added = AddPlan(std::move(plan));
        if (IsDerived(added->classID, ClassID(GameManager)))
        {
            Refuse(Describe(*added) + ": managers belong in the global managers' or a level's source");
            continue;
        }
        // The range is tested in 64 bits before the value is narrowed: 2147483648 is refused here
        // and does not turn into a negative ID.
        if (localID == list[n].end() || !localID->is_number_integer() || localID->get<SInt64>() <= 0 ||
            localID->get<SInt64>() > std::numeric_limits<SInt32>::max())
        {
            Refuse(Describe(*added) + ": a default resource gives its \"localID\" (a positive integer)");
            continue;
        }
        SInt32 id = SInt32(localID->get<SInt64>());
        auto inserted = taken.emplace(id, added);
        if (!inserted.second)
        {
            Refuse(Format("%s: the local ID %d is taken by %s", Describe(*added).c_str(), id,
                          Describe(*inserted.first->second).c_str()));
            continue;
        }
        std::vector<ObjectPlan*> companions = AddFontCompanions(*added);
        for (size_t k = 0; k < companions.size(); ++k)
        {
            // Companion 0 is the texture and 1 the material, as AddFontCompanions returns them.
            // Their IDs come from the bake and can clash with a described object's like any other.
            const SInt32 companionID = SInt32(k == 0 ? added->font->textureLocalID : added->font->materialLocalID);
            auto placed = taken.emplace(companionID, companions[k]);
            if (!placed.second)
                Refuse(Format("%s: the local ID %d is taken by %s", Describe(*companions[k]).c_str(), companionID,
                              Describe(*placed.first->second).c_str()));
        }
    }
    for (auto& [id, plan] : taken)
        PlaceObject(plan, m_DefaultResourcesFile, id);
    return !m_Failed;
}

// Fixes the list of files first, since the planning below needs their indexes, and then places the
// objects in them.
bool Builder::PlanObjects()
{
    int levelCount = int(m_Levels.size());
    for (int i = 0; i < levelCount; ++i)
    {
        m_LevelFiles.push_back(int(m_Files.size()));
        m_Files.push_back({LevelFileName(i), LevelFileName(i), {}});
    }
    for (int i = 0; i < levelCount; ++i)
    {
        m_SharedFiles.push_back(int(m_Files.size()));
        m_Files.push_back({SharedAssetsFileName(i), SharedAssetsFileName(i), {}});
    }
    // For n levels the level files are 0 to n-1, the shared assets n to 2n-1 and this one 2n; two
    // levels give 0 and 1, 2 and 3, and 4. The entry exists even without a default resources
    // source, and the file is then written without objects.
    m_DefaultResourcesFile = int(m_Files.size());
    m_Files.push_back({kDefaultResourcesFileName, kDefaultResourcesReferencePath, {}});

    // The results are not looked at here, so that the faults of all sources show in one run;
    // m_Failed holds the outcome.
    PlanGlobalManagers();
    for (int i = 0; i < levelCount; ++i)
        PlanLevel(i);
    PlanDefaultResources();
    return !m_Failed;
}

// --- Objects ---------------------------------------------------------------------------

bool Builder::CreateObjects()
{
    // Added in the order of m_Files, so that plan->file means the same file in the table.
    for (const OutputFile& file : m_Files)
        m_Table->AddFile(file.referencePath);
    // All objects are made before the first is composed, because a reference is turned into its
    // target's instance ID and may name an object planned later.
    for (auto& plan : m_Plans)
    {
        if (plan->file == -1)
            continue;
        // Defaults as the engine makes a new object: made by its class, then reset.
        plan->object = m_Table->CreateObject(plan->classID, plan->file, plan->localID);
        if (plan->object == nullptr)
        {
            Refuse(Describe(*plan) + ": the class cannot be made");
            continue;
        }
        plan->object->Reset();
    }
    return !m_Failed;
}

// The first object of a class that comes here provides the tree and the defaults for all of its
// class. It must still be in its fresh state: asked for after composing, its own values would
// become the defaults of the others.
ClassTemplate& Builder::TemplateOf(ObjectPlan& plan)
{
    std::unique_ptr<ClassTemplate>& entry = m_Templates[plan.classID];
    if (!entry)
    {
        entry = std::make_unique<ClassTemplate>();
        GenerateTypeTree(*plan.object, &entry->tree);
        WriteObjectToVector(*plan.object, &entry->defaults);
    }
    return *entry;
}

// Resolves a reference for the composer. An unknown ID returns false with `refusal` untouched,
// while an object that exists but may not be named from here sets the reason.
bool Builder::FindDescribedObject(const std::string& id, int& instanceID, int& classID, std::string& refusal)
{
    auto found = m_ByID.find(id);
    if (found == m_ByID.end() || found->second->object == nullptr)
        return false;
    ObjectPlan* target = found->second;
    // A scene object is loaded only with its own level.
    if (target->inScene && (m_Composing == nullptr || m_Composing->level != target->level))
    {
        refusal = Format("\"%s\" belongs to the scene of level %d, which is not loaded with this object", id.c_str(),
                         target->level);
        return false;
    }
    instanceID = target->object->GetInstanceID();
    classID = target->classID;
    // Noted for PlanPreloadAssets, which follows these links to find what a level needs from other
    // files.
    if (m_Composing != nullptr)
        m_References[m_Composing].push_back(target);
    return true;
}

// Settles which fields the object gets and composes them over the defaults of its class. A mesh
// with geometry uses the fields composed with it in place of the entry's, the builder's fields are
// added to either, and compression is applied to the live object at the end.
bool Builder::ComposeObject(ObjectPlan& plan)
{
    ClassTemplate& form = TemplateOf(plan);

    const json* fields = plan.mesh ? &plan.mesh->fields : plan.fields;
    json merged;
    if (!plan.builderFields.empty())
    {
        // Works on a copy, so the source's JSON stays as read; without an entry's fields it starts
        // from an empty object.
        merged = fields ? *fields : json::object();
        for (auto it = plan.builderFields.begin(); it != plan.builderFields.end(); ++it)
        {
            // Neither value is given preference: build settings that give their own "levels", for
            // instance, are refused.
            if (merged.contains(it.key()))
            {
                Refuse(Format("%s, field \"%s\": the builder sets this field", Describe(plan).c_str(), it.key().c_str()));
                return false;
            }
            merged[it.key()] = it.value();
        }
        // Points at a local, which is fine as the fields are used only within this call.
        fields = &merged;
    }
    // A compressed clip is composed plain and compressed by its own write: read with the
    // flag set, the composed rotation curves would be taken for the empty plain list.
    json plainClip;
    bool compressClip = false;
    if (plan.classID == ClassID(AnimationClip) && fields && fields->is_object() && fields->contains("m_Compressed"))
    {
        const json& flag = (*fields)["m_Compressed"];
        if (!flag.is_boolean())
        {
            Refuse(Format("%s, field \"m_Compressed\": must be true or false", Describe(plan).c_str()));
            return false;
        }
        compressClip = flag.get<bool>();
        // Another copy without the flag. `fields` may point at the source's JSON, which must keep
        // it.
        plainClip = *fields;
        plainClip.erase("m_Compressed");
        fields = &plainClip;
    }
    if (!ComposeStored(plan, form.tree, form.defaults, fields))
        return false;
    // Set on the live object after it has read its state; the files are later written from that
    // object and not from the composed bytes.
    if (plan.mesh)
        static_cast<Mesh*>(plan.object)->SetMeshCompression(plan.mesh->compression);
    if (compressClip)
        static_cast<AnimationClip*>(plan.object)->SetCompressed(true);
    return true;
}

// Works in two steps: the composer makes stored bytes from the tree, the defaults and the JSON,
// and the object then reads those bytes as it would from a file. `tree` and `defaults` must
// describe this very object's form, or the bytes will not fit its read routine.
bool Builder::ComposeStored(ObjectPlan& plan, const TypeTreeNode& tree, const std::vector<UInt8>& defaults,
                            const json* fields)
{
    // Tells FindDescribedObject who is asking, for the scene rule and for the record of
    // references.
    m_Composing = &plan;
    std::vector<UInt8> stored;
    // A null value stands for an entry without fields, which leaves the object with its defaults.
    static const json kNoFields;
    if (!m_Composer.Compose(tree, defaults, fields ? *fields : kNoFields, stored))
    {
        if (m_Composer.FieldPath().empty())
            Refuse(Format("%s: %s", Describe(plan).c_str(), m_Composer.Error().c_str()));
        else
            Refuse(Format("%s, field \"%s\": %s", Describe(plan).c_str(), m_Composer.FieldPath().c_str(),
                          m_Composer.Error().c_str()));
        return false;
    }

    // The object takes the composed state through its own read routine.
    MemoryCacher cache(stored, true);
    BinaryReadTransfer transfer;
    CacheWrapReader& reader = transfer.GetCachedReader();
    reader.Init(cache, 0, stored.size());
    plan.object->TransferBinaryRead(transfer);
    size_t end = reader.End();
    // The read must use up the bytes exactly. If 40 bytes were composed and the reader ends at 36,
    // the type tree and the read routine disagree, and the later fields could not be relied on.
    if (reader.HasFailed() || end != stored.size())
    {
        Refuse(Describe(plan) + ": the class does not read back the stored form its type tree describes");
        return false;
    }
    return true;
}

// Looks at the live objects and not at the JSON, because links such as game object and component
// are stored at both ends and can be compared only when both have been composed. The preload data
// is still empty at this point. Faults are collected over all plans.
bool Builder::CheckConsistency()
{
    std::unordered_map<int, const ObjectPlan*> byInstanceID;
    for (const auto& plan : m_Plans)
        if (plan->object != nullptr)
            byInstanceID[plan->object->GetInstanceID()] = plan.get();
    // Turns an instance ID into the plan's description for messages, or "object 123" for an ID
    // that no plan has.
    auto describe = [&](int instanceID) {
        auto found = byInstanceID.find(instanceID);
        return found != byInstanceID.end() ? Describe(*found->second) : Format("object %d", instanceID);
    };
    auto lists = [](const GameObject& gameObject, int componentID) {
        for (const GameObject::ComponentPair& pair : gameObject.GetComponentContainerInternal())
            if (pair.component.GetInstanceID() == componentID)
                return true;
        return false;
    };

    for (const auto& plan : m_Plans)
    {
        Object* object = plan->object;
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        {
            std::set<int> seen;
            for (const GameObject::ComponentPair& pair : gameObject->GetComponentContainerInternal())
            {
                const int id = pair.component.GetInstanceID();
                Component* component = dynamic_pptr_cast<Component>(FindLoadedObjectByInstanceID(id));
                std::string fault;
                // The order of the tests matters: a missing component must be caught before the
                // later ones ask it for its owner and class. Only the first fault of an entry is
                // reported.
                if (!seen.insert(id).second)
                    fault = "lists " + describe(id) + " twice";
                else if (component == nullptr)
                    fault = "lists " + describe(id) + ", which is not a component";
                else if (component->GetGameObjectInstanceID() != gameObject->GetInstanceID())
                    fault = "lists " + describe(id) + ", which belongs to " + describe(component->GetGameObjectInstanceID());
                else if (pair.classID != component->GetClassID())
                    fault = Format("gives the class ID %d to %s", int(pair.classID), describe(id).c_str());
                if (!fault.empty())
                    Refuse(Format("%s, field \"m_Component\": %s", Describe(*plan).c_str(), fault.c_str()));
            }
            if (gameObject->GetLayer() >= 32)
                Refuse(Format("%s, field \"m_Layer\": the layer %u is not in [0...31]", Describe(*plan).c_str(),
                              unsigned(gameObject->GetLayer())));
        }
        if (Component* component = dynamic_pptr_cast<Component>(object))
        {
            const int owner = component->GetGameObjectInstanceID();
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindLoadedObjectByInstanceID(owner));
            // The other direction of the link: the loop above starts from the game object's list,
            // this from the component. An owner of 0 passes, as such a component has no game
            // object to be listed in.
            if (owner != 0 && (gameObject == nullptr || !lists(*gameObject, component->GetInstanceID())))
                Refuse(Format("%s, field \"m_GameObject\": %s does not list the component", Describe(*plan).c_str(),
                              describe(owner).c_str()));
        }
        if (Transform* transform = dynamic_pptr_cast<Transform>(object))
        {
            std::set<int> seen;
            for (const LazyPPtr<Transform>& child : transform->GetChildrenInternal())
            {
                Transform* resolved = dynamic_pptr_cast<Transform>(FindLoadedObjectByInstanceID(child.GetInstanceID()));
                // insert() gives false for a repeated child, and the null test stands before the
                // call on `resolved`.
                if (!seen.insert(child.GetInstanceID()).second || resolved == nullptr || resolved->GetParent() != transform)
                    Refuse(Format("%s, field \"m_Children\": %s is listed twice, is not a transform or has another father",
                                  Describe(*plan).c_str(), describe(child.GetInstanceID()).c_str()));
            }
            if (Transform* father = transform->GetParent())
            {
                // Complements the test of "m_Children" above: together they make father and child
                // agree whichever end is wrong.
                if (father->FindChildEntry(transform) == father->GetChildrenInternal().end())
                    Refuse(Format("%s, field \"m_Father\": %s does not list it in \"m_Children\"",
                                  Describe(*plan).c_str(), describe(father->GetInstanceID()).c_str()));
                for (Transform* up = father; up != nullptr; up = up->GetParent())
                    if (up == transform)
                    {
                        Refuse(Format("%s, field \"m_Father\": the fathers lead back to the transform",
                                      Describe(*plan).c_str()));
                        break;
                    }
            }
        }
        if (MonoManager* scripts = dynamic_pptr_cast<MonoManager>(object))
        {
            const std::vector<std::string>& names = scripts->GetAssemblyNames();
            for (size_t i = 0; i < names.size(); ++i)
                if (!IsPlainFileName(names[i]))
                    Refuse(Format("%s, field \"m_AssemblyNames\": entry %d, \"%s\", is not a file name inside "
                                  "\"Managed\"",
                                  Describe(*plan).c_str(), int(i), names[i].c_str()));
        }
    }
    return !m_Failed;
}

// The list is the scripting API, a slot the player never loads, then the script
// assemblies: a script of an assembly elsewhere would only show as a class its assembly
// lacks, so the layout is named here.
void Builder::CheckScriptAssemblies()
{
    const ObjectPlan* managerPlan = nullptr;
    for (const auto& plan : m_Plans)
        if (dynamic_pptr_cast<MonoManager>(plan->object) != nullptr)
            managerPlan = plan.get();
    // Without a script manager there is no list to compare with.
    if (managerPlan == nullptr)
        return;
    const std::vector<std::string>& names = static_cast<MonoManager*>(managerPlan->object)->GetAssemblyNames();
    const char* const layout = "the list is the scripting API \"TolvuEngine.dll\", then a slot that is never "
                               "loaded (\"TolvuEditor.dll\"), then the script assemblies";
    for (const auto& plan : m_Plans)
    {
        const MonoScript* script = dynamic_pptr_cast<MonoScript>(plan->object);
        if (script == nullptr)
            continue;
        const std::string& assembly = script->GetAssemblyName();
        auto found = std::find(names.begin(), names.end(), assembly);
        // Position of the assembly in the list. In a list of the API, the slot and "Game.dll", a
        // script of "Game.dll" gets 2 and passes; 1 and -1 are refused below, and 0 passes as the
        // API.
        const int index = found == names.end() ? -1 : int(found - names.begin());
        if (index == 1)
            Refuse(Format("%s, field \"m_AssemblyName\": \"%s\" is entry 1 of %s's \"m_AssemblyNames\", the slot "
                          "that is never loaded: %s",
                          Describe(*plan).c_str(), assembly.c_str(), Describe(*managerPlan).c_str(), layout));
        else if (index == -1)
            Refuse(Format("%s, field \"m_AssemblyName\": \"%s\" is not listed in %s's \"m_AssemblyNames\": %s",
                          Describe(*plan).c_str(), assembly.c_str(), Describe(*managerPlan).c_str(), layout));
    }
}

// Goes over the behaviours in passes: check the scripts, make the instances, compose the fields.
// Each pass ends for all before the next begins, and a failure in one stops the work there, so
// that composing never meets a behaviour whose instance could not be made.
bool Builder::ComposeBehaviours()
{
    // After the scripts they run; their scripts' fields once every behaviour has its script
    // instance, as those fields may name other behaviours.
    std::vector<ObjectPlan*> behaviours;
    for (auto& plan : m_Plans)
        if (plan->object != nullptr && IsDerived(plan->classID, ClassID(MonoBehaviour)))
            behaviours.push_back(plan.get());
    if (behaviours.empty() || m_Failed)
        return !m_Failed;
    // The assemblies must be started before any script is checked; their names come from the
    // script manager, which has been composed by now.
    if (m_Scripts.HasManagedFolder())
    {
        std::vector<std::string> assemblies;
        for (auto& plan : m_Plans)
            if (MonoManager* manager = dynamic_pptr_cast<MonoManager>(plan->object))
                assemblies = manager->GetAssemblyNames();
        std::string refusal;
        if (!m_Scripts.Start(assemblies, refusal))
        {
            Refuse(Format("The scripts of the behaviours cannot be loaded: %s", refusal.c_str()));
            return false;
        }
    }
    // The script each behaviour names is checked and given to it before its fields are
    // composed: the type tree and the fresh values of its fields come from the instance.
    std::vector<std::pair<ObjectPlan*, MonoScript*>> scripted;
    for (ObjectPlan* plan : behaviours)
    {
        // No behaviour has an instance yet, so the template made here for the class is that of a
        // behaviour without script fields.
        const json scriptFields = ScriptFieldSource::ScriptFields(TemplateOf(*plan).tree, plan->fields);
        MonoScript* script = nullptr;
        // Without fields this is an empty iterator, which must not be compared; the test of
        // plan->fields below comes first for that reason.
        auto reference = plan->fields ? plan->fields->find("m_Script") : json::const_iterator();
        // Resolves {"ref": id} directly in m_ByID, as the composer has not seen these fields yet.
        // Anything else leaves `script` null for CheckScript to judge.
        if (plan->fields && reference != plan->fields->end() && reference->is_object() && reference->contains("ref") &&
            (*reference)["ref"].is_string())
        {
            auto found = m_ByID.find((*reference)["ref"].get<std::string>());
            if (found != m_ByID.end())
                script = dynamic_pptr_cast<MonoScript>(found->second->object);
        }
        std::string refusal;
        // Besides the refusal there are two ways on: kScriptFields asks for an instance, and any
        // other result leaves the behaviour to be composed by its class alone.
        ScriptFieldSource::Preparation prepared = m_Scripts.CheckScript(script, scriptFields, refusal);
        if (prepared == ScriptFieldSource::kRefused)
            Refuse(Format("%s: %s", Describe(*plan).c_str(), refusal.c_str()));
        else if (prepared == ScriptFieldSource::kScriptFields)
            scripted.emplace_back(plan, script);
    }
    if (m_Failed)
        return false;
    for (auto& [plan, script] : scripted)
    {
        std::string refusal;
        if (!m_Scripts.MakeInstance(static_cast<MonoBehaviour&>(*plan->object), *script, refusal))
            Refuse(Format("%s: %s", Describe(*plan).c_str(), refusal.c_str()));
    }
    if (m_Failed)
        return false;
    for (ObjectPlan* plan : behaviours)
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*plan->object);
        // No instance was asked for, so the shared template of the class fits.
        if (behaviour.GetInstance() == nullptr)
        {
            ComposeObject(*plan);
            continue;
        }
        // The behaviour's own fields as a fresh one has them, then its script's as a fresh
        // instance has them.
        ClassTemplate form;
        // Made anew for each behaviour and not taken from m_Templates: behaviours share one class
        // ID, but the fields of their scripts differ.
        GenerateTypeTree(behaviour, &form.tree);
        WriteObjectToVector(behaviour, &form.defaults);
        form.tree.m_Type = ScriptFieldSource::ScriptClassName(behaviour);
        ComposeStored(*plan, form.tree, form.defaults, plan->fields);
    }
    return !m_Failed;
}

// Fills "m_Assets" of each level's preload data by walking m_References, so it has to run after
// the other objects have been composed.
void Builder::PlanPreloadAssets()
{
    // What a level uses from other files: every described object that the level's scene
    // and shared assets reach through references, directly or through other such objects,
    // and that lives in another level's shared assets or the default resources. The
    // global managers are loaded before any level and need no preloading.
    for (size_t level = 0; level < m_PreloadData.size(); ++level)
    {
        ObjectPlan* preload = m_PreloadData[level];
        int levelFile = m_LevelFiles[level];
        int sharedFile = m_SharedFiles[level];
        std::vector<ObjectPlan*> pending;
        std::set<const ObjectPlan*> seen;
        for (const ObjectPlan* plan : m_Files[size_t(levelFile)].objects)
            pending.push_back(const_cast<ObjectPlan*>(plan));
        for (const ObjectPlan* plan : m_Files[size_t(sharedFile)].objects)
            pending.push_back(const_cast<ObjectPlan*>(plan));
        // The level's own objects are the start of the walk; marked as seen, they are not queued a
        // second time.
        for (ObjectPlan* plan : pending)
            seen.insert(plan);
        std::vector<ObjectPlan*> outside;
        while (!pending.empty())
        {
            // If a scene object names a material in another level's shared assets, and the
            // material names a texture there, the walk takes the material first and the texture
            // from it. Both are listed although the scene never names the texture.
            ObjectPlan* plan = pending.back();
            pending.pop_back();
            auto refs = m_References.find(plan);
            if (refs == m_References.end())
                continue;
            for (ObjectPlan* target : refs->second)
            {
                // Also ends the walk where objects refer to each other in a circle.
                if (!seen.insert(target).second)
                    continue;
                // Level -1 outside the default resources means a global manager, which is neither
                // listed nor followed.
                if (target->level == -1 && target->file != m_DefaultResourcesFile)
                    continue;
                pending.push_back(target);
                if (target->file != levelFile && target->file != sharedFile)
                    outside.push_back(target);
            }
        }
        // The order of the walk depends on how references happen to be met; sorting by file and
        // local ID makes the list follow the layout.
        std::sort(outside.begin(), outside.end(), [](const ObjectPlan* a, const ObjectPlan* b) {
            return a->file != b->file ? a->file < b->file : a->localID < b->localID;
        });
        json assets = json::array();
        // Written as references, so the composer resolves them like those of a source. Each target
        // was found through its ID, so none is empty here.
        for (const ObjectPlan* target : outside)
            assets.push_back({{"ref", target->id}});
        preload->builderFields["m_Assets"] = std::move(assets);
    }
}

// Orders the composing by what depends on what: plain objects first, then behaviours, which need
// their scripts, then the checks and static batches, which need linked objects, and at last the
// preload data, which needs the recorded references.
bool Builder::ComposeObjects()
{
    // Scene names are listed in level order, so an index in "levels" is the level's number.
    for (ObjectPlan* settings : m_BuildSettings)
    {
        json levels = json::array();
        for (size_t i = 0; i < m_Levels.size(); ++i)
            levels.push_back(m_Levels[i]->sceneName.empty() ? LevelFileName(int(i)) : m_Levels[i]->sceneName);
        settings->builderFields["levels"] = std::move(levels);
    }
    // Behaviours and preload data are left for later. An object that fails does not stop the loop,
    // so the faults of the others are reported too.
    for (auto& plan : m_Plans)
        if (plan->object != nullptr && plan->classID != ClassID(PreloadData) &&
            !IsDerived(plan->classID, ClassID(MonoBehaviour)))
            ComposeObject(*plan);
    // Before the behaviours load their scripts: a misplaced assembly would show there only
    // as a class its assembly lacks.
    CheckScriptAssemblies();
    if (m_Failed)
        return false;
    ComposeBehaviours();
    // Comes after the manager has read its composed state, which would otherwise replace the
    // registered scripts.
    ListScripts();
    // A failure among the behaviours shows here through m_Failed. The batches come after the
    // consistency check, so they work on game objects and components that agree with each other.
    if (m_Failed || !CheckConsistency() || !BuildStaticBatches())
        return false;
    PlanPreloadAssets();
    for (ObjectPlan* preload : m_PreloadData)
        ComposeObject(*preload);
    // Nothing is being composed any more, so a later lookup must not count as a reference of the
    // last plan.
    m_Composing = nullptr;
    return !m_Failed;
}

// Fills the combined meshes planned by PlanLevel. It must run after these meshes were composed
// with their defaults, as composing afterwards would replace the geometry.
bool Builder::BuildStaticBatches()
{
    for (const StaticBatchGroup& group : m_StaticBatches)
    {
        std::vector<StaticBatchMember> members;
        // The description goes along so that a message can name the member at fault.
        for (ObjectPlan* plan : group.members)
            members.push_back({static_cast<GameObject*>(plan->object), Describe(*plan)});
        Mesh& combined = *static_cast<Mesh*>(group.mesh->object);
        combined.SetName(("Combined Mesh (" + group.name + ")").c_str());
        std::string error;
        // A group that fails does not stop the others; m_Failed carries the result.
        if (!BuildStaticBatch(members, combined, error))
            Refuse(Format("static batch group \"%s\": %s", group.name.c_str(), error.c_str()));
    }
    return !m_Failed;
}

// The script manager lists every script of the data, whichever file holds it.
void Builder::ListScripts()
{
    MonoManager* manager = nullptr;
    for (const auto& plan : m_Plans)
        if (MonoManager* found = dynamic_pptr_cast<MonoManager>(plan->object))
            manager = found;
    if (manager == nullptr)
        return;
    // Scripts are registered in the order of the plans, that is level by level and then the
    // default resources.
    for (const auto& plan : m_Plans)
        if (MonoScript* script = dynamic_pptr_cast<MonoScript>(plan->object))
            manager->RegisterScript(script);
}

// The plans outlive their objects, so each pointer is cleared and none is left to a destroyed
// object.
void Builder::DestroyObjects()
{
    for (auto& plan : m_Plans)
    {
        DestroySingleObject(plan->object);
        plan->object = nullptr;
    }
}

// --- Output ----------------------------------------------------------------------------

bool Builder::WriteData(const fs::path& staging)
{
    // `f` is both the position in m_Files and the table's file index, by which WriteFile tells
    // whether an object belongs to the file.
    for (size_t f = 0; f < m_Files.size(); ++f)
    {
        OutputFile& file = m_Files[f];
        // WriteFile wants ascending local IDs; sorting here makes that hold without relying on the
        // order of planning.
        std::sort(file.objects.begin(), file.objects.end(),
                  [](const ObjectPlan* a, const ObjectPlan* b) { return a->localID < b->localID; });
        std::vector<Object*> objects;
        for (const ObjectPlan* plan : file.objects)
            objects.push_back(plan->object);
        std::vector<UInt8> bytes;
        // References are converted during this call, so the objects of all files must still be
        // alive, not just those of this one.
        if (!m_Table->WriteFile(int(f), objects, bytes))
        {
            Refuse(Format("%s: the file could not be written", file.name.c_str()));
            return false;
        }
        if (!WriteWholeFile(staging / file.name, bytes))
        {
            Refuse(Format("Could not write \"%s\": %s", (staging / file.name).c_str(), std::strerror(errno)));
            return false;
        }
    }

    if (!m_Options.managedFolder.empty())
    {
        std::error_code error;
        fs::path managed(m_Options.managedFolder);
        if (!fs::is_directory(managed))
        {
            Refuse(Format("The managed folder \"%s\" does not exist", managed.c_str()));
            return false;
        }
        // The contents go into a new folder named "Managed", whatever the given folder is called.
        // With `error` passed, a failure is reported below and not thrown.
        fs::copy(managed, staging / "Managed", fs::copy_options::recursive, error);
        if (error)
        {
            Refuse(Format("Could not copy the managed folder \"%s\": %s", managed.c_str(), error.message().c_str()));
            return false;
        }
    }
    return true;
}

// Gives the staging folder its final name in one of three ways: a plain rename when nothing is
// there, an exchange of the two folders, or two renames where the exchange is not possible.
bool Builder::MoveIntoPlace(const fs::path& staging, const fs::path& data)
{
    // The staging folder is fully written; make its entries durable before it is named.
    int dir = open(staging.c_str(), O_RDONLY | O_DIRECTORY);
    // WriteWholeFile has synced the contents of the serialized files; this syncs the folder's list
    // of names. If the folder cannot be opened, the move goes on without it.
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    std::error_code error;
    // Looks at the name itself and does not follow a link, so a link whose target is gone still
    // counts as something to replace.
    if (!fs::exists(fs::symlink_status(data)))
    {
        if (std::rename(staging.c_str(), data.c_str()) != 0)
        {
            Refuse(Format("Could not move the data folder into \"%s\": %s", data.c_str(), std::strerror(errno)));
            return false;
        }
        return true;
    }
    // Swap the new folder with the old one in one step, then remove the old one.
    if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, data.c_str(), RENAME_EXCHANGE) == 0)
    {
        // After the exchange the staging name holds the old data, so this removes the old folder
        // and not the new one.
        fs::remove_all(staging, error);
        return true;
    }
    // Without an atomic swap: move the old folder aside first.
    std::string aside = (data.parent_path() / ".Data.old.XXXXXX").string();
    fs::path old;
    // mkdtemp must succeed first, as it replaces the X's in `aside` with the real name that `old`
    // is built from. The old folder moves to a new name inside it, where nothing can be in the
    // way.
    if (mkdtemp(aside.data()) == nullptr || std::rename(data.c_str(), (old = fs::path(aside) / "Data").c_str()) != 0)
    {
        Refuse(Format("Could not replace the data folder \"%s\": %s", data.c_str(), std::strerror(errno)));
        return false;
    }
    if (std::rename(staging.c_str(), data.c_str()) != 0)
    {
        // The message is made before any other call, as the next ones may change errno.
        Refuse(Format("Could not replace the data folder \"%s\": %s", data.c_str(), std::strerror(errno)));
        std::rename(old.c_str(), data.c_str());
        fs::remove_all(aside, error);
        return false;
    }
    fs::remove_all(aside, error);
    return true;
}
}

// The builder lives for this one call: whether the build succeeds or fails, leaving the function
// destroys the objects and puts the previous persistent-object provider back.
bool BuildBundleData(const DataBuildOptions& options)
{
    Builder builder(options);
    return builder.Run();
}
