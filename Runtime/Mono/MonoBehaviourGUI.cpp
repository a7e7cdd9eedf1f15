// The GUI call of script behaviours, their GUI ID lists, and the image-effect call of a camera.
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/ManagedEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInstanceLink.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>


// Answers the type to end the pass's clip with, or -1 for none.
typedef int32_t (*RunGUIThunk)(MonoObject* event, int32_t skinMode, int32_t instanceID, MonoBoolean useLayout,
                               MonoObject* idList, MonoBoolean endLayout, MonoBoolean hostsWindows,
                               MonoObject** beginException, MonoObject** methodException, MonoException** exception);

// What a behaviour's one-call GUI pass needs, kept together once the whole way found it ready
// (its list alive and bound to this instance and method, the engine's hooks, the pass's
// methods of the loaded API), so that a steady call reads one line of it and tests no more
// than its instance and list are still alive. It holds while its epoch is the current one:
// whatever else could make the pass not ready moves the epoch (hooks, the pass's methods,
// script reloads) or clears this record (the list made anew, a new binding).
struct alignas(64) ArmedGUICall
{
    MonoObject* instance = nullptr;
    MonoObject* list = nullptr;
    RunGUIThunk run = nullptr;
    MonoClass* eventClass = nullptr;
    uint64_t epoch = 0; // 0: not armed
    uint32_t pointerOffset = 0;
};

// The behaviour's share of the GUI: its control-ID list and a strong handle on the managed
// list that stands for it.
struct MonoBehaviourGUIState
{
    ArmedGUICall armed;
    NativeIDList list;
    uint32_t idListHandle = 0;
    // The managed list the handle holds, read without the handle table's lock (the collector
    // does not move objects, and the handle keeps this one alive), and where its native
    // pointer is (0: its class has none).
    MonoObject* listObject = nullptr;
    uint32_t pointerOffset = 0;
    // What the one-call pass bound to the list: the GUI method on that instance, and
    // whether binding it worked.
    MonoObject* boundList = nullptr;
    MonoObject* boundTarget = nullptr;
    MonoMethod* boundMethod = nullptr;
    bool bound = false;
};

namespace
{
// The instance ID GUI calls without a behaviour are made under.
const int kNoBehaviourGUIInstanceID = -16789;

const CommonManagedClasses* Common()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// The native pointer field of a managed IDList; null when the class has none. Looked up once
// per class: every GUI call reads it.
MonoClassField* PointerField(MonoClass* klass)
{
    static MonoClass* s_Class = nullptr;
    static MonoClassField* s_Field = nullptr;
    if (klass != s_Class)
    {
        s_Class = klass;
        s_Field = klass ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    }
    return s_Field;
}

uint32_t PointerFieldOffset(MonoObject* object)
{
    MonoClassField* field = object ? PointerField(mono_object_get_class(object)) : nullptr;
    return field ? mono_field_get_offset(field) : 0;
}

void* ReadPointerAt(MonoObject* object, uint32_t offset)
{
    if (offset == 0)
        return nullptr;
    void* value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(value));
    return value;
}

void WritePointerField(MonoObject* object, void* value)
{
    if (MonoClassField* field = object ? PointerField(mono_object_get_class(object)) : nullptr)
        mono_field_set_value(object, field, &value);
}

void LogMissingGUIOnce()
{
    static bool logged = false;
    if (!logged)
        LogMessage("OnGUI of scripts runs without GUIUtility.BeginGUI and EndGUI: this build has no GUI yet", 0,
                   __FILE__, __LINE__, kLog, 0, 0);
    logged = true;
}

void LogThrown(MonoException* exception)
{
    if (exception)
        LogManagedException(exception);
}

typedef void (*BeginGUIThunk)(MonoObject* event, int32_t skinMode, int32_t instanceID, MonoBoolean useLayout,
                              MonoObject* idList, MonoException** exception);
typedef void (*EndGUIThunk)(MonoBoolean endLayout, MonoBoolean hostsWindows, MonoObject* idList,
                            MonoException** exception);

void DefaultBeginGUI(MonoObject* event, int value, int instanceID, int layout, MonoObject* idList)
{
    static CachedThunk cache;
    const CommonManagedClasses* common = Common();
    BeginGUIThunk thunk = cache.Get<BeginGUIThunk>(common ? common->beginGUI : nullptr);
    if (!thunk)
    {
        LogMissingGUIOnce();
        return;
    }
    MonoException* exception = nullptr;
    thunk(event, value, instanceID, layout != 0, idList, &exception);
    LogThrown(exception);
}

