/*
 * Loads a build's script assemblies into the process and judges whether a MonoBehaviour's script
 * and its fields can be used. Start comes first: it loads the assemblies, once per process, and
 * puts their MonoManager into the global manager table, where the destructor restores the former
 * one. ScriptFields then picks out the fields that are not the behaviour's own, CheckScript
 * decides whether they may be given, and MakeInstance attaches the script. Without a Start that
 * succeeded, CheckScript still accepts behaviours that use only their own fields.
 */
#include "Tools/DataBuilder/ScriptFieldSource.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/StringUtility.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
// What the process has loaded: one managed folder and one assembly list for its lifetime.
struct LoadedScripts
{
    // Null until a load has succeeded. Start sets all three together, and the manager then stays
    // for all later sources of the process.
    MonoManager* manager = nullptr;
    std::string managedFolder;
    std::vector<std::string> assemblyNames;
};

// Made at the first call and shared by all ScriptFieldSource objects.
LoadedScripts& Loaded()
{
    static LoadedScripts loaded;
    return loaded;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "\"" : ", \"") + name + "\"";
    return joined;
}

// The manager reads "Managed/<name>" below the current folder, as the player does from its
// data folder: a temporary folder whose "Managed" is the managed folder stands in for it.
AssemblyReloadResult LoadAssembliesFrom(MonoManager& manager, const std::string& managedFolder, std::string& refusal)
{
    // mkdtemp writes the unique name over the six X in place, so the string must be writable and
    // is the folder's real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "tolvu-build-scripts-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        refusal = Format("could not make a temporary folder to load the scripts from: %s", std::strerror(errno));
        // The same result as for a missing engine assembly, so that Start has one failure to test;
        // the text in "refusal" tells the causes apart.
        return kEngineAssemblyMissing;
    }
    const fs::path folder(pattern);
    std::error_code error;
    fs::create_directory_symlink(managedFolder, folder / "Managed", error);
    const fs::path previous = fs::current_path(error);
    AssemblyReloadResult result = kEngineAssemblyMissing;
    if (!error && chdir(folder.c_str()) == 0)
    {
        // The current folder belongs to the whole process: while the reload runs, relative paths
        // start from the temporary folder on every thread.
        result = manager.ReloadAssemblies(manager.GetAvailableAssemblies());
        if (chdir(previous.c_str()) != 0)
            refusal = Format("could not return to the folder \"%s\"", previous.c_str());
    }
    else
        refusal = Format("could not link the managed folder into \"%s\"", folder.c_str());
    // remove_all deletes the link and does not follow it, so the managed folder keeps its
    // contents.
    fs::remove_all(folder, error);
    return result;
}

// Null when the object found is not a MonoScript, which callers take as having no script.
MonoScript* ScriptOf(const MonoBehaviour& behaviour)
{
    return dynamic_cast<MonoScript*>(FindLoadedObjectByInstanceID(behaviour.GetScript().GetInstanceID()));
}
}

ScriptFieldSource::ScriptFieldSource(const std::string& managedFolder)
{
    if (!managedFolder.empty())
    {
        std::error_code error;
        fs::path absolute = fs::absolute(managedFolder, error);
        // Made absolute because a relative link target would be looked up from the temporary
        // folder. It is also tidied because Start compares folders as text: from /work,
        // "lib/../Managed" becomes "/work/Managed".
        m_ManagedFolder = (error ? fs::path(managedFolder) : absolute).lexically_normal().string();
    }
}

ScriptFieldSource::~ScriptFieldSource()
{
    // Only the table entry goes back; the loaded manager lives on for the next source. Sources
    // whose lifetimes overlap must end in the reverse order of their Start, or the entry is left
    // with the wrong manager.
    if (m_Installed)
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = m_PreviousManager;
}

bool ScriptFieldSource::Start(const std::vector<std::string>& assemblyNames, std::string& refusal)
{
    // Once installed, a further call succeeds without looking at the names it is given.
    if (m_Installed)
        return true;
    LoadedScripts& loaded = Loaded();
    if (loaded.manager != nullptr)
    {
        // The order of the names counts as well: "A", "B" loaded before does not match "B", "A"
        // now.
        if (loaded.managedFolder != m_ManagedFolder || loaded.assemblyNames != assemblyNames)
        {
            refusal = Format("this process loaded the scripts %s of \"%s\" already; it cannot load %s of \"%s\"",
                             JoinNames(loaded.assemblyNames).c_str(), loaded.managedFolder.c_str(),
                             JoinNames(assemblyNames).c_str(), m_ManagedFolder.c_str());
            return false;
        }
    }
    else
    {
        if (assemblyNames.empty())
        {
            refusal = "the script manager (MonoManager) lists no assemblies in \"m_AssemblyNames\"";
            return false;
        }
        // A runtime that is already running is used as it is. Only one that was never started is
        // started here, and any other state is caught by the next test.
        if (GetScriptRuntimeState() == kScriptRuntimeNotStarted &&
            !StartScriptRuntime({m_ManagedFolder}, m_ManagedFolder, GetAllBindingTables()))
        {
            refusal = Format("the script runtime did not start from the managed folder \"%s\"", m_ManagedFolder.c_str());
            return false;
        }
        if (GetScriptRuntimeState() != kScriptRuntimeStarted)
        {
            refusal = "the script runtime of this process was shut down";
            return false;
        }
        MonoManager* manager = dynamic_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        if (manager == nullptr)
        {
            refusal = "the script manager cannot be made";
            return false;
        }
        // The names must be set before the load, which asks the manager for its available
        // assemblies.
        manager->SetAssemblyNames(assemblyNames);
        // Loading binds the scripts through the manager in the table. The build's behaviours
        // get their instances from the builder, not from the reload's steps.
        GameManager*& slot = GetGlobalManagerTable().m_Managers[kMonoManagerIndex];
        GameManager* previous = slot;
        slot = manager;
        // Saved and replaced by empty hooks for the length of the load. Both the hooks and the
        // table entry are put back before the result is tested, so a failed load leaves them as
        // they were.
        const AssemblyReloadHooks hooks = GetAssemblyReloadHooks();
        SetAssemblyReloadHooks(AssemblyReloadHooks());
        const AssemblyReloadResult result = LoadAssembliesFrom(*manager, m_ManagedFolder, refusal);
        SetAssemblyReloadHooks(hooks);
        slot = previous;
        // Only this result is a failure; any other counts as loaded.
        if (result == kEngineAssemblyMissing)
        {
            // A text already there comes from LoadAssembliesFrom and names the cause more closely.
            if (refusal.empty())
                refusal = Format("the scripting API \"%s\" did not load from the managed folder \"%s\"",
                                 assemblyNames[0].c_str(), m_ManagedFolder.c_str());
            // Loaded() has not been touched yet, so a later Start may try again with another
            // manager.
            DestroySingleObject(manager);
            return false;
        }
        loaded.manager = manager;
        loaded.managedFolder = m_ManagedFolder;
        loaded.assemblyNames = assemblyNames;
    }
    GameManager*& slot = GetGlobalManagerTable().m_Managers[kMonoManagerIndex];
    // The entry holds the former manager again at this point, even straight after a load. Had it
    // not been put back above, the destructor would restore the loaded manager instead.
    m_PreviousManager = dynamic_cast<MonoManager*>(slot);
    slot = loaded.manager;
    m_Installed = true;
    return true;
}

