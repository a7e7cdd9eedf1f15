#include "Runtime/Mono/MonoUtility.h"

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
    char* utf8 = mono_string_to_utf8(string);
    if (!utf8)
        return std::string();
    std::string result(utf8);
    mono_free(utf8);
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
    return NewManagedStringFromUtf8(text.c_str());
}

MonoString* NewManagedStringFromBytes(const char* bytes, size_t length)
{
    std::vector<char> buffer(length + 1);
    if (bytes && length)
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

void* GetCompiledMethodCode(MonoDomain*, MonoMethod*)
{
    return nullptr;
}
