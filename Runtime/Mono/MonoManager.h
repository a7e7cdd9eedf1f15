#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/DynamicBitArray.h"

#include <set>
#include <string>
#include <vector>

class MonoManager;
class MonoScript;

// The managed classes and methods the engine refers to by name, found once per reload.
// Entries stay null when missing; users check.
struct CommonManagedClasses
{
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* raycastHit;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int32;
    MonoClass* byteClass;
    MonoClass* string;
    MonoClass* floatSingle;
    MonoClass* floatDouble;
    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* www;
    MonoClass* iPhoneKeyboard;
    MonoClass* mesh;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;

    MonoClass* event;
    MonoClass* object;
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* animationCurve;
    MonoClass* keyframe;
    MonoClass* boneWeight;
    MonoMethod* invokeMember;
    MonoMethod* invokeStatic;
    MonoMethod* getRequiredComponents;
    MonoMethod* checkIsEditorScript;
    MonoMethod* extractStackTrace;
    MonoMethod* extractStringFromExceptionInternal;
    MonoMethod* postprocessStacktrace;
    MonoMethod* beginGUI;
    MonoMethod* endGUI;
    MonoMethod* beginTabControlSearch;
    MonoMethod* endTabControlSearch;
    MonoMethod* internalGetKeyboardControl;
    MonoMethod* internalSetKeyboardControl;
    MonoMethod* beginWindows;
    MonoMethod* beginWindowsPass;
    MonoMethod* endWindows;
    MonoMethod* cullAllTerrains;
    MonoMethod* cullAllTerrainsShadowCaster;
    MonoMethod* callLogCallback;
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* idList;
    MonoClass* eventSecond;
};

// What an assembly reload does to the rest of the engine, filled by the subsystems that
// own each step (the loading thread, script components, managed wrappers, the GUI). An
// unset step is skipped.
struct AssemblyReloadHooks
{
    // Finishes every queued load operation and stops the loading thread.
    void (*stopLoadingThread)() = nullptr;
    // Appends the instance IDs of every live script component and releases their script
    // instances (wrapper unlinked, method cache cleared).
    void (*releaseScriptInstances)(std::vector<int>& behaviours) = nullptr;
    // Unlinks the managed wrapper of every live object.
    void (*unlinkAllWrappers)() = nullptr;
    // After a successful load: rebinds every script class and its method cache.
    void (*rebindScripts)(MonoManager& manager) = nullptr;
    // After a successful load: recreates the script instances of the released behaviours.
    void (*recreateScriptInstances)(const std::vector<int>& behaviours) = nullptr;
    // After a successful load: recreates the global GUI state's managed ID list.
    void (*recreateGUIIDList)(MonoManager& manager) = nullptr;
};
void SetAssemblyReloadHooks(const AssemblyReloadHooks& hooks);
const AssemblyReloadHooks& GetAssemblyReloadHooks();

// One bit per entry of the assembly-name list: set means load it.
typedef DynamicBitArray AssemblySelection;

enum AssemblyReloadResult
{
    kAssembliesLoaded = 0,       // every selected assembly loaded
    kAssemblyFailed = 1,         // a selected assembly failed; the engine assembly is loaded
    kEngineAssemblyMissing = 2   // no engine assembly: everything was cleared
};

// The script runtime manager (global manager 5, class 116): knows the script assemblies
// named in its stored list (entry 0 the scripting API, entry 1 never loaded in the player,
// 2 and up the scripts), every script class of the game, the managed class and vtable of
// each engine class ID, and the common class cache.
class MonoManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MonoManager)
public:
    MonoManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // After loading: loads the assemblies that are present and rebinds everything.
    void Awake(int awakeMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }
    const std::vector<MonoImage*>& GetScriptImages() const { return m_ScriptImages; }
    MonoImage* GetEngineImage() const { return m_ScriptImages.empty() ? nullptr : m_ScriptImages[0]; }

    // "Managed" joined with the assembly name: relative to the engine's current directory.
    std::string GetAssemblyPath(int index) const;
    // Bit 0 always; bits 2 and up where the assembly file exists; bit 1 never.
    AssemblySelection GetAvailableAssemblies() const;
    // Reads and opens the selected assemblies into the image list.
    void LoadAssemblies(const AssemblySelection& selection);
    AssemblyReloadResult ReloadAssemblies(const AssemblySelection& selection);

    int GetAssemblyIndexFromName(const std::string& name) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;

    // A class of the TolvuEngine namespace of the engine image; a missing one is logged
    // unless optional.
    MonoClass* GetEngineClass(const char* name, bool optional = false) const;
    // The first class of that name in the loaded images, from entry 0 on.
    MonoClass* FindClassInAnyAssembly(const char* name, const char* nameSpace) const;
    MonoMethod* FindOptionalEngineMethod(const char* className, const char* methodName) const;
    // By assembly name: one of ours by list entry, else any assembly the runtime loaded.
    MonoClass* FindClass(const std::string& name, const std::string& nameSpace, const std::string& assemblyName) const;

    // The managed class of an engine class ID: its own, else its nearest base's that has
    // one; class ID 0 is Object. The ID must be below the table size (every registered ID is).
    MonoClass* ClassIDToManagedClass(int classID) const { return m_ClassIDToClass[size_t(classID)]; }
    MonoVTable* ClassIDToVTable(int classID) const { return m_ClassIDToVTable[size_t(classID)]; }
    size_t GetClassIDTableSize() const { return m_ClassIDToClass.size(); }
    // The second image is not used.
    void RebuildClassIDTables(MonoImage* engineImage, MonoImage* secondImage);

    const CommonManagedClasses& GetCommonClasses() const { return m_CommonClasses; }
    void RebuildCommonClasses();

    // Scripts: every MonoScript registers itself; searches drop the scripts destroyed since.
    void RegisterScript(MonoScript* script);
    MonoScript* FindScriptForClass(MonoClass* klass);
    // Exact, case-sensitive class-name match.
    MonoScript* FindScriptByClassName(const std::string& className);
    const std::set<PPtr<MonoScript>>& GetScripts() const { return m_Scripts; }

    // A new managed ID list bound to the native list; returns a strong GC handle on it.
    uint32_t CreateIDList(void* nativeList, MonoClass* klass) const;

protected:
    ~MonoManager() override;

private:
    void ClearCommonClasses();
    template<class Predicate>
    MonoScript* FindScript(Predicate matches);

    std::vector<MonoImage*> m_ScriptImages;
    std::vector<std::string> m_AssemblyNames;
    std::set<PPtr<MonoScript>> m_Scripts;
    std::vector<MonoClass*> m_ClassIDToClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CommonManagedClasses m_CommonClasses;
};

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // References are visited, never rewritten: the set keeps its order and entries.
        std::set<PPtr<MonoScript>> visited(m_Scripts);
        transfer.Transfer(visited, "m_Scripts");
    }
    else
    {
        transfer.Transfer(m_Scripts, "m_Scripts");
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    }
}

// The class-ID tables' data for the object link, which reaches them without the manager;
// null while no manager exists.
extern MonoClass** g_ClassIDToManagedClass;
extern MonoVTable** g_ClassIDToVTable;

// The script runtime manager (global manager 5); null when there is none.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

// A method of a TolvuEngine class in any loaded image; a missing class or method is logged.
MonoMethod* GetMonoManagerClassMethod(const MonoManager& manager, const char* className, const char* methodName);
// A method of a class of the engine's namespaces (TolvuEngine, TolvuEditor, TolvuEditorInternal).
MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName);
