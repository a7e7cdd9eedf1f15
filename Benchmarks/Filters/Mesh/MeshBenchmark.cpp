// Reading a mesh's stored form: a 65535-vertex mesh with positions, normals and one UV set
// read plain beside memcpy of the same bytes (the floor: the reader copies each channel in
// one block), and read from its level-1 compressed form (recorded). Then asking an
// unchanged mesh for its vertex buffer, which makes no GL call, beside a real call that
// does nothing. Cases and floors are timed side by side; the summary prints their ratios.
#include "Common/Floors.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "Host/EGL/HostEGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// 255 x 257 is exactly 65535, so the highest index, 65534, still fits in 16 bits. The grid loops
// below use 255 and 257 directly and must change together with this.
const int kVertices = 65535;

// Returns the mesh's stored bytes. CompleteWriting has to come before the return, since the writer
// works through a cache and the vector is complete only once that is finished.
std::vector<UInt8> Write(Mesh& mesh)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    mesh.TransferBinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The reverse of Write: the reader is given the range from 0 to the vector's full size, and End
// closes it before the local cache goes away.
void Read(Mesh& mesh, std::vector<UInt8>& bytes)
{
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    mesh.TransferBinaryRead(transfer);
    transfer.GetCachedReader().End();
}

// The source is written to both stored forms and also serves the vertex buffer case; the target is
// only read into. A null device means that no usable OpenGL ES context was found.
struct Workspace
{
    HostEGLBackend backend;
    GfxDevice* device = nullptr;
    Mesh* source = nullptr;
    Mesh* target = nullptr;
    std::vector<UInt8> plain, compressed;
};

