/*
 * Turns view IDs into a compact bit form and back. The leading bits tell the reader the form and
 * the kind, so no length is sent, and Write and Read must agree bit for bit on the order. Write
 * takes the shortest form the numbers fit and returns false before touching the stream when none
 * does, so callers have to check the result.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Kits/Network/BitStream.h"

#include <cstdio>

namespace
{
// Raw bits of a value: its low bits taken byte by byte from the lowest byte.
void WriteRaw(BitStream& stream, uint32_t value, unsigned bits)
{
    // With right alignment, a width that is no multiple of 8 ends with the low bits of the last
    // byte: 14 bits are bytes[0] and the low 6 bits of bytes[1].
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    stream.WriteBits(bytes, bits, true);
}

bool ReadRaw(BitStream& stream, uint32_t& value, unsigned bits)
{
    // ReadBits fills only the bytes the width covers; the zeros keep the upper bits of the value
    // clear.
    unsigned char bytes[4] = {};
    if (!stream.ReadBits(bytes, bits, true))
        return false;
    value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    return true;
}
}

bool NetworkViewID::Write(BitStream& stream) const
{
    const uint32_t number = uint32_t(id);
    const uint32_t prefix = uint32_t(levelPrefix);
    if (id < 0 || levelPrefix < 0)
        return false;
    if (type == kSceneID)
    {
        if (number <= 1023 && prefix <= 15)
        {
            stream.Write0();
            stream.Write0();
            WriteRaw(stream, prefix, 4);
            WriteRaw(stream, number, 10);
            return true;
        }
        // ID 5 under prefix 16 lands here, since both numbers must fit the short form: 3 leading
        // bits, 15 and 14 make 32.
        if (number <= 16383 && prefix <= 32767)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteRaw(stream, prefix, 15);
            WriteRaw(stream, number, 14);
            return true;
        }
        return false;
    }
    if (number <= 16383)
    {
        stream.Write0();
        stream.Write1();
        WriteRaw(stream, number, 14);
        return true;
    }
    // ID 16383 still takes 2 + 14 = 16 bits; from 16384 on it is 3 + 29 = 32.
    if (number <= 536870911)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteRaw(stream, number, 29);
        return true;
    }
    return false;
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    // The shortest form has 16 bits, so the short branch cannot run out and its reads need no
    // check.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false;
    stream.Read(longForm);
    bool kind = false;
    if (!longForm)
    {
        stream.Read(kind);
        uint32_t prefix = 0, number = 0;
        if (kind)
        {
            ReadRaw(stream, number, 14);
            *this = Allocated(int32_t(number));
        }
        else
        {
            ReadRaw(stream, prefix, 4);
            ReadRaw(stream, number, 10);
            *this = Scene(int32_t(number), int32_t(prefix));
        }
        return true;
    }
    bool wide = false;
    stream.Read(wide);
    if (wide)
    {
        // The 64-bit form: nobody writes it; its kind bit is read and the rest skipped.
        if (stream.GetNumberOfUnreadBits() < 62)
            return false;
        stream.Read(kind);
        stream.IgnoreBits(61);
        return false;
    }
    // Two of the 32 bits are consumed by now.
    if (stream.GetNumberOfUnreadBits() < 30)
        return false;
    stream.Read(kind);
    uint32_t prefix = 0, number = 0;
    if (kind)
    {
        ReadRaw(stream, number, 29);
        *this = Allocated(int32_t(number));
    }
    else
    {
        ReadRaw(stream, prefix, 15);
        ReadRaw(stream, number, 14);
        *this = Scene(int32_t(number), int32_t(prefix));
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (type == kSceneID)
        std::snprintf(text, sizeof text, "SceneID: %d Level Prefix: %d", id, levelPrefix);
    else
        std::snprintf(text, sizeof text, "AllocatedID: %d", id);
    return text;
}
