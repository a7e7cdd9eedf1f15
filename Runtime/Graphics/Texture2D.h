#pragma once
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// One request to put an image (a mip chain per image) on the device under a name.
struct Texture2DUpload
{
    int textureName;
    int dimension;
    const uint8_t* data;
    int width, height;
    TextureFormat format;
    int mipCount;
    bool recreate;
    int masterTextureLimit;
    int lightmapFormat;
};
// Where uploads go: the device's GL (logged once as impossible while there is no device).
// Tests put a recorder here; null restores the device upload.
typedef void (*UploadTexture2DFunction)(const Texture2DUpload& upload);
void SetUploadTexture2DFunction(UploadTexture2DFunction function);

// A texture of pixels: a full mip chain (or one level) for each of one or more images, in
// any texture format. Sides that are not powers of two are uploaded twice: scaled up to
// the next powers of two under the own name, and copied into the corner of a padded image
// under a second name.
class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE(Texture2D)
public:
    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Texture2D() override;

    enum
    {
        kMipmapMask = 1 << 0,
        kThreadedInitialize = 1 << 2  // keep the current device textures
    };
    static const int kMaxSize = 10000;

    void Reset() override;
    void Awake(int awakeMode) override;
    // Read by the loading thread: queued for an upload by the main thread's preload step.
    void ThreadAwake() override;
    int GetMemorySize() const override { return int(sizeof(Texture2D)); }

    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* destination, bool scale, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTextureID : m_TexID; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void ApplySettings() override;
    bool HasMipMap() const override { return m_MipMap; }
    void ReloadToGfxDevice() override;

    virtual void UploadTexture(bool forceRecreate);
    virtual TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount = 1);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap() { UploadTexture(false); }

    void DestroyTexture();
    bool GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel);
    int CountMipMaps() const;
    int CountGLMipMaps() const;
    void RebuildMipMap();

    uint8_t* GetRawImageData() { return m_TexData; }
    const uint8_t* GetRawImageData() const { return m_TexData; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledTextureUploaded; }
    int GetUnscaledTextureID() const { return m_UnscaledTextureID; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    // Whether scripts may read the pixels (cleared for images a page may not read).
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool GetIsUnreloadable() const { return m_IsUnreloadable; }

    // Pixel operations for scripts, on the pixels in memory (Texture2DPixels.cpp). Changes
    // reach the device on UpdateImageData. Misuse is logged and answers white or false.
    bool CheckHasPixelData() const;
    ColorRGBA GetPixel(int imageIndex, int x, int y) const;
    ColorRGBA GetPixelBilinear(int imageIndex, float u, float v) const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBA& color);
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBA* colors,
                   int imageIndex = 0) const;
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int arrayLength, const ColorRGBA* colors,
                   int mipLevel = 0, int imageIndex = 0);
    // Copies a rectangle of the current render target (the screen's relative to the
    // render window) into level 0 of the image at the destination.
    void ReadPixels(int imageIndex, int x, int y, int width, int height, int destinationX, int destinationY,
                    bool flipped, bool recalculateMipMaps);
    bool Resize(int width, int height, TextureFormat format, bool mipMap);
    bool EncodeToPNG(std::vector<uint8_t>& buffer);
    void Compress(bool) {}

    // The textures the loading thread made, waiting for their upload on the main thread.
    // The list and its lock exist from program start; both sides may call these.
    static void QueuePendingUpload(Texture2D* texture);
    static size_t CountPendingUploads();
    // Once per frame: uploads what was queued. Above kPendingLockBytes of pixels the list
    // stays locked for the whole batch, so the loading thread cannot add more meanwhile.
    // A texture that its integration uploaded already is not uploaded again.
    static void UploadPendingTextures();
    static const int kPendingLockBytes = 524288;
    // Whether the loading thread pauses after queueing each texture, which spreads the
    // uploads over the frames that run during a load (on unless set). Off while the main
    // thread waits for the whole load, where no frame runs until it ends.
    static void SetLoadingThreadPaced(bool paced);
    static bool IsLoadingThreadPaced();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The byte size of one image for the current size, format and mip setting; -1 when it
    // does not fit an int32.
    int64_t ExpectedImageSize() const;
    void DeriveSizes();
    // Checks what was read against the size rules before any pixel is allocated; on a
    // mismatch the texture is left empty.
    bool ValidateStoredImageData(unsigned byteCount) const;

    uint8_t* m_TexData;
    int m_Width;
    int m_Height;
    TextureFormat m_TextureFormat;
    int m_CompleteImageSize;
    int m_UnscaledTextureID;
    int m_ImageCount;
    int m_TextureDimension;
    int m_LightmapFormat;
    int m_GLWidth;
    int m_GLHeight;
    bool m_MipMap;
    bool m_PowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;
};

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", 1);
    transfer.Transfer(m_MipMap, "m_MipMap", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 0);
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", 0);
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat", 0);

    unsigned byteCount = unsigned(m_CompleteImageSize) * unsigned(m_ImageCount);
    if (m_TexData == nullptr)
        byteCount = 0;
    transfer.TransferTypeless(&byteCount, "image data", 1);
    if constexpr (TransferFunction::IsReading())
    {
        DestroyTexture();
        if (!ValidateStoredImageData(byteCount))
        {
            transfer.TransferTypelessData(byteCount, nullptr);
            m_CompleteImageSize = 0;
            m_ImageCount = 0;
            m_Width = m_Height = 0;
            DeriveSizes();
            return;
        }
        // A texture without area or images keeps no block: there is nothing to upload.
        if (m_Width == 0 || m_Height == 0 || m_ImageCount == 0)
        {
            transfer.TransferTypelessData(byteCount, nullptr);
            DeriveSizes();
            return;
        }
        const int spare = IsCompressedTextureFormat(m_TextureFormat) ? 0 : GetBytesPerPixel(m_TextureFormat);
        m_TexData = static_cast<uint8_t*>(std::malloc(size_t(byteCount) + spare));
        transfer.TransferTypelessData(byteCount, m_TexData);
        DeriveSizes();
    }
    else
        transfer.TransferTypelessData(byteCount, m_TexData);
}
