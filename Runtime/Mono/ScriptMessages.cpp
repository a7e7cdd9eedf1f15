/*
 * Carries one engine message to a script behaviour's managed method. The message handler table
 * first asks HasScriptMessage whether the behaviour has a method for the message, and
 * DispatchScriptMessage then turns the payload into at most one managed argument, invokes the
 * method and passes its result on as a possible coroutine. Both find the method in the behaviour's
 * own cache by message index. Collision and controller hit records go through the converters kept
 * in g_Converters, which their subsystem sets.
 */
#include "Runtime/Mono/ScriptMessages.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptInstanceLink.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
ScriptMessageConverters g_Converters = {nullptr, nullptr};

// Relies on the runtime numbering its primitive types in one run from boolean to R8; the string
// code comes right after it and is already outside.
bool IsPrimitiveCode(int type)
{
    return type >= MONO_TYPE_BOOLEAN && type <= MONO_TYPE_R8;
}

// A record whose subsystem installed no converter reaches the script as null, said once.
MonoObject* Converted(MonoObject* (*converter)(void*), void* record, bool& logged, const char* what)
{
    if (converter != nullptr)
        return converter(record);
    if (!logged)
        LogMessage(Format("Script handlers of %s get null: no converter of their records is installed", what), 0,
                   __FILE__, __LINE__, kLog, 0, 0);
    logged = true;
    return nullptr;
}
// One flag for each kind of record, so that reporting one missing converter does not silence the
// other.
bool gCollisionUnconverted = false, gControllerHitUnconverted = false;
}

void SetScriptMessageConverters(const ScriptMessageConverters& converters)
{
    g_Converters = converters;
}

void RegisterScriptMessageHandler()
{
    RegisterAllMessagesHandler(ClassID(MonoBehaviour), DispatchScriptMessage, HasScriptMessage);
}

bool HasScriptMessage(Object* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    // Message methods follow the fixed entries of the cache: message 3 is at
    // kScriptMethodCacheFixedCount + 3. DispatchScriptMessage must use the same sum.
    return behaviour->GetInstance() != nullptr && behaviour->GetMethod(kScriptMethodCacheFixedCount + messageIndex) != nullptr;
}

void DispatchScriptMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour->GetInstance();
    MonoMethod* method = instance ? behaviour->GetMethod(kScriptMethodCacheFixedCount + messageIndex) : nullptr;
    if (!method)
        return;
    if (!behaviour->GetEnabled() && !GetMessageHandler().SendsToDisabledScripts(messageIndex))
        return;
    MonoMethodSignature* signature = mono_method_signature(method);
    // The runtime's invoke takes a value type as the address of its value, but a reference type as
    // the object pointer itself.
    void* arguments[1] = {nullptr};
    // Stays null for a method without parameters, which is then called without the payload.
    void** passed = nullptr;
    intptr_t payload = data.data;
    // Keeps the low 32 bits unchanged: a float 1.0 arrives as 0x3F800000 and is read back as 1.0
    // by a float parameter. Declared out here because the argument holds its address until the
    // invoke.
    int32_t value = int32_t(payload);
    if (mono_signature_get_param_count(signature) >= 1)
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        const int type = mono_type_get_type(parameter);
        if (IsPrimitiveCode(type) || data.type == kMessageDataInt)
        {
            // The payload itself: an int, a bool or a float's bits.
            arguments[0] = &value;
        }
        else if (data.type == kMessageDataCollision)
        {
            arguments[0] = Converted(g_Converters.collision, reinterpret_cast<void*>(payload), gCollisionUnconverted,
                                     "collision messages");
        }
        else if (data.type == kMessageDataControllerHit)
        {
            MonoObject* hit = Converted(g_Converters.controllerHit, reinterpret_cast<void*>(payload),
                                        gControllerHitUnconverted, "controller hits");
            MonoClass* expected = mono_class_from_mono_type(parameter);
            // A null hit skips the test and is passed as null.
            if (hit && !mono_class_is_subclass_of(mono_object_get_class(hit), expected, false))
            {
                ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                         mono_method_get_name(method), mono_class_get_name(mono_object_get_class(hit)),
                                         mono_class_get_name(expected)),
                                  behaviour);
                return;
            }
            arguments[0] = hit;
        }
        else
        {
            arguments[0] = NativeObjectToManaged(reinterpret_cast<Object*>(payload));
        }
        passed = arguments;
    }
    // Counts this call until the function returns, so the coroutine start below is still inside
    // the level.
    const ScriptCallNesting nesting(method, behaviour->GetInstanceID());
    if (nesting.Refused())
        return;
    MonoObject* exception = nullptr;
    // With the exception address given, the runtime hands back what the method threw instead of
    // unwinding through this native frame.
    MonoObject* result = mono_runtime_invoke(method, instance, passed, &exception);
    if (exception)
    {
        LogManagedException(reinterpret_cast<MonoException*>(exception), behaviour->GetInstanceID());
        return;
    }
    // The handler may have destroyed its behaviour.
    if (result && IsScriptInstanceLinked(instance))
        behaviour->TryStartCoroutine(method, result);
}
