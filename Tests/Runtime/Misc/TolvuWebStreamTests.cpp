/*
 * Checks the web file code from its parts up to whole streams: header parser, header writer, chunk
 * queue and buffer pool, then streams that decode on a thread of their own. A stream test hands
 * bytes to AppendData, flags the last piece, waits for the thread and then looks at errors, ready
 * levels and decoded files. Where the per-frame step matters, the test calls UpdateAllWebStreams
 * itself. Streams are reference counted, and most tests keep theirs in a StreamHolder so that a
 * failed ASSERT still releases it.
 */
#include "Common/WebFileTestData.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Misc/TolvuWebWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

using namespace webtest;

namespace
{
// Polls a condition that another thread makes true, for at most the given time.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 20.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds passes whatever the
    // time. It runs about once a millisecond while the other thread works, so it should be cheap
    // and safe to repeat.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string ErrorOf(const TolvuWebStream& s)
{
    // GetError is null while there is no error, and a std::string must not be built from null; ""
    // stands for no error in the comparisons.
    return s.GetError() ? s.GetError() : "";
}

// A stream held by the test; released at the end of the scope.
struct StreamHolder
{
    TolvuWebStream* stream;
    // A new stream starts with a count of zero, so this Retain makes the holder its first owner
    // and the matching Release the one that ends it.
    StreamHolder() : stream(new TolvuWebStream) { stream->Retain(); }
    ~StreamHolder() { stream->Release(); }
    TolvuWebStream* operator->() { return stream; }
};

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes FileBytes(TolvuWebStream& stream, const std::string& name)
{
    const auto& files = stream.GetDecompressor().GetFiles();
    auto it = files.find(name);
    if (it == files.end())
        return {};
    // A file is a range of offsets into the decoded data, end exclusive. A missing name gives
    // empty bytes, which then fail the comparison with the expected contents.
    Bytes out(it->second.end - it->second.start);
    stream.GetDecompressor().CopyDecoded(it->second.start, out.data(), out.size());
    return out;
}
}

TEST(ParseTolvuWebHeader, ReadsEveryFieldOfBothVersions)
{
    const std::vector<std::pair<uint32_t, uint32_t>> levels = {{11, 500}, {22, 900}};
    for (uint32_t version : {1u, 2u})
    {
        SCOPED_TRACE(version);
        const Bytes bytes = MakeHeader(version, 1, levels);
        TolvuWebHeader header;
        ASSERT_EQ(ParseTolvuWebHeader(header, bytes.data(), bytes.data() + bytes.size()), 0);
        EXPECT_TRUE(header.complete);
        EXPECT_EQ(header.formatVersion, version);
        EXPECT_EQ(header.firstText, "first");
        EXPECT_EQ(header.secondText, "second");
        EXPECT_EQ(header.headerValue, 0x01020304u);
        EXPECT_EQ(header.headerSize, bytes.size());
        EXPECT_EQ(header.levelsBeforeUse, 1u);
        EXPECT_EQ(header.levels, levels);
        // Version 1 has no trailing value in its layout, so the field keeps its zero.
        EXPECT_EQ(header.trailingValue, version == 2 ? 0xABCDu : 0u);

        // Every shorter prefix asks for more bytes.
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            TolvuWebHeader partial;
            ASSERT_EQ(ParseTolvuWebHeader(partial, bytes.data(), bytes.data() + n), 1) << n;
            EXPECT_FALSE(partial.complete);
        }
    }
}

TEST(ParseTolvuWebHeader, RefusesWhatIsNotAWebFile)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        // 0 means parsed, 1 that more bytes are needed, 2 that this can never become a web file.
        int result;
    };
    std::vector<Case> cases;
    Bytes other = MakeHeader(2, 1, {{0, 10}});
    other[7] = 'x';
    cases.push_back({"other signature", other, 2});
    // With no NUL the signature has no end, yet the text is refused at once instead of being taken
    // for a header still arriving.
    const std::string text = "<html>no web file here, and no NUL either";
    cases.push_back({"text without NUL", Bytes(text.begin(), text.end()), 2});
    cases.push_back({"more levels before use than levels", MakeHeader(2, 3, {{0, 10}, {0, 20}}), 2});
    Bytes shortSize = MakeHeader(2, 1, {{0, 10}});
    // The header is built once to learn its size and again announcing four bytes fewer, which
    // leaves the trailing value outside the announced size.
    shortSize = MakeHeader(2, 1, {{0, 10}}, uint32_t(shortSize.size() - 4));
    cases.push_back({"header ends just before the trailing value", shortSize, 1});
    Bytes huge = MakeHeader(1, 0, {});
    // With an empty level table and no trailing value the level count is the header's last four
    // bytes, so this changes the first of them.
    huge[huge.size() - 4] = 0x7F;   // level count far beyond the header's bytes
    cases.push_back({"level count beyond the header", huge, 1});
    Bytes tooBig = MakeHeader(2, 1, {{0, 10}}, 5000);
    cases.push_back({"header size beyond the bytes there", tooBig, 1});
    // Nothing yet, also with no buffer at all (an empty vector holds none).
    cases.push_back({"no bytes", Bytes(), 1});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TolvuWebHeader header;
        EXPECT_EQ(ParseTolvuWebHeader(header, c.bytes.data(), c.bytes.data() + c.bytes.size()), c.result);
        EXPECT_FALSE(header.complete);
    }
}

