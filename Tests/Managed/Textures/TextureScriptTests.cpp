/*
 * Runs the scripting side of the texture classes through a managed probe and checks the native
 * objects behind it, byte by byte where pixels matter. A table row names the case for the script
 * to carry out; the fixture builds a small texture and cube map with known pixels, lets the row
 * prepare them, runs the probe, then compares the boxed result, the exception, the log and the
 * recorded uploads. A headless GL context with a painted framebuffer is shared by the whole suite
 * for the screen reads. Textures, uploads and texture settings are process-wide, so a scene has to
 * be destroyed before the next one is built, and TearDown puts the settings back.
 */
#include "TextureScriptSupport.h"

#include "../../Runtime/GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/TextureBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/RenderWindowRect.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The values are held as int and narrowed to a byte on writing. A channel the format lacks reads
// as 0, so an RGB24 pixel compares as {r, g, b, 0}.
typedef std::array<int, 4> Bytes; // one pixel as stored, in the format's byte order

// Filled by RecordUpload while a test runs. BuildScene empties it, and tests whose prepare step
// may upload empty it again, so that a count covers what the script did and nothing earlier.
std::vector<Texture2DUpload> g_Uploads;

// The engine objects a case works on. The pointers do not own them: DestroyScene finds textures
// through the engine's object list and leaves these pointers stale until BuildScene replaces them.
struct Scene
{
    Texture2D* texture = nullptr; // 8x4 ARGB32 named "crate": pixel (x, y) is (a 200, r 16x + y, g 0, b 0)
    Cubemap* cubemap = nullptr;   // 4x4 ARGB32 named "cube": pixel (x, y) of face f is (255, 40f + x, 10y, 0)
    MonoObject* result = nullptr;
};

// Which scene object the script receives as its target. Cases with kNone make their own texture or
// touch static settings, so the destroyed-texture test skips them.
enum Target
{
    kNone,
    kTexture,
    kCubemap
};

int Bpp(const Texture2D& t) { return GetBytesPerPixel(t.GetTextureFormat()); }

// Adds three offsets: whole images (cube faces) before this one, the levels before this one, then
// the pixel inside the level. In an 8x4 ARGB32 texture, level 1 is 4 wide, so its pixel (1, 1)
// lies (1 * 4 + 1) * 4 = 20 bytes into the level. The pixels must be in memory and x and y inside
// the level, as neither is checked.
uint8_t* PixelAt(Texture2D& t, int x, int y, int level = 0, int image = 0)
{
    // A level is at least one pixel wide however far the shift goes; without the lower bound a
    // narrow texture would get a row length of 0.
    const int width = std::max(t.GetDataWidth() >> level, 1);
    return t.GetRawImageData() + size_t(image) * t.GetCompleteImageSize() +
           CalculateMipMapOffset(t.GetDataWidth(), t.GetDataHeight(), t.GetTextureFormat(), level) +
           (size_t(y) * width + x) * Bpp(t);
}

// Reads two bytes unconditionally and the third and fourth where the format has them, so it suits
// uncompressed formats of two to four bytes a pixel.
Bytes Pixel(Texture2D& t, int x, int y, int level = 0, int image = 0)
{
    const uint8_t* p = PixelAt(t, x, y, level, image);
    Bytes b = {p[0], p[1], Bpp(t) > 2 ? p[2] : 0, Bpp(t) > 3 ? p[3] : 0};
    return b;
}

// Asks bytesOf(x, y) for each pixel of one level of one image and stores as many of its bytes as
// the format has. Values have to fit 0 to 255, since the cast keeps just the low byte.
template<class F>
void FillLevel(Texture2D& t, int level, int image, F bytesOf)
{
    // Both sides are clamped to 1. Level 3 of an 8x4 texture has a height of 4 >> 3 = 0, and
    // without the clamp that last 1x1 level would not be filled.
    const int width = std::max(t.GetDataWidth() >> level, 1), height = std::max(t.GetDataHeight() >> level, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Bytes b = bytesOf(x, y);
            uint8_t* p = PixelAt(t, x, y, level, image);
            for (int i = 0; i < Bpp(t); ++i)
                p[i] = uint8_t(b[size_t(i)]);
        }
}

// Red runs from 0 to 16 * 7 + 3 = 115 without repeating, because y stays below 16. A read or write
// that lands on the wrong column or row therefore shows up as a wrong red.
void FillPattern(Texture2D& t)
{
    FillLevel(t, 0, 0, [](int x, int y) { return Bytes{200, 16 * x + y, 0, 0}; });
}

// The crate again with a mip chain: level 0 one colour, level 1 zero.
void MakeCrateMipmapped(Scene& s)
{
    // Initialising again replaces the 8x4 pattern with a chain of 8x4, 4x2, 2x1 and 1x1. The lower
    // levels are zeroed below so that a rebuilt chain can be told from one left alone.
    ASSERT_TRUE(s.texture->InitTexture(8, 4, kTexFormatARGB32, Texture2D::kMipmapMask));
    FillLevel(*s.texture, 0, 0, [](int, int) { return Bytes{255, 40, 80, 120}; });
    for (int level = 1; level < s.texture->CountMipMaps(); ++level)
        FillLevel(*s.texture, level, 0, [](int, int) { return Bytes{0, 0, 0, 0}; });
}

// Level 0 is one flat colour while the lower levels carry their own face and coordinates: face 2,
// level 1, pixel (1, 0) is {0, 2, 1, 0}. If the chain is rebuilt those bytes become the flat
// colour; if not, they still say which face and pixel they belong to.
void MakeCubeMipmapped(Scene& s)
{
    ASSERT_TRUE(s.cubemap->InitTexture(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask));
    for (int face = 0; face < 6; ++face)
    {
        FillLevel(*s.cubemap, 0, face, [](int, int) { return Bytes{255, 40, 80, 120}; });
        for (int level = 1; level < s.cubemap->CountMipMaps(); ++level)
            FillLevel(*s.cubemap, level, face, [face](int x, int y) { return Bytes{0, face, x, y}; });
    }
}

// The tolerance absorbs float rounding but is far below one byte step, 1 / 255 or about 0.0039, so
// a channel that is off by one still fails.
void ExpectColor(const ColorRGBA& actual, const ColorRGBA& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-4f);
    EXPECT_NEAR(actual.g, expected.g, 1e-4f);
    EXPECT_NEAR(actual.b, expected.b, 1e-4f);
    EXPECT_NEAR(actual.a, expected.a, 1e-4f);
}

// Takes its arguments as r, g, b, a, unlike Bytes, which follows the storage order: ARGB32 bytes
// {200, 17, 0, 0} correspond to C255(17, 0, 0, 200).
ColorRGBA C255(int r, int g, int b, int a) { return ColorRGBA(r / 255.f, g / 255.f, b / 255.f, a / 255.f); }

// A null array gives -1, which differs from an empty array's 0 and makes a length assertion fail
// before anything reads the elements.
int Length(MonoObject* array) { return array ? GetManagedArrayLength(reinterpret_cast<MonoArray*>(array)) : -1; }

// Reads the element in place with no check of null, bounds or element type. Assert the Length
// first, and let T have the layout of the managed element.
template<class T>
T At(MonoObject* array, int index)
{
    return GetManagedArrayData<T>(reinterpret_cast<MonoArray*>(array))[index];
}

