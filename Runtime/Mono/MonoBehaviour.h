#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <string>

class MonoManager;
class MonoBehaviour;
struct InputEvent;
struct MonoBehaviourGUIState;
struct ScriptImageEffect;
typedef ListNode<MonoBehaviour> MonoBehaviourListNode;

// The component that attaches a script to a game object (or, for scriptable objects, to
// nothing). It owns the script instance, the behaviour's one managed object, and turns the
// engine's life cycle into calls of the script's methods through the script's method cache.
class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE(MonoBehaviour)
public:
    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);
    // Registers the one handler of the engine's messages to scripts.
    static void InitializeClass();

    void Awake(int awakeMode) override;
    void Deactivate(int mode) override;
    void WillDestroyComponent() override;
    void ResetFromGameObject() override {}
    int GetSupportedMessages() override;
    bool IsScriptInstance() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Called for each behaviour of the render manager's render-object list.
    void RenderObject();
    // The GUI manager's call for one input event: OnGUI inside the GUI's begin and end, after
    // Start; whether the event was used.
    bool DoGUI(const InputEvent& event, int layoutA, int layoutB, int last, int value);
    // The GUI call of a method with at most one argument, on the behaviour's instance (a
    // static method without a behaviour, with the global GUI state's ID list); whether the
    // event was used.
    static bool CallOnGUI(MonoBehaviour* behaviour, MonoMethod* method, const InputEvent& event, int value,
                          MonoObject* argument, int layoutA, int layoutB, int last);
    // The one managed call of the behaviour's own OnGUI when all it needs is in place already;
    // false (nothing done) when the call has to find it. Arming keeps what it found for the
    // next calls of a started behaviour (DoGUI).
    static bool TryOneCallGUI(MonoBehaviour* behaviour, MonoMethod* method, const InputEvent& event, int value,
                              int layoutA, int layoutB, int last, bool& used, bool arm);
    // The same, finding and checking everything it needs as it goes.
    [[gnu::noinline]] static bool CallOnGUIThroughLookUps(MonoBehaviour* behaviour, MonoMethod* method,
                                                          const InputEvent& event, int value, MonoObject* argument,
                                                          int layoutA, int layoutB, int last);
    // The managed ID list of this behaviour's GUI controls, made on first use (and again,
    // with an error, when its managed side lost it); null without the IDList class.
    MonoObject* GetGUIIDList();
    // Whether the next DoGUI takes the armed one-call pass (checking only that the instance
    // and the list still live).
    bool IsGUICallArmed() const;
    // The render callback of the image-effect record this behaviour gives its camera:
    // OnRenderImage with the two render textures, after Start.
    static void RenderImageFilter(Object* receiver, Object* source, Object* destination);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Stores the script and rebuilds the instance (leaving and joining the managers around it).
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    // Detaches, then makes the instance from the script (or links the given managed object).
    void CreateScriptInstance(MonoObject* instance, MonoManager* manager);
    void DetachScriptInstance();
    // The script was destroyed or is being rebuilt: pending calls cancelled, instance detached.
    void DropScriptInstance();
    // The update managers call an armed node's thunk themselves (BehaviourListNode). Disarmed,
    // the next pass goes through Update, FixedUpdate and LateUpdate, which arm them again.
    void DisarmManagerCalls();
    bool IsUpdateCallArmed() const { return m_UpdateNode.GetArmedThunk() != nullptr; }

    // The script's managed class; null without an instance.
    MonoClass* GetClass() const;
    // The managed script instance; null when there is none.
    MonoObject* GetInstance() const { return GetCachedScriptObject(); }
    // The instance exists and is still linked to this behaviour.
    bool IsInstanceAlive() const;
    int GetScriptKind() const { return m_ScriptKind; }
    MonoMethod* GetMethod(int entry) const
    {
        return m_Methods && size_t(entry) < m_MethodCount ? m_Methods[entry] : nullptr;
    }
    MonoMethod* FindMethod(const char* name) const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;

    // Entry of the cache without arguments; with the activity check for Awake, OnEnable and
    // the update-type entries. A thrown exception is logged.
    void CallMethod(int entry);
    void CallMethodInactive(int entry);
    bool CallMethodByName(const char* name);
    // A script call with at most one argument: the result (an enumerator starts a coroutine
    // once coroutines exist); null without one.
    MonoObject* CallWithOptionalArgument(MonoMethod* method, MonoObject* argument);

    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    bool IsDestroying() const { return m_IsDestroying; }
    void SetIsDestroying(bool destroying) { m_IsDestroying = destroying; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }

    // Coroutines: the record when the coroutine still runs after its first step, else null.
    CoroutineRecord* TryStartCoroutine(MonoMethod* method, MonoObject* returned);
    MonoObject* StartCoroutineFromEnumerator(MonoObject* enumerator);
    CoroutineRecord* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineByNameManaged(const char* name, MonoObject* argument);
    void StopAllCoroutines();
    // Only the coroutines of that method that wait for a frame, a time or a fixed step.
    void StopCoroutine(const char* name);
    size_t GetCoroutineCount() const { return size_t(m_ActiveCoroutines.size()); }

    // Invoke (rate 0) and InvokeRepeating; an invalid rate raises the managed exception.
    void ScheduleInvoke(const char* name, float delay, float repeatRate);
    // Without a name, any invoke of this behaviour.
    bool IsInvoking(const char* name);
    void CancelInvoke(const char* name);
    // For the collector of unused assets: a scriptable object's OnDisable; whether it lives on.
    bool DisableScriptableObjectForUnload();

    static void RunAwakeOnceCallback(Object* object, void* userData);
    static void RunStartOnceCallback(Object* object, void* userData);

