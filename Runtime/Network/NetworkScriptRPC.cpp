/*
 * Moves RPC arguments and script state between managed methods and bit streams. Sending runs from
 * ManagedRPCArguments::Pack through PackRPC to PackRPCParameters; receiving runs from
 * InvokeFromView through UnpackRPC to UnpackAndInvokeRPC. The stream holds no type tags: both ends
 * derive the layout from the method's declared parameters, so the two switches over parameter
 * kinds must stay in step. State serialization shares one managed stream, g_ScriptStream, which
 * SerializeScriptState binds to a packer for the length of a script call and then restores.
 * InstallScriptRPCLayer must run before arriving calls can reach scripts.
 */
#include "Runtime/Network/NetworkScriptRPC.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/StringCompressor.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Decoded arguments live on the stack during the call, where the collector sees them; a
// declaration with more parameters is refused.
constexpr int kMaxRPCParameters = 32;
// Bounds both directions: WriteRPCString encodes and ReadRPCString decodes with the same limit.
// The size test lies one below it, so 4095 bytes pass and 4096 log the error.
constexpr size_t kMaxRPCStringBytes = 4096;

// Without a script manager no class matches, so nothing is sent or invoked.
const CommonManagedClasses& Common()
{
    static const CommonManagedClasses none{};
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses() : none;
}

// Errors name the game object (or behaviour) they concern as the log's context.
void LogRPCError(const std::string& message, Object* context)
{
    ErrorStringObject(message, context);
}

std::string TypeName(MonoType* type)
{
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "";
    mono_free(name);
    return text;
}

// The runtime hands out one type per call, keeping its place in iterator, which must start as
// null; a null type ends the list. The method's own instance isn't among the types.
std::vector<MonoType*> ParameterTypes(MonoMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        types.push_back(type);
    return types;
}

MonoClass* ClassOf(MonoType* type)
{
    return mono_class_from_mono_type(type);
}

// An oversized string is reported but still goes to the compressor, which is given the limit. The
// UTF-8 text is allocated by the runtime, so it is copied and then released with mono_free.
void WriteRPCString(BitStream& stream, MonoString* string, Object& context)
{
    char* utf8 = mono_string_to_utf8(string);
    std::string text = utf8 != nullptr ? utf8 : "";
    mono_free(utf8);
    if (text.size() > kMaxRPCStringBytes - 1)
        LogRPCError("Strings sent via RPC calls may not be larger than 4096 UTF8 characters", &context);
    StringCompressor::Instance()->EncodeString(text, kMaxRPCStringBytes, &stream);
}

// Null means that decoding failed. An empty string still yields an object, so the caller can tell
// the two apart.
MonoString* ReadRPCString(BitStream& stream)
{
    std::string text;
    if (!StringCompressor::Instance()->DecodeString(&text, kMaxRPCStringBytes, &stream))
        return nullptr;
    return mono_string_new_len(mono_domain_get(), text.data(), unsigned(text.size()));
}