// Goes from a managed wrapper to the native object behind it. Callers assert that the answer is
// not null before using it, which covers both a missing object and one of another class.
template<class T>
T* Engine(MonoObject* managed)
{
    return dynamic_pptr_cast<T>(ManagedWrapperToObject(managed));
}

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// vector and no error here, which is why the PNG test asserts the size it expects.
std::vector<uint8_t> ReadFixture(const char* relative)
{
    std::ifstream in(std::string(TOLVU_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MonoArray* ManagedBytes(const std::vector<uint8_t>& bytes)
{
    return CreateManagedArrayCopy(bytes.data(), int(bytes.size()), mono_get_byte_class());
}

// Opaque green in ARGB32 order, alpha first. It cannot be compared with a texture of another byte
// order.
const Bytes kGreenARGB = {255, 0, 255, 0};
// The pattern's own value at pixel (0, 0), where 16 * 0 + 0 = 0. Other pixels of the pattern have
// a different red, so it serves for that corner alone.
const Bytes kUntouched = {200, 0, 0, 0};

// One scripted operation with its native preparation and check. Both functions are plain pointers,
// so a lambda used for them cannot capture; whatever they need has to come through the Scene or
// the result.
struct Case
{
    // Handed to the managed Probes.Run as the selector of what to do, so it has to match the
    // script's spelling. The refusal table reuses several of these names with other preparations.
    const char* name;
    Target target;
    std::vector<const char*> calls; // the internal calls the case goes through
    // Runs after BuildScene and before the probe. Uploads it causes are dropped before the script
    // starts.
    void (*prepare)(Scene&);
    // Gets the probe's boxed return value, and is called only when the probe threw nothing.
    void (*check)(Scene&, MonoObject*);
};

// Leaves the scene as BuildScene made it, so the loops can call prepare without testing for null.
void Nothing(Scene&) {}

// Screen pixel (x, y) of the headless framebuffer: red 2x, green 3y, blue 7, alpha 255.
const int kScreenWidth = 128, kScreenHeight = 80;

// Setter rows, named with a trailing =, read the native object afterwards; getter rows set the
// native value first and look at what the script returned. Each direction is thus checked without
// relying on the other. Three tests walk this table: behaviour, coverage of the registered calls,
// and use of a destroyed target.
const Case kCases[] = {
    // --- Texture ---------------------------------------------------------------------------
    {"masterTextureLimit=", kNone, {"Texture::set_masterTextureLimit"}, Nothing,
     [](Scene&, MonoObject*) { EXPECT_EQ(Texture::GetMasterTextureLimit(), 1); }},
    {"masterTextureLimit", kNone, {"Texture::get_masterTextureLimit"},
     [](Scene&) { Texture::SetMasterTextureLimit(2); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 2); }},
    {"anisotropicFiltering=", kNone, {"Texture::set_anisotropicFiltering"}, Nothing,
     [](Scene&, MonoObject*) { EXPECT_EQ(Texture::GetAnisotropicFiltering(), 2); }},
    {"anisotropicFiltering", kNone, {"Texture::get_anisotropicFiltering"},
     [](Scene&) { Texture::SetAnisotropicFiltering(1); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
    {"width", kTexture, {"Texture::Internal_GetWidth"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 8); }},
    {"height", kTexture, {"Texture::Internal_GetHeight"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 4); }},
    {"filterMode=", kTexture, {"Texture::set_filterMode"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.texture->GetFilterMode(), 0); }},
    {"filterMode", kTexture, {"Texture::get_filterMode"}, [](Scene& s) { s.texture->SetFilterMode(2); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 2); }},
    {"anisoLevel=", kTexture, {"Texture::set_anisoLevel"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.texture->GetAnisoLevel(), 7); }},
    {"anisoLevel", kTexture, {"Texture::get_anisoLevel"}, [](Scene& s) { s.texture->SetAnisoLevel(3); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 3); }},
    {"wrapMode=", kTexture, {"Texture::set_wrapMode"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.texture->GetWrapMode(), 1); }},
    {"wrapMode", kTexture, {"Texture::get_wrapMode"}, [](Scene& s) { s.texture->SetWrapMode(1); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
    {"mipMapBias=", kTexture, {"Texture::set_mipMapBias"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.texture->GetMipMapBias(), -0.5f); }},
    {"mipMapBias", kTexture, {"Texture::get_mipMapBias"}, [](Scene& s) { s.texture->SetMipMapBias(0.25f); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.25f); }},
    // 8x4: one over each side.
    {"texelSize", kTexture, {"Texture::Internal_GetTexelSize"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         EXPECT_FLOAT_EQ(Unboxed<Vector2f>(r).x, 0.125f);
         EXPECT_FLOAT_EQ(Unboxed<Vector2f>(r).y, 0.25f);
     }},
    // A 6x4 texture has a second (padded) name once uploaded; scripts get the one it was made with.
    {"GetNativeTextureID", kTexture, {"Texture::GetNativeTextureID"},
     [](Scene& s)
     {
         ASSERT_TRUE(s.texture->InitTexture(6, 4, kTexFormatARGB32, 0));
         s.texture->UploadTexture(false);
         // The qualified call takes the base class's version and not Texture2D's. The two have to
         // differ here, or the check below could not tell which name the script was given.
         ASSERT_NE(s.texture->GetTextureID(), s.texture->Texture::GetTextureID());
     },
     [](Scene& s, MonoObject* r)
     {
         EXPECT_EQ(Unboxed<int>(r), s.texture->Texture::GetTextureID());
         EXPECT_NE(Unboxed<int>(r), s.texture->GetUnscaledTextureID());
     }},

    // --- Texture2D -------------------------------------------------------------------------
    // 256x64 with mipmaps: 1 + log2(256) = 9 levels.
    {"new(w,h)", kNone, {"Texture2D::Internal_Create"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         Texture2D* made = Engine<Texture2D>(r);
         ASSERT_NE(made, nullptr);
         EXPECT_EQ(made->GetDataWidth(), 256);
         EXPECT_EQ(made->GetDataHeight(), 64);
         EXPECT_EQ(made->GetTextureFormat(), kTexFormatARGB32);
         EXPECT_EQ(made->CountMipMaps(), 9);
         // Asking for the native object's wrapper must give the very object the script
         // constructed, so the two stay linked both ways and no second wrapper appears.
         EXPECT_EQ(NativeObjectToManaged(made), r);
     }},
    {"new(w,h,format,mipmap)", kNone, {"Texture2D::Internal_Create"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         Texture2D* made = Engine<Texture2D>(r);
         ASSERT_NE(made, nullptr);
         EXPECT_EQ(made->GetDataWidth(), 16);
         EXPECT_EQ(made->GetTextureFormat(), kTexFormatRGB24);
         EXPECT_FALSE(made->HasMipMap());
         EXPECT_EQ(made->CountMipMaps(), 1);
     }},
    {"mipmapCount", kNone, {"Texture2D::get_mipmapCount", "Texture2D::Internal_Create"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 9); }},
    {"format", kTexture, {"Texture2D::get_format"},
     [](Scene& s) { ASSERT_TRUE(s.texture->InitTexture(8, 4, kTexFormatRGB24, 0)); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 3); }},
    // (1, 0, 0.2, 1) stored as bytes a, r, g, b; 0.2 x 255 = 51.
    {"SetPixel", kTexture, {"Texture2D::INTERNAL_CALL_SetPixel"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         EXPECT_EQ(Pixel(*s.texture, 2, 1), (Bytes{255, 255, 0, 51}));
         // A neighbour in the same row keeps its pattern value, 16 * 1 + 1 = 17, so the write
         // touched no more than its own pixel here.
         EXPECT_EQ(Pixel(*s.texture, 1, 1), (Bytes{200, 17, 0, 0}));
     }},
    {"GetPixel", kTexture, {"Texture2D::GetPixel"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectColor(Unboxed<ColorRGBA>(r), C255(50, 0, 0, 200)); }},
    // Halfway between pixels (1, 0) and (2, 0): red (16 + 32) / 2.
    {"GetPixelBilinear", kTexture, {"Texture2D::GetPixelBilinear"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectColor(Unboxed<ColorRGBA>(r), C255(24, 0, 0, 200)); }},
    {"SetPixels(colors)", kTexture, {"Texture2D::SetPixels"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 8; ++x)
                 EXPECT_EQ(Pixel(*s.texture, x, y), kGreenARGB) << x << "," << y;
     }},
    {"SetPixels(colors,mip)", kTexture, {"Texture2D::SetPixels"}, MakeCrateMipmapped,
     [](Scene& s, MonoObject*)
     {
         // Level 1 is 4x2, so (3, 1) is its last pixel. The next two lines look at the levels on
         // either side, which must keep their fills.
         EXPECT_EQ(Pixel(*s.texture, 3, 1, 1), kGreenARGB);
         EXPECT_EQ(Pixel(*s.texture, 0, 0, 2), (Bytes{0, 0, 0, 0}));
         EXPECT_EQ(Pixel(*s.texture, 7, 3, 0), (Bytes{255, 40, 80, 120}));
     }},
    {"SetPixels(x,y,w,h,colors)", kTexture, {"Texture2D::SetPixels"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         // The block covers columns 1 and 2 of row 3. Columns 0 and 3 next to it keep their reds,
         // 16 * 0 + 3 = 3 and 16 * 3 + 3 = 51.
         EXPECT_EQ(Pixel(*s.texture, 0, 3), (Bytes{200, 3, 0, 0}));
         EXPECT_EQ(Pixel(*s.texture, 1, 3), kGreenARGB);
         EXPECT_EQ(Pixel(*s.texture, 2, 3), kGreenARGB);
         EXPECT_EQ(Pixel(*s.texture, 3, 3), (Bytes{200, 51, 0, 0}));
     }},
    {"SetPixels(x,y,w,h,colors,mip)", kTexture, {"Texture2D::SetPixels"}, MakeCrateMipmapped,
     [](Scene& s, MonoObject*)
     {
         // Pixel (1, 0) of level 1 is inside the block and (2, 0) just outside it. The same
         // position in level 0 must not change, which shows that the mip argument was used.
         EXPECT_EQ(Pixel(*s.texture, 1, 0, 1), kGreenARGB);
         EXPECT_EQ(Pixel(*s.texture, 2, 0, 1), (Bytes{0, 0, 0, 0}));
         EXPECT_EQ(Pixel(*s.texture, 1, 0, 0), (Bytes{255, 40, 80, 120}));
     }},
    {"GetPixels()", kTexture, {"Texture2D::GetPixels"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 32);
         ExpectColor(At<ColorRGBA>(r, 0), C255(0, 0, 0, 200));
         // The array runs row by row from y = 0, so index 2 * 8 + 5 is pixel (5, 2), with red 16 *
         // 5 + 2 = 82. Index 31 is pixel (7, 3), with red 115.
         ExpectColor(At<ColorRGBA>(r, 2 * 8 + 5), C255(82, 0, 0, 200));
         ExpectColor(At<ColorRGBA>(r, 31), C255(115, 0, 0, 200));
     }},
    {"GetPixels(mip)", kTexture, {"Texture2D::GetPixels"},
     [](Scene& s)
     {
         MakeCrateMipmapped(s);
         // Each pixel of level 1 holds its own coordinates and a blue of 9, so the result shows
         // both the pixel and the level it was read from.
         FillLevel(*s.texture, 1, 0, [](int x, int y) { return Bytes{255, x, y, 9}; });
     },
     [](Scene&, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 8);
         ExpectColor(At<ColorRGBA>(r, 1 * 4 + 3), C255(3, 1, 9, 255));
     }},
    {"GetPixels(x,y,w,h)", kTexture, {"Texture2D::GetPixels"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 4);
         // A 2x2 block starting at (1, 1), row by row: 16 + 1 = 17 and 32 + 1 = 33 from row 1,
         // then 18 and 34 from row 2. A column-first order would swap the middle two.
         ExpectColor(At<ColorRGBA>(r, 0), C255(17, 0, 0, 200));
         ExpectColor(At<ColorRGBA>(r, 1), C255(33, 0, 0, 200));
         ExpectColor(At<ColorRGBA>(r, 2), C255(18, 0, 0, 200));
         ExpectColor(At<ColorRGBA>(r, 3), C255(34, 0, 0, 200));
     }},
    {"GetPixels(x,y,w,h,mip)", kTexture, {"Texture2D::GetPixels"},
     [](Scene& s)
     {
         MakeCrateMipmapped(s);
         FillLevel(*s.texture, 1, 0, [](int x, int y) { return Bytes{255, x, y, 9}; });
     },
     [](Scene&, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 2);
         // The block is two pixels of row 1 in level 1, so green stays 1 while red counts 0, 1.
         ExpectColor(At<ColorRGBA>(r, 0), C255(0, 1, 9, 255));
         ExpectColor(At<ColorRGBA>(r, 1), C255(1, 1, 9, 255));
     }},
    // Tiles.png (4x2, its README): the file's bottom row is the texture's row 0.
    {"LoadImage", kTexture, {"Texture2D::LoadImage"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         EXPECT_TRUE(Unboxed<MonoBoolean>(r));
         EXPECT_EQ(s.texture->GetDataWidth(), 4);
         EXPECT_EQ(s.texture->GetDataHeight(), 2);
         EXPECT_EQ(s.texture->GetTextureFormat(), kTexFormatARGB32);
         EXPECT_EQ(Pixel(*s.texture, 0, 0), (Bytes{255, 10, 20, 30}));
         EXPECT_EQ(Pixel(*s.texture, 3, 1), (Bytes{128, 255, 255, 255}));
         // The load sends the new pixels to the device itself; the script needs no Apply for that.
         EXPECT_EQ(g_Uploads.size(), 1u);
     }},
    {"Apply()", kTexture, {"Texture2D::Apply"}, MakeCrateMipmapped,
     [](Scene& s, MonoObject*)
     {
         // Level 0 is a single colour, so averaging it gives the same colour in each smaller
         // level. The zeroed levels taking that colour is the proof that the chain was rebuilt.
         EXPECT_EQ(Pixel(*s.texture, 1, 1, 1), (Bytes{255, 40, 80, 120}));
         EXPECT_EQ(Pixel(*s.texture, 0, 0, 3), (Bytes{255, 40, 80, 120}));
         ASSERT_EQ(g_Uploads.size(), 1u);
         // The whole chain goes up in one upload: 8x4, 4x2, 2x1 and 1x1.
         EXPECT_EQ(g_Uploads[0].mipCount, 4);
         EXPECT_TRUE(s.texture->GetIsReadable());
     }},
    {"Apply(false)", kTexture, {"Texture2D::Apply"}, MakeCrateMipmapped,
     [](Scene& s, MonoObject*)
     {
         // With false the lower levels keep their zeros, yet the texture is still uploaded once.
         EXPECT_EQ(Pixel(*s.texture, 1, 1, 1), (Bytes{0, 0, 0, 0}));
         EXPECT_EQ(g_Uploads.size(), 1u);
     }},
    {"Apply(false,true)", kTexture, {"Texture2D::Apply"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         EXPECT_EQ(g_Uploads.size(), 1u);
         // The second argument gives up the memory copy after the upload. From here on
         // GetRawImageData is null, so Pixel must not be called on this texture.
         EXPECT_FALSE(s.texture->GetIsReadable());
         EXPECT_TRUE(s.texture->GetIsUnreloadable());
         EXPECT_EQ(s.texture->GetRawImageData(), nullptr);
     }},
    // 16x16 with mipmaps: five levels.
    {"Resize(w,h,format,mipmap)", kTexture, {"Texture2D::INTERNAL_CALL_Resize"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         EXPECT_TRUE(Unboxed<MonoBoolean>(r));
         EXPECT_EQ(s.texture->GetDataWidth(), 16);
         EXPECT_EQ(s.texture->GetTextureFormat(), kTexFormatRGB24);
         EXPECT_EQ(s.texture->CountMipMaps(), 5);
     }},
    {"Resize(w,h)", kTexture, {"Texture2D::Internal_ResizeWH"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         EXPECT_TRUE(Unboxed<MonoBoolean>(r));
         EXPECT_EQ(s.texture->GetDataWidth(), 2);
         EXPECT_EQ(s.texture->GetDataHeight(), 2);
         // The two-argument form keeps the format the texture had, and the crate's lack of mipmaps
         // with it.
         EXPECT_EQ(s.texture->GetTextureFormat(), kTexFormatARGB32);
         EXPECT_FALSE(s.texture->HasMipMap());
     }},
    {"Compress", kTexture, {"Texture2D::INTERNAL_CALL_Compress", "Texture2D::get_format"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         // The script compresses and then asks for the format. Both the format and the stored
         // bytes are expected to stay as they were.
         EXPECT_EQ(Unboxed<int>(r), kTexFormatARGB32);
         EXPECT_EQ(Pixel(*s.texture, 1, 1), (Bytes{200, 17, 0, 0}));
     }},
    // A 4x4 green and an 8x8 blue texture; each rectangle covers its input's size in the atlas.
    {"PackTextures(2)", kTexture, {"Texture2D::PackTextures", "Texture2D::Internal_Create", "Texture2D::SetPixels"},
     Nothing,
     [](Scene& s, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 2);
         const int w = s.texture->GetDataWidth(), h = s.texture->GetDataHeight();
         // The rectangles are fractions of the atlas, so they are multiplied by its width and
         // height to get pixels before being compared with the input sizes.
         const Rectf a = At<Rectf>(r, 0), b = At<Rectf>(r, 1);
         EXPECT_FLOAT_EQ(a.width * w, 4);
         EXPECT_FLOAT_EQ(b.height * h, 8);
         EXPECT_EQ(Pixel(*s.texture, int(a.x * w) + 1, int(a.y * h) + 1), kGreenARGB);
         // Offset 7 is the far corner of the 8x8 input, so the whole of it has to be in place. The
         // bytes are opaque blue, alpha first.
         EXPECT_EQ(Pixel(*s.texture, int(b.x * w) + 7, int(b.y * h) + 7), (Bytes{255, 0, 0, 255}));
         EXPECT_TRUE(s.texture->GetIsReadable());
         EXPECT_FALSE(g_Uploads.empty());
     }},
    {"PackTextures(3)", kTexture, {"Texture2D::PackTextures", "Texture2D::Internal_Create", "Texture2D::SetPixels"},
     Nothing,
     [](Scene& s, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 2);
         EXPECT_LE(s.texture->GetDataWidth(), 8);
         EXPECT_LE(s.texture->GetDataHeight(), 8);
     }},
    {"PackTextures(4)", kTexture, {"Texture2D::PackTextures", "Texture2D::Internal_Create", "Texture2D::SetPixels"},
     Nothing,
     [](Scene& s, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 2);
         EXPECT_FALSE(s.texture->GetIsReadable());
     }},
    // (10, 20, 4, 2) of the screen into (1, 1).
    {"ReadPixels(3)", kTexture, {"Texture2D::INTERNAL_CALL_ReadPixels"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         // The block starts at screen pixel (10, 20), which is red 2 * 10 = 20 and green 3 * 20 =
         // 60. Its last pixel (4, 2) comes from (13, 21), giving 26 and 63. Pixel (5, 1) is one
         // past the right edge and keeps 16 * 5 + 1 = 81.
         EXPECT_EQ(Pixel(*s.texture, 1, 1), (Bytes{255, 20, 60, 7}));
         EXPECT_EQ(Pixel(*s.texture, 4, 2), (Bytes{255, 26, 63, 7}));
         EXPECT_EQ(Pixel(*s.texture, 5, 1), (Bytes{200, 81, 0, 0}));
         EXPECT_EQ(Pixel(*s.texture, 0, 0), kUntouched);
     }},
    // (10.9, 20.5, 100.99, 50.2) reads x 10, y 20, 100 wide, 50 high.
    {"ReadPixels(4)", kTexture, {"Texture2D::INTERNAL_CALL_ReadPixels"},
     [](Scene& s)
     {
         ASSERT_TRUE(s.texture->InitTexture(128, 64, kTexFormatRGB24, 0));
         // A fill value the framebuffer cannot produce, as its blue is always 7, marks the pixels
         // that the read did not write.
         std::memset(s.texture->GetRawImageData(), 0xEE, size_t(s.texture->GetCompleteImageSize()));
     },
     [](Scene& s, MonoObject*)
     {
         EXPECT_EQ(Pixel(*s.texture, 0, 0), (Bytes{20, 60, 7, 0}));
         // The last pixel copied comes from screen (109, 69): red 2 * 109 = 218, green 3 * 69 =
         // 207. Column 100 and row 50 keep the fill, so fractions are cut off; a width rounded up
         // to 101 would overwrite column 100.
         EXPECT_EQ(Pixel(*s.texture, 99, 49), (Bytes{218, 207, 7, 0}));
         EXPECT_EQ(Pixel(*s.texture, 100, 0), (Bytes{0xEE, 0xEE, 0xEE, 0}));
         EXPECT_EQ(Pixel(*s.texture, 0, 50), (Bytes{0xEE, 0xEE, 0xEE, 0}));
     }},
    // Decoded again, the bytes are the crate's.
    {"EncodeToPNG", kTexture, {"Texture2D::EncodeToPNG"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         ASSERT_GT(Length(r), 8);
         // Not destroyed here: DestroyScene removes it along with the other textures when the case
         // ends.
         Texture2D* back = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
         const uint8_t* png = GetManagedArrayData<uint8_t>(reinterpret_cast<MonoArray*>(r));
         ASSERT_TRUE(LoadPNGIntoTexture(*back, png, size_t(Length(r)), false, nullptr));
         ASSERT_EQ(back->GetDataWidth(), 8);
         ASSERT_EQ(back->GetDataHeight(), 4);
         // PNG is lossless, so the bytes are compared exactly, including the pattern's alpha of
         // 200.
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 8; ++x)
                 EXPECT_EQ(Pixel(*back, x, y), Pixel(*s.texture, x, y)) << x << "," << y;
     }},

    // --- Cubemap ---------------------------------------------------------------------------
    {"Cubemap new", kNone, {"Cubemap::Internal_Create"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         Cubemap* made = Engine<Cubemap>(r);
         ASSERT_NE(made, nullptr);
         EXPECT_EQ(made->GetDataWidth(), 8);
         EXPECT_EQ(made->GetDataHeight(), 8);
         EXPECT_EQ(made->GetImageCount(), 6);
         EXPECT_EQ(made->GetTextureFormat(), kTexFormatRGB24);
     }},
    {"Cubemap format", kCubemap, {"Cubemap::get_format"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), kTexFormatARGB32); }},
    {"Cubemap SetPixel", kCubemap, {"Cubemap::INTERNAL_CALL_SetPixel"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         // Only face 3 is written. Face 2 at the same position keeps red 40 * 2 + 1 = 81 and green
         // 10 * 2 = 20, so a wrong face index would be seen.
         EXPECT_EQ(Pixel(*s.cubemap, 1, 2, 0, 3), kGreenARGB);
         EXPECT_EQ(Pixel(*s.cubemap, 1, 2, 0, 2), (Bytes{255, 81, 20, 0}));
     }},
    {"Cubemap GetPixel", kCubemap, {"Cubemap::GetPixel"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectColor(Unboxed<ColorRGBA>(r), C255(163, 10, 0, 255)); }},
    {"Cubemap GetPixels(face)", kCubemap, {"Cubemap::GetPixels"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 16);
         // Index 3 * 4 + 2 is pixel (2, 3). Red 42 = 40 * 1 + 2 shows that it came from face 1.
         ExpectColor(At<ColorRGBA>(r, 3 * 4 + 2), C255(42, 30, 0, 255));
     }},
    {"Cubemap GetPixels(face,mip)", kCubemap, {"Cubemap::GetPixels"}, MakeCubeMipmapped,
     [](Scene&, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 4);
         // Level 1 is 2x2, so index 3 is pixel (1, 1). Its bytes {0, 1, 1, 1} are alpha, face, x
         // and y, which become colour (1, 1, 1) with alpha 0.
         ExpectColor(At<ColorRGBA>(r, 3), C255(1, 1, 1, 0));
     }},
    {"Cubemap SetPixels(colors,face)", kCubemap, {"Cubemap::SetPixels"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         EXPECT_EQ(Pixel(*s.cubemap, 3, 3, 0, 5), kGreenARGB);
         // The face before it keeps its pattern, 40 * 4 + 3 = 163 and 10 * 3 = 30.
         EXPECT_EQ(Pixel(*s.cubemap, 3, 3, 0, 4), (Bytes{255, 163, 30, 0}));
     }},
    {"Cubemap SetPixels(colors,face,mip)", kCubemap, {"Cubemap::SetPixels"}, MakeCubeMipmapped,
     [](Scene& s, MonoObject*)
     {
         // The write goes to level 1 of face 0; the same pixel of face 1 still holds its face and
         // coordinates.
         EXPECT_EQ(Pixel(*s.cubemap, 1, 1, 1, 0), kGreenARGB);
         EXPECT_EQ(Pixel(*s.cubemap, 1, 1, 1, 1), (Bytes{0, 1, 1, 1}));
     }},
    // The device has no cube maps: nothing is uploaded, but the chain is rebuilt.
    {"Cubemap Apply()", kCubemap, {"Cubemap::Apply"}, MakeCubeMipmapped,
     [](Scene& s, MonoObject*)
     {
         EXPECT_EQ(Pixel(*s.cubemap, 1, 0, 1, 2), (Bytes{255, 40, 80, 120}));
         EXPECT_TRUE(g_Uploads.empty());
     }},
    {"Cubemap Apply(false)", kCubemap, {"Cubemap::Apply"}, MakeCubeMipmapped,
     [](Scene& s, MonoObject*) { EXPECT_EQ(Pixel(*s.cubemap, 1, 0, 1, 2), (Bytes{0, 2, 1, 0})); }},
};

