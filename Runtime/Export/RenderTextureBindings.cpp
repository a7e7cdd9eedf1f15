// Internal calls of RenderTexture: the description (size, depth, formats, flags), which the
// engine freezes while surfaces exist, the surfaces themselves, the active target, the pool
// of temporary render textures and binding one as a global shader property.
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"

namespace
{
// Scripts speak of depth in bits: none, 16, or 24 for anything deeper.
int DepthBitsToDepthFormat(int bits) { return bits <= 0 ? 0 : bits <= 16 ? 1 : 2; }
// The way back from the format index to bits. The round trip is not exact: 8 bits become format 1
// and read back as 16, and 32 bits become format 2 and read back as 24.
const int kDepthFormatBits[3] = {0, 16, 24};

// Only described here: surfaces come with Create, with active or with a camera drawing into it.
void RenderTexture_Internal_CreateRenderTexture(MonoObject* self)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    // The wrapper is left without a native object in this case, and no exception is raised here.
    if (texture == nullptr)
        return;
    // The order is defaults, then wrapper, then Awake, so that Awake runs on an object that
    // already has a complete description and its managed counterpart.
    texture->Reset();
    LinkManagedWrapper(self, texture);
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The size accessors are static on the managed side and take the texture as an explicit first
// argument. That argument arrives where an instance call would pass its object, so the native
// functions look the same for both kinds.
int RenderTexture_Internal_GetWidth(StrictObject<RenderTexture> self) { return self->GetWidth(); }
void RenderTexture_Internal_SetWidth(StrictObject<RenderTexture> self, int value) { self->SetWidth(value); }
int RenderTexture_Internal_GetHeight(StrictObject<RenderTexture> self) { return self->GetHeight(); }
void RenderTexture_Internal_SetHeight(StrictObject<RenderTexture> self, int value) { self->SetHeight(value); }

int RenderTexture_get_depth(StrictObject<RenderTexture> self)
{
    const int format = self->GetDepthFormat();
    // A format outside the table reads as no depth instead of indexing past the three entries.
    return format >= 0 && format < 3 ? kDepthFormatBits[format] : 0;
}
void RenderTexture_set_depth(StrictObject<RenderTexture> self, int value)
{
    // The bits are turned into a format before they are stored, so a script that writes 1 reads
    // back 16 once the engine has accepted the change.
    self->SetDepthFormat(DepthBitsToDepthFormat(value));
}
// The format crosses as a plain number with no translation either way, so the values of the
// managed RenderTextureFormat must agree with the engine's colour formats.
int RenderTexture_get_format(StrictObject<RenderTexture> self) { return self->GetColorFormat(); }
void RenderTexture_set_format(StrictObject<RenderTexture> self, int value) { self->SetColorFormat(value); }
bool RenderTexture_get_isPowerOfTwo(StrictObject<RenderTexture> self) { return self->GetIsPowerOfTwo(); }
void RenderTexture_set_isPowerOfTwo(StrictObject<RenderTexture> self, bool value) { self->SetIsPowerOfTwo(value); }
bool RenderTexture_get_useMipMap(StrictObject<RenderTexture> self) { return self->GetMipMap(); }
void RenderTexture_set_useMipMap(StrictObject<RenderTexture> self, bool value) { self->SetMipMap(value); }
bool RenderTexture_get_isCubemap(StrictObject<RenderTexture> self) { return self->GetIsCubemap(); }
void RenderTexture_set_isCubemap(StrictObject<RenderTexture> self, bool value) { self->SetIsCubemap(value); }

// Create and Release bound the time in which the description is frozen: to resize a texture that
// has surfaces, a script releases it, sets the new size and creates it again.
bool RenderTexture_INTERNAL_CALL_Create(StrictObject<RenderTexture> self) { return self->Create(); }
void RenderTexture_INTERNAL_CALL_Release(StrictObject<RenderTexture> self) { self->Release(); }
bool RenderTexture_INTERNAL_CALL_IsCreated(StrictObject<RenderTexture> self) { return self->IsCreated(); }

RenderTexture* RenderTexture_get_active() { return RenderTexture::GetActive(); }
// Null or a destroyed texture selects the screen.
void RenderTexture_set_active(MonoObject* value)
{
    RenderTexture::SetActive(ManagedObjectToNativeOrNull<RenderTexture>(value), -1, 0);
}
// A switch of the class and not of one texture, hence no self argument.
bool RenderTexture_get_enabled() { return RenderTexture::IsEnabled(); }
void RenderTexture_set_enabled(bool value) { RenderTexture::SetEnabled(value); }

RenderTexture* RenderTexture_GetTemporary(int width, int height, int depthBits, int format)
{
    // Depth goes through the same conversion as the depth property, so a request for 24 bits
    // passes format 2 to the pool, while the colour format is passed unchanged. The texture
    // belongs to the pool's bookkeeping and is handed back with ReleaseTemporary.
    return GetRenderBufferManager().GetTempBuffer(width, height, DepthBitsToDepthFormat(depthBits), format, false,
                                                  false);
}
void RenderTexture_ReleaseTemporary(MonoObject* texture)
{
    // A null or destroyed texture is skipped silently, so the pool is not handed a null pointer.
    if (RenderTexture* native = ManagedObjectToNativeOrNull<RenderTexture>(texture))
        GetRenderBufferManager().ReleaseTempBuffer(native);
}

void RenderTexture_SetGlobalShaderProperty(StrictObject<RenderTexture> self, FastPropertyName name)
{
    // The script passes a string, but it arrives here already converted to a property name, whose
    // index is the key in the global property sheet.
    GetGlobalProperties()->SetTexture(name.index, self.native);
}

// The texture is looked at only on a device that offsets by half a texel, which this one is not.
void RenderTexture_Internal_GetTexelOffset(MonoObject* texture, Vector2f* result)
{
    *result = Vector2f(0, 0);
    // The result is already zero at this point, so the early returns below leave the script's out
    // value defined.
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !device->UsesHalfTexelOffset())
        return;
    // Half a texel is measured in units where the texture spans 1, from the size of its data: 256
    // by 128 gives 0.001953125 and 0.00390625. Without a native texture the offset stays zero.
    RenderTexture* native = ManagedObjectToNative<RenderTexture>(texture);
    if (native == nullptr)
        return;
    *result = Vector2f(0.5f / float(native->GetDataWidth()), 0.5f / float(native->GetDataHeight()));
}