// Checks the arguments against the declaration and, if write is set, packs them in the same pass.
// With write false the same checks run but the stream isn't touched. A failure at a later
// parameter leaves the earlier ones in the stream, so the caller has to discard it.
bool PackRPCParameters(MonoBehaviour& behaviour, MonoMethod* method, const char* name, BitStream& stream,
                       MonoArray* arguments, Object& context, bool write)
{
    const CommonManagedClasses& common = Common();
    const std::vector<MonoType*> types = ParameterTypes(method);
    const int m = int(types.size());
    const int n = arguments != nullptr ? int(mono_array_length(arguments)) : 0;
    if (m != n && m != n + 1)
    {
        LogRPCError(Format("Sending RPC '%s' failed because the number of supplied parameters doesn't match "
                           "the rpc declaration. Expected %d but got %d parameters.",
                           name, m, n),
                    &context);
        return false;
    }
    DeltaStatePacker packer(stream, nullptr, 0, nullptr, false);
    for (int i = 0; i < m; ++i)
    {
        MonoType* declared = types[size_t(i)];
        MonoClass* declaredClass = ClassOf(declared);
        // The sender may leave out a final NetworkMessageInfo, which the receiver fills in. For a
        // declaration (int, NetworkMessageInfo) and one argument, m is 2 and n is 1: i = 0 packs
        // the int, and i = 1 equals n and ends the packing. Any other type in that place is an
        // error.
        if (i == n)
        {
            if (declaredClass != nullptr && declaredClass == common.networkMessageInfo)
                return true;
            LogRPCError(Format("Sending RPC '%s' failed because the number of supplied parameters doesn't "
                               "match the RPC declaration. Expected %d but got %d parameters.",
                               name, m, n),
                        &context);
            return false;
        }
        MonoObject* argument = mono_array_get(arguments, MonoObject*, i);
        if (argument == nullptr)
        {
            LogRPCError(Format("Sending RPC failed because '%s' parameter %d was null", name, i), &context);
            return false;
        }
        MonoClass* argumentClass = mono_object_get_class(argument);
        MonoType* argumentType = mono_class_get_type(argumentClass);
        const int kind = mono_type_get_type(declared);
        // Structs share one kind, so for them the class must match as well; otherwise a Vector3
        // could be packed where a Quaternion is declared.
        if (kind != mono_type_get_type(argumentType) ||
            (kind == MONO_TYPE_VALUETYPE && argumentClass != declaredClass))
        {
            LogRPCError(Format("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                               "Expected '%s' but got '%s'",
                               name, i, TypeName(declared).c_str(), TypeName(argumentType).c_str()),
                        &context);
            return false;
        }
        bool supported = true;
        void* value = kind == MONO_TYPE_STRING || kind == MONO_TYPE_SZARRAY ? nullptr : mono_object_unbox(argument);
        switch (kind)
        {
        case MONO_TYPE_BOOLEAN:
        {
            bool flag = *static_cast<MonoBoolean*>(value) != 0;
            if (write)
                packer.Serialize(flag);
            break;
        }
        case MONO_TYPE_I4:
        {
            int32_t number = *static_cast<int32_t*>(value);
            if (write)
                packer.Serialize(number);
            break;
        }
        case MONO_TYPE_R4:
        {
            float number = *static_cast<float*>(value);
            if (write)
                packer.Serialize(number, 0.0f);
            break;
        }
        case MONO_TYPE_STRING:
            if (write)
                WriteRPCString(stream, reinterpret_cast<MonoString*>(argument), context);
            break;
        case MONO_TYPE_SZARRAY:
        {
            MonoArray* array = reinterpret_cast<MonoArray*>(argument);
            if (mono_class_get_element_class(argumentClass) != mono_get_byte_class())
            {
                supported = false;
                break;
            }
            int32_t count = int32_t(mono_array_length(array));
            if (write)
            {
                // The count goes first, as the reader needs it to size its array. An empty array
                // sends the count alone, and no element address is taken.
                packer.Serialize(count);
                if (count > 0)
                    packer.Serialize(mono_array_addr(array, uint8_t, 0), count);
            }
            break;
        }
        // Supported structs are told apart by class and copied out as raw memory, so the native
        // and managed layouts must agree. Another struct is refused, including a
        // NetworkMessageInfo the caller supplies itself.
        case MONO_TYPE_VALUETYPE:
            if (declaredClass == common.networkPlayer)
            {
                int32_t index = *static_cast<int32_t*>(value);
                if (write)
                    packer.Serialize(index);
            }
            else if (declaredClass == common.networkViewID)
            {
                NetworkViewID id;
                std::memcpy(&id, value, sizeof id);
                if (write)
                    packer.Serialize(id);
            }
            else if (declaredClass == common.vector3)
            {
                Vector3f v;
                std::memcpy(&v.x, value, sizeof(float) * 3);
                if (write)
                    packer.Serialize(v, 0.0f);
            }
            else if (declaredClass == common.quaternion)
            {
                Quaternionf q;
                std::memcpy(&q.x, value, sizeof(float) * 4);
                if (write)
                    packer.Serialize(q, 0.0f);
            }
            else
                supported = false;
            break;
        default:
            supported = false;
            break;
        }
        if (!supported)
        {
            LogRPCError(Format("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i,
                               TypeName(declared).c_str()),
                        &context);
            return false;
        }
    }
    return true;
}

