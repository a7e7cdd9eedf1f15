/*
 * Packs and unpacks bits, most significant first, in a byte buffer with two offsets counted in
 * bits: writes append at m_WriteOffset and reads advance m_ReadOffset towards it. The bytes lie in
 * the inline array, in a heap block or in memory borrowed from the caller, and m_Owned is false
 * for the last. Writers go through Reserve, which first copies borrowed bytes into owned storage
 * and then grows it, so earlier pointers into the buffer may go stale. A read that asks for more
 * bits than remain returns false and leaves the read offset where it was.
 */
#include "Kits/Network/BitStream.h"

#include <cstdlib>
#include <new>

namespace
{
// Sixteen bytes as one value, each shifted on its own: a shifted copy moves them together.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// Copied with memcpy because p may have any alignment, which a plain Bytes16 access would not
// allow.
inline Bytes16 Load16(const unsigned char* p)
{
    Bytes16 value;
    std::memcpy(&value, p, 16);
    return value;
}

inline void Store16(unsigned char* p, Bytes16 value)
{
    std::memcpy(p, &value, 16);
}

// Each byte shifted by count (1 to 7): the bytes are shifted as 16-bit words, and the
// bits that crossed into a neighbour masked off (a byte mask of the shift's own).
typedef unsigned short Words8 __attribute__((vector_size(16)));

inline Bytes16 ShiftBytesLeft(Bytes16 value, unsigned count, unsigned char mask)
{
    return reinterpret_cast<Bytes16>(reinterpret_cast<Words8>(value) << count) & mask;
}

inline Bytes16 ShiftBytesRight(Bytes16 value, unsigned count, unsigned char mask)
{
    return reinterpret_cast<Bytes16>(reinterpret_cast<Words8>(value) >> count) & mask;
}
}

#if defined(__x86_64__) && !defined(__SSSE3__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
bool BitStream::s_ByteShuffle = __builtin_cpu_supports("ssse3");

// Asking for true has no effect on a processor without SSSE3; the flag then stays false.
void BitStream::UseByteShuffle(bool use)
{
    s_ByteShuffle = use && __builtin_cpu_supports("ssse3");
}
#endif

BitStream::BitStream()
    : m_Data(m_Inline), m_CapacityBytes(sizeof m_Inline), m_WritableBits(sizeof m_Inline * 8), m_Owned(true)
{
}

BitStream::BitStream(size_t initialBytes) : BitStream()
{
    if (initialBytes > m_CapacityBytes)
    {
        m_Data = static_cast<unsigned char*>(std::malloc(initialBytes));
        // The delegated constructor has already finished, so a throw here runs the destructor,
        // which passes the null pointer to free, and that does nothing.
        if (m_Data == nullptr)
            throw std::bad_alloc();
        m_CapacityBytes = initialBytes;
        UpdateWritableBits();
    }
}

BitStream::BitStream(const unsigned char* data, size_t lengthInBytes, bool copyData) : BitStream()
{
    if (copyData)
    {
        WriteAlignedBytes(data, lengthInBytes);
    }
    else
    {
        // The caller's memory must outlive the borrowing. The const is cast away just to fit the
        // member: Reserve and GetData copy the bytes before handing them out for change. The write
        // offset goes to the end, so 3 bytes are at once 24 readable bits.
        m_Data = const_cast<unsigned char*>(data);
        m_CapacityBytes = lengthInBytes;
        m_Owned = false;
        UpdateWritableBits();
        m_WriteOffset = lengthInBytes * 8;
    }
}

BitStream::~BitStream()
{
    if (m_Owned && m_Data != m_Inline)
        std::free(m_Data);
}

void BitStream::Reset()
{
    // A borrowed buffer is dropped without a copy, while an owned heap block is kept with its
    // capacity for reuse. Old bits are not cleared; the writers overwrite them.
    if (!m_Owned)
    {
        m_Data = m_Inline;
        m_CapacityBytes = sizeof m_Inline;
        m_Owned = true;
        UpdateWritableBits();
    }
    m_WriteOffset = 0;
    m_ReadOffset = 0;
}

