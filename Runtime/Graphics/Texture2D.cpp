/*
 * Holds a 2D texture's pixels in one malloc block, a run of images each with its mip chain, and
 * brings them to the device. InitTexture sizes and allocates the block, callers write through
 * GetWriteImageReference, and UpdateImageData rebuilds the mips and uploads. A texture whose sides
 * are not powers of two is uploaded twice, stretched under m_TexID and padded under a second name.
 * Textures read on the loading thread wait in a mutex-guarded list for UploadPendingTextures.
 * Pixels of a non-readable texture are freed after the upload, so a later reload goes back to the
 * file.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ETCDecompression.h"
#include "Runtime/Graphics/PVRTCDecompression.h"
#include "Runtime/Graphics/S3Decompression.h"
#include "Runtime/Graphics/TextureUploadGLES.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{
Mutex g_PendingUploadsMutex;
// The list does not own its textures; touch it only with g_PendingUploadsMutex held.
std::vector<Texture2D*> g_PendingUploads;
std::atomic<bool> g_LoadingThreadPaced{true};

// Through the device's GL; without a device (tools, tests) there is nowhere to upload to.
void UploadToDevice(const Texture2DUpload& upload)
{
    if (GetGfxDevicePtr() != nullptr)
    {
        UploadTexture2DGLES(upload);
        return;
    }
    static bool logged = false;
    if (!logged)
    {
        logged = true;
        ErrorString("Textures are not uploaded: there is no graphics device");
    }
}

UploadTexture2DFunction g_UploadTexture2D = &UploadToDevice;

bool IsPowerOfTwoOrZero(int value)
{
    // Clearing the lowest set bit of a non-negative size leaves 0 only for a power of two or for 0
    // itself: 8 & 7 is 0, but 6 & 5 is 4.
    return (value & (value - 1)) == 0;
}

// A level decoded into RGBA32 texels, its sides rounded up to whole blocks. False for a
// format without a software decoder.
bool DecodeLevel(TextureFormat format, const uint8_t* level, int width, int height, ImageBuffer& decoded)
{
    // Blocks are decoded whole, so a 5x3 level needs an 8x4 buffer. ExtractImage clips the result
    // back to the real size.
    const int w4 = (width + 3) / 4 * 4, h4 = (height + 3) / 4 * 4;
    decoded.ReformatImage(ImageReference(), w4, h4, kTexFormatRGBA32);
    if (!decoded.IsValidImage())
        return false;
    if (IsAnyDXTFormat(format))
    {
        DecompressDXTImage(format, w4, h4, level, decoded.GetImageData(), decoded.GetRowBytes());
        return true;
    }
    // Relies on the PVRTC formats standing next to each other in the enum. Whatever is left goes
    // to the block decoder, whose result says whether it could decode the format.
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        return DecompressPVRTC(format, width, height, level, w4, decoded.GetImageData());
    return DecompressBlocks(format, width, height, level, w4, h4, decoded.GetImageData());
}
}

void SetUploadTexture2DFunction(UploadTexture2DFunction function)
{
    g_UploadTexture2D = function != nullptr ? function : &UploadToDevice;
}

// Both device names are taken up front, m_TexID by the base class and m_UnscaledTextureID here,
// though the second is used only for sizes that are not powers of two.
Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_TexData(nullptr), m_Width(0), m_Height(0), m_TextureFormat(kTexFormatARGB32),
      m_CompleteImageSize(0), m_UnscaledTextureID(CreateTextureName()), m_ImageCount(0), m_TextureDimension(0),
      m_LightmapFormat(0), m_GLWidth(0), m_GLHeight(0), m_MipMap(false), m_PowerOfTwo(true),
      m_TextureUploaded(false), m_UnscaledTextureUploaded(false), m_IsReadable(true), m_ReadAllowed(true),
      m_IsUnreloadable(false)
{
}

Texture2D::~Texture2D()
{
    // A texture the loading thread read may die before its upload (a duplicate dropped at
    // integration, an unload): the list must not keep its pointer.
    {
        std::lock_guard<Mutex> lock(g_PendingUploadsMutex);
        g_PendingUploads.erase(std::remove(g_PendingUploads.begin(), g_PendingUploads.end(), this),
                               g_PendingUploads.end());
    }
    DestroyTexture();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
    m_LightmapFormat = 0;
}

int64_t Texture2D::ExpectedImageSize() const
{
    // The offset of the level after the last one is the size of the whole chain: a 4x4 RGBA32
    // texture with mips has levels of 64, 16 and 4 bytes, so 84.
    return m_MipMap ? CalculateMipMapOffset64(m_Width, m_Height, m_TextureFormat,
                                              CalculateMipMapCount3D(m_Width, m_Height, 1))
                    : CalculateImageSize64(m_Width, m_Height, m_TextureFormat);
}

void Texture2D::DeriveSizes()
{
    // The device sizes are the next powers of two, so 100x60 becomes 128x64 with a texel size of
    // 1/128 by 1/64. Must run again whenever m_Width or m_Height changes, since uploads rely on
    // these values.
    m_GLWidth = int(NextPowerOfTwo(uint32_t(std::max(m_Width, 0))));
    m_GLHeight = int(NextPowerOfTwo(uint32_t(std::max(m_Height, 0))));
    m_PowerOfTwo = IsPowerOfTwoOrZero(m_Width) && IsPowerOfTwoOrZero(m_Height);
    SetTexelSize(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f);
}

bool Texture2D::ValidateStoredImageData(unsigned byteCount) const
{
    // Sizes, format and counts come from the file: every one is checked before the byte
    // count is trusted for an allocation or a read.
    std::string problem;
    // The order matters: the size calculation in the last branch runs only once the sides, the
    // format and the image count are known to be in range.
    if (m_Width < 0 || m_Width > kMaxSize || m_Height < 0 || m_Height > kMaxSize)
        problem = Format("its size %dx%d is out of range", m_Width, m_Height);
    else if (!IsValidTextureFormat(m_TextureFormat))
        problem = Format("its format %d is invalid", m_TextureFormat);
    else if (m_ImageCount < 0 || m_ImageCount > 4096)
        problem = Format("its image count %d is out of range", m_ImageCount);
    else
    {
        const int64_t image = ExpectedImageSize();
        // The total must fit a signed 32-bit int with one more pixel on top, the spare that
        // InitTexture adds for uncompressed formats. The byte count has to match exactly; longer
        // data is refused just as shorter data is.
        const int64_t total = image * m_ImageCount;
        if (m_CompleteImageSize != image)
            problem = Format("its image size %d should be %lld", m_CompleteImageSize, (long long)image);
        else if (total + GetBytesPerPixel(m_TextureFormat) > INT32_MAX)
            problem = Format("its %lld bytes of image data are too many", (long long)total);
        else if (int64_t(byteCount) != total)
            problem = Format("it holds %u bytes of image data where %lld are needed", byteCount, (long long)total);
    }
    if (problem.empty())
        return true;
    ErrorStringObject(Format("Texture '%s' is damaged: %s; it is left empty", GetName(), problem.c_str()), this);
    return false;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount)
{
    // The unsigned comparison also catches negative widths, as -1 turns into 4294967295. A side of
    // 0 is accepted.
    if (unsigned(width) > unsigned(kMaxSize) || height < 0 || height > kMaxSize)
    {
        ErrorStringObject("Texture has out of range widht / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    if (imageCount < 0)
        return false;
    // The refusals above leave the old pixels and device textures as they were; from here on the
    // old pixels are gone. The threaded path frees only the memory, because DestroyTexture would
    // also delete textures on the device.
    if ((flags & kThreadedInitialize) == 0)
        DestroyTexture();
    else
    {
        std::free(m_TexData);
        m_TexData = nullptr;
    }
    m_TextureDimension = 2;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = (flags & kMipmapMask) != 0;
    m_ImageCount = imageCount;
    const int64_t image = ExpectedImageSize();
    // Uncompressed data gets one pixel more than the images need: a single 2x2 RGBA32 image
    // without mips takes 16 + 4 = 20 bytes.
    const int spare = IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
    const int64_t total = image * imageCount;
    // Worked out in 64 bits so that an oversized total is noticed here instead of wrapping in an
    // int. After this refusal the new size and format stay set, but there are no images and no
    // pixels.
    if (image < 0 || total + spare > INT32_MAX)
    {
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        DeriveSizes();
        return false;
    }
    m_CompleteImageSize = int(image);
    // Without area or images there are no pixels to hold (or upload).
    if (width > 0 && height > 0 && imageCount > 0)
        m_TexData = static_cast<uint8_t*>(std::malloc(size_t(total + spare)));
    DeriveSizes();
    // True does not mean there are pixels: with a zero side or no images m_TexData stays null, so
    // users of the pixels test for that.
    return true;
}

void Texture2D::DestroyTexture()
{
    // Can be called in any state and more than once, because the pointer is nulled and each flag
    // is cleared once its texture is dealt with.
    std::free(m_TexData);
    m_TexData = nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (m_TextureUploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(unsigned(m_TexID));
        m_TextureUploaded = false;
    }
    if (m_UnscaledTextureUploaded)
    {
        // GetTextureID is asked while the flag is still set, the same state in which UploadTexture
        // asked for the name.
        if (device != nullptr)
            device->DeleteTexture(unsigned(GetTextureID()));
        m_UnscaledTextureUploaded = false;
    }
}

int Texture2D::CountMipMaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

int Texture2D::CountGLMipMaps() const
{
    // Counted from the power-of-two size, so the chain can be longer than the stored one: 5x5 has
    // the levels 5, 2 and 1, while its 8x8 upload has four.
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

bool Texture2D::GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel)
{
    // Compressed formats are refused because the row size below is worked out from bytes per
    // pixel.
    if (m_TexData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 ||
        imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= CountMipMaps())
        return false;
    const int w = MipLevelSize(m_Width, mipLevel), h = MipLevelSize(m_Height, mipLevel);
    // Images lie m_CompleteImageSize bytes apart. In a 4x4 RGBA32 texture with mips, level 1 of
    // image 1 starts at 84 + 64 = 148. The reference points into m_TexData itself, so it is valid
    // only until that block is freed, which InitTexture, DestroyTexture and the upload of a
    // non-readable texture do.
    uint8_t* level = m_TexData + size_t(imageIndex) * m_CompleteImageSize +
                     CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    *image = ImageReference(w, h, w * GetBytesPerPixel(m_TextureFormat), m_TextureFormat, level);
    return true;
}

void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMaps(m_TexData + size_t(i) * m_CompleteImageSize, m_Width, m_Height, 1,
                      GetBytesPerPixel(m_TextureFormat), m_TextureFormat);
}

void Texture2D::UpdateImageData()
{
    // The mips come first: the upload sends the whole chain and may free the pixels afterwards.
    RebuildMipMap();
    UploadTexture(false);
}

bool Texture2D::ExtractImage(ImageReference* destination, bool scale, int imageIndex) const
{
    if (m_TexData == nullptr || imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject("Texture is not accessible.", this);
        return false;
    }
    // The largest level that is not smaller than the destination.
    const int byWidth = HighestBit(NextPowerOfTwo(uint32_t(m_Width))) -
                        HighestBit(NextPowerOfTwo(uint32_t(std::max(destination->GetWidth(), 0))));
    const int byHeight = HighestBit(NextPowerOfTwo(uint32_t(m_Height))) -
                         HighestBit(NextPowerOfTwo(uint32_t(std::max(destination->GetHeight(), 0))));
    // Taking the smaller of the two steps keeps both sides large enough: from 256x64 into 64x64
    // the width allows level 2 but the height only 0, so level 0 is read. The clamps hold a larger
    // destination at level 0 and a texture without mips at its only level.
    const int level = std::min(std::max(0, std::min(byWidth, byHeight)), CountMipMaps() - 1);
    const int w = MipLevelSize(m_Width, level), h = MipLevelSize(m_Height, level);
    uint8_t* data = m_TexData + size_t(imageIndex) * m_CompleteImageSize +
                    CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);

    // Declared outside the branch because source may refer to its pixels until the blit is done.
    ImageBuffer decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        if (!DecodeLevel(m_TextureFormat, data, w, h, decoded))
        {
            ErrorStringObject(Format("Texture format %d can not be decoded", m_TextureFormat), this);
            return false;
        }
        // Keeps the texels that only round the level up to whole blocks out of the blit.
        source = decoded.ClipImage(0, 0, w, h);
    }
    else
        source = ImageReference(w, h, w * GetBytesPerPixel(m_TextureFormat), m_TextureFormat, data);

    if (scale)
        destination->BlitImage(source, ImageReference::BLIT_BILINEAR_SCALE);
    else
    {
        // The copy is not stretched, so it covers at most w x h of the destination; PadImageEdges
        // then deals with the texels beyond that.
        destination->BlitImage(source, ImageReference::BLIT_COPY);
        PadImageEdges(*destination, w, h);
    }
    return true;
}

void Texture2D::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // In modes 0 and 4 a texture without pixels is passed over quietly, where UploadTexture would
    // log an error.
    if ((awakeMode == 0 || awakeMode == 4) && m_TexData == nullptr)
        return;
    // UploadPendingTextures may have handled this texture already. A second upload would be wasted
    // work, and for a non-readable texture, whose pixels are freed by then, it would log an error.
    if ((awakeMode & kDidLoadThreaded) && m_TextureUploaded)
        return;
    UploadTexture(false);
}

void Texture2D::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    // A texture with a padded copy has two device names, and both must sample alike. The base
    // version applies the settings to one name only, so it is not called, and the mip bias notice
    // is sent from here.
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTextureID, GetDimension(), HasMipMap());
    Texture::ApplyMipBiasToEnvironments();
}

void Texture2D::UploadTexture(bool forceRecreate)
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No Texture memory available to upload", this);
        return;
    }
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;

    // These buffers must outlive both upload calls, since scaledData and paddedData point into
    // them.
    std::vector<uint8_t> scaled, padded;
    const uint8_t* scaledData = m_TexData;
    const uint8_t* paddedData = nullptr;
    TextureFormat scaledFormat = m_TextureFormat;
    int uploadWidth = m_Width, uploadHeight = m_Height;
    // A 100x60 texture goes to the device as two 128x64 images: one stretched over the full area,
    // one with the texels unscaled and the rest padded.
    if (!m_PowerOfTwo)
    {
        uploadWidth = m_GLWidth;
        uploadHeight = m_GLHeight;
        // Stretching works on single texels, so compressed data is decoded to RGBA32 for it. The
        // padded copy moves whole blocks and keeps its format.
        scaledFormat = IsCompressedTextureFormat(m_TextureFormat) ? kTexFormatRGBA32 : m_TextureFormat;
        const int levels = CountGLMipMaps();
        const int64_t scaledImage = CalculateMipMapOffset64(m_GLWidth, m_GLHeight, scaledFormat, levels);
        const int64_t paddedImage = CalculateMipMapOffset64(m_GLWidth, m_GLHeight, m_TextureFormat, levels);
        scaled.resize(size_t(scaledImage * m_ImageCount) + 16);
        padded.resize(size_t(paddedImage * m_ImageCount) + 16);
        for (int image = 0; image < m_ImageCount; ++image)
        {
            for (int level = 0; level < levels; ++level)
            {
                const int w = MipLevelSize(m_GLWidth, level), h = MipLevelSize(m_GLHeight, level);
                ImageReference scaledLevel(
                    w, h, w * GetBytesPerPixel(scaledFormat), scaledFormat,
                    scaled.data() + image * scaledImage + CalculateMipMapOffset(m_GLWidth, m_GLHeight, scaledFormat, level));
                // ExtractImage chooses the source level from the size of scaledLevel, so no level
                // number is passed. If it fails, it logs the reason and the level keeps the zeros
                // from resize.
                ExtractImage(&scaledLevel, true, image);
                uint8_t* paddedLevel =
                    padded.data() + image * paddedImage + CalculateMipMapOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level);
                if (IsCompressedTextureFormat(m_TextureFormat))
                {
                    // The source level of the same size rule as ExtractImage.
                    const int sourceLevel = std::min(level, CountMipMaps() - 1);
                    const int offset = CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, sourceLevel);
                    const uint8_t* source = m_TexData + size_t(image) * m_CompleteImageSize + offset;
                    // What is left of this image's chain after the offset. Together with the room
                    // left in padded it tells the copy how many bytes it has on each side.
                    const size_t sourceBytes = offset < m_CompleteImageSize ? size_t(m_CompleteImageSize - offset) : 0;
                    CopyCompressedBlocksPadded(m_TextureFormat, source, MipLevelSize(m_Width, sourceLevel),
                                               MipLevelSize(m_Height, sourceLevel), paddedLevel, w, h, true,
                                               sourceBytes, padded.size() - size_t(paddedLevel - padded.data()));
                }
                else
                {
                    ImageReference paddedReference(w, h, w * GetBytesPerPixel(m_TextureFormat), m_TextureFormat,
                                                   paddedLevel);
                    ExtractImage(&paddedReference, false, image);
                }
            }
        }
        scaledData = scaled.data();
        paddedData = padded.data();
    }

    // CountGLMipMaps also fits power-of-two textures, whose device size equals their own. The
    // first upload under a name asks for the texture to be created even without forceRecreate.
    Texture2DUpload upload = {m_TexID, GetDimension(), scaledData, uploadWidth, uploadHeight, scaledFormat,
                              CountGLMipMaps(), forceRecreate || !m_TextureUploaded, GetMasterTextureLimit(),
                              m_LightmapFormat};
    g_UploadTexture2D(upload);
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    m_TextureUploaded = true;

    if (!m_PowerOfTwo)
    {
        // Must be read before the next line sets the flag, or the first padded upload would not
        // ask for its texture to be created.
        const bool recreate = forceRecreate || !m_UnscaledTextureUploaded;
        m_UnscaledTextureUploaded = true;
        // Size, level count, mip limit and lightmap format are shared with the stretched upload;
        // only the fields set below differ.
        Texture2DUpload unscaled = upload;
        unscaled.textureName = GetTextureID();
        unscaled.data = paddedData;
        unscaled.format = m_TextureFormat;
        unscaled.recreate = recreate;
        g_UploadTexture2D(unscaled);
        m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    }

    // Has to wait until both uploads are done, since for power-of-two sizes scaledData is
    // m_TexData itself. Afterwards ExtractImage and GetWriteImageReference fail, and
    // ReloadToGfxDevice reads the file again.
    if (!m_IsReadable)
    {
        std::free(m_TexData);
        m_TexData = nullptr;
        m_CompleteImageSize = 0;
    }
}

void Texture2D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData != nullptr || m_IsReadable)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (m_TextureUploaded && device != nullptr)
            device->DeleteTexture(unsigned(m_TexID));
        if (m_UnscaledTextureUploaded && device != nullptr)
            device->DeleteTexture(unsigned(GetTextureID()));
        // The upload flags still say uploaded after the deletions above, so recreation has to be
        // forced.
        UploadTexture(true);
        return;
    }
    // The pixels went with the upload: read the texture again from its file, which uploads
    // it anew, keeping the settings changed since it was loaded. A texture in no file gets
    // the persistent manager's message.
    const GLTextureSettings kept = m_TextureSettings;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", this);
        return;
    }
    if (!manager->ReloadFromDisk(this))
        return;
    m_TextureSettings = kept;
    ApplySettings();
}

void Texture2D::ThreadAwake()
{
    Super::ThreadAwake();
    // Nothing is uploaded here. Once UploadPendingTextures has done it, an Awake with
    // kDidLoadThreaded finds the flag set and leaves the texture alone.
    QueuePendingUpload(this);
    // Leaves the main thread a moment at the list between the textures of a long load.
    if (g_LoadingThreadPaced.load(std::memory_order_relaxed))
        Thread::Sleep(0.001);
}

void Texture2D::SetLoadingThreadPaced(bool paced)
{
    g_LoadingThreadPaced.store(paced, std::memory_order_relaxed);
}

bool Texture2D::IsLoadingThreadPaced()
{
    return g_LoadingThreadPaced.load(std::memory_order_relaxed);
}

void Texture2D::QueuePendingUpload(Texture2D* texture)
{
    std::lock_guard<Mutex> lock(g_PendingUploadsMutex);
    g_PendingUploads.push_back(texture);
}

size_t Texture2D::CountPendingUploads()
{
    std::lock_guard<Mutex> lock(g_PendingUploadsMutex);
    return g_PendingUploads.size();
}

void Texture2D::UploadPendingTextures()
{
    std::unique_lock<Mutex> lock(g_PendingUploadsMutex);
    std::vector<Texture2D*> textures;
    // Takes the whole list in one step and leaves an empty one, so textures queued later belong to
    // the next call.
    textures.swap(g_PendingUploads);
    int64_t bytes = 0;
    for (Texture2D* texture : textures)
        bytes += texture->m_CompleteImageSize;
    // A small batch gives the lock back, and the loading thread can go on queueing during the
    // uploads. Above kPendingLockBytes the lock is held to the end, so QueuePendingUpload blocks
    // the loading thread until the batch is through.
    if (bytes <= kPendingLockBytes)
        lock.unlock();
    // Integration may have taken a queued texture over and uploaded it already (a main-thread
    // read of it, or a slice that ran before this batch).
    for (Texture2D* texture : textures)
        if (texture->m_TexData != nullptr && !texture->m_TextureUploaded)
            texture->UploadTexture(false);
}

IMPLEMENT_CLASS(Texture2D)
IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
