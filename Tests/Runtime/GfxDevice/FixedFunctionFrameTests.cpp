#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "ReferenceImage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

#include <memory>

// Frames drawn by the fixed-function device on Mesa, compared with reference PNGs that were
// made once by this code and checked by eye (Tests/Fixtures/GfxDevice/README.md names the
// Mesa version). Where a frame's colour follows from the lighting or fog equations, the
// centre pixel is also checked against a hand computation.
namespace
{
const int kSize = 64;

class FixedFunctionFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.IsReady()) << context.Error();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        device->SetViewport(0, 0, kSize, kSize);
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
        device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0f);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
    }

    // A quad facing the viewer at depth z, with texture coordinates 0..1.
    void Quad(float half, float z)
    {
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateNormal(0, 0, 1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            device->ImmediateTexCoordAll(c[0] > 0 ? 1.0f : 0.0f, c[1] > 0 ? 1.0f : 0.0f);
            device->ImmediateVertex(c[0] * half, c[1] * half, z);
        }
        device->ImmediateEnd();
    }

    // Pixel (x, row) of the frame, rows from the top, against a colour worked out by hand:
    // its centre is at ((x + 0.5) / 32 - 1, 1 - (row + 0.5) / 32) in the orthographic view.
    void ExpectPixel(const RGBAImage& image, int x, int row, int r, int g, int b)
    {
        const uint8_t* p = &image.pixels[(size_t(row) * kSize + x) * 4];
        EXPECT_NEAR(p[0], r, 1) << "pixel " << x << ", " << row;
        EXPECT_NEAR(p[1], g, 1) << "pixel " << x << ", " << row;
        EXPECT_NEAR(p[2], b, 1) << "pixel " << x << ", " << row;
    }

    void ExpectCentre(const RGBAImage& image, int r, int g, int b, int tolerance)
    {
        const uint8_t* p = &image.pixels[(size_t(kSize / 2) * kSize + kSize / 2) * 4];
        EXPECT_NEAR(p[0], r, tolerance);
        EXPECT_NEAR(p[1], g, tolerance);
        EXPECT_NEAR(p[2], b, tolerance);
    }

    MesaContext context{kSize, kSize};
    std::unique_ptr<GfxDevice> device;
};

TEST_F(FixedFunctionFrame, LitQuad)
{
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    const float diffuse[4] = {1.0f, 0.5f, 0.25f, 1};
    const float none[4] = {0, 0, 0, 1};
    const float sceneAmbient[4] = {0.1f, 0.1f, 0.1f, 1};
    device->SetLighting(true, kColorMatDisabled);
    device->SetMaterial(ambient, diffuse, none, none, 0.0f);
    device->SetAmbient(sceneAmbient);
    // Travelling along (0.6, 0, -0.8): N.L = 0.8 on a quad facing +z.
    const GfxVertexLight light = {{0.6f, 0.0f, -0.8f, 0.0f}, {0, 0, 1, 0}, {1, 1, 1, 1}, 0.0f, 0.0f, -1.0f};
    device->SetLight(0, light);
    device->DisableLights(1);
    Quad(0.75f, -5.0f);
    const RGBAImage frame = ReadFramebuffer(kSize, kSize);
    // 0.1 x 0.2 + 0.8 x diffuse: (0.82, 0.42, 0.22) x 255 = (209, 107, 56).
    ExpectCentre(frame, 209, 107, 56, 2);
    EXPECT_EQ(CompareWithReference("lit_quad", frame, 2), "");
}

TEST_F(FixedFunctionFrame, TexturedQuad)
{
    const unsigned name = unsigned(device->CreateTextureID());
    device->SetTextureParams(name, 2, kTexFilterNearest, kTexWrapClamp, 1, false);
    // Rows bottom first: red, green / blue, white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GetGLESFunctions().texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    const float white[4] = {1, 1, 1, 1};
    device->SetColor(white);
    Quad(0.5f, -5.0f);
    const RGBAImage frame = ReadFramebuffer(kSize, kSize);
    // Top row first: the quad's upper left quarter is the texture's blue.
    const uint8_t* upperLeft = &frame.pixels[(size_t(24) * kSize + 24) * 4];
    EXPECT_EQ(upperLeft[2], 255);
    EXPECT_EQ(upperLeft[0], 0);
    EXPECT_EQ(CompareWithReference("textured_quad", frame, 0), "");
    device->DeleteTexture(name);
}

TEST_F(FixedFunctionFrame, FoggedQuad)
{
    const GfxFogParams fog = {kFogLinear, {0, 0, 1, 1}, 0.0f, 10.0f, 1.0f};
    device->SetFog(fog);
    const float red[4] = {1, 0, 0, 1};
    device->SetColor(red);
    Quad(0.75f, -5.0f);
    const RGBAImage frame = ReadFramebuffer(kSize, kSize);
    // Linear fog at eye distance 5 of 0..10: half red, half the blue fog colour.
    ExpectCentre(frame, 128, 0, 128, 2);
    EXPECT_EQ(CompareWithReference("fogged_quad", frame, 2), "");
}

