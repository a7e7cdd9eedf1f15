/*
 * Generates the small built-in textures in code, keeps them in file-level pointers and binds them
 * to the shader parameter block's texture slots. Creation runs once: a per-texel generator fills
 * each image, the image data is updated, and the slot table and the default names per dimension
 * are recorded. Binding is a separate step that reuses the recorded table, so it can be repeated
 * after the parameter block is reset. The getters return null or 0 until creation has run.
 */
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// These numbers index g_SlotTextures and the parameter block's textures alike, so they must match
// the order of the built-in texture names.
enum
{
    kSlotWhite = 0,
    kSlotBlack = 1,
    kSlotRed = 2,
    kSlotGray = 3,
    kSlotGrey = 4,
    kSlotGrayscaleRamp = 5,
    kSlotGreyscaleRamp = 6,
    kSlotBump = 7,
    kSlotLightmap = 8,
    kSlotTolvuLightmap = 9,
    kSlotTolvuLightmapInd = 10,
    kFirstTexelSizeVector = 59,
    kBuiltinSlotCount = 13
};

bool g_Created = false;
Texture2D* g_White = nullptr;
Texture2D* g_HaloFalloff = nullptr;
Texture2D* g_LightAttenuation = nullptr;
int g_BlackName = 0;
int g_DefaultNames[7] = {};
// By built-in texture slot; the halo falloff slot is the render settings' to fill.
Texture2D* g_SlotTextures[kBuiltinSlotCount] = {};

typedef void (*Generator)(uint8_t* pixel, int x, int y, int width, int height, int format);

// Creates an object that is hidden and not saved; null when the creation fails, which callers
// test.
template<class T>
T* MakeHidden()
{
    T* texture = static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
    if (texture)
        texture->SetHideFlags(kHideInHierarchy | kHideInInspector | kDontSave);
    return texture;
}

// Calls the generator once per texel, row by row, with the pixel pointer advancing by the format's
// texel size. Each further image starts one complete image size after the last, which is how the
// six cube faces are filled.
void Fill(Texture2D& texture, int width, int height, int images, int format, Generator generator)
{
    const int bytes = GetBytesPerPixel(format);
    for (int image = 0; image < images; ++image)
    {
        uint8_t* pixel = texture.GetRawImageData() + size_t(image) * texture.GetCompleteImageSize();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytes)
                generator(pixel, x, y, width, height, format);
    }
}

// Returns null when no object could be made. When only InitTexture fails, the texture is returned
// without pixels or wrap mode, so a non-null result does not prove that it was filled.
Texture2D* Generate(int width, int height, int format, bool clamp, Generator generator)
{
    Texture2D* texture = MakeHidden<Texture2D>();
    if (!texture || !texture->InitTexture(width, height, format, 0, 1))
        return texture;
    Fill(*texture, width, height, 1, format, generator);
    texture->UpdateImageData();
    if (clamp)
        texture->SetWrapMode(GLTextureSettings::kWrapClamp);
    return texture;
}

template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void Solid(uint8_t* pixel, int, int, int, int, int)
{
    pixel[0] = R;
    pixel[1] = G;
    pixel[2] = B;
    pixel[3] = A;
}

void Ramp(uint8_t* pixel, int x, int, int, int, int)
{
    // At a width of 256 the column number covers exactly 0 to 255; a wider texture would wrap
    // round to 0.
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = uint8_t(x);
}

void Falloff(uint8_t* pixel, int x, int y, int width, int height, int)
{
    pixel[0] = HaloFalloffTexel(x, y, width, height);
}

void Attenuation(uint8_t* pixel, int x, int, int width, int, int format)
{
    const float a = BuiltinLightAttenuation(float(x) / float(width));
    if (format == kTexFormatAlpha16)
    {
        // Rounds to the nearest step and stores the low byte first. Texel 512 of 1024 has x = 0.5
        // and a = 1 / 13.5, so the value is 4854 (0x12F6), stored as F6 then 12; the 8-bit branch
        // gives 19.
        const uint16_t value = uint16_t(std::floor(a * 65535.0f + 0.5f));
        pixel[0] = uint8_t(value & 0xFF);
        pixel[1] = uint8_t(value >> 8);
    }
    else
    {
        pixel[0] = uint8_t(std::floor(a * 255.0f + 0.5f));
    }
}

void Bind(Texture2D* texture, int slot)
{
    BuiltinShaderParams& params = GetBuiltinShaderParams();
    // The vector passed along is found by the same slot number: slot 7 goes with vector 59 + 7 =
    // 66. Both tables must therefore keep the same order.
    params.textures[slot].SetTexture(texture, params.vectors[kFirstTexelSizeVector + slot]);
}
}

unsigned char HaloFalloffTexel(int x, int y, int width, int height)
{
    const float halfWidth = float(width) * 0.5f;
    const float halfHeight = float(height) * 0.5f;
    // Maps the texel to -1..1 around the centre. In a 64 by 64 image, texel (32, 32) gives 255,
    // (48, 32) has d2 = 0.25 and gives 191, and the corner (0, 0) has d2 = 2 and gives 0.
    const float dx = (float(x) - halfWidth) / halfWidth;
    const float dy = (float(y) - halfHeight) / halfHeight;
    const float d2 = dx * dx + dy * dy;
    if (d2 > 1.0f)
        return 0;
    return (unsigned char)std::floor((1.0f - d2) * 255.0f + 0.5f);
}

