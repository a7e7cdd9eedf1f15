/*
 * Decodes an LZMA stream that arrives in pieces and makes the files packed inside it available
 * while input is still coming in. Feed takes the header from the first piece, then Decode fills a
 * small output buffer over and over and passes it to WriteDecoded, which the memory variant
 * implements by appending to blocks. The count of decoded bytes ties the parts together: it is the
 * offset for the next write and the limit for CopyDecoded and AddFile. The first error sticks and
 * makes Feed ignore further input.
 */
#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
const char* const kErrorProperties = "Invalid Tolvu Web File (Couldn't Decode Properties).";
const char* const kErrorDecompression = "Invalid Tolvu Web File (Decompression Failure).";
const char* const kErrorDirectory = "Invalid Tolvu Web File (Can't read Directory).";

uint32_t ReadBigEndian32(const uint8_t* p)
{
    // The directory stores its numbers with the highest byte first, so 00 00 01 02 gives 258; the
    // size in the stream header is stored the other way round.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}

struct CompressedFileStream::Decoder
{
    lzma_stream stream = LZMA_STREAM_INIT;
};

CompressedFileStream::CompressedFileStream()
    : m_PropertiesRead(false)
    , m_Finished(false)
    , m_Decoder(nullptr)
    , m_DecodedSize(0)
    , m_DecodedBytes(0)
    , m_OutputBuffer(nullptr)
    , m_Error(nullptr)
{
}

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

void CompressedFileStream::FreeDecoder()
{
    delete[] m_OutputBuffer;
    m_OutputBuffer = nullptr;
    if (m_Decoder)
    {
        lzma_end(&m_Decoder->stream);
        delete m_Decoder;
        m_Decoder = nullptr;
    }
    // Makes Feed expect a header again, unless m_Finished tells it that decoding is over. The
    // sizes and the data already decoded are left alone.
    m_PropertiesRead = false;
}

void CompressedFileStream::Finish()
{
    m_Finished = true;
    FreeDecoder();
}

void CompressedFileStream::SetError(const char* message)
{
    const char* expected = nullptr;
    // The exchange succeeds only while no error is set, so the first message stays. Just the
    // pointer is kept, so the text must outlive the stream, as a string literal does.
    m_Error.compare_exchange_strong(expected, message, std::memory_order_acq_rel);
}

void CompressedFileStream::Feed(const uint8_t* data, size_t length)
{
    if (GetError())
        return;
    if (!m_PropertiesRead)
    {
        // Once decoding was finished the decoder is gone for good: surplus input is ignored.
        if (m_Finished)
            return;
        if (!ReadProperties(data, length))
            return;
        data += kPropertiesHeaderSize;
        length -= kPropertiesHeaderSize;
    }
    Decode(data, length);
}

bool CompressedFileStream::ReadProperties(const uint8_t* data, size_t length)
{
    // The first piece must hold at least 13 bytes, because a header split over two calls is not
    // put together. Bytes 0 to 4 carry the LZMA properties and bytes 5 to 8 the decoded size;
    // bytes 9 to 12 are not looked at.
    if (length <= 12)
    {
        SetError(kErrorProperties);
        return false;
    }

    // Lowest byte first: 00 10 00 00 means 4096.
    const uint32_t decodedSize = uint32_t(data[5]) | (uint32_t(data[6]) << 8) | (uint32_t(data[7]) << 16) |
                                 (uint32_t(data[8]) << 24);

    // liblzma expects a filter chain to end with LZMA_VLI_UNKNOWN, hence two entries for one
    // filter.
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    // liblzma allocates the options with malloc when no allocator is given, so each path after
    // this point has to release them with free.
    if (lzma_properties_decode(&filters[0], nullptr, data, 5) != LZMA_OK || filters[0].options == nullptr)
    {
        SetError(kErrorProperties);
        return false;
    }
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);

    // The dictionary never needs to be larger than the data it decodes; the announced size
    // bounds it before anything is allocated for it.
    uint32_t dictionary = std::min<uint32_t>(options->dict_size, std::max<uint32_t>(decodedSize, LZMA_DICT_SIZE_MIN));
    // The limit applies to the reduced value: a header asking for a 64 MiB dictionary for 1 MiB of
    // data counts as 1 MiB.
    if (dictionary > uint32_t(kMaxDictionarySize))
    {
        free(options);
        SetError(kErrorProperties);
        return false;
    }
    // Raises a very small dictionary from the header, even one of 0, to the smallest size liblzma
    // works with.
    options->dict_size = std::max<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN);
    // The size is known: decoding ends exactly there, with or without an end marker.
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options->ext_size_low = decodedSize;
    options->ext_size_high = 0;

    Decoder* decoder = new (std::nothrow) Decoder;
    if (decoder == nullptr)
    {
        free(options);
        SetError(kErrorProperties);
        return false;
    }
    // The decoder takes what it needs from the options during this call, so they can be freed
    // whether or not it succeeds.
    lzma_ret ret = lzma_raw_decoder(&decoder->stream, filters);
    free(options);
    if (ret != LZMA_OK)
    {
        lzma_end(&decoder->stream);
        delete decoder;
        SetError(kErrorProperties);
        return false;
    }

    m_OutputBuffer = new (std::nothrow) uint8_t[kDecompressBufferSize];
    if (m_OutputBuffer == nullptr)
    {
        lzma_end(&decoder->stream);
        delete decoder;
        SetError(kErrorDecompression);
        return false;
    }
    m_Decoder = decoder;
    // Members are set only after the last step that can fail, so a rejected header leaves no
    // decoder and no announced size behind.
    m_DecodedSize.store(decodedSize, std::memory_order_release);
    m_PropertiesRead = true;
    return true;
}