// Built once, on the first call, and never deleted. A missing context is not fatal here: device
// stays null, and the meshes are still made, because reading them needs no device.
Workspace& GetWorkspace()
{
    static Workspace* workspace = [] {
        Workspace* w = new Workspace;
        RegisterLinkedClasses();
        Object::InitializeClasses();
        std::string error;
        HostGLContext* context = nullptr;
        if (w->backend.Initialize(error))
            context = w->backend.CreateContext(1);
        if (context && w->backend.MakeCurrent(context))
        {
            HostSetGLBackend(&w->backend);
            if (LoadGLESFunctions())
            {
                InitGraphicsCaps(GetGraphicsCaps());
                w->device = new GfxDevice();
                SetGfxDevice(w->device);
            }
        }
        if (!w->device)
            std::fprintf(stderr, "no OpenGL ES 1 context (%s): the vertex buffer case is skipped\n", error.c_str());

        // A grid of 255 x 257 vertices on a wave, two triangles a cell.
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uv;
        for (int i = 0; i < kVertices; ++i)
        {
            // Column and row of vertex i: vertex 600 is column 90 of row 2. The UVs divide by the
            // last column, 254, and the last row, 256, so they run from 0 to 1 inclusive.
            const float x = float(i % 255), z = float(i / 255);
            positions.push_back(Vector3f(x, std::sin(x * 0.1f) * std::cos(z * 0.1f), z));
            normals.push_back(Vector3f(0.0f, 1.0f, 0.0f));
            uv.push_back(Vector2f(x / 254.0f, z / 256.0f));
        }
        std::vector<uint16_t> indices;
        for (int z = 0; z + 1 < 257; ++z)
            for (int x = 0; x + 1 < 255; ++x)
            {
                // The four corners of a cell, the next row being 255 further on: column 1 of row 2
                // gives 511, 512, 766 and 767. The two triangles share the edge from b to c and
                // wind the same way.
                const uint16_t a = uint16_t(z * 255 + x), b = uint16_t(a + 1), c = uint16_t(a + 255),
                               d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        w->source = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        w->source->SetVertices(positions.data(), kVertices);
        w->source->SetNormals(normals.data(), kVertices);
        w->source->SetUV(uv.data(), kVertices);
        w->source->SetIndices(indices.data(), int(indices.size()), 0, kIndices16Bit);
        w->plain = Write(*w->source);
        // The setting is changed only around the second Write, after the plain form is taken, and
        // put back to 0 so that the source is left as it was.
        w->source->SetMeshCompression(1);
        w->compressed = Write(*w->source);
        w->source->SetMeshCompression(0);
        w->target = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        return w;
    }();
    return *workspace;
}

// Each run reads the form into a mesh kept between runs, as a reload does.
void ReadInto(Mesh& mesh, std::vector<UInt8>& bytes)
{
    Read(mesh, bytes);
    // Makes the result count as used, so the compiler cannot drop the read.
    benchmark::DoNotOptimize(mesh.GetVertices().data());
}

// The copy must already be at least as long as the bytes; the callers size it before timing, which
// keeps its allocation out of the floor.
void MemcpyOf(std::vector<UInt8>& copy, const std::vector<UInt8>& bytes)
{
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
}

void ReadPlain(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    std::vector<UInt8> copy(w.plain.size());
    // The count of 1 makes the reported time that of one whole read, not of one vertex.
    RunSideBySide(state, 1, [&] { ReadInto(*w.target, w.plain); }, {{"memcpy", [&] { MemcpyOf(copy, w.plain); }}});
}

void ReadCompressed(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    std::vector<UInt8> copy(w.plain.size());
    // The floor copies the plain bytes, not the smaller compressed ones, so this ratio and the
    // plain read's are measured against the same amount of data.
    RunSideBySide(state, 1, [&] { ReadInto(*w.target, w.compressed); },
                  {{"memcpy", [&] { MemcpyOf(copy, w.plain); }}});
}

// A thousand requests a run, beside a thousand real calls that do nothing.
void UnchangedVertexBuffer(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    if (!w.device)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    uint32_t missing = 0;
    const uint32_t channels = kPositionChannelMask | kNormalChannelMask | kUVChannelMask;
    // Asked once before timing, so that building the buffer is not part of the measurement.
    // Nothing changes the source after this, and the timed requests use the same channels.
    w.source->GetUpdatedVBO(channels, missing);
    FloorCallee* callee = NewFloorCallee();
    RunSideBySide(
        state, 1000,
        [&] {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(w.source->GetUpdatedVBO(channels, missing));
        },
        {{"call", [&] {
              for (int i = 0; i < 1000; ++i)
                  callee->Update();
          }}});
    // Freed only after RunSideBySide returns, since the timed lambda calls through this pointer.
    delete callee;
}

BENCHMARK(ReadPlain)->Name("Read/Plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadCompressed)->Name("Read/Compressed1")->Unit(benchmark::kMicrosecond);
BENCHMARK(UnchangedVertexBuffer)->Name("VBO/Unchanged");

// Prints the ratios from the recorded counters. A floor named "memcpy" is looked up as "x_memcpy",
// and "call" as "x_call", so renaming a floor or a case above means changing the strings here too.
class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        // The sizes come from the workspace, which this call builds if no case has done so yet.
        Workspace& w = GetWorkspace();
        std::printf("\n%d vertices: stored plain %zu bytes, compressed (level 1) %zu bytes\n", kVertices,
                    w.plain.size(), w.compressed.size());
        Ratio("Read/Plain", "x_memcpy", "plain read / memcpy of its bytes (goal <= 2)");
        Ratio("Read/Compressed1", "x_memcpy", "compressed read / memcpy of the plain bytes (recorded)");
        Ratio("VBO/Unchanged", "x_call", "unchanged GetUpdatedVBO / plain call");
        if (HasCounter("VBO/Unchanged", "ns"))
            std::printf("  unchanged GetUpdatedVBO: %.2f ns a request\n", Counter("VBO/Unchanged", "ns"));
    }

private:
    void Ratio(const char* run, const char* counter, const char* what) const
    {
        // A case that was skipped or not run has no counter, so its line is left out instead of
        // printing a meaningless ratio.
        if (HasCounter(run, counter))
            std::printf("  %-56s %6.2fx\n", what, Counter(run, counter));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter, [] {});
}
