// A 10k-vertex dynamic chunk (position, colour, uv: 24 bytes a vertex) written every frame,
// beside a memcpy of the same 240000 bytes, and the same chunk written and drawn on Mesa.
// Allocations counted through every allocator (malloc, realloc and the rest, operator new
// among them: Common/AllocationCounter) and the chunk memory's address and capacity must
// not change once the buffer has grown.
#include "Common/AllocationCounter.h"
#include "Common/RunRecorder.h"
#include "Host/EGL/HostEGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"

#include <GLES/glext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// GetBench builds one GL context, device and vertex set that the benchmarks share. Steady runs the
// chunk cases on them through WriteChunk, and Floor_Memcpy copies the same source vertices as the
// yardstick. Steady lets the buffer grow first, notes its address and capacity, times the loop and
// then compares both again, so growth stays out of the timed part. RatioReporter divides the
// recorded times by the floor's for the summary.
const int kVertexCount = 10000;

// WriteChunk casts the chunk memory to this struct, so its fields must match the layout that the
// device gives a chunk with kChannels.
struct Vertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};
// 12 bytes of position, 4 of colour and 8 of uv leave no padding; 10000 of them make the 240000
// bytes in the floor's name.
static_assert(sizeof(Vertex) == 24);

const uint32_t kChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelUV);

struct Bench
{
    // HostSetGLBackend is given this member's address, so the Bench must outlive all GL use;
    // GetBench never deletes it.
    HostEGLBackend backend;
    GfxDevice* device = nullptr;
    unsigned framebuffer = 0;
    std::vector<Vertex> source;
    VertexChannelBindings bindings;
    ChannelBindingsView view{};
};

Bench& GetBench()
{
    // The static runs the setup once, however often the library calls a benchmark function to
    // settle its iteration count. A failed setup ends the process, as no case can run without a
    // context.
    static Bench* bench = [] {
        Bench* b = new Bench;
        std::string error;
        HostGLContext* context = nullptr;
        // The context stays null when Initialize fails, so the one test below catches both
        // failures, and MakeCurrent is not called on null.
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
        const GLESFunctions& gl = GetDriverGLESFunctions();
        // The draws land in this 64 by 64 colour renderbuffer, which stays bound through its
        // framebuffer for the whole run.
        GLuint color = 0;
        gl.genRenderbuffers(1, &color);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, color);
        gl.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 64, 64);
        gl.genFramebuffers(1, &b->framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, b->framebuffer);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color);
        InitGraphicsCaps(GetGraphicsCaps());
        b->device = new GfxDevice();
        SetGfxDevice(b->device);
        b->device->SetViewport(0, 0, 64, 64);
        b->source.resize(kVertexCount);
        for (int i = 0; i < kVertexCount; ++i)
        {
            Vertex& v = b->source[i];
            // The vertices form a grid of 100 by 100 from -1 to 0.98: vertex 4321 has column 21
            // and row 43, so x is -0.58 and y is -0.14.
            v.position[0] = float(i % 100) * 0.02f - 1.0f;
            v.position[1] = float(i / 100) * 0.02f - 1.0f;
            v.position[2] = -1.0f;
            // The cast keeps the low eight bits, so red repeats every 256 vertices: vertex 300
            // gets 44.
            v.color[0] = uint8_t(i);
            v.color[1] = 128;
            v.color[2] = 64;
            v.color[3] = 255;
            v.uv[0] = v.uv[1] = 0.5f;
        }
        b->bindings.Bind(kSourcePosition, kTargetVertex);
        b->bindings.Bind(kSourceColor, kTargetColor);
        b->bindings.Bind(kSourceUV, kTargetTexCoord0);
        // The view is read from the bindings, so it has to be filled after the three Bind calls.
        b->view = {b->bindings.GetSources(), b->bindings.GetTargetMask(), b->bindings.GetSourceMask(),
                   b->bindings.IsValid()};
        return b;
    }();
    return *bench;
}