void CompressedFileStream::Decode(const uint8_t* data, size_t length)
{
    size_t done = 0;
    while (done < length)
    {
        const uint32_t decodedBytes = GetDecodedBytes();
        // Cannot wrap below zero, since the output space offered in each pass is never more than
        // what remains.
        const uint32_t remaining = GetDecodedSize() - decodedBytes;
        // Everything announced is decoded: whatever follows is surplus and is ignored.
        if (remaining == 0)
            return;
        // With 300 bytes left and a larger buffer, the decoder is offered just 300, so the stream
        // cannot grow past the announced size.
        const size_t out = std::min<size_t>(kDecompressBufferSize, remaining);

        lzma_stream& stream = m_Decoder->stream;
        stream.next_in = data + done;
        stream.avail_in = length - done;
        stream.next_out = m_OutputBuffer;
        stream.avail_out = out;
        const lzma_ret ret = lzma_code(&stream, LZMA_RUN);
        // Both amounts come from how far liblzma lowered its counters: 300 offered and 100 still
        // free means 200 produced.
        const size_t produced = out - stream.avail_out;
        const size_t taken = (length - done) - stream.avail_in;
        if (ret != LZMA_OK && ret != LZMA_STREAM_END)
        {
            SetError(kErrorDecompression);
            return;
        }
        if (produced != 0)
        {
            // The bytes are stored before the count goes up. WriteDecoded uses the old count as
            // its offset, and a reader that sees the new count must find the data in place.
            if (!WriteDecoded(produced))
                return;
            m_DecodedBytes.store(decodedBytes + uint32_t(produced), std::memory_order_release);
        }
        done += taken;
        // A decoder that neither takes nor gives has nothing more to say about this input.
        if ((produced == 0 && taken == 0) || ret == LZMA_STREAM_END)
            return;
    }
}

bool CompressedFileStream::ReadDirectory(const uint8_t* data, size_t length)
{
    // Each call builds the list anew, so reading the directory again replaces the earlier entries.
    m_Files.clear();
    if (!ParseDirectory(data, length))
    {
        // A table that failed part-way lists nothing.
        m_Files.clear();
        SetError(kErrorDirectory);
        return false;
    }
    return true;
}

bool CompressedFileStream::ParseDirectory(const uint8_t* data, size_t length)
{
    const uint8_t* cursor = data;
    const uint8_t* end = data + length;
    const uint32_t decodedSize = GetDecodedSize();

    if (end - cursor < 4)
    {
        return false;
    }
    const uint32_t count = ReadBigEndian32(cursor);
    cursor += 4;
    // Each entry takes at least a NUL and two 32-bit values.
    if (count > size_t(end - cursor) / 9)
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* nul = static_cast<const uint8_t*>(memchr(cursor, 0, size_t(end - cursor)));
        // Both the terminator and the 8 bytes after it must lie inside the data before the two
        // numbers are read.
        if (nul == nullptr || end - (nul + 1) < 8)
        {
            return false;
        }
        std::string name(reinterpret_cast<const char*>(cursor), size_t(nul - cursor));
        cursor = nul + 1;
        const uint32_t offset = ReadBigEndian32(cursor);
        const uint32_t size = ReadBigEndian32(cursor + 4);
        cursor += 8;
        // Summed in 64 bits, because an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to
        // 0x10 in 32 bits and pass the check. Once checked, the end fits in 32 bits again.
        const uint64_t fileEnd = uint64_t(offset) + size;
        if (fileEnd > decodedSize)
        {
            return false;
        }
        AddFile(name, offset, uint32_t(fileEnd));
    }
    return true;
}

