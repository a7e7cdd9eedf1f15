#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "ReferenceImage.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

// A quad drawn on Mesa through the built-in diffuse shader's lit pass: the material's
// colour lit by one light, times its texture, doubled. The reference PNG was made once by
// this test and checked by eye (Tests/Fixtures/Shaders/README.md); the quarters are also
// checked against a hand computation.
namespace
{
const int kSize = 64;

TEST(MaterialFrame, TexturedLitQuadThroughAMaterial)
{
    MesaContext context{kSize, kSize};
    ASSERT_TRUE(context.IsReady()) << context.Error();
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    InitGraphicsCaps(GetGraphicsCaps());
    auto device = std::make_unique<GfxDevice>();
    SetGfxDevice(device.get());
    InitShaderGlobals();
    device->SetViewport(0, 0, kSize, kSize);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 100.0f);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);

    std::ifstream in(std::string(TOLVU_BUILTIN_SHADERS_DIR) + "/Normal-Diffuse.shader");
    std::stringstream text;
    text << in.rdbuf();
    Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
    ASSERT_TRUE(shader->SetScript(text.str(), false));
    Material* material = Material::CreateMaterial(*shader, 0);
    material->SetColor(FastPropertyName::Intern("_Color"), ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));

    // Rows bottom first: white, grey / grey, white; nearest-filtered.
    const unsigned name = unsigned(device->CreateTextureID());
    device->SetTextureParams(name, 2, kTexFilterNearest, kTexWrapClamp, 1, false);
    const uint8_t texels[16] = {255, 255, 255, 255, 128, 128, 128, 255, 128, 128, 128, 255, 255, 255, 255, 255};
    GetGLESFunctions().texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    material->GetProperties().GetOrCreateTexEnv(FastPropertyName::Intern("_MainTex")).texEnv->SetTextureOverride(int(name), 1, 1);

    const float sceneAmbient[4] = {0.1f, 0.1f, 0.1f, 1};
    device->SetAmbient(sceneAmbient);
    // Travelling along (0.6, 0, -0.8): N.L = 0.8 on a quad facing +z.
    const GfxVertexLight light = {{0.6f, 0.0f, -0.8f, 0.0f}, {0, 0, 1, 0}, {1, 1, 1, 1}, 0.0f, 0.0f, -1.0f};
    device->SetLight(0, light);
    device->DisableLights(1);

    ASSERT_EQ(material->GetPassCount(), 2);
    ASSERT_NE(material->SetPass(0), nullptr);
    device->ImmediateBegin(kPrimitiveQuads);
    device->ImmediateNormal(0, 0, 1);
    // Wound clockwise on screen: the engine's front faces, which "Cull Back" keeps.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
    {
        device->ImmediateTexCoordAll(c[0] > 0 ? 1.0f : 0.0f, c[1] > 0 ? 1.0f : 0.0f);
        device->ImmediateVertex(c[0] * 0.75f, c[1] * 0.75f, -5.0f);
    }
    device->ImmediateEnd();
    EXPECT_EQ(GetGLESFunctions().getError(), GLenum(GL_NO_ERROR));

    const RGBAImage frame = ReadFramebuffer(kSize, kSize);
    auto pixel = [&](int x, int yFromTop) { return &frame.pixels[(size_t(yFromTop) * kSize + x) * 4]; };
    // Lit colour 0.1 x c + 0.8 x c = 0.9 x (1, 0.5, 0.25) = (0.9, 0.45, 0.225); doubled
    // with white: (1 clamped, 0.9, 0.45) = (255, 230, 115); with grey 128/255:
    // (0.9035, 0.4518, 0.2259) = (230, 115, 58).
    const uint8_t* lowerLeft = pixel(20, 44);
    EXPECT_NEAR(lowerLeft[0], 255, 2);
    EXPECT_NEAR(lowerLeft[1], 230, 2);
    EXPECT_NEAR(lowerLeft[2], 115, 2);
    const uint8_t* upperLeft = pixel(20, 20);
    EXPECT_NEAR(upperLeft[0], 230, 2);
    EXPECT_NEAR(upperLeft[1], 115, 2);
    EXPECT_NEAR(upperLeft[2], 58, 2);
    EXPECT_EQ(CompareWithReference("../Shaders/material_lit_textured_quad", frame, 2), "");

    device->DeleteTexture(name);
    DestroySingleObject(material);
    DestroySingleObject(shader);
    SetGfxDevice(nullptr);
}
}