// One decoded value: value types in place, reference types as their object.
struct DecodedArgument
{
    // The largest value stored must fit: a quaternion takes 16 bytes, and the assertion in
    // UnpackAndInvokeRPC covers NetworkMessageInfo. The 8-byte alignment allows the slot to be
    // read as any of the types placed in it.
    alignas(8) uint8_t bytes[24];
};

// Decodes the whole parameter list before it calls the script, so a method never runs with half of
// its arguments. More than kMaxRPCParameters parameters clear ok at once, which skips the loop and
// ends in the same error as a mismatch.
bool UnpackAndInvokeRPC(MonoBehaviour& behaviour, MonoMethod* method, BitStream& stream,
                        const NetworkMessageInfo& info, Object& context)
{
    const CommonManagedClasses& common = Common();
    const std::vector<MonoType*> types = ParameterTypes(method);
    const int m = int(types.size());
    DecodedArgument values[kMaxRPCParameters];
    MonoObject* objects[kMaxRPCParameters] = {};
    void* arguments[kMaxRPCParameters] = {};
    bool ok = m <= kMaxRPCParameters;
    DeltaStatePacker packer(stream, nullptr, 0, nullptr, true);
    for (int i = 0; ok && i < m; ++i)
    {
        MonoType* declared = types[size_t(i)];
        MonoClass* declaredClass = ClassOf(declared);
        void* slot = values[i].bytes;
        std::memset(slot, 0, sizeof values[i].bytes);
        // The runtime's invoke takes a pointer to the data for a value type but the object itself
        // for a reference type, so the string and array cases replace this entry.
        arguments[i] = slot;
        switch (mono_type_get_type(declared))
        {
        case MONO_TYPE_BOOLEAN:
        {
            bool flag = false;
            packer.Serialize(flag);
            *static_cast<MonoBoolean*>(slot) = flag ? 1 : 0;
            break;
        }
        case MONO_TYPE_I4:
            packer.Serialize(*static_cast<int32_t*>(slot));
            break;
        case MONO_TYPE_R4:
            packer.Serialize(*static_cast<float*>(slot), 0.0f);
            break;
        case MONO_TYPE_STRING:
            objects[i] = reinterpret_cast<MonoObject*>(ReadRPCString(stream));
            arguments[i] = objects[i];
            ok = objects[i] != nullptr;
            break;
        case MONO_TYPE_SZARRAY:
        {
            if (mono_class_get_element_class(declaredClass) != mono_get_byte_class())
            {
                ok = false;
                break;
            }
            // The check below multiplies in 64 bits: a count of 536870912 times 8 is 2^32, which
            // would wrap to 0 in 32 bits and pass. It comes before the allocation, so a false
            // count can't cause a huge array.
            int32_t count = 0;
            packer.Serialize(count);
            // The count is bounded by the bytes the packet still holds.
            if (!packer.IsReadOk() || count < 0 || uint64_t(count) * 8 > stream.GetNumberOfUnreadBits())
            {
                ok = false;
                break;
            }
            MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), uintptr_t(count));
            if (count > 0)
                packer.Serialize(mono_array_addr(array, uint8_t, 0), count);
            objects[i] = reinterpret_cast<MonoObject*>(array);
            arguments[i] = objects[i];
            break;
        }
        case MONO_TYPE_VALUETYPE:
            if (declaredClass == common.networkPlayer)
                packer.Serialize(*static_cast<int32_t*>(slot));
            else if (declaredClass == common.networkViewID)
            {
                NetworkViewID id;
                packer.Serialize(id);
                std::memcpy(slot, &id, sizeof id);
            }
            else if (declaredClass == common.vector3)
            {
                Vector3f v;
                packer.Serialize(v, 0.0f);
                std::memcpy(slot, &v.x, sizeof(float) * 3);
            }
            else if (declaredClass == common.quaternion)
            {
                Quaternionf q;
                packer.Serialize(q, 0.0f);
                std::memcpy(slot, &q.x, sizeof(float) * 4);
            }
            else if (declaredClass == common.networkMessageInfo && i == m - 1)
            {
                // The info comes from the receiving side and reads nothing from the stream,
                // matching PackRPCParameters, which writes nothing for it. It is accepted only as
                // the last parameter.
                static_assert(sizeof(NetworkMessageInfo) <= sizeof(DecodedArgument), "info fits a slot");
                std::memcpy(slot, &info, sizeof info);
            }
            else
                ok = false;
            break;
        default:
            ok = false;
            break;
        }
        // Catches a stream that ran out during this parameter; the loop condition then stops the
        // decoding.
        ok = ok && packer.IsReadOk();
    }
    if (!ok)
    {
        LogRPCError(Format("Failed to invoke arriving RPC method because the parameters didn't match the "
                           "function declaration. '%s' of '%s'.",
                           mono_method_get_name(method), behaviour.GetScriptClassName().c_str()),
                    &context);
        return false;
    }
    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method, behaviour.GetInstance(), arguments, &exception);
    if (exception != nullptr)
    {
        LogManagedException(reinterpret_cast<MonoException*>(exception), behaviour.GetInstanceID());
        return false;
    }
    // A method declared to return IEnumerator has only produced its iterator so far; its body runs
    // once that is started as a coroutine. Other return values are dropped.
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    if (returned != nullptr && returnType != nullptr && ClassOf(returnType) == common.iEnumerator)
        behaviour.TryStartCoroutine(method, returned);
    return true;
}

