#pragma once
// How an internal call's native body meets managed code.
//
// A body is an ordinary C++ function written with the parameter types below; the row made
// from it (TOLVU_INTERNAL_CALL, Runtime/Export/InternalCallRegistry.h) registers a thin
// wrapper in its place. The wrapper takes what the managed side passes (the Abi type of
// each parameter's ScriptingMarshal), converts it, runs the body and converts the result.
// Each ScriptingMarshal also describes its type (ScriptingTypeInfo), so the rows can be
// checked against the managed declarations and hashed.
//
// Managed exceptions: a body never throws into managed code itself. It calls one of the
// Raise functions and returns normally; the runtime throws the exception when the call
// returns to managed code, after every C++ object of the body is destroyed.
#include "Runtime/Mono/MonoIncludes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>

class Object;

// --- What a parameter or result is, as both sides see it -------------------------------------

enum class ScriptingKind : uint8_t
{
    kVoid,
    kBool,
    kInt8,
    kUInt8,
    kInt16,
    kUInt16,
    kChar,
    kInt32,
    kUInt32,
    kInt64,
    kUInt64,
    kFloat,
    kDouble,
    kIntPtr,
    kString,        // System.String
    kEngineObject,  // a class deriving from TolvuEngine.Object, converted to its engine object
    kManagedObject, // any other reference passed through as MonoObject*
    kArray,         // a one-dimensional array
    kType,          // System.Type
    kStruct         // a value type of the scripting API, with its managed full name
};

struct ScriptingTypeInfo
{
    ScriptingKind kind;
    bool byRef;             // a pointer to the value (ref / out on the managed side)
    const char* structName; // kStruct: the managed full name, "TolvuEngine.Vector3"
    uint32_t size;          // kStruct: the native size in bytes
};

struct InternalCallSignature
{
    ScriptingTypeInfo result;
    uint32_t parameterCount;
    const ScriptingTypeInfo* parameters; // receiver first for an instance method
};

// "int", "ref TolvuEngine.Vector3", ...
const char* ScriptingKindName(ScriptingKind kind);

// Value types that cross by pointer or as a result: the managed name of each native struct.
template <class T>
struct ManagedStructName;
#define TOLVU_MANAGED_STRUCT(NativeType, managedFullName) \
    template <>                                           \
    struct ManagedStructName<NativeType>                  \
    {                                                     \
        static constexpr const char* value = managedFullName; \
    }

// --- Engine objects: the managed object link -----------------------------------------------

// The engine object behind a managed wrapper: its cached native pointer when set, else the
// object of its instance ID (a live one, else one loaded from its file). Null for a null
// wrapper, a destroyed object, or a managed object that is not a TolvuEngine.Object.
Object* ManagedWrapperToObject(MonoObject* wrapper);
// The same for a reference that is known to be a TolvuEngine.Object (an engine-object
// parameter of an internal call): no class test once the link's layout is known. Inline, as
// every receiver of every call goes through it; the instance-ID search stays out of line.
namespace ScriptingBindingDetail
{
// Where the wrapper keeps its native pointer; -1 until the layout is known.
extern int g_CachedPointerOffset;
Object* ManagedEngineObjectToObjectSlow(MonoObject* wrapper);
}
inline Object* ManagedEngineObjectToObject(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    const int offset = ScriptingBindingDetail::g_CachedPointerOffset;
    if (offset >= 0)
        if (Object* cached = *reinterpret_cast<Object* const*>(reinterpret_cast<const char*>(wrapper) + offset))
            return cached;
    return ScriptingBindingDetail::ManagedEngineObjectToObjectSlow(wrapper);
}
// The wrapper's instance ID field; 0 for null or a non-engine managed object.
int ManagedWrapperInstanceID(MonoObject* wrapper);
// Writes the link fields of a wrapper: with an object, its instance ID and address; with
// null, only the address is cleared, so the wrapper keeps naming the destroyed object.
void WriteManagedWrapperLink(MonoObject* wrapper, Object* object);
// Class checks of the conversions, out of line so that this header needs no engine classes.
bool ObjectDerivesFromClassID(Object* object, int classID);
// Logs that the wrapper's engine object is not of the expected class.
void ReportWrapperClassMismatch(MonoObject* wrapper, Object* object, int expectedClassID);

