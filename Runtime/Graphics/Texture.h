#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/TextureSettings.h"

class ImageReference;

// What textures need of the texture environments of the shader code, which sits on a
// floor above: the environments bound to a texture follow its mip bias and UV scale and
// let go of it when it is destroyed. The shader code installs these; until it does, the
// first call logs once that nothing follows.
struct TextureEnvironmentServices
{
    void (*mipBiasChanged)(int textureInstanceID, float bias);
    void (*uvScaleChanged)(int textureInstanceID, float x, float y);
    void (*textureDestroyed)(int textureInstanceID);
};
// Null restores the stand-in.
void SetTextureEnvironmentServices(const TextureEnvironmentServices* services);

// What every texture shares: the sampling settings and their application to the device,
// the name under which the device knows it, its texel size and UV scale, and the
// process-wide anisotropy mode and master texture limit.
class Texture : public NamedObject
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Texture, NamedObject)
public:
    Texture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Texture() override;

    // Holds no references the unused-asset collection needs to follow.
    bool SkipsReferenceTraversal() const override { return true; }
    void CheckConsistency() override;

    // The derived classes answer these; the base describes an empty 2D texture.
    virtual int GetDimension() const { return 2; }
    virtual bool ExtractImage(ImageReference* destination, bool scale, int imageIndex) const { return false; }
    virtual int GetDataWidth() const { return 0; }
    virtual int GetDataHeight() const { return 0; }
    virtual int GetTextureID() const { return m_TexID; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual void ApplySettings();
    virtual bool HasMipMap() const { return false; }
    virtual void ReloadToGfxDevice() {}

    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    // Applies the settings again even when the bias is unchanged.
    void SetMipMapBias(float bias);
    // Hands the UV scale to the environments bound to this texture.
    void NotifyUVScaleChanged();
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    // A negative vertical size marks an image stored upside down (image filters and grabs).
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    // 0 disable, 1 enable, 2 force enable; a change re-applies every loaded texture.
    static int GetAnisotropicFiltering();
    static void SetAnisotropicFiltering(int mode);
    // How many of the largest mip levels uploads leave out; a change reloads every
    // loaded texture. Negative limits are refused.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

protected:
    // The mip bias to every environment bound to this texture.
    void ApplyMipBiasToEnvironments();

    GLTextureSettings m_TextureSettings;
    int m_TexID;
    float m_UVScaleX, m_UVScaleY;
    float m_TexelSizeX, m_TexelSizeY;
};

// A fresh texture name from the device's counter; without a device, a negative name that
// no device texture will have.
int CreateTextureName();
