#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef uint16_t UTF16;
typedef uint8_t UTF8;

enum ConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1,
    kTargetExhausted = 2,
    kSourceIllegal = 3
};

// Converts until the source or target ends; cursors advance past what was converted.
// Single units are written without a room check: give at least one unit per source byte.
ConversionResult ConvertUTF8ToUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, bool lenient);

// Lenient conversion; an illegal sequence gives false and 0 units, a cut-off tail is dropped.
bool UTF8ToUTF16(const char* bytes, size_t byteCount, UTF16* output, size_t* outUnitCount);
bool UTF8ToUTF16(const std::string& source, std::vector<UTF16>& output);
