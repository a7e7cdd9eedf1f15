#pragma once
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

class MonoBehaviour;
class MonoManager;
class MonoScript;
class TypeTreeNode;

// The script side of the behaviours a build describes. A behaviour's "fields" give its own
// stored fields and its script's fields by name alike; the script's are checked against the
// type tree of the behaviour with an instance of its script class, made in the script
// runtime from the assemblies of the managed folder, loaded as the player loads them
// ("Managed/<name>" for each name of the script manager's list). The stored form then holds
// the script's fields after the behaviour's own, with the values a fresh instance has for
// those the description leaves out.
//
// The runtime lives once per process: the first build that needs it starts it and loads
// the assemblies, later builds of the process use the same ones.
class ScriptFieldSource
{
public:
    // Without a managed folder no script runs: behaviours keep only their own fields.
    explicit ScriptFieldSource(const std::string& managedFolder);
    ~ScriptFieldSource();
    ScriptFieldSource(const ScriptFieldSource&) = delete;
    ScriptFieldSource& operator=(const ScriptFieldSource&) = delete;

    bool HasManagedFolder() const { return !m_ManagedFolder.empty(); }

    // Starts the runtime and loads the listed assemblies (the script manager's
    // "m_AssemblyNames"), or takes the ones loaded before; the loaded script manager then
    // stands as the process's until this source ends. False with the reason.
    bool Start(const std::vector<std::string>& assemblyNames, std::string& refusal);

    // The described fields of a behaviour that its own type tree lacks: its script's.
    static nlohmann::json ScriptFields(const TypeTreeNode& ownTree, const nlohmann::json* fields);

    enum Preparation
    {
        kOwnFieldsOnly, // no script part is written
        kScriptFields,  // the script's fields follow the behaviour's own
        kRefused
    };
    // Decides for a behaviour that runs the script (null when it names none) and is
    // described with `scriptFields`, the fields it does not have itself; refuses a script
    // whose class cannot run.
    Preparation CheckScript(MonoScript* script, const nlohmann::json& scriptFields, std::string& refusal);
    // Gives the behaviour the script (CheckScript said kScriptFields) and an instance of its
    // class, so that its transfers carry the script's fields. False with the reason when
    // none can be made.
    bool MakeInstance(MonoBehaviour& behaviour, MonoScript& script, std::string& refusal);

    // The script class's name, for messages about the behaviour's type tree.
    static std::string ScriptClassName(const MonoBehaviour& behaviour);

private:
    std::string m_ManagedFolder;
    bool m_Installed = false;
    MonoManager* m_PreviousManager = nullptr;
};

// Whether the object is a behaviour whose script class is the named class or derives from
// it (a script field's reference to a script class, "PPtr<$Name>").
bool IsBehaviourOfScriptClass(int instanceID, const std::string& className);