// Installed by SetUp as the engine's texture upload function. It keeps a copy of each description,
// from which the tests read the count, format and number of levels.
void RecordUpload(const Texture2DUpload& upload) { g_Uploads.push_back(upload); }

// Keeps one GL context and device for the suite and gives each test the recorder and a way to
// build and destroy scenes. Tests that loop over a table call BuildScene and DestroyScene once per
// row, not once per test.
class ScriptedTextures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The GL calls below need a current context, so this comes first. If it is not ready the
        // rest is skipped, the device stays null, and SetUp reports the context's error.
        s_Mesa = new MesaContext(kScreenWidth, kScreenHeight);
        if (!s_Mesa->IsReady())
            return;
        InitGraphicsCaps(GetGraphicsCaps());
        s_Device = new GfxDevice();
        SetGfxDevice(s_Device);
        const GLESFunctions& gl = GetGLESFunctions();
        // A clear is limited by the scissor box, so a 1x1 box turns each clear into the painting
        // of one pixel. No shader or vertex data is needed.
        gl.enable(GL_SCISSOR_TEST);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
            {
                gl.scissor(x, y, 1, 1);
                // The largest values are 2 * 127 = 254 and 3 * 79 = 237, so each channel fits a
                // byte and reads back as a whole number. A larger screen would clip the red and
                // green ramps.
                gl.clearColor(2 * x / 255.f, 3 * y / 255.f, 7 / 255.f, 1.f);
                gl.clear(GL_COLOR_BUFFER_BIT);
            }
        // Left enabled, the test would confine later clears and draws to the last pixel painted.
        gl.disable(GL_SCISSOR_TEST);
    }

    static void TearDownTestSuite()
    {
        // The engine lets go of the device before it is deleted, and the context goes last so that
        // it is still there while the device is destroyed.
        SetGfxDevice(nullptr);
        delete s_Device;
        s_Device = nullptr;
        delete s_Mesa;
        s_Mesa = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_Mesa->IsReady()) << s_Mesa->Error();
        // Cases change this process-wide setting, so the value found is kept for TearDown to put
        // back.
        m_Anisotropy = Texture::GetAnisotropicFiltering();
        SetUploadTexture2DFunction(RecordUpload);
    }

    void TearDown() override
    {
        DestroyScene();
        Texture::SetMasterTextureLimit(0);
        Texture::SetAnisotropicFiltering(m_Anisotropy);
        // DisallowScreenReads is process-wide too. It is undone here and not between table rows,
        // so within one test it stays in force for the rows that follow.
        RestoreScreenReadsForTests();
        SetUploadTexture2DFunction(nullptr);
    }

    // Must be called before each case, once the previous scene has been destroyed. The asserts
    // leave this function only, not the test that called it.
    void BuildScene()
    {
        // Drops the pointers left over from the last case, whose objects are gone by now.
        m_Scene = Scene();
        m_Scene.texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        m_Scene.texture->Reset();
        m_Scene.texture->SetName("crate");
        ASSERT_TRUE(m_Scene.texture->InitTexture(8, 4, kTexFormatARGB32, 0));
        FillPattern(*m_Scene.texture);
        m_Scene.cubemap = static_cast<Cubemap*>(Object::CreateByClassID(ClassID(Cubemap)));
        m_Scene.cubemap->Reset();
        m_Scene.cubemap->SetName("cube");
        ASSERT_TRUE(m_Scene.cubemap->InitTexture(4, 4, kTexFormatARGB32, 0, 6));
        // The largest values are 40 * 5 + 3 = 203 and 10 * 3 = 30, so they fit a byte, and the
        // step of 40 keeps the reds of different faces apart.
        for (int face = 0; face < 6; ++face)
            FillLevel(*m_Scene.cubemap, 0, face, [face](int x, int y) { return Bytes{255, 40 * face + x, 10 * y, 0}; });
        g_Uploads.clear();
    }

    // Every texture of the case goes, the ones scripts made too.
    static void DestroyScene()
    {
        // The list is complete before the first object is destroyed, so the engine's object list
        // is not being searched while it shrinks.
        std::vector<Object*> textures;
        Object::FindAllDerivedObjects(ClassID(Texture), &textures);
        for (Object* texture : textures)
            DestroySingleObject(texture);
    }

    // Lets a test compare the number of live textures before and after a script call, and so
    // notice one that was left behind.
    static int CountTextures()
    {
        std::vector<Object*> textures;
        return Object::FindAllDerivedObjects(ClassID(Texture), &textures);
    }

    // Gives null for kNone, for cases where the script has no scene object to act on.
    Object* TargetObject(Target target) const
    {
        if (target == kTexture)
            return m_Scene.texture;
        if (target == kCubemap)
            return m_Scene.cubemap;
        return nullptr;
    }

    MonoObject* Run(const char* name, MonoObject* target, MonoObject** exception)
    {
        // Read once per process. The bytes are passed on each call, whether or not the case loads
        // an image, because the probe has one signature for all cases.
        static const std::vector<uint8_t> tiles = ReadFixture("Textures/Tiles.png");
        // The order is fixed by the probe's parameters: case name, target object, image bytes.
        void* args[] = {NewManagedStringFromUtf8(name), target, ManagedBytes(tiles)};
        return CallProbe("Run", 3, args, exception);
    }

    // Looks up the wrapper at the time of the call, so it needs a living target. The
    // destroyed-texture test uses the other overload with a wrapper it fetched earlier.
    MonoObject* Run(const char* name, Target target, MonoObject** exception)
    {
        return Run(name, NativeObjectToManaged(TargetObject(target)), exception);
    }

    static MesaContext* s_Mesa;
    static GfxDevice* s_Device;
    Scene m_Scene;
    int m_Anisotropy = 0;
};