void DefaultEndGUI(int layout, int last, MonoObject* idList)
{
    static CachedThunk cache;
    const CommonManagedClasses* common = Common();
    EndGUIThunk thunk = cache.Get<EndGUIThunk>(common ? common->endGUI : nullptr);
    if (!thunk)
    {
        LogMissingGUIOnce();
        return;
    }
    MonoException* exception = nullptr;
    thunk(layout != 0, last != 0, idList, &exception);
    LogThrown(exception);
}

bool DefaultEndGUIFromException(MonoObject* exception)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->FindOptionalEngineMethod("GUIUtility", "EndGUIFromException") : nullptr;
    if (!method)
        return false;
    void* arguments[] = {exception};
    MonoObject* result = CallStaticManagedMethod(method, arguments);
    return result && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

MonoObject* DefaultGlobalIDList()
{
    return GetInGameWindowsIDList();
}

const ScriptGUIHooks kDefaultGUIHooks = {&DefaultBeginGUI, &DefaultEndGUI, &DefaultEndGUIFromException,
                                         &DefaultGlobalIDList};
ScriptGUIHooks g_GUIHooks = kDefaultGUIHooks;
ScriptGUIClipHooks g_ClipHooks = {nullptr, nullptr};

// The engine's own begin, end and unwinding, which the one-call pass does in managed code.
bool EngineGUIHooks()
{
    return g_GUIHooks.beginGUI == kDefaultGUIHooks.beginGUI && g_GUIHooks.endGUI == kDefaultGUIHooks.endGUI &&
           g_GUIHooks.endGUIFromException == kDefaultGUIHooks.endGUIFromException;
}

// The engine's own begin, end and unwinding, and the clip the one-call pass begins and ends.
bool OneCallGUIHooks()
{
    return EngineGUIHooks() && g_ClipHooks.beginPass && g_ClipHooks.end;
}

// The current epoch of armed GUI calls; never 0.
uint64_t g_GUICallEpoch = 1;
bool g_ArmGUICalls = true;

void DisarmAllGUICalls()
{
    ++g_GUICallEpoch;
}

// The one-call pass's two methods, looked up once per loaded scripting API (both or neither).
struct OneCallPass
{
    MonoImage* image = nullptr;
    MonoMethod* bind = nullptr;
    RunGUIThunk run = nullptr;
};
OneCallPass g_OneCallPass;

[[gnu::noinline]] const OneCallPass& LookUpOneCallPass(MonoManager* manager, MonoImage* image)
{
    OneCallPass& pass = g_OneCallPass;
    pass = OneCallPass();
    DisarmAllGUICalls();
    pass.image = image;
    MonoMethod* run = image ? manager->FindOptionalEngineMethod("GUIUtility", "RunGUI") : nullptr;
    MonoMethod* bind = image ? manager->FindOptionalEngineMethod("GUIUtility", "BindGUIMethod") : nullptr;
    if (run && bind)
    {
        pass.bind = bind;
        pass.run = reinterpret_cast<RunGUIThunk>(mono_method_get_unmanaged_thunk(run));
    }
    return pass;
}

[[gnu::always_inline]] inline const OneCallPass& OneCallPassEntries(MonoManager* manager)
{
    MonoImage* image = manager ? manager->GetEngineImage() : nullptr;
    return image == g_OneCallPass.image ? g_OneCallPass : LookUpOneCallPass(manager, image);
}

const OneCallPass& OneCallPassEntries()
{
    return OneCallPassEntries(GetMonoManagerPtr());
}

// Binds the GUI method on the instance to the list once (again only for another list,
// instance or method); whether the list holds it.
bool BindGUIMethod(MonoBehaviourGUIState& state, MonoObject* list, MonoObject* instance, MonoMethod* method,
                   MonoMethod* bind)
{
    if (state.boundList == list && state.boundTarget == instance && state.boundMethod == method)
        return state.bound;
    state.boundList = list;
    state.boundTarget = instance;
    state.boundMethod = method;
    state.bound = false;
    state.armed = ArmedGUICall();
    MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), method, nullptr);
    if (!info)
        return false;
    void* arguments[] = {list, instance, info};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(bind, nullptr, arguments, &exception);
    state.bound = !exception && result && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    return state.bound;
}

int ImageEffectOrder(Object* receiver)
{
    Component* component = static_cast<Component*>(receiver);
    GameObject* gameObject = component->GetGameObjectPtr();
    return gameObject ? gameObject->GetComponentIndex(component) : -1;
}
}

