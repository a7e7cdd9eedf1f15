/*
 * Decodes JPEG and PNG data into textures and encodes images as PNG, through libjpeg and libpng.
 * Both libraries report errors by a long jump, so the decoders and the encoder set a recovery
 * point, destroy the library's state there and return false, while objects with destructors stay
 * with the callers. Files store the top row first and images the bottom row first, so rows are
 * turned over in both directions. LoadMemoryBufferIntoTexture tries JPEG, then PNG, then falls
 * back to a placeholder picture.
 */
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace
{
constexpr uint8_t R[3] = {255, 0, 0};
constexpr uint8_t W[3] = {255, 255, 255};

// The red pixels of each stored row (bottom first), as column bit masks.
constexpr uint8_t kPlaceholderRows[8] = {
    0x18, 0x18, 0x00, 0x18, 0x30, 0x66, 0x66, 0x3c,
};
} // namespace

// The macros expand to 8 x 8 x 3 = 192 bytes. Bit n of a mask is column n, so 0x18 makes columns 3
// and 4 red and the other six white.
const uint8_t kImagePlaceholderRGB24[192] = {
#define PX(row, column) ((kPlaceholderRows[row] >> (column)) & 1 ? R : W)
#define CH(row, column, c) PX(row, column)[c]
#define PIXEL(row, column) CH(row, column, 0), CH(row, column, 1), CH(row, column, 2)
#define ROW(row)                                                                                                       \
    PIXEL(row, 0), PIXEL(row, 1), PIXEL(row, 2), PIXEL(row, 3), PIXEL(row, 4), PIXEL(row, 5), PIXEL(row, 6), PIXEL(row, 7)
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7)
#undef ROW
#undef PIXEL
#undef CH
#undef PX
};

namespace
{
// An RGBA32 chain of the image's size for the compressing path; false when the size
// cannot be held.
bool PrepareSideBuffer(int width, int height, bool mipMap, std::vector<uint8_t>* sideBuffer)
{
    // The pixel count must stay below 2^28, so 16384 x 16384 is already refused; the running total
    // below must also fit an int32 once the smaller levels are added.
    if (sideBuffer == nullptr || int64_t(width) * height >= (int64_t(1) << 28))
        return false;
    int64_t total = 0;
    for (int level = 0;; ++level)
    {
        const int w = MipLevelSize(width, level), h = MipLevelSize(height, level);
        total += int64_t(w) * h * 4;
        if (total > std::numeric_limits<int32_t>::max())
            return false;
        // Without mipmaps the sum stops after level 0, otherwise after the 1 x 1 level.
        if (!mipMap || (w == 1 && h == 1))
            break;
    }
    sideBuffer->assign(size_t(total), 0);
    return true;
}

// --- JPEG ----------------------------------------------------------------------------

struct JPEGError
{
    // Must stay the first member: the library hands back a pointer to the manager, and
    // JPEGErrorExit casts it to the whole struct.
    jpeg_error_mgr manager;
    jmp_buf recovery;
    std::string* message;
};

struct JPEGSource
{
    // First for the same reason: info->src is cast back to JPEGSource to reach the members below.
    jpeg_source_mgr manager;
    JOCTET fakeEnd[2];
    bool ranOut;
};

// Progressive files may hold any number of scans; beyond this many the data is not an
// image a texture could come from, and decoding it would only burn time.
const int kMaxJPEGScans = 1000;

// The library relies on this handler not returning, so it ends in a jump to DecodeJPEG's recovery
// point. The first message is kept; a later one does not replace it.
void JPEGErrorExit(j_common_ptr info)
{
    JPEGError* error = reinterpret_cast<JPEGError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    if (error->message->empty())
        *error->message = text;
    longjmp(error->recovery, 1);
}

// Drops warnings and traces without counting them, so damaged data that the library can get past
// does not fail the load. Running out of data is noted in ranOut instead.
void JPEGIgnoreMessage(j_common_ptr, int) {}

// Called by the library as it works. ERREXIT goes through JPEGErrorExit, so scan 1001 ends the
// decoding as an ordinary failure.
void JPEGProgress(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJPEGScans)
        ERREXIT(info, JERR_NOT_COMPILED);
}

// Nothing to open or close: UseMemorySource has already pointed the manager at the complete data.
void SourceInit(j_decompress_ptr) {}
void SourceTerm(j_decompress_ptr) {}

