#include "Runtime/Graphics/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <vector>

namespace
{
void LogMissingEnvironments()
{
    static bool logged = false;
    if (!logged)
    {
        logged = true;
        ErrorString("Texture environments are not installed: mip bias and UV scale reach no material");
    }
}

const TextureEnvironmentServices kMissingEnvironments = {
    [](int, float) { LogMissingEnvironments(); },
    [](int, float, float) { LogMissingEnvironments(); },
    [](int) {},  // nothing can be bound to a texture while there are no environments
};
const TextureEnvironmentServices* gEnvironments = &kMissingEnvironments;

int gAnisotropicFiltering = 1;
int gMasterTextureLimit = 0;

template<class Function>
void ForEachLoadedTexture(Function function)
{
    std::vector<Object*> textures;
    Object::FindAllDerivedObjects(ClassID(Texture), &textures);
    for (Object* object : textures)
        function(*static_cast<Texture*>(object));
}
}

int CreateTextureName()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device != nullptr)
        return device->CreateTextureID();
    // Without a device (tools, tests) names still tell a texture's two images apart; they
    // count down from -1 so that they never meet a name the device hands out later.
    static std::atomic<int> offDeviceNames{0};
    // fetch_sub returns the value before the subtraction, so the first name is 0 - 1 = -1 and the
    // next is -2.
    return offDeviceNames.fetch_sub(1, std::memory_order_relaxed) - 1;
}

Texture::Texture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_TexID(CreateTextureName()), m_UVScaleX(1.0f), m_UVScaleY(1.0f), m_TexelSizeX(1.0f),
      m_TexelSizeY(1.0f)
{
}

void SetTextureEnvironmentServices(const TextureEnvironmentServices* services)
{
    gEnvironments = services != nullptr ? services : &kMissingEnvironments;
}

Texture::~Texture()
{
    // By now the derived part of the object is destroyed, so only the instance ID is handed out.
    gEnvironments->textureDestroyed(GetInstanceID());
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    ApplyMipBiasToEnvironments();
}

void Texture::ApplyMipBiasToEnvironments()
{
    gEnvironments->mipBiasChanged(GetInstanceID(), m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    gEnvironments->uvScaleChanged(GetInstanceID(), m_UVScaleX, m_UVScaleY);
}

void Texture::SetFilterMode(int mode)
{
    // An unchanged mode spares the device call and the notice to the environments.
    if (mode == m_TextureSettings.m_FilterMode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (mode == m_TextureSettings.m_WrapMode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (level == m_TextureSettings.m_Aniso)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

int Texture::GetAnisotropicFiltering()
{
    return gAnisotropicFiltering;
}

void Texture::SetAnisotropicFiltering(int mode)
{
    if (mode == gAnisotropicFiltering)
        return;
    gAnisotropicFiltering = mode;
    // Mode 0 pins both limits to 1 and mode 2 passes 9 and 16; every other value, not just 1, gets
    // 1 and 16.
    if (mode == 0)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == 2)
        TextureSettings::SetAnisoLimits(9, 16);
    else
        TextureSettings::SetAnisoLimits(1, 16);
    // Runs after the limits are set. ApplySettings is virtual, so a Texture2D with two device
    // names updates both.
    ForEachLoadedTexture([](Texture& texture) { texture.ApplySettings(); });
}

int Texture::GetMasterTextureLimit()
{
    return gMasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit)
{
    if (limit < 0)
    {
        ErrorString("Master texture limit must not be negative");
        return;
    }
    if (limit == gMasterTextureLimit)
        return;
    gMasterTextureLimit = limit;
    // The limit is stored first because Texture2D reads it while uploading. Classes that do not
    // override ReloadToGfxDevice ignore the change.
    ForEachLoadedTexture([](Texture& texture) { texture.ReloadToGfxDevice(); });
}

IMPLEMENT_CLASS(Texture)
