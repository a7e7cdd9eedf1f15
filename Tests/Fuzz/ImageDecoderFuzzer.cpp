// Fuzz target for encoded images as scripts and downloads hand them over: the bytes go
// through the JPEG and PNG decoders into a texture (the placeholder when neither takes
// them), every decoded pixel is read, and the result is encoded as PNG again.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source writes a few valid PNGs of each
// colour type (through the engine's encoder) and JPEGs in colour, grey and progressive
// form (through the library's encoder) into the folder it is given.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace
{
void RegisterClasses()
{
    RegisterAllClasses();
    Object::InitializeClasses();
}

Texture2D* NewTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    texture->SetIsReadable(true);
    return texture;
}

volatile uint32_t gSink = 0;
void ReadEveryByte(const Texture2DUpload& upload)
{
    const int64_t bytes = CalculateMipMapOffset64(upload.width, upload.height, upload.format, upload.mipCount);
    uint32_t sum = 0;
    for (int64_t i = 0; i < bytes; ++i)
        sum += upload.data[i];
    gSink = gSink + sum;
}
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

namespace
{
std::vector<uint8_t> EncodeJPEG(int width, int height, int components, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * components);
    while (info.next_scanline < info.image_height)
    {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE(i * 7 + info.next_scanline * 13);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RegisterClasses();
    std::vector<std::vector<uint8_t>> seeds;
    for (TextureFormat format : {kTexFormatRGB24, kTexFormatARGB32})
    {
        ImageBuffer image(5, 3, format);
        for (int i = 0; i < 5 * 3 * GetBytesPerPixel(format); ++i)
            image.GetImageData()[i] = uint8_t(i * 29 + 3);
        std::vector<uint8_t> png;
        if (ConvertImageToPNGBuffer(image, png))
            seeds.push_back(png);
    }
    seeds.push_back(EncodeJPEG(9, 7, 3, false));
    seeds.push_back(EncodeJPEG(16, 8, 1, false));
    seeds.push_back(EncodeJPEG(12, 12, 3, true));
    int written = 0;
    for (const std::vector<uint8_t>& bytes : seeds)
    {
        const std::string path = std::string(argv[1]) + "/image-" + std::to_string(written);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            std::fclose(f);
        }
    }
    return written == 5 ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterClasses();
    SetUploadTexture2DFunction(&ReadEveryByte);
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

// The pixels an input's header declares (PNG IHDR, JPEG start of frame), 0 when none is
// found. The decoders accept up to 10000 x 10000, and decoding and scaling that much under
// the sanitizers takes longer than the per-input limit: such inputs are left out here, the
// size checks themselves are the unit tests'.
uint64_t DeclaredPixels(const uint8_t* data, size_t size)
{
    auto big16 = [&](size_t at) { return uint32_t(data[at]) << 8 | data[at + 1]; };
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P')
        return uint64_t(big16(16) << 16 | big16(18)) * uint64_t(big16(20) << 16 | big16(22));
    for (size_t at = 2; at + 9 <= size && data[0] == 0xFF && data[1] == 0xD8;)
    {
        // The decoder skips bytes between segments up to the next marker; so does this.
        if (data[at] != 0xFF || data[at + 1] == 0xFF || data[at + 1] == 0x00)
        {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return uint64_t(big16(at + 5)) * big16(at + 7);
        at += 2 + big16(at + 2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20) || DeclaredPixels(data, size) > (1u << 20))
        return 0;
    // A copy of exactly the input, so that any read past its end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    Texture2D* texture = NewTexture();
    LoadMemoryBufferIntoTexture(*texture, bytes.data(), bytes.size(), false);
    if (texture->GetRawImageData() != nullptr)
    {
        ImageReference level;
        if (texture->GetWriteImageReference(&level, 0, 0))
        {
            std::vector<uint8_t> png;
            ConvertImageToPNGBuffer(level, png);
        }
    }
    DestroySingleObject(texture);
    return 0;
}

#endif