protected:
    ~MonoBehaviour() override;

private:
    void RunAwakeOnce();
    void RunStartOnce();
    // The instance for one of the frame's entries, Start run first; null when there is none
    // or Start ended it.
    MonoObject* StartedInstance();
    MonoObject* StartInstance(MonoObject* instance);
    bool IsScriptableObjectKind() const
    {
        return m_ScriptKind == kScriptKindScriptableObject || m_ScriptKind == kScriptKindEditorScriptableObject;
    }
    void CallEntry(int entry, bool checkActive);
    // The script reference a transfer read: a new one rebuilds the instance (in a process with
    // the script runtime running; elsewhere only the reference is kept).
    void AdoptStoredScript(const PPtr<MonoScript>& script);
    void CallManagerEntry(int entry, MonoObject* instance, BehaviourListNode& node);
    // The image-effect record of this behaviour, as added to and removed from its camera.
    ScriptImageEffect ImageEffect();
    Component* ImageEffectCamera();
    void ReleaseGUIState();

    // What an update pass reads of each behaviour comes first, next to the base's fields,
    // so that a call touches one or two cache lines of the behaviour instead of five.
    void* const* m_DirectEntryPoints;
    BehaviourListNode m_UpdateNode;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    int m_ScriptKind;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    MonoBehaviourGUIState* m_GUIState;
    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoClass* m_Class;
    MonoMethod* const* m_Methods;
    const ScriptMethodMap* m_MethodMap;
    size_t m_MethodCount;
    MonoBehaviourListNode m_GUINode;
    MonoBehaviourListNode m_RenderObjectNode;
    List<CoroutineRecord> m_ActiveCoroutines;
};

const TransferMetaFlags kMonoBehaviourScriptMetaFlags = TransferMetaFlags(0x22);

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Through a copy: a script read (or remapped) anew rebuilds the instance before its fields.
    PPtr<MonoScript> script = m_Script;
    // The stored flags 0x22; their 0x2 keeps it out of reference remapping (a clone keeps its script).
    transfer.Transfer(script, "m_Script", kMonoBehaviourScriptMetaFlags);
    if constexpr (TransferFunction::IsReading())
        AdoptStoredScript(script);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsWritingBack())
            AdoptStoredScript(script);
    }
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
    TransferBehaviourScriptFields(*this, transfer);
}