unsigned char* BitStream::GetData()
{
    MakeWritable();
    return m_Data;
}

void BitStream::MakeWritable()
{
    if (m_Owned)
        return;
    // The pointer is saved before m_Data moves to owned storage, as the copy at the end still
    // reads from it. Both offsets stay valid because they count from the start of the data.
    const unsigned char* borrowed = m_Data;
    const size_t bytes = GetNumberOfBytesUsed();
    m_Data = m_Inline;
    m_CapacityBytes = sizeof m_Inline;
    m_Owned = true;
    if (bytes > m_CapacityBytes)
    {
        m_Data = static_cast<unsigned char*>(std::malloc(bytes));
        if (m_Data == nullptr)
            throw std::bad_alloc();
        m_CapacityBytes = bytes;
    }
    UpdateWritableBits();
    std::memcpy(m_Data, borrowed, bytes);
}

void BitStream::Reserve(size_t bitsToAdd)
{
    MakeWritable();
    // Rounded up to whole bytes: 10 bits written and 7 to add make 17, which need 3 bytes.
    // Capacity at least doubles, so a long run of small writes reallocates rarely.
    const size_t neededBytes = (m_WriteOffset + bitsToAdd + 7) / 8;
    if (neededBytes <= m_CapacityBytes)
        return;
    size_t capacity = m_CapacityBytes * 2;
    if (capacity < neededBytes)
        capacity = neededBytes;
    unsigned char* data;
    // The inline array did not come from malloc, so it can't be given to realloc and its first
    // move to the heap is a copy.
    if (m_Data == m_Inline)
    {
        data = static_cast<unsigned char*>(std::malloc(capacity));
        if (data != nullptr)
            std::memcpy(data, m_Inline, GetNumberOfBytesUsed());
    }
    else
    {
        data = static_cast<unsigned char*>(std::realloc(m_Data, capacity));
    }
    // m_Data is replaced after this check because a failed realloc leaves the old block allocated,
    // and the stream must still own it.
    if (data == nullptr)
        throw std::bad_alloc();
    m_Data = data;
    m_CapacityBytes = capacity;
    UpdateWritableBits();
}

void BitStream::SetWriteOffset(size_t bitOffset)
{
    // Can just shorten the stream; a larger offset is ignored, since no bits were written there.
    // The read offset is pulled back with it so that it doesn't pass the end.
    if (bitOffset < m_WriteOffset)
        m_WriteOffset = bitOffset;
    if (m_ReadOffset > m_WriteOffset)
        m_ReadOffset = m_WriteOffset;
}

void BitStream::WriteBitGrowing(bool one)
{
    Reserve(1);
    one ? Write1() : Write0();
}

// Appends the low bitCount bits of value, which may be at most 64. The mask is skipped at 64
// because shifting a 64-bit value by 64 is undefined.
void BitStream::WriteValueBits(uint64_t value, unsigned bitCount)
{
    if (bitCount == 0)
        return;
    Reserve(bitCount);
    if (bitCount < 64)
        value &= (uint64_t(1) << bitCount) - 1;
    if ((m_WriteOffset & 7) == 0 && (bitCount & 7) == 0)
    {
        // Whole bytes at a byte boundary: most significant first.
        unsigned char* out = m_Data + (m_WriteOffset >> 3);
        for (unsigned i = bitCount / 8; i-- > 0;)
            *out++ = static_cast<unsigned char>(value >> (i * 8));
        m_WriteOffset += bitCount;
        return;
    }
    unsigned remaining = bitCount;
    while (remaining > 0)
    {
        // Each turn fills what is left of one byte. The 5 bits 10110 at offset 6 go as 10 into the
        // last two bits of that byte, then 110 shifted up by 5, making the next byte 0xC0.
        const size_t byte = m_WriteOffset >> 3;
        const unsigned used = unsigned(m_WriteOffset & 7);
        const unsigned room = 8 - used;
        const unsigned take = remaining < room ? remaining : room;
        const unsigned bits = unsigned(value >> (remaining - take)) & ((1u << take) - 1);
        const unsigned shift = room - take;
        // A fresh byte is stored whole, which clears whatever it held before. In a started byte
        // just the taken bits are replaced, so earlier ones survive.
        if (used == 0)
            m_Data[byte] = static_cast<unsigned char>(bits << shift);
        else
            m_Data[byte] = static_cast<unsigned char>((m_Data[byte] & ~(((1u << take) - 1) << shift)) | (bits << shift));
        m_WriteOffset += take;
        remaining -= take;
    }
}