// A strict engine-object parameter: a null wrapper or a gone engine object raises
// System.NullReferenceException and the body does not run. Use it for the receiver.
template <class T>
struct StrictObject
{
    MonoObject* managed;
    T* native;
    T* operator->() const { return native; }
    T& operator*() const { return *native; }
};

// A lenient engine-object parameter: native is null when there is no engine object.
template <class T>
struct LenientObject
{
    MonoObject* managed;
    T* native;
};

// --- Managed exceptions ------------------------------------------------------------------

// Thrown when the current internal call returns to managed code (the body returns normally).
void RaiseManagedException(MonoException* exception);
void RaiseNullReferenceException();
// An exception of the class library by class name, with a message.
void RaiseManagedExceptionOfClass(const char* nameSpace, const char* name, const char* message);

// --- The marshalling table -------------------------------------------------------------------

namespace ScriptingBindingDetail
{
template <class T>
constexpr ScriptingKind ArithmeticKind()
{
    if constexpr (std::is_same_v<T, bool>)
        return ScriptingKind::kBool;
    else if constexpr (std::is_same_v<T, char16_t>)
        return ScriptingKind::kChar;
    else if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == 4 ? ScriptingKind::kFloat : ScriptingKind::kDouble;
    else if constexpr (sizeof(T) == 1)
        return std::is_signed_v<T> ? ScriptingKind::kInt8 : ScriptingKind::kUInt8;
    else if constexpr (sizeof(T) == 2)
        return std::is_signed_v<T> ? ScriptingKind::kInt16 : ScriptingKind::kUInt16;
    else if constexpr (sizeof(T) == 4)
        return std::is_signed_v<T> ? ScriptingKind::kInt32 : ScriptingKind::kUInt32;
    else
        return std::is_signed_v<T> ? ScriptingKind::kInt64 : ScriptingKind::kUInt64;
}

template <class T, class = void>
struct IsManagedStruct : std::false_type
{
};
template <class T>
struct IsManagedStruct<T, std::void_t<decltype(ManagedStructName<T>::value)>> : std::true_type
{
};

template <class T>
constexpr ScriptingTypeInfo Plain(ScriptingKind kind)
{
    return ScriptingTypeInfo{kind, false, nullptr, 0};
}
} // namespace ScriptingBindingDetail

// ScriptingMarshal<T> for a body's parameter or result type T:
//   Abi     what the managed side passes or expects
//   info    its description for the checks and the hash
//   In(abi, failed) the body's value (a strict object sets failed)
//   Out(value) the managed result
// A type without a specialisation does not compile as a body's parameter.
template <class T, class = void>
struct ScriptingMarshal;

template <>
struct ScriptingMarshal<void>
{
    using Abi = void;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<void>(ScriptingKind::kVoid);
};

// bool crosses as one byte.
template <>
struct ScriptingMarshal<bool>
{
    using Abi = MonoBoolean;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<bool>(ScriptingKind::kBool);
    static bool In(Abi value, bool&) noexcept { return value != 0; }
    static Abi Out(bool value) noexcept { return value ? 1 : 0; }
};

template <class T>
struct ScriptingMarshal<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
{
    using Abi = T;
    static constexpr ScriptingTypeInfo info =
        ScriptingBindingDetail::Plain<T>(ScriptingBindingDetail::ArithmeticKind<T>());
    static T In(Abi value, bool&) noexcept { return value; }
    static Abi Out(T value) noexcept { return value; }
};

// Enumerations cross as their underlying integer.
template <class T>
struct ScriptingMarshal<T, std::enable_if_t<std::is_enum_v<T>>>
{
    using Underlying = std::underlying_type_t<T>;
    using Abi = Underlying;
    static constexpr ScriptingTypeInfo info =
        ScriptingBindingDetail::Plain<T>(ScriptingBindingDetail::ArithmeticKind<Underlying>());
    static T In(Abi value, bool&) noexcept { return T(value); }
    static Abi Out(T value) noexcept { return Abi(value); }
};