bool InvokeFromView(NetworkView& view, const char* name, BitStream& arguments, const NetworkMessageInfo& info)
{
    GameObject* gameObject = view.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    return UnpackRPC(*gameObject, name, arguments, info);
}
}

namespace
{
// The engine's one managed BitStream, kept alive by a handle and bound to a packer only
// during a script's serialization call, so that a call allocates nothing managed.
struct ScriptStream
{
    // The handles are pinning ones, so the objects neither die nor move. The raw pointers below
    // point into those objects and would go stale without that.
    uint32_t handle = 0;
    MonoObject* object = nullptr;
    DeltaStatePacker** pointer = nullptr;
    // While a writing packer is bound, the stream queues the floats of the float, Vector3 and
    // Quaternion members (value, tolerance pairs) in a managed array instead of calling in for
    // each; they are packed in order before any other value and when the call returns.
    uint32_t queueHandle = 0;
    float* queue = nullptr;
    int32_t* queuedFloats = nullptr;
    bool* queuing = nullptr;
    // The message info handed over boxed, as the runtime's thunks take value types: one box
    // kept alive beside the stream and overwritten for each call.
    uint32_t infoHandle = 0;
    MonoObject* info = nullptr;
    NetworkMessageInfo* infoData = nullptr;
};

constexpr int kQueuedPairs = 64;

template<class T>
T* FieldOf(MonoObject* object, MonoClassField* field)
{
    // The runtime's offset for an instance field counts from the start of the object, header
    // included, so it is added to the object pointer as it is. The result holds only while the
    // object stays in place.
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + mono_field_get_offset(field));
}

ScriptStream g_ScriptStream;