void SetScriptGUIHooks(const ScriptGUIHooks& hooks)
{
    DisarmAllGUICalls();
    g_GUIHooks.beginGUI = hooks.beginGUI ? hooks.beginGUI : kDefaultGUIHooks.beginGUI;
    g_GUIHooks.endGUI = hooks.endGUI ? hooks.endGUI : kDefaultGUIHooks.endGUI;
    g_GUIHooks.endGUIFromException = hooks.endGUIFromException ? hooks.endGUIFromException
                                                               : kDefaultGUIHooks.endGUIFromException;
    g_GUIHooks.globalIDList = hooks.globalIDList ? hooks.globalIDList : kDefaultGUIHooks.globalIDList;
}

const ScriptGUIHooks& GetScriptGUIHooks()
{
    return g_GUIHooks;
}

bool ScriptGUIHooksAreTheEngines()
{
    return EngineGUIHooks();
}

void SetScriptGUIClipHooks(const ScriptGUIClipHooks& hooks)
{
    DisarmAllGUICalls();
    g_ClipHooks = hooks;
}

void DisarmScriptGUICalls()
{
    DisarmAllGUICalls();
}

void SetScriptGUICallArming(bool allowed)
{
    g_ArmGUICalls = allowed;
    DisarmAllGUICalls();
}


namespace
{
// The one managed call of a behaviour's own OnGUI when everything it needs is in place already
// (its list alive and bound to this instance and method, the engine's hooks, the pass's
// methods of the loaded API): what the general path below does then, without its lookups.
// Null where the general path has to decide.
struct OneCallReady
{
    MonoObject* list;
    RunGUIThunk run;
    MonoClass* eventClass;
};

inline bool FindOneCallReady(const MonoBehaviourGUIState* state, MonoObject* instance, MonoMethod* method,
                             OneCallReady& ready)
{
    if (!state || !state->bound || !instance)
        return false;
    MonoObject* list = state->listObject;
    if (!list || !ReadPointerAt(list, state->pointerOffset) || state->boundList != list ||
        state->boundTarget != instance || state->boundMethod != method || !OneCallGUIHooks())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return false;
    const OneCallPass& entries = OneCallPassEntries(manager);
    if (!entries.run)
        return false;
    ready = OneCallReady{list, entries.run, manager->GetCommonClasses().event};
    return true;
}

// Logs what a one-call pass threw; whether the GUI method's own exception was among it.
[[gnu::noinline, gnu::cold]] bool LogOneCallPassExceptions(MonoObject* beginException, MonoException* thrown,
                                                           MonoObject* methodException, int instanceID)
{
    LogThrown(reinterpret_cast<MonoException*>(beginException));
    LogThrown(thrown);
    if (!methodException)
        return false;
    LogManagedException(reinterpret_cast<MonoException*>(methodException), instanceID);
    return true;
}

// The behaviour's whole GUI call through the pass's one managed call, its clip begun before
// and ended after it, logged and answered as the general path does.
[[gnu::always_inline]] inline bool RunOneCallPass(RunGUIThunk run, MonoObject* list, MonoObject* managedEvent,
                                                  int value, int instanceID, int layoutA, int layoutB, int last)
{
    InputEvent& record = *ManagedEventRecord(managedEvent);
    g_ClipHooks.beginPass(record);
    MonoObject* beginException = nullptr;
    MonoObject* methodException = nullptr;
    MonoException* thrown = nullptr;
    const int32_t clipType = run(managedEvent, value, instanceID, layoutA != 0, list, layoutB != 0, last != 0,
                                 &beginException, &methodException, &thrown);
    // What the pass's end threw left it before the clip's end.
    if (!thrown && clipType >= 0) [[likely]]
        g_ClipHooks.end(clipType);
    if (beginException || thrown || methodException) [[unlikely]]
    {
        if (LogOneCallPassExceptions(beginException, thrown, methodException, instanceID))
            return false;
    }
    return record.type == InputEvent::kUsed;
}

bool RunOneCallPass(const OneCallReady& ready, MonoObject* managedEvent, int value, int instanceID, int layoutA,
                    int layoutB, int last)
{
    return RunOneCallPass(ready.run, ready.list, managedEvent, value, instanceID, layoutA, layoutB, last);
}
}

