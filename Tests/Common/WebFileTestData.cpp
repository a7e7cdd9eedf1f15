/*
 * Builds the parts of a web file separately: a header, a table with its files, and the compressed
 * form of that data. Numbers outside the LZMA data are big-endian and texts end in a zero byte.
 * Sizes can be given false values, so that tests can also make inconsistent files.
 */
#include "Common/WebFileTestData.h"

#include <lzma.h>

#include <random>
#include <stdexcept>

namespace webtest
{
void PutU32BE(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutText(Bytes& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

Bytes MakeDecodedData(const std::vector<std::pair<std::string, Bytes>>& files)
{
    // Offsets count from the start of the data, so the table's size must be known first: 4 bytes
    // for the count, then name, zero byte and two numbers per file. A single file "a" gives 4 + 1
    // + 1 + 8 = 14, its offset.
    uint32_t tableSize = 4;
    for (const auto& f : files)
        tableSize += uint32_t(f.first.size() + 1 + 8);
    Bytes out;
    PutU32BE(out, uint32_t(files.size()));
    uint32_t offset = tableSize;
    for (const auto& f : files)
    {
        PutText(out, f.first);
        PutU32BE(out, offset);
        PutU32BE(out, uint32_t(f.second.size()));
        offset += uint32_t(f.second.size());
    }
    for (const auto& f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    return out;
}

Bytes CompressClassic(const Bytes& decoded, uint64_t announcedSize)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 20;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder");
    // Poorly compressible input can grow, and the single lzma_code call below must finish within
    // this buffer.
    Bytes out(decoded.size() + decoded.size() / 2 + 4096);
    stream.next_in = decoded.data();
    stream.avail_in = decoded.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code");
    // avail_out is the space left unused, so this trims the buffer to what was written.
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    const uint64_t size = announcedSize == UINT64_MAX ? decoded.size() : announcedSize;
    // Bytes 5 to 12 of the classic header hold the size, lowest byte first; whatever the encoder
    // put there is replaced.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = uint8_t(size >> (8 * i));
    return out;
}

Bytes MakeHeader(uint32_t version, uint32_t levelsBeforeUse, const std::vector<std::pair<uint32_t, uint32_t>>& levels,
                 uint32_t headerSize)
{
    Bytes out;
    PutText(out, "TolvuWeb");
    PutU32BE(out, version);
    PutText(out, "first");
    PutText(out, "second");
    PutU32BE(out, 0x01020304);
    // The total is known only at the end, so its place is remembered and filled in below.
    const size_t sizeAt = out.size();
    PutU32BE(out, 0);
    PutU32BE(out, levelsBeforeUse);
    PutU32BE(out, uint32_t(levels.size()));
    for (const auto& l : levels)
    {
        PutU32BE(out, l.first);
        PutU32BE(out, l.second);
    }
    // Headers of version 1 end without this field.
    if (version >= 2)
        PutU32BE(out, 0xABCD);
    const uint32_t size = headerSize ? headerSize : uint32_t(out.size());
    out[sizeAt] = uint8_t(size >> 24);
    out[sizeAt + 1] = uint8_t(size >> 16);
    out[sizeAt + 2] = uint8_t(size >> 8);
    out[sizeAt + 3] = uint8_t(size);
    return out;
}

Bytes RandomBytes(size_t size, uint32_t seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes everywhere.
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}
}