// Creates the managed objects on first use and returns the same ones afterwards. Null means that a
// class or field is missing or the info sizes differ. Those checks come before stream.object is
// set, so a failed attempt leaves nothing behind and the next call tries again.
ScriptStream* TheScriptStream()
{
    ScriptStream& stream = g_ScriptStream;
    if (stream.object == nullptr)
    {
        MonoClass* klass = Common().bitStream;
        MonoClass* infoClass = Common().networkMessageInfo;
        if (klass == nullptr || infoClass == nullptr ||
            mono_class_value_size(infoClass, nullptr) != int(sizeof(NetworkMessageInfo)))
            return nullptr;
        MonoClassField* pointer = mono_class_get_field_from_name(klass, "m_Ptr");
        MonoClassField* queue = mono_class_get_field_from_name(klass, "m_Queue");
        MonoClassField* queued = mono_class_get_field_from_name(klass, "m_QueuedFloats");
        MonoClassField* queuing = mono_class_get_field_from_name(klass, "m_Queuing");
        if (pointer == nullptr || queue == nullptr || queued == nullptr || queuing == nullptr)
            return nullptr;
        MonoDomain* domain = mono_domain_get();
        stream.object = mono_object_new(domain, klass);
        stream.handle = mono_gchandle_new(stream.object, true);
        MonoArray* array = mono_array_new(domain, mono_get_single_class(), 2 * kQueuedPairs);
        stream.queueHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), true);
        // A reference field takes the object itself.
        mono_field_set_value(stream.object, queue, array);
        stream.queue = mono_array_addr(array, float, 0);
        stream.pointer = FieldOf<DeltaStatePacker*>(stream.object, pointer);
        stream.queuedFloats = FieldOf<int32_t>(stream.object, queued);
        stream.queuing = FieldOf<bool>(stream.object, queuing);
        stream.info = mono_object_new(domain, infoClass);
        stream.infoHandle = mono_gchandle_new(stream.info, true);
        stream.infoData = static_cast<NetworkMessageInfo*>(mono_object_unbox(stream.info));
    }
    return &stream;
}

// Packs the floats the stream queued into the packer bound to it.
void WriteQueued(ScriptStream& stream)
{
    // Counts floats, not pairs: a queued Vector3 gives 6 floats and so 6 / 2 = 3 pairs. The
    // counter is cleared before the checks, so floats without a bound packer are dropped and don't
    // turn up in a later packer.
    const int count = *stream.queuedFloats;
    if (count == 0)
        return;
    *stream.queuedFloats = 0;
    DeltaStatePacker* packer = *stream.pointer;
    // The managed side fills whole pairs within the array; a count beyond it is not ours.
    if (packer == nullptr || count < 0 || count > 2 * kQueuedPairs)
        return;
    packer->WriteFloats(stream.queue, count / 2);
}

// A script's OnSerializeNetworkView (one or two parameters, checked when its script was
// bound) through the runtime's native-to-managed thunk: a plain call that still catches what
// the script throws, at a fraction of the runtime's invoke. Value-type parameters go boxed.
// Script images stay loaded across reloads, so a method's thunk stays valid.
struct SerializeThunk
{
    void* code = nullptr;
    bool withInfo = false;
};

// Remembers the last method, so a run of calls to the same script skips the map. The pointer kept
// in last stays valid when the map grows, since unordered_map doesn't move its elements. method
// must not be null: it would match the initial lastMethod while last is still null.
const SerializeThunk& SerializeThunkOf(MonoMethod* method)
{
    static MonoMethod* lastMethod = nullptr;
    static const SerializeThunk* last = nullptr;
    if (method == lastMethod)
        return *last;
    static std::unordered_map<MonoMethod*, SerializeThunk> thunks;
    SerializeThunk& thunk = thunks[method];
    if (thunk.code == nullptr)
    {
        thunk.withInfo = mono_signature_get_param_count(mono_method_signature(method)) == 2;
        thunk.code = mono_method_get_unmanaged_thunk(method);
    }
    lastMethod = method;
    last = &thunk;
    return thunk;
}
}