MesaContext* ScriptedTextures::s_Mesa = nullptr;
GfxDevice* ScriptedTextures::s_Device = nullptr;

// The coverage test looks at the registered calls of these classes only. A new texture class has
// to be added here before its calls are counted.
std::set<std::string> OwnClasses() { return {"TolvuEngine.Texture", "TolvuEngine.Texture2D", "TolvuEngine.Cubemap"}; }
} // namespace

// The order within a row matters: build, prepare, forget the uploads, start capturing the log,
// run, check, destroy. A row passes only if the script neither threw nor logged and the check
// holds.
TEST_F(ScriptedTextures, EveryMemberReachesItsEngineOperation)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        BuildScene();
        c.prepare(m_Scene);
        // A prepare step may upload, as the GetNativeTextureID case does. Clearing afterwards lets
        // the checks expect exactly the script's own uploads.
        g_Uploads.clear();
        // Capturing starts after the preparation, so messages from setting up the scene do not
        // count against the case.
        LogCapture log;
        MonoObject* thrown = nullptr;
        MonoObject* result = Run(c.name, c.target, &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
        for (const LogCapture::Entry& entry : log.Entries())
            ADD_FAILURE() << "logged: " << entry.message;
        // After an exception there is no result to look at, and a check that unboxed it would hide
        // the real failure.
        if (thrown == nullptr)
            c.check(m_Scene, result);
        // Also removes textures the script made and those a check created.
        DestroyScene();
    }
}

