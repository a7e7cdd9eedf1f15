/*
 * Binds a script asset to its managed class and caches the methods the engine calls on it. Rebuild
 * looks the class up by assembly, namespace and name through the manager, and BuildMethodCache
 * sorts it into a script kind, collects its instance methods by name and fills two parallel
 * arrays: the managed methods and, where one can be had, native entry points for them.
 * MethodChecker decides which signatures are accepted; a rejected method leaves its slot null,
 * usually with a logged script error. Method pointers belong to the runtime, while the name keys
 * of the method map are owned here.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdlib>

namespace
{
RPCRegistrationHook g_RPCRegistrationHook = nullptr;

// Signature errors of script classes: logged, never thrown.
const int kScriptErrorMode = kScriptCompileError | kLog; // 0x804

// The position in this table is the slot in the method cache, so the order must match the entry
// constants. "Start" and "Main" are each listed twice on purpose: one slot takes the method in
// either form, the other only when it is not a coroutine.
const char* const kFixedMethodNames[kScriptMethodCacheFixedCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy"};

int ParameterCount(MonoMethod* method)
{
    return int(mono_signature_get_param_count(mono_method_signature(method)));
}

// The runtime hands out parameters only through a forward iterator, so index 1 takes two steps
// from the beginning. Null when the method has fewer parameters than asked for.
MonoType* ParameterType(MonoMethod* method, int index)
{
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(mono_method_signature(method), &iterator);
    return type;
}

MonoClass* ParameterClass(MonoMethod* method, int index)
{
    MonoType* type = ParameterType(method, index);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// An empty string stands in for a missing class because the error texts append the result to a
// std::string, which must not be given null.
const char* NameOf(MonoClass* klass)
{
    return klass ? mono_class_get_name(klass) : "";
}

// The entries behaviours call without arguments and without a result get the runtime's
// native-to-managed thunk of their method: a plain call that still catches what the script
// throws, at a fraction of the runtime's invoke. Other entries (Start and Main, whose
// enumerator is wanted; methods with a result or parameters) are invoked.
void* DirectEntryPoint(int entry, MonoMethod* method)
{
    // Precompiled code is taken for whichever entry has it, before the entry and signature tests
    // below; those only limit who gets a thunk.
    if (void* compiled = GetCompiledMethodCode(mono_domain_get(), method))
        return compiled;
    switch (entry)
    {
    case kUpdate:
    case kLateUpdate:
    case kFixedUpdate:
    case kAwake:
    case kRenderObject:
    case kOnEnable:
    case kOnDisable:
    case kOnDisableInternal:
    case kDrawGizmos:
    case kValidate:
    case kOnDestroy:
    case kGUI:
        break;
    default:
        return nullptr;
    }
    // CheckFixed has already turned away parameters for these entries but lets other results
    // through: an Update that returns int is accepted there, gets no thunk here and has to be
    // invoked.
    MonoMethodSignature* signature = mono_method_signature(method);
    if (mono_signature_get_param_count(signature) != 0 ||
        mono_type_get_type(mono_signature_get_return_type(signature)) != MONO_TYPE_VOID)
        return nullptr;
    return mono_method_get_unmanaged_thunk(method);
}

// Judges the signatures for one BuildMethodCache run. It keeps references to the script and the
// common classes, so it must not outlive either. The two Check functions that return a method give
// back the one passed in, or null to leave the slot empty.
class MethodChecker
{
public:
    MethodChecker(const MonoScript& script, const CommonManagedClasses& common) : m_Script(script), m_Common(common) {}

    void Error(const std::string& text) const
    {
        LogMessage(text, 0, __FILE__, __LINE__, kScriptErrorMode, m_Script.GetInstanceID(), 0);
    }

    // The test runs from the expected class up to the declared one: a script may declare the
    // expected class itself, one of its base classes or an interface it implements, but not
    // something more derived. When the expected class is unknown (null), only a parameter of type
    // object fits.
    bool ParameterFits(MonoMethod* method, int index, MonoClass* expected) const
    {
        MonoClass* klass = ParameterClass(method, index);
        if (!klass)
            return false;
        if (klass == mono_get_object_class())
            return true;
        return expected && mono_class_is_subclass_of(expected, klass, true);
    }

    bool CheckOneParameter(MonoMethod* method, const char* name, MonoClass* expected) const
    {
        if (ParameterCount(method) != 1)
        {
            Error(std::string("Script error: ") + name + ".\nThe function must have exactly 1 parameter.\n"
                  "The function will be ignored.");
            return false;
        }
        if (!ParameterFits(method, 0, expected))
        {
            Error(std::string("Script error: ") + name + ".\nThe function parameter has to be of type: " +
                  NameOf(expected) + "\nThe function will be ignored.");
            return false;
        }
        return true;
    }

    bool CheckTwoParameters(MonoMethod* method, const char* name, MonoClass* first, MonoClass* second) const
    {
        if (ParameterCount(method) != 2)
        {
            Error(std::string("Script error: ") + name + ".\nThe function must have exactly 2 parameters.\n"
                  "The function will be ignored.");
            return false;
        }
        if (!ParameterFits(method, 0, first) || !ParameterFits(method, 1, second))
        {
            Error(std::string("Script error: ") + name + ".\nThe function parameters have to of type: " +
                  NameOf(first) + " and " + NameOf(second) + "\nThe function will be ignored.");
            return false;
        }
        return true;
    }

    // Entries 0 to 18.
    MonoMethod* CheckFixed(int index, MonoMethod* method) const
    {
        const char* name = kFixedMethodNames[index];
        if (index == kSerializeNetView)
        {
            // The message info is optional, so one parameter is checked as the stream alone. Any
            // other count goes to the two-parameter check: with 0 or 3 parameters the script gets
            // the "exactly 2 parameters" error.
            bool ok = ParameterCount(method) == 1
                          ? CheckOneParameter(method, name, m_Common.bitStream)
                          : CheckTwoParameters(method, name, m_Common.bitStream, m_Common.networkMessageInfo);
            return ok ? method : nullptr;
        }
        if (index == kNetworkInstantiate)
            return CheckOneParameter(method, name, m_Common.networkMessageInfo) ? method : nullptr;
        if (index == kRenderImageFilter)
            return CheckTwoParameters(method, name, m_Common.renderTexture, m_Common.renderTexture) ? method : nullptr;

        if (ParameterCount(method) != 0)
        {
            Error(std::string("Script error: ") + name + "() can not take parameters.");
            return nullptr;
        }
        MonoClass* returned = mono_class_from_mono_type(mono_signature_get_return_type(mono_method_signature(method)));
        // Only a return type of exactly this class counts as a coroutine; other results, such as
        // int, are accepted like void.
        if (returned && returned == m_Common.iEnumerator)
        {
            // The same method is looked up for both slots of its name. An enumerator Start leaves
            // the plain slot null, without an error, and fills the other; a void Start fills both.
            // A caller can therefore tell from the plain slot whether the method is a coroutine.
            if (index == kStartPlain || index == kMainPlain)
                return nullptr;
            if (index == kStart || index == kMain)
                return method;
            Error(std::string("Script error: ") + name + "() can not be a coroutine.");
            return nullptr;
        }
        return method;
    }

    MonoMethod* CheckMessage(const MessageIdentifier& message, MonoMethod* method) const
    {
        const std::string prefix = std::string("Script error: ") + message.messageName + "\n";
        const char* const closing = "The message will be ignored.";
        int count = ParameterCount(method);
        if (count >= 2)
        {
            Error(prefix + "The message must have 0 or 1 parameters.\n" + closing);
            return nullptr;
        }
        // A handler may leave out the argument, whatever the message carries.
        if (count == 0)
            return method;
        // Class ID 0 marks a message without an argument. With -1 the class matching below is
        // skipped and only the primitive test is left.
        const int classID = message.parameterClassID;
        if (classID == 0)
        {
            Error(prefix + "The message may not have any parameters.\n" + closing);
            return nullptr;
        }

        MonoClass* klass = ParameterClass(method, 0);
        int type = mono_type_get_type(ParameterType(method, 0));
        std::string expected = message.scriptParameterName ? message.scriptParameterName : "";
        if (classID != -1)
        {
            MonoManager* manager = GetMonoManagerPtr();
            MonoImage* engineImage = manager ? manager->GetEngineImage() : nullptr;
            // A parameter of type object takes any message's argument, a named managed type's too.
            if (klass == mono_get_object_class())
                return method;
            if (message.scriptParameterName)
            {
                MonoClass* named =
                    engineImage ? mono_class_from_name(engineImage, "TolvuEngine", message.scriptParameterName) : nullptr;
                // Named types must match exactly; unlike in ParameterFits, a base class other than
                // object is refused. Without the engine image the name cannot be resolved and
                // nothing matches here.
                if (named && klass == named)
                    return method;
            }
            else if (classID == kMessageDataCollision)
            {
                if (klass && klass == m_Common.collision)
                    return method;
                expected = "Collision";
            }
            else if (classID == kMessageDataControllerHit)
                return method;
            else
            {
                // IDs below kMessageDataInt are engine classes. The message's class has to derive
                // from the parameter's, so a handler may declare a base class of what is sent. A
                // parameter type with no engine class gives -1 and is refused.
                int parameterClassID = ManagedClassToClassID(klass);
                if (classID < kMessageDataInt && parameterClassID != -1 &&
                    Object::IsDerivedFromClassID(classID, parameterClassID))
                    return method;
                if (classID < kMessageDataInt)
                    expected = Object::ClassIDToString(classID);
            }
        }
        // Primitive arguments match by exact type: bool, 32-bit int or single float. There is no
        // widening, so a double parameter is refused for a float message.
        if ((type == MONO_TYPE_BOOLEAN && classID == kMessageDataBool) ||
            (type == MONO_TYPE_I4 && classID == kMessageDataInt) || (type == MONO_TYPE_R4 && classID == kMessageDataFloat))
            return method;
        Error(prefix + "This message parameter has to be of type: " + expected + "\n" + closing);
        return nullptr;
    }

private:
    const MonoScript& m_Script;
    const CommonManagedClasses& m_Common;
};
}

MonoScript::MonoScript(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_ExecutionOrder(0), m_Class(nullptr), m_ScriptType(kScriptKindUnbuilt),
      m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
    ClearMethodMap();
    // Behaviours borrow the cache: theirs go with it.
    DropScriptInstancesOfScript(GetInstanceID());
}

// The keys are strdup copies owned by the map. They dangle between the loop and the clear, so
// nothing may look a name up in between.
void MonoScript::ClearMethodMap()
{
    for (auto& entry : m_Methods)
        free(const_cast<char*>(entry.first));
    m_Methods.clear();
}

void MonoScript::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // A threaded load does not rebuild here; the class and the caches stay as they were until
    // Rebuild runs.
    if ((awakeMode & kDidLoadThreaded) == 0)
        Rebuild();
}

// Stores the names only; the class and the caches follow at the next Rebuild.
void MonoScript::SetClassIdentity(const std::string& className, const std::string& nameSpace,
                                  const std::string& assemblyName)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// Without a manager the script keeps its present state. A class that is not found is still passed
// on as null, so that BuildMethodCache drops the old caches and records the class as missing.
void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return;
    MonoClass* klass = manager->FindClass(m_ClassName, m_Namespace, m_AssemblyName);
    BuildMethodCache(klass, mono_domain_get(), *manager);
}

MonoMethod* MonoScript::FindMethod(const char* name) const
{
    // When the class goes missing, BuildMethodCache returns before it clears the method map. This
    // test keeps the methods of the former class from being handed out.
    if (!m_Class)
        return nullptr;
    auto found = m_Methods.find(name);
    return found != m_Methods.end() ? found->second : nullptr;
}

// True only when the caches were filled. On false both arrays are empty and m_ScriptType holds the
// reason.
bool MonoScript::BuildMethodCache(MonoClass* klass, MonoDomain*, MonoManager& manager)
{
    m_MethodCache.clear();
    m_DirectEntryPoints.clear();
    m_Class = nullptr;
    if (!klass)
    {
        m_ScriptType = kScriptKindClassMissing;
        return false;
    }
    // Set before the class is judged, so abstract and unusable classes are kept too: a non-null
    // m_Class does not mean the script can be instantiated, m_ScriptType tells that.
    m_Class = klass;
    if (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT)
    {
        m_ScriptType = kScriptKindAbstract;
        return false;
    }
    const CommonManagedClasses& common = manager.GetCommonClasses();
    if (common.monoBehaviour && mono_class_is_subclass_of(klass, common.monoBehaviour, true))
        m_ScriptType = kScriptKindBehaviour;
    else if (common.scriptableObject && mono_class_is_subclass_of(klass, common.scriptableObject, true))
        m_ScriptType = kScriptKindScriptableObject;
    else
    {
        m_ScriptType = kScriptKindUnusable;
        return false;
    }
    // An editor script is usable only as a scriptable object; a behaviour is turned into an
    // unusable script here.
    if (m_IsEditorScript)
    {
        if (m_ScriptType != kScriptKindScriptableObject)
        {
            m_ScriptType = kScriptKindUnusable;
            return false;
        }
        m_ScriptType = kScriptKindEditorScriptableObject;
    }

    ClearMethodMap();
    // The runtime lists just the methods a class declares itself, hence the walk up the parents.
    // It goes from derived to base and the first method of a name wins: if both B and its base A
    // declare Update, B's is kept. Of overloads in one class, the first one listed is kept. The
    // walk ends before MonoBehaviour, or at the root for scriptable objects.
    for (MonoClass* c = klass; c && c != common.monoBehaviour; c = mono_class_get_parent(c))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(c, &iterator))
        {
            // Static methods are left out, since the cache is meant for calls on an instance.
            if (!mono_signature_is_instance(mono_method_signature(method)))
                continue;
            const char* name = mono_method_get_name(method);
            if (m_Methods.count(name))
                continue;
            m_Methods.insert(std::make_pair(strdup(name), method));
        }
    }

    if (g_RPCRegistrationHook && common.rpc)
    {
        for (auto& entry : m_Methods)
        {
            MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(entry.second);
            if (!attributes)
                continue;
            // The hook receives the map's own key, which the next ClearMethodMap frees.
            if (mono_custom_attrs_has_attr(attributes, common.rpc))
                g_RPCRegistrationHook(entry.first);
            mono_custom_attrs_free(attributes);
        }
    }

    MessageHandler& messages = GetMessageHandler();
    const int messageCount = messages.GetMessageCount();
    // Message m sits at kScriptMethodCacheFixedCount + m; with 19 fixed entries, message 3 is slot
    // 22. Messages not meant for scripts keep an empty slot so that this sum holds. The handler's
    // message list therefore has to be complete before scripts are built, as messages added later
    // have no slot.
    m_MethodCache.assign(size_t(kScriptMethodCacheFixedCount + messageCount), nullptr);
    m_DirectEntryPoints.assign(m_MethodCache.size(), nullptr);

    MethodChecker checker(*this, common);
    for (int i = 0; i < kScriptMethodCacheFixedCount; ++i)
    {
        MonoMethod* method = FindMethod(kFixedMethodNames[i]);
        m_MethodCache[size_t(i)] = method ? checker.CheckFixed(i, method) : nullptr;
        if (m_MethodCache[size_t(i)])
            m_DirectEntryPoints[size_t(i)] = DirectEntryPoint(i, m_MethodCache[size_t(i)]);
    }
    for (int m = 0; m < messageCount; ++m)
    {
        MessageIdentifier message = messages.GetMessageIdentifier(m);
        if ((message.options & kSendToScripts) == 0)
            continue;
        MonoMethod* method = FindMethod(message.messageName);
        size_t slot = size_t(kScriptMethodCacheFixedCount + m);
        m_MethodCache[slot] = method ? checker.CheckMessage(message, method) : nullptr;
        // Messages get precompiled code or nothing, never a thunk; a null entry beside a cached
        // method means it has to be invoked.
        if (m_MethodCache[slot])
            m_DirectEntryPoints[slot] = GetCompiledMethodCode(mono_domain_get(), m_MethodCache[slot]);
    }
    return true;
}

void MonoScript::InitFromClass(MonoClass* klass)
{
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    // The assembly's own name: its fields belong to the image, so nothing here frees them.
    MonoAssembly* assembly = mono_image_get_assembly(mono_class_get_image(klass));
    if (MonoAssemblyName* name = assembly ? mono_assembly_get_name(assembly) : nullptr)
    {
        // The runtime allocates this string for the caller, so it is copied and released here. If
        // there is none, the previous assembly name stays.
        char* text = mono_stringify_assembly_name(name);
        if (text)
            m_AssemblyName = text;
        mono_free(text);
    }
    m_IsEditorScript = false;
}

// The order matters: the identity must be set before Awake, whose rebuild does not use klass but
// finds the class again by those names. Null when the object cannot be created.
MonoScript* CreateMonoScriptFromClass(MonoClass* klass)
{
    MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript), 0, nullptr, kCreateDefault));
    if (!script)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->RegisterScript(script);
    script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

// Scripts report their RPC methods while they are built, so a new hook hears only of later builds.
// Null switches the reporting off.
void SetRPCRegistrationHook(RPCRegistrationHook hook)
{
    g_RPCRegistrationHook = hook;
}

RPCRegistrationHook GetRPCRegistrationHook()
{
    return g_RPCRegistrationHook;
}

void RebuildAllScripts(MonoManager& manager)
{
    for (const PPtr<MonoScript>& reference : manager.GetScripts())
    {
        PPtr<MonoScript> copy = reference;
        // References that resolve to no script are skipped.
        if (MonoScript* script = copy)
            script->DidReloadAssemblies();
    }
}

IMPLEMENT_CLASS(MonoScript)
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)
