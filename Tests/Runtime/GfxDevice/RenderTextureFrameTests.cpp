#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "ReferenceImage.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Common/LinkedClasses.h"

#include <gtest/gtest.h>

#include <memory>

// A render texture drawn into on Mesa through the shared framebuffer object, then sampled
// onto the screen; the frame is compared with a reference made once and checked by eye.
namespace
{
const int kScreen = 64;

void ScreenViewport(int out[4])
{
    out[0] = out[1] = 0;
    out[2] = out[3] = kScreen;
}

class RenderTextureFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.IsReady()) << context.Error();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        SetScreenViewportFunction(&ScreenViewport);
        Matrix4x4f projection;
        projection.SetOrtho(-1, 1, -1, 1, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
        const Matrix4x4f identity{Matrix4x4f::IdentityTag()};
        device->SetViewMatrix(identity.GetPtr());
        GfxDepthState depth;
        depth.depthFunc = kFuncDisabled;
        device->SetDepthState(device->CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        DestroySingleObject(texture);
        SetScreenViewportFunction(nullptr);
        SetGfxDevice(nullptr);
    }

    // A quad from (x0, y0) to (x1, y1) in clip space, texture coordinates 0..1 over it.
    void Quad(float x0, float y0, float x1, float y1)
    {
        device->ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners)
        {
            device->ImmediateTexCoordAll(c[0], c[1]);
            device->ImmediateVertex(c[0] ? x1 : x0, c[1] ? y1 : y0, -5.0f);
        }
        device->ImmediateEnd();
    }
    const uint8_t* Pixel(const RGBAImage& image, int x, int yFromTop)
    {
        return &image.pixels[(size_t(yFromTop) * image.width + x) * 4];
    }

    MesaContext context{kScreen, kScreen};
    std::unique_ptr<GfxDevice> device;
    RenderTexture* texture = nullptr;
};

TEST_F(RenderTextureFrame, DrawnIntoThenSampledOntoTheScreen)
{
    texture = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    texture->SetWidth(32);
    texture->SetHeight(32);
    texture->SetFilterMode(0);
    texture->Awake(0);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    ASSERT_EQ(GetGLESFunctions().checkFramebufferStatus(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));

    // Into the texture: red, with a green left half.
    device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0f);
    const float red[4] = {1, 0, 0, 1};
    device->Clear(kGfxClearAll, red, 1.0f, 0);
    const float green[4] = {0, 1, 0, 1};
    device->SetColor(green);
    device->DisableTextureUnit(0);
    Quad(-1, -1, 0, 1);

    // Onto the screen: black, with the texture over its upper right quarter.
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    device->SetTexture(0, unsigned(texture->GetTextureID()));
    const float white[4] = {1, 1, 1, 1};
    device->SetColor(white);
    Quad(0, 0, 1, 1);

    const RGBAImage frame = ReadFramebuffer(kScreen, kScreen);
    // Rows top first: the quarter's left half is the texture's green, its right half red,
    // and outside it the screen stays black.
    const uint8_t* left = Pixel(frame, 40, 16);
    const uint8_t* right = Pixel(frame, 56, 16);
    const uint8_t* outside = Pixel(frame, 16, 48);
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(left[1], 255);
    EXPECT_EQ(right[0], 255);
    EXPECT_EQ(right[1], 0);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[1], 0);
    EXPECT_EQ(CompareWithReference("render_texture_quad", frame, 0), "");
}

TEST_F(RenderTextureFrame, GrabbedScreenPixelsReachTheTexture)
{
    device->SetViewport(0, 0, kScreen, kScreen);
    const float blue[4] = {0, 0, 1, 1};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);
    texture = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->SetDepthFormat(0);
    texture->Awake(0);
    texture->GrabPixels(8, 8, 16, 16);
    // Drawn into, the texture shows what was copied.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    const RGBAImage grabbed = ReadFramebuffer(16, 16);
    EXPECT_EQ(grabbed.pixels[0], 0);
    EXPECT_EQ(grabbed.pixels[2], 255);
    EXPECT_EQ(grabbed.pixels[(15 * 16 + 15) * 4 + 2], 255);
}
}
