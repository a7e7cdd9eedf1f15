/*
 * Ties a native behaviour to its managed script instance and calls the script's methods on it.
 * CreateScriptInstance links an instance and borrows the method tables of its MonoScript;
 * AddToManager then enters the behaviour in the update, render and GUI lists its script has
 * methods for, and RemoveFromManager takes it out again. Awake and Start run at most once, each
 * behind its own flag, whether reached directly or through a delayed call. The later parts create
 * scriptable objects and swap the instances around an assembly reload.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptInstanceLink.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <vector>

namespace
{
// Problems with a behaviour's script, found when its instance is built.
const int kScriptInstanceMode = kScriptingWarning; // 0x200

// Awake calls are due 1000 seconds in the past, start steps 10: every pending Awake runs
// before every pending Start.
const float kAwakeDelay = -1000.0f;
const float kStartDelay = -10.0f;
// A mask of three passes, so a pending Awake or Start does not have to wait for one particular
// kind of pass.
const int kLifeCycleCallPasses =
    DelayedCallManager::kPassFixedStep | DelayedCallManager::kPassFrame | DelayedCallManager::kPassFrameStart;

void MissingRenderObjectList(MonoBehaviourListNode&)
{
    // Static, so the message appears once however many scripts ask; the node is put in no list.
    static bool logged = false;
    if (!logged)
        LogMessage("OnRenderObject of scripts is not called: no render manager is installed", 0, __FILE__,
                   __LINE__, kLog, 0, 0);
    logged = true;
}

void MissingGUIList(MonoBehaviourListNode&)
{
    static bool logged = false;
    if (!logged)
        LogMessage("OnGUI of scripts is not called: this build has no GUI manager yet", 0, __FILE__, __LINE__, kLog,
                   0, 0);
    logged = true;
}

void MissingImageEffectList(Component&, const ScriptImageEffect&)
{
    static bool logged = false;
    if (!logged)
        LogMessage("OnRenderImage of scripts is not called: no camera rendering is installed", 0,
                   __FILE__, __LINE__, kLog, 0, 0);
    logged = true;
}

// Nothing was added, so there is nothing to take away.
void NoImageEffectToRemove(Component&, const ScriptImageEffect&) {}

ScriptRenderHooks g_RenderHooks = {&MissingRenderObjectList, &MissingGUIList, &MissingImageEffectList,
                                   &NoImageEffectToRemove};

void LogInstanceProblem(const std::string& message, int instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kScriptInstanceMode, instanceID, 0);
}
}

// Each list node is given this behaviour, so that a walk over a list can get back to it. The kind
// starts as unbuilt, which is what lets Awake build the instance.
MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_DirectEntryPoints(nullptr), m_UpdateNode(this), m_DidAwake(false), m_DidStart(false),
      m_UseGUILayout(true), m_IsDestroying(false), m_ScriptKind(kScriptKindUnbuilt), m_FixedUpdateNode(this),
      m_LateUpdateNode(this), m_GUIState(nullptr), m_Class(nullptr), m_Methods(nullptr), m_MethodMap(nullptr),
      m_MethodCount(0), m_GUINode(this), m_RenderObjectNode(this)
{
}

void MonoBehaviour::InitializeClass()
{
    RegisterScriptMessageHandler();
}

MonoBehaviour::~MonoBehaviour()
{
    // No script method is called from here: detaching only cuts the link. OnDisable and OnDestroy
    // have to be sent earlier, by RemoveFromManager and WillDestroyComponent.
    LockObjectMap();
    DetachScriptInstance();
    StopAllCoroutines();
    UnlockObjectMap();
    ReleaseGUIState();
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

// The class taken over with the instance comes first, then the script's own; null when there is
// neither.
MonoClass* MonoBehaviour::GetClass() const
{
    if (m_Class)
        return m_Class;
    // Without an instance the game object utilities still ask what the script is.
    MonoScript* script = m_Script;
    return script != nullptr ? script->GetClass() : nullptr;
}

bool MonoBehaviour::IsInstanceAlive() const
{
    return IsScriptInstanceLinked(GetInstance());
}

// The map belongs to the MonoScript and is only borrowed, so it is consulted only while an
// instance is linked. An unknown name gives null.
MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (!GetInstance() || !m_MethodMap)
        return nullptr;
    auto found = m_MethodMap->find(name);
    return found != m_MethodMap->end() ? found->second : nullptr;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = m_Script;
    return script ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = m_Script;
    return script ? script->GetScriptFullClassName() : std::string();
}

// A behaviour on a game object goes by the name Super gives; one without, such as a scriptable
// object, has its own in m_Name.
const char* MonoBehaviour::GetName() const
{
    if (GetGameObjectPtr())
        return Super::GetName();
    return m_Name.c_str();
}

// Null becomes the empty name, since a std::string cannot be assigned from a null pointer.
void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr())
        Super::SetName(name);
    else
        m_Name = name ? name : "";
}

// --- The script instance ----------------------------------------------------------------------

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    // The same script with no instance to adopt leaves the present instance alone; the only thing
    // left to do is to report an empty reference.
    if (script == m_Script && !instance)
    {
        if (script.GetInstanceID() == 0)
            LogInstanceProblem("The referenced script on this Behaviour is missing!", GetInstanceID());
        return;
    }
    m_Script = script;
    // Leaving the managers comes before the swap, so that OnDisable reaches the old instance.
    // Entering them again afterwards picks the lists by the new script's methods and sends
    // OnEnable to the new instance.
    bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    CreateScriptInstance(instance, GetMonoManagerPtr());
    if (added)
        AddToManager();
}

void MonoBehaviour::CreateScriptInstance(MonoObject* instance, MonoManager*)
{
    // The old instance goes first, so a failure further down leaves the behaviour without an
    // instance rather than with one of the former script.
    DetachScriptInstance();
    // The ID may name no object, or one of another type; both give null and are reported as a
    // missing script.
    MonoScript* script = dynamic_cast<MonoScript*>(InstanceIDToObjectThreadSafe(m_Script.GetInstanceID()));
    // A script of the same file may wake after its behaviour.
    if (script && script->GetScriptType() == kScriptKindUnbuilt)
        script->Rebuild();
    int kind = script ? script->GetScriptType() : int(kScriptKindUnbuilt);
    const int id = GetInstanceID();
    if (!script)
        LogInstanceProblem("The referenced script on this Behaviour is missing!", id);
    else if (kind == kScriptKindClassMissing)
        LogInstanceProblem(Format("The class defined in script file named '%s' does not match the file name!",
                                  script->GetName()),
                           id);
    else if (kind == kScriptKindUnusable)
        LogInstanceProblem("The class defined in the script is not derived from MonoBehaviour or ScriptableObject!", id);
    else if (kind == kScriptKindAbstract)
        LogInstanceProblem(Format("The class in script file named '%s' is abstract. Change script to be not abstract!",
                                  script->GetScriptClassName().c_str()),
                           id);
    else if (kind == kScriptKindUnbuilt)
        LogInstanceProblem(Format("The class in script file named '%s' is not yet initialized!",
                                  script->GetScriptClassName().c_str()),
                           id);
    // Kept for a script that failed too: Awake builds only from the unbuilt kind, so a missing or
    // abstract class is not reported again at each later Awake.
    m_ScriptKind = kind;
    if (kind != kScriptKindBehaviour && kind != kScriptKindScriptableObject && kind != kScriptKindEditorScriptableObject)
        return;

    // An instance passed in is linked as it is, and its constructor is not invoked here.
    if (instance)
        LinkScriptInstance(*this, instance);
    else
    {
        // Tools and tests without the script runtime keep the script reference alone.
        if (GetScriptRuntimeState() != kScriptRuntimeStarted)
            return;
        instance = mono_object_new(mono_domain_get(), script->GetClass());
        if (!instance)
            return;
        // Linked before its constructor runs, because CheckScriptableObjectConstructor takes an
        // object without an instance ID for one made with new. A constructor that throws is
        // logged, and the instance stays linked.
        LinkScriptInstance(*this, instance);
        if (MonoException* exception = InvokeDefaultConstructor(instance))
            LogManagedException(exception, ManagedWrapperInstanceID(instance));
    }
    // These are pointers into the script's own tables, not copies, so they must be dropped before
    // the script rebuilds them; DropScriptInstancesOfScript does that for all users of one script.
    // They are set after the constructor, so FindMethod finds nothing while it runs.
    m_Class = script->GetClass();
    m_Methods = script->GetMethodCache();
    m_MethodCount = script->GetMethodCacheSize();
    m_DirectEntryPoints = script->GetDirectEntryPoints();
    m_MethodMap = &script->GetMethodMap();
}

// Cuts the behaviour off from its instance without telling the script. The nodes are disarmed
// first, since an armed node holds the instance and a thunk. Setting the kind back to unbuilt
// allows a later build.
void MonoBehaviour::DetachScriptInstance()
{
    DisarmManagerCalls();
    if (GetInstance())
        UnlinkScriptInstance(*this);
    ReleaseGUIState();
    m_Class = nullptr;
    m_Methods = nullptr;
    m_MethodCount = 0;
    m_DirectEntryPoints = nullptr;
    m_MethodMap = nullptr;
    m_ScriptKind = kScriptKindUnbuilt;
}

// Also cancels the delayed calls still waiting for this behaviour. m_DidAwake and m_DidStart keep
// their values, so an instance built later does not get Awake or Start a second time.
void MonoBehaviour::DropScriptInstance()
{
    if (!GetInstance())
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelAllCalls(PPtr<Object>(this));
    DetachScriptInstance();
}

void DropScriptInstancesOfScript(int scriptInstanceID)
{
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &behaviours);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // Compared by instance ID, so the script object itself need not be looked up.
        if (behaviour->GetScript().GetInstanceID() == scriptInstanceID)
            behaviour->DropScriptInstance();
    }
}

// --- Calls ------------------------------------------------------------------------------------

void MonoBehaviour::CallEntry(int entry, bool checkActive)
{
    // The entry is an index into the script's method table, and the same index picks its thunk.
    // CallMethod asks for an active behaviour; CallMethodInactive does not, as OnDisable and
    // OnDestroy must arrive when the behaviour is no longer active.
    MonoMethod* method = GetMethod(entry);
    MonoObject* instance = GetInstance();
    // A behaviour in its managers is on an active game object.
    if (!method || !instance || (checkActive && !IsAddedToManager() && !IsActive()))
        return;
    // Has to live until the call has returned, as it stands for one level of nested script calls.
    // A refused call is dropped, and the caller is not told.
    const ScriptCallNesting nesting(method, GetInstanceID());
    if (nesting.Refused())
        return;
    MonoObject* exception = nullptr;
    // The script's thunk of a parameterless method without a result, else the runtime's invoke.
    if (void* thunk = m_DirectEntryPoints[entry])
    {
        MonoException* thrown = nullptr;
        reinterpret_cast<void (*)(MonoObject*, MonoException**)>(thunk)(instance, &thrown);
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
        mono_runtime_invoke(method, instance, nullptr, &exception);
    // Works from the local instance and touches no member, because the script may have destroyed
    // this behaviour during the call.
    if (exception)
        LogManagedException(reinterpret_cast<MonoException*>(exception), ManagedWrapperInstanceID(instance));
}

namespace
{
// An armed node calls the thunk without passing through the behaviour, so the exception and the
// instance are all there is to report from.
void LogThrownByArmedCall(MonoException* thrown, MonoObject* instance)
{
    LogManagedException(thrown, ManagedWrapperInstanceID(instance));
}
}

// The update managers' path: a behaviour in its managers is on an active game object, so the
// entry's thunk is called straight away. Once started, the same call is what every later pass
// makes until the instance, the thunks or the membership change, so the entry's node is armed
// with it, before the call, which may destroy this behaviour. Replacing the instance or the
// thunks, and leaving the managers, disarm the nodes; the walk itself checks the instance.
inline void MonoBehaviour::CallManagerEntry(int entry, MonoObject* instance, BehaviourListNode& node)
{
    // Without a thunk, or outside the managers, the call takes the general path, which checks for
    // activity and can use the runtime's invoke.
    void* thunk = m_DirectEntryPoints ? m_DirectEntryPoints[entry] : nullptr;
    if (!thunk || !IsAddedToManager())
    {
        CallMethod(entry);
        return;
    }
    // An armed call no longer passes through StartedInstance, so a node may be armed only when
    // Start is behind it.
    if (m_DidStart)
    {
        SetArmedCallThrewFunction(&LogThrownByArmedCall);
        node.Arm(reinterpret_cast<BehaviourListNode::Thunk>(thunk), instance);
    }
    MonoException* thrown = nullptr;
    reinterpret_cast<BehaviourListNode::Thunk>(thunk)(instance, &thrown);
    if (thrown)
        LogManagedException(thrown, ManagedWrapperInstanceID(instance));
}

// Covers the three update nodes, the ones CallManagerEntry arms. The GUI calls are disarmed
// separately, by DisarmScriptGUICalls.
void MonoBehaviour::DisarmManagerCalls()
{
    m_UpdateNode.Disarm();
    m_FixedUpdateNode.Disarm();
    m_LateUpdateNode.Disarm();
}

void MonoBehaviour::CallMethod(int entry)
{
    CallEntry(entry, true);
}

void MonoBehaviour::CallMethodInactive(int entry)
{
    CallEntry(entry, false);
}

// The result says whether the script has such a method, not whether it succeeded: a refused call
// and one that throws give true as well. The method is searched in the class, not in the entry
// table, and an inactive behaviour is called too.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    MonoObject* instance = GetInstance();
    MonoMethod* method = m_Class ? FindInstanceMethodWithoutParameters(m_Class, name) : nullptr;
    if (!method || !instance)
        return false;
    const ScriptCallNesting nesting(method, GetInstanceID());
    if (nesting.Refused())
        return true;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception)
        LogManagedException(reinterpret_cast<MonoException*>(exception), ManagedWrapperInstanceID(instance));
    return true;
}

namespace
{
// A number for a one-parameter method taking another of the three number types: a new boxed
// value of the parameter's type (a float or double into an int truncated toward zero, and
// clamped, as a value outside the int range has no truncation). Anything else is left as it
// is, for the invocation's own matching and the binder.
MonoObject* ConvertNumberArgument(MonoMethod* method, MonoObject* argument)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    // Null and methods with another number of parameters need no conversion.
    if (!argument || mono_signature_get_param_count(signature) != 1)
        return argument;
    void* iterator = nullptr;
    const int to = mono_type_get_type(mono_signature_get_params(signature, &iterator));
    const int from = mono_type_get_type(mono_class_get_type(mono_object_get_class(argument)));
    if (to == from)
        return argument;
    double value = 0.0;
    void* raw = nullptr;
    // Unboxed only for the three number types; an argument such as a string is a reference and has
    // no value to unbox.
    if (from == MONO_TYPE_I4 || from == MONO_TYPE_R4 || from == MONO_TYPE_R8)
        raw = mono_object_unbox(argument);
    // A double holds each int and each float exactly, so passing through it loses nothing.
    if (from == MONO_TYPE_I4)
        value = *static_cast<int32_t*>(raw);
    else if (from == MONO_TYPE_R4)
        value = *static_cast<float*>(raw);
    else if (from == MONO_TYPE_R8)
        value = *static_cast<double*>(raw);
    else
        return argument;
    MonoDomain* domain = mono_domain_get();
    if (to == MONO_TYPE_I4)
    {
        // The limits are tested before the cast, which is undefined outside the int range. So 3e9
        // gives 2147483647, -2.9 gives -2, and NaN, which fails all three tests, keeps the 0.
        int32_t converted = 0;
        if (value >= 2147483647.0)
            converted = 2147483647;
        else if (value <= -2147483648.0)
            converted = int32_t(-2147483647 - 1);
        else if (value == value)
            converted = int32_t(value);
        return mono_value_box(domain, mono_get_int32_class(), &converted);
    }
    if (to == MONO_TYPE_R4)
    {
        // Large ints are rounded to the nearest float: 16777217 becomes 16777216.
        float converted = float(value);
        return mono_value_box(domain, mono_get_single_class(), &converted);
    }
    if (to == MONO_TYPE_R8)
        return mono_value_box(domain, mono_get_double_class(), &value);
    return argument;
}
}

// A null method gives null, so callers can pass GetMethod's result untested. What the method
// returns is offered to TryStartCoroutine, which is how a Start that returns an enumerator goes on
// as a coroutine.
MonoObject* MonoBehaviour::CallWithOptionalArgument(MonoMethod* method, MonoObject* argument)
{
    MonoObject* instance = GetInstance();
    if (!method || !instance)
        return nullptr;
    MonoObject* result = InvokeScriptMethod(mono_object_get_class(instance), instance, method,
                                            ConvertNumberArgument(method, argument), instance);
    // The method may have destroyed this behaviour.
    if (result && IsScriptInstanceLinked(instance))
        TryStartCoroutine(method, result);
    return result;
}

void MonoBehaviour::RunAwakeOnce()
{
    // While the behaviour is inactive the flag stays unset, so that a later activation can still
    // run Awake.
    if (m_DidAwake || !GetInstance() || !IsActive())
        return;
    // Set before the call, so that a script which gets back here from its own Awake does not run
    // it twice. It also turns a delayed Awake into a no-op once another path has run it.
    m_DidAwake = true;
    CallMethod(kAwake);
}

void MonoBehaviour::RunStartOnce()
{
    if (m_DidStart)
        return;
    // Set first for the same reason as in RunAwakeOnce. The kMain method runs before kStart, and
    // kStart is skipped if the first one ended the instance.
    m_DidStart = true;
    MonoObject* instance = GetInstance();
    CallWithOptionalArgument(GetMethod(kMain), nullptr);
    if (!IsScriptInstanceLinked(instance))
        return;
    CallWithOptionalArgument(GetMethod(kStart), nullptr);
}

void MonoBehaviour::RunAwakeOnceCallback(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->RunAwakeOnce();
}

void MonoBehaviour::RunStartOnceCallback(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->RunStartOnce();
}

// --- Life cycle -------------------------------------------------------------------------------
// A script may destroy this behaviour from any call: after each call the instance, held in a
// local, is checked before a member is touched again.

void MonoBehaviour::Awake(int awakeMode)
{
    // A behaviour read from a file gets its instance here (its script fields are not stored
    // yet). A process without the script runtime (a tool, a test of the data) leaves it inert
    // without a word: no script could run there. A new behaviour woken by its game object
    // before AddComponent gives it its script has nothing to build (or report) yet.
    const bool mayHaveScript = m_Script.GetInstanceID() != 0 || (awakeMode & kDidLoadFromDisk) != 0;
    // A behaviour loaded from disk with a script ID of 0 gets in here too, so that
    // CreateScriptInstance reports the missing script.
    if (!GetInstance() && m_ScriptKind == kScriptKindUnbuilt && mayHaveScript &&
        GetScriptRuntimeState() == kScriptRuntimeStarted)
        CreateScriptInstance(nullptr, GetMonoManagerPtr());
    // GetSupportedMessages answers 0 without an instance, so the game object has to ask again now
    // that there may be one.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SupportedMessagesChanged();
    MonoObject* instance = GetInstance();
    Super::Awake(awakeMode);
    if (!IsScriptInstanceLinked(instance))
        return;

    if (!m_DidAwake && GetGameObjectPtr())
    {
        // An inactive behaviour gets nothing yet; its Awake comes with the activation, which
        // brings kActivateAwakeFromLoad.
        if (IsActive())
        {
            // Made from code or just activated, the script is awake before the caller goes on. In
            // the other cases, such as a load, Awake is put off to a pass of the delayed calls.
            if (awakeMode & (kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad))
                RunAwakeOnce();
            else if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
                calls->ScheduleCall(&RunAwakeOnceCallback, PPtr<Object>(this), kAwakeDelay, nullptr, 0.0f, nullptr,
                                    kLifeCycleCallPasses);
        }
    }
    else if (!m_DidAwake && IsScriptableObjectKind())
    {
        // A scriptable object has no game object to be active on, so it is called without that
        // check. It gets OnEnable before Awake, the reverse of a behaviour's order.
        m_DidAwake = true;
        CallMethodInactive(kOnEnable);
        if (!IsScriptInstanceLinked(instance))
            return;
        CallMethodInactive(kAwake);
    }
    if (!IsScriptInstanceLinked(instance))
        return;
    // Left out after a load on another thread, and for a behaviour script that sits on no game
    // object.
    if ((awakeMode & kDidLoadThreaded) == 0 && GetMethod(kValidate) &&
        !(m_ScriptKind == kScriptKindBehaviour && !GetGameObjectPtr()))
        CallMethodInactive(kValidate);
}

// Enters the behaviour in the lists of those methods its script has, so a script without Update
// costs the update pass nothing. The script can run in the middle of this, in Awake and OnEnable,
// which is why the instance is checked again between the steps.
void MonoBehaviour::AddToManager()
{
    MonoObject* instance = GetInstance();
    if (!instance)
        return;
    MonoScript* script = m_Script;
    const int order = script ? script->GetExecutionOrder() : 0;
    // Scheduled on each entry, even when Start has run already; RunStartOnce then returns at its
    // flag.
    if (GetMethod(kStart) || GetMethod(kMain))
    {
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->ScheduleCall(&RunStartOnceCallback, PPtr<Object>(this), kStartDelay, nullptr, 0.0f, nullptr,
                                kLifeCycleCallPasses);
    }
    if (!IsScriptInstanceLinked(instance))
        return;
    if (GetMethod(kUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kRenderObject))
        g_RenderHooks.addToRenderObjectList(m_RenderObjectNode);

    if (GetMethod(kOnEnable))
    {
        // The delayed Awake may still be waiting, and Awake must come before OnEnable. It may also
        // disable the behaviour, and then neither OnEnable nor the steps below follow.
        RunAwakeOnce();
        if (!IsScriptInstanceLinked(instance) || !GetEnabled())
            return;
        CallMethod(kOnEnable);
    }
    if (!IsScriptInstanceLinked(instance))
        return;
    if (GetMethod(kRenderImageFilter))
    {
        // An image effect is registered with its camera rather than through a list node; without a
        // camera there is nothing to register with.
        if (Component* camera = ImageEffectCamera())
            g_RenderHooks.addImageEffect(*camera, ImageEffect());
    }
    if (!IsScriptInstanceLinked(instance))
        return;
    if (GetMethod(kGUI))
        g_RenderHooks.addToGUIList(m_GUINode);
}

void MonoBehaviour::RemoveFromManager()
{
    // The behaviour is out of its lists before the script hears of it, so no list still holds it
    // while OnDisable runs. The nodes are removed without asking which of them were added.
    DisarmManagerCalls();
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    MonoObject* instance = GetInstance();
    if (instance && GetMethod(kRenderImageFilter))
    {
        if (Component* camera = ImageEffectCamera())
            g_RenderHooks.removeImageEffect(*camera, ImageEffect());
    }
    if (!IsScriptInstanceLinked(instance))
        return;
    // A script whose Awake never ran is not told that it is disabled either.
    if (GetMethod(kOnDisable) && m_DidAwake)
        CallMethodInactive(kOnDisable);
    if (!IsScriptInstanceLinked(instance))
        return;
    if (GetMethod(kOnDisableInternal) && m_DidAwake)
        CallMethodInactive(kOnDisableInternal);
    if (!IsScriptInstanceLinked(instance))
        return;
    if (GetMethod(kStart) || GetMethod(kMain))
    {
        // A behaviour disabled before its first frame thus does not start while disabled;
        // AddToManager schedules Start anew. A waiting Awake is not cancelled, as RunAwakeOnce
        // checks for activity itself.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCalls(PPtr<Object>(this), &RunStartOnceCallback);
    }
}

// Start runs before the first call of any of the frame's entries; it may end the instance.
// Inline for the update passes, which almost always find Start done.
inline MonoObject* MonoBehaviour::StartedInstance()
{
    MonoObject* instance = GetInstance();
    if (!instance || m_DidStart)
        return instance;
    return StartInstance(instance);
}

MonoObject* MonoBehaviour::StartInstance(MonoObject* instance)
{
    // The first update pass may get here before the delayed Start call, which then finds the flag
    // set and does nothing.
    RunStartOnce();
    // Null makes the caller skip its entry when Start has destroyed the behaviour.
    return IsScriptInstanceLinked(instance) ? instance : nullptr;
}

void MonoBehaviour::Update()
{
    if (MonoObject* instance = StartedInstance())
        CallManagerEntry(kUpdate, instance, m_UpdateNode);
}

void MonoBehaviour::FixedUpdate()
{
    if (MonoObject* instance = StartedInstance())
        CallManagerEntry(kFixedUpdate, instance, m_FixedUpdateNode);
}

void MonoBehaviour::LateUpdate()
{
    if (MonoObject* instance = StartedInstance())
        CallManagerEntry(kLateUpdate, instance, m_LateUpdateNode);
}

void MonoBehaviour::RenderObject()
{
    // Takes the general path on each call, so this node is not armed as the update nodes are.
    if (StartedInstance())
        CallMethod(kRenderObject);
}

void MonoBehaviour::Deactivate(int mode)
{
    // A level switch leaves the coroutines alone; any other deactivation ends them.
    if (mode != kLevelSwitchDeactivate)
        StopAllCoroutines();
    Super::Deactivate(mode);
}

void MonoBehaviour::WillDestroyComponent()
{
    // The flag is never cleared, so a script that destroys its object again from OnDestroy ends up
    // here instead of being called in a circle.
    if (m_IsDestroying)
    {
        LogMessage("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 0,
                   __FILE__, __LINE__, kError, GetInstanceID(), 0);
        return;
    }
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    // Without a finished or begun Awake there is no OnDestroy.
    if (!instance || !m_DidAwake)
        return;
    // Behaviours get their OnDisable from RemoveFromManager; scriptable objects get it here,
    // before OnDestroy.
    if (IsScriptableObjectKind())
    {
        CallMethodInactive(kOnDisable);
        if (!IsScriptInstanceLinked(instance))
            return;
        CallMethodInactive(kOnDisableInternal);
    }
    if (IsScriptInstanceLinked(instance))
        CallMethodInactive(kOnDestroy);
}

int MonoBehaviour::GetSupportedMessages()
{
    if (!GetInstance())
        return 0;
    // The table holds the fixed entries first and the messages after them, so the message with ID
    // 3 is at base + 3.
    const int base = kScriptMethodCacheFixedCount;
    auto has = [&](const MessageIdentifier& message) {
        // A negative ID would land among the fixed entries and find an unrelated method.
        return message.messageID >= 0 && GetMethod(base + message.messageID) != nullptr;
    };
    // Each value is a separate bit added at most once, so the sum is a mask: a script with
    // collision enter and will-render methods gives 2 + 16 = 18. Enter and exit share one bit.
    int supported = 0;
    if (has(kCollisionEnter) || has(kCollisionExit))
        supported += 2;
    if (has(kCollisionStay))
        supported += 1;
    if (has(kWillRenderObject))
        supported += 16;
    return supported;
}

// True means the object can go on being used, also when there was nothing to call; false means
// that one of the two calls ended the instance.
bool MonoBehaviour::DisableScriptableObjectForUnload()
{
    MonoObject* instance = GetInstance();
    MonoScript* script = m_Script;
    if (!instance || !script || !IsScriptableObjectKind())
        return true;
    CallMethodInactive(kOnDisable);
    if (!IsScriptInstanceLinked(instance))
        return false;
    CallMethodInactive(kOnDisableInternal);
    return IsScriptInstanceLinked(instance);
}

// --- Scriptable objects made by scripts -------------------------------------------------------

namespace
{
void LogInstantiation(const std::string& message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kError, 0, 0);
}

bool IsScriptableObjectScript(const MonoScript& script)
{
    return script.GetScriptType() == kScriptKindScriptableObject ||
           script.GetScriptType() == kScriptKindEditorScriptableObject;
}

// Refuses a script that is no usable scriptable-object script, with the message of its kind.
bool CheckInstantiable(MonoScript* script, const std::string& name, bool acceptEditor)
{
    if (!script)
    {
        LogInstantiation(Format("Instance of %s couldn't be created because there is no script with that name.",
                                name.c_str()));
        return false;
    }
    // Creation by type accepts editor scriptable objects as well; creation by name does not.
    bool scriptable = acceptEditor ? IsScriptableObjectScript(*script)
                                   : script->GetScriptType() == kScriptKindScriptableObject;
    // The kind is right but there is no class to instantiate, which gets a message of its own
    // instead of the one about the base class.
    if (scriptable && !script->GetClass())
    {
        LogInstantiation(Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                name.c_str()));
        return false;
    }
    if (!scriptable)
    {
        LogInstantiation(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                                "ScriptableObject.",
                                name.c_str()));
        return false;
    }
    return true;
}

// With a null instance SetScript builds a new one; otherwise the given object is adopted. The
// script has to be set before the creation is completed, since that is when OnEnable and Awake are
// sent.
MonoBehaviour* CreateScriptableObject(MonoScript& script, MonoObject* instance)
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::CreateByClassID(ClassID(MonoBehaviour), 0, nullptr, kCreateDefault));
    if (!behaviour)
        return nullptr;
    behaviour->SetScript(PPtr<MonoScript>(&script), instance);
    CompleteScriptObjectCreation(*behaviour);
    return behaviour;
}
}

void CompleteScriptObjectCreation(Object& object)
{
    object.Reset();
    object.ResetFromGameObject();
    // This mode makes a script on an active game object run its Awake at once rather than as a
    // delayed call.
    object.Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

MonoScript* GetScriptForInstantiation(MonoClass* klass)
{
    if (!klass)
    {
        LogInstantiation("Instance couldn't be created because type was null.");
        return nullptr;
    }
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager the script is null, which CheckInstantiable reports like an unknown class.
    MonoScript* script = manager ? manager->FindScriptForClass(klass) : nullptr;
    return CheckInstantiable(script, mono_class_get_name(klass), true) ? script : nullptr;
}

MonoBehaviour* CreateScriptableObjectFromType(MonoReflectionType* type)
{
    // A null script has been logged already, so null is passed on without a further message.
    MonoScript* script = GetScriptForInstantiation(ReflectionTypeToClass(type));
    return script ? CreateScriptableObject(*script, nullptr) : nullptr;
}

MonoBehaviour* CreateScriptableObjectFromName(const std::string& className)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClassName(className) : nullptr;
    if (!CheckInstantiable(script, className, false))
        return nullptr;
    return CreateScriptableObject(*script, nullptr);
}

void CheckScriptableObjectConstructor(MonoObject* object)
{
    // An object made through CreateScriptInstance is linked before its constructor and so has an
    // ID; what remains are objects a script made with new.
    if (!object || ManagedWrapperInstanceID(object) != 0)
        return;
    MonoClass* klass = mono_object_get_class(object);
    const char* nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // For a class Sword in the namespace Items this names Items.Sword and then new Sword; with an
    // empty namespace the dot is left out.
    LogMessage(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                      nameSpace, *nameSpace ? "." : "", name, name),
               0, __FILE__, __LINE__, kScriptInstanceMode, 0, 0);
    // After the warning the object still gets its native side: the new behaviour adopts it instead
    // of making a second instance.
    if (MonoScript* script = GetScriptForInstantiation(klass))
        CreateScriptableObject(*script, object);
}

const ScriptRenderHooks& GetScriptRenderHooks()
{
    return g_RenderHooks;
}

void SetScriptRenderHooks(const ScriptRenderHooks& hooks)
{
    g_RenderHooks.addToRenderObjectList = hooks.addToRenderObjectList ? hooks.addToRenderObjectList : &MissingRenderObjectList;
    g_RenderHooks.addToGUIList = hooks.addToGUIList ? hooks.addToGUIList : &MissingGUIList;
    g_RenderHooks.addImageEffect = hooks.addImageEffect ? hooks.addImageEffect : &MissingImageEffectList;
    g_RenderHooks.removeImageEffect = hooks.removeImageEffect ? hooks.removeImageEffect : &NoImageEffectToRemove;
}

// --- Assembly reload --------------------------------------------------------------------------

namespace
{
void ReleaseScriptInstances(std::vector<int>& behaviours)
{
    DisarmScriptGUICalls();
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &objects);
    for (Object* object : objects)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // Kept as IDs rather than pointers, since an object may be gone by the time the instances
        // are made again. Behaviours without an instance are noted too, as the new assemblies may
        // have their class.
        behaviours.push_back(behaviour->GetInstanceID());
        behaviour->DropScriptInstance();
    }
}

void RecreateScriptInstances(const std::vector<int>& behaviours)
{
    DisarmScriptGUICalls();
    for (int id : behaviours)
    {
        // An ID whose object has been destroyed meanwhile gives null and is passed over.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(FindLoadedObjectByInstanceID(id));
        if (!behaviour)
            continue;
        bool added = behaviour->IsAddedToManager();
        // The instance was dropped at the release, so this normally only empties the list nodes.
        // They are filled again below by the methods of the new class, which may differ from the
        // old one's.
        if (added)
            behaviour->RemoveFromManager();
        behaviour->CreateScriptInstance(nullptr, GetMonoManagerPtr());
        // Sends OnEnable to the new instance, but not Awake or Start if they ran before the
        // reload.
        if (added)
            behaviour->AddToManager();
    }
}

// Has to be done before RecreateScriptInstances, which takes the class and the method tables from
// the rebuilt scripts.
void RebindScripts(MonoManager& manager)
{
    InstallManagedConsoleWriter(manager);
    RebuildAllScripts(manager);
}
}

void InstallScriptReloadHooks()
{
    // Starts from the hooks in place, so those not set here keep their values.
    AssemblyReloadHooks hooks = GetAssemblyReloadHooks();
    hooks.releaseScriptInstances = &ReleaseScriptInstances;
    hooks.rebindScripts = &RebindScripts;
    hooks.recreateScriptInstances = &RecreateScriptInstances;
    hooks.recreateGUIIDList = &RecreateInGameWindowsIDList;
    SetAssemblyReloadHooks(hooks);
}

IMPLEMENT_CLASS_HAS_INIT(MonoBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)
