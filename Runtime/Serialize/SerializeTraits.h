#pragma once
#include "Runtime/Serialize/SerializationMetaFlags.h"

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// How each type is visited by the transfer kinds. A nested record (a class that is
// not an Object) declares, usually through DECLARE_SERIALIZE:
//     static const char* GetTypeString();               its type-tree type name
//     template<class TransferFunction> void Transfer(TransferFunction&);
// and optionally
//     static constexpr bool MightContainPPtr();          false skips it when remapping
//     static constexpr bool AllowTransferOptimization(); true only when the stored form is
//                                                        exactly the memory layout (arrays of
//                                                        it are then copied in bulk)
template<class T, class Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString(const T*) { return T::GetTypeString(); }
    static constexpr bool MightContainPPtr()
    {
        if constexpr (requires { T::MightContainPPtr(); })
            return T::MightContainPPtr();
        else
            return true;
    }
    static constexpr bool AllowTransferOptimization()
    {
        if constexpr (requires { T::AllowTransferOptimization(); })
            return T::AllowTransferOptimization();
        else
            return false;
    }
    // The fewest bytes one stored value can take; bounds counts read from a stream.
    static constexpr size_t MinimumStoredSize() { return AllowTransferOptimization() ? sizeof(T) : 1; }
    template<class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Meta flags a type's own type-tree node carries beside its field's: a type declares them as
// `static constexpr unsigned kTypeTreeNodeFlags` (the small math records mark themselves as
// one-line records), or its traits as `TypeTreeNodeFlags()`.
template<class T>
constexpr TransferMetaFlags TypeTreeNodeFlagsOf()
{
    if constexpr (requires { SerializeTraits<T>::TypeTreeNodeFlags(); })
        return TransferMetaFlags(SerializeTraits<T>::TypeTreeNodeFlags());
    else if constexpr (requires { T::kTypeTreeNodeFlags; })
        return TransferMetaFlags(T::kTypeTreeNodeFlags);
    else
        return kNoTransferFlags;
}

// Primitives: stored as their bytes in the machine's order.
template<class T>
struct SerializeTraitsBaseForBasicType
{
    static constexpr bool MightContainPPtr() { return false; }
    // bool is excluded from bulk copies: a stored byte other than 0 or 1 is no valid bool.
    static constexpr bool AllowTransferOptimization() { return !std::is_same_v<T, bool>; }
    static constexpr size_t MinimumStoredSize() { return sizeof(T); }
    template<class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define TOLVU_BASIC_SERIALIZE_TRAITS(Type, Name)                                          \
    template<> struct SerializeTraits<Type> : SerializeTraitsBaseForBasicType<Type>      \
    {                                                                                     \
        static const char* GetTypeString(const Type*) { return Name; }                   \
    };

TOLVU_BASIC_SERIALIZE_TRAITS(bool, "bool")
TOLVU_BASIC_SERIALIZE_TRAITS(char, "char")
TOLVU_BASIC_SERIALIZE_TRAITS(UInt8, "UInt8")
TOLVU_BASIC_SERIALIZE_TRAITS(UInt16, "UInt16")
TOLVU_BASIC_SERIALIZE_TRAITS(SInt16, "SInt16")
TOLVU_BASIC_SERIALIZE_TRAITS(SInt32, "int")
TOLVU_BASIC_SERIALIZE_TRAITS(UInt32, "UInt32")
TOLVU_BASIC_SERIALIZE_TRAITS(float, "float")
TOLVU_BASIC_SERIALIZE_TRAITS(double, "double")
#undef TOLVU_BASIC_SERIALIZE_TRAITS

// SInt32 and int are one type here, as are UInt32 and unsigned int: "int" and "UInt32"
// are the names they get; a field that needs "SInt32" or "unsigned int" in its type
// tree passes the name with TransferWithTypeString.

template<class Container>
struct SerializeTraitsBaseForContainer
{
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStoredSize() { return 4; }
};

template<>
struct SerializeTraits<std::string> : SerializeTraitsBaseForContainer<std::string>
{
    static constexpr bool MightContainPPtr() { return false; }
    static const char* GetTypeString(const std::string*) { return "string"; }
    template<class TransferFunction> static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
    }
};

