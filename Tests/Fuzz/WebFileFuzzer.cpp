// Fuzz target for web files: the container header parser, the chunked web stream with its
// decompression thread, the LZMA decoder and the decoded file table. Each input is fed as
// a download would feed it, in pieces whose sizes come from the input itself, with a
// frame's level update after each piece; then every file of the table is copied out.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes seed files
// made by our writer into the folder it is given.
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Misc/TolvuWebWriter.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Text(const std::string& text, size_t repeat)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < repeat; ++i)
        bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    struct Seed
    {
        const char* name;
        std::vector<TolvuWebWriterFile> files;
        uint32_t formatVersion;
        uint32_t levelsBeforeUse;
    };
    const Seed seeds[] = {
        {"two-levels", {{"CustomAssetBundle-a", Text("bundle ", 300), 0}, {"level1", Text("level ", 200), 1}}, 2, 1},
        {"version-1", {{"BuildPlayer-x", Text("player ", 50), 0}}, 1, 1},
        {"three-files", {{"a", Text("x", 5), 0}, {"b", {}, 0}, {"c", Text("yz", 40), 0}}, 2, 0},
        {"empty-table", {}, 2, 0},
    };
    int written = 0;
    for (const Seed& seed : seeds)
    {
        TolvuWebWriterOptions options;
        options.formatVersion = seed.formatVersion;
        options.levelsBeforeUse = seed.levelsBeforeUse;
        options.preset = 0;
        options.dictionarySize = 4096;
        std::vector<uint8_t> web;
        std::string error;
        if (!WriteTolvuWebFile(seed.files, options, web, &error))
        {
            std::fprintf(stderr, "%s: %s\n", seed.name, error.c_str());
            continue;
        }
        std::string path = std::string(argv[1]) + "/written-" + seed.name;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out && std::fwrite(web.data(), 1, web.size(), out) == web.size())
            written++;
        if (out)
            std::fclose(out);
    }
    return written == int(sizeof(seeds) / sizeof(seeds[0])) ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The stream logs nothing itself, but the decoder's refusals need not be seen.
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Larger inputs add nothing but time.
    if (size > (256 << 10))
        return 0;
    std::vector<uint8_t> input(data, data + size);

    // The header alone, whole and cut short.
    TolvuWebHeader header;
    const int parsed = ParseTolvuWebHeader(header, input.data(), input.data() + input.size());
    TolvuWebHeader shorter;
    ParseTolvuWebHeader(shorter, input.data(), input.data() + input.size() / 2);

    // A decoded size beyond what a small input should unpack to only costs memory and
    // time: keep the announced size (low 32 bits after the 5 property bytes) small.
    if (parsed == kTolvuWebHeaderComplete && header.headerSize <= input.size() &&
        input.size() - header.headerSize >= size_t(CompressedFileStream::kPropertiesHeaderSize))
    {
        uint8_t* announced = input.data() + header.headerSize + 5;
        announced[2] &= 0x3F;   // at most 4 MB
        announced[3] = 0;
    }

    TolvuWebStream* stream = new TolvuWebStream;
    stream->Retain();
    uint32_t state = uint32_t(size) * 2654435761u + 1;
    size_t at = 0;
    do
    {
        state = state * 1103515245u + 12345u;
        size_t piece = std::min<size_t>(input.size() - at, 1 + (state >> 8) % 70000);
        const bool last = at + piece == input.size();
        stream->AppendData(input.data() + at, piece, last);
        at += piece;
        stream->UpdateLevels();
    } while (at < input.size());
    stream->WaitForDecompression();

    if (stream->GetError() == nullptr && stream->IsDecompressionDone())
    {
        CompressedFileStreamMemory& decoder = stream->GetDecompressor();
        std::vector<uint8_t> copy(4096);
        for (const auto& [name, entry] : decoder.GetFiles())
        {
            if (entry.end < entry.start || entry.end > decoder.GetDecodedBytes())
                abort();   // the table may only list what was decoded
            const size_t length = std::min<size_t>(entry.end - entry.start, copy.size());
            if (!decoder.CopyDecoded(entry.start, copy.data(), length))
                abort();
            if (!decoder.CopyDecoded(entry.end - uint32_t(length), copy.data(), length))
                abort();
        }
    }
    stream->Release();
    return 0;
}

#endif
