// Cost of setting the device's blend, depth and raster records: the same records again
// (the cache says nothing changed, no GL call) and two alternating sets (every set reaches
// Mesa), beside a plain non-inlined function call as the floor, in one run.
#include "Common/RunRecorder.h"
#include "Host/EGL/HostEGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <GLES/glext.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// GetBench makes a GL context, a device and two sets of state records once, and Apply sets the
// three records of one set on the device. RedundantStateChange applies the same set over and over,
// while RealStateChange alternates the two. RatioReporter then divides both times by that of
// PlainCall, so a printed ratio stands for three set calls against one function call.
struct Records
{
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceRasterState* raster;
};

struct Bench
{
    HostEGLBackend backend;
    GfxDevice* device = nullptr;
    Records a{}, b{};
};

// Built on first use and kept for the rest of the process, since the GL backend and the device
// stay in use. Nothing is drawn, so no framebuffer is set up.
Bench& GetBench()
{
    static Bench* bench = [] {
        Bench* b = new Bench;
        std::string error;
        HostGLContext* context = nullptr;
        if (b->backend.Initialize(error))
            context = b->backend.CreateContext(1);
        if (!context || !b->backend.MakeCurrent(context))
        {
            fprintf(stderr, "no OpenGL ES 1 context: %s\n", error.c_str());
            exit(1);
        }
        HostSetGLBackend(&b->backend);
        if (!LoadGLESFunctions())
        {
            fprintf(stderr, "the driver lacks entry points\n");
            exit(1);
        }
        InitGraphicsCaps(GetGraphicsCaps());
        b->device = new GfxDevice();
        GfxBlendState blend;
        blend.srcBlend = kBlendSrcAlpha;
        blend.dstBlend = kBlendOneMinusSrcAlpha;
        GfxDepthState depth;
        GfxRasterState raster;
        b->a = {b->device->CreateBlendState(blend), b->device->CreateDepthState(depth),
                b->device->CreateRasterState(raster)};
        // The descriptions are edited and used again for the second set, so the first set's
        // records must be created before this point.
        blend.srcBlend = kBlendOne;
        blend.dstBlend = kBlendOne;
        depth.depthWrite = 0;
        depth.depthFunc = kFuncLess;
        raster.cullMode = kCullOff;
        raster.depthBias = 1;
        b->b = {b->device->CreateBlendState(blend), b->device->CreateDepthState(depth),
                b->device->CreateRasterState(raster)};
        return b;
    }();
    return *bench;
}

void Apply(GfxDevice& device, const Records& records)
{
    // The second argument is the same for both sets, so only the record differs between calls.
    device.SetBlendState(records.blend, 0.0f);
    device.SetDepthState(records.depth);
    device.SetRasterState(records.raster);
}

// Without noinline and DoNotOptimize the compiler could fold the call into its caller, and the
// floor would no longer measure a call.
__attribute__((noinline)) int PlainCall(int value)
{
    benchmark::DoNotOptimize(value);
    return value + 1;
}

void Floor_PlainCall(benchmark::State& state)
{
    int value = 0;
    // Each result feeds the next call, so the calls run one after another.
    for (auto _ : state)
        value = PlainCall(value);
    benchmark::DoNotOptimize(value);
}

void RedundantStateChange(benchmark::State& state)
{
    Bench& bench = GetBench();
    // Setting the records once before timing makes even the first timed iteration a repeat.
    Apply(*bench.device, bench.a);
    for (auto _ : state)
        Apply(*bench.device, bench.a);
}

void RealStateChange(benchmark::State& state)
{
    Bench& bench = GetBench();
    // Starts with set b, then goes a, b, a, so neighbouring iterations in a run never apply the
    // same set.
    bool flip = false;
    for (auto _ : state)
    {
        Apply(*bench.device, flip ? bench.a : bench.b);
        flip = !flip;
    }
}

BENCHMARK(Floor_PlainCall)->Name("Floor/PlainCall");
BENCHMARK(RedundantStateChange)->Name("SetStates/Redundant");
BENCHMARK(RealStateChange)->Name("SetStates/Changed");

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        const double floor = Time("Floor/PlainCall");
        // A missing or zero floor time would make the ratios meaningless, so the table is left
        // out.
        if (floor <= 0)
            return;
        std::printf("\nblend + depth + raster set, against one plain function call:\n");
        for (const char* name : {"SetStates/Redundant", "SetStates/Changed"})
            if (Has(name))
                std::printf("  %-22s %8.2f ns  %7.2fx floor\n", name, Time(name), Time(name) / floor);
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
