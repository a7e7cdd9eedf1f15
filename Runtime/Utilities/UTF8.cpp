/*
 * Converts UTF-8 to UTF-16 one sequence at a time: the lead byte gives the length, the sequence is
 * checked, its bytes are summed, and one unit or a surrogate pair is written. ConvertUTF8ToUTF16
 * moves the caller's cursors and reports why it stopped, while the UTF8ToUTF16 overloads wrap it
 * in lenient mode. They allow one unit per source byte, which is enough because a four-byte
 * sequence yields two units and shorter ones yield one.
 */
#include "Runtime/Utilities/UTF8.h"

namespace
{
struct TrailingBytesTable
{
    uint8_t counts[256];
    constexpr TrailingBytesTable() : counts()
    {
        for (int i = 0; i < 256; ++i)
            counts[i] = i < 0xC0 ? 0 : i < 0xE0 ? 1 : i < 0xF0 ? 2 : i < 0xF8 ? 3 : i < 0xFC ? 4 : 5;
    }
};
constexpr TrailingBytesTable kTrailing;

constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                  0x03C82080u, 0xFA082080u, 0x82082080u};

// length counts the lead byte too. The cases fall through from the last byte back to the second,
// so a holds the second byte when the inner switch tests it.
bool IsLegalUTF8(const UTF8* source, int length)
{
    if (length > 4)
        return false;
    const UTF8* p = source + length;
    UTF8 a;
    switch (length)
    {
        case 4:
            if ((a = *--p) < 0x80 || a > 0xBF) return false;
            [[fallthrough]];
        case 3:
            if ((a = *--p) < 0x80 || a > 0xBF) return false;
            [[fallthrough]];
        case 2:
            if ((a = *--p) < 0x80 || a > 0xBF) return false;
            // Some leads narrow the second byte's range: after 0xE0 and 0xF0 a lower value would
            // be an overlong form, after 0xED a higher one a surrogate, and after 0xF4 a higher
            // one would pass 0x10FFFF.
            switch (*source)
            {
                case 0xE0: if (a < 0xA0) return false; break;
                case 0xED: if (a > 0x9F) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a > 0x8F) return false; break;
                default: break;
            }
            [[fallthrough]];
        case 1:
            // Turns away a trailing byte in lead position, and 0xC0 and 0xC1, which could only
            // start overlong forms.
            if (*source >= 0x80 && *source < 0xC2) return false;
            break;
        default:
            return false;
    }
    return *source <= 0xF4;
}
}

ConversionResult ConvertUTF8ToUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, bool lenient)
{
    ConversionResult result = kConversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        int extra = kTrailing.counts[*source];
        // Must precede the legality check, which reads all extra + 1 bytes. The cursor stays on
        // the lead byte, so a caller can resume there once the rest has arrived.
        if (extra >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extra + 1))
        {
            result = kSourceIllegal;
            break;
        }
        const UTF8* lead = source;
        uint32_t ch = 0;
        for (int i = 0; i <= extra; ++i)
            ch = (ch << 6) + *source++;
        // Removes the marker bits that the sum carried along: C3 A9 sums to 0x3169, and less
        // 0x3080 that is 0xE9.
        ch -= kOffsets[extra];

        if (ch < 0x10000)
        {
            if (ch >= 0xD800 && ch <= 0xDFFF)
            {
                if (!lenient)
                {
                    source = lead;
                    result = kSourceIllegal;
                    break;
                }
                *target++ = 0xFFFD;
            }
            else
                *target++ = UTF16(ch);
        }
        else if (ch > 0x10FFFF)
        {
            if (!lenient)
            {
                source = lead;
                result = kSourceIllegal;
                break;
            }
            *target++ = 0xFFFD;
        }
        else
        {
            // A pair needs two free units; with one left nothing is written and the source returns
            // to the lead byte.
            if (target + 1 >= targetEnd)
            {
                source = lead;
                result = kTargetExhausted;
                break;
            }
            // For 0x1F600 the remainder is 0xF600, whose upper bits 0x3D give 0xD83D and lower
            // bits 0x200 give 0xDE00.
            ch -= 0x10000;
            *target++ = UTF16((ch >> 10) + 0xD800);
            *target++ = UTF16((ch & 0x3FF) + 0xDC00);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16(const char* bytes, size_t byteCount, UTF16* output, size_t* outUnitCount)
{
    const UTF8* source = reinterpret_cast<const UTF8*>(bytes);
    UTF16* target = output;
    ConversionResult r = ConvertUTF8ToUTF16(&source, source + byteCount, &target, output + byteCount, true);
    if (r == kSourceIllegal)
    {
        *outUnitCount = 0;
        return false;
    }
    *outUnitCount = size_t(target - output);
    return true;
}

bool UTF8ToUTF16(const std::string& source, std::vector<UTF16>& output)
{
    output.resize(source.size());
    size_t count = 0;
    bool ok = UTF8ToUTF16(source.data(), source.size(), output.data(), &count);
    output.resize(ok ? count : 0);
    return ok;
}
