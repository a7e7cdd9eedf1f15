/*
 * Folds ASCII case, compares and formats text, and packs version strings into a number. The
 * copying case functions run the in-place ones on a copy, and those apply the header's
 * single-character folds, so the locale plays no part. Format passes its arguments to VFormat,
 * which writes to a fixed stack buffer. VersionStringToNumber reads its text once from left to
 * right and may stop after any part; the parts it did not reach keep their defaults.
 */
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string ToLower(const std::string& s)
{
    std::string r(s);
    ToLowerInPlace(r);
    return r;
}

std::string ToUpper(const std::string& s)
{
    std::string r(s);
    ToUpperInPlace(r);
    return r;
}

void ToLowerInPlace(std::string& s)
{
    for (char& c : s)
        c = ToLower(c);
}

void ToUpperInPlace(std::string& s)
{
    for (char& c : s)
        c = ToUpper(c);
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // As signed bytes, values from 0x80 up sort before ASCII: 0xC3 is -61 and comes before 'a'
        // at 97.
        signed char ca = static_cast<signed char>(ToLower(*a));
        signed char cb = static_cast<signed char>(ToLower(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[10240];
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return std::string();
    // vsnprintf returns the length the whole text would have had, so n is capped to what the
    // buffer really holds before its terminator.
    if (n > int(sizeof(buffer)) - 1)
        n = int(sizeof(buffer)) - 1;
    return std::string(buffer, size_t(n));
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string r = VFormat(format, args);
    va_end(args);
    return r;
}

std::string IntToString(int value, const char* format)
{
    char buffer[255];
    int n = snprintf(buffer, sizeof(buffer), format, value);
    if (n < 0)
        return std::string();
    if (n > int(sizeof(buffer)) - 1)
        n = int(sizeof(buffer)) - 1;
    return std::string(buffer, size_t(n));
}

bool BeginsWith(const std::string& s, const char* prefix)
{
    size_t n = strlen(prefix);
    return s.size() >= n && s.compare(0, n, prefix) == 0;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    // Without the size test first, s.size() - n would wrap around for a suffix longer than s.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

long StringToInt(const std::string& s)
{
    return atol(s.c_str());
}

std::string Append(const char* a, const char* b)
{
    size_t na = strlen(a), nb = strlen(b);
    std::string r;
    r.reserve(na + nb);
    r.append(a, na);
    r.append(b, nb);
    return r;
}

namespace
{
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline uint32_t Digit(char c) { return IsDigit(c) ? uint32_t(c - '0') : 0u; }

// The values rise from d through a and b to f and r, so for equal version digits a later stage
// gives a larger number. An unknown letter ranks below them all.
uint32_t ReleaseBits(char c)
{
    switch (c)
    {
        case 'a': case 'A': return 0x4000;
        case 'b': case 'B': return 0x6000;
        case 'd': case 'D': return 0x2000;
        case 'f': case 'F': case 'r': case 'R': return 0x8000;
        default: return 0;
    }
}
}

uint32_t VersionStringToNumber(const std::string& s)
{
    if (s.empty())
        return 0;
    const size_t n = s.size();
    size_t i = 0;
    uint32_t majorTens = 0, majorUnits = 0, minor = 0, fix = 0;
    // Text that ends before a letter counts as 'r': "3.2" gives 0x03208000.
    char release = 'r';
    uint32_t b100 = 0, b10 = 0, b1 = 0;

    // A digit in second place means a two-digit major: "10.4" fills the top two nibbles with 1 and
    // 0 and gives 0x10408000.
    if (n >= 2 && IsDigit(s[1]))
    {
        majorTens = Digit(s[0]);
        majorUnits = Digit(s[1]);
        i = 2;
    }
    else
    {
        majorUnits = Digit(s[0]);
        i = 1;
    }

    // Captures by reference, so each early return packs the parts read up to that point.
    auto result = [&]() {
        return (majorTens << 28) | (majorUnits << 24) | ((minor % 10) << 20) | ((fix % 10) << 16) |
               ReleaseBits(release) | (b100 << 8) | (b10 << 4) | b1;
    };

    if (i >= n)
        return result();
    if (s[i] == '.')
    {
        ++i;
        if (i >= n)
            return result();
        minor = Digit(s[i++]);
        if (i >= n)
            return result();
        if (s[i] == '.')
        {
            ++i;
            if (i >= n)
                return result();
            fix = Digit(s[i++]);
            if (i >= n)
                return result();
        }
    }

    release = s[i++];
    // One to three build digits; fewer digits are right-aligned.
    uint32_t digits[3];
    int count = 0;
    // Reading stops after three digits; whatever follows is ignored.
    while (count < 3 && i < n && IsDigit(s[i]))
        digits[count++] = Digit(s[i++]);
    if (count == 1)
        b1 = digits[0];
    else if (count == 2)
    {
        b10 = digits[0];
        b1 = digits[1];
    }
    else if (count == 3)
    {
        b100 = digits[0];
        b10 = digits[1];
        b1 = digits[2];
    }
    return result();
}