CompressedFileStreamMemory::CompressedFileStreamMemory()
    : m_Blocks(nullptr)
    , m_BlockCount(0)
{
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    // File entries hold this same block array, so they must not be used once the stream is
    // destroyed. Blocks that were never reached are null, which delete[] accepts.
    uint8_t** blocks = m_Blocks.load();
    if (blocks)
    {
        for (size_t i = 0; i < m_BlockCount; ++i)
            delete[] blocks[i];
        delete[] blocks;
    }
}

bool CompressedFileStreamMemory::WriteDecoded(size_t count)
{
    const uint32_t decodedSize = GetDecodedSize();
    uint8_t** blocks = m_Blocks.load(std::memory_order_relaxed);
    if (blocks == nullptr)
    {
        const size_t blockCount = BlockCountForSize(decodedSize);
        // The trailing parentheses set the pointers to null, which is how the loop below tells
        // which blocks still have to be made.
        blocks = new (std::nothrow) uint8_t*[blockCount]();
        if (blocks == nullptr)
        {
            ConsolePrintf("Could not allocate decompress buffer blocks array (size %d)\n", int(decodedSize));
            SetError("Invalid Tolvu Web File (Decompression Failure).");
            return false;
        }
        m_BlockCount = blockCount;
        m_Blocks.store(blocks, std::memory_order_release);
    }

    // Blocks are made as the data reaches them, so memory follows what was really
    // decoded rather than what the header announced; a block never moves once made.
    size_t offset = GetDecodedBytes();
    const uint8_t* source = OutputBuffer();
    while (count > 0)
    {
        const size_t index = offset / kMemoryBlockSize;
        const size_t inBlock = offset % kMemoryBlockSize;
        if (blocks[index] == nullptr)
        {
            // The last block is cut to fit: an announced size of two and a half blocks gives a
            // third block of half the size.
            const size_t blockSize = std::min<size_t>(kMemoryBlockSize, decodedSize - index * size_t(kMemoryBlockSize));
            blocks[index] = new (std::nothrow) uint8_t[blockSize];
            if (blocks[index] == nullptr)
            {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n", int(kMemoryBlockSize));
                SetError("Invalid Tolvu Web File (Decompression Failure).");
                // The count of decoded bytes has not moved yet, so pieces already copied in this
                // call stay out of reach of CopyDecoded.
                return false;
            }
        }
        const size_t n = std::min<size_t>(count, kMemoryBlockSize - inBlock);
        memcpy(blocks[index] + inBlock, source, n);
        source += n;
        offset += n;
        count -= n;
    }
    return true;
}

void CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    // A file that is not fully decoded is left out without an error; reading the directory again
    // later can add it. If a name occurs twice, the later entry overwrites the earlier one.
    if (GetDecodedBytes() < end)
        return;
    CompressedFileEntry& entry = m_Files[name];
    entry.end = end;
    entry.blocks = GetBlocks();
    entry.start = start;
}

bool CompressedFileStreamMemory::ReadDirectoryFromMemory()
{
    const uint32_t decodedBytes = GetDecodedBytes();
    uint8_t** blocks = GetBlocks();
    // Having nothing decoded yet is no failure, and the file list stays as it is.
    if (blocks == nullptr || decodedBytes == 0)
        return true;
    // Only the first block is parsed, so the whole table must fit in it. Call this once the table
    // is decoded: a table cut short sets the directory error, and Feed then takes no more input.
    return ReadDirectory(blocks[0], std::min<size_t>(decodedBytes, kMemoryBlockSize));
}

bool CompressedFileStreamMemory::CopyDecoded(uint32_t offset, void* destination, size_t length) const
{
    // All or nothing: a range reaching past the decoded bytes copies none of them. Passing this
    // test also means that the blocks used below exist.
    if (uint64_t(offset) + length > GetDecodedBytes())
        return false;
    uint8_t** blocks = GetBlocks();
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = offset;
    while (length > 0)
    {
        const size_t index = position / kMemoryBlockSize;
        const size_t inBlock = position % kMemoryBlockSize;
        const size_t n = std::min<size_t>(length, kMemoryBlockSize - inBlock);
        memcpy(out, blocks[index] + inBlock, n);
        out += n;
        position += n;
        length -= n;
    }
    return true;
}
