// Reading a clip of 100 rotation curves of 100 keys through the binary reader, stored
// compressed and plain, side by side in one run. The compressed read unpacks each curve's
// times, quaternions and slopes from their bit streams into plain keys; the plain read copies
// the keys as one block per curve. "x_plain" is compressed read time / plain read time: the
// goal is at most 2.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <vector>

namespace
{
const int kCurves = 100;
const int kKeys = 100;

std::vector<UInt8> Write(AnimationClip& clip)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    clip.TransferBinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void Read(AnimationClip& clip, std::vector<UInt8>& bytes)
{
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    clip.TransferBinaryRead(transfer);
    transfer.GetCachedReader().End();
}

struct Data
{
    std::vector<UInt8> plain, compressed;
    AnimationClip* target = nullptr;

    Data()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
        std::mt19937 rng(31);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f), slope(-2.0f, 2.0f);
        for (int c = 0; c < kCurves; ++c)
        {
            QuaternionCurve curve;
            curve.path = "bone" + std::to_string(c);
            for (int k = 0; k < kKeys; ++k)
            {
                float a = angle(rng) * 0.5f;
                KeyframeTpl<Quaternionf> key(float(k) / 30.0f, Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a)));
                key.inSlope = key.outSlope = Quaternionf(0.0f, slope(rng), 0.0f, slope(rng));
                curve.curve.AddKey(key);
            }
            clip->GetRotationCurves().push_back(curve);
        }
        plain = Write(*clip);
        clip->SetCompressed(true);
        compressed = Write(*clip);
        DestroySingleObject(clip);
        target = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
    }
};

Data& GetData()
{
    static Data data;
    return data;
}

void Load(benchmark::State& state)
{
    Data& data = GetData();
    RunSideBySide(
        state, 1.0, [&] { Read(*data.target, data.compressed); },
        {{"plain", [&] { Read(*data.target, data.plain); }}});
    state.counters["compressed_bytes"] = double(data.compressed.size());
    state.counters["plain_bytes"] = double(data.plain.size());
    // Both reads gave the clip its curves.
    Read(*data.target, data.compressed);
    if (data.target->GetRotationCurves().size() != size_t(kCurves) ||
        data.target->GetRotationCurves()[0].curve.GetKeyCount() != kKeys)
        state.SkipWithError("the compressed clip did not read back its curves");
}
BENCHMARK(Load)->Name("ClipLoad/CompressedBesidePlain")->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const char* name = "ClipLoad/CompressedBesidePlain";
        if (!HasCounter(name, "x_plain"))
            return;
        double ratio = Counter(name, "x_plain");
        std::printf("\nCompressed clip read time divided by the plain clip's\n  %-30s %5.2fx  (goal at most 2.0x: %s)\n",
                    name, ratio, ratio <= 2.0 ? "met" : "missed");
    }
};
}

int main(int argc, char** argv)
{
    // Memory freed by one read stays with the allocator for the next: otherwise whichever
    // side happens to allocate after the heap's top was handed back to the system pays for
    // faulting it in again, and the ratio measures the allocator's trimming, not the reads.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
