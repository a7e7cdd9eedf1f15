// PNG decode and encode of a 1024x1024 image through the engine beside libpng called
// directly with the same settings:
// - Decode/Engine: LoadPNGIntoTexture of an RGBA PNG into an ARGB32 texture of that size
//   (rows turned around, alpha swapped in front).
// - Decode/Direct: the same file read by libpng with the same transformations into a
//   buffer, rows turned around the same way.
// - Encode/Engine: ConvertImageToPNGBuffer of an ARGB32 image (converted to RGBA, level 1).
// - Encode/Direct: the same ARGB32 pixels turned into a new RGBA buffer by a plain loop,
//   then written by libpng at level 1 into a vector.
// The summary prints each engine time divided by its direct one (goal: at most 1.1).
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const int kSide = 1024;

// A picture that compresses like a photo more than like a flat fill: gradients with noise.
std::vector<uint8_t> MakeRGBA()
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        seed = seed * 1664525u + 1013904223u;
        const int x = int((i / 4) % kSide), y = int((i / 4) / kSide);
        pixels[i + 0] = uint8_t(x / 4 + (seed >> 28));
        pixels[i + 1] = uint8_t(y / 4 + ((seed >> 24) & 7));
        pixels[i + 2] = uint8_t((x + y) / 8);
        pixels[i + 3] = 255;
    }
    return pixels;
}

struct Writer
{
    std::vector<uint8_t>* out;
};
void WriteData(png_structp png, png_bytep data, png_size_t size)
{
    std::vector<uint8_t>& out = *static_cast<Writer*>(png_get_io_ptr(png))->out;
    out.insert(out.end(), data, data + size);
}
void Flush(png_structp) {}

bool DirectEncode(const uint8_t* rgba, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    out.reserve(4096);
    Writer writer = {&out};
    png_set_write_fn(png, &writer, &WriteData, &Flush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = kSide - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * kSide * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Reader
{
    const uint8_t* data;
    size_t left;
};
void ReadData(png_structp png, png_bytep out, png_size_t size)
{
    Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (size > r->left)
        png_error(png, "Read Error");
    std::memcpy(out, r->data, size);
    r->data += size;
    r->left -= size;
}

bool DirectDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Reader reader = {file.data(), file.size()};
    png_set_read_fn(png, &reader, &ReadData);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_swap_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int height = int(png_get_image_height(png, info));
    for (int r = 0; r < height; ++r)
        rows[size_t(r)] = &pixels[size_t(height - 1 - r) * kSide * 4];
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows.data(), nullptr, png_uint_32(height));
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

const std::vector<uint8_t>& RGBA()
{
    static const std::vector<uint8_t> pixels = MakeRGBA();
    return pixels;
}
const std::vector<uint8_t>& File()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> out;
        DirectEncode(RGBA().data(), out);
        return out;
    }();
    return file;
}

void DecodeEngine(benchmark::State& state)
{
    RegisterLinkedClasses();
    Object::InitializeClasses();
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    texture->InitTexture(kSide, kSide, kTexFormatARGB32, 0);
    const std::vector<uint8_t>& file = File();
    for (auto _ : state)
    {
        if (!LoadPNGIntoTexture(*texture, file.data(), file.size(), false, nullptr))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(texture->GetRawImageData());
    }
    DestroySingleObject(texture);
}
BENCHMARK(DecodeEngine)->Name("Decode/Engine")->Unit(benchmark::kMillisecond);

void DecodeDirect(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    const std::vector<uint8_t>& file = File();
    for (auto _ : state)
    {
        if (!DirectDecode(file, pixels, rows))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(DecodeDirect)->Name("Decode/Direct")->Unit(benchmark::kMillisecond);

// The same pixels as ARGB32, as a texture holds them.
const std::vector<uint8_t>& ARGB()
{
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> argb(RGBA().size());
        for (size_t i = 0; i < argb.size(); i += 4)
        {
            argb[i] = RGBA()[i + 3];
            std::memcpy(&argb[i + 1], &RGBA()[i], 3);
        }
        return argb;
    }();
    return pixels;
}

void EncodeEngine(benchmark::State& state)
{
    std::vector<uint8_t> argb = ARGB();
    ImageReference image(kSide, kSide, kSide * 4, kTexFormatARGB32, argb.data());
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        if (!ConvertImageToPNGBuffer(image, out))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(EncodeEngine)->Name("Encode/Engine")->Unit(benchmark::kMillisecond);

void EncodeDirect(benchmark::State& state)
{
    const std::vector<uint8_t>& argb = ARGB();
    for (auto _ : state)
    {
        // The conversion the engine must make: A, R, G, B bytes to R, G, B, A.
        std::unique_ptr<uint8_t[]> rgba(new uint8_t[argb.size()]);
        for (size_t i = 0; i < argb.size(); i += 4)
        {
            uint32_t word;
            std::memcpy(&word, &argb[i], 4);
            word = (word >> 8) | (word << 24);
            std::memcpy(&rgba[i], &word, 4);
        }
        std::vector<uint8_t> out;
        if (!DirectEncode(rgba.get(), out))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(EncodeDirect)->Name("Encode/Direct")->Unit(benchmark::kMillisecond);

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        std::printf("\nengine against libpng called directly (goal: at most 1.1):\n");
        for (const char* kind : {"Decode", "Encode"})
        {
            const std::string engine = std::string(kind) + "/Engine", direct = std::string(kind) + "/Direct";
            if (!Has(engine) || !Has(direct) || Seconds(direct) <= 0)
                continue;
            std::printf("  %-8s engine %8.2f ms  direct %8.2f ms  %5.2f of direct\n", kind, Seconds(engine) * 1e3,
                        Seconds(direct) * 1e3, Seconds(engine) / Seconds(direct));
        }
    }
};
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
