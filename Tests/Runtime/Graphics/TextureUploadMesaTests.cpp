/*
 * Sends small textures through a real GfxDevice into a Mesa context and compares the pixels that
 * arrive with known values. The fixture brings up the classes, capabilities and device on top of
 * the context, Make fills a one-level texture with given bytes, and ReadBack fetches the result as
 * RGBA. The tests look at the GL error state after uploading and before ReadBack issues calls of
 * its own.
 */
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"

#include "../GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"

#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// Textures uploaded to Mesa's OpenGL ES, which has none of the compressed formats, and
// read back by attaching level 0 to a framebuffer: what the GL holds is what the software
// decoders and converters made.
namespace
{
// Owns the context, the device and the textures. The global device pointer only borrows from it,
// so it has to be cleared before the device goes.
class TextureUploadMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here ends SetUp and skips the test body, so nothing below runs without a
        // context.
        ASSERT_TRUE(mesa.IsReady()) << mesa.Error();
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        // The capabilities are filled in before the device is created, and with the context
        // already up.
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        // Textures go while the device they were uploaded through is still installed. Clearing the
        // global pointer before the reset means it never refers to a freed device.
        for (Object* o : made)
            DestroySingleObject(o);
        SetGfxDevice(nullptr);
        device.reset();
    }
    // Copies as many bytes as the texture's own size says, so the array has to hold at least that:
    // 16 for an 8x4 ETC or 4x4 DXT5 level.
    Texture2D* Make(int width, int height, TextureFormat format, const uint8_t* bytes)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        made.push_back(t);
        EXPECT_TRUE(t->InitTexture(width, height, format, 0));
        std::memcpy(t->GetRawImageData(), bytes, size_t(t->GetCompleteImageSize()));
        return t;
    }
    // Level 0 of the texture as RGBA bytes.
    std::vector<uint8_t> ReadBack(int name, int width, int height)
    {
        const GLESFunctions& gl = GetGLESFunctions();
        GLuint framebuffer = 0;
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, GLuint(name), 0);
        EXPECT_EQ(gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
        // Filled with 0xCD beforehand, so a read that writes nothing does not look like black
        // pixels.
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0xCD);
        // Rows follow each other without padding, so texel (x, y) starts at (y * width + x) * 4.
        gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Binds the context's own framebuffer again before the temporary one is deleted, leaving
        // the binding ready for what follows.
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, mesa.Framebuffer());
        gl.deleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // Members are destroyed in reverse order, so being declared first makes the context the last
    // to go.
    MesaContext mesa;
    std::unique_ptr<GfxDevice> device;
    std::vector<Object*> made;
};

TEST_F(TextureUploadMesa, CompressedTexturesArriveDecoded)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Makes sure the context really lacks a compressed format; with support the software decoding
    // would not be what is tested.
    ASSERT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGB4]);

    // 8x4 ETC1 of two blocks: the first texels of the hand-decoded level of the ETC tests.
    const uint8_t etc[16] = {0xF0, 0x84, 0x2C, 0x1C, 0x01, 0x0C, 0x11, 0x0A,
                             0xA4, 0x53, 0x01, 0x57, 0x28, 0x01, 0x08, 0x41};
    // 4x4 DXT5: opaque alpha over solid green.
    const uint8_t dxt5[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    LogCapture log(true);
    Texture2D* etcTexture = Make(8, 4, kTexFormatETC_RGB4, etc);
    etcTexture->UploadTexture(false);
    Texture2D* dxtTexture = Make(4, 4, kTexFormatDXT5, dxt5);
    dxtTexture->UploadTexture(false);
    // One check covers both uploads, since GL keeps an error until it is asked for.
    EXPECT_EQ(GetGLESFunctions().getError(), GLenum(GL_NO_ERROR));
    EXPECT_NE(log.Console().find("WARNING: ETC texture format is not supported, decompressing texture\n"),
              std::string::npos);

    const std::vector<uint8_t> e = ReadBack(etcTexture->GetTextureID(), 8, 4);
    // Texel 0 lies in the first block, texel 7 at the end of row 0 in the second, and texel 3 * 8
    // + 7 = 31 is the last. Together they show both blocks in place and the rows in order. ETC1
    // has no alpha, so 255 is expected.
    const uint8_t first[4] = {255, 138, 36, 255}, lastOfRow0[4] = {174, 91, 9, 255}, corner[4] = {156, 131, 32, 255};
    EXPECT_EQ(std::memcmp(&e[0], first, 4), 0);
    EXPECT_EQ(std::memcmp(&e[7 * 4], lastOfRow0, 4), 0);
    EXPECT_EQ(std::memcmp(&e[(3 * 8 + 7) * 4], corner, 4), 0);

    const std::vector<uint8_t> d = ReadBack(dxtTexture->GetTextureID(), 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(d[i * 4], 0);
        EXPECT_EQ(d[i * 4 + 1], 255);
        EXPECT_EQ(d[i * 4 + 3], 255);
    }
}

TEST_F(TextureUploadMesa, ConvertedFormatsArriveAsRGBA)
{
    // ARGB32 goes up as RGBA32; ARGB4444 0xF00F (opaque blue) with its alpha moved.
    const uint8_t argb[4 * 4] = {0x80, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60,
                                 0x01, 0x02, 0x03, 0x04, 0x7F, 0xAA, 0xBB, 0xCC};
    Texture2D* a = Make(2, 2, kTexFormatARGB32, argb);
    a->UploadTexture(false);
    const std::vector<uint8_t> got = ReadBack(a->GetTextureID(), 2, 2);
    // Each source texel moves its first byte to the end: 80 10 20 30 becomes 10 20 30 80. The four
    // alphas differ, so swapped texels would show too.
    const uint8_t expected[16] = {0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0xFF,
                                  0x02, 0x03, 0x04, 0x01, 0xAA, 0xBB, 0xCC, 0x7F};
    EXPECT_EQ(std::memcmp(got.data(), expected, 16), 0);

    // The digits of 0xF00F are alpha F, red 0, green 0, blue F. With alpha moved to the end they
    // read 0x00FF, and a 4-bit F comes back as 255.
    const uint16_t blue[4] = {0xF00F, 0xF00F, 0xF00F, 0xF00F};
    Texture2D* b = Make(2, 2, kTexFormatARGB4444, reinterpret_cast<const uint8_t*>(blue));
    b->UploadTexture(false);
    EXPECT_EQ(GetGLESFunctions().getError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> bb = ReadBack(b->GetTextureID(), 2, 2);
    EXPECT_EQ(bb[0], 0);
    EXPECT_EQ(bb[2], 255);
    EXPECT_EQ(bb[3], 255);
}
}
