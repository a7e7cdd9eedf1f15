#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// A stream of bits, written and read from the front. Bits fill each byte from its most
// significant bit down. Typed writes of integers and floats put the value's bytes in
// network order (most significant first); raw bit writes (WriteBits with right-aligned
// bits) take a value's bytes in memory order, each byte most significant bit first, and
// of the last partial byte its low bits. Every read is bounded by the bits written: a
// read past the end answers false and leaves its output as it was.
class BitStream
{
public:
    BitStream();
    explicit BitStream(size_t initialBytes);
    // Over received bytes: copied when asked, else only read in place (the bytes must
    // outlive the stream, and writing to it copies them first).
    BitStream(const unsigned char* data, size_t lengthInBytes, bool copyData);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Empties the stream, keeping its storage.
    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_WriteOffset = 0; }

    // --- writing ---
    // Room for bitsToAdd more bits, so that writing them does not grow the storage again.
    void Reserve(size_t bitsToAdd);
    // One bit; with room in the storage, written here without a call.
    void Write0()
    {
        if (!HasRoomForBit())
            return WriteBitGrowing(false);
        const unsigned used = unsigned(m_WriteOffset & 7);
        unsigned char& byte = m_Data[m_WriteOffset >> 3];
        byte = used == 0 ? 0 : static_cast<unsigned char>(byte & ~(0x80u >> used));
        ++m_WriteOffset;
    }
    void Write1()
    {
        if (!HasRoomForBit())
            return WriteBitGrowing(true);
        const unsigned used = unsigned(m_WriteOffset & 7);
        unsigned char& byte = m_Data[m_WriteOffset >> 3];
        byte = used == 0 ? 0x80 : static_cast<unsigned char>(byte | (0x80u >> used));
        ++m_WriteOffset;
    }
    void Write(bool value) { value ? Write1() : Write0(); }
    // Integers (8 to 64 bits), float and double, in network byte order.
    template<class T>
    std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> Write(T value)
    {
        using Bits = WordOf<T>;
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        // At a byte boundary with room: one store.
        if (m_Owned && (m_WriteOffset & 7) == 0 && (m_WriteOffset >> 3) + sizeof(T) <= m_CapacityBytes)
        {
            const Bits ordered = ToNetworkOrder(bits);
            std::memcpy(m_Data + (m_WriteOffset >> 3), &ordered, sizeof ordered);
            m_WriteOffset += sizeof(T) * 8;
            return;
        }
        WriteValueBits(uint64_t(bits), sizeof(T) * 8);
    }
    // count values (every stride-th from values), as count calls of Write (value) write
    // them; at a byte boundary with room, in one pass with one move of the offset.
    template<class T>
    std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> WriteValues(const T* values, size_t count,
                                                                                       size_t stride = 1)
    {
        using Bits = WordOf<T>;
        if (m_Owned && (m_WriteOffset & 7) == 0 && (m_WriteOffset >> 3) + count * sizeof(T) <= m_CapacityBytes)
        {
            unsigned char* out = m_Data + (m_WriteOffset >> 3);
            for (size_t i = 0; i < count; ++i)
            {
                Bits bits;
                std::memcpy(&bits, values + i * stride, sizeof bits);
                bits = ToNetworkOrder(bits);
                std::memcpy(out + i * sizeof bits, &bits, sizeof bits);
            }
            m_WriteOffset += count * sizeof(T) * 8;
            return;
        }
        for (size_t i = 0; i < count; ++i)
            Write(values[i * stride]);
    }
    // bitCount bits of input: with rightAligned the last partial byte's low bits, else
    // its high bits.
    void WriteBits(const unsigned char* input, size_t bitCount, bool rightAligned = true);
    // Bytes as bits, at the current bit position.
    void Write(const char* input, size_t byteCount) { WriteBits(reinterpret_cast<const unsigned char*>(input), byteCount * 8); }
    void WriteAlignedBytes(const unsigned char* input, size_t byteCount);
    // The unread bits of another stream (bitCount of them; all when SIZE_MAX).
    void Write(BitStream& other, size_t bitCount = SIZE_MAX);
    // The low bitCount bits of value, most significant first (bitCount <= 64).
    void WriteValueBits(uint64_t value, unsigned bitCount);

    // --- reading ---
    bool Read(bool& value);
    template<class T>
    std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, bool> Read(T& value)
    {
        using Bits = WordOf<T>;
        Bits raw;
        if ((m_ReadOffset & 7) == 0 && m_ReadOffset + sizeof(T) * 8 <= m_WriteOffset)
        {
            std::memcpy(&raw, m_Data + (m_ReadOffset >> 3), sizeof raw);
            raw = ToNetworkOrder(raw);
            m_ReadOffset += sizeof(T) * 8;
        }
        else
        {
            uint64_t bits;
            if (!ReadValueBits(bits, sizeof(T) * 8))
                return false;
            raw = Bits(bits);
        }
        std::memcpy(&value, &raw, sizeof raw);
        return true;
    }
    // count values, as count calls of Read (value) read them, or none of them (false)
    // when the stream holds fewer.
    template<class T>
    std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, bool> ReadValues(T* values, size_t count)
    {
        using Bits = WordOf<T>;
        if (count * sizeof(T) * 8 > m_WriteOffset - m_ReadOffset)
            return false;
        if ((m_ReadOffset & 7) == 0)
        {
            const unsigned char* in = m_Data + (m_ReadOffset >> 3);
            for (size_t i = 0; i < count; ++i)
            {
                Bits bits;
                std::memcpy(&bits, in + i * sizeof bits, sizeof bits);
                bits = ToNetworkOrder(bits);
                std::memcpy(values + i, &bits, sizeof bits);
            }
            m_ReadOffset += count * sizeof(T) * 8;
            return true;
        }
        for (size_t i = 0; i < count; ++i)
            Read(values[i]);
        return true;
    }
    bool ReadBits(unsigned char* output, size_t bitCount, bool rightAligned = true);
    bool Read(char* output, size_t byteCount) { return ReadBits(reinterpret_cast<unsigned char*>(output), byteCount * 8); }
    bool ReadAlignedBytes(unsigned char* output, size_t byteCount);
    bool ReadValueBits(uint64_t& value, unsigned bitCount);
    bool IgnoreBits(size_t bitCount);
    bool IgnoreBytes(size_t byteCount) { return IgnoreBits(byteCount * 8); }

    void AlignWriteToByteBoundary() { m_WriteOffset = (m_WriteOffset + 7) & ~size_t(7); }
    void AlignReadToByteBoundary() { m_ReadOffset = (m_ReadOffset + 7) & ~size_t(7); }

    size_t GetNumberOfBitsUsed() const { return m_WriteOffset; }
    size_t GetWriteOffset() const { return m_WriteOffset; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteOffset + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    // Clamped to the bits written.
    void SetReadOffset(size_t bitOffset) { m_ReadOffset = bitOffset < m_WriteOffset ? bitOffset : m_WriteOffset; }
    // Back within what was written; the bits after it are dropped.
    void SetWriteOffset(size_t bitOffset);
    size_t GetNumberOfUnreadBits() const { return m_WriteOffset - m_ReadOffset; }
    const unsigned char* GetData() const { return m_Data; }
    unsigned char* GetData();

    // The bits as text, "0" and "1" in stream order (tests and logs).
    std::string ToBitString() const;

private:
    // The unsigned word of a value's size.
    template<class T>
    using WordOf = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    template<class U>
    static U ToNetworkOrder(U value)
    {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if constexpr (sizeof(U) == 2)
            return __builtin_bswap16(value);
        else if constexpr (sizeof(U) == 4)
            return __builtin_bswap32(value);
        else if constexpr (sizeof(U) == 8)
            return __builtin_bswap64(value);
#endif
        return value;
    }
    void MakeWritable();
    bool HasRoomForBit() const { return m_Owned && (m_WriteOffset >> 3) < m_CapacityBytes; }
    // A bit past the storage (or into borrowed bytes): grows or copies first.
    void WriteBitGrowing(bool one);

    unsigned char* m_Data;
    size_t m_CapacityBytes;
    size_t m_WriteOffset = 0;
    size_t m_ReadOffset = 0;
    bool m_Owned;
    unsigned char m_Inline[64];
};
