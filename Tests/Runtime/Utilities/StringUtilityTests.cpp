/*
 * Checks string helpers, version parsing, UTF-8 to UTF-16 conversion, and the text form and
 * creation of GUIDs, comparing exact bytes and bits where the layout matters. Conversion is tested
 * at two levels: a call that fills a vector and reports success or failure, and a lower one that
 * moves a source and a target cursor and says why it stopped. The two differ on input cut off in
 * mid-character, which the first accepts and the second reports.
 */
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>
#include <set>

TEST(StringUtility, CaseFoldingIsAsciiOnly)
{
    EXPECT_EQ(StrICmp("CVS", "cvs"), 0);
    // Both sides are folded before they are compared: unfolded, "a" (97) would sort after "B"
    // (66).
    EXPECT_LT(StrICmp("a", "B"), 0);
    EXPECT_GT(StrICmp("abd", "ABC"), 0);
    EXPECT_LT(StrICmp("ab", "abc"), 0);
    // Bytes above 127 are not folded and compare as signed bytes.
    EXPECT_NE(StrICmp("\xC3\x89", "\xC3\xA9"), 0);
    // As a signed byte 0xC3 is -61, which puts it before "a".
    EXPECT_LT(StrICmp("\xC3", "a"), 0);
    EXPECT_EQ(ToLower(std::string("HeLLo_123\xC3\x89")), "hello_123\xC3\x89");
    EXPECT_EQ(ToUpper(std::string("HeLLo_123")), "HELLO_123");
}

TEST(StringUtility, FormatCutsAt10239Characters)
{
    std::string big(20000, 'x');
    // A result that is too long is cut, not refused: of 20000 characters the first 10239 come
    // back.
    std::string r = Format("%s", big.c_str());
    EXPECT_EQ(r.size(), 10239u);
    EXPECT_EQ(r, big.substr(0, 10239));
    EXPECT_EQ(Format("%d-%s", 42, "a"), "42-a");
    EXPECT_EQ(IntToString(-17, "%i"), "-17");
    EXPECT_EQ(IntToString(7), "7");
}

