// Internal calls of Texture, Texture2D and Cubemap: sampling settings, sizes, and the pixel
// calls of textures kept in memory. Pixel calls on a texture whose pixels are not kept raise
// the not-readable exception; reading them also needs the texture's read permission.
#include "Runtime/Export/TextureBindings.h"

#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// One switch for the whole process, not one per texture. It starts out allowing reads and is
// changed only by the two functions below.
bool g_ScreenReadAllowed = true;
}

bool IsScreenReadAllowed() { return g_ScreenReadAllowed; }
// Works one way: after this call ReadPixels raises a security exception for every texture that
// passes its own gate, until RestoreScreenReadsForTests turns the switch back.
void DisallowScreenReads() { g_ScreenReadAllowed = false; }
void RestoreScreenReadsForTests() { g_ScreenReadAllowed = true; }

namespace
{
// Passed as the image count when a cubemap is created, so valid face indices run from 0 to 5. A
// Texture2D is created with one image, index 0.
const int kCubemapFaceCount = 6;

// The gates run before anything else; false means an exception is pending.
bool PassesReadabilityGate(const Texture2D& texture)
{
    if (texture.GetIsReadable())
        return true;
    // Raising does not leave the C++ function, so each caller has to return at once when it gets
    // false.
    RaiseTolvuException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                        "make the texture readable in the Texture Import Settings.",
                        texture.GetName());
    return false;
}

// Separate from readability, because a texture can keep its pixels and still refuse to show them.
// Calls that hand pixels back pass both gates; calls that only write pixels need just the first.
bool PassesReadPermissionGate(const Texture2D& texture)
{
    if (texture.GetReadAllowed())
        return true;
    RaiseSecurityException("No read access to the texture data: %s", texture.GetName());
    return false;
}

bool IsDXTFormat(TextureFormat format)
{
    // Used by LoadImage alone; Texture2D_Apply asks the general IsCompressedTextureFormat instead.
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Scripts may hand in any float: NaN reads as 0 and values beyond an int as its limits,
// where a plain conversion would be undefined.
int TruncateToInt(float value)
{
    // NaN has to be caught first: it compares false with everything, so it would slip past both
    // limits and reach the cast.
    if (std::isnan(value))
        return 0;
    // This is the largest float below 2147483648, as floats of this size are 128 apart. The next
    // one up no longer fits an int. The bound itself would fit, but it is rounded up by 127 to
    // INT_MAX along with everything above it.
    if (value >= 2147483520.0f)
        return INT_MAX;
    // The lower limit is exactly representable as a float and equals INT_MIN, so nothing is lost
    // at this end.
    if (value <= -2147483648.0f)
        return INT_MIN;
    // Drops the fraction towards zero: 2.9 gives 2 and -0.5 gives 0.
    return int(value);
}

MonoClass* ColorClass() { return GetMonoManager().GetCommonClasses().color; }

// Creation shared by Texture2D and Cubemap: the managed object under construction is linked
// only once the engine texture holds its pixels.
void CreateTextureForScript(MonoObject* managed, int classID, int width, int height, int format, bool mipmap,
                            int imageCount)
{
    // The cast is unchecked, so classID must name Texture2D or a class derived from it. The two
    // callers pass Texture2D and Cubemap.
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(classID));
    if (texture == nullptr)
        return;
    texture->Reset();
    // The format comes from the script as a bare int. Bad sizes and formats are not filtered here;
    // InitTexture has to refuse them, and its refusal becomes the exception below.
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0, imageCount))
    {
        // The managed object is not linked yet, so nothing else would ever free this texture.
        DestroySingleObject(texture);
        RaiseTolvuException("Failed to create texture because of invalid parameters.");
        return;
    }
    // Linking comes before Awake, so the managed object already refers to its texture when Awake
    // runs.
    LinkManagedWrapper(managed, texture);
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// --- Texture ---------------------------------------------------------------------------------

