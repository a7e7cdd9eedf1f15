/*
 * Brings the engine up, loads its managers, finishes each kind of level load and tears everything
 * down at quit. The global manager table is the shared state: global managers enter it from a file
 * by index, and after a full load it is refilled from whichever managers are live. Class
 * registration has to come first, because creating, finding and checking objects all go by class
 * ID. Unloading a level finds its managers through the table, so it relies on the table the
 * previous load left. An additive load does not rebuild the table and merges lightmaps instead.
 * Other subsystems are reached through hooks that may be unset.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <map>

namespace
{
// Guards InitializeEngineGraphics against a second run; ResetEngineGraphicsInitialized clears it.
bool g_GraphicsInitialized = false;

// The pass that level loading runs (mask 16).
const int kLevelLoadDelayedCalls = 16;

// Hook parameters and passed arguments are deduced separately, so an argument may convert to the
// parameter type at the call. An unset hook is skipped silently, which lets a caller run its whole
// sequence whatever subsystems are present.
template<class... Parameters, class... Arguments>
inline void Call(void (*hook)(Parameters...), Arguments&&... arguments)
{
    if (hook)
        hook(std::forward<Arguments>(arguments)...);
}

// An entry whose class ID is -1 is unused: loading leaves it null, and neither table rebuild looks
// for a manager for it.
bool IsUsedEntry(int index)
{
    return GetGlobalManagerTable().m_ManagerClassIDs[index] != -1;
}

int ExpectedClass(int index)
{
    return GetGlobalManagerTable().m_ManagerClassIDs[index];
}

// Goes through PPtr, unlike the FindLoadedObjectByInstanceID calls of the destruction code, which
// ask just for objects already in memory.
Object* Resolve(int instanceID)
{
    return PPtr<Object>::FromInstanceID(instanceID);
}

// Gives readable text for any ID in a fault message: -1 becomes "none", and an ID without a
// registered name, say 5000, becomes "class 5000".
std::string ClassNameOrNumber(int classID)
{
    if (classID < 0)
        return "none";
    const std::string& name = Object::ClassIDToString(classID);
    return name.empty() ? Format("class %d", classID) : name;
}

// The start-up refusals name only the table index; this says which file, which object and
// why, so that a damaged "mainData" can be told from one built for another player.
void LogManagerFault(const std::string& path, int index, const Object* object)
{
    PersistentManager& persistent = GetPersistentManager();
    // Local IDs in the file start at 1 while table indices start at 0, so entry 3 is looked up as
    // local ID 4. The loaders below use the same rule.
    const SInt32 localID = index + 1;
    const int expected = ExpectedClass(index);
    const int stored = persistent.GetClassIDFromPathAndLocalID(path, localID);
    // The stream is asked for under the persistent manager's lock, and just the yes or no is kept,
    // so no stream pointer is used after the unlock.
    persistent.Lock();
    const bool opens = persistent.GetStream(path) != nullptr;
    persistent.Unlock();

    std::string why;
    // The tests run from the outermost cause to the innermost, and each later one takes the
    // earlier ones as ruled out. Reordering them would blame the object for a fault of the file: a
    // missing file also yields no stored class, for example.
    if (!IsRegularFile(persistent.GetRemappedPath(path)))
        why = "the file is missing or is not a regular file";
    else if (!opens)
        why = "the file is not a serialized file this player reads (its header or object table is damaged)";
    else if (stored < 0)
        why = "the file holds no object of that local ID";
    else if (Object::FindRTTIByClassID(stored) == nullptr)
        why = "this player knows no class of that ID";
    else if (!Object::IsDerivedFromClassID(stored, expected))
        why = "it is stored as a " + ClassNameOrNumber(stored) + " where a " + ClassNameOrNumber(expected) +
              " is expected";
    else if (object == nullptr)
        why = "its stored data could not be read as a " + ClassNameOrNumber(expected);
    else
        why = "it was read as a " + ClassNameOrNumber(object->GetClassID()) + " where a " +
              ClassNameOrNumber(expected) + " is expected";
    ErrorString(Format("Global game manager #%d of \"%s\", local ID %d (%s): %s.", index, path.c_str(), int(localID),
                       ClassNameOrNumber(stored).c_str(), why.c_str()));
}

// The physics manager is optional here; without one in the table nothing happens.
void AwakePhysicsManager()
{
    if (GameManager* physics = GetGlobalManagerPtr(kPhysicsManagerIndex))
        physics->Awake(kDefaultAwakeFromLoad);
}

void RunLevelLoadDelayedCalls()
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(kLevelLoadDelayedCalls);
}

// Destroys each object of the list that is still alive and still of the class, in list
// order; then whatever of the list an earlier destruction left behind.
void DestroyListed(const std::vector<int>& instanceIDs, int classID)
{
    for (int instanceID : instanceIDs)
    {
        // Each ID is looked up again at its turn, because destroying one object may end others of
        // the list. If the first of two objects takes the second with it, the second lookup gives
        // null and is passed over; a stored pointer would dangle.
        Object* object = FindLoadedObjectByInstanceID(instanceID);
        if (object != nullptr && IsDerivedFromClassID(object, classID))
            DestroyObjectImmediateChecked(object, false);
    }
    for (int instanceID : instanceIDs)
        if (Object* object = FindLoadedObjectByInstanceID(instanceID))
            DestroyObjectImmediateChecked(object, false);
}

// A single kDontSave bit is enough, whatever other hide flags are set.
bool IsKeptAcrossLoads(const Object& object)
{
    return (object.GetHideFlags() & kDontSave) != 0;
}

// Physics hands the scene's colliders to trigger and collision handlers without a script
// asking for them, and handlers read the collider's game object and its name. Made with the
// load, a first contact makes no managed object in its frame.
void MakeSceneColliderWrappersAhead()
{
    std::vector<Object*> colliders;
    Object::FindAllDerivedObjects(ClassID(Collider), &colliders);
    for (Object* object : colliders)
    {
        // File-backed colliders, such as those of prefabs, are not part of the running scene, so
        // nothing is prepared for them.
        if (object->IsPersistent())
            continue;
        Component& collider = static_cast<Component&>(*object);
        // When no wrapper can be made for the collider, its game object is not tried either.
        if (!MakeManagedWrapperAndNameAhead(collider))
            continue;
        if (GameObject* gameObject = collider.GetGameObjectPtr())
            MakeManagedWrapperAndNameAhead(*gameObject);
    }
}
}

// The order matters: classes are registered before they are initialised, and message identifiers
// and the manager table's classes build on that. The render buffer and GUI hooks come last, once
// the class system is usable.
bool InitializeEngine()
{
    RegisterAllClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    InitializeManagerContext();
    RegisterDefaultTagsAndLayerMasks();
    const EngineServiceHooks& services = GetEngineServiceHooks();
    Call(services.createRenderBufferPool);
    Call(services.createGUIManager);
    return true;
}

bool InitializeEngineGraphics()
{
    if (g_GraphicsInitialized)
        return true;
    // Set before the work starts, so a call arriving from one of the callbacks below returns at
    // once instead of running the steps twice.
    g_GraphicsInitialized = true;
    const EngineServiceHooks& services = GetEngineServiceHooks();
    Call(services.initializeShaderSide);
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    // The built-in table is entered before the default shader is made, so that step can already
    // look built-in resources up.
    GetBuiltinResourceManager().InitializeResources();
    Call(services.createDefaultShader);
    return true;
}

void ResetEngineGraphicsInitialized()
{
    g_GraphicsInitialized = false;
}

// Fills five table entries ahead of the full load and stops at the first failure. Entries handled
// before the failure keep their managers, so a non-empty answer means a partly filled table.
std::string PreloadGlobalManagers(const std::string& path)
{
    static const int kPreloaded[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex,
                                     kRenderManagerIndex, kQualitySettingsIndex};
    ManagerContext& table = GetGlobalManagerTable();
    PersistentManager& persistent = GetPersistentManager();
    for (int index : kPreloaded)
    {
        Object* object = Resolve(persistent.GetInstanceIDFromPathAndLocalID(path, index + 1));
        GameManager* manager = dynamic_pptr_cast<GameManager>(object);
        // The cast alone is not enough: a manager of another class would pass it, and code reading
        // this entry would then treat it as the wrong type.
        if (manager == nullptr || !IsDerivedFromClassID(manager, ExpectedClass(index)))
        {
            LogManagerFault(path, index, object);
            return Format("Could not preload global game manager #%i", index);
        }
        table.m_Managers[index] = manager;
    }
    return std::string();
}

// Goes over every global entry, including those PreloadGlobalManagers filled. A stored object
// deriving from GlobalGameManager must load as the entry's class, or start-up is refused; where
// the file has no such object, a fresh manager is made instead. Unused entries become null.
std::string PlayerLoadGlobalManagers(const std::string& path)
{
    ManagerContext& table = GetGlobalManagerTable();
    PersistentManager& persistent = GetPersistentManager();
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        GameManager* manager = nullptr;
        if (IsUsedEntry(i))
        {
            // The stored class is read before the object is resolved, so a file lacking this
            // manager leads to the fresh one below and not to an error.
            const int storedClass = persistent.GetClassIDFromPathAndLocalID(path, i + 1);
            if (storedClass != -1 && Object::IsDerivedFromClassID(storedClass, ClassID(GlobalGameManager)))
            {
                Object* object = Resolve(persistent.GetInstanceIDFromPathAndLocalID(path, i + 1));
                manager = dynamic_pptr_cast<GameManager>(object);
                if (manager == nullptr || !IsDerivedFromClassID(manager, ExpectedClass(i)))
                {
                    LogManagerFault(path, i, object);
                    return Format("Could not load global game manager #%i\n", i);
                }
            }
            else
            {
                manager = CreateGameManager(ExpectedClass(i));
            }
        }
        table.m_Managers[i] = manager;
    }
    // Refills the table from the live objects, which also catches what the loop cannot see: a
    // second live manager of the same class, or a fresh one that could not be created.
    const std::string problems = FindManagersForTable();
    if (!problems.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    persistent.ReserveFileInstanceIDs();
    return std::string();
}

// Reset comes before Awake because no stored data has filled the fields, and Awake should meet
// default values. Answers null when the class ID does not produce a GameManager.
GameManager* CreateGameManager(int classID)
{
    GameManager* manager = dynamic_pptr_cast<GameManager>(Object::CreateByClassID(classID));
    if (manager == nullptr)
        return nullptr;
    manager->Reset();
    manager->Awake(kDefaultAwakeFromLoad);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

// Counts live managers per entry, derived classes included, and fills the entry when exactly one
// fits. With none or several the entry ends up null, and just the global entries add to the text:
// two candidates give " Too many instances of " and the class name, none gives " Missing ". A
// level entry without a single match stays null silently.
std::string FindManagersForTable()
{
    std::vector<Object*> managers;
    Object::FindAllDerivedObjects(ClassID(GameManager), &managers);
    ManagerContext& table = GetGlobalManagerTable();
    std::string problems;
    for (int i = 0; i < kManagerCount; ++i)
    {
        if (!IsUsedEntry(i))
            continue;
        table.m_Managers[i] = nullptr;
        GameManager* found = nullptr;
        int candidates = 0;
        for (Object* object : managers)
        {
            if (IsDerivedFromClassID(object, ExpectedClass(i)))
            {
                ++candidates;
                found = static_cast<GameManager*>(object);
            }
        }
        if (candidates == 1)
            table.m_Managers[i] = found;
        else if (i < kGlobalManagerCount)
            problems += (candidates > 1 ? " Too many instances of " : " Missing ") + Object::ClassIDToString(ExpectedClass(i));
    }
    return problems;
}

// The given IDs are merely checked; the table is filled from all live managers. Resolving the IDs
// first means that anything this brings in is already live when the managers are listed.
void RebuildManagerTable(const std::vector<int>& managerIDs)
{
    for (int instanceID : managerIDs)
        if (dynamic_pptr_cast<GameManager>(Resolve(instanceID)) == nullptr)
            ErrorString("manager == NULL");

    std::vector<Object*> live;
    Object::FindAllDerivedObjects(ClassID(GameManager), &live);
    // Grouped by exact class ID, while FindManagersForTable also accepts derived classes.
    std::map<int, std::vector<GameManager*>> byClass;
    for (Object* object : live)
        byClass[object->GetClassID()].push_back(static_cast<GameManager*>(object));
    // Sorts by address, so among several managers of one class the lowest address is taken, which
    // need not be the one loaded last.
    for (auto& group : byClass)
        std::sort(group.second.begin(), group.second.end());

    ManagerContext& table = GetGlobalManagerTable();
    for (int i = 0; i < kManagerCount; ++i)
    {
        table.m_Managers[i] = nullptr;
        if (!IsUsedEntry(i))
            continue;
        auto group = byClass.find(ExpectedClass(i));
        if (group == byClass.end() || group->second.empty())
        {
            // A missing manager is made on the spot, so a level file that lacks one still leaves
            // the entry filled, unless the class cannot be created.
            table.m_Managers[i] = CreateGameManager(ExpectedClass(i));
            continue;
        }
        if (group->second.size() > 1)
            ErrorString("Multiple managers are loaded of type: " + Object::ClassIDToString(ExpectedClass(i)));
        table.m_Managers[i] = group->second.front();
    }
}

// Appends without clearing, so the caller passes an empty list or clears it. IDs are gathered
// rather than pointers because the list is used while objects are being destroyed.
void CollectLevelGameObjects(std::vector<int>& instanceIDs)
{
    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjects(ClassID(GameObject), &gameObjects);
    for (Object* object : gameObjects)
        if (!object->IsPersistent() && !IsKeptAcrossLoads(*object))
            instanceIDs.push_back(object->GetInstanceID());
}

void CollectLevelGameManagers(std::vector<int>& instanceIDs)
{
    for (int i = 0; i < kManagerCount; ++i)
    {
        GameManager* manager = GetGlobalManagerTable().m_Managers[i];
        if (manager != nullptr && IsDerivedFromClassID(manager, ClassID(LevelGameManager)))
            instanceIDs.push_back(manager->GetInstanceID());
    }
}

// Game objects go first, while the level managers their components may use still exist; the
// managers follow, and physics is told once both are gone.
void UnloadLevelObjects()
{
    Call(GetEngineServiceHooks().flushCullingData);

    std::vector<int> gameObjects;
    CollectLevelGameObjects(gameObjects);
    DestroyListed(gameObjects, ClassID(GameObject));

    std::vector<int> managers;
    CollectLevelGameManagers(managers);
    DestroyListed(managers, ClassID(LevelGameManager));

    if (GameManager* physics = GetGlobalManagerPtr(kPhysicsManagerIndex))
        physics->PhysicsLevelDestroyed();
}

void CompleteLevelLoad(const std::string& levelPath, const std::vector<int>& levelManagerIDs)
{
    PersistentManager& persistent = GetPersistentManager();
    // The table is complete before the threaded objects are integrated, so objects waking up there
    // find their managers.
    RebuildManagerTable(levelManagerIDs);
    persistent.IntegrateAllThreadedObjects();
    if (!persistent.IsStreamLoaded(levelPath))
        persistent.UnloadStream(levelPath);
    FindManagersForTable();
    // Runs after the new level is integrated, so assets shared by the old and the new level are
    // already in use again and need not be loaded twice.
    GarbageCollectSharedAssets(true);
    FlushAfterLevelLoad();
    // Comes after the script collection inside FlushAfterLevelLoad, so that collection does not
    // have to deal with the new wrappers.
    MakeSceneColliderWrappersAhead();
    Call(GetEngineServiceHooks().applyQualitySettings);
}

void CompleteMainDataLoad(const std::vector<int>& levelManagerIDs)
{
    std::vector<int> fresh;
    // Level managers made before the main data was read are destroyed first. Left alive, they
    // would share their class with the loaded ones, and RebuildManagerTable would report
    // duplicates and might pick the old one.
    CollectLevelGameManagers(fresh);
    for (int instanceID : fresh)
        DestroyObjectImmediateChecked(FindLoadedObjectByInstanceID(instanceID), false);

    PersistentManager& persistent = GetPersistentManager();
    RebuildManagerTable(levelManagerIDs);
    persistent.IntegrateAllThreadedObjects();
    if (!persistent.IsStreamLoaded(BundleLayout::kMainDataFile))
        persistent.UnloadStream(BundleLayout::kMainDataFile);
    AwakePhysicsManager();
    RunLevelLoadDelayedCalls();
    MakeSceneColliderWrappersAhead();
    Call(GetEngineServiceHooks().applyQualitySettings);
}

void AppendLevelLightmaps(LightmapSettings& current, const LightmapSettings& loaded,
                          const std::vector<int>& levelObjectIDs)
{
    // Taken before anything is appended. With 3 current lightmaps the offset is 3, so a renderer
    // that used loaded lightmap 0 moves to 3 and one that used 2 moves to 5, matching where the
    // append puts them.
    const int offset = int(current.GetLightmaps().size());
    for (int instanceID : levelObjectIDs)
    {
        Object* object = FindLoadedObjectByInstanceID(instanceID);
        if (Renderer* renderer = dynamic_pptr_cast<Renderer>(object))
        {
            // Renderers without a lightmap keep their index, as it does not point into the list
            // and must not be shifted.
            if (renderer->IsLightmapped())
                renderer->SetLightmapIndex(renderer->GetLightmapIndexRaw() + offset);
        }
        else if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object))
        {
            if (behaviour->GetScriptClassName() == "Terrain")
            {
                MessageData data = MessageData::Int(offset);
                SendMessageToComponent(*behaviour, kShiftLightmapIndex, data);
            }
        }
    }
    current.AppendLightmaps(loaded.GetLightmaps());
}

void CompleteAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>* levelObjectIDs)
{
    // The loaded level's lightmaps join the scene's: its renderers' indices move past the
    // current lightmaps (terrain scripts hear by how much), then the lightmaps are appended.
    // The loaded manager itself never stays.
    if (levelObjectIDs != nullptr)
    {
        LightmapSettings* loaded = nullptr;
        for (int instanceID : *levelObjectIDs)
        {
            loaded = dynamic_pptr_cast<LightmapSettings>(FindLoadedObjectByInstanceID(instanceID));
            if (loaded != nullptr)
                break;
        }
        LightmapSettings* current = GetLightmapSettingsPtr();
        // The loaded settings must not be the table's own, or the scene would append its lightmaps
        // to itself and then lose the manager. With no current settings the lightmaps are dropped
        // along with the loaded manager.
        if (loaded != nullptr && loaded != current)
        {
            if (current != nullptr && !loaded->GetLightmaps().empty())
                AppendLevelLightmaps(*current, *loaded, *levelObjectIDs);
            DestroyObjectImmediateChecked(loaded, false);
        }
    }
    PersistentManager& persistent = GetPersistentManager();
    if (!persistent.IsStreamLoaded(levelPath))
        persistent.UnloadStream(levelPath);
    MakeSceneColliderWrappersAhead();
}

void FlushAfterLevelLoad()
{
    const EngineServiceHooks& services = GetEngineServiceHooks();
    const PlayerLoopHooks& loop = GetPlayerLoopHooks();
    Call(services.flushTextMeshes);
    Call(services.releaseTemporaryRenderTextures);
    Call(services.invalidateGfxState);
    // The hook table itself can be absent as well as the hook, so both are tested.
    if (const ScriptCollectionHooks* scripts = GetScriptCollectionHooks())
        Call(scripts->collectGarbage);
    Call(loop.updateAllParticleEmitters);
    Call(loop.processPendingSceneUpdates);
    // Physics is awoken before the delayed calls, so calls that run in this pass already see it
    // awake.
    AwakePhysicsManager();
    RunLevelLoadDelayedCalls();
}

// Objects go while the class registry still exists, since finding and checking them needs class
// IDs; message and class registries follow, then the subsystems behind the hooks.
void CleanupEngine()
{
    const EngineServiceHooks& services = GetEngineServiceHooks();
    Call(services.flushTextMeshes);
    DestroyAllObjects();
    MessageIdentifier::CleanupRegisteredMessages();
    Object::CleanupClasses();
    Call(services.cleanupShaderSide);
    Call(services.cleanupRenderBufferPool);
    Call(services.cleanupGUIManager);
}

void DestroyAllObjects()
{
    const EngineServiceHooks& services = GetEngineServiceHooks();

    // 1. The level's game objects, then every other one that no file holds.
    std::vector<Object*> found;
    std::vector<int> gameObjects;
    CollectLevelGameObjects(gameObjects);
    DestroyListed(gameObjects, ClassID(GameObject));
    // The second round takes the kDontSave game objects that CollectLevelGameObjects leaves out.
    // File-backed ones remain for the deletion below.
    gameObjects.clear();
    Object::FindAllDerivedObjects(ClassID(GameObject), &found);
    for (Object* object : found)
        if (!object->IsPersistent())
            gameObjects.push_back(object->GetInstanceID());
    DestroyListed(gameObjects, ClassID(GameObject));

    // 2.
    Call(services.destroyRendererHiddenObject);

    // 3.-5. Deleted without messages. The persistent manager's lock comes before the
    // object map's, as everywhere else.
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr)
        persistent->Lock();
    LockObjectMap();
    Call(services.flushTextMeshes);
    Call(services.destroyTemporaryRenderTextures);
    // By ID: a destructor may end other objects of the list.
    std::vector<int> ids;
    // Pass 0 spares objects flagged kDontSave and pass 1 takes them, so kept objects outlive the
    // ordinary ones that may refer to them. Managers are left out of both passes because
    // destructors may still need them.
    for (int pass = 0; pass < 2; ++pass)
    {
        ids.clear();
        Object::FindAllDerivedInstanceIDs(ClassID(Object), &ids);
        for (int instanceID : ids)
        {
            Object* object = FindLoadedObjectByInstanceID(instanceID);
            if (object != nullptr && !IsDerivedFromClassID(object, ClassID(GameManager)) &&
                (pass == 1 || !IsKeptAcrossLoads(*object)))
                Object::DeleteWithAllocator(object);
        }
    }
    ManagerContext& table = GetGlobalManagerTable();
    // Runs from the highest index down, so the level entries go before the global ones. Entry 0 is
    // not deleted here and stays until the final sweep.
    for (int i = kManagerCount - 1; i >= 1; --i)
    {
        GameManager* manager = table.m_Managers[i];
        if (manager == nullptr)
            continue;
        // The link to the file is cut before the deletion, so the persistent manager does not keep
        // an entry for an object that is gone.
        if (persistent != nullptr)
            persistent->MakeObjectNonPersistent(manager->GetInstanceID(), 0);
        Object::DeleteWithAllocator(manager);
        table.m_Managers[i] = nullptr;
    }
    // Sweeps up what is left: the manager of entry 0 and managers that were live without being in
    // the table.
    ids.clear();
    Object::FindAllDerivedInstanceIDs(ClassID(Object), &ids);
    for (int instanceID : ids)
        Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(instanceID));

    // 6.-7.
    Call(services.destroyMaterialPropertySheets);
    Call(services.waitForScreenshotWriter);
    // Released in the reverse order of locking, with the same null test as the lock so that the
    // two stay paired.
    UnlockObjectMap();
    if (persistent != nullptr)
        persistent->Unlock();
}