// Keeps the entries whose names match no direct child of the own tree. If the tree has "m_Name"
// but not "speed", then {"m_Name": "Door", "speed": 5} gives {"speed": 5}. Missing fields give an
// empty object, which CheckScript reads as no script fields.
json ScriptFieldSource::ScriptFields(const TypeTreeNode& ownTree, const json* fields)
{
    json script = json::object();
    if (fields == nullptr || !fields->is_object())
        return script;
    for (auto it = fields->begin(); it != fields->end(); ++it)
    {
        bool isOwn = false;
        for (const TypeTreeNode& child : ownTree.m_Children)
            isOwn = isOwn || child.m_Name == it.key();
        if (!isOwn)
            script[it.key()] = it.value();
    }
    return script;
}

std::string ScriptFieldSource::ScriptClassName(const MonoBehaviour& behaviour)
{
    MonoScript* script = ScriptOf(behaviour);
    return script ? script->GetScriptFullClassName() : std::string("MonoBehaviour");
}

ScriptFieldSource::Preparation ScriptFieldSource::CheckScript(MonoScript* script, const json& scriptFields,
                                                             std::string& refusal)
{
    // "given" decides the first two cases below: a missing script or missing assemblies matter
    // only when there are script fields to check.
    const bool given = scriptFields.is_object() && !scriptFields.empty();
    std::string names;
    if (given)
        for (auto it = scriptFields.begin(); it != scriptFields.end(); ++it)
            names += (names.empty() ? "\"" : ", \"") + it.key() + "\"";

    if (script == nullptr)
    {
        if (!given)
            return kOwnFieldsOnly;
        refusal = Format("MonoBehaviour has no field %s, and without a script (\"m_Script\") there are no script "
                         "fields",
                         names.c_str());
        return kRefused;
    }
    if (!m_Installed)
    {
        if (!given)
            return kOwnFieldsOnly;
        refusal = Format("the fields %s are not MonoBehaviour's own: script fields are checked against the script's "
                         "assemblies, which the build is not given (--managed)",
                         names.c_str());
        return kRefused;
    }

    // The script may have been built before the assemblies were loaded.
    script->Rebuild();
    const std::string className = script->GetScriptFullClassName();
    // Reached even with no script fields given, so once the assemblies are loaded a script with an
    // unusable class is refused in any case.
    switch (script->GetScriptType())
    {
    case kScriptKindBehaviour:
    case kScriptKindScriptableObject:
        return kScriptFields;
    case kScriptKindClassMissing:
        refusal = Format("the script \"%s\" names the class \"%s\", which the assembly \"%s\" of the managed folder "
                         "does not have",
                         script->GetName(), className.c_str(), script->GetAssemblyName().c_str());
        return kRefused;
    case kScriptKindAbstract:
        refusal = Format("the script class \"%s\" is abstract", className.c_str());
        return kRefused;
    default:
        refusal = Format("the script class \"%s\" is derived from neither MonoBehaviour nor ScriptableObject",
                         className.c_str());
        return kRefused;
    }
}

bool ScriptFieldSource::MakeInstance(MonoBehaviour& behaviour, MonoScript& script, std::string& refusal)
{
    // The instance is the sign of success: it is asked for only after the script is set. On a
    // refusal the behaviour keeps the script.
    behaviour.SetScript(PPtr<MonoScript>(&script));
    if (behaviour.GetInstance() != nullptr)
        return true;
    refusal = Format("no instance of the script class \"%s\" could be made", ScriptClassName(behaviour).c_str());
    return false;
}

bool IsBehaviourOfScriptClass(int instanceID, const std::string& className)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(FindLoadedObjectByInstanceID(instanceID));
    MonoClass* klass = behaviour ? behaviour->GetClass() : nullptr;
    // Starts at the behaviour's own class and climbs through its parents, so a derived class
    // matches its base's name too. mono_class_get_name gives the name without its namespace:
    // "Enemy" can match, "Game.Enemy" cannot, and classes of the same name in different namespaces
    // are not told apart.
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
        if (className == mono_class_get_name(klass))
            return true;
    return false;
}