// Writes both entries of a property whose functions follow the RenderTexture_get_ and
// RenderTexture_set_ pattern. The declaration text has no "static" in it, so the static properties
// active and enabled are spelled out in the table.
#define TEXTURE_PROPERTY(name, Type)                                                                       \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, RenderTexture_get_##name),          \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, RenderTexture_set_##name)

// An entry ties a managed name and declaration to a native function. Keep the arguments of the two
// in the same number and order: GetTemporary takes four in both, with the format enum received as
// an int.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.RenderTexture", "public sealed partial class RenderTexture"),
    TOLVU_INTERNAL_CALL("Internal_CreateRenderTexture",
                        "private static extern void Internal_CreateRenderTexture(RenderTexture rt)",
                        RenderTexture_Internal_CreateRenderTexture),
    TOLVU_INTERNAL_CALL("Internal_GetWidth", "private static extern int Internal_GetWidth(RenderTexture mono)",
                        RenderTexture_Internal_GetWidth),
    TOLVU_INTERNAL_CALL("Internal_SetWidth",
                        "private static extern void Internal_SetWidth(RenderTexture mono, int width)",
                        RenderTexture_Internal_SetWidth),
    TOLVU_INTERNAL_CALL("Internal_GetHeight", "private static extern int Internal_GetHeight(RenderTexture mono)",
                        RenderTexture_Internal_GetHeight),
    TOLVU_INTERNAL_CALL("Internal_SetHeight",
                        "private static extern void Internal_SetHeight(RenderTexture mono, int width)",
                        RenderTexture_Internal_SetHeight),
    TEXTURE_PROPERTY(depth, "int"),
    TEXTURE_PROPERTY(format, "RenderTextureFormat"),
    TEXTURE_PROPERTY(isPowerOfTwo, "bool"),
    TEXTURE_PROPERTY(useMipMap, "bool"),
    TEXTURE_PROPERTY(isCubemap, "bool"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Create", "private static extern bool INTERNAL_CALL_Create(RenderTexture self)",
                        RenderTexture_INTERNAL_CALL_Create),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Release",
                        "private static extern void INTERNAL_CALL_Release(RenderTexture self)",
                        RenderTexture_INTERNAL_CALL_Release),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_IsCreated",
                        "private static extern bool INTERNAL_CALL_IsCreated(RenderTexture self)",
                        RenderTexture_INTERNAL_CALL_IsCreated),
    TOLVU_INTERNAL_CALL("get_active", "public static extern RenderTexture active", RenderTexture_get_active),
    TOLVU_INTERNAL_CALL("set_active", "public static extern RenderTexture active", RenderTexture_set_active),
    TOLVU_INTERNAL_CALL("get_enabled", "public static extern bool enabled", RenderTexture_get_enabled),
    TOLVU_INTERNAL_CALL("set_enabled", "public static extern bool enabled", RenderTexture_set_enabled),
    TOLVU_INTERNAL_CALL("GetTemporary",
                        "public static extern RenderTexture GetTemporary(int width, int height, int depthBuffer, "
                        "RenderTextureFormat format)",
                        RenderTexture_GetTemporary),
    TOLVU_INTERNAL_CALL("ReleaseTemporary", "public static extern void ReleaseTemporary(RenderTexture temp)",
                        RenderTexture_ReleaseTemporary),
    TOLVU_INTERNAL_CALL("SetGlobalShaderProperty", "public extern void SetGlobalShaderProperty(string propertyName)",
                        RenderTexture_SetGlobalShaderProperty),
    TOLVU_INTERNAL_CALL("Internal_GetTexelOffset",
                        "private static extern void Internal_GetTexelOffset(RenderTexture tex, out Vector2 output)",
                        RenderTexture_Internal_GetTexelOffset),
};

#undef TEXTURE_PROPERTY
} // namespace

// Placed outside the unnamed namespace so that what the macro defines is not local to this source,
// while the table and the functions it points to remain so.
TOLVU_BINDING_TABLE(RenderTexture, kEntries)