#define TOLVU_PASS_THROUGH_MARSHAL(Type, kindValue)                                                    \
    template <>                                                                                       \
    struct ScriptingMarshal<Type>                                                                     \
    {                                                                                                 \
        using Abi = Type;                                                                             \
        static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<Type>(kindValue);     \
        static Type In(Abi value, bool&) { return value; }                                            \
        static Abi Out(Type value) { return value; }                                                  \
    }
TOLVU_PASS_THROUGH_MARSHAL(MonoObject*, ScriptingKind::kManagedObject);
TOLVU_PASS_THROUGH_MARSHAL(MonoArray*, ScriptingKind::kArray);
TOLVU_PASS_THROUGH_MARSHAL(MonoReflectionType*, ScriptingKind::kType);
TOLVU_PASS_THROUGH_MARSHAL(void*, ScriptingKind::kIntPtr);
#undef TOLVU_PASS_THROUGH_MARSHAL

// --- Strings ---------------------------------------------------------------------------------
// A managed string holds its length and may hold NUL characters; the engine's names, keys and
// paths end at the first NUL wherever they meet a C string. So a string crosses in one of two
// forms, chosen by the body's parameter type:
//   MonoString*  a name, key, class name, tag, URL or path: one that holds a NUL is refused with
//                System.ArgumentException and the body does not run (null passes as null).
//   std::string  a value (a message, a stored text): its UTF-8 text with every character, NULs
//                included; null is the empty string.
// A std::string result reaches the script with every byte too.
namespace ScriptingBindingDetail
{
// True when the string holds no NUL; else raises the ArgumentException and marks the
// failure as raised, so that the wrapper raises nothing else.
bool CheckNameHasNoNul(MonoString* string);
// Set by a parameter conversion that raised its own exception.
extern thread_local bool t_ConversionRaised;
std::string StringValueIn(MonoString* string);
MonoString* StringValueOut(const std::string& value);
} // namespace ScriptingBindingDetail

template <>
struct ScriptingMarshal<MonoString*>
{
    using Abi = MonoString*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<MonoString*>(ScriptingKind::kString);
    static MonoString* In(Abi value, bool& failed)
    {
        if (value != nullptr && !ScriptingBindingDetail::CheckNameHasNoNul(value))
            failed = true;
        return value;
    }
    static Abi Out(MonoString* value) { return value; }
};

template <>
struct ScriptingMarshal<std::string>
{
    using Abi = MonoString*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<std::string>(ScriptingKind::kString);
    static std::string In(Abi value, bool&) { return ScriptingBindingDetail::StringValueIn(value); }
    static Abi Out(const std::string& value) { return ScriptingBindingDetail::StringValueOut(value); }
};

// A string variable by reference (ref string): the body reads it and may store a new string
// into it (through the collector's write barrier).
template <>
struct ScriptingMarshal<MonoString**>
{
    using Abi = MonoString**;
    static constexpr ScriptingTypeInfo info = {ScriptingKind::kString, true, nullptr, 0};
    static MonoString** In(Abi value, bool&) { return value; }
};

// A value type of the scripting API by pointer (ref, out, or the INTERNAL_ forms' copies).
template <class T>
struct ScriptingMarshal<T*, std::enable_if_t<ScriptingBindingDetail::IsManagedStruct<std::remove_cv_t<T>>::value>>
{
    using Abi = T*;
    static constexpr ScriptingTypeInfo info = {ScriptingKind::kStruct, true,
                                               ManagedStructName<std::remove_cv_t<T>>::value, sizeof(T)};
    static T* In(Abi value, bool&) { return value; }
};

// A value type by value: a result (returned through the hidden result address), or a
// parameter, which the checks refuse wherever the managed side passes a reference.
template <class T>
struct ScriptingMarshal<T, std::enable_if_t<ScriptingBindingDetail::IsManagedStruct<T>::value>>
{
    using Abi = T;
    static constexpr ScriptingTypeInfo info = {ScriptingKind::kStruct, false, ManagedStructName<T>::value, sizeof(T)};
    static T In(const Abi& value, bool&) { return value; }
    static Abi Out(const T& value) { return value; }
};

// A pointer to an arithmetic value (ref int, out float ...).
template <class T>
struct ScriptingMarshal<T*, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
{
    using Abi = T*;
    static constexpr ScriptingTypeInfo info = {ScriptingBindingDetail::ArithmeticKind<T>(), true, nullptr, 0};
    static T* In(Abi value, bool&) { return value; }
};