template<class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : SerializeTraitsBaseForContainer<std::vector<T, Allocator>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no stored form; use a vector of UInt8");
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static const char* GetTypeString(const std::vector<T, Allocator>*) { return "vector"; }
    template<class TransferFunction> static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        // Arrays of single bytes are padded, as strings are.
        if constexpr (sizeof(T) == 1 && std::is_arithmetic_v<T>)
            transfer.Align();
    }
};

template<class T> class DynamicArray;

// Stored as a vector; its elements may borrow a resource image's bytes when read from one.
template<class T>
struct SerializeTraits<DynamicArray<T>> : SerializeTraitsBaseForContainer<DynamicArray<T>>
{
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static const char* GetTypeString(const DynamicArray<T>*) { return "vector"; }
    template<class TransferFunction> static void Transfer(DynamicArray<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        if constexpr (sizeof(T) == 1 && std::is_arithmetic_v<T>)
            transfer.Align();
    }
};

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<First>::MightContainPPtr() || SerializeTraits<Second>::MightContainPPtr();
    }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStoredSize()
    {
        return SerializeTraits<First>::MinimumStoredSize() + SerializeTraits<Second>::MinimumStoredSize();
    }
    static const char* GetTypeString(const std::pair<First, Second>*) { return "pair"; }
    template<class TransferFunction> static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : SerializeTraitsBaseForContainer<std::map<Key, Value, Compare, Allocator>>
{
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<Key>::MightContainPPtr() || SerializeTraits<Value>::MightContainPPtr();
    }
    static const char* GetTypeString(const std::map<Key, Value, Compare, Allocator>*) { return "map"; }
    template<class TransferFunction>
    static void Transfer(std::map<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// An ordered multimap is stored as a map: its entries in key order, equal keys in
// their order of insertion.
template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : SerializeTraitsBaseForContainer<std::multimap<Key, Value, Compare, Allocator>>
{
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<Key>::MightContainPPtr() || SerializeTraits<Value>::MightContainPPtr();
    }
    static const char* GetTypeString(const std::multimap<Key, Value, Compare, Allocator>*) { return "map"; }
    template<class TransferFunction>
    static void Transfer(std::multimap<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<class T, class Compare, class Allocator>
struct SerializeTraits<std::set<T, Compare, Allocator>> : SerializeTraitsBaseForContainer<std::set<T, Compare, Allocator>>
{
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static const char* GetTypeString(const std::set<T, Compare, Allocator>*) { return "set"; }
    template<class TransferFunction> static void Transfer(std::set<T, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleSet(data);
    }
};

// Object references. A reference type R offers
//     SInt32 GetInstanceID() const;  void SetInstanceID(SInt32);
// and ReferenceTypeString (R) names its type tree type ("PPtr<GameObject>").
// In memory it is an instance ID; stored it is m_FileID and m_PathID.
template<class Reference>
struct SerializeReferenceTraits
{
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStoredSize() { return 8; }
    template<class TransferFunction> static void Transfer(Reference& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

template<class T> class PPtr;
template<class T> class LazyPPtr;

// "PPtr<" + the referenced class's name + ">", made once per class.
template<class T>
const char* PPtrTypeString()
{
    static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
    return name.c_str();
}

template<class T>
struct SerializeTraits<PPtr<T>> : SerializeReferenceTraits<PPtr<T>>
{
    static const char* GetTypeString(const PPtr<T>*) { return PPtrTypeString<T>(); }
};

template<class T>
struct SerializeTraits<LazyPPtr<T>> : SerializeReferenceTraits<LazyPPtr<T>>
{
    static const char* GetTypeString(const LazyPPtr<T>*) { return PPtrTypeString<T>(); }
};

// Contiguous containers whose elements can be copied as one block of bytes.
template<class Container>
constexpr bool IsBulkTransferable()
{
    typedef typename Container::value_type Element;
    if constexpr (std::is_same_v<Container, std::string>)
        return true;
    else if constexpr (std::is_same_v<Container, DynamicArray<Element>>)
        return SerializeTraits<Element>::AllowTransferOptimization();
    else if constexpr (std::is_same_v<Container, std::vector<Element, typename Container::allocator_type>>)
        return SerializeTraits<Element>::AllowTransferOptimization();
    else
        return false;
}
