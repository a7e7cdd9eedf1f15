/*
 * Turns a clip event into calls of script methods through Mono. DeliverAnimationEvent walks the
 * components of the owner's game object by index and looks up the event's function name in each
 * script behaviour; CallHandler checks the signature, has PrepareArgument convert the event's
 * payload to the one parameter, invokes the method and hands a result to the behaviour as a
 * possible coroutine. The storage for numbers and for the lent event lives in CallHandler's frame,
 * so it stays valid for the whole call and ends with it.
 */
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdint>
#include <optional>

namespace
{
// A managed AnimationEvent lent to one handler call. It points at a copy of the event that
// knows the firing state (the clip's own record may move while the handler runs), owns
// nothing, and is cut off when the call is over, so that a handler keeping it gets the
// out-of-scope exception instead of a stale event.
class LentEvent
{
public:
    // Stores references only; the copy, the managed object and the handles come into being in
    // Make, so a handler with another parameter type costs none of them.
    LentEvent(const AnimationEvent& event, AnimationState& state) : m_Source(event), m_State(state) {}
    LentEvent(const LentEvent&) = delete;
    LentEvent& operator=(const LentEvent&) = delete;
    // Without a Make that got as far as an object, m_Handle is 0 and there is nothing to cut off.
    // Otherwise the native pointer is cleared first, while the handle still leads to the object
    // and before m_Copy, to which it points, is destroyed with the members.
    ~LentEvent()
    {
        if (MonoObject* object = m_Handle ? mono_gchandle_get_target(m_Handle) : nullptr)
            SetNativeEvent(object, nullptr);
        if (m_Handle)
            mono_gchandle_free(m_Handle);
        if (m_Copy && m_Copy->stateSenderHandle)
            mono_gchandle_free(m_Copy->stateSenderHandle);
    }

    // To be called at most once per instance: a second call would overwrite the handles without
    // freeing the first ones.
    MonoObject* Make(MonoClass* klass)
    {
        const CommonManagedClasses& classes = GetMonoManager().GetCommonClasses();
        m_Copy.emplace(m_Source);
        m_Copy->stateSender = &m_State;
        if (MonoObject* state = GetOrCreateTrackedManagedObject(m_State.GetManagedHandleSlot(), &m_State,
                                                                classes.animationState))
            m_Copy->stateSenderHandle = mono_gchandle_new(state, false);
        MonoObject* object = mono_object_new(mono_domain_get(), klass);
        if (!object)
            return nullptr;
        // The handle is made before the pointer is set, so the destructor can find the object and
        // clear the pointer again.
        m_Handle = mono_gchandle_new(object, false);
        SetNativeEvent(object, &*m_Copy);
        return object;
    }

private:
    static void SetNativeEvent(MonoObject* object, AnimationEvent* event)
    {
        if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), "m_NativeEvent"))
            mono_field_set_value(object, field, &event);
    }

    const AnimationEvent& m_Source;
    std::optional<AnimationEvent> m_Copy;
    AnimationState& m_State;
    UInt32 m_Handle = 0;
};

// The argument the method's one parameter takes, or false for a type events cannot give.
bool PrepareArgument(MonoType* parameter, LentEvent& lent, AnimationEvent& event, int64_t& integer, float& real,
                     void*& argument)
{
    // Mono takes a value type as a pointer to its storage and a reference type as the object
    // itself, so numbers go into the caller's variables, while strings and objects are put in
    // argument directly.
    switch (mono_type_get_type(parameter))
    {
    case MONO_TYPE_I4:
        integer = event.intParameter;
        argument = &integer;
        return true;
    case MONO_TYPE_R4:
        real = event.floatParameter;
        argument = &real;
        return true;
    case MONO_TYPE_STRING:
        argument = NewManagedStringFromStdString(event.stringParameter);
        return true;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(parameter);
        if (!klass || !mono_class_is_enum(klass))
            return false;
        // Read through the enumeration's own width, low bytes first.
        integer = event.intParameter;
        // For an enumeration based on byte, an intParameter of 258 (0x102) arrives as 2.
        argument = &integer;
        return true;
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(parameter);
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* eventClass = manager ? manager->GetCommonClasses().animationEvent : nullptr;
        if (klass && eventClass && klass == eventClass)
        {
            argument = lent.Make(klass);
            return argument != nullptr;
        }
        MonoClass* objectClass = manager ? manager->GetCommonClasses().object : nullptr;
        if (!klass || !objectClass || (klass != objectClass && !mono_class_is_subclass_of(klass, objectClass, false)))
            return false;
        Object* target = event.objectReferenceParameter;
        // An unset reference is passed as null and the handler is still called.
        argument = target ? NativeObjectToManaged(target) : nullptr;
        return true;
    }
    default: return false;
    }
}

void CallHandler(MonoBehaviour& behaviour, MonoMethod* method, AnimationEvent& event, AnimationState& state)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    const int count = int(mono_signature_get_param_count(signature));
    int64_t integer = 0;
    float real = 0.0f;
    void* argument = nullptr;
    // Declared ahead of the invocation so that each return below, including the one after an
    // exception, cuts the event off.
    LentEvent lent(event, state);
    bool supported = count == 0;
    if (count == 1)
    {
        void* iterator = nullptr;
        supported =
            PrepareArgument(mono_signature_get_params(signature, &iterator), lent, event, integer, real, argument);
    }
    if (!supported)
    {
        TOLVU_LOG(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                         "parameters and the parameter can only be: string, float, int, enum, Object and "
                         "AnimationEvent.",
                         mono_method_get_name(method), behaviour.GetScriptClassName().c_str()),
                  kError, behaviour.GetInstanceID());
        return;
    }
    MonoObject* instance = behaviour.GetInstance();
    ScriptCallNesting nesting(method, behaviour.GetInstanceID());
    if (nesting.Refused())
        return;
    MonoObject* exception = nullptr;
    void* arguments[1] = {argument};
    MonoObject* result = mono_runtime_invoke(method, instance, count == 1 ? arguments : nullptr, &exception);
    if (exception)
    {
        LogManagedException(reinterpret_cast<MonoException*>(exception), behaviour.GetInstanceID());
        return;
    }
    // Null for a void method as well as for one that returned null, so neither starts a coroutine.
    if (result)
        behaviour.TryStartCoroutine(method, result);
}
} // namespace

void DeliverAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* owner)
{
    if (!owner || !owner->GetGameObjectPtr() || !owner->GetGameObject().IsActive())
        return;
    // The instance ID, not the pointer: a handler may destroy the owner's game object.
    const int gameObjectID = owner->GetGameObject().GetInstanceID();
    for (int i = 0;; ++i)
    {
        // The component count is read again on each pass too, since a handler may add or remove
        // components.
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindLoadedObjectByInstanceID(gameObjectID));
        if (!gameObject || i >= gameObject->GetComponentCount())
            return;
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
        if (!behaviour.GetInstance())
            continue;
        // A behaviour without such a method is passed over silently; the message in CallHandler is
        // for methods that were found but have a signature that does not fit.
        MonoMethod* method = behaviour.FindMethod(event.functionName.c_str());
        if (method)
            CallHandler(behaviour, method, event, state);
    }
}
