#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Mono/MonoRuntime.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
const int kFastStringLength = 256;
}

std::string ManagedStringToStdStringSlow(MonoString* string)
{
    if (!string)
        return std::string();
    // Every unit, NULs included; a lone surrogate becomes U+FFFD.
    const mono_unichar2* units = mono_string_chars(string);
    const int length = mono_string_length(string);
    std::string result;
    result.reserve(size_t(length) * 3);
    for (int i = 0; i < length; ++i)
    {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(units[++i]) - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            result += char(c);
        else if (c < 0x800)
        {
            result += char(0xC0 | (c >> 6));
            result += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            result += char(0xE0 | (c >> 12));
            result += char(0x80 | ((c >> 6) & 0x3F));
            result += char(0x80 | (c & 0x3F));
        }
        else
        {
            result += char(0xF0 | (c >> 18));
            result += char(0x80 | ((c >> 12) & 0x3F));
            result += char(0x80 | ((c >> 6) & 0x3F));
            result += char(0x80 | (c & 0x3F));
        }
    }
    return result;
}

std::string ManagedStringToStdString(MonoString* string)
{
    if (!string)
        return std::string();
    int length = mono_string_length(string);
    if (length <= kFastStringLength)
    {
        const mono_unichar2* units = mono_string_chars(string);
        char buffer[kFastStringLength];
        int i = 0;
        for (; i < length; ++i)
        {
            if (units[i] >= 128)
                break;
            buffer[i] = char(units[i]);
        }
        if (i == length)
            return std::string(buffer, size_t(length));
    }
    return ManagedStringToStdStringSlow(string);
}

MonoString* NewManagedStringFromUtf8(const char* text)
{
    // The runtime's wrapper does not accept null.
    MonoString* string = text ? mono_string_new_wrapper(text) : nullptr;
    if (!string)
        string = mono_string_new(mono_domain_get(), "");
    return string;
}

namespace
{
// Looked up by the caller's text without making a std::string of it.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

struct SharedStrings
{
    std::mutex mutex;
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> handles;
};

SharedStrings& GetSharedStrings()
{
    // Never destroyed: its handles may be read while the process ends.
    static SharedStrings* shared = new SharedStrings();
    return *shared;
}
} // namespace

namespace
{
// The kept string of the text, made when there is none. A text not kept yet is kept while fewer
// than room texts are; else it gets a fresh string, or none when it is only made ahead.
MonoString* SharedString(const char* text, size_t room, bool ahead)
{
    SharedStrings& shared = GetSharedStrings();
    std::lock_guard<std::mutex> lock(shared.mutex);
    const auto found = shared.handles.find(std::string_view(text));
    if (found != shared.handles.end())
        if (MonoObject* kept = mono_gchandle_get_target(found->second))
            return reinterpret_cast<MonoString*>(kept);
    if (ahead && found == shared.handles.end() && shared.handles.size() >= room)
        return nullptr;
    MonoString* made = NewManagedStringFromUtf8(text);
    if (found != shared.handles.end())
    {
        mono_gchandle_free(found->second);
        found->second = mono_gchandle_new(reinterpret_cast<MonoObject*>(made), false);
    }
    else if (shared.handles.size() < room)
        shared.handles.emplace(text, mono_gchandle_new(reinterpret_cast<MonoObject*>(made), false));
    return made;
}
} // namespace

MonoString* SharedManagedStringFromUtf8(const char* text)
{
    if (!text)
        return NewManagedStringFromUtf8(text);
    return SharedString(text, kMaxSharedManagedStrings, false);
}

bool MakeSharedManagedStringAhead(const char* text)
{
    return text && SharedString(text, kMaxSharedManagedStrings / 2, true) != nullptr;
}

MonoString* NewManagedStringFromStdString(const std::string& text)
{
    return NewManagedStringFromBytes(text.data(), text.size());
}

MonoString* NewManagedStringFromBytes(const char* bytes, size_t length)
{
    if (!bytes || length == 0)
        return NewManagedStringFromUtf8(nullptr);
    // Every byte, NULs included. Text that is not UTF-8 is refused by the runtime's decoder: it
    // is then read up to its first NUL by the runtime's lenient one.
    if (length <= size_t(UINT32_MAX))
        if (MonoString* string = mono_string_new_len(mono_domain_get(), bytes, unsigned(length)))
            return string;
    std::vector<char> buffer(length + 1);
    memcpy(buffer.data(), bytes, length);
    buffer[length] = '\0';
    return NewManagedStringFromUtf8(buffer.data());
}

int GetManagedArrayLength(MonoArray* array)
{
    return int(mono_array_length(array));
}

int GetManagedArrayLengthOrZero(MonoArray* array)
{
    return array ? GetManagedArrayLength(array) : 0;
}