// A mesh-like buffer of two sub-meshes, each a quad of its own colour, drawn sub-mesh by
// sub-mesh from a GL buffer object; a third, out-of-range index draws the last again.
TEST_F(FixedFunctionFrame, MeshBufferDrawnBySubMesh)
{
    SetGfxDevice(device.get());
    const float positions[] = {-0.9f, -0.9f, -1, -0.1f, -0.9f, -1, -0.1f, -0.1f, -1, -0.9f, -0.1f, -1,
                               0.1f,  0.1f,  -1, 0.9f,  0.1f,  -1, 0.9f,  0.9f,  -1, 0.1f,  0.9f,  -1};
    const uint8_t colors[] = {255, 0,   0,   255, 255, 0,   0,   255, 255, 0,   0,   255, 255, 0,   0,   255,
                              0,   128, 255, 255, 0,   128, 255, 255, 0,   128, 255, 255, 0,   128, 255, 255};
    uint16_t indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    VBOData data;
    data.channels[kVertexChannelPosition] = const_cast<float*>(positions);
    data.channels[kVertexChannelColor] = const_cast<uint8_t*>(colors);
    data.vertexCount = 8;
    data.indices = indices;
    data.indexCount = 12;
    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    VertexChannelBindings bindings;
    bindings.Bind(kSourcePosition, kTargetVertex);
    bindings.Bind(kSourceColor, kTargetColor);
    const ChannelBindingsView view = {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(),
                                      bindings.IsValid()};
    const SubMeshRange subMeshes[2] = {{0, 6, false, 2, 0, 4}, {12, 6, false, 2, 4, 4}};
    DrawVBOSubMesh(*vbo, subMeshes, 2, view, 0, 0);
    DrawVBOSubMesh(*vbo, subMeshes, 2, view, 1, 0);
    DrawVBOSubMesh(*vbo, subMeshes, 2, view, 5, 0);
    EXPECT_EQ(device->GetFrameStats().draw.calls, 3);
    EXPECT_EQ(GetGLESFunctions().getError(), GLenum(GL_NO_ERROR));
    const RGBAImage frame = ReadFramebuffer(kSize, kSize);
    // (-0.48, -0.52) lies in the red quad [-0.9, -0.1]^2, (0.52, 0.48) in the blue one
    // [0.1, 0.9]^2; the other two quarters and the gap at the centre are the black clear.
    ExpectPixel(frame, 16, 48, 255, 0, 0);
    ExpectPixel(frame, 48, 16, 0, 128, 255);
    ExpectPixel(frame, 16, 16, 0, 0, 0);
    ExpectPixel(frame, 48, 48, 0, 0, 0);
    ExpectPixel(frame, 32, 32, 0, 0, 0);
    EXPECT_EQ(CompareWithReference("mesh_submeshes", frame, 0), "");
    device->DeleteVBO(vbo);
    SetGfxDevice(nullptr);
}

TEST_F(FixedFunctionFrame, ImmediateModeStrip)
{
    device->ImmediateBegin(kPrimitiveTriangleStripDeprecated);
    device->ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 6; ++i)
    {
        const float x = -0.8f + 0.32f * float(i);
        device->ImmediateVertex(x, (i % 2) ? 0.4f : -0.2f, -1.0f);
    }
    device->ImmediateEnd();
    EXPECT_EQ(device->GetFrameStats().draw.primitives, 4);
    const RGBAImage frame = ReadFramebuffer(kSize, kSize);
    // The strip covers the band y in [-0.2, 0.4] between the slanted edges from (-0.8, -0.2)
    // to (-0.48, 0.4) and from (0.48, -0.2) to (0.8, 0.4): the left edge is at
    // x = -0.8 + (y + 0.2) * 0.32 / 0.6.
    ExpectPixel(frame, 32, 32, 0, 255, 0);  // (0.02, -0.02): inside
    ExpectPixel(frame, 12, 30, 0, 255, 0);  // (-0.61, 0.05): right of the edge at -0.67
    ExpectPixel(frame, 12, 20, 0, 0, 0);    // (-0.61, 0.36): left of the edge at -0.30
    ExpectPixel(frame, 4, 32, 0, 0, 0);     // (-0.86, -0.02): left of the band
    ExpectPixel(frame, 32, 8, 0, 0, 0);     // (0.02, 0.73): above it
    ExpectPixel(frame, 32, 50, 0, 0, 0);    // (0.02, -0.58): below it
    EXPECT_EQ(CompareWithReference("immediate_strip", frame, 0), "");
}
}
