/*
 * Copies the picture drawn so far into a pooled texture and publishes it as a global shader
 * property. The camera and pool work goes through an installed table of functions; the built-in
 * table reports that no camera is rendering, which stops a grab before anything else is called.
 * The current texture is kept between grabs and handed back when the next one starts.
 */
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool NoCamera()
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        ErrorString("Grab passes need the cameras and the temporary render textures, which are not available yet: "
                    "grab passes copy nothing");
    }
    return false;
}

// The other functions may be null because ApplyGrabPass asks isCameraRendering first and goes no
// further on false.
const GrabPassServices kMissing = {&NoCamera, nullptr, nullptr, nullptr, nullptr, nullptr};
const GrabPassServices* g_Services = &kMissing;
Texture* g_GrabTexture = nullptr;
}

void SetGrabPassServices(const GrabPassServices* services)
{
    g_Services = services ? services : &kMissing;
    if (!services)
        g_GrabTexture = nullptr;
}

Texture* GetCurrentGrabTexture()
{
    return g_GrabTexture;
}

void ApplyGrabPass()
{
    if (!g_Services->isCameraRendering())
        return;
    int width = 0, height = 0;
    g_Services->getGrabSize(width, height);
    if (g_GrabTexture)
    {
        g_Services->releaseTempBuffer(g_GrabTexture);
        // Cleared at once, so that a failed request below leaves null rather than a texture
        // already given back.
        g_GrabTexture = nullptr;
    }
    Texture* texture = g_Services->getTempBuffer(width, height);
    if (!texture)
        return;
    g_GrabTexture = texture;
    g_Services->grabPixels(texture);
    // The OpenGL ES device's textures start at the bottom row, so the texel size stays
    // positive here.
    texture->SetFilterMode(1);

    PropertySheet* global = GetGlobalProperties();
    if (!global)
        return;
    static const int kGrabTextureID = FastPropertyName::Intern("_GrabTexture");
    TexEnv* env = global->SetTexture(kGrabTextureID, texture);
    env->SetDefaults();
    // Clip space to texture space: x, z halved and moved by 0.5; y likewise, upright since
    // this device's texture origin matches its render targets.
    Matrix4x4f bias;
    // Elements 12 to 14 hold the translation. With w = 1, a clip x of -1 becomes -0.5 + 0.5 = 0
    // and an x of 1 becomes 1, which spans the texture.
    bias.SetIdentity();
    bias[0] = 0.5f;
    bias[5] = 0.5f;
    bias[10] = 0.5f;
    bias[12] = 0.5f;
    bias[13] = 0.5f;
    bias[14] = 0.5f;
    Matrix4x4f projection = g_Services->getProjection();
    Matrix4x4f matrix;
    // The projection has to act first and the bias second, so the bias is the left factor.
    MultiplyMatrices4x4(&bias, &projection, &matrix);
    env->SetMatrix(matrix);
    env->SetTexGenMode(3);
}