// The cases go through every internal call of the texture classes, and each of those calls
// is one the runtime registers, with the counts of the scripting interface.
TEST_F(ScriptedTextures, TheCasesCoverEveryRegisteredCallOfTheClasses)
{
    std::vector<std::vector<const char*>> calls;
    for (const Case& c : kCases)
        calls.push_back(c.calls);
    // A call listed in several rows, such as Texture2D::SetPixels, still counts as one. Adding or
    // removing an internal call means changing a row above and the matching total below.
    std::map<std::string, int> perClass = ExpectCasesCoverTheRegisteredCalls(OwnClasses(), calls);
    EXPECT_EQ(perClass["TolvuEngine.Texture"], 16);
    EXPECT_EQ(perClass["TolvuEngine.Texture2D"], 16);
    EXPECT_EQ(perClass["TolvuEngine.Cubemap"], 7);
}

// The row's prepare is left out on purpose: a wrapper whose native object is gone has to be
// refused whatever state the texture was in.
TEST_F(ScriptedTextures, EveryMemberOnADestroyedTextureRaisesNullReference)
{
    for (const Case& c : kCases)
    {
        if (c.target == kNone)
            continue;
        SCOPED_TRACE(c.name);
        BuildScene();
        Object* target = TargetObject(c.target);
        // The wrapper has to be fetched while the native object still exists; it then outlives it
        // and is what the script is given.
        MonoObject* managed = NativeObjectToManaged(target);
        DestroySingleObject(target);
        MonoObject* thrown = nullptr;
        Run(c.name, managed, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
        // Removes the scene's other texture, which was not the target.
        DestroyScene();
    }
}

namespace
{
// The texts are compared whole. The name in them is the one BuildScene gives the texture, so
// renaming it there means changing these too.
const char* const kNotReadable = "Texture 'crate' is not readable, the texture memory can not be accessed from "
                                 "scripts. You can make the texture readable in the Texture Import Settings.";
const char* const kNoReadAccess = "No read access to the texture data: crate";
const char* const kInvalidParameters = "Failed to create texture because of invalid parameters.";
const char* const kSizeMessage = "The size of a texture cannot be set; make a new texture or resize a Texture2D";

// What Apply(false, true) leaves: no pixels in memory, uploaded once.
void MakeCrateUnreadable(Scene& s)
{
    s.texture->SetIsReadable(false);
    s.texture->SetIsUnreloadable(true);
    // The two flags have to be set first: with both in place this update uploads the pixels and
    // lets go of the memory copy.
    s.texture->UpdateImageDataDontTouchMipmap();
}

// The pixels stay in memory and the texture stays readable in the other sense; only the permission
// is withdrawn. That separates this gate from the readability one.
void DenyReads(Scene& s) { s.texture->SetReadAllowed(false); }

// A call expected to be turned down, with the exact outcome. An empty exceptionClass means that no
// exception may be raised, which also allows rows that must succeed or merely log.
struct Refusal
{
    const char* name; // the probe case
    void (*prepare)(Scene&);
    const char* exceptionClass;
    const char* exceptionMessage;
    // Compared as a complete list in order, so an empty list means that nothing may be logged.
    std::vector<std::string> logged;
};

// The rows that call DisallowScreenReads have to stay last. The ban lasts until TearDown, so an
// earlier place would make the ReadPixels rows that expect another outcome fail.
const Refusal kRefusals[] = {
    {"new(10001,1)", Nothing, "TolvuEngine.TolvuException", kInvalidParameters,
     {"Texture has out of range widht / height"}},
    {"new(1,-1)", Nothing, "TolvuEngine.TolvuException", kInvalidParameters,
     {"Texture has out of range widht / height"}},
    {"new(4,4,bad format)", Nothing, "TolvuEngine.TolvuException", kInvalidParameters, {"TextureFormat is invalid!"}},
    // A cube map checks its sides first.
    {"Cubemap new(10001)", Nothing, "TolvuEngine.TolvuException", kInvalidParameters,
     {"Texture has non-power of two size"}},
    {"width=", Nothing, "System.NotSupportedException", kSizeMessage, {}},
    {"height=", Nothing, "System.NotSupportedException", kSizeMessage, {}},
    // The readability gate.
    {"GetPixel", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"GetPixelBilinear", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"GetPixels()", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"EncodeToPNG", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"SetPixel", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"SetPixels(colors)", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"Apply()", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"Resize(w,h)", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    {"ReadPixels(3)", MakeCrateUnreadable, "TolvuEngine.TolvuException", kNotReadable, {}},
    // The four-argument Resize has no gate: the texture refuses.
    {"Resize(w,h,format,mipmap)", MakeCrateUnreadable, "", "", {"Texture is not readable."}},
    // The read-permission gate: reading is refused, writing is not.
    {"GetPixel", DenyReads, "System.Security.SecurityException", kNoReadAccess, {}},
    {"GetPixelBilinear", DenyReads, "System.Security.SecurityException", kNoReadAccess, {}},
    {"GetPixels()", DenyReads, "System.Security.SecurityException", kNoReadAccess, {}},
    {"EncodeToPNG", DenyReads, "System.Security.SecurityException", kNoReadAccess, {}},
    {"SetPixel", DenyReads, "", "", {}},
    {"ReadPixels(3)", DenyReads, "", "", {}},
    // Once a downloaded image failed its check, the screen cannot be read; other pixels can.
    {"ReadPixels(3)", [](Scene&) { DisallowScreenReads(); }, "System.Security.SecurityException",
     "Reading from the screen is not allowed when you have used a downloaded texture without proper "
     "crossdomain.xml authorization",
     {}},
    {"GetPixels()", [](Scene&) { DisallowScreenReads(); }, "", "", {}},
};
} // namespace

TEST_F(ScriptedTextures, RefusalsRaiseOrLogTheirTextsAndChangeNothing)
{
    for (const Refusal& c : kRefusals)
    {
        SCOPED_TRACE(c.name);
        BuildScene();
        c.prepare(m_Scene);
        // Stays empty when the preparation has already dropped the pixels, and is compared as such
        // afterwards.
        std::vector<uint8_t> before;
        if (const uint8_t* data = m_Scene.texture->GetRawImageData())
            before.assign(data, data + m_Scene.texture->GetCompleteImageSize());
        const int width = m_Scene.texture->GetDataWidth(), textures = CountTextures();
        // MakeCrateUnreadable uploads once while preparing; that upload must not be blamed on the
        // script.
        g_Uploads.clear();
        LogCapture log;
        MonoObject* thrown = nullptr;
        // The crate is the target in each row, even for constructors and the cube map, so there is
        // always one texture whose state can be compared.
        Run(c.name, NativeObjectToManaged(m_Scene.texture), &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), c.exceptionClass);
        EXPECT_EQ(ExceptionMessage(thrown), c.exceptionMessage);
        std::vector<std::string> logged;
        for (const LogCapture::Entry& entry : log.Entries())
            logged.push_back(entry.message);
        EXPECT_EQ(logged, c.logged);
        // Rows that expect neither an exception nor a message are calls that go through, such as
        // SetPixel under DenyReads. They may change the texture, so the comparison is skipped for
        // them.
        if (thrown != nullptr || !c.logged.empty())
        {
            // Nothing made stays behind, nothing changed, nothing went to the device.
            EXPECT_EQ(CountTextures(), textures);
            EXPECT_EQ(m_Scene.texture->GetDataWidth(), width);
            const uint8_t* data = m_Scene.texture->GetRawImageData();
            // With null data the length is 0, so the range is empty and equals the empty snapshot.
            EXPECT_EQ(std::vector<uint8_t>(data, data + (data ? m_Scene.texture->GetCompleteImageSize() : 0)), before);
            EXPECT_TRUE(g_Uploads.empty());
        }
        DestroyScene();
    }
}

// Edge cases that answer without raising.
TEST_F(ScriptedTextures, EdgeCasesAnswerAsTheScriptingInterfaceSays)
{
    // Like Refusal, but no exception is allowed and the result is checked even when something was
    // logged.
    struct Edge
    {
        const char* name;
        void (*prepare)(Scene&);
        std::vector<std::string> logged;
        void (*check)(Scene&, MonoObject*);
    };
    // A side of 10000 is accepted here while the refusal table has 10001 refused, so the two rows
    // together pin the limit.
    const Edge edges[] = {
        {"new(10000,1)", Nothing, {}, [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 10000); }},
        // 65536 x 65536 does not fit 32 bits: null before the texture is asked.
        {"GetPixels overflowing", Nothing, {}, [](Scene&, MonoObject* r) { EXPECT_EQ(r, nullptr); }},
        {"GetPixels 0 wide", Nothing, {}, [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 0); }},
        {"GetPixels negative", Nothing, {"Width and height must be positive"},
         [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 0); }},
        // 256 >> 7 = 2 and 64 >> 7 = 0, taken as 1: a 2x1 block of level 7.
        {"SetPixels(colors,7)",
         [](Scene& s)
         {
             ASSERT_TRUE(s.texture->InitTexture(256, 64, kTexFormatARGB32, Texture2D::kMipmapMask));
             // The whole chain is zeroed so that anything written outside level 7 can be seen.
             std::memset(s.texture->GetRawImageData(), 0, size_t(s.texture->GetCompleteImageSize()));
         },
         {},
         [](Scene& s, MonoObject*)
         {
             EXPECT_EQ(Pixel(*s.texture, 0, 0, 7), kGreenARGB);
             EXPECT_EQ(Pixel(*s.texture, 1, 0, 7), kGreenARGB);
             // Level 8 and level 6 are the neighbours of level 7 in the chain. They must stay
             // zero, or the block was written with the wrong size or offset.
             EXPECT_EQ(Pixel(*s.texture, 0, 0, 8), (Bytes{0, 0, 0, 0}));
             EXPECT_EQ(Pixel(*s.texture, 2, 0, 6), (Bytes{0, 0, 0, 0}));
         }},
        {"SetPixels null", Nothing, {"Array size must be at least width*height"},
         [](Scene& s, MonoObject*) { EXPECT_EQ(Pixel(*s.texture, 0, 0), kUntouched); }},
        // The engine's placeholder for bytes no decoder takes; the load reports it.
        {"LoadImage null", Nothing,
         {"The image is neither a JPEG nor a PNG that can be read; a placeholder is shown instead"},
         [](Scene& s, MonoObject* r)
         {
             // The call reports failure, yet the texture does not keep its 8x4 pixels: it becomes
             // the 8x8 RGB24 placeholder.
             EXPECT_FALSE(Unboxed<MonoBoolean>(r));
             EXPECT_EQ(s.texture->GetDataWidth(), 8);
             EXPECT_EQ(s.texture->GetDataHeight(), 8);
             EXPECT_EQ(s.texture->GetTextureFormat(), kTexFormatRGB24);
         }},
        // A compressed texture is uploaded as it stands: its chain is not rebuilt (which would log).
        {"Apply()",
         [](Scene& s) { ASSERT_TRUE(s.texture->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask)); },
         {},
         [](Scene&, MonoObject*)
         {
             ASSERT_EQ(g_Uploads.size(), 1u);
             EXPECT_EQ(g_Uploads[0].format, kTexFormatDXT1);
             // 8x8, 4x4, 2x2 and 1x1 make four levels, all sent in the single upload.
             EXPECT_EQ(g_Uploads[0].mipCount, 4);
         }},
        // The null and the unreadable element take no place; the readable one is packed.
        {"PackTextures with null and unreadable", Nothing, {"Texture atlas needs textures to have Readable flag set!"},
         [](Scene&, MonoObject* r)
         {
             // The result has one rectangle for each input, in input order. Skipped inputs keep an
             // empty rectangle, so an index still matches its texture.
             ASSERT_EQ(Length(r), 3);
             EXPECT_EQ(At<Rectf>(r, 0), Rectf());
             EXPECT_EQ(At<Rectf>(r, 1), Rectf());
             EXPECT_GT(At<Rectf>(r, 2).width, 0);
         }},
    };
    for (const Edge& c : edges)
    {
        SCOPED_TRACE(c.name);
        BuildScene();
        // The uploads are not cleared after this step as they are in the other tables, so a
        // preparation here must not upload when its check counts them.
        c.prepare(m_Scene);
        LogCapture log;
        MonoObject* thrown = nullptr;
        MonoObject* result = Run(c.name, NativeObjectToManaged(m_Scene.texture), &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
        std::vector<std::string> logged;
        for (const LogCapture::Entry& entry : log.Entries())
            logged.push_back(entry.message);
        EXPECT_EQ(logged, c.logged);
        if (thrown == nullptr)
            c.check(m_Scene, result);
        DestroyScene();
    }
}

