// Internal calls of Shader: finding shaders by name, keywords, levels of detail and the
// global shader properties every material sees for names it does not define.
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <string>

namespace
{

// Registered under that name, else the new name of an old built-in one; null when none.
Shader* Shader_Find(std::string name) { return GetScriptMapper().FindShader(name); }
// Goes straight to the built-in shaders instead of through the script mapper that Find asks. The
// managed declaration is internal, so code outside the engine's assembly cannot call it.
Shader* Shader_FindBuiltin(std::string name) { return GetBuiltinShaderByName(name.c_str()); }
bool Shader_get_isSupported(StrictObject<Shader> self) { return self->IsSupported(); }

// Indices of 32 and above own no bit of the mask.
void SetKeyword(const std::string& name, bool enabled)
{
    // Keeps the low byte, so a negative result cannot pass the test below: -1 becomes 255 and is
    // ignored, while 5 stays 5.
    const int index = GetShaderKeywordIndex(name.c_str()) & 0xFF;
    // Index 31 is the last one that takes effect. A keyword at 32 or above is skipped without an
    // error to the script.
    if (index < 32)
        SetGlobalShaderKeyword(index, enabled);
}
// Enabling and disabling share SetKeyword, so both apply the same limit on the index.
void Shader_EnableKeyword(std::string name) { SetKeyword(name, true); }
void Shader_DisableKeyword(std::string name) { SetKeyword(name, false); }

int Shader_get_maximumLOD(StrictObject<Shader> self) { return self->GetMaximumLOD(); }
void Shader_set_maximumLOD(StrictObject<Shader> self, int value) { self->SetMaximumLOD(value); }
// The global limit is a static of Shader and needs no receiver, unlike the per-shader limit above.
int Shader_get_globalMaximumLOD() { return Shader::GetGlobalMaximumLOD(); }
void Shader_set_globalMaximumLOD(int value) { Shader::SetGlobalMaximumLOD(value); }

// The managed side passes a string; the FastPropertyName parameter carries it as an index, and
// only that index is used.
void Shader_INTERNAL_CALL_SetGlobalColor(FastPropertyName name, ColorRGBA* color)
{
    // Colours share the vector properties: red, green, blue and alpha become the four components
    // in that order, with no conversion here.
    GetGlobalProperties()->SetVector(name.index, color->r, color->g, color->b, color->a);
}
void Shader_SetGlobalFloat(FastPropertyName name, float value) { GetGlobalProperties()->SetFloat(name.index, value); }
void Shader_SetGlobalTexture(FastPropertyName name, MonoObject* texture)
{
    // The wrapper is resolved as a plain Object first, and CastObjectToTexture then settles
    // whether it is a texture. A null or destroyed argument reaches the property sheet as no
    // texture instead of being skipped.
    GetGlobalProperties()->SetTexture(name.index, CastObjectToTexture(ManagedObjectToNativeOrNull<Object>(texture)));
}
void Shader_INTERNAL_CALL_SetGlobalMatrix(FastPropertyName name, Matrix4x4f* matrix)
{
    GetGlobalProperties()->SetMatrix(name.index, *matrix);
}
// The work happens while the argument is converted: the string has already become an index when
// the body runs. It is the same index the global setters above use.
int Shader_PropertyToID(FastPropertyName name) { return name.index; }

// Each signature must agree with its C++ function in the order and kind of parameters. A managed
// string may arrive as std::string or FastPropertyName, depending on what the function declares.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Shader", "public sealed partial class Shader"),
    TOLVU_INTERNAL_CALL("Find", "public static extern Shader Find(string name)", Shader_Find),
    TOLVU_INTERNAL_CALL("FindBuiltin", "internal static extern Shader FindBuiltin(string name)", Shader_FindBuiltin),
    TOLVU_INTERNAL_CALL("get_isSupported", "public extern bool isSupported", Shader_get_isSupported),
    TOLVU_INTERNAL_CALL("EnableKeyword", "public static extern void EnableKeyword(string keyword)", Shader_EnableKeyword),
    TOLVU_INTERNAL_CALL("DisableKeyword", "public static extern void DisableKeyword(string keyword)",
                        Shader_DisableKeyword),
    TOLVU_INTERNAL_CALL("get_maximumLOD", "public extern int maximumLOD", Shader_get_maximumLOD),
    TOLVU_INTERNAL_CALL("set_maximumLOD", "public extern int maximumLOD", Shader_set_maximumLOD),
    TOLVU_INTERNAL_CALL("get_globalMaximumLOD", "public static extern int globalMaximumLOD", Shader_get_globalMaximumLOD),
    TOLVU_INTERNAL_CALL("set_globalMaximumLOD", "public static extern int globalMaximumLOD", Shader_set_globalMaximumLOD),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetGlobalColor",
                        "private static extern void INTERNAL_CALL_SetGlobalColor(string propertyName, ref Color color)",
                        Shader_INTERNAL_CALL_SetGlobalColor),
    TOLVU_INTERNAL_CALL("SetGlobalFloat", "public static extern void SetGlobalFloat(string propertyName, float value)",
                        Shader_SetGlobalFloat),
    TOLVU_INTERNAL_CALL("SetGlobalTexture",
                        "public static extern void SetGlobalTexture(string propertyName, Texture tex)",
                        Shader_SetGlobalTexture),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetGlobalMatrix",
                        "private static extern void INTERNAL_CALL_SetGlobalMatrix(string propertyName, ref Matrix4x4 mat)",
                        Shader_INTERNAL_CALL_SetGlobalMatrix),
    TOLVU_INTERNAL_CALL("PropertyToID", "public static extern int PropertyToID(string name)", Shader_PropertyToID),
};
} // namespace

// Ties this file's private array to the name Shader, outside the unnamed namespace.
TOLVU_BINDING_TABLE(Shader, kEntries)