int Texture_get_masterTextureLimit() { return Texture::GetMasterTextureLimit(); }
// Changes a setting shared by all textures. The QualitySettings property of the same name goes
// through the same static.
void Texture_set_masterTextureLimit(int value) { Texture::SetMasterTextureLimit(value); }
int Texture_get_anisotropicFiltering() { return Texture::GetAnisotropicFiltering(); }
void Texture_set_anisotropicFiltering(int value) { Texture::SetAnisotropicFiltering(value); }
int Texture_Internal_GetWidth(StrictObject<Texture> texture) { return texture->GetDataWidth(); }
int Texture_Internal_GetHeight(StrictObject<Texture> texture) { return texture->GetDataHeight(); }
int Texture_get_filterMode(StrictObject<Texture> self) { return self->GetFilterMode(); }
void Texture_set_filterMode(StrictObject<Texture> self, int value) { self->SetFilterMode(value); }
int Texture_get_anisoLevel(StrictObject<Texture> self) { return self->GetAnisoLevel(); }
void Texture_set_anisoLevel(StrictObject<Texture> self, int value) { self->SetAnisoLevel(value); }
int Texture_get_wrapMode(StrictObject<Texture> self) { return self->GetWrapMode(); }
void Texture_set_wrapMode(StrictObject<Texture> self, int value) { self->SetWrapMode(value); }
float Texture_get_mipMapBias(StrictObject<Texture> self) { return self->GetMipMapBias(); }
void Texture_set_mipMapBias(StrictObject<Texture> self, float value) { self->SetMipMapBias(value); }
void Texture_Internal_GetTexelSize(StrictObject<Texture> texture, Vector2f* output)
{
    // The managed parameter is an out Vector2, so both components have to be written.
    output->x = texture->GetTexelSizeX();
    output->y = texture->GetTexelSizeY();
}
// The name the texture got when it was made, not the padded copy's that a texture whose sides
// are not powers of two also has on the device.
int Texture_GetNativeTextureID(StrictObject<Texture> self) { return self->Texture::GetTextureID(); }

// --- Texture2D -------------------------------------------------------------------------------

void Texture2D_Internal_Create(MonoObject* managed, int width, int height, int format, bool mipmap)
{
    // A flat texture has a single image; the cubemap counterpart goes through the same helper with
    // six.
    CreateTextureForScript(managed, ClassID(Texture2D), width, height, format, mipmap, 1);
}

int Texture2D_get_mipmapCount(StrictObject<Texture2D> self) { return self->CountMipMaps(); }
int Texture2D_get_format(StrictObject<Texture2D> self) { return self->GetTextureFormat(); }

void Texture2D_INTERNAL_CALL_SetPixel(StrictObject<Texture2D> self, int x, int y, ColorRGBA* color)
{
    // Only the readability gate applies, as no pixel is handed back. The leading 0 is the image
    // index.
    if (PassesReadabilityGate(*self))
        self->SetPixel(0, x, y, *color);
}

ColorRGBA Texture2D_GetPixel(StrictObject<Texture2D> self, int x, int y)
{
    // The second gate is skipped when the first fails, so at most one exception is raised. The
    // colour returned then, black with alpha 0, is only a filler beside the pending exception.
    if (!PassesReadabilityGate(*self) || !PassesReadPermissionGate(*self))
        return ColorRGBA(0, 0, 0, 0);
    return self->GetPixel(0, x, y);
}

ColorRGBA Texture2D_GetPixelBilinear(StrictObject<Texture2D> self, float u, float v)
{
    if (!PassesReadabilityGate(*self) || !PassesReadPermissionGate(*self))
        return ColorRGBA(0, 0, 0, 0);
    // The coordinates are handed over as the script gave them; treating values outside 0 to 1 is
    // up to the texture.
    return self->GetPixelBilinear(0, u, v);
}

// The managed colours are handed to the texture in place.
void Texture2D_SetPixels(StrictObject<Texture2D> self, int x, int y, int blockWidth, int blockHeight,
                         MonoArray* colors, int mipLevel)
{
    if (!PassesReadabilityGate(*self))
        return;
    // A null array counts as length 0, and the element address is taken only when there is at
    // least one element.
    const int count = GetManagedArrayLengthOrZero(colors);
    const ColorRGBA* data = count > 0 ? GetManagedArrayData<ColorRGBA>(colors) : nullptr;
    // The count travels with the pointer because the texture has no other way to know how many
    // colours it may read. Nothing here compares it with blockWidth times blockHeight. The final 0
    // is the image index.
    self->SetPixels(x, y, blockWidth, blockHeight, count, data, mipLevel, 0);
}