// Scriptable objects made by scripts: a new behaviour without a game object running the
// script of the class (or of the name), reset and woken; its managed instance, or null with
// the reason logged. The behaviour's managed instance is the object the script gets.
MonoScript* GetScriptForInstantiation(MonoClass* klass);
MonoBehaviour* CreateScriptableObjectFromType(MonoReflectionType* type);
MonoBehaviour* CreateScriptableObjectFromName(const std::string& className);
// A scriptable object made with new in a script: warned about, then given its behaviour.
void CheckScriptableObjectConstructor(MonoObject* object);
// The last step of making a scriptable object: reset and woken as made at run time.
void CompleteScriptObjectCreation(Object& object);

// Drops the instances of every behaviour that runs the script of this instance ID.
void DropScriptInstancesOfScript(int scriptInstanceID);

// One entry of a camera's image-effect chain: the camera calls render with its source and
// destination render textures, the entries sorted by order (the behaviour's index among its
// game object's components).
struct ScriptImageEffect
{
    Object* receiver;
    void (*render)(Object* receiver, Object* source, Object* destination);
    int (*order)(Object* receiver);
};

// What the render loop, the cameras and the GUI give behaviours, until they exist: the lists a
// behaviour with OnRenderObject or OnGUI joins, and the image-effect list of the camera on the
// game object of a behaviour with OnRenderImage (removal matches all three members). The
// defaults log once that nothing renders or draws them.
struct ScriptRenderHooks
{
    void (*addToRenderObjectList)(MonoBehaviourListNode& node);
    void (*addToGUIList)(MonoBehaviourListNode& node);
    void (*addImageEffect)(Component& camera, const ScriptImageEffect& effect);
    void (*removeImageEffect)(Component& camera, const ScriptImageEffect& effect);
};
void SetScriptRenderHooks(const ScriptRenderHooks& hooks);
// The hooks in place, so that each subsystem replaces only its own members.
const ScriptRenderHooks& GetScriptRenderHooks();

// The managed GUI's bracket around every GUI call, filled by the GUI; the defaults call
// GUIUtility's BeginGUI, EndGUI and EndGUIFromException when the scripting API has them and
// log once when it has not. The begin and end steps log what they throw.
struct ScriptGUIHooks
{
    void (*beginGUI)(MonoObject* event, int value, int instanceID, int layout, MonoObject* idList);
    void (*endGUI)(int layout, int last, MonoObject* idList);
    // True when the exception is the GUI's own way out of a GUI call.
    bool (*endGUIFromException)(MonoObject* exception);
    // The global GUI state's ID list, for GUI calls without a behaviour.
    MonoObject* (*globalIDList)();
};
void SetScriptGUIHooks(const ScriptGUIHooks& hooks);
const ScriptGUIHooks& GetScriptGUIHooks();
// Whether the begin, end and unwinding in place are the engine's own (GUIUtility's).
bool ScriptGUIHooksAreTheEngines();

// The GUI clip stack's part of a pass, filled by the GUI: a behaviour's one-call GUI pass
// begins its clip before its managed call and ends it after, which spares the managed pass
// two calls back into the engine. Without them that pass is not made, and the pass's three
// managed calls begin and end the clip themselves.
struct ScriptGUIClipHooks
{
    // Begins the pass's root clip for the event as a pass's begin sees it.
    void (*beginPass)(InputEvent& event);
    void (*end)(int type);
};
void SetScriptGUIClipHooks(const ScriptGUIClipHooks& hooks);
// Makes every behaviour's next GUI call find and check what it needs again, as after the
// hooks, the scripting API or the script instances changed.
void DisarmScriptGUICalls();
// Off only for the tests that compare armed GUI calls with calls that look everything up.
void SetScriptGUICallArming(bool allowed);

// The reload steps of script components and scripts, for the script manager.
void InstallScriptReloadHooks();
