// Internal calls of Material: creation from a shader or another material, the shader, the
// named properties (colours, floats, textures with offset and scale, matrices), the render
// queue, and copying and blending properties. Every property access builds the runtime sheet
// first; names are interned once per text. Getters of names the sheet lacks give defaults.
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptPassState.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
using Tolvu::Material;


// Made while the managed constructor runs: kept across level loads and linked to the wrapper.
void Adopt(MonoObject* self, Material* material)
{
    // With no material there is nothing to keep or link, and the managed object stays without a
    // native partner.
    if (material == nullptr)
        return;
    DontDestroyOnLoadIfPlaying(material);
    LinkManagedWrapper(self, material);
}

// self is a bare MonoObject* rather than a StrictObject because no native material stands behind
// it yet; Adopt makes that link as the last step.
void Material_Internal_CreateWithShader(MonoObject* self, MonoObject* shader)
{
    Shader* native = ManagedObjectToNative<Shader>(shader);
    // CreateMaterial takes the shader by reference, so a real one is needed. Leaving here creates
    // nothing, and self remains unlinked.
    if (native == nullptr)
        return;
    Adopt(self, Material::CreateMaterial(*native, 0));
}

// Same course as Material_Internal_CreateWithShader, but the new material starts from another one.
// Only the new material goes to Adopt; source keeps its own wrapper.
void Material_Internal_CreateWithMaterial(MonoObject* self, MonoObject* source)
{
    Material* native = ManagedObjectToNative<Material>(source);
    if (native == nullptr)
        return;
    Adopt(self, Material::CreateMaterialFromMaterial(*native, 0));
}

Shader* Material_get_shader(StrictObject<Material> self) { return self->GetShader(); }
// value.native may be null, as the test in Material_CopyPropertiesFromMaterial shows for the same
// wrapper type, and goes to SetShader as it is.
void Material_set_shader(StrictObject<Material> self, LenientObject<Shader> value) { self->SetShader(value.native); }

// By the time the body runs, the string of the managed declaration has become a FastPropertyName,
// so the property is looked up by index and not by text. The other property calls work the same
// way.
ColorRGBA Material_GetColor(StrictObject<Material> self, FastPropertyName name) { return self->GetColor(name.index); }
// The colour comes by pointer because the managed declaration passes it as ref; the two have to
// change together.
void Material_INTERNAL_CALL_SetColor(StrictObject<Material> self, FastPropertyName name, ColorRGBA* color)
{
    self->SetColor(name.index, *color);
}

float Material_GetFloat(StrictObject<Material> self, FastPropertyName name) { return self->GetFloat(name.index); }
void Material_SetFloat(StrictObject<Material> self, FastPropertyName name, float value)
{
    self->SetFloat(name.index, value);
}

// Getters answer a missing name with a default, so this is how a script tells a stored 0 from a
// name the material lacks.
bool Material_HasProperty(StrictObject<Material> self, FastPropertyName name) { return self->HasProperty(name.index); }

// Anything but a live texture binds none.
void Material_SetTexture(StrictObject<Material> self, FastPropertyName name, MonoObject* texture)
{
    // Resolved as a plain Object first and narrowed to Texture second, so that an object of some
    // other class ends up as null instead of being used as a texture.
    Texture* native = CastObjectToTexture(ManagedObjectToNativeOrNull<Object>(texture));
    self->SetTexture(name.index, native);
}
Texture* Material_GetTexture(StrictObject<Material> self, FastPropertyName name)
{
    // Called here by hand, which the other getters leave to the Material method they use. It has
    // to come before the read below.
    self->BuildProperties();
    return self->GetTexture(name.index);
}

void Material_INTERNAL_CALL_SetTextureOffset(StrictObject<Material> self, FastPropertyName name, Vector2f* offset)
{
    self->SetTextureOffset(name.index, offset->x, offset->y);
}
// The answer goes out through result, since the managed side declares an out parameter; the scale
// getter does the same.
void Material_Internal_GetTextureOffset(StrictObject<Material> self, FastPropertyName name, Vector2f* result)
{
    *result = self->GetTextureOffset(name.index);
}
void Material_INTERNAL_CALL_SetTextureScale(StrictObject<Material> self, FastPropertyName name, Vector2f* scale)
{
    self->SetTextureScale(name.index, scale->x, scale->y);
}
void Material_Internal_GetTextureScale(StrictObject<Material> self, FastPropertyName name, Vector2f* result)
{
    *result = self->GetTextureScale(name.index);
}

void Material_INTERNAL_CALL_SetMatrix(StrictObject<Material> self, FastPropertyName name, Matrix4x4f* matrix)
{
    self->SetMatrix(name.index, *matrix);
}
Matrix4x4f Material_GetMatrix(StrictObject<Material> self, FastPropertyName name) { return self->GetMatrix(name.index); }

// Material_SetPass checks its argument against this same count, so a result of 3 makes 0, 1 and 2
// the accepted passes.
int Material_get_passCount(StrictObject<Material> self) { return self->GetPassCount(); }
int Material_get_renderQueue(StrictObject<Material> self) { return self->GetRenderQueue(); }
void Material_set_renderQueue(StrictObject<Material> self, int value) { self->SetCustomRenderQueue(value); }