TEST(TolvuWebWriter, HeaderMatchesTheHandWrittenLayout)
{
    for (uint32_t version : {1u, 2u})
    {
        TolvuWebWriterHeader header;
        header.formatVersion = version;
        header.firstText = "first";
        header.secondText = "second";
        header.headerValue = 0x01020304;
        header.levelsBeforeUse = 1;
        header.levels = {{11, 500}, {22, 900}};
        header.trailingValue = 0xABCD;
        // Compared with a header made by the test helper, not read back through the parser, so an
        // error that writer and parser share cannot cancel out. For version 1 the trailing value
        // set above must be left out.
        EXPECT_EQ(BuildTolvuWebHeader(header), MakeHeader(version, 1, header.levels));
    }
}

TEST(TolvuWebChunkQueue, FillsWholeChunksInArrivalOrder)
{
    TolvuWebChunkQueue queue;
    const Bytes data = RandomBytes(300000, 1);
    EXPECT_TRUE(queue.Append(data.data(), data.size()));
    // 300000 bytes fill two chunks of 131072, and 300000 - 262144 = 37856 remain for the third.
    EXPECT_EQ(queue.GetFills(), (std::vector<int>{131072, 131072, 37856}));

    TolvuWebChunkQueue::Chunk chunk;
    ASSERT_EQ(queue.TakeFirst(false, chunk), TolvuWebChunkQueue::kTaken);
    EXPECT_EQ(chunk.fill, 131072);
    EXPECT_EQ(memcmp(chunk.buffer, data.data(), 131072), 0);
    // TakeFirst hands the buffer over to the caller, who has to give it back to the pool.
    ReturnWebChunkBuffer(chunk.buffer);
    ASSERT_EQ(queue.TakeFirst(false, chunk), TolvuWebChunkQueue::kTaken);
    ReturnWebChunkBuffer(chunk.buffer);
    // The last chunk is taken only once no more data will come.
    EXPECT_EQ(queue.TakeFirst(false, chunk), TolvuWebChunkQueue::kNotFull);
    // The ten bytes go into the part-filled chunk, making 37856 + 10 = 37866, and Append answers
    // false as that chunk is still not full. The earlier call, which filled chunks, answered true.
    EXPECT_FALSE(queue.Append(data.data(), 10));
    EXPECT_EQ(queue.GetFills(), (std::vector<int>{37866}));
    ASSERT_EQ(queue.TakeFirst(true, chunk), TolvuWebChunkQueue::kTaken);
    EXPECT_EQ(chunk.fill, 37866);
    EXPECT_EQ(memcmp(chunk.buffer + 37856, data.data(), 10), 0);
    ReturnWebChunkBuffer(chunk.buffer);
    EXPECT_EQ(queue.TakeFirst(true, chunk), TolvuWebChunkQueue::kEmpty);
}

TEST(TolvuWebChunkPool, KeepsFourBuffersLastInFirstOut)
{
    std::vector<uint8_t*> taken;
    // The pool keeps at most four buffers, so taking five empties it whatever earlier tests left
    // there.
    for (int i = 0; i < 5; ++i)
        taken.push_back(TakeWebChunkBuffer());
    EXPECT_EQ(GetWebChunkPoolCount(), 0u);
    for (uint8_t* b : taken)
        ReturnWebChunkBuffer(b);
    // The fifth returned buffer was freed.
    EXPECT_EQ(GetWebChunkPoolCount(), 4u);
    // Buffers 0 to 3 were kept in the order they came back, so number 3 is on top and number 2
    // next.
    EXPECT_EQ(TakeWebChunkBuffer(), taken[3]);
    EXPECT_EQ(TakeWebChunkBuffer(), taken[2]);
    // Given back in reverse order of taking, which leaves the pool as it was.
    ReturnWebChunkBuffer(taken[2]);
    ReturnWebChunkBuffer(taken[3]);
    EXPECT_EQ(GetWebChunkPoolCount(), 4u);
}