// Only asked for when the data has run out: a truncated file ends as if complete.
boolean SourceFill(j_decompress_ptr info)
{
    JPEGSource* source = reinterpret_cast<JPEGSource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    source->ranOut = true;
    // Supplies an end-of-image marker, at which the decoder stops reading and fills what is
    // missing. Returning TRUE tells it that bytes are available, so it does not suspend.
    source->fakeEnd[0] = 0xFF;
    source->fakeEnd[1] = JPEG_EOI;
    source->manager.next_input_byte = source->fakeEnd;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

// Skipping past the end refills with the two-byte marker until the count is used up. To skip 10
// with 4 bytes left, the count falls to 6, 4 and 2 over three refills, and the last two bytes are
// then consumed.
void SourceSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (size_t(count) > source->bytes_in_buffer)
    {
        count -= long(source->bytes_in_buffer);
        source->fill_input_buffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void UseMemorySource(j_decompress_ptr info, const uint8_t* data, size_t size)
{
    // The struct comes from the decompressor's permanent pool, so jpeg_destroy_decompress frees it
    // and nobody else may. The data itself is not copied and must stay in place until decoding
    // ends.
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>(
            info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEGSource)));
    JPEGSource* source = reinterpret_cast<JPEGSource*>(info->src);
    source->manager.init_source = &SourceInit;
    source->manager.fill_input_buffer = &SourceFill;
    source->manager.skip_input_data = &SourceSkip;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &SourceTerm;
    source->manager.next_input_byte = data;
    source->manager.bytes_in_buffer = size;
    source->ranOut = false;
}

