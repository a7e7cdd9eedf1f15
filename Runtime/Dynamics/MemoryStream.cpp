/*
 * Copies raw bytes in and out of one buffer with separate read and write positions, so content can
 * be read from the start once it is written. The typed reads and stores all pass through
 * readBuffer and storeBuffer, which hold the rules for bounds and growth. A refused call leaves
 * its position where it was.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdlib>
#include <cstring>

MemoryStream::MemoryStream(NxU8* buffer, NxU32 size)
    : m_OwnsBuffer(buffer == nullptr), m_ReadPosition(0), m_WritePosition(0), m_Capacity(size), m_Buffer(buffer)
{
    if (buffer == nullptr)
    {
        // Zeroed, so that reads within the capacity past the content give zeros.
        m_Buffer = static_cast<NxU8*>(std::calloc(size != 0 ? size : 1, 1));
        if (m_Buffer == nullptr)
        {
            ErrorString(Format("MemoryStream: %u bytes could not be allocated", size).c_str());
            // With no capacity, a read of one byte or more is refused, and the first store tries
            // to allocate again.
            m_Capacity = 0;
        }
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        std::free(m_Buffer);
}

void MemoryStream::readBuffer(void* destination, NxU32 size)
{
    // In 64 bits: an end past 4 GB would otherwise wrap to a small number and pass.
    if (uint64_t(m_ReadPosition) + size > m_Capacity || (size != 0 && destination == nullptr))
        return;
    // memcpy must not be given a null pointer, even for zero bytes.
    if (size != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
}

namespace
{
template<class T>
T ReadValue(MemoryStream& stream)
{
    // Stays zero when readBuffer refuses the read.
    T value = 0;
    stream.readBuffer(&value, sizeof(T));
    return value;
}
}

NxU8 MemoryStream::readByte() { return ReadValue<NxU8>(*this); }
NxU16 MemoryStream::readWord() { return ReadValue<NxU16>(*this); }
NxU32 MemoryStream::readDword() { return ReadValue<NxU32>(*this); }
NxF32 MemoryStream::readFloat() { return ReadValue<NxF32>(*this); }
NxF64 MemoryStream::readDouble() { return ReadValue<NxF64>(*this); }

NxStream& MemoryStream::storeBuffer(const void* source, NxU32 size)
{
    if (size != 0 && source == nullptr)
        return *this;
    // Equality grows too: with capacity 100 and 96 bytes written, a 4-byte store raises the
    // capacity to 4196.
    if (uint64_t(m_WritePosition) + size >= m_Capacity)
    {
        // A 5000-byte store adds 10000 bytes.
        const uint64_t extra = size <= 4096 ? 4096 : uint64_t(size) * 2;
        const uint64_t capacity = uint64_t(m_Capacity) + extra;
        // The positions are 32-bit: a buffer past 4 GB could not be addressed.
        if (capacity > 0xFFFFFFFFull)
        {
            ErrorString(Format("MemoryStream: storing %u bytes after %u would pass 4 GB; nothing was stored", size,
                               m_WritePosition)
                            .c_str());
            return *this;
        }
        // A new zeroed block rather than realloc: the room past the content stays zero, and a
        // failure leaves the old buffer intact.
        NxU8* grown = static_cast<NxU8*>(std::calloc(size_t(capacity), 1));
        if (grown == nullptr)
        {
            ErrorString(Format("MemoryStream: %llu bytes could not be allocated; nothing was stored",
                               (unsigned long long)capacity)
                            .c_str());
            return *this;
        }
        if (m_WritePosition != 0)
            std::memcpy(grown, m_Buffer, m_WritePosition);
        // A caller's buffer is left to the caller. From here on the stream owns its own copy, and
        // a pointer from an earlier GetBuffer no longer follows the content.
        if (m_OwnsBuffer)
            std::free(m_Buffer);
        m_Buffer = grown;
        m_OwnsBuffer = true;
        m_Capacity = NxU32(capacity);
    }
    if (size != 0)
        std::memcpy(m_Buffer + m_WritePosition, source, size);
    m_WritePosition += size;
    return *this;
}

NxStream& MemoryStream::storeByte(NxU8 value) { return storeBuffer(&value, sizeof(value)); }
NxStream& MemoryStream::storeWord(NxU16 value) { return storeBuffer(&value, sizeof(value)); }
NxStream& MemoryStream::storeDword(NxU32 value) { return storeBuffer(&value, sizeof(value)); }
NxStream& MemoryStream::storeFloat(NxF32 value) { return storeBuffer(&value, sizeof(value)); }
NxStream& MemoryStream::storeDouble(NxF64 value) { return storeBuffer(&value, sizeof(value)); }