void BitStream::WriteBits(const unsigned char* input, size_t bitCount, bool rightAligned)
{
    if (bitCount == 0)
        return;
    Reserve(bitCount);
    const size_t wholeBytes = bitCount / 8;
    const unsigned tail = unsigned(bitCount & 7);
    if ((m_WriteOffset & 7) == 0)
    {
        std::memcpy(m_Data + (m_WriteOffset >> 3), input, wholeBytes);
        m_WriteOffset += wholeBytes * 8;
    }
    else
    {
        // Shifted copy: each input byte straddles two output bytes.
        const unsigned used = unsigned(m_WriteOffset & 7);
        unsigned char* out = m_Data + (m_WriteOffset >> 3);
        const unsigned back = 8 - used;
        // Output byte j is the low bits of input byte j - 1 then the high bits of byte j;
        // the first keeps the bits already in it.
        if (wholeBytes != 0)
        {
            // With used = 3, input 0xAB 0xCD gives 0x15 under the three kept bits, then 0x79, then
            // 0xA0. The shift down and up clears stale bits below the kept ones.
            out[0] = static_cast<unsigned char>((*out >> back << back) | (input[0] >> used));
            size_t j = 1;
            const unsigned char high = static_cast<unsigned char>(0xFF << back), low = static_cast<unsigned char>(0xFF >> used);
            for (; j + 16 <= wholeBytes; j += 16)
                Store16(out + j, ShiftBytesLeft(Load16(input + j - 1), back, high) |
                                     ShiftBytesRight(Load16(input + j), used, low));
            for (; j < wholeBytes; ++j)
                out[j] = static_cast<unsigned char>((input[j - 1] << back) | (input[j] >> used));
            // The last input byte's low bits spill into one more byte, which Reserve counted
            // because the offset is not on a boundary.
            out[wholeBytes] = static_cast<unsigned char>(input[wholeBytes - 1] << back);
        }
        m_WriteOffset += wholeBytes * 8;
    }
    if (tail != 0)
    {
        // input[wholeBytes] is read just when there is a tail, so whole-byte input may end before
        // it. For a 3-bit tail of 101 the byte is 0x05 if right-aligned and 0xA0 if not.
        const unsigned last = input[wholeBytes];
        WriteValueBits(rightAligned ? (last & ((1u << tail) - 1)) : (last >> (8 - tail)), tail);
    }
}

void BitStream::WriteAlignedBytes(const unsigned char* input, size_t byteCount)
{
    AlignWriteToByteBoundary();
    WriteBits(input, byteCount * 8);
}

void BitStream::Write(BitStream& other, size_t bitCount)
{
    // Asking for more than other has left copies what there is, with no error. other's read offset
    // moves past the copied bits.
    const size_t available = other.GetNumberOfUnreadBits();
    if (bitCount > available)
        bitCount = available;
    if (bitCount == 0)
        return;
    Reserve(bitCount);
    if ((other.m_ReadOffset & 7) == 0)
    {
        WriteBits(other.m_Data + (other.m_ReadOffset >> 3), bitCount, false);
        other.m_ReadOffset += bitCount;
        return;
    }
    while (bitCount > 0)
    {
        // Off a byte boundary the bits travel through a 64-bit value, so 70 go as 32, 32 and 6.
        // The reads can't run short since bitCount was cut to what is available.
        const unsigned take = bitCount < 32 ? unsigned(bitCount) : 32;
        uint64_t bits = 0;
        other.ReadValueBits(bits, take);
        WriteValueBits(bits, take);
        bitCount -= take;
    }
}

