/*
 * Loads the script assemblies into the Mono runtime and derives from them what the engine looks up
 * by class ID or by name. Awake picks the assemblies and runs ReloadAssemblies: old script
 * instances are released, images are loaded, then the class-ID tables and the common class record
 * are rebuilt before the hooks rebind the scripts. An image has the same index as its assembly's
 * name, and a null entry means it is not loaded. Entry 0 is the engine assembly, without which the
 * tables hold only nulls. The two global table pointers alias the manager's own vectors.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoInternalCallCheck.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <fstream>

// Both pointers borrow the data of a manager's vectors: RebuildClassIDTables sets them, and the
// destructor of the manager they point into nulls them. They carry no size, so a reader must index
// with a registered class ID.
MonoClass** g_ClassIDToManagedClass = nullptr;
MonoVTable** g_ClassIDToVTable = nullptr;

namespace
{
// Kept outside the manager, so hooks can be installed before one exists.
AssemblyReloadHooks g_ReloadHooks;

const char* const kEngineNamespace = "TolvuEngine";

// A whole regular file, silently: a missing assembly or symbol file is reported by the
// caller. Anything else (a folder, a FIFO) is not opened: it would fail or block.
bool ReadWholeFile(std::string& contents, const std::string& path)
{
    if (!IsRegularFile(path))
        return false;
    // Binary mode keeps the size from tellg equal to the bytes read; text translation on Windows
    // would break that.
    std::ifstream file(PathToAbsolute(path), std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    // tellg gives -1 on failure, which the cast to size_t would turn into a huge resize.
    if (size < 0)
        return false;
    contents.resize(size_t(size));
    file.seekg(0, std::ios::beg);
    // A short read fails the stream, so a file that shrank since it was measured is refused, not
    // passed on truncated. An empty file succeeds, with empty contents.
    if (!file.read(contents.data(), size))
    {
        contents.clear();
        return false;
    }
    return true;
}

// The runtime puts the invoke wrappers it makes for an assembly's methods into the assembly's
// module class, whose type object comes with the class's first use: the first message with an
// argument (a trigger's collider) would make it in its frame. Made with the assembly's load,
// it is kept for good; making the vtable runs no initializer.
void MakeModuleClassReady(MonoImage* image)
{
    MonoDomain* domain = mono_domain_get();
    // A metadata token is a table tag plus a row counted from 1, and row 1 of the type table is
    // the module class in every assembly. Null images are let through to here by the reload and
    // skipped.
    if (MonoClass* module = domain && image ? mono_class_get(image, MONO_TOKEN_TYPE_DEF | 1) : nullptr)
        mono_class_vtable(domain, module);
}

// Logs the exception's ToString text. ToString is managed code that can throw as well; inner is
// then set, and a fixed sentence stands in for the text.
void LogException(MonoObject* exception)
{
    MonoObject* inner = nullptr;
    MonoString* text = mono_object_to_string(exception, &inner);
    std::string message = inner ? std::string("Exception while describing an exception") : ManagedStringToStdString(text);
    LogMessage(message, 0, __FILE__, __LINE__, kManagedException, 0, 0);
}
}

// Replaces the whole set: a step left null in the new hooks is skipped from then on, even if it
// was set before.
void SetAssemblyReloadHooks(const AssemblyReloadHooks& hooks)
{
    g_ReloadHooks = hooks;
}

const AssemblyReloadHooks& GetAssemblyReloadHooks()
{
    return g_ReloadHooks;
}

// The class record is raw pointers without initializers, so it has to be zeroed. The rebuild
// without an engine image still sizes the tables for the registered class IDs, so a lookup before
// the first load reads null instead of indexing an empty vector.
MonoManager::MonoManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    ClearCommonClasses();
    RebuildClassIDTables(nullptr, nullptr);
}

MonoManager::~MonoManager()
{
    // A manager built later has pointed the globals at its own tables; the comparison keeps this
    // destructor from clearing those.
    if (g_ClassIDToManagedClass == m_ClassIDToClass.data())
    {
        g_ClassIDToManagedClass = nullptr;
        g_ClassIDToVTable = nullptr;
    }
    SetLogPreprocessCallback(nullptr);
    // Armed GUI calls hold this manager's Event class and pass methods.
    DisarmScriptGUICalls();
}

MonoManager* GetMonoManagerPtr()
{
    return GetManagerPtrFromContext<MonoManager>(kMonoManagerIndex);
}

MonoManager& GetMonoManager()
{
    return GetManagerFromContext<MonoManager>(kMonoManagerIndex);
}

void MonoManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Loaded by a process that runs no scripts (a tool, a test), there is no runtime to
    // load the assemblies into.
    if (GetScriptRuntimeState() != kScriptRuntimeStarted)
        return;
    // The assembly names must be in place by now. With an empty list nothing is selected, and a
    // first load ends in kEngineAssemblyMissing.
    ReloadAssemblies(GetAvailableAssemblies());
}

// The index is not checked: it must be at least 0 and below the number of names.
std::string MonoManager::GetAssemblyPath(int index) const
{
    return JoinPath("Managed", m_AssemblyNames[size_t(index)]);
}

// Entry 0 is selected without a look at the disk, so a missing engine assembly is reported as a
// failed load, while an absent script assembly is passed over quietly. With four names of which
// the last has no file, the bits are 1, 0, 1, 0.
AssemblySelection MonoManager::GetAvailableAssemblies() const
{
    AssemblySelection selection(uint32_t(m_AssemblyNames.size()));
    if (m_AssemblyNames.empty())
        return selection;
    selection.Set(0);
    for (size_t i = 2; i < m_AssemblyNames.size(); ++i)
    {
        // The name is tested first, so a stored name that leads out of the folder is not even
        // probed.
        if (IsPlainFileName(m_AssemblyNames[i]) && IsRegularFile(GetAssemblyPath(int(i))))
            selection.Set(uint32_t(i));
    }
    return selection;
}

// Fills the image list slot by slot. A slot ends up null when its entry is unselected or when any
// step of its load fails; a failure only moves on to the next name, and ReloadAssemblies finds it
// by the null slot.
void MonoManager::LoadAssemblies(const AssemblySelection& selection)
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // The selection may be shorter than the name list; entries past its end count as
        // unselected.
        bool selected = i < selection.GetBitCount() && selection.Test(uint32_t(i));
        if (!selected)
        {
            // An unselected entry clears its slot but does not grow the list. Starting empty, with
            // entries 0 and 2 of four selected, the list ends with three slots, the middle one
            // null, so users must check the size as well as the pointer.
            if (i < m_ScriptImages.size())
                m_ScriptImages[i] = nullptr;
            continue;
        }
        if (m_ScriptImages.size() < i + 1)
            m_ScriptImages.resize(i + 1, nullptr);
        // Cleared before the load, so that a failure below cannot leave the previous image in
        // place.
        m_ScriptImages[i] = nullptr;

        // The names come from the stored script manager: one that is not a file name
        // would make the path the folder itself or one outside it.
        if (!IsPlainFileName(m_AssemblyNames[i]))
        {
            ErrorString(Format("The script assembly name \"%s\" is not a file name inside \"Managed\"; it is not loaded.",
                               m_AssemblyNames[i].c_str()));
            continue;
        }
        std::string path = GetAssemblyPath(int(i));
        std::string bytes;
        if (!ReadWholeFile(bytes, path))
            continue;

        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The 1 asks Mono to copy the bytes, which is needed because the buffer dies with this
        // pass of the loop. The final 0 opens the image for execution, not for reflection only.
        MonoImage* image = mono_image_open_from_data_full(bytes.data(), uint32_t(bytes.size()), 1, &status, 0);
        if (!image || status != MONO_IMAGE_OK)
        {
            ConsolePrintf("Failed loading assembly %s\n", path.c_str());
            continue;
        }
        // Symbols for file and line in stack traces (the runtime keeps its own copy); they
        // must be known before the assembly loads, which files the image without them.
        std::string symbols;
        // The extension is added to the whole file name: Game.dll has its symbols in Game.dll.mdb.
        // Without that file the assembly still loads.
        if (ReadWholeFile(symbols, path + ".mdb"))
            mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols.data()),
                                              int(symbols.size()));
        MonoAssembly* assembly = mono_assembly_load_from_full(image, path.c_str(), &status, 0);
        if (!assembly || status != MONO_IMAGE_OK)
        {
            ConsolePrintf("Failed loading assembly '%s'\n", path.c_str());
            mono_image_close(image);
            continue;
        }
        // Generated bindings of other rows would call bodies with the wrong arguments.
        MonoImage* loaded = mono_assembly_get_image(assembly);
        std::string refusal = CheckInternalCallHash(loaded, path);
        // An assembly without a hash gives an empty refusal and passes. A refused one keeps its
        // null slot, so lookups through the image list do not reach it, although the runtime has
        // loaded it.
        if (!refusal.empty())
        {
            ErrorString(refusal);
            continue;
        }
        m_ScriptImages[i] = loaded;
    }
}

// The steps depend on their order: GUI calls, script instances and wrappers let go of the old
// classes first, then the images load, then the lookups are rebuilt, and only then do the hooks
// run that use them. A failed script assembly does not stop the reload; a missing engine assembly
// ends it before any rebinding.
AssemblyReloadResult MonoManager::ReloadAssemblies(const AssemblySelection& selection)
{
    DisarmScriptGUICalls();
    if (g_ReloadHooks.stopLoadingThread)
        g_ReloadHooks.stopLoadingThread();

    // This only reports; the reload still runs. One earlier load is enough to make the list
    // non-empty, even if its slots are all null.
    if (!m_ScriptImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Carries the instance IDs from the release hook to the recreate hook. If nothing fills it,
    // the recreate hook gets an empty list.
    std::vector<int> behaviours;
    if (g_ReloadHooks.releaseScriptInstances)
        g_ReloadHooks.releaseScriptInstances(behaviours);
    if (g_ReloadHooks.unlinkAllWrappers)
        g_ReloadHooks.unlinkAllWrappers();

    SetupRuntimeSecurity();
    AssemblySelection toLoad(selection);
    LoadAssemblies(toLoad);

    bool failed = false;
    // LoadAssemblies returns no result, so a failure shows here as a selected entry without an
    // image, whichever step it failed at.
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (i >= selection.GetBitCount() || !selection.Test(uint32_t(i)))
            continue;
        if (i < m_ScriptImages.size() && m_ScriptImages[i])
            continue;
        std::string message = "Loading script assembly \"" + GetAssemblyPath(int(i)) + "\" failed!";
        LogMessage(message, 0, __FILE__, __LINE__, kAssetImportError | kLog, 0, GetInstanceID());
        failed = true;
    }

    // The release hooks have run by now, so the old instances can be reclaimed before new ones are
    // made.
    CollectAllGarbage();

    if (m_ScriptImages.empty() || !m_ScriptImages[0])
    {
        // Script images may have loaded, but without the engine classes they are of no use.
        // Everything is emptied together, so that users find null and not a partial set.
        for (MonoImage*& image : m_ScriptImages)
            image = nullptr;
        RebuildClassIDTables(nullptr, nullptr);
        ClearCommonClasses();
        return kEngineAssemblyMissing;
    }

    // The tables come before the common classes, because RebuildCommonClasses reads the
    // MonoBehaviour class out of them.
    RebuildClassIDTables(m_ScriptImages[0], m_ScriptImages.size() > 1 ? m_ScriptImages[1] : nullptr);
    RebuildCommonClasses();
    for (MonoImage* image : m_ScriptImages)
        MakeModuleClassReady(image);
    // Rebinding precedes recreation, so that the instances are made from the classes of the new
    // images.
    if (g_ReloadHooks.rebindScripts)
        g_ReloadHooks.rebindScripts(*this);
    if (g_ReloadHooks.recreateScriptInstances)
        g_ReloadHooks.recreateScriptInstances(behaviours);
    if (g_ReloadHooks.recreateGUIIDList)
        g_ReloadHooks.recreateGUIIDList(*this);
    return failed ? kAssemblyFailed : kAssembliesLoaded;
}

// Compares the stored name exactly, extension included: "Game" does not find "Game.dll". The first
// of two equal names wins.
int MonoManager::GetAssemblyIndexFromName(const std::string& name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == name)
            return int(i);
    }
    return -1;
}

// Pass a loaded image: null matches the first empty slot and gives its index, not -1.
int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_ScriptImages.size(); ++i)
    {
        if (m_ScriptImages[i] == image)
            return int(i);
    }
    return -1;
}

MonoClass* MonoManager::GetEngineClass(const char* name, bool optional) const
{
    MonoImage* engine = GetEngineImage();
    MonoClass* klass = engine ? mono_class_from_name(engine, kEngineNamespace, name) : nullptr;
    if (!klass && !optional)
        ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    return klass;
}

// The search goes in list order, so an engine class hides a script class of the same name and
// namespace.
MonoClass* MonoManager::FindClassInAnyAssembly(const char* name, const char* nameSpace) const
{
    for (MonoImage* image : m_ScriptImages)
    {
        if (!image)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

MonoMethod* MonoManager::FindOptionalEngineMethod(const char* className, const char* methodName) const
{
    MonoClass* klass = FindClassInAnyAssembly(className, kEngineNamespace);
    // The -1 accepts any parameter count, so an overloaded name gives whichever overload the
    // runtime finds first.
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* GetMonoManagerClassMethod(const MonoManager& manager, const char* className, const char* methodName)
{
    MonoMethod* method = manager.FindOptionalEngineMethod(className, methodName);
    if (!method)
        ErrorString(Format("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                           className, methodName));
    return method;
}

MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    for (const char* nameSpace : {"TolvuEngine", "TolvuEditor", "TolvuEditorInternal"})
    {
        // The first namespace that has the class decides. If the class lacks the method the answer
        // is null, and the later namespaces are not tried.
        if (MonoClass* klass = manager->FindClassInAnyAssembly(className, nameSpace))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

MonoClass* MonoManager::FindClass(const std::string& name, const std::string& nameSpace,
                                  const std::string& assemblyName) const
{
    MonoImage* image = nullptr;
    int index = GetAssemblyIndexFromName(assemblyName);
    if (index >= 0)
    {
        // A listed assembly is answered from its slot alone. When it is not loaded, or was
        // refused, the result is null and the runtime's own list is not asked.
        if (size_t(index) < m_ScriptImages.size())
            image = m_ScriptImages[size_t(index)];
    }
    else
    {
        // The runtime keys its loaded assemblies by simple name, without the extension.
        std::string simpleName = assemblyName;
        // Drops the four characters of the extension: "mscorlib.dll" becomes "mscorlib".
        if (EndsWith(simpleName, ".dll"))
            simpleName.resize(simpleName.size() - 4);
        MonoAssemblyName* parsed = mono_assembly_name_new(simpleName.c_str());
        if (parsed)
        {
            // Finds only what is already loaded; it does not trigger a load.
            if (MonoAssembly* assembly = mono_assembly_loaded(parsed))
                image = mono_assembly_get_image(assembly);
            mono_assembly_name_free(parsed);
        }
    }
    if (!image)
        return nullptr;
    return mono_class_from_name(image, nameSpace.c_str(), name.c_str());
}

void MonoManager::ClearCommonClasses()
{
    // Valid only while the record consists of plain pointers; a member with a constructor, such as
    // a string, would be corrupted here.
    memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
}

// Refills the record from the loaded images, so the images and the class-ID tables must be ready.
// E and M log a missing class or method, the two optional forms stay silent, and L looks in the
// core library. Whatever is not found stays null.
void MonoManager::RebuildCommonClasses()
{
    CommonManagedClasses& c = m_CommonClasses;
    ClearCommonClasses();
    auto E = [this](const char* name) { return GetEngineClass(name, false); };
    auto Optional = [this](const char* name) { return GetEngineClass(name, true); };
    MonoImage* corlib = mono_get_corlib();
    auto L = [corlib](const char* nameSpace, const char* name) { return mono_class_from_name(corlib, nameSpace, name); };
    auto M = [this](const char* klass, const char* method) { return GetMonoManagerClassMethod(*this, klass, method); };
    auto OptionalMethod = [this](const char* klass, const char* method) {
        return FindOptionalEngineMethod(klass, method);
    };

    // Taken from the class-ID table instead of by name, so it may be the class of a native base if
    // the engine assembly has no match of its own.
    c.monoBehaviour = ClassIDToManagedClass(ClassID(MonoBehaviour));
    c.component = E("Component");
    c.scriptableObject = E("ScriptableObject");
    c.vector2 = E("Vector2");
    c.vector3 = E("Vector3");
    c.vector4 = E("Vector4");
    c.rect = E("Rect");
    c.quaternion = E("Quaternion");
    c.matrix4x4 = E("Matrix4x4");
    c.resolution = E("Resolution");
    c.particle = E("Particle");
    c.color = E("Color");
    c.raycastHit = Optional("RaycastHit");
    c.animationState = Optional("AnimationState");
    c.collider = Optional("Collider");
    c.camera = E("Camera");
    c.renderTexture = E("RenderTexture");
    c.layerMask = E("LayerMask");
    c.serializeField = E("SerializeField");
    c.enumClass = mono_get_enum_class();
    c.iEnumerator = L("System.Collections", "IEnumerator");
    c.uInt16 = L("System", "UInt16");
    c.uInt32 = L("System", "UInt32");
    c.int16 = L("System", "Int16");
    c.int32 = L("System", "Int32");
    c.byteClass = L("System", "Byte");
    c.string = L("System", "String");
    c.floatSingle = L("System", "Single");
    c.floatDouble = L("System", "Double");
    c.waitForSeconds = E("WaitForSeconds");
    c.waitForFixedUpdate = E("WaitForFixedUpdate");
    c.waitForEndOfFrame = E("WaitForEndOfFrame");
    c.www = Optional("WWW");
    c.iPhoneKeyboard = E("iPhoneKeyboard");
    c.mesh = Optional("Mesh");
    c.coroutine = E("Coroutine");
    c.collision = Optional("Collision");
    c.contactPoint = Optional("ContactPoint");
    c.controllerColliderHit = Optional("ControllerColliderHit");

    c.event = E("Event");
    c.object = E("Object");
    c.hideInInspector = E("HideInInspector");
    c.serializePrivateVariables = E("SerializePrivateVariables");
    c.rpc = Optional("RPC");
    c.hostData = Optional("HostData");
    c.bitStream = Optional("BitStream");
    c.networkPlayer = Optional("NetworkPlayer");
    c.networkViewID = Optional("NetworkViewID");
    c.networkMessageInfo = Optional("NetworkMessageInfo");
    c.guiStyle = E("GUIStyle");
    c.animationCurve = E("AnimationCurve");
    c.boneWeight = E("BoneWeight");
    c.invokeMember = M("SetupCoroutine", "InvokeMember");
    c.invokeStatic = M("SetupCoroutine", "InvokeStatic");
    c.getRequiredComponents = M("AttributeHelperEngine", "GetRequiredComponents");
    c.checkIsEditorScript = M("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = M("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal = M("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = M("StackTraceUtility", "PostprocessStacktrace");
    c.beginGUI = OptionalMethod("GUIUtility", "BeginGUI");
    c.endGUI = OptionalMethod("GUIUtility", "EndGUI");
    c.beginWindows = OptionalMethod("GUI", "BeginWindows");
    c.beginWindowsPass = OptionalMethod("GUI", "BeginWindowsPass");
    c.beginTabControlSearch = OptionalMethod("GUIUtility", "BeginTabControlSearch");
    c.endTabControlSearch = OptionalMethod("GUIUtility", "EndTabControlSearch");
    c.internalGetKeyboardControl = M("GUIUtility", "Internal_GetKeyboardControl");
    c.internalSetKeyboardControl = M("GUIUtility", "Internal_SetKeyboardControl");
    c.endWindows = OptionalMethod("GUI", "EndWindows");
    c.cullAllTerrains = OptionalMethod("Terrain", "CullAllTerrains");
    c.cullAllTerrainsShadowCaster = OptionalMethod("Terrain", "CullAllTerrainsShadowCaster");
    c.callLogCallback = M("Application", "CallLogCallback");
    c.animationEvent = E("AnimationEvent");
    c.assetBundleRequest = E("AssetBundleRequest");
    c.asyncOperation = E("AsyncOperation");
    c.cacheIndex = E("CacheIndex");
    c.cachedFile = Optional("CachedFile");
    c.keyframe = E("Keyframe");
    c.idList = E("IDList");
    // The record holds Event twice; one lookup keeps a missing class to one report.
    c.eventSecond = c.event;

    // Stack traces show script paths relative to the project folder.
    if (MonoMethod* setProjectFolder = M("StackTraceUtility", "SetProjectFolder"))
    {
        std::string folder = GetCurrentDirectory();
        // The slash makes the folder a usable prefix: "/work/game" becomes "/work/game/". An empty
        // result stays empty, as a lone slash would mean the root.
        if (!folder.empty())
            folder += '/';
        // A reference argument is passed as the object pointer itself, unlike the value argument
        // in CreateIDList, which is passed by address.
        void* args[] = {NewManagedStringFromStdString(folder)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setProjectFolder, nullptr, args, &exception);
        if (exception)
            LogException(exception);
    }
}

// Gives each native class ID the managed class of its own name, or else that of the nearest native
// base that has one. If B derives from A and only A has a managed class, both IDs map to A's.
void MonoManager::RebuildClassIDTables(MonoImage* engineImage, MonoImage*)
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), classIDs, false);
    int largest = 0;
    for (int id : classIDs)
        largest = std::max(largest, id);

    // The tables are indexed directly by ID, hence one more entry than the largest: 116 as the
    // largest gives 117 entries. IDs nobody registered stay null.
    m_ClassIDToClass.assign(size_t(largest) + 1, nullptr);
    m_ClassIDToVTable.assign(size_t(largest) + 1, nullptr);
    // assign may move the vectors' storage, so the globals are set again on each rebuild, and
    // before the early return, so that they are valid without an engine image too.
    g_ClassIDToManagedClass = m_ClassIDToClass.data();
    g_ClassIDToVTable = m_ClassIDToVTable.data();
    if (!engineImage)
        return;

    MonoClass* objectClass = mono_class_from_name(engineImage, kEngineNamespace, "Object");
    for (int start : classIDs)
    {
        MonoClass* found = nullptr;
        for (int id = start;; id = Object::GetSuperClassID(id))
        {
            const std::string& name = Object::ClassIDToString(id);
            MonoClass* klass = name.empty() ? nullptr : mono_class_from_name(engineImage, kEngineNamespace, name.c_str());
            // A managed class that merely shares the name but does not derive from Object is
            // passed over, and the walk goes on to the base. Object counts as its own subclass
            // here, so it can match itself.
            if (klass && objectClass && mono_class_is_subclass_of(klass, objectClass, false))
            {
                found = klass;
                break;
            }
            // Tested after the lookup, so that Object gets its try before the walk ends. If
            // nothing matched, the entry is null.
            if (id == ClassID(Object))
                break;
        }
        m_ClassIDToClass[size_t(start)] = found;
        m_ClassIDToVTable[size_t(start)] = found ? mono_class_vtable(mono_domain_get(), found) : nullptr;
    }
}

void MonoManager::RegisterScript(MonoScript* script)
{
    // The scripts are a set, so registering one twice leaves a single entry.
    m_Scripts.insert(PPtr<MonoScript>(script));
}

// Returns the first match in set order and erases dead references on the way, so the predicate is
// given only live scripts. The walk stops at the match, so dead entries behind it stay in the set
// until a later search.
template<class Predicate>
MonoScript* MonoManager::FindScript(Predicate matches)
{
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = *it;
        if (!script)
        {
            // Erasing invalidates the iterator, so the loop continues from the one erase returns.
            // This is why the loop header has no increment.
            it = m_Scripts.erase(it);
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}

// A null class would match the first script that has no class, so pass a real one.
MonoScript* MonoManager::FindScriptForClass(MonoClass* klass)
{
    return FindScript([klass](const MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* MonoManager::FindScriptByClassName(const std::string& className)
{
    return FindScript([&className](const MonoScript& script) { return script.GetScriptClassName() == className; });
}

// Returns 0 when no object could be made. A constructor that is missing or throws does not change
// the result: the exception is logged and the handle is still returned.
uint32_t MonoManager::CreateIDList(void* nativeList, MonoClass* klass) const
{
    MonoObject* list = mono_object_new(mono_domain_get(), klass);
    if (!list)
        return 0;
    if (MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1))
    {
        // The constructor takes the native pointer as a value, and Mono expects the address of a
        // value argument, so this passes the address of the parameter and not the list pointer
        // itself.
        void* args[] = {&nativeList};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, list, args, &exception);
        if (exception)
            LogException(exception);
    }
    // The 0 means not pinned: the handle keeps the object alive but does not fix its address. The
    // caller owns the handle and must free it, or the list is never collected.
    return mono_gchandle_new(list, 0);
}

IMPLEMENT_CLASS(MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)
