#pragma once
#include "Runtime/Graphics/Texture.h"

struct RenderSurfaceGLES;

// A texture the device renders into: the description of the target (size, colour and
// depth formats, power-of-two, cube map and mip flags) and, once created, the device's
// colour and depth surfaces. The description is frozen while the surfaces exist. One render
// texture at a time, or none for the screen, is the active target.
class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE(RenderTexture)
public:
    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~RenderTexture() override;

    void Awake(int awakeMode) override;
    int GetMemorySize() const override { return int(sizeof(RenderTexture)); }

    int GetDimension() const override { return m_IsCubemap ? 4 : 2; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void ApplySettings() override;
    bool HasMipMap() const override { return m_MipMap; }

    // The device can render into textures and scripts have not switched them off.
    static bool IsEnabled();
    // Switching off makes the screen the target and releases every render texture first.
    static void SetEnabled(bool enabled);

    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // The screen becomes the target, then every render texture is released.
    static void ReleaseAll();

    enum
    {
        kFlagDontSetViewport = 1 << 0
    };
    // Null: the screen. Creates the texture on demand; true when the target changed.
    static bool SetActive(RenderTexture* texture, int cubeFace = 0, int flags = 0);
    // The render texture drawn into; null for the screen, as at program start.
    static RenderTexture* GetActive();
    // Only the record, without binding anything (tests of what reads it).
    static void SetActivePointer(RenderTexture* texture);

    // Copies a rectangle of the current target into this texture, clipped to its size.
    void GrabPixels(int x, int y, int width, int height);

    // Refused with a message while the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetMipMap(bool mipMap);
    void SetIsCubemap(bool cubemap);
    // A change recreates a created texture.
    void SetIsPowerOfTwo(bool powerOfTwo);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetIsPowerOfTwo() const { return m_IsPowerOfTwo; }
    bool GetIsCubemap() const { return m_IsCubemap; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetDepthIntoTexture() const { return m_DepthIntoTexture; }
    int GetDepthTextureID() const { return m_DepthTextureID; }
    RenderSurfaceGLES* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceGLES* GetDepthSurface() const { return m_DepthSurface; }
    // The pool hands out textures with fresh sampling settings.
    GLTextureSettings& GetSettingsForReset() { return m_TextureSettings; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void UpdateTexelSize();
    void DestroySurfaces();

    int m_Width;
    int m_Height;
    int m_ColorFormat;
    int m_DepthFormat;
    bool m_IsPowerOfTwo;
    bool m_IsCubemap;
    bool m_MipMap;
    int m_DepthTextureID;
    RenderSurfaceGLES* m_ColorSurface;
    RenderSurfaceGLES* m_DepthSurface;
    int m_ColorSurfaceBytes;
    int m_DepthSurfaceBytes;
    bool m_Listed;
    bool m_DepthIntoTexture;
};

// Where the screen's viewport comes from when the screen becomes the target: the render
// manager's window rectangle turned for the screen orientation. Until the render loop
// installs its function, the screen manager's whole screen is used (logged once).
typedef void (*ScreenViewportFunction)(int outViewport[4]);
void SetScreenViewportFunction(ScreenViewportFunction function);

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 0);
    transfer.Transfer(m_Height, "m_Height", 0);
    transfer.Transfer(m_DepthFormat, "m_DepthFormat", 0);
    transfer.Transfer(m_ColorFormat, "m_ColorFormat", 0);
    transfer.Transfer(m_IsPowerOfTwo, "m_IsPowerOfTwo", 16);
    transfer.Transfer(m_IsCubemap, "m_IsCubemap", 0);
    transfer.Transfer(m_MipMap, "m_MipMap", 0);
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", 0);
}