// A cube map has no gates: its pixels not kept in memory, the texture logs and reads white.
TEST_F(ScriptedTextures, ACubemapWithoutPixelsLogsInsteadOfRaising)
{
    BuildScene();
    m_Scene.cubemap->SetIsReadable(false);
    // With the readable flag off and the data destroyed, no pixels are left for the script's calls
    // to use.
    m_Scene.cubemap->DestroyTexture();
    LogCapture log;
    MonoObject* thrown = nullptr;
    Run("Cubemap SetPixel", kCubemap, &thrown);
    EXPECT_EQ(thrown, nullptr);
    MonoObject* white = Run("Cubemap GetPixel", kCubemap, &thrown);
    EXPECT_EQ(thrown, nullptr);
    ExpectColor(Unboxed<ColorRGBA>(white), ColorRGBA(1, 1, 1, 1));
    const std::string message = "Texture 'cube' is not readable, the texture memory can not be accessed from scripts. "
                                "You can make the texture readable in the Texture Import Settings.";
    // One message for the refused write and one for the read, in that order. The texture is
    // destroyed by TearDown.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, message);
    EXPECT_EQ(log.Entries()[1].message, message);
}

// Whole colour arrays written and read back by a script, in each format scripts can read.
TEST_F(ScriptedTextures, PixelArraysRoundTrip)
{
    // The widths 5, 7 and 3 are not powers of two, and an RGB24 row of 3 pixels takes 9 bytes, so
    // code that rounded the row length up would mix up pixels.
    struct Shape
    {
        int width, height, format;
    };
    for (const Shape shape : {Shape{5, 3, kTexFormatARGB32}, Shape{7, 2, kTexFormatRGBA32}, Shape{3, 3, kTexFormatRGB24}})
    {
        SCOPED_TRACE(shape.format);
        // Mono takes value-type arguments by address, so each number needs a variable of its own
        // that lives through the call.
        int width = shape.width, height = shape.height, format = shape.format;
        void* args[] = {&width, &height, &format};
        EXPECT_EQ(Unboxed<int>(CallProbe("PixelArraysRoundTrip", 3, args)), 0);
    }
    // No scene was built, so any texture still alive here is one the script made and did not
    // destroy.
    EXPECT_EQ(CountTextures(), 0);
}

