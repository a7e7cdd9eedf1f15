// Bit-stream throughput beside memcpy of the same bytes, in one run: 10,000 32-bit values
// written and read as raw bits and typed one by one, each at a byte boundary and one bit
// after it; the plain packing of 100 Transforms' values beside copying their 4,000 bytes; and
// the delta packing of 100 unchanged Transforms, which must not allocate.
#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"

#include "Kits/Network/BitStream.h"
#include "Runtime/Network/DeltaStatePacker.h"

#include <cstring>
#include <vector>

namespace
{
constexpr size_t kValues = 10000;
// Each timed run repeats its work this many times (the figures are per one): a reading of
// the thread's clock costs about a microsecond here, as much as a copy of 40,000 bytes.
constexpr int kRepeatsPerRun = 20;
// The same for the work on 100 Transforms (4,000 bytes).
constexpr int kTransformRepeatsPerRun = 200;

// The closure keeps its own copy of work, but the lambdas passed in capture the benchmark's locals
// by reference, so it must run before the benchmark function returns.
template<class Work>
auto Repeated(int count, Work work)
{
    return [count, work] {
        for (int i = 0; i < count; ++i)
            work();
    };
}

// Index times an odd constant, kept to the low 32 bits, so no two values are alike: 0, 2654435761,
// then 5308871522 - 4294967296 = 1013904226.
std::vector<uint32_t> Values()
{
    std::vector<uint32_t> values(kValues);
    for (size_t i = 0; i < kValues; ++i)
        values[i] = uint32_t(i * 2654435761u);
    return values;
}

// offset counts the single bits written ahead of the values. The kit's side moves 320,000 bits
// with one write and one read, and the memcpy side answers with two copies, so both go out to a
// second buffer and back.
void RawBits(benchmark::State& state, unsigned offset)
{
    const std::vector<uint32_t> values = Values();
    std::vector<uint32_t> copy(kValues), back(kValues);
    BitStream stream(kValues * 4 + 8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    RunSideBySide(state, kRepeatsPerRun, Repeated(kRepeatsPerRun, [&] {
                      stream.Reset();
                      for (unsigned i = 0; i < offset; ++i)
                          stream.Write1();
                      stream.WriteBits(bytes, kValues * 32);
                      // Skips the same bits that were written first. With an offset of 1 the
                      // values lie in bits 1 to 320,000, and reading from bit 0 would return them
                      // shifted by one bit.
                      stream.IgnoreBits(offset);
                      stream.ReadBits(reinterpret_cast<unsigned char*>(back.data()), kValues * 32);
                      benchmark::DoNotOptimize(back.data());
                  }),
                  {{"memcpy", Repeated(kRepeatsPerRun, [&] {
                        std::memcpy(copy.data(), bytes, kValues * 4);
                        // A compiler barrier: without it the optimizer could join the two copies
                        // and go straight from bytes to back.
                        benchmark::ClobberMemory();
                        std::memcpy(back.data(), copy.data(), kValues * 4);
                        benchmark::DoNotOptimize(back.data());
                    })}});
    if (back != values)
        state.SkipWithError("the bits read back differ");
}

void BM_RawBitsAligned(benchmark::State& state)
{
    RawBits(state, 0);
}
void BM_RawBitsOneBitOffset(benchmark::State& state)
{
    RawBits(state, 1);
}

// One call a value, as a packer writes and reads them.
void TypedValues(benchmark::State& state, unsigned offset)
{
    const std::vector<uint32_t> values = Values();
    std::vector<uint32_t> copy(kValues), back(kValues);
    BitStream stream(kValues * 4 + 8);
    RunSideBySide(state, kRepeatsPerRun, Repeated(kRepeatsPerRun, [&] {
                      stream.Reset();
                      for (unsigned i = 0; i < offset; ++i)
                          stream.Write1();
                      // 10,000 separate calls, so the cost per call shows here, where RawBits
                      // moves the block in one. The reads below must use the same type in the same
                      // order.
                      for (uint32_t value : values)
                          stream.Write(value);
                      stream.IgnoreBits(offset);
                      for (uint32_t& value : back)
                          stream.Read(value);
                      benchmark::DoNotOptimize(back.data());
                  }),
                  {{"memcpy", Repeated(kRepeatsPerRun, [&] {
                        std::memcpy(copy.data(), values.data(), kValues * 4);
                        benchmark::ClobberMemory();
                        std::memcpy(back.data(), copy.data(), kValues * 4);
                        benchmark::DoNotOptimize(back.data());
                    })}});
    if (back != values)
        state.SkipWithError("the values read back differ");
}

void BM_TypedValues(benchmark::State& state)
{
    TypedValues(state, 0);
}
void BM_TypedValuesOneBitOffset(benchmark::State& state)
{
    TypedValues(state, 1);
}

// Ten floats, 40 bytes. The memcpy side copies an array of these bytewise, so members must stay
// plain values that own no memory.
struct TransformValues
{
    Vector3f position{1, 2, 3};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f scale{1, 1, 1};
};

void Pack(DeltaStatePacker& packer, std::vector<TransformValues>& transforms)
{
    for (TransformValues& t : transforms)
    {
        packer.SerializeTransformValues(t.position, 0.00001f, t.rotation, 0.0001f, t.scale, 0.00001f);
    }
}

void BM_PlainPacking100Transforms(benchmark::State& state)
{
    std::vector<TransformValues> transforms(100);
    std::vector<unsigned char> copy(sizeof(TransformValues) * 100);
    BitStream stream(8192);
    RunSideBySide(state, kTransformRepeatsPerRun, Repeated(kTransformRepeatsPerRun, [&] {
                      stream.Reset();
                      // With no previous state and nowhere to record the next, the packer has
                      // nothing to compare with. It is built anew in each repeat, so its
                      // construction is timed too.
                      DeltaStatePacker packer(stream, nullptr, 0, nullptr, false);
                      Pack(packer, transforms);
                      benchmark::DoNotOptimize(stream.GetData());
                  }),
                  {{"memcpy", Repeated(kTransformRepeatsPerRun, [&] {
                        std::memcpy(copy.data(), transforms.data(), copy.size());
                        benchmark::DoNotOptimize(copy.data());
                        benchmark::ClobberMemory();
                    })}});
}

void BM_DeltaPacking100UnchangedTransforms(benchmark::State& state)
{
    std::vector<TransformValues> transforms(100);
    BitStream stream(8192);
    std::vector<uint8_t> previous, next;
    {
        // This pass has no earlier state either, but records one in previous, which the measured
        // passes below use as their baseline.
        DeltaStatePacker first(stream, nullptr, 0, &previous, false);
        Pack(first, transforms);
    }
    // Room for a state of the same size is taken before counting starts, so filling next needn't
    // grow the vector in the loop.
    next.reserve(previous.size());
    long allocations = 0;
    for (auto _ : state)
    {
        stream.Reset();
        // Read before the packer is built, so what its constructor allocates counts as well as
        // what Pack does.
        const long before = AllocationCount();
        DeltaStatePacker packer(stream, previous.data(), int(previous.size()), &next, false);
        Pack(packer, transforms);
        allocations += AllocationCount() - before;
        // Unchanged values still cost ten bits a Transform, as many as it has floats: 100 * 10 =
        // 1000.
        if (packer.IsWritten() || stream.GetNumberOfBitsUsed() != 1000)
            state.SkipWithError("unchanged transforms wrote something");
    }
    // Averaged over the iterations, so even one allocation in a long run gives a figure above 0.
    state.counters["allocations"] = double(allocations) / double(state.iterations());
}
}

BENCHMARK(BM_RawBitsAligned);
BENCHMARK(BM_RawBitsOneBitOffset);
BENCHMARK(BM_TypedValues);
BENCHMARK(BM_TypedValuesOneBitOffset);
BENCHMARK(BM_PlainPacking100Transforms);
BENCHMARK(BM_DeltaPacking100UnchangedTransforms);