bool Texture2D_LoadImage(StrictObject<Texture2D> self, MonoArray* bytes)
{
    // A null or empty byte array is passed on as a null pointer with size 0, and the loader's
    // result decides what the script sees.
    const int count = GetManagedArrayLengthOrZero(bytes);
    const void* data = count > 0 ? GetManagedArrayData<uint8_t>(bytes) : nullptr;
    // The format is read before the load starts, so the flag describes the texture as the script
    // had it, not the image being loaded.
    return LoadMemoryBufferIntoTexture(*self, data, size_t(count), IsDXTFormat(self->GetTextureFormat()));
}

// The texture writes straight into the new managed array.
MonoArray* Texture2D_GetPixels(StrictObject<Texture2D> self, int x, int y, int blockWidth, int blockHeight,
                               int mipLevel)
{
    if (!PassesReadabilityGate(*self) || !PassesReadPermissionGate(*self))
        return nullptr;
    // Multiplied in 64 bits, where two ints cannot overflow. A block of 65536 by 65536 gives
    // 4294967296 here, while a 32-bit product would wrap to 0 and pass for an empty block.
    const int64_t count = int64_t(blockWidth) * blockHeight;
    // Oversized blocks return null without raising an exception, so scripts have to expect null.
    if (count > INT_MAX || count < INT_MIN)
        return nullptr;
    // A negative block is refused by the texture before it writes anything; the script gets an
    // empty array rather than one of negative length.
    MonoArray* colors = mono_array_new(mono_domain_get(), ColorClass(), uintptr_t(std::max<int64_t>(count, 0)));
    if (colors == nullptr)
        return nullptr;
    // A block of -4 by 2 gives a count of -8, hence an array of length 0 and no data pointer. The
    // texture is still called, so that the refusal is its own.
    ColorRGBA* data = count > 0 ? GetManagedArrayData<ColorRGBA>(colors) : nullptr;
    // Nothing is checked after this call: the script receives the array whether or not the texture
    // filled it. The final 0 is the image index.
    self->GetPixels(x, y, blockWidth, blockHeight, mipLevel, data, 0);
    return colors;
}

void Texture2D_Apply(StrictObject<Texture2D> self, bool updateMipmaps, bool makeNoLongerReadable)
{
    if (!PassesReadabilityGate(*self))
        return;
    // The gate above has already been passed, so clearing the flag does not stop this upload.
    // Later calls that check readability will raise the exception.
    if (makeNoLongerReadable)
    {
        // The upload then frees the pixels, and a later reload has nothing to put back.
        self->SetIsReadable(false);
        self->SetIsUnreloadable(true);
    }
    // Lower levels are rebuilt from the top one only for uncompressed formats. A compressed
    // texture takes the other branch even when updateMipmaps is true, and its levels are uploaded
    // as they stand.
    if (!IsCompressedTextureFormat(self->GetTextureFormat()) && updateMipmaps)
        self->UpdateImageData();
    else
        self->UpdateImageDataDontTouchMipmap();
}

bool Texture2D_INTERNAL_CALL_Resize(StrictObject<Texture2D> self, int width, int height, int format, bool mipmap)
{
    return self->Resize(width, height, TextureFormat(format), mipmap);
}

bool Texture2D_Internal_ResizeWH(StrictObject<Texture2D> self, int width, int height)
{
    if (!PassesReadabilityGate(*self))
        return false;
    // Keeps the texture's own format and its choice of mipmaps, so a mipmapped texture stays
    // mipmapped; the call above lets the script choose both.
    return self->Resize(width, height, self->GetTextureFormat(), self->HasMipMap());
}

void Texture2D_INTERNAL_CALL_Compress(StrictObject<Texture2D> self, bool highQuality) { self->Compress(highQuality); }