// Tiles.png is 4x2 (its README); the script reads the file's bottom row as row 0.
TEST_F(ScriptedTextures, LoadImageOfASmallPNGGivesItsSizeAndPixels)
{
    const std::vector<uint8_t> tiles = ReadFixture("Textures/Tiles.png");
    // Stops the test early if the fixture is missing or has been replaced, since ReadFixture
    // itself reports nothing.
    ASSERT_EQ(tiles.size(), 92u);
    // The script fills this array in place, so it is read only after the call has returned.
    MonoArray* size = mono_array_new(mono_domain_get(), mono_get_int32_class(), 4);
    void* args[] = {ManagedBytes(tiles), size};
    MonoObject* pixels = CallProbe("LoadedPixels", 2, args);
    const int* answered = GetManagedArrayData<int>(size);
    EXPECT_EQ(answered[0], 4);
    EXPECT_EQ(answered[1], 2);
    EXPECT_EQ(answered[2], kTexFormatARGB32);
    EXPECT_EQ(answered[3], 1);
    ASSERT_EQ(Length(pixels), 8);
    // The first four colours are row 0, the bottom row of the file, and the last four the row
    // above it. One is fully transparent and one has alpha 128, so alpha is covered as well.
    const ColorRGBA expected[8] = {C255(10, 20, 30, 255), C255(40, 50, 60, 255), C255(70, 80, 90, 255),
                                   C255(0, 0, 0, 0),      C255(255, 0, 0, 255),  C255(0, 255, 0, 255),
                                   C255(0, 0, 255, 255),  C255(255, 255, 255, 128)};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        ExpectColor(At<ColorRGBA>(pixels, i), expected[i]);
    }
}