TEST(StringUtility, PrefixesAndNumbers)
{
    EXPECT_TRUE(BeginsWith("library/x", "library/"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    // Text without a number gives 0, so it can't be told from a real "0".
    EXPECT_EQ(StringToInt("  42abc"), 42);
    EXPECT_EQ(StringToInt("-3"), -3);
    EXPECT_EQ(StringToInt("x"), 0);
    EXPECT_EQ(Append("foo", "bar"), "foobar");
}

TEST(StringUtility, VersionStringToNumber)
{
    struct Case { const char* text; uint32_t value; };
    // Decimal digits are stored as hex digits: two for the major version, one each for the next
    // two parts, one for the release letter and three for the last number. "12.1.3f4" becomes 12,
    // 1, 3, 8, 004. The letters d, a, b and f map to 2, 4, 6 and 8, so later stages compare
    // greater; a missing letter counts as 8 and an unknown one as 0. A fourth digit is dropped:
    // f1234 ends in 123.
    const Case cases[] = {
        {"", 0},
        {"2", 0x02008000},
        {"1.6.0", 0x01608000},
        {"3.2.0a1", 0x03204001},
        {"12.1.3f4", 0x12138004},
        {"19.2.1b12", 0x19216012},
        {"2.6.1d123", 0x02612123},
        {"2.6.1r", 0x02618000},
        {"2.6.1x5", 0x02610005},
        {"2.6", 0x02608000},
        {"2.6.1f1234", 0x02618123},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionStringToNumber(c.text), c.value) << c.text;
}

namespace
{
std::vector<UTF16> Convert(const std::string& s, bool* ok)
{
    std::vector<UTF16> out;
    *ok = UTF8ToUTF16(s, out);
    return out;
}
}

TEST(UTF8, ConversionTable)
{
    struct Case { std::string bytes; bool ok; std::vector<UTF16> units; };
    // Characters above U+FFFF take two units. For U+1F600, subtracting 0x10000 leaves 0xF600; its
    // upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00. Bad input leaves the
    // output empty, even when valid characters such as the "a" came first.
    const Case cases[] = {
        {"", true, {}},
        {"abc", true, {'a', 'b', 'c'}},
        {"\xC3\xA9", true, {0x00E9}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"\xED\xA0\x80", false, {}},           // encoded surrogate
        {"\xC0\x80", false, {}},               // overlong NUL
        {"\xC1\xBF", false, {}},               // overlong
        {"\xE0\x80\x80", false, {}},           // overlong three-byte
        {"\xF0\x80\x80\x80", false, {}},       // overlong four-byte
        {"\xF4\x90\x80\x80", false, {}},       // above U+10FFFF
        {"\xF5\x80\x80\x80", false, {}},       // lead above 0xF4
        {"\xF8\x88\x80\x80\x80", false, {}},   // five-byte form
        {"\x80", false, {}},                   // stray continuation
        {"a\xC3(", false, {}},                 // bad trailing byte
        {"a\xE2\x82", true, {'a'}},            // cut-off tail dropped
        {"\xC3", true, {}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        std::vector<UTF16> out = Convert(c.bytes, &ok);
        EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.bytes);
        EXPECT_EQ(out, c.units) << testing::PrintToString(c.bytes);
    }
}

TEST(UTF8, StrictConversionReportsPositionAndRoom)
{
    // Strict: a surrogate value stops with the cursor back at its lead byte.
    const UTF8 src[] = {'x', 0xED, 0xA0, 0x80};
    const UTF8* s = src;
    UTF16 buf[8];
    UTF16* t = buf;
    EXPECT_EQ(ConvertUTF8ToUTF16(&s, src + 4, &t, buf + 8, false), kSourceIllegal);
    EXPECT_EQ(s, src + 1);
    // The "x" before the bad sequence has been converted, and its unit stays in the buffer.
    EXPECT_EQ(t, buf + 1);

    // A pair that does not fit is not half-written.
    const UTF8 emoji[] = {0xF0, 0x9F, 0x98, 0x80};
    s = emoji;
    t = buf;
    // There is room for one unit but the character needs two. Neither cursor moves, so a caller
    // can try again with a larger buffer.
    EXPECT_EQ(ConvertUTF8ToUTF16(&s, emoji + 4, &t, buf + 1, false), kTargetExhausted);
    EXPECT_EQ(s, emoji);
    EXPECT_EQ(t, buf);

    // A cut-off sequence leaves the cursor at its lead byte.
    const UTF8 cut[] = {'a', 0xE2, 0x82};
    s = cut;
    t = buf;
    // Since the cursor stays at the lead byte, a caller can keep the remaining bytes and put the
    // next chunk behind them.
    EXPECT_EQ(ConvertUTF8ToUTF16(&s, cut + 3, &t, buf + 8, false), kSourceExhausted);
    EXPECT_EQ(s, cut + 1);
}

TEST(UTF16String, ViewAndDeepCopy)
{
    const UTF16 units[] = {'h', 'i'};
    // The view only borrows the array, so the array has to outlive it.
    UTF16String view(units, 2);
    EXPECT_FALSE(view.owns);
    EXPECT_EQ(view.text, units);

    // Copying a view allocates, so the copy no longer depends on the original array.
    UTF16String copy(view);
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(copy.text, units);
    ASSERT_EQ(copy.length, 2);
    EXPECT_EQ(copy.text[1], 'i');

    UTF16String empty(units, 0);
    // With nothing to copy there is no allocation: the pointer is null and there is nothing to
    // own.
    UTF16String emptyCopy(empty);
    EXPECT_EQ(emptyCopy.text, nullptr);
    EXPECT_FALSE(emptyCopy.owns);

    UTF16String fromUtf8 = UTF16String::FromUTF8("\xC3\xA9t\xC3\xA9");
    ASSERT_EQ(fromUtf8.length, 3);
    EXPECT_EQ(fromUtf8.text[0], 0xE9);
}

TEST(GUID, TextFormAndByteOrder)
{
    // The twelve bytes not listed are zero, which gives the 24 zeros at the end of the text.
    uint8_t bytes[16] = {0x01, 0x23, 0x45, 0x67};
    GUID g = GUID::FromBytes(bytes);
    EXPECT_EQ(g.data[0], 0x67452301u);
    // Within each word the lowest four bits are written first, so 0x67452301 reads 1, 0, 3, 2, 5,
    // 4, 7, 6.
    EXPECT_EQ(GUIDToString(g), "10325476" + std::string(24, '0'));

    GUID w;
    w.data[0] = 0x0000000F;
    EXPECT_EQ(GUIDToString(w).substr(0, 8), "f0000000");

    GUID parsed;
    ASSERT_TRUE(StringToGUID(GUIDToString(g), parsed));
    EXPECT_EQ(parsed, g);
    // The variable still holds the GUID parsed above; a failed parse must not leave that old value
    // behind.
    EXPECT_FALSE(StringToGUID("xyz", parsed));
    EXPECT_FALSE(parsed.IsValid());
    // The length of 32 is right here, so it is the last character, not a hex digit, that causes
    // the failure.
    EXPECT_FALSE(StringToGUID(std::string(31, '0') + "g", parsed));
}

TEST(GUID, GeneratedAreDistinctAndVersion4)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID g;
        GenerateGUID(g);
        EXPECT_TRUE(g.IsValid());
        // Byte 6 holds the version nibble 4 in its high half: word 1, bits 20..23.
        EXPECT_EQ((g.data[1] >> 20) & 0xF, 4u);
        // The set stores equal strings once, so its final size is 64 only if no two GUIDs were the
        // same.
        seen.insert(GUIDToString(g));
    }
    EXPECT_EQ(seen.size(), 64u);
}
