#include "Runtime/Mono/MonoUtility.h"

#include <cstdint>
#include <cstring>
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

MonoArray* CreateManagedArrayCopy(const void* source, int count, MonoClass* elementClass)
{
    if (!source || count < 0)
        count = 0;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, uintptr_t(count));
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
