#pragma once
#include "Kits/Physics/NxPhysics.h"

// The kit's serialisation stream over a growable byte buffer in memory: mesh cooking writes
// a cooked mesh into one and the kit reads it back from the start to make the kit mesh.
// Values lie in the machine's byte order as they are in memory; no header or padding.
class MemoryStream : public NxStream
{
public:
    // With a buffer, reads come from that caller-owned buffer of `size` bytes; without one
    // the stream allocates `size` bytes (0 is allowed) and owns them.
    explicit MemoryStream(NxU8* buffer = nullptr, NxU32 size = 0);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // A typed read past the capacity reads nothing and answers 0.
    NxU8 readByte() override;
    NxU16 readWord() override;
    NxU32 readDword() override;
    NxF32 readFloat() override;
    NxF64 readDouble() override;
    // Nothing is read, and the destination is left alone, when the read would end past the
    // capacity (reads are bounded by the capacity, not by what was written).
    void readBuffer(void* destination, NxU32 size) override;

    NxStream& storeByte(NxU8 value) override;
    NxStream& storeWord(NxU16 value) override;
    NxStream& storeDword(NxU32 value) override;
    NxStream& storeFloat(NxF32 value) override;
    NxStream& storeDouble(NxF64 value) override;
    // Grows the buffer by 4096 bytes, or by twice a larger store, whenever the store would
    // reach its end, so that at least one byte of room always follows the content.
    NxStream& storeBuffer(const void* source, NxU32 size) override;

    NxU32 getReadableBytes() const override { return m_Capacity - m_ReadPosition; }

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    NxU32 GetReadPosition() const { return m_ReadPosition; }
    NxU32 GetWritePosition() const { return m_WritePosition; }
    NxU32 GetCapacity() const { return m_Capacity; }
    const NxU8* GetBuffer() const { return m_Buffer; }

private:
    bool m_OwnsBuffer;
    NxU32 m_ReadPosition;
    NxU32 m_WritePosition;
    NxU32 m_Capacity;
    NxU8* m_Buffer;
};
