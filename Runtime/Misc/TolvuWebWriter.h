#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes web files: the "TolvuWeb" container (big-endian header with the level table)
// around one LZMA stream whose decoded data is a file table followed by the files.
// Shared by the data builder and the tests.

struct TolvuWebWriterFile
{
    std::string name;
    std::vector<uint8_t> data;
    // The level the file belongs to; levels count from 0 and never decrease along the list.
    uint32_t level = 0;
};

struct TolvuWebWriterOptions
{
    uint32_t formatVersion = 2;
    std::string firstText = "1";
    std::string secondText = "1.0.0";
    uint32_t headerValue = 0;
    uint32_t trailingValue = 0;
    uint32_t levelsBeforeUse = 1;
    // LZMA settings: preset level 0-9 and the dictionary size (0 keeps the preset's).
    uint32_t preset = 6;
    uint32_t dictionarySize = 1 << 20;
};

// Header fields as they are written; the level table holds (first value, decoded end).
struct TolvuWebWriterHeader
{
    uint32_t formatVersion = 2;
    std::string firstText;
    std::string secondText;
    uint32_t headerValue = 0;
    uint32_t levelsBeforeUse = 1;
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    uint32_t trailingValue = 0;
};

// The decoded data: the file table, then each file's bytes. levelEnds receives, per
// level, the offset one past its last file. False (with a reason) when the table would
// not fit in the first 102400 bytes or the levels are out of order.
bool BuildTolvuWebDecodedData(const std::vector<TolvuWebWriterFile>& files, std::vector<uint8_t>& decoded,
                              std::vector<uint32_t>* levelEnds, std::string* error);

// The compressed part: 5 property bytes, the decoded size as UInt64 little-endian, and
// the LZMA stream without an end marker.
bool CompressTolvuWebData(const uint8_t* decoded, size_t size, uint32_t preset, uint32_t dictionarySize,
                          std::vector<uint8_t>& out, std::string* error);

// The container header; its header-size field is the size of the bytes written.
std::vector<uint8_t> BuildTolvuWebHeader(const TolvuWebWriterHeader& header);

// The whole web file.
bool WriteTolvuWebFile(const std::vector<TolvuWebWriterFile>& files, const TolvuWebWriterOptions& options,
                       std::vector<uint8_t>& out, std::string* error = nullptr);
