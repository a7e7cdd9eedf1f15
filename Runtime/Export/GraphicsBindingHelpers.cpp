#include "Runtime/Export/GraphicsBindingHelpers.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

Texture* CastObjectToTexture(Object* object) { return dynamic_pptr_cast<Texture>(object); }
Flare* CastObjectToFlare(Object* object) { return dynamic_pptr_cast<Flare>(object); }
Tolvu::Material* CastObjectToMaterial(Object* object) { return dynamic_pptr_cast<Tolvu::Material>(object); }
RenderTexture* CastObjectToRenderTexture(Object* object) { return dynamic_pptr_cast<RenderTexture>(object); }
Shader* CastObjectToShader(Object* object) { return dynamic_pptr_cast<Shader>(object); }
Camera* CastObjectToCamera(Object* object) { return dynamic_pptr_cast<Camera>(object); }
Cubemap* CastObjectToCubemap(Object* object) { return dynamic_pptr_cast<Cubemap>(object); }
Texture2D* CastObjectToTexture2D(Object* object) { return dynamic_pptr_cast<Texture2D>(object); }
Mesh* CastObjectToMesh(Object* object) { return dynamic_pptr_cast<Mesh>(object); }
Light* CastObjectToLight(Object* object) { return dynamic_pptr_cast<Light>(object); }

FastPropertyName ManagedStringToPropertyName(MonoString* name, bool* usedStack)
{
    FastPropertyName id;
    const int length = name != nullptr ? mono_string_length(name) : 0;
    if (length <= kPropertyNameStackLength)
    {
        const mono_unichar2* units = name != nullptr ? mono_string_chars(name) : nullptr;
        char buffer[kPropertyNameStackLength + 1];
        int i = 0;
        for (; i < length && units[i] < 128; ++i)
            buffer[i] = char(units[i]);
        if (i == length)
        {
            buffer[length] = '\0';
            if (usedStack != nullptr)
                *usedStack = true;
            id.Init(buffer);
            return id;
        }
    }
    if (usedStack != nullptr)
        *usedStack = false;
    char* text = mono_string_to_utf8(name);
    id.Init(text != nullptr ? text : "");
    mono_free(text);
    return id;
}

namespace
{
// The names a thread converted last, by the string's address; a hit needs the same text, so
// a string freed and another made at its address with other text only misses. Only texts
// without a NUL are kept, so that a hit needs no NUL check of its own.
struct CachedName
{
    MonoString* string = nullptr;
    int length = -1;
    int id = -1;
    mono_unichar2 text[kCachedPropertyNameLength] = {};
};
const int kCachedNameSlots = 64;
constinit thread_local CachedName t_CachedNames[kCachedNameSlots];

// A string's characters sit at one offset in every string, with the 32-bit length just
// before them: learned from the first string of some length, against the runtime's own
// answers, so that a remembered name is recognised without two calls into the runtime. Any
// thread may learn it (each has its own name cache); relaxed, as every thread learns the same.
std::atomic<ptrdiff_t> g_StringCharsOffset{0};

struct StringText
{
    const mono_unichar2* units;
    int length;
};

StringText TextOf(MonoString* name)
{
    const char* base = reinterpret_cast<const char*>(name);
    const ptrdiff_t learned = g_StringCharsOffset.load(std::memory_order_relaxed);
    if (learned > 0)
    {
        const char* units = base + learned;
        int32_t length;
        std::memcpy(&length, units - sizeof length, sizeof length);
        return {reinterpret_cast<const mono_unichar2*>(units), length};
    }
    const StringText text{mono_string_chars(name), mono_string_length(name)};
    const ptrdiff_t offset = reinterpret_cast<const char*>(text.units) - base;
    int32_t stored = 0;
    if (text.length > 0 && offset >= ptrdiff_t(sizeof stored))
    {
        std::memcpy(&stored, base + offset - sizeof stored, sizeof stored);
        if (stored == text.length)
            g_StringCharsOffset.store(offset, std::memory_order_relaxed);
    }
    return text;
}

CachedName& SlotOf(MonoString* name)
{
    return t_CachedNames[(reinterpret_cast<uintptr_t>(name) >> 4) & (kCachedNameSlots - 1)];
}

bool SameText(const CachedName& slot, MonoString* name, const mono_unichar2* units, int length)
{
    return slot.string == name && slot.length == length &&
           std::memcmp(slot.text, units, size_t(length) * sizeof(mono_unichar2)) == 0;
}
} // namespace

bool CachedPropertyNameHit(MonoString* name, FastPropertyName& id)
{
    const StringText text = TextOf(name);
    if (text.length > kCachedPropertyNameLength)
        return false;
    const CachedName& slot = SlotOf(name);
    if (!SameText(slot, name, text.units, text.length))
        return false;
    id.index = slot.id;
    return true;
}

FastPropertyName CachedPropertyName(MonoString* name)
{
    if (name == nullptr)
        return ManagedStringToPropertyName(nullptr);
    const int length = mono_string_length(name);
    if (length > kCachedPropertyNameLength)
        return ManagedStringToPropertyName(name);
    const mono_unichar2* units = mono_string_chars(name);
    CachedName& slot = SlotOf(name);
    FastPropertyName id;
    if (SameText(slot, name, units, length))
    {
        id.index = slot.id;
        return id;
    }
    id = ManagedStringToPropertyName(name);
    if (std::find(units, units + length, mono_unichar2(0)) != units + length)
        return id;
    slot.id = id.index;
    slot.string = name;
    slot.length = length;
    std::memcpy(slot.text, units, size_t(length) * sizeof(mono_unichar2));
    return id;
}

void SetManagedArrayReference(MonoArray* array, int index, MonoObject* value)
{
    mono_array_setref(array, index, value);
}

MonoArray* NewManagedArray(MonoClass* elementClass, size_t count)
{
    MonoArray* array = elementClass != nullptr ? mono_array_new(mono_domain_get(), elementClass, uintptr_t(count)) : nullptr;
    if (array == nullptr)
        ErrorString("A managed array could not be made: its element class is not known to the script runtime");
    return array;
}