// Has to run before a value that bypasses the queue is packed through the script's stream, or that
// value would overtake the floats queued earlier. Null and other objects are ignored.
void WriteQueuedScriptFloats(MonoObject* stream)
{
    if (stream != nullptr && stream == g_ScriptStream.object)
        WriteQueued(g_ScriptStream);
}

// Runs one script's serialization method with the shared stream bound to packer, for reading or
// writing. False means there was nothing to call, the script is inactive or it threw; in the last
// case values it handled before the exception have already gone through the packer.
bool SerializeScriptState(MonoBehaviour& behaviour, DeltaStatePacker& packer, const NetworkMessageInfo& info)
{
    // An inactive object's script neither sends nor takes state: its view stays silent.
    if (!behaviour.IsActive())
        return false;
    MonoMethod* method = behaviour.GetMethod(kSerializeNetView);
    ScriptStream* stream = method != nullptr && behaviour.GetInstance() != nullptr ? TheScriptStream() : nullptr;
    if (stream == nullptr)
        return false;
    // A serialization inside another one (a script packing a second view) binds its own
    // packer, after the outer one has had what its script queued so far.
    WriteQueued(*stream);
    // Kept on the native stack, so nested calls unwind in order; for the outermost call the
    // pointer is null. Queuing is turned on only for writing, as a reading script needs each value
    // at once.
    DeltaStatePacker* outer = *stream->pointer;
    const bool outerQueuing = *stream->queuing;
    *stream->pointer = &packer;
    *stream->queuing = !packer.IsReading();
    MonoException* exception = nullptr;
    const SerializeThunk& thunk = SerializeThunkOf(method);
    if (thunk.withInfo)
    {
        // The wrapper unboxes its copy before the call, so an inner serialization may reuse the box.
        *stream->infoData = info;
        reinterpret_cast<void (*)(MonoObject*, MonoObject*, MonoObject*, MonoException**)>(thunk.code)(
            behaviour.GetInstance(), stream->object, stream->info, &exception);
    }
    else
        reinterpret_cast<void (*)(MonoObject*, MonoObject*, MonoException**)>(thunk.code)(behaviour.GetInstance(),
                                                                                         stream->object, &exception);
    // What the script queued before it returned or threw was serialized, as if sent at once.
    WriteQueued(*stream);
    *stream->pointer = outer;
    *stream->queuing = outerQueuing;
    // Handled after the stream is restored, so a script that throws doesn't leave it bound to a
    // packer that is about to go away.
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviour.GetInstanceID());
        return false;
    }
    return true;
}

// Tells a script that its object was instantiated over the network. A script without the method is
// skipped silently, and a method without parameters is called too. Another signature is refused,
// since the runtime would read the arguments array by the method's own parameter list.
void NotifyNetworkInstantiate(MonoBehaviour& behaviour, const NetworkMessageInfo& info)
{
    MonoMethod* method = behaviour.FindMethod("OnNetworkInstantiate");
    if (method == nullptr)
        return;
    std::vector<MonoType*> types = ParameterTypes(method);
    NetworkMessageInfo copy = info;
    void* arguments[1] = {&copy};
    if (types.size() > 1 || (types.size() == 1 && ClassOf(types[0]) != Common().networkMessageInfo))
    {
        LogRPCError(Format("OnNetworkInstantiate of '%s' was not called: it must take one NetworkMessageInfo.",
                           behaviour.GetScriptClassName().c_str()),
                    &behaviour);
        return;
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, behaviour.GetInstance(), types.empty() ? nullptr : arguments, &exception);
    if (exception != nullptr)
        LogManagedException(reinterpret_cast<MonoException*>(exception), behaviour.GetInstanceID());
}