// The library's work sits in its own frame with nothing to destroy: after a longjmp
// back here only the caller's objects, reached through pointers, are used again.
bool DecodeJPEG(Texture2D& texture, const uint8_t* data, size_t size, bool compress, std::vector<uint8_t>* sideBuffer,
                bool* incomplete, std::string* message)
{
    jpeg_decompress_struct info;
    JPEGError error;
    jpeg_progress_mgr progress;
    // Zeroing leaves the memory manager pointer null, so the destroy call at the recovery point is
    // harmless even if creation itself fails.
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JPEGErrorExit;
    error.manager.emit_message = &JPEGIgnoreMessage;
    error.message = message;
    // Set before the first library call that can fail; a jump without it would go to an
    // uninitialised buffer. Control comes back here with a nonzero value after JPEGErrorExit.
    if (setjmp(error.recovery))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = &JPEGProgress;
    info.progress = &progress;
    UseMemorySource(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Checked between the header and the start of decompression, since the latter allocates
    // working memory according to the image size.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(Texture2D::kMaxSize) ||
        info.image_height > unsigned(Texture2D::kMaxSize))
    {
        *message = Format("image size %ux%u is outside 1 .. %d", info.image_width, info.image_height,
                          Texture2D::kMaxSize);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);

    const int width = int(info.output_width), height = int(info.output_height);
    const int components = info.output_components;
    const uint64_t stride = uint64_t(info.output_width) * uint64_t(components);
    // Grey gives one component and colour three; four-component data such as CMYK is turned away
    // here, because the copy loop knows no other layout.
    if (stride > std::numeric_limits<uint32_t>::max() || (components != 3 && components != 1))
    {
        *message = Format("%d colour components are not supported", components);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The row lives in the image pool and is released with the decompressor, so no exit path has
    // to free it.
    JSAMPARRAY row = info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, JDIMENSION(stride), 1);

    const TextureFormat wanted = compress ? kTexFormatDXT1 : kTexFormatRGB24;
    // A texture that already fits keeps its storage and has its pixels overwritten. Otherwise it
    // is set up anew, keeping its choice of having mipmaps or not.
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != wanted)
    {
        if (!texture.InitTexture(width, height, wanted, texture.HasMipMap() ? Texture2D::kMipmapMask : 0, 1))
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    ImageReference destination;
    // When compressing, the decoded pixels go to the side buffer as RGBA32, since the texture's
    // own storage holds blocks and cannot take rows of pixels.
    if (compress)
    {
        if (!PrepareSideBuffer(width, height, texture.HasMipMap(), sideBuffer))
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
        destination = ImageReference(width, height, width * 4, kTexFormatRGBA32, sideBuffer->data());
    }
    else if (!texture.GetWriteImageReference(&destination, 0, 0))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int pixelBytes = compress ? 4 : 3;
    // The first scanline is the top of the picture and belongs in the last stored row.
    int y = height - 1;
    while (info.output_scanline < info.output_height)
    {
        // The source does not suspend, so a call delivers one row and y stays in step with
        // output_scanline.
        jpeg_read_scanlines(&info, row, 1);
        uint8_t* out = destination.GetRowPtr(y--);
        const JSAMPLE* in = row[0];
        for (int x = 0; x < width; ++x, out += pixelBytes)
        {
            // A grey sample is written to red, green and blue alike.
            const int s = components == 3 ? x * 3 : x;
            out[0] = in[s];
            out[1] = in[components == 3 ? s + 1 : s];
            out[2] = in[components == 3 ? s + 2 : s];
            if (compress)
                out[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    // Read before the destroy call, which frees the pool that ranOut lies in.
    if (incomplete)
        *incomplete = reinterpret_cast<JPEGSource*>(info.src)->ranOut;
    jpeg_destroy_decompress(&info);
    return true;
}

// --- PNG -----------------------------------------------------------------------------

struct PNGReadSource
{
    const uint8_t* data;
    size_t left;
};

// Delivers the full count or fails: png_error does not return, so the copy never reads beyond the
// data.
void PNGRead(png_structp png, png_bytep out, png_size_t count)
{
    PNGReadSource* source = static_cast<PNGReadSource*>(png_get_io_ptr(png));
    if (count > source->left)
        png_error(png, "Read Error");
    std::memcpy(out, source->data, count);
    source->data += count;
    source->left -= count;
}

// The error pointer is the message string given when the struct was created. The jump lands at the
// setjmp of the decoder or encoder, and libpng requires that this handler does not return.
void PNGError(png_structp png, png_const_charp text)
{
    std::string* message = static_cast<std::string*>(png_get_error_ptr(png));
    if (message->empty())
        *message = text;
    png_longjmp(png, 1);
}

void PNGIgnoreWarning(png_structp, png_const_charp) {}

// Chunks other than the pixels are small in any real image; a larger one is refused
// before it is allocated.
const png_alloc_size_t kMaxPNGChunkBytes = 8u << 20;

// The row pointers belong to the caller because a long jump out of libpng would skip the vector's
// destructor in this frame.
bool DecodePNG(Texture2D& texture, const uint8_t* data, size_t size, bool compress, std::vector<uint8_t>* sideBuffer,
               std::vector<png_bytep>& rows, std::string* message)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, &PNGError, &PNGIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // libpng itself rejects a larger width or height while reading the header, before any row is
    // set up.
    png_set_user_limits(png, Texture2D::kMaxSize, Texture2D::kMaxSize);
    png_set_chunk_malloc_max(png, kMaxPNGChunkBytes);
    PNGReadSource source = {data, size};
    png_set_read_fn(png, &source, &PNGRead);
    png_read_info(png, info);

    const png_byte colorType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    const bool hasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // These transforms bring the different PNG kinds to one shape, four channels of 8 bits, so
    // that the rows can be written straight into the destination.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Transparency from a tRNS chunk becomes a real alpha channel, which is why the filler below
    // is left out for such files.
    if (hasTRNS)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Compressing keeps RGBA order for the side buffer; textures are ARGB.
    if (!compress)
        png_set_swap_alpha(png);
    // Files without transparency get an opaque fourth byte, placed first for ARGB and last for
    // RGBA.
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTRNS)
        png_set_filler(png, 0xFF, compress ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Samples are corrected for a display gamma of 2.0 if the file states its own gamma. A file
    // gamma of 0.5 gives a product of 1 and leaves them as they are.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(png);
    // Applies the transforms to the info struct, so the row size tested below is that of the
    // converted rows.
    png_read_update_info(png, info);

    const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
    // Guards the row writes: destination rows are width * 4 bytes apart, and a longer converted
    // row would run into the next one.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size after conversion");

    const TextureFormat wanted = compress ? kTexFormatDXT5 : kTexFormatARGB32;
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != wanted)
    {
        if (!texture.InitTexture(width, height, wanted, texture.HasMipMap() ? Texture2D::kMipmapMask : 0, 1))
        {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
    }
    ImageReference destination;
    if (compress)
    {
        if (!PrepareSideBuffer(width, height, texture.HasMipMap(), sideBuffer))
            png_error(png, "image too large to compress");
        destination = ImageReference(width, height, width * 4, kTexFormatRGBA32, sideBuffer->data());
    }
    else if (!texture.GetWriteImageReference(&destination, 0, 0))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rows.resize(size_t(height));
    // For a height of 4, file row 0 goes to stored row 3 and file row 3 to stored row 0.
    for (int r = 0; r < height; ++r)
        rows[size_t(r)] = destination.GetRowPtr(height - 1 - r);
    // An interlaced file takes seven passes over the same rows, each adding pixels to those
    // already there, so the row pointers must not change in between.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows.data(), nullptr, png_uint_32(height));
    // Reads the chunks after the pixels; an error there still fails the load, although the pixels
    // have been written by then.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct PNGWriteTarget
{
    std::vector<uint8_t>* buffer;
};

// Appends to the buffer, so bytes the caller had in it stay in front of the PNG.
void PNGWrite(png_structp png, png_bytep data, png_size_t count)
{
    std::vector<uint8_t>& buffer = *static_cast<PNGWriteTarget*>(png_get_io_ptr(png))->buffer;
    buffer.insert(buffer.end(), data, data + count);
}

void PNGFlush(png_structp) {}

bool EncodePNG(const ImageReference& copy, int colorType, const PNGSignificantBits& significant,
               std::vector<uint8_t>& buffer, std::string* message)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, &PNGError, &PNGIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    buffer.reserve(buffer.size() + 4096);
    PNGWriteTarget target = {&buffer};
    png_set_write_fn(png, &target, &PNGWrite, &PNGFlush);
    // Level 1 is zlib's fastest, trading file size for speed.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(copy.GetWidth()), png_uint_32(copy.GetHeight()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A red count of zero stands for no information. The chunk must be set before png_write_info,
    // which writes it out.
    if (significant.red != 0 && colorType == PNG_COLOR_TYPE_RGB)
    {
        png_color_8 bits = {};
        bits.red = significant.red;
        bits.green = significant.green;
        bits.blue = significant.blue;
        png_set_sBIT(png, info, &bits);
    }
    png_write_info(png, info);
    // Goes from the last stored row to the first, since PNG wants the top row first.
    for (int y = copy.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, copy.GetRowPtr(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool LoadJPGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress,
                        std::vector<uint8_t>* sideBuffer, bool* incomplete)
{
    // Cleared before any early return, so the caller reads a defined value after a failure too.
    if (incomplete)
        *incomplete = false;
    if (data == nullptr || size == 0)
        return false;
    std::string message;
    return DecodeJPEG(texture, static_cast<const uint8_t*>(data), size, compress, sideBuffer, incomplete, &message);
}

bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress,
                        std::vector<uint8_t>* sideBuffer)
{
    // The eight signature bytes are compared first, which spares other data the cost of setting up
    // a reader.
    if (data == nullptr || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
        return false;
    std::string message;
    std::vector<png_bytep> rows;
    return DecodePNG(texture, static_cast<const uint8_t*>(data), size, compress, sideBuffer, rows, &message);
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size, bool compress)
{
    // The caller's wish counts only where the device can compress on load.
    compress = compress && GetGraphicsCaps().canCompressTexturesOnLoad;
    std::vector<uint8_t> sideBuffer;
    bool incomplete = false;
    bool complete = true;
    // A JPEG that fails late may already have resized the texture or filled the side buffer, so
    // the PNG attempt clears the buffer and DecodePNG checks size and format afresh.
    if (!LoadJPGIntoTexture(texture, data, size, compress, &sideBuffer, &incomplete))
    {
        sideBuffer.clear();
        if (!LoadPNGIntoTexture(texture, data, size, compress, &sideBuffer))
        {
            ErrorStringObject("The image is neither a JPEG nor a PNG that can be read; a placeholder is shown instead",
                              &texture);
            complete = false;
            // An 8 x 8 RGB24 texture without mipmaps has 192 bytes of pixels, the size of the
            // placeholder.
            if (texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
                std::memcpy(texture.GetRawImageData(), kImagePlaceholderRGB24, sizeof(kImagePlaceholderRGB24));
        }
    }
    else if (incomplete)
    {
        WarningStringObject("The JPEG data ended before the image did; the missing part is left grey", &texture);
        complete = false;
    }
    const TextureFormat format = texture.GetTextureFormat();
    if (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5)
        return false;
    texture.UpdateImageData();
    return complete;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer,
                             const PNGSignificantBits& significant)
{
    if (!image.IsValidImage())
        return false;
    // These two formats carry no alpha and are written with three channels; the others become
    // RGBA.
    const bool rgb = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    ImageBuffer copy(image.GetWidth(), image.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    if (!copy.IsValidImage())
        return false;
    // The blit also packs the rows and gives the byte order EncodePNG passes to libpng, so the
    // image may have any row spacing.
    copy.BlitImage(image, ImageReference::BLIT_COPY);
    std::string message;
    if (!EncodePNG(copy, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, significant, buffer, &message))
        return false;
    return !buffer.empty();
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    // The PNG is built completely in memory first, so a failed encoding does not touch the file.
    std::vector<uint8_t> buffer;
    if (!ConvertImageToPNGBuffer(image, buffer))
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}
