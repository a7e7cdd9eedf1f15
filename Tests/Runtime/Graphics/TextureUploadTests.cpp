/*
 * Checks what texture uploads and pixel reads hand to OpenGL ES, without a real driver. The
 * fixture copies the recording function table, swaps in two hooks for glTexImage2D and
 * glReadPixels, and installs the copy, so that the code under test runs through the hooks and then
 * on into the recorder. The upload hook appends to a shared image list, and tests compare that
 * list, the recorder's calls and the captured log. The graphics caps are shared between tests, so
 * a test that changes a cap sets it back before it ends.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadGLES.h"
#include "Common/LinkedClasses.h"

#include "../GfxDevice/RecordingGLES.h"
#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Uploads and reads through a recording GL table. The level bytes each glTexImage2D call
// hands the GL are kept, since the scratch areas are gone once the upload returns.
namespace
{
// One glTexImage2D call as the hook saw it. The texels are an owned copy, so tests can still read
// them after the upload has returned.
struct Image
{
    int level, internalFormat, width, height, format, type;
    std::vector<uint8_t> bytes;
};
// Filled in call order by KeepTexImage and emptied in SetUp, so an index into it is the position
// of the call within the test.
std::vector<Image> gImages;
// The table that was installed before the hooks. Both hooks call through it, so SetUp has to set
// it before installing its own table, and TearDown puts it back.
const GLESFunctions* gRecording = nullptr;
// What glReadPixels delivers: RGBA32 texel i is (i, 2i, 3i, 200).
int gReadCalls = 0;

int BytesPerTexel(int format, int type)
{
    // The packed 16-bit types must be tested before the format: GL_RGBA with 4_4_4_4 takes 2 bytes
    // a texel, while the format alone would give 4.
    if (type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_6_5)
        return 2;
    // Here each channel takes one byte. Any format besides RGBA and RGB counts as a single
    // channel, which fits alpha-only textures.
    return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
}

// Copies width * height texels in one run, so it relies on rows without padding and on pixels not
// being null. A 2 x 2 RGBA level of bytes gives 16 bytes.
void GL_APIENTRY KeepTexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                              GLint border, GLenum format, GLenum type, const void* pixels)
{
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    gImages.push_back({level, internalFormat, width, height, int(format), int(type),
                       std::vector<uint8_t>(p, p + size_t(width) * height * BytesPerTexel(format, type))});
    // Passes the call on, so that the recorder's own log also holds it.
    gRecording->texImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void GL_APIENTRY FillReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                void* pixels)
{
    // Writes four bytes a texel whatever format is asked for, so the caller's buffer must hold
    // width * height * 4 bytes. Texel indices run row by row over the rectangle read, not over the
    // image it ends up in.
    ++gReadCalls;
    uint8_t* p = static_cast<uint8_t*>(pixels);
    for (int i = 0; i < width * height; ++i)
    {
        p[i * 4] = uint8_t(i), p[i * 4 + 1] = uint8_t(2 * i), p[i * 4 + 2] = uint8_t(3 * i), p[i * 4 + 3] = 200;
    }
    gRecording->readPixels(x, y, width, height, format, type, pixels);
}

class TextureUpload : public ::testing::Test
{
protected:
    // The order matters: the classes are registered before any object is created, the GL limits
    // are set before InitGraphicsCaps runs, and the hooks go in after the device exists.
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        gl.integers[GL_MAX_TEXTURE_SIZE] = 2048;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        gRecording = &GetGLESFunctions();
        // A whole copy keeps the other entries pointing at the recorder; just the two entries
        // below are replaced.
        table = *gRecording;
        table.texImage2D = &KeepTexImage;
        table.readPixels = &FillReadPixels;
        InstallGLESFunctions(&table);
        gImages.clear();
        gReadCalls = 0;
        // Comes last, so that calls recorded during the set-up do not count in a test that expects
        // an exact number of calls.
        gl.Clear();
    }
    // Undoes SetUp from the inside out: the textures are destroyed while a device and a GL table
    // are still installed, and the global device pointer is cleared before the device itself is
    // deleted.
    void TearDown() override
    {
        for (Object* o : made)
            DestroySingleObject(o);
        InstallGLESFunctions(gRecording);
        SetGfxDevice(nullptr);
        device.reset();
        Texture::SetMasterTextureLimit(0);
    }
    // Creates the texture through the class registry, which SetUp must have filled, and lists it
    // for TearDown. A failed InitTexture marks the test as failed but still returns the object.
    Texture2D* Make(int width, int height, TextureFormat format, bool mips)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        made.push_back(t);
        EXPECT_TRUE(t->InitTexture(width, height, format, mips ? Texture2D::kMipmapMask : 0));
        return t;
    }
    // Describes an upload of mips levels packed one after another in data. The description refers
    // to data by pointer, so the caller keeps the bytes alive during the upload. limit is the
    // number of top levels to leave out.
    Texture2DUpload Upload(const uint8_t* data, int width, int height, TextureFormat format, int mips, int limit = 0)
    {
        return Texture2DUpload{7, 2, data, width, height, format, mips, true, limit, 0};
    }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    GLESFunctions table = {};
    // Objects the test has to destroy itself; TearDown walks this list.
    std::vector<Object*> made;
};

TEST_F(TextureUpload, UploadFormats)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsTextureFormat[kTexFormatDXT1] = true;  // as if the driver named S3TC
    // One row: the format asked for, the format expected to go up, whether it must be decoded, and
    // the exact console text.
    struct Case
    {
        TextureFormat format, upload;
        bool decompress;
        const char* console;
    };
    // DXT1 the device takes goes up as it is stored; DXT5 it does not take is decoded.
    {
        LogCapture log(true);
        bool compressedUpload = false, decompress = true;
        EXPECT_EQ(GetUploadFormat(kTexFormatDXT1, &compressedUpload, &decompress), kTexFormatDXT1);
        EXPECT_TRUE(compressedUpload);
        EXPECT_FALSE(decompress);
        EXPECT_EQ(log.Console(), "");
    }
    caps.supportsTextureFormat[kTexFormatDXT1] = false;
    // ETC has no GL entry of its own: decoded even where the driver names the extension.
    caps.supportsTextureFormat[kTexFormatETC_RGB4] = true;
    // Three groups: formats that go up as they are, formats converted to a plain layout without a
    // word, and compressed formats that are decoded to RGBA32 with a warning naming their family.
    const Case cases[] = {
        {kTexFormatRGBA32, kTexFormatRGBA32, false, ""},
        {kTexFormatRGB565, kTexFormatRGB565, false, ""},
        {kTexFormatARGB4444, kTexFormatARGB4444, false, ""},
        {kTexFormatARGB32, kTexFormatRGBA32, false, ""},
        {kTexFormatARGBFloat, kTexFormatRGBA32, false, ""},
        {kTexFormatRGB24Variant, kTexFormatRGB24, false, ""},
        {kTexFormatAlpha16, kTexFormatAlpha8, false, ""},
        {kTexFormatDXT1, kTexFormatRGBA32, true, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {kTexFormatDXT5, kTexFormatRGBA32, true, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, true,
         "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC_RGB4, kTexFormatRGBA32, true, "WARNING: ETC texture format is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        LogCapture log(true);
        // Both flags start as the opposite of what is expected, so a function that leaves one of
        // them unwritten fails the check.
        bool compressedUpload = true, decompress = !c.decompress;
        EXPECT_EQ(GetUploadFormat(c.format, &compressedUpload, &decompress), c.upload) << c.format;
        EXPECT_FALSE(compressedUpload) << c.format;
        EXPECT_EQ(decompress, c.decompress) << c.format;
        EXPECT_EQ(log.Console(), c.console) << c.format;
    }
    caps.supportsTextureFormat[kTexFormatETC_RGB4] = false;
}

// A compressed chain the device takes goes up level by level as its stored blocks, never
// through the decoder: 8 x 8 DXT1 is 32 bytes (2 x 2 blocks), then one 8-byte block a level.
TEST_F(TextureUpload, ACompressedChainTheDeviceTakesGoesUpAsItsBlocks)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsTextureFormat[kTexFormatDXT1] = true;
    // 32 + 8 + 8 + 8 bytes for the levels 8 x 8, 4 x 4, 2 x 2 and 1 x 1.
    std::vector<uint8_t> chain(56);
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = uint8_t(i * 7 + 1);
    LogCapture log(true);
    UploadTexture2DGLES(Upload(chain.data(), 8, 8, kTexFormatDXT1, 4));
    // Set back before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // leave the changed cap behind.
    caps.supportsTextureFormat[kTexFormatDXT1] = false;
    EXPECT_TRUE(gImages.empty()) << "nothing decoded";
    EXPECT_EQ(log.Console(), "");
    const std::vector<RecordingGLES::Call> levels = gl.Named("compressedTexImage2D");
    ASSERT_EQ(levels.size(), 4u);
    // Width, height, byte size and offset into the chain. The 2 x 2 and 1 x 1 levels still fill a
    // whole block, so the offsets go 0, 32, 40, 48.
    const int sizes[][4] = {{8, 8, 32, 0}, {4, 4, 8, 32}, {2, 2, 8, 40}, {1, 1, 8, 48}};
    for (int i = 0; i < 4; ++i)
    {
        const RecordingGLES::Call& level = levels[size_t(i)];
        EXPECT_EQ(level.args, (std::vector<double>{GL_TEXTURE_2D, double(i), 0x83F0, double(sizes[i][0]),
                                                   double(sizes[i][1]), 0, double(sizes[i][2]), 0}))
            << "level " << i;
        ASSERT_EQ(level.pointers.size(), 1u);
        // Comparing addresses rather than bytes shows that the caller's own memory is handed to
        // GL, with no copy in between.
        EXPECT_EQ(level.pointers[0], chain.data() + sizes[i][3]) << "level " << i;
    }
}

TEST_F(TextureUpload, NonPowerOfTwoTextureGoesUpAsTwoChainsOfEightLevels)
{
    // 100 x 60 grows to the next powers of two, 128 x 64. Halving 128 down to 1 gives 8 levels,
    // and two such chains make the 16 images expected below.
    Texture2D* t = Make(100, 60, kTexFormatARGB32, true);
    t->UploadTexture(false);
    ASSERT_EQ(gImages.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(gImages[i].level, i % 8);
        EXPECT_EQ(gImages[i].width, std::max(128 >> (i % 8), 1));
        // The height reaches 1 at level 6, and 64 >> 7 is 0, so the last level needs the lower
        // bound of 1.
        EXPECT_EQ(gImages[i].height, std::max(64 >> (i % 8), 1));
        EXPECT_EQ(gImages[i].internalFormat, GL_RGBA);  // ARGB32 converted to RGBA32
        EXPECT_EQ(gImages[i].type, GL_UNSIGNED_BYTE);
    }
    const std::vector<RecordingGLES::Call> binds = gl.Named("bindTexture");
    ASSERT_GE(binds.size(), 2u);
    EXPECT_EQ(t->GetTextureID(), t->GetUnscaledTextureID());
}

// The source nibbles are A, R, G, B from the top, while GL wants R, G, B, A. Moving each colour up
// one nibble and alpha to the bottom turns 0xF00F into 0x00FF.
TEST_F(TextureUpload, ARGB4444MovesAlphaToTheLowNibble)
{
    const uint16_t pixel = 0xF00F;  // alpha 15, blue 15
    Texture2DUpload u = Upload(reinterpret_cast<const uint8_t*>(&pixel), 1, 1, kTexFormatARGB4444, 1);
    UploadTexture2DGLES(u);
    ASSERT_EQ(gImages.size(), 1u);
    EXPECT_EQ(gImages[0].type, GL_UNSIGNED_SHORT_4_4_4_4);
    uint16_t sent;
    // Copied out with memcpy because a byte vector's storage should not be read through a uint16_t
    // pointer.
    std::memcpy(&sent, gImages[0].bytes.data(), 2);
    EXPECT_EQ(sent, 0x00FF);

    // RGB565 goes up unchanged.
    const uint16_t rgb = 0xF81F;
    UploadTexture2DGLES(Upload(reinterpret_cast<const uint8_t*>(&rgb), 1, 1, kTexFormatRGB565, 1));
    ASSERT_EQ(gImages.size(), 2u);
    EXPECT_EQ(gImages[1].type, GL_UNSIGNED_SHORT_5_6_5);
    std::memcpy(&sent, gImages[1].bytes.data(), 2);
    EXPECT_EQ(sent, 0xF81F);
}

TEST_F(TextureUpload, MasterTextureLimitAndTheMaxLevel)
{
    GetGraphicsCaps().hasMipMaxLevel = true;
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(256, 256, kTexFormatRGBA32)));
    // The chain has 9 levels and a limit of 2 leaves out 256 and 128, so 7 levels remain, starting
    // at 64. They are numbered from GL level 0 again.
    UploadTexture2DGLES(Upload(chain.data(), 256, 256, kTexFormatRGBA32, 9, 2));
    ASSERT_EQ(gImages.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(gImages[i].level, i);
        EXPECT_EQ(gImages[i].width, 64 >> i);
    }
    // The highest GL level that exists is 6 (not 8, which would leave the texture incomplete).
    EXPECT_EQ(gl.Count("texParameteri"), 1u);
    EXPECT_EQ(gl.Named("texParameteri")[0].args, (std::vector<double>{GL_TEXTURE_2D, 0x813D, 6}));

    gImages.clear();
    // A limit beyond the chain's length is held at the last level: the 1 x 1 image still goes up,
    // as level 0, so the texture is not left empty.
    UploadTexture2DGLES(Upload(chain.data(), 256, 256, kTexFormatRGBA32, 9, 20));
    ASSERT_EQ(gImages.size(), 1u);
    EXPECT_EQ(gImages[0].level, 0);
    EXPECT_EQ(gImages[0].width, 1);
    GetGraphicsCaps().hasMipMaxLevel = false;
}

TEST_F(TextureUpload, LevelsTooLargeForTheDeviceShiftTheChain)
{
    GetGraphicsCaps().maxTextureSize = 64;
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(256, 128, kTexFormatRGB24)));
    // No limit is passed here; the device's maximum of 64 alone drops the first two of the 9
    // levels.
    UploadTexture2DGLES(Upload(chain.data(), 256, 128, kTexFormatRGB24, 9));
    // 256x128 and 128x64 do not fit: 64x32 becomes GL level 0, so the texture has a level 0.
    ASSERT_EQ(gImages.size(), 7u);
    EXPECT_EQ(gImages[0].level, 0);
    EXPECT_EQ(gImages[0].width, 64);
    EXPECT_EQ(gImages[0].height, 32);
    EXPECT_EQ(gImages[6].width, 1);
    GetGraphicsCaps().maxTextureSize = 2048;
}

TEST_F(TextureUpload, CompressedLevelsAreDecodedIntoTightRows)
{
    // DXT1 4x4 chain: red 4x4, green 2x2, blue 1x1 blocks (solid end points, indices 0).
    const uint16_t colors[3] = {0xF800, 0x07E0, 0x001F};
    // The zero fill also provides the index bytes of each 8-byte block: index 0 picks the first
    // end point for every texel.
    uint8_t chain[24] = {};
    for (int i = 0; i < 3; ++i)
    {
        // Both end points get the same colour, low byte first. 0xF800 is stored as 00 F8 and
        // decodes to full red.
        chain[i * 8] = chain[i * 8 + 2] = uint8_t(colors[i]);
        chain[i * 8 + 1] = chain[i * 8 + 3] = uint8_t(colors[i] >> 8);
    }
    LogCapture log(true);
    UploadTexture2DGLES(Upload(chain, 4, 4, kTexFormatDXT1, 3));
    ASSERT_EQ(gImages.size(), 3u);
    const uint8_t expected[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int level = 0; level < 3; ++level)
    {
        const Image& image = gImages[level];
        EXPECT_EQ(image.internalFormat, GL_RGBA);
        ASSERT_EQ(image.bytes.size(), size_t(image.width) * image.height * 4);
        for (size_t i = 0; i < image.bytes.size(); ++i)
            EXPECT_EQ(image.bytes[i], expected[level][i % 4]) << "level " << level << " byte " << i;
    }
    // Three levels were decoded, yet the warning appears once for the upload.
    EXPECT_EQ(log.Console(), "WARNING: DXT texture format is not supported, decompressing texture\n");
}

TEST_F(TextureUpload, RefusedUploads)
{
    uint8_t pixel[4] = {};
    {
        LogCapture log;
        Texture2DUpload u = Upload(pixel, 1, 1, kTexFormatRGBA32, 1);
        // A single field is changed in an otherwise valid description, so the refusal can come
        // from nothing else.
        u.dimension = 3;
        UploadTexture2DGLES(u);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Incorrect texture dimension! (dimension = 3)");
    }
    EXPECT_EQ(gImages.size(), 0u);
}

TEST_F(TextureUpload, ReadPixelsIntoImages)
{
    // RGBA32 whose rows are as wide as the rectangle: straight into the image.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0xEE);
    ImageReference image(4, 4, 16, kTexFormatRGBA32, rgba.data());
    ASSERT_TRUE(ReadPixelsToImage(image, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(rgba[5 * 4 + 1], 10);  // texel 5: (5, 10, 15, 200)

    // A 2x2 rectangle at (1, 1) of the 4x4 image: every row lands in its own place.
    std::fill(rgba.begin(), rgba.end(), 0xEE);
    ASSERT_TRUE(ReadPixelsToImage(image, 0, 0, 2, 2, 1, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = &rgba[(y * 4 + x) * 4];
            if (x >= 1 && x < 3 && y >= 1 && y < 3)
            {
                // The index within the 2 x 2 rectangle, which is what the read hook counts by.
                // Image texel (2, 1) has index 1 and so a third channel of 3.
                const int i = (y - 1) * 2 + (x - 1);
                EXPECT_EQ(p[0], i) << x << "," << y;
                EXPECT_EQ(p[2], 3 * i) << x << "," << y;
            }
            else
                EXPECT_EQ(p[0], 0xEE) << x << "," << y;
        }

    // ARGB32 goes through RGBA32 and arrives with alpha first.
    std::vector<uint8_t> argb(4 * 4 * 4, 0);
    ImageReference argbImage(4, 4, 16, kTexFormatARGB32, argb.data());
    ASSERT_TRUE(ReadPixelsToImage(argbImage, 0, 0, 4, 4, 0, 0));
    // Texel 5 is read as (5, 10, 15, 200), and alpha moves to the front: 200, 5, 10, 15.
    EXPECT_EQ(argb[5 * 4], 200);
    EXPECT_EQ(argb[5 * 4 + 1], 5);
    EXPECT_EQ(argb[5 * 4 + 2], 10);

    // Formats it cannot read into, and rectangles that leave the image.
    std::vector<uint8_t> other(64);
    EXPECT_FALSE(ReadPixelsToImage(ImageReference(4, 4, 8, kTexFormatRGB565, other.data()), 0, 0, 4, 4, 0, 0));
    // Starts after the refused RGB565 read, so the count covers the rectangle error alone.
    LogCapture log;
    // Column 1 plus a width of 4 ends at 5, one past the image's 4 columns.
    EXPECT_FALSE(ReadPixelsToImage(image, 0, 0, 4, 4, 1, 0));
    EXPECT_EQ(log.Count(), 1u);
}
}
