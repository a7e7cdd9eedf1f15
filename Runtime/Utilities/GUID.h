#pragma once
#include <cstdint>
#include <string>

// 128 bits as four words; the text form is 32 lower-case hex digits, each word
// written from its least significant nibble up.
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool IsValid() const { return data[0] | data[1] | data[2] | data[3]; }
    bool operator==(const GUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const GUID& o) const { return !(*this == o); }
    bool operator<(const GUID& o) const;

    // Words from 16 bytes, each read with the first byte least significant.
    static GUID FromBytes(const uint8_t bytes[16]);
};

std::string GUIDToString(const GUID& guid);
// Parses the 32-digit form; false (and a zero GUID) for anything else.
bool StringToGUID(const std::string& text, GUID& guid);
// A new random (version 4) GUID from the system's random source.
void GenerateGUID(GUID& guid);