inline bool MonoBehaviour::TryOneCallGUI(MonoBehaviour* behaviour, MonoMethod* method, const InputEvent& event,
                                         int value, int layoutA, int layoutB, int last, bool& used, bool arm)
{
    OneCallReady ready;
    if (!method || !behaviour->m_DirectEntryPoints || method != behaviour->GetMethod(kGUI) ||
        !behaviour->m_DirectEntryPoints[kGUI] ||
        !FindOneCallReady(behaviour->m_GUIState, behaviour->GetInstance(), method, ready))
        return false;
    if (arm && g_ArmGUICalls && ready.eventClass)
    {
        MonoBehaviourGUIState& state = *behaviour->m_GUIState;
        state.armed.instance = behaviour->GetInstance();
        state.armed.list = ready.list;
        state.armed.run = ready.run;
        state.armed.eventClass = ready.eventClass;
        state.armed.pointerOffset = state.pointerOffset;
        state.armed.epoch = g_GUICallEpoch;
    }
    const PassEvent pass(event, ready.eventClass);
    MonoObject* managedEvent = pass.Get();
    used = managedEvent &&
           RunOneCallPass(ready, managedEvent, value, behaviour->GetInstanceID(), layoutA, layoutB, last);
    return true;
}

bool MonoBehaviour::CallOnGUI(MonoBehaviour* behaviour, MonoMethod* method, const InputEvent& event, int value,
                              MonoObject* argument, int layoutA, int layoutB, int last)
{
    if (!method)
        return false;
    bool used;
    if (behaviour && !argument && TryOneCallGUI(behaviour, method, event, value, layoutA, layoutB, last, used, false))
        return used;
    return CallOnGUIThroughLookUps(behaviour, method, event, value, argument, layoutA, layoutB, last);
}

bool MonoBehaviour::DoGUI(const InputEvent& event, int layoutA, int layoutB, int last, int value)
{
    MonoObject* instance = GetInstance();
    // Armed: started (which stays so), the method and its thunk fixed while the GUI state
    // lives, everything else the record's epoch answers for; only the instance's and the
    // list's lives are tested again.
    if (MonoBehaviourGUIState* state = m_GUIState)
    {
        const ArmedGUICall& armed = state->armed;
        if (armed.epoch == g_GUICallEpoch && armed.instance == instance && IsScriptInstanceLinked(instance) &&
            ReadPointerAt(armed.list, armed.pointerOffset))
        {
            MonoObject* list = armed.list;
            RunGUIThunk run = armed.run;
            const PassEvent pass(event, armed.eventClass);
            MonoObject* managedEvent = pass.Get();
            return managedEvent && RunOneCallPass(run, list, managedEvent, value, GetInstanceID(), layoutA, layoutB, last);
        }
    }
    if (!instance || !GetMethod(kGUI))
        return false;
    if (!m_DidStart)
        RunStartOnce();
    if (!IsScriptInstanceLinked(instance))
        return false;
    MonoMethod* method = GetMethod(kGUI);
    bool used;
    if (TryOneCallGUI(this, method, event, value, layoutA, layoutB, last, used, m_DidStart))
        return used;
    return CallOnGUIThroughLookUps(this, method, event, value, nullptr, layoutA, layoutB, last);
}