TEST(TolvuWebStream, RandomPieceSizesDecodeTheSameFiles)
{
    std::vector<TolvuWebWriterFile> files;
    files.push_back({"CustomAssetBundle-abc", RandomBytes(180000, 2), 0});
    // Repetitive data compresses well while the random files hardly shrink, so the decoder meets
    // both kinds in one file.
    Bytes repetitive;
    for (int i = 0; i < 400000; ++i)
        repetitive.push_back(uint8_t(i % 251 < 200 ? 'a' + i % 7 : i));
    files.push_back({"CustomAssetBundle-abc.resS", repetitive, 0});
    files.push_back({"level1", RandomBytes(120000, 3), 1});
    TolvuWebWriterOptions options;
    Bytes web;
    ASSERT_TRUE(WriteTolvuWebFile(files, options, web));
    // More than two chunks of file make sure that decoding has to cross chunk borders.
    ASSERT_GT(web.size(), size_t(2 * kWebChunkSize));

    // The fixed seed makes a failing round repeat with the same piece sizes.
    std::mt19937 rng(42);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        StreamHolder stream;
        size_t at = 0;
        while (at < web.size())
        {
            // Round 0 sends the file in one piece. Later rounds use pieces of 1 up to round *
            // 30000 bytes, so even round 4 stays at or below 120000, less than a chunk. The line
            // below trims the last piece to what is left.
            size_t n = round == 0 ? web.size() : 1 + rng() % (round * 30000);
            n = std::min(n, web.size() - at);
            stream->AppendData(web.data() + at, n, at + n == web.size());
            at += n;
        }
        // There is no UpdateAllWebStreams in this test: waiting is enough to make the levels ready
        // and take the stream off the live list.
        stream->WaitForDecompression();
        ASSERT_EQ(ErrorOf(*stream.stream), "");
        EXPECT_TRUE(stream->IsDecompressionDone());
        // The files carry level numbers 0, 0 and 1, so three files make two levels.
        EXPECT_EQ(stream->GetLevelsReady(), 2u);
        EXPECT_TRUE(stream->IsReadyForUse());
        // The count covers compressed data only; the header is not part of it.
        EXPECT_EQ(stream->GetBytesConsumed(), web.size() - stream->GetHeader().headerSize);
        ASSERT_EQ(stream->GetDecompressor().GetFiles().size(), 3u);
        for (const auto& f : files)
            EXPECT_EQ(FileBytes(*stream.stream, f.name), f.data) << f.name;
        // Serialized files are read in place, so the writer starts each on 4 bytes.
        for (const auto& entry : stream->GetDecompressor().GetFiles())
            EXPECT_EQ(entry.second.start % 4, 0u) << entry.first;
        EXPECT_FALSE(stream->IsInLiveList());
    }
}

TEST(TolvuWebStream, BadFilesEndWithTheirMessage)
{
    const Bytes decoded = MakeDecodedData({{"CustomAssetBundle-x", RandomBytes(20000, 4)}});
    const Bytes compressed = CompressClassic(decoded);
    const uint32_t end = uint32_t(decoded.size());
    const Bytes header = MakeHeader(2, 1, {{0, end}});

    struct Case
    {
        const char* name;
        Bytes file;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated header", Bytes(header.begin(), header.begin() + 20),
                     "Invalid Tolvu Web File (Can't parse header)."});
    // The header has to fit into the first chunk of 131072 bytes. This one announces 200000 and is
    // really that long, so it fails although no byte is missing.
    Bytes longHeader = MakeHeader(2, 1, {{0, end}}, 200000);
    longHeader.resize(200000, 0);
    cases.push_back({"header beyond the first chunk", Concat(longHeader, compressed),
                     "Invalid Tolvu Web File (Can't parse header)."});
    cases.push_back({"properties cut short", Concat(header, Bytes(compressed.begin(), compressed.begin() + 5)),
                     "Invalid Tolvu Web File (Couldn't Decode Properties)."});
    Bytes corrupt = compressed;
    corrupt[13] = 1;
    cases.push_back({"corrupt stream", Concat(header, corrupt), "Invalid Tolvu Web File (Decompression Failure)."});
    Bytes badTable = decoded;
    // The count is stored highest byte first, so index 3 is its lowest byte and the 1 becomes 9.
    badTable[3] = 9;   // nine files announced, one there
    // Compressed again after the change, so decompression succeeds and only reading the table can
    // fail.
    cases.push_back({"bad file table", Concat(header, CompressClassic(badTable)),
                     "Invalid Tolvu Web File (Can't read Directory)."});
    // Random data hardly compresses, so 4000 bytes are far short of the 20000 the file holds: the
    // stream is valid as far as it goes and then runs out.
    cases.push_back({"data ends early", Concat(header, Bytes(compressed.begin(), compressed.begin() + 4000)),
                     "Bad file length."});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamHolder stream;
        // The last-piece flag matters here: without it the cut files would leave the thread
        // waiting for more instead of failing.
        stream->AppendData(c.file.data(), c.file.size(), true);
        stream->WaitForDecompression();
        EXPECT_EQ(ErrorOf(*stream.stream), c.error);
        EXPECT_EQ(stream->GetLevelsReady(), 0u);
        EXPECT_FALSE(stream->IsReadyForUse());
        // Once set, the error stands and nothing more happens per frame.
        UpdateAllWebStreams();
        EXPECT_EQ(ErrorOf(*stream.stream), c.error);
    }
}

