/*
 * Saves 5-6-5 frames as PNG files and reads such files back. CaptureMainSurface fetches the
 * window's pixels and gives them to WriteRGB565PNG, which widens them and uses the engine's
 * encoder. ReadPNGAsRGB565 opens a file and leaves the decoding to DecodeRows, where libpng
 * reports errors by a long jump. Each function returns false with the reason in error.
 */
#include "Programs/Player/FrameCapture.h"
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"
#include "Runtime/Graphics/ImageCodecs.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace
{
struct FileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};
typedef std::unique_ptr<FILE, FileCloser> FilePtr;

// libpng requires that an error handler does not return. The message is copied into the caller's
// string first, then control jumps to the setjmp in DecodeRows.
void ReportError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Given to libpng in place of its default handler, which would print warnings to stderr.
void IgnoreWarning(png_structp, png_const_charp) {}

// The libpng work sits in its own frame: after a longjmp back to its setjmp, only the
// caller's objects, reached through references, are used again.
bool DecodeRows(FILE* file, std::vector<uint16_t>& pixels, int& width, int& height, std::vector<png_byte>& row,
                std::string& error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, &ReportError, &IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Reached a second time when libpng fails in a later call; ReportError has already filled in
    // the error. The row buffer belongs to the caller because a long jump runs no destructors
    // here.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    // Palette, grey and 16-bit images are refused, as the loop below expects three or four bytes a
    // pixel. Interlaced ones would need several passes, and each row is read just once.
    if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not an 8-bit RGB image";
        return false;
    }
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    // Checked before the buffers are sized, so a damaged header cannot ask for a huge allocation.
    // The limit is 67108864 pixels; 8192 by 8192 just passes.
    if (uint64_t(width) * uint64_t(height) > (uint64_t(1) << 26))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "the image is larger than any frame";
        return false;
    }
    const size_t channels = type == PNG_COLOR_TYPE_RGB ? 3 : 4;
    row.resize(size_t(width) * channels);
    pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
    {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x)
        {
            const png_byte* p = &row[size_t(x) * channels];
            // Red 255, green 128 and blue 8 become 31, 32 and 1, packed as 0xFC01. An alpha byte
            // is skipped.
            pixels[size_t(y) * size_t(width) + x] = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        }
    }
    // Reads on to the end of the file, so damage after the last row also makes the call fail,
    // although the pixels are already filled in.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
}

bool WriteRGB565PNG(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height,
                    std::string& error)
{
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
    {
        error = "no pixels to write";
        return false;
    }
    // Widened into an RGB image stored bottom row first, as the engine's encoder expects.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
    {
        const uint16_t* source = &pixels[size_t(y) * size_t(width)];
        // Flips the rows: with a height of 3, source row 0 goes to row 2 of the image.
        uint8_t* row = &rgb[size_t(height - 1 - y) * size_t(width) * 3];
        for (int x = 0; x < width; ++x)
        {
            const unsigned r = (source[x] >> 11) & 31, g = (source[x] >> 5) & 63, b = source[x] & 31;
            // Red 16 becomes 128 + 4 = 132, and 132 >> 3 gives 16 again. The full value 31 becomes
            // 255, so white stays white.
            row[x * 3 + 0] = uint8_t((r << 3) | (r >> 2));
            row[x * 3 + 1] = uint8_t((g << 2) | (g >> 4));
            row[x * 3 + 2] = uint8_t((b << 3) | (b >> 2));
        }
    }
    PNGSignificantBits significant;
    significant.red = 5;
    significant.green = 6;
    significant.blue = 5;
    std::vector<uint8_t> encoded;
    if (!ConvertImageToPNGBuffer(ImageReference(width, height, width * 3, kTexFormatRGB24, rgb.data()), encoded,
                                 significant))
    {
        error = "cannot encode the frame";
        return false;
    }
    FilePtr file(fopen(path.c_str(), "wb"));
    // Flushed explicitly because FileCloser drops the result of fclose, and a full disk might
    // otherwise go unnoticed. A failed write can leave a partial file behind.
    if (!file || fwrite(encoded.data(), 1, encoded.size(), file.get()) != encoded.size() || fflush(file.get()) != 0)
    {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

bool ReadPNGAsRGB565(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height,
                     std::string& error)
{
    FilePtr file(fopen(path.c_str(), "rb"));
    if (!file)
    {
        error = "cannot read '" + path + "'";
        return false;
    }
    std::vector<png_byte> row;
    return DecodeRows(file.get(), pixels, width, height, row, error);
}

bool CaptureMainSurface(const std::string& path, std::string& error)
{
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    if (!ReadMainSurfacePixels(pixels, width, height))
    {
        error = "there is no window surface to capture";
        return false;
    }
    return WriteRGB565PNG(path, pixels, width, height, error);
}
