/*
 * Writes and reads 8-bit RGBA PNGs with libpng, fetches a rendered frame from the driver and
 * compares it with a stored reference. A test passes what ReadFramebuffer returns to
 * CompareWithReference, which loads the stored picture and counts the channels that differ too
 * much. Pictures hold four bytes per pixel, top row first and without row padding, so two of equal
 * size can be compared byte by byte. The PNG functions report failure by returning false with the
 * error text filled.
 */
#include "ReferenceImage.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
struct File
{
    FILE* file;
    ~File()
    {
        if (file)
            fclose(file);
    }
};
}

bool WriteRGBAPNG(const std::string& path, const RGBAImage& image, std::string& error)
{
    // Opened before setjmp, so a jump back from libpng does not skip its construction and the
    // destructor closes the file on each return below.
    File out{fopen(path.c_str(), "wb")};
    if (!out.file)
    {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // No error callbacks were given, so a libpng failure in a later call jumps back here and
    // setjmp then returns non-zero. The test of info comes first, which keeps png_jmpbuf from
    // being reached with a null png.
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, out.file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixels.data() + size_t(y) * image.width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadRGBAPNG(const std::string& path, RGBAImage& image, std::string& error)
{
    png_image reader = {};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&reader, path.c_str()))
    {
        error = "cannot read " + path + ": " + reader.message;
        return false;
    }
    // The format has to be set before the size is taken: PNG_IMAGE_SIZE works from it, and
    // png_image_finish_read converts the file's own layout to it.
    reader.format = PNG_FORMAT_RGBA;
    image.width = int(reader.width);
    image.height = int(reader.height);
    image.pixels.resize(PNG_IMAGE_SIZE(reader));
    // A row stride of 0 means tightly packed rows, top first.
    if (!png_image_finish_read(&reader, nullptr, image.pixels.data(), 0, nullptr))
    {
        error = "cannot decode " + path + ": " + reader.message;
        return false;
    }
    return true;
}

RGBAImage ReadFramebuffer(int width, int height)
{
    RGBAImage image;
    image.width = width;
    image.height = height;
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    const GLESFunctions& gl = GetDriverGLESFunctions();
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    const size_t row = size_t(width) * 4;
    // OpenGL delivers the bottom row first, so output row y comes from row height - 1 - y: with a
    // height of 64, row 0 is taken from row 63.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + size_t(height - 1 - y) * row, row, image.pixels.data() + size_t(y) * row);
    return image;
}

std::string CompareWithReference(const std::string& name, const RGBAImage& image, int tolerance)
{
    const std::string reference = std::string(TOLVU_FIXTURES_DIR) + "/GfxDevice/" + name + ".png";
    std::string error;
    // This returns before the reference is read, so one that does not exist yet can be made.
    if (getenv("TOLVU_UPDATE_REFERENCES"))
        return WriteRGBAPNG(reference, image, error) ? std::string() : error;
    RGBAImage expected;
    if (!ReadRGBAPNG(reference, expected, error))
        return error;
    std::string difference;
    // Sizes are compared first because the loop below uses one index for both pixel arrays.
    if (expected.width != image.width || expected.height != image.height)
    {
        difference = "size differs";
    }
    else
    {
        int worst = 0;
        size_t count = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i)
        {
            // Widened to int so the difference can be negative before abs. With a tolerance of 2,
            // 10 against 12 passes and 10 against 13 is counted.
            const int d = std::abs(int(image.pixels[i]) - int(expected.pixels[i]));
            if (d > tolerance)
            {
                ++count;
                worst = std::max(worst, d);
            }
        }
        if (count)
            difference = std::to_string(count) + " channels differ by more than " + std::to_string(tolerance) +
                         ", at most " + std::to_string(worst);
    }
    if (!difference.empty())
    {
        const std::string actual = std::string(TOLVU_BINARY_DIR) + "/" + name + ".actual.png";
        WriteRGBAPNG(actual, image, error);
        difference += " (frame written to " + actual + ")";
    }
    return difference;
}