bool BitStream::Read(bool& value)
{
    if (m_ReadOffset >= m_WriteOffset)
        return false;
    value = (m_Data[m_ReadOffset >> 3] >> (7 - (m_ReadOffset & 7))) & 1;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadValueBits(uint64_t& value, unsigned bitCount)
{
    // On failure value is left untouched. Zero bits succeed and give 0.
    if (bitCount > 64 || bitCount > GetNumberOfUnreadBits())
        return false;
    uint64_t result = 0;
    if ((m_ReadOffset & 7) == 0 && (bitCount & 7) == 0)
    {
        const unsigned char* in = m_Data + (m_ReadOffset >> 3);
        for (unsigned i = 0; i < bitCount / 8; ++i)
            result = (result << 8) | in[i];
        m_ReadOffset += bitCount;
        value = result;
        return true;
    }
    unsigned remaining = bitCount;
    while (remaining > 0)
    {
        const unsigned used = unsigned(m_ReadOffset & 7);
        const unsigned room = 8 - used;
        const unsigned take = remaining < room ? remaining : room;
        const unsigned bits = (m_Data[m_ReadOffset >> 3] >> (room - take)) & ((1u << take) - 1);
        // Earlier pieces move up to make room: 10 then 110 becomes 10110, the reverse of
        // WriteValueBits.
        result = (result << take) | bits;
        m_ReadOffset += take;
        remaining -= take;
    }
    value = result;
    return true;
}

bool BitStream::ReadBits(unsigned char* output, size_t bitCount, bool rightAligned)
{
    // Checked before anything is copied, so output is either filled or untouched. It needs room
    // for the tail's byte too.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    const size_t wholeBytes = bitCount / 8;
    const unsigned tail = unsigned(bitCount & 7);
    if ((m_ReadOffset & 7) == 0)
    {
        std::memcpy(output, m_Data + (m_ReadOffset >> 3), wholeBytes);
    }
    else
    {
        const unsigned used = unsigned(m_ReadOffset & 7);
        const unsigned char* in = m_Data + (m_ReadOffset >> 3);
        size_t i = 0;
        // Sixteen bytes at a time; the byte after them they straddle is always there (the
        // bits are).
        const unsigned back = 8 - used;
        const unsigned char high = static_cast<unsigned char>(0xFF << used), low = static_cast<unsigned char>(0xFF >> back);
        for (; i + 16 <= wholeBytes; i += 16)
            Store16(output + i, ShiftBytesLeft(Load16(in + i), used, high) | ShiftBytesRight(Load16(in + i + 1), back, low));
        for (; i < wholeBytes; ++i)
            output[i] = static_cast<unsigned char>((in[i] << used) | (in[i + 1] >> (8 - used)));
    }
    // Moved before the tail is read, because ReadValueBits starts from m_ReadOffset. The unused
    // bits of the tail's byte come out as zero.
    m_ReadOffset += wholeBytes * 8;
    if (tail != 0)
    {
        uint64_t last = 0;
        ReadValueBits(last, tail);
        output[wholeBytes] = static_cast<unsigned char>(rightAligned ? last : (last << (8 - tail)));
    }
    return true;
}

bool BitStream::ReadAlignedBytes(unsigned char* output, size_t byteCount)
{
    // Aligning already moves the offset, so it is put back on failure and the skipped bits can
    // still be read.
    const size_t saved = m_ReadOffset;
    AlignReadToByteBoundary();
    if (byteCount * 8 > GetNumberOfUnreadBits())
    {
        m_ReadOffset = saved;
        return false;
    }
    return ReadBits(output, byteCount * 8);
}

bool BitStream::IgnoreBits(size_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadOffset += bitCount;
    return true;
}

// Shows the stream from its first bit to the write offset, including bits already read.
std::string BitStream::ToBitString() const
{
    std::string text;
    text.reserve(m_WriteOffset);
    for (size_t i = 0; i < m_WriteOffset; ++i)
        text.push_back(((m_Data[i >> 3] >> (7 - (i & 7))) & 1) ? '1' : '0');
    return text;
}
