// One upload of a 1024x1024 RGBA32 texture (one level, then glFinish so that Mesa has taken
// the pixels), and the same through the engine's Texture2D with a full mip chain, beside
// memcpy of the same 4 MB as the floor, in one run on Mesa's headless OpenGL ES.
#include "Common/RunRecorder.h"
#include "Host/EGL/HostEGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadGLES.h"
#include "Common/LinkedClasses.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const int kSize = 1024;

// The backend is registered by address and the device through a raw pointer, so a Bench has to
// stay in place for as long as anything draws.
struct Bench
{
    HostEGLBackend backend;
    GfxDevice* device = nullptr;
};

// The first call builds the one Bench and later calls return it. It is allocated with new and not
// deleted, so the context and device last until the process exits. Both upload benchmarks call
// this before they touch GL or the engine.
Bench& GetBench()
{
    static Bench* bench = [] {
        Bench* b = new Bench;
        std::string error;
        HostGLContext* context = nullptr;
        if (b->backend.Initialize(error))
            context = b->backend.CreateContext(1);
        // A failed Initialize leaves context null, so this one test covers both failures, and the
        // short circuit keeps MakeCurrent from being given a null context.
        if (!context || !b->backend.MakeCurrent(context))
        {
            std::fprintf(stderr, "no OpenGL ES 1 context: %s\n", error.c_str());
            std::exit(1);
        }
        HostSetGLBackend(&b->backend);
        // The entry points are loaded once a context is current and the backend is set. The
        // capabilities and the device come after them.
        if (!LoadGLESFunctions())
        {
            std::fprintf(stderr, "the driver lacks entry points\n");
            std::exit(1);
        }
        InitGraphicsCaps(GetGraphicsCaps());
        b->device = new GfxDevice();
        SetGfxDevice(b->device);
        // Registration comes before InitializeClasses; the mip chain benchmark later creates its
        // Texture2D by class ID.
        RegisterLinkedClasses();
        Object::InitializeClasses();
        return b;
    }();
    return *bench;
}

void UploadRGBA32(benchmark::State& state)
{
    GetBench();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0x80);
    // The name is created once, outside the timed loop, so each iteration uploads into the same
    // texture.
    const int name = GetGfxDevice().CreateTextureID();
    for (auto _ : state)
    {
        UploadTexture2DGLES(Texture2DUpload{name, 2, pixels.data(), kSize, kSize, kTexFormatRGBA32, 1, true, 0, 0});
        GetGLESFunctions().finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void UploadTexture2DWithMips(benchmark::State& state)
{
    GetBench();
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    texture->InitTexture(kSize, kSize, kTexFormatRGBA32, Texture2D::kMipmapMask);
    std::memset(texture->GetRawImageData(), 0x80, size_t(texture->GetCompleteImageSize()));
    for (auto _ : state)
    {
        texture->UploadTexture(false);
        GetGLESFunctions().finish();
    }
    // The size is read from the texture, so this has to come before the texture is destroyed.
    state.SetBytesProcessed(int64_t(state.iterations()) * texture->GetCompleteImageSize());
    DestroySingleObject(texture);
}

void Memcpy(benchmark::State& state)
{
    // Filling both buffers touches their pages before timing starts, which keeps first-use page
    // faults out of the floor.
    std::vector<uint8_t> src(size_t(kSize) * kSize * 4, 1), dst(src.size(), 2);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

BENCHMARK(UploadRGBA32)->Name("Upload/RGBA32")->Unit(benchmark::kMicrosecond);
BENCHMARK(UploadTexture2DWithMips)->Name("Upload/Texture2DMipChain")->Unit(benchmark::kMicrosecond);
BENCHMARK(Memcpy)->Name("Floor/Memcpy/4MB")->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        const char* floor = "Floor/Memcpy/4MB";
        // Without a floor time, for example when a filter left that benchmark out, there is
        // nothing to divide by.
        if (!Has(floor) || Seconds(floor) <= 0)
            return;
        // A full mip chain holds about 4/3 of the top level's bytes, so 1.33x for
        // Upload/Texture2DMipChain would equal memcpy's speed per byte.
        std::printf("\nagainst memcpy of the 4 MB level:\n");
        for (const char* name : {"Upload/RGBA32", "Upload/Texture2DMipChain"})
            if (Has(name))
                std::printf("  %-28s %9.1f us  %6.2fx memcpy\n", name, Seconds(name) * 1e6,
                            Seconds(name) / Seconds(floor));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
