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
// a string freed and another made at its address with other text only misses.
struct CachedName
{
    MonoString* string = nullptr;
    int length = -1;
    int id = -1;
    mono_unichar2 text[kCachedPropertyNameLength];
};
const int kCachedNameSlots = 64;
thread_local CachedName t_CachedNames[kCachedNameSlots];
} // namespace

FastPropertyName CachedPropertyName(MonoString* name)
{
    if (name == nullptr)
        return ManagedStringToPropertyName(nullptr);
    const int length = mono_string_length(name);
    if (length > kCachedPropertyNameLength)
        return ManagedStringToPropertyName(name);
    const mono_unichar2* units = mono_string_chars(name);
    CachedName& slot = t_CachedNames[(reinterpret_cast<uintptr_t>(name) >> 4) & (kCachedNameSlots - 1)];
    bool same = slot.string == name && slot.length == length;
    for (int i = 0; same && i < length; ++i)
        same = slot.text[i] == units[i];
    if (!same)
    {
        slot.id = ManagedStringToPropertyName(name).index;
        slot.string = name;
        slot.length = length;
        std::memcpy(slot.text, units, size_t(length) * sizeof(mono_unichar2));
    }
    FastPropertyName id;
    id.index = slot.id;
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