float BuiltinLightAttenuation(float x)
{
    // The fade starts one float above 0.64 and reaches 0 at x = 1.
    const float kFadeStart = 0.64000005f;
    // Negative, so that the quotient falls from 0 to -1 across the fade and the factor from 1 to
    // 0. At x = 0.82 the factor is about 0.5, halving a = 1 / 21.5 to about 0.023. At the fade's
    // start the factor is 1, so the curve has no step there.
    const float kFadeLength = -0.35999995f;
    if (x > 1.0f)
        return 0.0f;
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < kFadeStart)
        return a;
    return a * ((x - kFadeStart) / kFadeLength + 1.0f);
}

void CreateBuiltinTextures()
{
    if (g_Created)
        return;
    // Set before anything is made, so a later call returns at once, even if some textures failed;
    // those are not tried again.
    g_Created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();

    Texture2D* bump = Generate(4, 4, kTexFormatRGBA32, false, &Solid<127, 127, 255, 127>);
    g_White = Generate(4, 4, kTexFormatRGBA32, false, &Solid<255, 255, 255, 255>);
    Texture2D* black = Generate(4, 4, kTexFormatRGBA32, false, &Solid<0, 0, 0, 0>);
    g_BlackName = black ? black->GetTextureID() : 0;
    Texture2D* red = Generate(4, 4, kTexFormatRGBA32, false, &Solid<255, 0, 0, 0>);
    Texture2D* gray = Generate(4, 4, kTexFormatRGBA32, false, &Solid<127, 127, 127, 127>);
    Texture2D* ramp = Generate(256, 2, kTexFormatRGBA32, true, &Ramp);
    // Names with two spellings share one texture. The last two entries have no initialiser and
    // stay null, which makes binding skip them.
    Texture2D* const slots[kBuiltinSlotCount] = {g_White, black, red, gray, gray, ramp, ramp, bump, black, black, black};
    std::copy(slots, slots + kBuiltinSlotCount, g_SlotTextures);
    g_HaloFalloff = Generate(64, 64, kTexFormatAlpha8, true, &Falloff);
    // The 16-bit format is preferred for its finer steps in the low tail of the curve; Attenuation
    // writes one or two bytes to match the format chosen.
    const int attenuationFormat = caps.supportsTextureFormat[kTexFormatAlpha16] ? kTexFormatAlpha16 : kTexFormatAlpha8;
    g_LightAttenuation = Generate(1024, 1, attenuationFormat, true, &Attenuation);
    Texture2D* default2D = Generate(16, 16, kTexFormatRGBA32, false, &Solid<128, 128, 128, 128>);

    // Stays 0 when the device has no 3D textures or the texture can't be set up; the cube default
    // below works the same way.
    int default3D = 0;
    if (caps.has3DTextures)
    {
        Texture3D* texture = MakeHidden<Texture3D>();
        if (texture && texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 1))
        {
            Fill(*texture, 1, 1, 1, kTexFormatRGBA32, &Solid<128, 128, 128, 128>);
            texture->UpdateImageData();
            default3D = texture->GetTextureID();
        }
    }
    int defaultCube = 0;
    if (caps.hasCubeMaps)
    {
        Cubemap* texture = MakeHidden<Cubemap>();
        if (texture && texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 6))
        {
            // Each face texel stands for a direction; the default ignores it.
            Fill(*texture, 1, 1, 6, kTexFormatRGBA32, &Solid<128, 128, 128, 128>);
            texture->UpdateImageData();
            defaultCube = texture->GetTextureID();
        }
    }

    const int default2DName = default2D ? default2D->GetTextureID() : 0;
    // Indexed by texture dimension. Dimensions 0 and 1 have no default, 2 and 5 share the 2D one,
    // and 6 uses black.
    const int names[7] = {0, 0, default2DName, default3D, defaultCube, default2DName, g_BlackName};
    for (int i = 0; i < 7; ++i)
        g_DefaultNames[i] = names[i];
    BindBuiltinTextures();
}

void BindBuiltinTextures()
{
    if (!g_Created)
        return;
    // Null slots are left alone, so a texture that other code has put there survives a repeated
    // binding.
    for (int slot = 0; slot < kBuiltinSlotCount; ++slot)
        if (g_SlotTextures[slot])
            Bind(g_SlotTextures[slot], slot);
    SetBuiltinDefaultTextureFunction(&GetDefaultTextureForDimension);
}

bool AreBuiltinTexturesCreated()
{
    return g_Created;
}

Texture2D* GetBuiltinWhiteTexture()
{
    return g_White;
}

Texture2D* GetHaloFalloffTexture()
{
    return g_HaloFalloff;
}

Texture2D* GetLightAttenuationTexture()
{
    return g_LightAttenuation;
}

int GetBlackTextureName()
{
    return g_BlackName;
}

int GetDefaultTextureForDimension(int dimension)
{
    // A dimension outside 0 to 6 gives 0, the same answer as a dimension without a default.
    return dimension >= 0 && dimension < 7 ? g_DefaultNames[dimension] : 0;
}
