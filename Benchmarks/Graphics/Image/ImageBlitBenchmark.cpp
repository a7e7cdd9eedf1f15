// Format conversion of a 1024x1024 image through the blitter, beside memcpy of the bytes
// the conversion writes as the floor:
//
// - Convert/ARGB32ToRGBA32: 4 MB in, 4 MB out; floor Floor/Memcpy/4MB.
// - Convert/RGB24ToRGB565: 3 MB in, 2 MB out; floor Floor/Memcpy/2MB.
// - Convert/RGBA32ToARGB4444: 4 MB in, 2 MB out; floor Floor/Memcpy/2MB.
// - Convert/RGB565ToRGBA32: 2 MB in, 4 MB out; floor Floor/Memcpy/4MB.
//
// - Decode/ETC1 and Decode/DXT1: software block decoding into 4 MB of RGBA32; floor
//   Floor/Memcpy/4MB (the decoded bytes).
//
// The summary prints each one's speed as a fraction of memcpy's (memcpy time over its
// time, each taken as the fastest repetition); the conversion goal is at least 0.33.
#include "Runtime/Graphics/ETCDecompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/S3Decompression.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kSize = 1024;

std::vector<uint8_t> Pixels(TextureFormat format)
{
    std::vector<uint8_t> bytes(size_t(kSize) * kSize * GetBytesPerPixel(format) + 16);
    uint32_t seed = 7;
    for (uint8_t& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

void Convert(benchmark::State& state, TextureFormat from, TextureFormat to)
{
    std::vector<uint8_t> src = Pixels(from), dst = Pixels(to);
    ImageReference source(kSize, kSize, kSize * GetBytesPerPixel(from), from, src.data());
    ImageReference destination(kSize, kSize, kSize * GetBytesPerPixel(to), to, dst.data());
    for (auto _ : state)
    {
        destination.BlitImage(source);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * GetBytesPerPixel(to));
}

// Random blocks: every ETC mode and DXT colour mode turns up.
void Decode(benchmark::State& state, TextureFormat format)
{
    std::vector<uint8_t> blocks(size_t(CalculateImageSize(kSize, kSize, format)));
    uint32_t seed = 11;
    for (uint8_t& b : blocks)
    {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        if (format == kTexFormatETC_RGB4)
            DecompressBlocks(format, kSize, kSize, blocks.data(), kSize, kSize, rgba.data());
        else
            DecompressDXTImage(format, kSize, kSize, blocks.data(), rgba.data(), kSize * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
}

void Memcpy(benchmark::State& state, int bytesPerPixel)
{
    const size_t bytes = size_t(bytesPerPixel) * kSize * kSize;
    std::vector<uint8_t> src(bytes, 1), dst(bytes, 2);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK_CAPTURE(Convert, ARGB32ToRGBA32, kTexFormatARGB32, kTexFormatRGBA32)
    ->Name("Convert/ARGB32ToRGBA32")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Memcpy, 4MB, 4)->Name("Floor/Memcpy/4MB")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Convert, RGB24ToRGB565, kTexFormatRGB24, kTexFormatRGB565)
    ->Name("Convert/RGB24ToRGB565")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Convert, RGBA32ToARGB4444, kTexFormatRGBA32, kTexFormatARGB4444)
    ->Name("Convert/RGBA32ToARGB4444")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Convert, RGB565ToRGBA32, kTexFormatRGB565, kTexFormatRGBA32)
    ->Name("Convert/RGB565ToRGBA32")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decode, ETC1, kTexFormatETC_RGB4)->Name("Decode/ETC1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decode, DXT1, kTexFormatDXT1)->Name("Decode/DXT1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Memcpy, 2MB, 2)->Name("Floor/Memcpy/2MB")->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        struct Pair
        {
            const char* conversion;
            const char* floor;
        };
        const Pair pairs[] = {{"Convert/ARGB32ToRGBA32", "Floor/Memcpy/4MB"},
                              {"Convert/RGB24ToRGB565", "Floor/Memcpy/2MB"},
                              {"Convert/RGBA32ToARGB4444", "Floor/Memcpy/2MB"},
                              {"Convert/RGB565ToRGBA32", "Floor/Memcpy/4MB"},
                              {"Decode/ETC1", "Floor/Memcpy/4MB"},
                              {"Decode/DXT1", "Floor/Memcpy/4MB"}};
        std::printf("\nspeed against memcpy (conversion goal: at least 0.33):\n");
        for (const Pair& p : pairs)
        {
            if (!Has(p.conversion) || !Has(p.floor) || Seconds(p.conversion) <= 0)
                continue;
            std::printf("  %-28s %9.1f us  memcpy %9.1f us  %5.2f of memcpy\n", p.conversion,
                        Seconds(p.conversion) * 1e6, Seconds(p.floor) * 1e6, Seconds(p.floor) / Seconds(p.conversion));
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
