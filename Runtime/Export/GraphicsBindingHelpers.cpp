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
