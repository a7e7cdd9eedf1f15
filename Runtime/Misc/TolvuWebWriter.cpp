/*
 * Builds a whole web file in memory, in the layout that ParseTolvuWebHeader reads back.
 * WriteTolvuWebFile runs the steps: BuildTolvuWebDecodedData lays out the file table and contents
 * and notes where each level ends, CompressTolvuWebData turns that into an LZMA stream, and
 * BuildTolvuWebHeader makes the part that goes in front. The container's numbers are big-endian,
 * while the size field of the LZMA stream is little-endian. Functions that can fail return false
 * and put the reason in error when the caller passes one.
 */
#include "Runtime/Misc/TolvuWebWriter.h"
#include "Runtime/Serialize/CompressedFileStream.h"

#include <lzma.h>

#include <cstring>

namespace
{
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutBigEndian32At(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The NUL is what ends the text for a reader, so s must not hold one itself.
void PutText(std::vector<uint8_t>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

void SetError(std::string* error, const char* message)
{
    if (error)
        *error = message;
}
}

bool BuildTolvuWebDecodedData(const std::vector<TolvuWebWriterFile>& files, std::vector<uint8_t>& decoded,
                              std::vector<uint32_t>* levelEnds, std::string* error)
{
    // 4 bytes for the file count, then per file the name, its NUL and two 32-bit numbers. Files
    // "a" of 10 bytes and "b" of 5 give a table of 24: a runs from 24 to 34, b starts at 36 and
    // ends at 41.
    uint64_t tableSize = 4;
    for (const TolvuWebWriterFile& file : files)
    {
        if (file.name.find('\0') != std::string::npos)
        {
            SetError(error, "a file name holds a NUL");
            return false;
        }
        tableSize += file.name.size() + 1 + 8;
    }
    if (tableSize > CompressedFileStreamMemory::kMemoryBlockSize)
    {
        SetError(error, "the file table does not fit in the first block");
        return false;
    }

    // Each file starts on a 4-byte boundary: the block reader aligns fields by their
    // position in the decoded data, so a serialized file read in place must sit where its
    // own alignment agrees with that.
    std::vector<uint32_t> offsets;
    uint64_t total = tableSize;
    for (const TolvuWebWriterFile& file : files)
    {
        total = (total + 3) & ~uint64_t(3);
        // The cast can wrap when aligning has just carried total past 4 GB, but then the check
        // below refuses the input, even for an empty file.
        offsets.push_back(uint32_t(total));
        total += file.data.size();
        if (total > 0xFFFFFFFFull)
        {
            SetError(error, "the decoded data exceeds 4 GB");
            return false;
        }
    }

    decoded.clear();
    decoded.reserve(size_t(total));
    PutBigEndian32(decoded, uint32_t(files.size()));
    for (size_t i = 0; i < files.size(); ++i)
    {
        PutText(decoded, files[i].name);
        PutBigEndian32(decoded, offsets[i]);
        PutBigEndian32(decoded, uint32_t(files[i].data.size()));
    }

    std::vector<uint32_t> ends;
    for (size_t i = 0; i < files.size(); ++i)
    {
        const TolvuWebWriterFile& file = files[i];
        // ends has one entry for each level up to the current one, so its last index is the level
        // of the previous file.
        if (!ends.empty() && file.level < ends.size() - 1)
        {
            SetError(error, "file levels must not decrease");
            return false;
        }
        decoded.resize(offsets[i], 0);
        decoded.insert(decoded.end(), file.data.begin(), file.data.end());
        // Levels without files of their own end where the previous one ended.
        while (ends.size() <= file.level)
            ends.push_back(ends.empty() ? uint32_t(tableSize) : ends.back());
        // Files at levels 0, 0 and 2 that end at 100, 200 and 300 give the ends 200, 200 and 300.
        ends.back() = uint32_t(decoded.size());
    }
    // Without files, the 4 bytes of the empty table still form one level.
    if (ends.empty())
        ends.push_back(uint32_t(decoded.size()));
    if (levelEnds)
        *levelEnds = ends;
    return true;
}

bool CompressTolvuWebData(const uint8_t* decoded, size_t size, uint32_t preset, uint32_t dictionarySize,
                          std::vector<uint8_t>& out, std::string* error)
{
    lzma_options_lzma options;
    // The call returns true on failure. A preset above 9 becomes 9, which also drops liblzma's
    // extreme flag.
    if (lzma_lzma_preset(&options, preset > 9 ? 9 : preset))
    {
        SetError(error, "bad LZMA preset");
        return false;
    }
    if (dictionarySize != 0)
        options.dict_size = dictionarySize < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : dictionarySize;
    // The size is stored in front of the stream, so no end marker is written.
    options.ext_flags = 0;
    options.ext_size_low = 0;
    options.ext_size_high = 0;

    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = &options;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;

    uint8_t properties[5];
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
    {
        SetError(error, "LZMA properties could not be encoded");
        return false;
    }
    out.assign(properties, properties + 5);
    const uint64_t size64 = size;
    // The 5 property bytes and these 8 size bytes, lowest first, make 13 bytes in front of the
    // stream; a size of 258 starts with 2, 1.
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(size64 >> (8 * i)));

    // LZMA1EXT is the variant that heeds the ext_ fields; with plain LZMA1 the raw encoder would
    // write an end marker.
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
    {
        SetError(error, "LZMA encoder could not be made");
        return false;
    }
    const size_t headerSize = out.size();
    out.resize(headerSize + size + size / 2 + 4096);
    stream.next_in = decoded;
    stream.avail_in = size;
    stream.next_out = out.data() + headerSize;
    stream.avail_out = out.size() - headerSize;
    lzma_ret ret;
    for (;;)
    {
        ret = lzma_code(&stream, LZMA_FINISH);
        if (ret != LZMA_OK)
            break;
        if (stream.avail_out == 0)
        {
            const size_t used = out.size();
            out.resize(used * 2);
            // Growing may move the buffer, so next_out is set again from its new start.
            stream.next_out = out.data() + used;
            stream.avail_out = out.size() - used;
        }
    }
    const size_t written = size_t(stream.next_out - out.data());
    // Frees the encoder on success and failure alike, so it comes before ret is checked.
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
    {
        SetError(error, "LZMA encoding failed");
        return false;
    }
    out.resize(written);
    return true;
}

std::vector<uint8_t> BuildTolvuWebHeader(const TolvuWebWriterHeader& header)
{
    std::vector<uint8_t> out;
    PutText(out, "TolvuWeb");
    PutBigEndian32(out, header.formatVersion);
    PutText(out, header.firstText);
    PutText(out, header.secondText);
    PutBigEndian32(out, header.headerValue);
    // The size is known only at the end, so a 0 holds its place and is patched last. It counts the
    // whole header: with empty texts and one level, version 1 gives 39 bytes and version 2 gives
    // 43.
    const size_t headerSizeAt = out.size();
    PutBigEndian32(out, 0);
    PutBigEndian32(out, header.levelsBeforeUse);
    PutBigEndian32(out, uint32_t(header.levels.size()));
    for (const auto& level : header.levels)
    {
        PutBigEndian32(out, level.first);
        PutBigEndian32(out, level.second);
    }
    if (header.formatVersion >= 2)
        PutBigEndian32(out, header.trailingValue);
    PutBigEndian32At(out.data() + headerSizeAt, uint32_t(out.size()));
    return out;
}

bool WriteTolvuWebFile(const std::vector<TolvuWebWriterFile>& files, const TolvuWebWriterOptions& options,
                       std::vector<uint8_t>& out, std::string* error)
{
    std::vector<uint8_t> decoded;
    std::vector<uint32_t> levelEnds;
    if (!BuildTolvuWebDecodedData(files, decoded, &levelEnds, error))
        return false;
    if (options.levelsBeforeUse > levelEnds.size())
    {
        SetError(error, "more levels before use than levels");
        return false;
    }
    std::vector<uint8_t> compressed;
    if (!CompressTolvuWebData(decoded.data(), decoded.size(), options.preset, options.dictionarySize, compressed,
                              error))
        return false;

    TolvuWebWriterHeader header;
    header.formatVersion = options.formatVersion;
    header.firstText = options.firstText;
    header.secondText = options.secondText;
    header.headerValue = options.headerValue;
    header.levelsBeforeUse = options.levelsBeforeUse;
    header.trailingValue = options.trailingValue;
    for (uint32_t end : levelEnds)
        header.levels.emplace_back(0, end);
    // The first value of each level is not read back; it records the whole file's size,
    // which is enough bytes for any level.
    const size_t headerSize = BuildTolvuWebHeader(header).size();
    // Level values have a fixed width, so the header measured with zeros is as long as the final
    // one. A header of 39 bytes and 961 compressed bytes put 1000 into each level.
    const uint64_t fileSize = uint64_t(headerSize) + compressed.size();
    if (fileSize > 0xFFFFFFFFull)
    {
        SetError(error, "the web file exceeds 4 GB");
        return false;
    }
    for (auto& level : header.levels)
        level.first = uint32_t(fileSize);
    // out is first written here, so a failed call leaves it as it was.
    out = BuildTolvuWebHeader(header);
    out.insert(out.end(), compressed.begin(), compressed.end());
    return true;
}