// Absent lets PackRPC and UnpackRPC go on to the next component, while Failed makes them give up:
// either the script has no instance or its function lacks the RPC attribute. The method pointer is
// set only for Found and is null otherwise.
RPCMethodLookup FindRPCMethod(MonoBehaviour& behaviour, const char* name, MonoMethod** method)
{
    *method = nullptr;
    if (behaviour.GetInstance() == nullptr)
    {
        LogRPCError(Format("RPC call failed because the script couldn't be loaded. The function was '%s'.", name),
                    behaviour.GetGameObjectPtr());
        return kRPCMethodFailed;
    }
    MonoMethod* found = behaviour.FindMethod(name);
    if (found == nullptr)
        return kRPCMethodAbsent;
    MonoClass* rpc = Common().rpc;
    bool marked = false;
    if (MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(found))
    {
        marked = rpc != nullptr && mono_custom_attrs_has_attr(attributes, rpc);
        mono_custom_attrs_free(attributes);
    }
    if (!marked)
    {
        LogRPCError(Format("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. "
                           "You need to add the RPC attribute in front of the function declaration",
                           name, behaviour.GetScriptClassName().c_str()),
                    behaviour.GetGameObjectPtr());
        return kRPCMethodFailed;
    }
    *method = found;
    return kRPCMethodFound;
}

// Looks through all script components of the object, since several may declare the function. The
// stream gets one set of arguments however many match, and a single mismatch or failed lookup
// fails the whole call.
bool PackRPC(GameObject& gameObject, const char* name, BitStream& stream, MonoArray* arguments)
{
    bool written = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        MonoMethod* method = nullptr;
        const RPCMethodLookup lookup = FindRPCMethod(*behaviour, name, &method);
        if (lookup == kRPCMethodFailed)
            return false;
        if (lookup == kRPCMethodAbsent)
            continue;
        // The first match writes and later ones are only checked. With two matching scripts the
        // first gets write = true and the second write = false, so its declaration must also
        // accept the arguments.
        if (!PackRPCParameters(*behaviour, method, name, stream, arguments, gameObject, !written))
            return false;
        written = true;
    }
    if (!written)
    {
        LogRPCError(Format("RPC call failed because the function '%s' does not exist in the any script "
                           "attached to'%s'",
                           name, gameObject.GetName()),
                    &gameObject);
        return false;
    }
    return true;
}

// Offers the call to the matching scripts in component order and stops at the first that runs it
// without an exception, so further matches aren't called. The read position on entry must be the
// first argument.
bool UnpackRPC(GameObject& gameObject, const char* name, BitStream& stream, const NetworkMessageInfo& info)
{
    const size_t start = stream.GetReadOffset();
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        MonoMethod* method = nullptr;
        const RPCMethodLookup lookup = FindRPCMethod(*behaviour, name, &method);
        if (lookup == kRPCMethodFailed)
            return false;
        if (lookup == kRPCMethodAbsent)
            continue;
        found = true;
        // An earlier attempt may have consumed part of the arguments, so each script starts
        // decoding from the same place.
        stream.SetReadOffset(start);
        if (UnpackAndInvokeRPC(*behaviour, method, stream, info, gameObject))
            return true;
    }
    if (!found)
        LogRPCError(Format("RPC call failed because the function '%s' does not exist in any script attached "
                           "to'%s'",
                           name, gameObject.GetName()),
                    &gameObject);
    return false;
}

// Called by NetworkView::RPC and RPCToPlayer once the header is written; false makes them drop the
// stream, so a partly packed call isn't sent.
bool ManagedRPCArguments::Pack(NetworkView& view, const char* name, BitStream& stream)
{
    GameObject* gameObject = view.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    return PackRPC(*gameObject, name, stream, m_Arguments);
}

// Plugs the script side into the network code through function pointers. Until this has run,
// NetworkView::InvokeRPC finds no invoker and reports the function as missing.
void InstallScriptRPCLayer()
{
    SetRPCInvoker(&InvokeFromView);
    SetNetworkInstantiateNotifier(&NotifyNetworkInstantiate);
}