// The receiver is the atlas. Inputs that are null, gone, not 2D textures or not readable take
// no place and get an empty rectangle.
MonoArray* Texture2D_PackTextures(StrictObject<Texture2D> self, MonoArray* textures, int padding, int maximumAtlasSize,
                                  bool makeNoLongerReadable)
{
    const int count = GetManagedArrayLengthOrZero(textures);
    // One slot for each input, filled or not. Skipped textures stay null instead of being removed,
    // so rectangle i always belongs to texture i of the script's array.
    std::vector<Texture2D*> inputs(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(textures, MonoObject*, i);
        Texture2D* texture = dynamic_pptr_cast<Texture2D>(ManagedWrapperToObject(element));
        // An unreadable input is logged against that texture and dropped; it raises no exception,
        // so the remaining textures are still packed.
        if (texture != nullptr && !texture->GetIsReadable())
        {
            ErrorStringObject("Texture atlas needs textures to have Readable flag set!", texture);
            texture = nullptr;
        }
        inputs[size_t(i)] = texture;
    }
    // Allocated before packing, because PackTextures writes the rectangles straight into the
    // managed memory. A null input array counts as length 0 and leads to an array without
    // elements.
    MonoArray* rects = mono_array_new(mono_domain_get(), GetMonoManager().GetCommonClasses().rect, uintptr_t(count));
    if (rects == nullptr)
        return nullptr;
    Rectf* out = count > 0 ? GetManagedArrayData<Rectf>(rects) : nullptr;
    // When packing fails the script gets null, and the rectangle array made above is left to the
    // garbage collector.
    if (!PackTextures(*self, maximumAtlasSize, count, inputs.data(), out, padding, true, makeNoLongerReadable))
        return nullptr;
    return rects;
}

void Texture2D_INTERNAL_CALL_ReadPixels(StrictObject<Texture2D> self, Rectf* source, int destinationX,
                                        int destinationY, bool recalculateMipMaps)
{
    if (!PassesReadabilityGate(*self))
        return;
    // Tested after the texture's own gate, so an unreadable texture reports that problem first,
    // even when screen reads are disallowed.
    if (!IsScreenReadAllowed())
    {
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture "
                               "without proper crossdomain.xml authorization");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    // Says whether the rows of the render target run the other way up, so that ReadPixels can
    // allow for it. Without a device it counts as not flipped.
    const bool flipped = device != nullptr && device->IsRenderTargetFlipped();
    // Position and size are truncated separately, not as edges. With x 10.7 and width 5.9 the
    // values passed are 10 and 5, which covers columns 10 to 14, although the right edge lay at
    // 16.6.
    self->ReadPixels(0, TruncateToInt(source->x), TruncateToInt(source->y), TruncateToInt(source->width),
                     TruncateToInt(source->height), destinationX, destinationY, flipped, recalculateMipMaps);
}

MonoArray* Texture2D_EncodeToPNG(StrictObject<Texture2D> self)
{
    if (!PassesReadabilityGate(*self) || !PassesReadPermissionGate(*self))
        return nullptr;
    Texture2D* texture = dynamic_pptr_cast<Texture2D>(ManagedWrapperToObject(self.managed));
    if (texture == nullptr)
    {
        ErrorString("EncodeToPNG failed: texture is null");
        return nullptr;
    }
    std::vector<uint8_t> buffer;
    // A failed encoding gives null and raises nothing here.
    if (!texture->EncodeToPNG(buffer))
        return nullptr;
    // The buffer is freed on return, so the script receives a managed copy of the bytes.
    return CreateManagedArrayCopy(buffer.data(), int(buffer.size()), mono_get_byte_class());
}

// --- Cubemap ---------------------------------------------------------------------------------
// Faces are image indices; the texture itself logs what it refuses.

void Cubemap_Internal_Create(MonoObject* managed, int size, int format, bool mipmap)
{
    // Faces are square, so the one size serves as both width and height.
    CreateTextureForScript(managed, ClassID(Cubemap), size, size, format, mipmap, kCubemapFaceCount);
}

void Cubemap_INTERNAL_CALL_SetPixel(StrictObject<Cubemap> self, int face, int x, int y, ColorRGBA* color)
{
    // The face takes the place of the image index that the Texture2D calls fix at 0.
    self->SetPixel(face, x, y, *color);
}

ColorRGBA Cubemap_GetPixel(StrictObject<Cubemap> self, int face, int x, int y) { return self->GetPixel(face, x, y); }

// GetPixels and SetPixels both take the side length from here, so they agree on how many pixels a
// face has at a given level.
int CubemapFaceSize(const Cubemap& cubemap, int mipLevel)
{
    // Shifting by a negative amount, or by 32 and more, is undefined for an int. Negative levels
    // are therefore measured as level 0, and very high ones skip the shift below.
    const int shift = mipLevel < 0 ? 0 : mipLevel;
    // Each level halves the side and never goes below 1. For a width of 256, level 3 gives 32 and
    // level 8 gives 1; level 9 would shift to 0 and is raised back to 1.
    return shift >= 32 ? 1 : std::max(1, cubemap.GetDataWidth() >> shift);
}

