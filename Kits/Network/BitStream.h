#pragma once
#include <bit>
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
    // Integers (8 to 64 bits), float and double, in network byte order. With room in the
    // storage, written here: whole bytes at a byte boundary, else the first byte's bits
    // kept and the value's bits after them.
    template<class T>
    std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> Write(T value)
    {
        using Bits = WordOf<T>;
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        const size_t offset = m_WriteOffset;
        // The value's bytes and the one it may straddle into.
        if (__builtin_expect(offset + sizeof(T) * 8 + 8 > m_WritableBits, 0))
            return WriteValueBits(uint64_t(bits), sizeof(T) * 8);
        unsigned char* out = m_Data + (offset >> 3);
        const unsigned used = unsigned(offset & 7);
        if (used == 0)
        {
            StoreOrdered(out, bits);
        }
        else
        {
            // The value's first 8 - used bits complete the first byte; the rest are the
            // whole bytes after it, the last one's unused bits zero. The first byte is
            // stored on its own: paired with the next one it took a shift, a merge and a swap.
            const unsigned head = (out[0] & (0xFF00u >> used)) | unsigned(uint64_t(bits) >> (sizeof(T) * 8 - 8 + used));
            const Bits rest = Bits(bits << (8 - used));
            StoreOrdered(out + 1, rest);
            out[0] = static_cast<unsigned char>(head);
        }
        m_WriteOffset = offset + sizeof(T) * 8;
    }
    // count values (every stride-th from values), as count calls of Write (value) write
    // them; at a byte boundary with room, in one pass with one move of the offset.
    template<class T>
    std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> WriteValues(const T* values, size_t count,
                                                                                       size_t stride = 1)
    {
        using Bits = WordOf<T>;
        if ((m_WriteOffset & 7) == 0 && m_WriteOffset + count * sizeof(T) * 8 <= m_WritableBits)
        {
            unsigned char* out = m_Data + (m_WriteOffset >> 3);
            size_t i = 0;
            if constexpr (sizeof(T) == 4)
            {
                if (stride == 1)
                    for (; i + 4 <= count; i += 4)
                        StoreWords4(out + i * 4, SwapWords(LoadBytes16(values + i)));
                else if (stride == 2)
                    for (; i + 4 <= count; i += 4)
                        StoreWords4(out + i * 4, SwapWords(__builtin_shufflevector(LoadBytes16(values + i * 2),
                                                                                   LoadBytes16(values + i * 2 + 4),
                                                                                   0, 2, 4, 6)));
                for (; i < count; ++i)
                {
                    Bits bits;
                    std::memcpy(&bits, values + i * stride, sizeof bits);
                    StoreWord(out + i * 4, ToNetworkOrder(bits));
                }
            }
            else
            {
                for (; i < count; ++i)
                {
                    Bits bits;
                    std::memcpy(&bits, values + i * stride, sizeof bits);
                    bits = ToNetworkOrder(bits);
                    std::memcpy(out + i * sizeof bits, &bits, sizeof bits);
                }
            }
            m_WriteOffset += count * sizeof(T) * 8;
            return;
        }
        for (size_t i = 0; i < count; ++i)
            Write(values[i * stride]);
    }
    // Ten floats given as two blocks of four and two floats in a row (as a view's Transform
    // has them), as WriteValues of the ten in that order writes them.
    typedef float Floats4 __attribute__((vector_size(16)));
    void WriteFloats10(Floats4 first, Floats4 second, const float* lastTwo)
    {
        const size_t offset = m_WriteOffset;
        if (__builtin_expect((offset & 7) != 0 || offset + 320 > m_WritableBits, 0))
        {
            float values[10];
            std::memcpy(values, &first, 16);
            std::memcpy(values + 4, &second, 16);
            std::memcpy(values + 8, lastTwo, 8);
            return WriteValues(values, 10);
        }
        unsigned char* out = m_Data + (offset >> 3);
        // The pair as the low half of a block, loaded straight into it (a block assembled
        // in memory from parts of different sizes is read back slowly).
        uint64_t pair;
        std::memcpy(&pair, lastTwo, 8);
        typedef uint64_t Longs2 __attribute__((vector_size(16)));
        Words4 a = reinterpret_cast<Words4>(first), b = reinterpret_cast<Words4>(second),
               c = reinterpret_cast<Words4>(Longs2{pair, 0});
        SwapWords3(a, b, c);
        StoreWords4(out, a);
        StoreWords4(out + 16, b);
        StoreWord(out + 32, c[0]);
        StoreWord(out + 36, c[1]);
        m_WriteOffset = offset + 320;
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
        const size_t offset = m_ReadOffset;
        const unsigned char* in = m_Data + (offset >> 3);
        const unsigned used = unsigned(offset & 7);
        Bits raw;
        if (sizeof(T) < 8 && __builtin_expect(offset + 64 <= m_WriteOffset, 1))
        {
            // Eight bytes from the value's first are all written ones: at any bit offset one
            // load and two shifts.
            uint64_t word;
            std::memcpy(&word, in, sizeof word);
            raw = Bits((ToNetworkOrder(word) << used) >> (64 - sizeof(T) * 8));
        }
        else
        {
            if (offset + sizeof(T) * 8 > m_WriteOffset)
                return false;
            std::memcpy(&raw, in, sizeof raw);
            raw = ToNetworkOrder(raw);
            // Off a byte boundary the value ends in the byte after these, which holds bits too.
            if (used != 0)
                raw = Bits((raw << used) | (in[sizeof(T)] >> (8 - used)));
        }
        m_ReadOffset = offset + sizeof(T) * 8;
        // A store of the value's own type: unlike a copy of bytes, the compiler knows it
        // leaves the stream's offsets as they are.
        value = std::bit_cast<T>(raw);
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
            size_t i = 0;
            if constexpr (sizeof(T) == 4)
                for (; i + 4 <= count; i += 4)
                    StoreBytes16(values + i, SwapWords(LoadBytes16(in + i * 4)));
            for (; i < count; ++i)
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
    // The word's bytes at out in network order.
    template<class U>
    static void StoreOrdered(unsigned char* out, U bits)
    {
        bits = ToNetworkOrder(bits);
        std::memcpy(out, &bits, sizeof bits);
    }
    // Four 32-bit words at once, each in the other byte order: its two halves swapped, then
    // the two bytes of each half.
    typedef uint32_t Words4 __attribute__((vector_size(16)));
    typedef uint16_t Halves8 __attribute__((vector_size(16)));
    static Words4 LoadBytes16(const void* in)
    {
        Words4 words;
        std::memcpy(&words, in, sizeof words);
        return words;
    }
    static void StoreBytes16(void* out, Words4 words) { std::memcpy(out, &words, sizeof words); }
    // Runs of 32-bit values are stored into the bytes as words (alone or four together)
    // rather than copied as bytes: the compiler then knows such a store leaves the stream's
    // fields and its callers' pointers as they were, and need not read them again after it.
    // Every word store has this one element type, so two over the same bytes keep their
    // order; copies of bytes are ordered with everything.
    typedef uint32_t UnalignedWord __attribute__((aligned(1)));
    typedef Words4 UnalignedWords4 __attribute__((aligned(1)));
    static void StoreWord(unsigned char* out, uint32_t word) { *reinterpret_cast<UnalignedWord*>(out) = word; }
    static void StoreWords4(unsigned char* out, Words4 words) { *reinterpret_cast<UnalignedWords4*>(out) = words; }
    static Words4 SwapWordsByHalves(Words4 words)
    {
        const Halves8 in = reinterpret_cast<Halves8>(words);
        Halves8 halves = __builtin_shufflevector(in, in, 1, 0, 3, 2, 5, 4, 7, 6);
        halves = (halves << 8) | (halves >> 8);
        return reinterpret_cast<Words4>(halves);
    }
#if defined(__x86_64__) && !defined(__SSSE3__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The baseline instruction set has no byte shuffle, so swapping the bytes of four words
    // takes six instructions; where the processor has one (nearly all do), it takes one,
    // chosen by a flag set at start-up. The instruction is written in place: a function of
    // its own compiled for that processor could not be inlined into its callers, and one
    // call per Transform cost more than the shuffle saves.
    static Words4 ShuffleWordBytes(Words4 words)
    {
        const Words4 order = {0x00010203u, 0x04050607u, 0x08090A0Bu, 0x0C0D0E0Fu};
        __asm__("pshufb %1, %0" : "+x"(words) : "x"(order));
        return words;
    }
    static Words4 SwapWords(Words4 words) { return s_ByteShuffle ? ShuffleWordBytes(words) : SwapWordsByHalves(words); }
    static void SwapWords3(Words4& a, Words4& b, Words4& c)
    {
        if (s_ByteShuffle)
        {
            a = ShuffleWordBytes(a);
            b = ShuffleWordBytes(b);
            c = ShuffleWordBytes(c);
        }
        else
        {
            a = SwapWordsByHalves(a);
            b = SwapWordsByHalves(b);
            c = SwapWordsByHalves(c);
        }
    }

public:
    // Whether the processor's byte shuffle is used: from start-up where it has one. Tests
    // turn it off to compare both ways; it is never turned on where the processor lacks it.
    static bool UsesByteShuffle() { return s_ByteShuffle; }
    static void UseByteShuffle(bool use);

private:
    static bool s_ByteShuffle;
#else
    static Words4 SwapWords(Words4 words)
    {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return SwapWordsByHalves(words);
#else
        return words;
#endif
    }
    static void SwapWords3(Words4& a, Words4& b, Words4& c)
    {
        a = SwapWords(a);
        b = SwapWords(b);
        c = SwapWords(c);
    }

public:
    static bool UsesByteShuffle() { return false; }
    static void UseByteShuffle(bool) {}

private:
#endif
    void UpdateWritableBits() { m_WritableBits = m_Owned ? m_CapacityBytes * 8 : 0; }
    void MakeWritable();
    bool HasRoomForBit() const { return m_WriteOffset < m_WritableBits; }
    // A bit past the storage (or into borrowed bytes): grows or copies first.
    void WriteBitGrowing(bool one);

    unsigned char* m_Data;
    size_t m_CapacityBytes;
    size_t m_WriteOffset = 0;
    size_t m_ReadOffset = 0;
    // The storage's bits when owned, else none: writing in place stops there.
    size_t m_WritableBits;
    bool m_Owned;
    unsigned char m_Inline[64];
};