bool MonoBehaviour::CallOnGUIThroughLookUps(MonoBehaviour* behaviour, MonoMethod* method, const InputEvent& event,
                                            int value, MonoObject* argument, int layoutA, int layoutB, int last)
{
    // A behaviour's own OnGUI without an argument goes through its thunk (which the script
    // made only for a method without parameters or result).
    void* thunk = behaviour && !argument && behaviour->m_DirectEntryPoints && method == behaviour->GetMethod(kGUI)
                      ? behaviour->m_DirectEntryPoints[kGUI]
                      : nullptr;
    MonoMethodSignature* signature = thunk ? nullptr : mono_method_signature(method);
    const int parameters = signature ? int(mono_signature_get_param_count(signature)) : 0;
    if (!argument && parameters != 0)
    {
        LogMessage("Trying to call input method with no parameters but method requires parameters", 0, __FILE__,
                   __LINE__, kError, behaviour ? behaviour->GetInstanceID() : 0, 0);
        return false;
    }
    MonoObject* instance = nullptr;
    MonoObject* idList = nullptr;
    int instanceID = kNoBehaviourGUIInstanceID;
    if (behaviour)
    {
        instance = behaviour->GetInstance();
        if (!instance)
            return false;
        idList = behaviour->GetGUIIDList();
        instanceID = behaviour->GetInstanceID();
    }
    else
        idList = g_GUIHooks.globalIDList();

    const PassEvent pass(event);
    MonoObject* managedEvent = pass.Get();
    if (!managedEvent)
        return false;

    // The behaviour's own OnGUI with the engine's hooks: begin, the method and end (or the
    // unwinding) in one managed call, which logs and answers as the three calls below.
    if (thunk && idList && OneCallGUIHooks())
    {
        const OneCallPass& entries = OneCallPassEntries();
        RunGUIThunk run = entries.run;
        if (run && BindGUIMethod(*behaviour->m_GUIState, idList, instance, method, entries.bind))
            return RunOneCallPass(OneCallReady{idList, run, nullptr}, managedEvent, value, instanceID, layoutA, layoutB,
                                  last);
    }

    g_GUIHooks.beginGUI(managedEvent, value, instanceID, layoutA, idList);

    void* arguments[1] = {nullptr};
    void** passed = nullptr;
    if (argument && parameters == 1)
    {
        void* iterator = nullptr;
        const int type = mono_type_get_type(mono_signature_get_params(signature, &iterator));
        const bool byValue = (type >= MONO_TYPE_BOOLEAN && type <= MONO_TYPE_R8) || type == MONO_TYPE_VALUETYPE;
        arguments[0] = byValue ? mono_object_unbox(argument) : static_cast<void*>(argument);
        passed = arguments;
    }
    MonoObject* exception = nullptr;
    if (thunk)
    {
        MonoException* thrown = nullptr;
        reinterpret_cast<void (*)(MonoObject*, MonoException**)>(thunk)(instance, &thrown);
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
        mono_runtime_invoke(method, instance, passed, &exception);
    if (exception)
    {
        if (!g_GUIHooks.endGUIFromException(exception))
        {
            LogManagedException(reinterpret_cast<MonoException*>(exception), instanceID);
            return false;
        }
    }
    else
        g_GUIHooks.endGUI(layoutB, last, idList);
    return ManagedEventRecord(managedEvent)->type == InputEvent::kUsed;
}

bool MonoBehaviour::IsGUICallArmed() const
{
    return m_GUIState && m_GUIState->armed.epoch == g_GUICallEpoch && m_GUIState->armed.instance == GetInstance();
}

MonoObject* MonoBehaviour::GetGUIIDList()
{
    if (!m_GUIState)
        m_GUIState = new MonoBehaviourGUIState();
    MonoObject* list = m_GUIState->listObject;
    if (list && ReadPointerAt(list, m_GUIState->pointerOffset))
        return list;
    if (m_GUIState->idListHandle)
    {
        mono_gchandle_free(m_GUIState->idListHandle);
        m_GUIState->idListHandle = 0;
        m_GUIState->listObject = nullptr;
        // A new list may come at the freed one's address: it has nothing bound yet.
        m_GUIState->boundList = nullptr;
        m_GUIState->armed = ArmedGUICall();
        LogMessage(Format("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                          GetScriptClassName().c_str()),
                   0, __FILE__, __LINE__, kError, GetInstanceID(), 0);
    }
    const CommonManagedClasses* common = Common();
    if (!common || !common->idList)
        return nullptr;
    m_GUIState->idListHandle = GetMonoManager().CreateIDList(&m_GUIState->list, common->idList);
    list = m_GUIState->idListHandle ? mono_gchandle_get_target(m_GUIState->idListHandle) : nullptr;
    m_GUIState->listObject = list;
    m_GUIState->pointerOffset = PointerFieldOffset(list);
    return list;
}

void MonoBehaviour::ReleaseGUIState()
{
    if (!m_GUIState)
        return;
    if (m_GUIState->idListHandle)
    {
        MonoObject* list = mono_gchandle_get_target(m_GUIState->idListHandle);
        WritePointerField(list, nullptr);
        // The bound GUI method holds the instance; a list kept by a script must not.
        if (MonoClassField* field = list ? mono_class_get_field_from_name(mono_object_get_class(list), "guiMethod") : nullptr)
            mono_field_set_value(list, field, nullptr);
        mono_gchandle_free(m_GUIState->idListHandle);
    }
    delete m_GUIState;
    m_GUIState = nullptr;
}

ScriptImageEffect MonoBehaviour::ImageEffect()
{
    return ScriptImageEffect{this, &MonoBehaviour::RenderImageFilter, &ImageEffectOrder};
}

Component* MonoBehaviour::ImageEffectCamera()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->FindComponentOfClass(ClassID(Camera)) : nullptr;
}

void MonoBehaviour::RenderImageFilter(Object* receiver, Object* source, Object* destination)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour->GetInstance();
    if (!instance)
        return;
    behaviour->RunStartOnce();
    MonoMethod* method = behaviour->GetMethod(kRenderImageFilter);
    if (!IsScriptInstanceLinked(instance) || !method)
        return;
    void* arguments[] = {NativeObjectToManaged(source), NativeObjectToManaged(destination)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception)
        LogManagedException(reinterpret_cast<MonoException*>(exception), ManagedWrapperInstanceID(instance));
}
