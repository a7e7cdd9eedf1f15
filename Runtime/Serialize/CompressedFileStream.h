#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Decoder of the compressed part of a web file: 5 bytes of LZMA properties, the decoded
// size (UInt64 little-endian, low 32 bits used), then one LZMA stream. The decoded data
// starts with a file table (count, then name / offset / size per file, big-endian) and
// holds the files' bytes at the offsets given.
//
// Feed and WriteDecoded run on the web stream's decompression thread; ReadDirectory and
// AddFile run on the main thread while decoding goes on. The main thread only reads bytes
// below GetDecodedBytes(), which is raised after they were written.

struct CompressedFileEntry
{
    uint32_t end;       // one past the file's last byte in the decoded data
    uint8_t** blocks;   // the stream's block array holding the file
    uint32_t start;     // the file's first byte in the decoded data
};

class CompressedFileStream
{
public:
    enum
    {
        kDecompressBufferSize = 262144,
        kPropertiesHeaderSize = 13,
        // The largest dictionary a stream may ask for (the largest preset's); a bigger
        // request is refused as bad properties rather than allocated.
        kMaxDictionarySize = 64 << 20
    };
    typedef std::map<std::string, CompressedFileEntry> Files;

    CompressedFileStream();
    virtual ~CompressedFileStream();
    CompressedFileStream(const CompressedFileStream&) = delete;
    CompressedFileStream& operator=(const CompressedFileStream&) = delete;

    // The only input: the compressed bytes, piece by piece. Ignored once an error stands.
    void Feed(const uint8_t* data, size_t length);
    // Parses a file table and enters each entry through AddFile. Replaces the table.
    bool ReadDirectory(const uint8_t* data, size_t length);

    // Called once when everything was decoded to the announced size: frees the decoder.
    virtual void Finish();
    virtual bool StoresOnDisk() const = 0;

    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    // Keeps the first message reported; later ones are dropped.
    void SetError(const char* message);
    bool PropertiesRead() const { return m_PropertiesRead; }
    uint32_t GetDecodedSize() const { return m_DecodedSize.load(std::memory_order_acquire); }
    uint32_t GetDecodedBytes() const { return m_DecodedBytes.load(std::memory_order_acquire); }
    const Files& GetFiles() const { return m_Files; }

protected:
    // Stores the first count bytes of the output buffer as the next decoded bytes.
    // False when they could not be stored (the error is then set).
    virtual bool WriteDecoded(size_t count) = 0;
    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end) = 0;

    const uint8_t* OutputBuffer() const { return m_OutputBuffer; }
    Files m_Files;

private:
    bool ParseDirectory(const uint8_t* data, size_t length);
    bool ReadProperties(const uint8_t* data, size_t length);
    void Decode(const uint8_t* data, size_t length);
    void FreeDecoder();

    struct Decoder;
    bool m_PropertiesRead;
    bool m_Finished;
    Decoder* m_Decoder;
    std::atomic<uint32_t> m_DecodedSize;
    std::atomic<uint32_t> m_DecodedBytes;
    uint8_t* m_OutputBuffer;
    std::atomic<const char*> m_Error;
};

// Keeps all decoded bytes in memory blocks of kMemoryBlockSize bytes, the block size of
// the memory block reader, so the files inside open from memory.
class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    enum { kMemoryBlockSize = 102400 };

    CompressedFileStreamMemory();
    ~CompressedFileStreamMemory() override;

    bool StoresOnDisk() const override { return false; }
    // Re-reads the file table from the first block; the table then lists exactly the
    // files complete at this moment. True when nothing is decoded yet.
    bool ReadDirectoryFromMemory();

    // Number of entries of the block array for a decoded size.
    static size_t BlockCountForSize(uint32_t decodedSize) { return decodedSize / kMemoryBlockSize + 1; }
    uint8_t** GetBlocks() const { return m_Blocks.load(std::memory_order_acquire); }
    // Copies decoded bytes [offset, offset + length) out of the blocks; false when they
    // are not all decoded yet.
    bool CopyDecoded(uint32_t offset, void* destination, size_t length) const;

protected:
    bool WriteDecoded(size_t count) override;
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;

private:
    std::atomic<uint8_t**> m_Blocks;
    size_t m_BlockCount;
};