MonoArray* Cubemap_GetPixels(StrictObject<Cubemap> self, int face, int mipLevel)
{
    const int size = CubemapFaceSize(*self, mipLevel);
    // The product is formed in pointer width because an int overflows from a side of 46341, whose
    // square is 2147488281. The side is at least 1, so the array always has an element whose
    // address can be taken below.
    MonoArray* colors = mono_array_new(mono_domain_get(), ColorClass(), uintptr_t(size) * uintptr_t(size));
    if (colors == nullptr)
        return nullptr;
    // The level goes on unchanged, not as the value the size was computed from, so the texture
    // still sees and can refuse a level that does not exist.
    self->GetPixels(0, 0, size, size, mipLevel, GetManagedArrayData<ColorRGBA>(colors), face);
    return colors;
}

void Cubemap_SetPixels(StrictObject<Cubemap> self, MonoArray* colors, int face, int mipLevel)
{
    const int size = CubemapFaceSize(*self, mipLevel);
    const int count = GetManagedArrayLengthOrZero(colors);
    const ColorRGBA* data = count > 0 ? GetManagedArrayData<ColorRGBA>(colors) : nullptr;
    // The side comes from the cubemap and the count from the script. Both are passed, which lets
    // the texture notice an array that is too short for the face.
    self->SetPixels(0, 0, size, size, count, data, mipLevel, face);
}

void Cubemap_Apply(StrictObject<Cubemap> self, bool updateMipmaps)
{
    // The flag alone picks the path; the format plays no part in the choice here, unlike in
    // Texture2D_Apply.
    if (updateMipmaps)
        self->UpdateImageData();
    else
        self->UpdateImageDataDontTouchMipmap();
}

int Cubemap_get_format(StrictObject<Cubemap> self) { return self->GetTextureFormat(); }