// The script's ramp (i / 255, 2i / 255, (255 - i) / 255, (100 + i) / 255) encoded as PNG:
// colour type 6 with alpha, 2 without; decoded by the script again it is the same ramp.
TEST_F(ScriptedTextures, EncodeToPNGDecodesBackToTheSamePixels)
{
    for (int format : {int(kTexFormatARGB32), int(kTexFormatRGB24)})
    {
        SCOPED_TRACE(format);
        MonoArray* decoded = mono_array_new(mono_domain_get(), GetMonoManager().GetCommonClasses().color, 6);
        // The format is a value type and goes by address, while the array is a reference and is
        // passed as the pointer itself. The script writes the decoded colours into it.
        void* args[] = {&format, decoded};
        MonoObject* png = CallProbe("EncodedRamp", 2, args);
        // Byte 25 is read below, so the array has to reach past it.
        ASSERT_GT(Length(png), 26);
        const uint8_t* bytes = GetManagedArrayData<uint8_t>(reinterpret_cast<MonoArray*>(png));
        const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_EQ(std::memcmp(bytes, signature, 8), 0);
        // The colour type follows the 8-byte signature, 4 bytes of chunk length, 4 of chunk type,
        // 4 of width, 4 of height and 1 of bit depth: 8 + 4 + 4 + 4 + 4 + 1 = 25.
        EXPECT_EQ(bytes[25], format == kTexFormatARGB32 ? 6 : 2);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            // RGB24 stores no alpha, so those pixels come back opaque. For i = 5 in ARGB32 the
            // expected pixel is (5, 10, 250, 105).
            const int alpha = format == kTexFormatARGB32 ? 100 + i : 255;
            ExpectColor(GetManagedArrayData<ColorRGBA>(decoded)[i], C255(i, 2 * i, 255 - i, alpha));
        }
    }
}
