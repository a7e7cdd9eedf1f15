#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Web-file bytes made by hand for tests, independently of the engine's own writer: the
// header and the file table are laid out field by field, and the LZMA data comes from
// liblzma's classic-format encoder (with an end marker) with the size written in.
namespace webtest
{
typedef std::vector<uint8_t> Bytes;

void PutU32BE(Bytes& out, uint32_t v);
void PutText(Bytes& out, const std::string& s);

// A file table followed by the files, each placed right after the previous one.
Bytes MakeDecodedData(const std::vector<std::pair<std::string, Bytes>>& files);
// 5 property bytes, the size as UInt64 little-endian (given, or the real one), the stream.
Bytes CompressClassic(const Bytes& decoded, uint64_t announcedSize = UINT64_MAX);
// Header of the given version; headerSize 0 means the size of the header itself.
Bytes MakeHeader(uint32_t version, uint32_t levelsBeforeUse,
                 const std::vector<std::pair<uint32_t, uint32_t>>& levels, uint32_t headerSize = 0);
// Bytes that compress poorly, from a fixed seed.
Bytes RandomBytes(size_t size, uint32_t seed);
}