// Names such as GetPixel, SetPixels, Apply and Internal_Create occur under both Texture2D and
// Cubemap. Only the heading above an entry tells them apart, so each entry has to stay in its own
// group.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Texture", "public partial class Texture"),
    TOLVU_INTERNAL_CALL("get_masterTextureLimit", "public static extern int masterTextureLimit",
                        Texture_get_masterTextureLimit),
    TOLVU_INTERNAL_CALL("set_masterTextureLimit", "public static extern int masterTextureLimit",
                        Texture_set_masterTextureLimit),
    TOLVU_INTERNAL_CALL("get_anisotropicFiltering", "public static extern AnisotropicFiltering anisotropicFiltering",
                        Texture_get_anisotropicFiltering),
    TOLVU_INTERNAL_CALL("set_anisotropicFiltering", "public static extern AnisotropicFiltering anisotropicFiltering",
                        Texture_set_anisotropicFiltering),
    TOLVU_INTERNAL_CALL("Internal_GetWidth", "private static extern int Internal_GetWidth(Texture mono)",
                        Texture_Internal_GetWidth),
    TOLVU_INTERNAL_CALL("Internal_GetHeight", "private static extern int Internal_GetHeight(Texture mono)",
                        Texture_Internal_GetHeight),
    TOLVU_INTERNAL_CALL("get_filterMode", "public extern FilterMode filterMode", Texture_get_filterMode),
    TOLVU_INTERNAL_CALL("set_filterMode", "public extern FilterMode filterMode", Texture_set_filterMode),
    TOLVU_INTERNAL_CALL("get_anisoLevel", "public extern int anisoLevel", Texture_get_anisoLevel),
    TOLVU_INTERNAL_CALL("set_anisoLevel", "public extern int anisoLevel", Texture_set_anisoLevel),
    TOLVU_INTERNAL_CALL("get_wrapMode", "public extern TextureWrapMode wrapMode", Texture_get_wrapMode),
    TOLVU_INTERNAL_CALL("set_wrapMode", "public extern TextureWrapMode wrapMode", Texture_set_wrapMode),
    TOLVU_INTERNAL_CALL("get_mipMapBias", "public extern float mipMapBias", Texture_get_mipMapBias),
    TOLVU_INTERNAL_CALL("set_mipMapBias", "public extern float mipMapBias", Texture_set_mipMapBias),
    TOLVU_INTERNAL_CALL("Internal_GetTexelSize",
                        "private static extern void Internal_GetTexelSize(Texture tex, out Vector2 output)",
                        Texture_Internal_GetTexelSize),
    TOLVU_INTERNAL_CALL("GetNativeTextureID", "public extern int GetNativeTextureID()", Texture_GetNativeTextureID),

    TOLVU_BINDING_TYPE("TolvuEngine.Texture2D", "public partial class Texture2D"),
    TOLVU_INTERNAL_CALL("Internal_Create",
                        "private static extern void Internal_Create(Texture2D mono, int width, int height, "
                        "TextureFormat format, bool mipmap)",
                        Texture2D_Internal_Create),
    TOLVU_INTERNAL_CALL("get_mipmapCount", "public extern int mipmapCount", Texture2D_get_mipmapCount),
    TOLVU_INTERNAL_CALL("get_format", "public extern TextureFormat format", Texture2D_get_format),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetPixel",
                        "private static extern void INTERNAL_CALL_SetPixel(Texture2D self, int x, int y, ref Color color)",
                        Texture2D_INTERNAL_CALL_SetPixel),
    TOLVU_INTERNAL_CALL("GetPixel", "public extern Color GetPixel(int x, int y)", Texture2D_GetPixel),
    TOLVU_INTERNAL_CALL("GetPixelBilinear", "public extern Color GetPixelBilinear(float u, float v)",
                        Texture2D_GetPixelBilinear),
    TOLVU_INTERNAL_CALL("SetPixels",
                        "public extern void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, "
                        "int miplevel)",
                        Texture2D_SetPixels),
    TOLVU_INTERNAL_CALL("LoadImage", "public extern bool LoadImage(byte[] data)", Texture2D_LoadImage),
    TOLVU_INTERNAL_CALL("GetPixels",
                        "public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight, int miplevel)",
                        Texture2D_GetPixels),
    TOLVU_INTERNAL_CALL("Apply", "public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable)",
                        Texture2D_Apply),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Resize",
                        "private static extern bool INTERNAL_CALL_Resize(Texture2D self, int width, int height, "
                        "TextureFormat format, bool hasMipMap)",
                        Texture2D_INTERNAL_CALL_Resize),
    TOLVU_INTERNAL_CALL("Internal_ResizeWH", "private extern bool Internal_ResizeWH(int width, int height)",
                        Texture2D_Internal_ResizeWH),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Compress",
                        "private static extern void INTERNAL_CALL_Compress(Texture2D self, bool highQuality)",
                        Texture2D_INTERNAL_CALL_Compress),
    TOLVU_INTERNAL_CALL("PackTextures",
                        "public extern Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize, "
                        "bool makeNoLongerReadable)",
                        Texture2D_PackTextures),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_ReadPixels",
                        "private static extern void INTERNAL_CALL_ReadPixels(Texture2D self, ref Rect source, int "
                        "destX, int destY, bool recalculateMipMaps)",
                        Texture2D_INTERNAL_CALL_ReadPixels),
    TOLVU_INTERNAL_CALL("EncodeToPNG", "public extern byte[] EncodeToPNG()", Texture2D_EncodeToPNG),

    TOLVU_BINDING_TYPE("TolvuEngine.Cubemap", "public sealed partial class Cubemap"),
    TOLVU_INTERNAL_CALL("Internal_Create",
                        "private static extern void Internal_Create(Cubemap mono, int size, TextureFormat format, "
                        "bool mipmap)",
                        Cubemap_Internal_Create),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetPixel",
                        "private static extern void INTERNAL_CALL_SetPixel(Cubemap self, CubemapFace face, int x, int "
                        "y, ref Color color)",
                        Cubemap_INTERNAL_CALL_SetPixel),
    TOLVU_INTERNAL_CALL("GetPixel", "public extern Color GetPixel(CubemapFace face, int x, int y)", Cubemap_GetPixel),
    TOLVU_INTERNAL_CALL("GetPixels", "public extern Color[] GetPixels(CubemapFace face, int miplevel)",
                        Cubemap_GetPixels),
    TOLVU_INTERNAL_CALL("SetPixels", "public extern void SetPixels(Color[] colors, CubemapFace face, int miplevel)",
                        Cubemap_SetPixels),
    TOLVU_INTERNAL_CALL("Apply", "public extern void Apply(bool updateMipmaps)", Cubemap_Apply),
    TOLVU_INTERNAL_CALL("get_format", "public extern TextureFormat format", Cubemap_get_format),
};
} // namespace

// Sits after the unnamed namespace closes, and covers the three classes of this file with one
// table named Texture.
TOLVU_BINDING_TABLE(Texture, kEntries)
