/*
 * Compares, prints, parses and creates 128-bit identifiers held as four 32-bit words. Printing and
 * parsing both go lowest nibble first and must keep the same order, or a printed GUID would not
 * read back. New identifiers start as 16 random bytes, which FromBytes packs into words.
 */
#include "Runtime/Utilities/GUID.h"

#include <cstdio>
#include <random>

bool GUID::operator<(const GUID& o) const
{
    // Words compare by value, so this is not text order: 0x01 sorts before 0x10, yet they print as
    // 10000000 and 01000000.
    for (int i = 0; i < 4; ++i)
        if (data[i] != o.data[i])
            return data[i] < o.data[i];
    return false;
}

GUID GUID::FromBytes(const uint8_t bytes[16])
{
    GUID g;
    for (int w = 0; w < 4; ++w)
        g.data[w] = uint32_t(bytes[w * 4]) | (uint32_t(bytes[w * 4 + 1]) << 8) | (uint32_t(bytes[w * 4 + 2]) << 16) |
                    (uint32_t(bytes[w * 4 + 3]) << 24);
    return g;
}

std::string GUIDToString(const GUID& guid)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(32, '0');
    for (int w = 0; w < 4; ++w)
        for (int nib = 0; nib < 8; ++nib)
            s[size_t(w * 8 + nib)] = kHex[(guid.data[w] >> (nib * 4)) & 0xF];
    return s;
}

bool StringToGUID(const std::string& text, GUID& guid)
{
    guid = GUID();
    if (text.size() != 32)
        return false;
    // Digits collect in a local, so a bad last character still leaves the caller's guid zero.
    GUID g;
    for (int i = 0; i < 32; ++i)
    {
        char c = text[size_t(i)];
        uint32_t v;
        if (c >= '0' && c <= '9') v = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') v = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = uint32_t(c - 'A' + 10);
        else return false;
        g.data[i / 8] |= v << ((i % 8) * 4);
    }
    guid = g;
    return true;
}

void GenerateGUID(GUID& guid)
{
    uint8_t bytes[16];
    bool filled = false;
    if (FILE* f = fopen("/dev/urandom", "rb"))
    {
        filled = fread(bytes, 1, sizeof(bytes), f) == sizeof(bytes);
        fclose(f);
    }
    // After a short read all 16 bytes are drawn again.
    if (!filled)
    {
        std::random_device rd;
        for (auto& b : bytes)
            b = uint8_t(rd());
    }
    // RFC 4122 version 4, variant 1.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    guid = GUID::FromBytes(bytes);
}