// Fills the chunk in one copy (geometry kept ready, as a batch is) or vertex by vertex (as
// particles and text are written).
void WriteChunk(DynamicVBO& vbo, const std::vector<Vertex>& source, bool eachVertex = false)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    // Quads are asked for with an index count of 0, so the indices pointer goes unused. A refused
    // chunk aborts, since timing an unwritten one would mean nothing.
    if (!vbo.GetChunk(kChannels, kVertexCount, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
        abort();
    Vertex* out = static_cast<Vertex*>(vertices);
    if (eachVertex)
    {
        for (int i = 0; i < kVertexCount; ++i)
            out[i] = source[i];
    }
    else
    {
        std::copy(source.begin(), source.end(), out);
    }
    // The compiler must assume that the written memory is read here, so it cannot drop or postpone
    // the stores.
    benchmark::ClobberMemory();
    vbo.ReleaseChunk(kVertexCount, 0);
}

// Each iteration is one frame: a full chunk write and, with draw set, a draw that is waited for.
// The counters cover the whole loop, not one sampled frame.
void Steady(benchmark::State& state, bool draw, bool eachVertex = false)
{
    Bench& bench = GetBench();
    DynamicGLESVBO& vbo = static_cast<DynamicGLESVBO&>(bench.device->GetDynamicVBO());
    WriteChunk(vbo, bench.source);  // grows the buffer once
    // A first draw here keeps its one-time setup out of the time and the allocation count.
    if (draw)
        vbo.DrawChunk(bench.view, kVertexCount / 2);
    void* memory = nullptr;
    void* unused = nullptr;
    // This request only learns the address of the grown buffer; releasing it with 0 vertices
    // leaves the chunk empty.
    vbo.GetChunk(kChannels, kVertexCount, 0, DynamicVBO::kDrawQuads, &memory, &unused);
    vbo.ReleaseChunk(0, 0);
    const size_t capacity = vbo.GetVertexCapacity();
    // Taken last before the loop, so the growth and the address request above are not counted.
    const long allocationsBefore = AllocationCount();
    for (auto _ : state)
    {
        WriteChunk(vbo, bench.source, eachVertex);
        if (draw)
        {
            // 10000 / 2 = 5000, two triangles for each of the 2500 four-vertex quads.
            vbo.DrawChunk(bench.view, kVertexCount / 2);
            // GL may queue the draw and return; finish waits for it, so the time includes the
            // rendering.
            GetDriverGLESFunctions().finish();
        }
    }
    void* after = nullptr;
    vbo.GetChunk(kChannels, kVertexCount, 0, DynamicVBO::kDrawQuads, &after, &unused);
    vbo.ReleaseChunk(0, 0);
    // The max keeps the division valid if no iteration ran.
    state.counters["allocs_per_frame"] =
        double(AllocationCount() - allocationsBefore) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["memory_moved"] = (after != memory || vbo.GetVertexCapacity() != capacity) ? 1 : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * int64_t(sizeof(Vertex)));
}

void Floor_Memcpy(benchmark::State& state)
{
    Bench& bench = GetBench();
    // Allocated before the loop, so the floor times the copy alone.
    std::vector<Vertex> destination(kVertexCount);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), bench.source.data(), kVertexCount * sizeof(Vertex));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * int64_t(sizeof(Vertex)));
}

void ChunkWrite(benchmark::State& state)
{
    Steady(state, false);
}

void ChunkWriteEach(benchmark::State& state)
{
    Steady(state, false, true);
}

void ChunkWriteAndDraw(benchmark::State& state)
{
    Steady(state, true);
}

// PrintSummary looks the results up by these names, so a renamed benchmark must be renamed there
// too.
BENCHMARK(Floor_Memcpy)->Name("Floor/Memcpy240000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ChunkWrite)->Name("DynamicChunk/Write10k")->Unit(benchmark::kMicrosecond);
BENCHMARK(ChunkWriteEach)->Name("DynamicChunk/WriteEachVertex10k")->Unit(benchmark::kMicrosecond);
BENCHMARK(ChunkWriteAndDraw)->Name("DynamicChunk/WriteAndDraw10k")->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        // Without a floor time, as when a filter leaves that benchmark out, there is nothing to
        // divide by and no table is printed.
        const double floor = Time("Floor/Memcpy240000");
        if (floor <= 0)
            return;
        std::printf("\n10k vertices of 24 bytes a frame, against a memcpy of the same bytes "
                    "(speed = memcpy time / time; the goal for the write is at least 0.5):\n");
        // The two ratios are inverses: with a floor of 20 us, a write of 40 us prints 2.00x and
        // speed 0.50, just meeting the goal.
        for (const char* name : {"DynamicChunk/Write10k", "DynamicChunk/WriteEachVertex10k", "DynamicChunk/WriteAndDraw10k"})
            if (Has(name))
                std::printf("  %-30s %9.2f us  %6.2fx memcpy time  speed %.2f\n", name, Time(name),
                            Time(name) / floor, floor / Time(name));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
