#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class MonoManager;

// What the class a script names turned out to be.
enum ScriptKind
{
    kScriptKindUnbuilt = -1,
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindUnusable = 2,
    kScriptKindEditorScriptableObject = 3,
    kScriptKindClassMissing = 4,
    kScriptKindAbstract = 5
};

// The fixed entries of a script's method cache; the registered messages follow at
// kScriptMethodCacheFixedCount + message index.
enum ScriptMethodCacheEntry
{
    kUpdate = 0,
    kLateUpdate,
    kFixedUpdate,
    kAwake,
    kStartPlain, // Start, only when it is no coroutine; not called
    kMainPlain,  // Main, likewise
    kRenderObject,
    kOnEnable,
    kOnDisable,
    kOnDisableInternal,
    kStart, // Start, whatever it returns
    kMain,  // Main, whatever it returns
    kRenderImageFilter,
    kDrawGizmos,
    kGUI,
    kValidate,
    kSerializeNetView,
    kNetworkInstantiate,
    kOnDestroy,
    kScriptMethodCacheFixedCount
};

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
// Method name (owned copy) -> method, of a script class and its bases below MonoBehaviour.
typedef std::map<const char*, MonoMethod*, CStringLess> ScriptMethodMap;

// The asset that names one managed script class by class name, namespace and assembly. It
// resolves the class and builds, once per resolution, what its behaviours share: the kind,
// the method map and the method cache, whose signatures it checks.
class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE(MonoScript)
public:
    // The names the game object utilities use for the kinds.
    enum ScriptType
    {
        kScriptTypeNotInitialized = kScriptKindUnbuilt,
        kScriptTypeMonoBehaviourDerived = kScriptKindBehaviour,
        kScriptTypeScriptableObjectDerived = kScriptKindScriptableObject,
        kScriptTypeNothingDerived = kScriptKindUnusable,
        kScriptTypeEditorScriptableObjectDerived = kScriptKindEditorScriptableObject,
        kScriptTypeClassNameDoesNotMatchFileName = kScriptKindClassMissing,
        kScriptTypeClassIsAbstract = kScriptKindAbstract
    };

    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode);

    // Unless the mode asks to skip it, builds the cache.
    void Awake(int awakeMode) override;
    // The assemblies were reloaded.
    void DidReloadAssemblies() { Rebuild(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::string& GetScriptClassName() const override { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    void SetClassIdentity(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);
    // "Namespace.Class", or the class name alone without a namespace.
    std::string GetScriptFullClassName() const;

    int GetScriptType() const { return m_ScriptType; }
    void SetScriptType(int scriptType) { m_ScriptType = scriptType; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetEditorScript(bool editorScript) { m_IsEditorScript = editorScript; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }

    // The resolved class; null until a build finds it.
    MonoClass* GetClass() const { return m_Class; }
    void SetClass(MonoClass* klass) { m_Class = klass; }

    // Resolves the class through the script manager and builds the cache.
    void Rebuild();
    // Whether a usable cache was built.
    bool BuildMethodCache(MonoClass* klass, MonoDomain* domain, MonoManager& manager);
    // The map's method of the name; null without a class.
    MonoMethod* FindMethod(const char* name) const;

    // 19 fixed entries, then one per registered message; what behaviours borrow.
    MonoMethod* const* GetMethodCache() const { return m_MethodCache.empty() ? nullptr : m_MethodCache.data(); }
    size_t GetMethodCacheSize() const { return m_MethodCache.size(); }
    void* const* GetDirectEntryPoints() const { return m_DirectEntryPoints.empty() ? nullptr : m_DirectEntryPoints.data(); }
    const ScriptMethodMap& GetMethodMap() const { return m_Methods; }

    // Fills the names from a class (a script made at run time for a class that has none).
    void InitFromClass(MonoClass* klass);

protected:
    ~MonoScript() override;

private:
    void ClearMethodMap();

    int m_ExecutionOrder;
    MonoClass* m_Class;
    std::vector<MonoMethod*> m_MethodCache;
    std::vector<void*> m_DirectEntryPoints;
    ScriptMethodMap m_Methods;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    int m_ScriptType;
    bool m_IsEditorScript;
};

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_ClassName, "m_ClassName", kNotEditableMask);
        transfer.Transfer(m_Namespace, "m_Namespace", kNotEditableMask);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditableMask);
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
    }
}

// A run-time script for a class that has none: registered with the script manager and built.
MonoScript* CreateMonoScriptFromClass(MonoClass* klass);

// What the networking code installs to learn the names of the script methods marked as
// remote procedure calls. Null until networking exists: the names are then not reported.
typedef void (*RPCRegistrationHook)(const char* methodName);
void SetRPCRegistrationHook(RPCRegistrationHook hook);
RPCRegistrationHook GetRPCRegistrationHook();

// Rebuilds every registered script, as the assembly reload asks.
void RebuildAllScripts(MonoManager& manager);
