// LZMA decoding through the web stream against the xz program and liblzma called
// directly, on the same data in the same run; and the main thread's per-frame cost
// while a stream decodes.
//
// Data: 6 MB of decoded files (word-like text and some incompressible bytes) in a web
// file, LZMA preset 6 with a 1 MB dictionary. The web stream is fed in 16 KB pieces as
// a download would be and waited for; "xz" runs `xz --format=lzma -dc` on the same
// compressed part written to a temporary file (its time includes starting the process);
// "liblzma" is the classic-format decoder over the same bytes in memory into a new buffer
// of the whole decoded size (the stream keeps all it decodes), the floor.
// The frame benchmark appends one 16 KB piece and runs the per-frame level update, as a
// frame of a download does; its baseline is a plain 16 KB copy.
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Misc/TolvuWebWriter.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const size_t kPiece = 16384;

struct Data
{
    std::vector<uint8_t> web;
    std::vector<uint8_t> lzma;   // the compressed part alone: a classic .lzma file
    size_t decodedSize = 0;   // the whole decoded data: file table and files
    std::string lzmaPath;

    Data()
    {
        std::mt19937 rng(1);
        static const char* words[] = {"level", "bundle", "mesh", "texture", "shader", "the", "of", "piece",
                                      "joint", "hinge", "tilt", "score", "chapter", "menu", "audio", "clip"};
        std::vector<TolvuWebWriterFile> files;
        for (int f = 0; f < 12; ++f)
        {
            TolvuWebWriterFile file;
            file.name = "CustomAssetBundle-" + std::to_string(f);
            file.level = uint32_t(f / 3);
            while (file.data.size() < 500000)
            {
                if (rng() % 16 == 0)
                {
                    for (int i = 0; i < 64; ++i)
                        file.data.push_back(uint8_t(rng()));
                }
                const char* w = words[rng() % 16];
                file.data.insert(file.data.end(), w, w + strlen(w));
                file.data.push_back(' ');
            }
            files.push_back(std::move(file));
        }
        TolvuWebWriterOptions options;
        std::string error;
        if (!WriteTolvuWebFile(files, options, web, &error))
        {
            fprintf(stderr, "web file: %s\n", error.c_str());
            abort();
        }
        TolvuWebHeader header;
        ParseTolvuWebHeader(header, web.data(), web.data() + web.size());
        lzma.assign(web.begin() + header.headerSize, web.end());
        for (int i = 0; i < 8; ++i)
            decodedSize |= size_t(lzma[5 + i]) << (8 * i);
        char path[] = "/tmp/tolvu-bench-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0 || write(fd, lzma.data(), lzma.size()) != ssize_t(lzma.size()))
            abort();
        close(fd);
        lzmaPath = path;
    }
    ~Data() { unlink(lzmaPath.c_str()); }
};

Data& GetData()
{
    static Data data;
    return data;
}

void WebStreamDecode(benchmark::State& state)
{
    Data& data = GetData();
    for (auto _ : state)
    {
        TolvuWebStream* stream = new TolvuWebStream;
        stream->Retain();
        for (size_t at = 0; at < data.web.size(); at += kPiece)
        {
            const size_t n = std::min(kPiece, data.web.size() - at);
            stream->AppendData(data.web.data() + at, n, at + n == data.web.size());
        }
        stream->WaitForDecompression();
        if (stream->GetError() || !stream->IsReadyForUse())
            state.SkipWithError("decoding failed");
        stream->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.decodedSize));
}

void XzDecode(benchmark::State& state)
{
    Data& data = GetData();
    const std::string command = "xz --format=lzma -dc '" + data.lzmaPath + "' > /dev/null";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xz failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.decodedSize));
}

void LiblzmaDecode(benchmark::State& state)
{
    Data& data = GetData();
    for (auto _ : state)
    {
        // The decoded data is kept whole, as the stream keeps it: a new buffer each time.
        std::unique_ptr<uint8_t[]> out(new uint8_t[data.decodedSize]);
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
            return state.SkipWithError("liblzma decoder");
        stream.next_in = data.lzma.data();
        stream.avail_in = data.lzma.size();
        stream.next_out = out.get();
        stream.avail_out = data.decodedSize;
        lzma_ret ret = LZMA_OK;
        while (ret == LZMA_OK && stream.avail_out > 0)
            ret = lzma_code(&stream, LZMA_FINISH);
        const size_t total = data.decodedSize - stream.avail_out;
        lzma_end(&stream);
        if (total != data.decodedSize)
            return state.SkipWithError("liblzma decoding failed");
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.decodedSize));
}

// The frames of one download: in each, a piece arrives and the levels are looked at.
// Timed on the main thread only; the wait for the decoder at the end is not.
void WebStreamFrames(benchmark::State& state)
{
    Data& data = GetData();
    int64_t frames = 0;
    for (auto _ : state)
    {
        TolvuWebStream* stream = new TolvuWebStream;
        stream->Retain();
        for (size_t at = 0; at < data.web.size(); at += kPiece)
        {
            const size_t n = std::min(kPiece, data.web.size() - at);
            stream->AppendData(data.web.data() + at, n, at + n == data.web.size());
            UpdateAllWebStreams();
            ++frames;
        }
        state.PauseTiming();
        stream->WaitForDecompression();
        stream->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(frames);
}

void CopyFrames(benchmark::State& state)
{
    Data& data = GetData();
    std::vector<uint8_t> chunk(kPiece);
    int64_t frames = 0;
    for (auto _ : state)
    {
        for (size_t at = 0; at < data.web.size(); at += kPiece)
        {
            const size_t n = std::min(kPiece, data.web.size() - at);
            memcpy(chunk.data(), data.web.data() + at, n);
            benchmark::DoNotOptimize(chunk.data());
            benchmark::ClobberMemory();
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
}

BENCHMARK(WebStreamDecode)->Name("Decode/WebStream")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XzDecode)->Name("Decode/xz")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LiblzmaDecode)->Name("Decode/liblzma")->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count: each iteration also waits, untimed, for a whole decode, which would
// otherwise be repeated until the short timed part adds up.
BENCHMARK(WebStreamFrames)->Name("Frames/WebStream")->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(40);
BENCHMARK(CopyFrames)->Name("Frames/memcpy")->Unit(benchmark::kMicrosecond)->UseRealTime();

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nRatios (time divided by time)\n");
        Ratio("web stream / xz --format=lzma -d", "Decode/WebStream/real_time", "Decode/xz/real_time");
        Ratio("web stream / liblzma direct", "Decode/WebStream/real_time", "Decode/liblzma/real_time");
        Ratio("web stream frames (16 KB + update) / memcpy", "Frames/WebStream/iterations:40/real_time", "Frames/memcpy/real_time");
        PerFrame("Frames/WebStream/iterations:40/real_time");
        PerFrame("Frames/memcpy/real_time");
    }

private:
    // In seconds: the decodes and the frame runs report in different units.
    void Ratio(const char* label, const std::string& a, const std::string& b) const
    {
        if (Has(a) && Has(b) && Seconds(b) > 0)
            std::printf("  %-44s %6.2fx\n", label, Seconds(a) / Seconds(b));
    }
    void PerFrame(const std::string& name) const
    {
        const double items = Counter(name, "items_per_second");
        if (items > 0)
            std::printf("  %-44s %8.2f us\n", (name + " per frame").c_str(), 1.0 / items * 1e6);
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