namespace
{
// The collector's own allocation of memory it never scans, which this runtime's arrays of
// plain values are made of (then zeroed). Weak: a runtime built with another collector lacks
// them, and copies then take the runtime's own path.
extern "C" void* GC_malloc_atomic(size_t bytes) __attribute__((weak));
extern "C" void* GC_base(void* pointer) __attribute__((weak));

// Below this the zeroing costs less than the checks.
const size_t kUnzeroedArrayMinBytes = 4096;
const size_t kUnzeroedArrayMaxBytes = size_t(1) << 28;

// A one-dimensional array as the runtime lays it out: header, bounds (none), length, then the
// elements.
struct ArrayHeader
{
    void* vtable;
    void* synchronisation;
    void* bounds;
    uintptr_t length;
};

// True when arrays made by the collector's allocation with this header are what the runtime
// makes: a probe array made by the runtime must show exactly this layout.
bool ArrayLayoutIsKnown()
{
    if (GC_malloc_atomic == nullptr || GC_base == nullptr)
        return false;
    MonoDomain* domain = mono_domain_get();
    MonoClass* element = mono_get_int32_class();
    MonoArray* probe = mono_array_new(domain, element, 3);
    if (probe == nullptr || GC_base(probe) != probe)
        return false;
    const ArrayHeader* header = reinterpret_cast<const ArrayHeader*>(probe);
    MonoVTable* vtable = mono_class_vtable(domain, mono_array_class_get(element, 1));
    return header->vtable == vtable && mono_object_get_vtable(reinterpret_cast<MonoObject*>(probe)) == vtable &&
           header->synchronisation == nullptr && header->bounds == nullptr && header->length == 3 &&
           mono_array_length(probe) == 3 &&
           static_cast<char*>(mono_array_addr_with_size(probe, 4, 0)) == reinterpret_cast<char*>(probe) + sizeof(ArrayHeader);
}

bool IsPlainValueClass(MonoClass* klass, int depth);

// A field or element type that holds no managed reference (unmanaged pointers are not ones).
bool IsPlainValueType(MonoType* type, int depth)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: case MONO_TYPE_CHAR: case MONO_TYPE_I1: case MONO_TYPE_U1: case MONO_TYPE_I2:
    case MONO_TYPE_U2: case MONO_TYPE_I4: case MONO_TYPE_U4: case MONO_TYPE_I8: case MONO_TYPE_U8:
    case MONO_TYPE_R4: case MONO_TYPE_R8: case MONO_TYPE_I: case MONO_TYPE_U: case MONO_TYPE_PTR:
    case MONO_TYPE_FNPTR:
        return true;
    case MONO_TYPE_VALUETYPE:
        return IsPlainValueClass(mono_class_from_mono_type(type), depth + 1);
    default:
        return false;
    }
}

// A struct (or enum) whose instance fields are all plain; the depth only bounds the walk.
bool IsPlainValueClass(MonoClass* klass, int depth)
{
    if (klass == nullptr || depth > 16 || !mono_class_is_valuetype(klass))
        return false;
    if (mono_class_is_enum(klass))
        return true;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC)
            continue;
        if (!IsPlainValueType(mono_field_get_type(field), depth))
            return false;
    }
    return true;
}
} // namespace

bool IsPlainValueElementClass(MonoClass* elementClass)
{
    return elementClass != nullptr && IsPlainValueType(mono_class_get_type(elementClass), 0);
}

MonoArray* NewManagedArrayToFill(MonoClass* elementClass, int count)
{
    if (elementClass == nullptr)
        return nullptr;
    if (count < 0)
        count = 0;
    // Checked once, on first use, against an array the runtime made.
    static const bool layoutKnown = ArrayLayoutIsKnown();
    // The runtime reports its own allocations to a profiler; these it would not see.
    if (layoutKnown && count > 0 && !ManagedAllocationsCounted())
    {
        const size_t bytes = size_t(mono_class_array_element_size(elementClass)) * size_t(count);
        if (bytes >= kUnzeroedArrayMinBytes && bytes <= kUnzeroedArrayMaxBytes && IsPlainValueElementClass(elementClass))
            if (MonoVTable* vtable = mono_class_vtable(mono_domain_get(), mono_array_class_get(elementClass, 1)))
                if (void* memory = GC_malloc_atomic(sizeof(ArrayHeader) + bytes))
                {
                    *static_cast<ArrayHeader*>(memory) = ArrayHeader{vtable, nullptr, nullptr, uintptr_t(count)};
                    return static_cast<MonoArray*>(memory);
                }
    }
    return mono_array_new(mono_domain_get(), elementClass, uintptr_t(count));
}

MonoArray* CreateManagedArrayCopy(const void* source, int count, MonoClass* elementClass)
{
    if (!source || count < 0)
        count = 0;
    MonoArray* array = NewManagedArrayToFill(elementClass, count);
    if (array && source && count)
    {
        int elementSize = mono_class_array_element_size(elementClass);
        memcpy(mono_array_addr_with_size(array, elementSize, 0), source, size_t(elementSize) * size_t(count));
    }
    return array;
}

MonoClass* ReflectionTypeToClass(MonoReflectionType* type)
{
    if (!type)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

bool IsBoxedTrue(MonoObject* object)
{
    if (!object)
        return false;
    MonoClass* klass = mono_object_get_class(object);
    if (mono_type_get_type(mono_class_get_type(klass)) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<const mono_byte*>(mono_object_unbox(object)) != 0;
}

void CollectAllGarbage()
{
    mono_gc_collect(mono_gc_max_generation());
}

int64_t GetManagedHeapUsedSize()
{
    return mono_gc_get_used_size();
}

void* GetCompiledMethodCode(MonoDomain*, MonoMethod*)
{
    return nullptr;
}
