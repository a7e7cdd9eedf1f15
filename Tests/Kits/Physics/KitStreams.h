// The streams the kit's cooking tests write to and read from.
#pragma once
#include "Kits/Physics/NxPhysics.h"

#include <cstring>
#include <string>
#include <vector>

// A plain byte stream: stores append, reads take from the front; reads past the end give 0.
struct ByteStream : NxStream
{
    std::vector<NxU8> bytes;
    // Read position, moved only by readBuffer and never past the end. getReadableBytes subtracts
    // it from the size, so bytes must not be shrunk below it.
    size_t at = 0;
    template<class T>
    T Read()
    {
        // readBuffer leaves the value untouched when too few bytes remain, so this zero is what a
        // failed read returns.
        T value = 0;
        readBuffer(&value, sizeof(T));
        return value;
    }
    NxU8 readByte() override { return Read<NxU8>(); }
    NxU16 readWord() override { return Read<NxU16>(); }
    NxU32 readDword() override { return Read<NxU32>(); }
    NxF32 readFloat() override { return Read<NxF32>(); }
    NxF64 readDouble() override { return Read<NxF64>(); }
    void readBuffer(void* buffer, NxU32 size) override
    {
        // A read is all or nothing: asking for 4 bytes with 3 left copies none and leaves the
        // position where it was.
        if (at + size > bytes.size())
            return;
        std::memcpy(buffer, bytes.data() + at, size);
        at += size;
    }
    // The sizes written here must match sizeof(T) in Read; values keep the machine's own byte
    // order.
    NxStream& storeByte(NxU8 v) override { return storeBuffer(&v, 1); }
    NxStream& storeWord(NxU16 v) override { return storeBuffer(&v, 2); }
    NxStream& storeDword(NxU32 v) override { return storeBuffer(&v, 4); }
    NxStream& storeFloat(NxF32 v) override { return storeBuffer(&v, 4); }
    NxStream& storeDouble(NxF64 v) override { return storeBuffer(&v, 8); }
    NxStream& storeBuffer(const void* buffer, NxU32 size) override
    {
        const NxU8* p = static_cast<const NxU8*>(buffer);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    NxU32 getReadableBytes() const override { return NxU32(bytes.size() - at); }
};

// Keeps the message texts in order of arrival and drops the code, file and line. Assert violations
// are answered with continue and not recorded.
struct RecordingOutput : NxUserOutputStream
{
    std::vector<std::string> errors;
    void reportError(NxErrorCode, const char* message, const char*, int) override { errors.push_back(message); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};