TEST(TolvuWebStream, LevelsBecomeUsableAsTheyDecode)
{
    std::vector<TolvuWebWriterFile> files;
    files.push_back({"BuildPlayer-level0", RandomBytes(50000, 5), 0});
    files.push_back({"BuildPlayer-level1", RandomBytes(200000, 6), 1});
    files.push_back({"BuildPlayer-level2", RandomBytes(100000, 7), 2});
    TolvuWebWriterOptions options;
    // Two levels must be in before use, so the checks below can see a stream with one level ready
    // that is not yet usable.
    options.levelsBeforeUse = 2;
    Bytes web;
    ASSERT_TRUE(WriteTolvuWebFile(files, options, web));

    StreamHolder stream;
    EXPECT_EQ(stream->GetRefCount(), 1);
    EXPECT_TRUE(stream->IsInLiveList());
    // The first chunk alone: it is full, so the thread decodes it without waiting for more.
    stream->AppendData(web.data(), kWebChunkSize, false);
    // Header and data are handled on the other thread, so the test waits for the first consumed
    // bytes before it compares numbers.
    ASSERT_TRUE(WaitUntil([&] { return stream->IsHeaderParsed() && stream->GetBytesConsumed() != 0; }));
    EXPECT_EQ(stream->GetBytesConsumed(), kWebChunkSize - stream->GetHeader().headerSize);
    UpdateAllWebStreams();
    // The first chunk's 131072 bytes cover level 0 with its 50000 random bytes, but not level 1,
    // which ends at about 250000.
    EXPECT_EQ(stream->GetLevelsReady(), 1u);
    EXPECT_FALSE(stream->IsReadyForUse());
    // Level 1 is partly decoded by now, but its file is not listed until its level is complete.
    EXPECT_EQ(stream->GetDecompressor().GetFiles().size(), 1u);
    EXPECT_EQ(FileBytes(*stream.stream, "BuildPlayer-level0"), files[0].data);
    EXPECT_TRUE(stream->IsInLiveList());

    stream->AppendData(web.data() + kWebChunkSize, web.size() - kWebChunkSize, true);
    ASSERT_TRUE(WaitUntil([&] { return stream->IsDecompressionDone(); }));
    UpdateAllWebStreams();
    EXPECT_EQ(stream->GetLevelsReady(), 3u);
    EXPECT_TRUE(stream->IsReadyForUse());
    EXPECT_EQ(stream->GetDecompressor().GetFiles().size(), 3u);
    // All levels in: the stream is no longer updated per frame.
    EXPECT_FALSE(stream->IsInLiveList());
}

TEST(TolvuWebStream, EmptyLevelTableNeverBecomesReady)
{
    const Bytes decoded = MakeDecodedData({{"CustomAssetBundle-e", RandomBytes(100, 8)}});
    // No levels and none required before use: the data decodes without error, yet the stream never
    // counts as ready, and since no last level arrives it stays on the live list.
    const Bytes file = Concat(MakeHeader(1, 0, {}), CompressClassic(decoded));
    StreamHolder stream;
    stream->AppendData(file.data(), file.size(), true);
    stream->WaitForDecompression();
    UpdateAllWebStreams();
    EXPECT_EQ(ErrorOf(*stream.stream), "");
    EXPECT_TRUE(stream->IsDecompressionDone());
    EXPECT_FALSE(stream->IsReadyForUse());
    EXPECT_TRUE(stream->IsInLiveList());
}

TEST(TolvuWebStream, ReleasedWhileWaitingForDataGoesAway)
{
    // Compared with a starting count, so streams alive elsewhere do not disturb the test.
    const size_t before = GetLiveWebStreamCount();
    TolvuWebStream* stream = new TolvuWebStream;
    // Two references held by hand, without a StreamHolder, because the test itself has to perform
    // the last release.
    stream->Retain();
    stream->Retain();
    // A complete header with no data after it, sent without the last-piece flag, keeps the thread
    // waiting.
    const Bytes part = MakeHeader(2, 1, {{0, 100}});
    stream->AppendData(part.data(), part.size(), false);
    EXPECT_EQ(GetLiveWebStreamCount(), before + 1);
    stream->Release();
    EXPECT_EQ(stream->GetRefCount(), 1);
    // The thread is still waiting for data; the last release stops and joins it.
    stream->Release();
    // The stream is gone by now, so only the global count may be looked at, not the pointer.
    EXPECT_EQ(GetLiveWebStreamCount(), before);
}