// Sets up the pass for immediate drawing and records it; a pass the quality level cannot give
// sets up nothing.
bool Material_SetPass(StrictObject<Material> self, int pass)
{
    // Read once, so that the range test and the message speak of the same number.
    const int count = self->GetPassCount();
    // Passes count from 0: with two passes, 0 and 1 go through while 2 and -1 are reported.
    if (pass < 0 || pass >= count)
    {
        ErrorString(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                           self->GetName(), count));
        // The shared pass state has not been touched, so what an earlier call recorded still
        // stands.
        return false;
    }
    // Gives up without a message of its own and, like the range test, before the shared state is
    // written.
    if (!PassRequirementsMet(pass, *self))
        return false;
    // A reference to state that outlives this call, so the two fields set below are still there
    // for later drawing.
    ScriptPassState& state = GetScriptPassState();
    // The shader is remembered by instance ID and not by pointer, so the record holds no address
    // that could go stale.
    state.shaderInstanceID = self->GetShader()->GetInstanceID();
    state.channels = self->SetPass(pass);
    // False has three sources: a pass out of range, unmet requirements, or no channels from
    // SetPass. In the third case the state has been written: it names this shader and has null
    // channels.
    return state.channels != nullptr;
}

void Material_CopyPropertiesFromMaterial(StrictObject<Material> self, LenientObject<Material> source)
{
    // A null source is logged and leaves self unchanged; the dereference below depends on this
    // test.
    if (source.native == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    self->CopyPropertiesFromMaterial(*source.native);
}

// self receives the blend, while start and end are its inputs. t goes through as given: this
// binding does not clamp it to 0 .. 1.
void Material_Lerp(StrictObject<Material> self, StrictObject<Material> start, StrictObject<Material> end, float t)
{
    self->Lerp(*start, *end, t);
}

// Each function row ties a managed method name and its declaration text to the function above that
// serves it. The parameter lists have to agree: a managed ref or out is a pointer here, and a
// property name is a FastPropertyName. The two accessors of a property have a row each but share
// one declaration text, as get_shader and set_shader do.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Material", "public partial class Material"),
    TOLVU_INTERNAL_CALL("Internal_CreateWithShader",
                        "private static extern void Internal_CreateWithShader(Material mono, Shader shader)",
                        Material_Internal_CreateWithShader),
    TOLVU_INTERNAL_CALL("Internal_CreateWithMaterial",
                        "private static extern void Internal_CreateWithMaterial(Material mono, Material source)",
                        Material_Internal_CreateWithMaterial),
    TOLVU_INTERNAL_CALL("get_shader", "public extern Shader shader", Material_get_shader),
    TOLVU_INTERNAL_CALL("set_shader", "public extern Shader shader", Material_set_shader),
    TOLVU_INTERNAL_CALL("GetColor", "public extern Color GetColor(string propertyName)", Material_GetColor),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_SetColor",
                        "private static extern void INTERNAL_CALL_SetColor(Material self, string propertyName, ref Color color)",
                        Material_INTERNAL_CALL_SetColor),
    TOLVU_INTERNAL_CALL("GetFloat", "public extern float GetFloat(string propertyName)", Material_GetFloat),
    TOLVU_INTERNAL_CALL("SetFloat", "public extern void SetFloat(string propertyName, float value)", Material_SetFloat),
    TOLVU_INTERNAL_CALL("HasProperty", "public extern bool HasProperty(string propertyName)", Material_HasProperty),
    TOLVU_INTERNAL_CALL("SetTexture", "public extern void SetTexture(string propertyName, Texture texture)",
                        Material_SetTexture),
    TOLVU_INTERNAL_CALL("GetTexture", "public extern Texture GetTexture(string propertyName)", Material_GetTexture),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetTextureOffset",
                        "private static extern void INTERNAL_CALL_SetTextureOffset(Material self, string propertyName, ref "
                        "Vector2 offset)",
                        Material_INTERNAL_CALL_SetTextureOffset),
    TOLVU_INTERNAL_CALL("Internal_GetTextureOffset",
                        "private static extern void Internal_GetTextureOffset(Material mat, string name, out Vector2 "
                        "output)",
                        Material_Internal_GetTextureOffset),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetTextureScale",
                        "private static extern void INTERNAL_CALL_SetTextureScale(Material self, string propertyName, ref "
                        "Vector2 scale)",
                        Material_INTERNAL_CALL_SetTextureScale),
    TOLVU_INTERNAL_CALL("Internal_GetTextureScale",
                        "private static extern void Internal_GetTextureScale(Material mat, string name, out Vector2 "
                        "output)",
                        Material_Internal_GetTextureScale),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetMatrix",
                        "private static extern void INTERNAL_CALL_SetMatrix(Material self, string propertyName, ref "
                        "Matrix4x4 matrix)",
                        Material_INTERNAL_CALL_SetMatrix),
    TOLVU_INTERNAL_CALL("GetMatrix", "public extern Matrix4x4 GetMatrix(string propertyName)", Material_GetMatrix),
    TOLVU_INTERNAL_CALL("get_passCount", "public extern int passCount", Material_get_passCount),
    TOLVU_INTERNAL_CALL("SetPass", "public extern bool SetPass(int pass)", Material_SetPass),
    TOLVU_INTERNAL_CALL("get_renderQueue", "public extern int renderQueue", Material_get_renderQueue),
    TOLVU_INTERNAL_CALL("set_renderQueue", "public extern int renderQueue", Material_set_renderQueue),
    TOLVU_INTERNAL_CALL("CopyPropertiesFromMaterial", "public extern void CopyPropertiesFromMaterial(Material mat)",
                        Material_CopyPropertiesFromMaterial),
    TOLVU_INTERNAL_CALL("Lerp", "public extern void Lerp(Material start, Material end, float t)", Material_Lerp),
};
} // namespace

// Stands outside the unnamed namespace, whose functions and kEntries have internal linkage. That
// linkage lets each bindings file call its table kEntries without a clash.
TOLVU_BINDING_TABLE(Material, kEntries)