namespace ScriptingBindingDetail
{
// The object as the body's class T, or null. A wrapper's instance ID may come from stored or
// downloaded data and name an object of another class than the managed type declares; such
// an object is refused with an error rather than handed to the body as a T.
// Object spelled through T, so that its members are looked up where T (and so Object) is
// complete: this header does not include the engine classes.
template <class T>
using ObjectOf = std::conditional_t<sizeof(T) != 0, Object, Object>;

// The virtual table of the last object that passed the class test of a body taking a T (each
// class has its own, with its type information): an object with the same one passes without
// the class-ID call, which is most of the cost of converting a body's usual receiver.
template <class T>
inline std::atomic<const void*> g_PassedTable{nullptr};

// The class test of an object whose virtual table is not the last one that passed; out of
// line, so that the inlined test of every call stays a load and a compare.
template <class T>
[[gnu::noinline]] T* CheckBodyClass(MonoObject* wrapper, Object* object, std::atomic<const void*>& passedTable)
{
    const ObjectOf<T>* base = object;
    if (!ObjectOf<T>::IsDerivedFromClassID(base->GetClassID(), T::GetClassIDStatic()))
    {
        ReportWrapperClassMismatch(wrapper, object, T::GetClassIDStatic());
        return nullptr;
    }
    passedTable.store(*reinterpret_cast<const void* const*>(object), std::memory_order_relaxed);
    return static_cast<T*>(object);
}

template <class T>
T* AsBodyClass(MonoObject* wrapper, Object* object)
{
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>)
        return object;
    else
    {
        if (object == nullptr)
            return nullptr;
        std::atomic<const void*>& passedTable = g_PassedTable<std::remove_cv_t<T>>;
        const void* table = *reinterpret_cast<const void* const*>(object);
        if (table != passedTable.load(std::memory_order_relaxed)) [[unlikely]]
            return CheckBodyClass<T>(wrapper, object, passedTable);
        return static_cast<T*>(object);
    }
}
} // namespace ScriptingBindingDetail

// A hot body's own fast path: the receiver's T when the inlined checks pass it at once (a
// cached native pointer of the class that passed last), else null, which means only "take
// the body's wrapper" (InternalCallWrapper, which converts fully and raises what it must). It
// calls nothing, so a caller that hands the rest to the wrapper needs no frame of its own.
template <class T>
T* QuickStrictObject(MonoObject* wrapper)
{
    const int offset = ScriptingBindingDetail::g_CachedPointerOffset;
    if (wrapper == nullptr || offset < 0)
        return nullptr;
    Object* cached = *reinterpret_cast<Object* const*>(reinterpret_cast<const char*>(wrapper) + offset);
    if (cached == nullptr || *reinterpret_cast<const void* const*>(cached) !=
                                 ScriptingBindingDetail::g_PassedTable<std::remove_cv_t<T>>.load(std::memory_order_relaxed))
        return nullptr;
    return static_cast<T*>(cached);
}

template <class T>
struct ScriptingMarshal<StrictObject<T>>
{
    using Abi = MonoObject*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<T>(ScriptingKind::kEngineObject);
    static StrictObject<T> In(Abi value, bool& failed)
    {
        T* native = ScriptingBindingDetail::AsBodyClass<T>(value, ManagedEngineObjectToObject(value));
        if (!native)
            failed = true;
        return StrictObject<T>{value, native};
    }
};

template <class T>
struct ScriptingMarshal<LenientObject<T>>
{
    using Abi = MonoObject*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<T>(ScriptingKind::kEngineObject);
    static LenientObject<T> In(Abi value, bool&)
    {
        return LenientObject<T>{value, ScriptingBindingDetail::AsBodyClass<T>(value, ManagedEngineObjectToObject(value))};
    }
};

// An engine-object result (any class deriving from Object, by pointer): its wrapper, made on
// first use (ScriptingObjectLink.h); null for none.
MonoObject* EngineObjectToManaged(Object* object);
template <class T>
struct ScriptingMarshal<T*, std::enable_if_t<std::is_base_of_v<Object, T>>>
{
    using Abi = MonoObject*;
    static constexpr ScriptingTypeInfo info = ScriptingBindingDetail::Plain<T>(ScriptingKind::kEngineObject);
    static Abi Out(T* value) { return EngineObjectToManaged(value); }
};

// --- Signatures and wrappers ---------------------------------------------------------------

namespace ScriptingBindingDetail
{
// A parameter refused: System.NullReferenceException, unless its conversion raised its own.
void RaiseConversionFailure();
// Inside a catch block: logs the escaped exception as an error and raises it as a
// System.InvalidOperationException of the call.
void ReportEscapedException();

template <class R>
constexpr bool ResultOutCannotThrow()
{
    if constexpr (std::is_void_v<R>)
        return true;
    else
        return noexcept(ScriptingMarshal<R>::Out(std::declval<R>()));
}
} // namespace ScriptingBindingDetail

template <class Function>
struct InternalCallTraits;

template <class R, class... Args>
struct InternalCallTraits<R(Args...)>
{
    // A reference would hide whether the managed side passes a value or an address.
    static_assert(!(std::is_reference_v<Args> || ...), "internal-call bodies take structures by pointer, not by reference");
    static constexpr ScriptingTypeInfo parameterInfo[sizeof...(Args) ? sizeof...(Args) : 1] = {
        ScriptingMarshal<std::remove_cv_t<std::remove_reference_t<Args>>>::info...};
    static constexpr InternalCallSignature signature = {ScriptingMarshal<R>::info, uint32_t(sizeof...(Args)),
                                                        parameterInfo};
};

// A body declared noexcept has the signature of the same function without it.
template <class R, class... Args>
struct InternalCallTraits<R(Args...) noexcept> : InternalCallTraits<R(Args...)>
{
};

template <class R, class... Args>
struct InternalCallWrapperOf
{
    template <class A>
    using M = ScriptingMarshal<std::remove_cv_t<std::remove_reference_t<A>>>;
    using ResultAbi = typename ScriptingMarshal<R>::Abi;

    template <auto Function, bool NoExcept = false>
    struct For
    {
        // Whether the body and its conversions are declared noexcept: then the call runs without
        // the handler that would turn an escaped C++ exception into a managed one, whose frame
        // a short body would pay for.
        static constexpr bool kCannotThrow =
            NoExcept && ScriptingBindingDetail::ResultOutCannotThrow<R>() &&
            (noexcept(M<Args>::In(std::declval<typename M<Args>::Abi>(), std::declval<bool&>())) && ...);

        // What the runtime calls. The body's own objects are destroyed when it returns; an
        // exception it raised is thrown by the runtime once this returns to managed code. Not
        // inlined: a fast path that hands a call over jumps here and keeps no frame itself.
        [[gnu::noinline]] static ResultAbi Call(typename M<Args>::Abi... arguments)
        {
            // A C++ exception must not unwind through the managed frames above: what a body
            // lets escape becomes a managed exception of this call.
            if constexpr (kCannotThrow)
                return Convert(arguments...);
            else
            {
                try
                {
                    return Convert(arguments...);
                }
                catch (...)
                {
                    ScriptingBindingDetail::ReportEscapedException();
                    if constexpr (!std::is_void_v<R>)
                        return ResultAbi{};
                }
            }
        }

    private:
        [[gnu::always_inline]] static inline ResultAbi Convert(typename M<Args>::Abi... arguments)
        {
            bool failed = false;
            // Braced initialisation converts the arguments in order.
            std::tuple<std::remove_cv_t<std::remove_reference_t<Args>>...> converted{M<Args>::In(arguments, failed)...};
            if (failed)
            {
                ScriptingBindingDetail::RaiseConversionFailure();
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    return ResultAbi{};
            }
            if constexpr (std::is_void_v<R>)
                std::apply(Function, converted);
            else
                return ScriptingMarshal<R>::Out(std::apply(Function, converted));
        }
    };
};

// InternalCallWrapper<&Body>::Call is what a row registers for the body.
template <auto Function>
struct InternalCallWrapper;
template <class R, class... Args, bool NoExcept, R (*Function)(Args...) noexcept(NoExcept)>
struct InternalCallWrapper<Function> : InternalCallWrapperOf<R, Args...>::template For<Function, NoExcept>
{
};
