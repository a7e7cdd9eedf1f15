/*
 * Checks the wire format bit for bit: values go into a BitStream through the call under test, and
 * the stream's bits or bytes are compared with text built separately, a character of '0' or '1'
 * per bit. The helpers at the top turn numbers, streams and bit strings into each other, and lay
 * down leading bits so that the same value can be tried at many bit offsets. Later tests build on
 * the stream: length-prefixed strings, complemented addresses, a remote call message and tables
 * read row by row. The byte shuffle switch is state shared by the whole process, so tests that
 * change it do so through a guard that restores it.
 */
#include "Kits/Network/BitStream.h"
#include "Kits/Network/DataTable.h"
#include "Kits/Network/RakPeerInterface.h"
#include "Kits/Network/StringCompressor.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

// The bit stream's order of bits, typed and raw writes, bounded reads, strings, tables and
// the address encoding, against bit strings written out by hand.
namespace
{
std::string Bits(const BitStream& stream)
{
    return stream.ToBitString();
}

// The low count bits of value, most significant first.
std::string BitsOf(uint64_t value, unsigned count)
{
    std::string text;
    // The test runs before the decrement, so i goes from count - 1 down to 0 and the loop ends
    // without an unsigned i ever being compared below zero. A count of 0 gives an empty string;
    // count must not exceed 64, the width of value. BitsOf(6, 4) gives "0110".
    for (unsigned i = count; i-- > 0;)
        text += (value >> i) & 1 ? '1' : '0';
    return text;
}

// A bit string as bytes, the last one's unused bits zero.
std::vector<unsigned char> BytesOf(const std::string& bits)
{
    // Rounds up to whole bytes: 10 bits need (10 + 7) / 8 = 2 bytes, and no bits need none.
    // Starting from zero is what keeps the unused tail bits clear, since only the '1' characters
    // are set below.
    std::vector<unsigned char> bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
    return bytes;
}

// The stream's used bytes as a vector. Unlike Bits, this also exposes the unused bits of the last
// byte, so comparing two of these catches stray ones that lie past the end of the stream.
std::vector<unsigned char> BytesOf(const BitStream& stream)
{
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

void Lay(BitStream& stream, const std::string& bits)
{
    // Uses single-bit writes alone, so the bits that lead up to a value don't depend on the typed
    // or block write being tested. Anything other than '1' counts as a zero.
    for (char c : bits)
        c == '1' ? stream.Write1() : stream.Write0();
}

// Bits before a value: a pattern no shift of a value's bits would reproduce.
std::string Prefix(size_t count)
{
    std::string text;
    // The pattern repeats every 7 bits while bytes hold 8, so neighbouring bytes differ: the first
    // 16 bits are 11010011 10100111. A byte copied to the wrong place therefore shows up in the
    // comparison.
    for (size_t i = 0; i < count; ++i)
        text += "1101001"[i % 7];
    return text;
}

// One typed value of each width, its bits in network order written out by hand.
struct TypedCase
{
    const char* what;
    unsigned bits;
    // The value's bits in the low end of the word, not sign-extended: -2 as an int32_t is
    // 0xFFFFFFFE here, which is the form BitsOf and WriteValueBits are given together with the
    // width.
    uint64_t pattern;
    // Plain function pointers, so the lambdas stored here can't capture anything; the value they
    // use has to be reachable without a capture.
    void (*write)(BitStream&);
    bool (*readBack)(BitStream&, bool& same);
};

template<class T, uint64_t Pattern>
TypedCase Typed(const char* what, T value)
{
    // A static needs no capture, which lets the lambdas below convert to function pointers. Each
    // pair of T and Pattern has its own copy, so two cases must not share both, or the later value
    // would replace the earlier one.
    static T stored;
    stored = value;
    return {what, unsigned(sizeof(T) * 8), Pattern, [](BitStream& s) { s.Write(stored); },
            [](BitStream& s, bool& same) {
                // 7 is none of the values in the table, so if a failed read leaves its output
                // alone, the comparison below gives false. The result is set whether or not the
                // read succeeded.
                T read = T(7);
                const bool ok = s.Read(read);
                // Compares the bytes in memory rather than the values, so a float or double has to
                // come back with the same bits and not merely compare equal.
                same = std::memcmp(&read, &stored, sizeof read) == 0;
                return ok;
            }};
}

std::vector<TypedCase> TypedCases()
{
    // The patterns follow from IEEE 754: 1.5f is 0x3FC00000 and the float after it, 1.50000012f,
    // sets the lowest bit; -2.5 has the sign bit, exponent field 0x400 and fraction 0.25, which
    // gives 0xC004 followed by zeros. Each value's width comes from its type.
    return {
        Typed<uint8_t, 0xA5>("uint8_t 0xA5", 0xA5),
        Typed<int16_t, 0xBEEF>("int16_t 0xBEEF", int16_t(0xBEEF)),
        Typed<uint32_t, 0xDEADBEEF>("uint32_t 0xDEADBEEF", 0xDEADBEEFu),
        Typed<int32_t, 0xFFFFFFFE>("int32_t -2", -2),
        Typed<float, 0x3FC00001>("float 0x3FC00001", 1.50000012f),
        Typed<uint64_t, 0x0123456789ABCDEF>("uint64_t 0x0123456789ABCDEF", 0x0123456789ABCDEFull),
        Typed<double, 0xC004000000000000>("double -2.5", -2.5),
    };
}
}

TEST(BitStream, TypedWritesAreMostSignificantByteFirstAtAnyBitOffset)
{
    BitStream stream;
    stream.Write(uint16_t(0x1234));
    EXPECT_EQ(Bits(stream), "0001001000110100");
    stream.Reset();
    stream.Write1();
    // After the single bit the 16 bits cover parts of three bytes: 7 in the first, 8 in the second
    // and 1 in the third. The ones at both ends of 0x8001 show whether the outermost bits survive
    // the shift.
    stream.Write(uint16_t(0x8001));
    EXPECT_EQ(Bits(stream), "1" "1000000000000001");
    stream.Reset();
    stream.Write(int32_t(-2));
    EXPECT_EQ(Bits(stream), "11111111111111111111111111111110");
    stream.Reset();
    stream.Write(1.0f);  // 0x3F800000
    EXPECT_EQ(Bits(stream), "00111111100000000000000000000000");
}

TEST(BitStream, RawBitsTakeTheBytesInMemoryOrderAndTheLastBytesLowBits)
{
    // A 10-bit value 0x305 sends its low byte 00000101, then bits 9..8: 11.
    const unsigned char value[2] = {0x05, 0x03};
    BitStream stream;
    // With the flag true, the two bits left over after the first byte come from the low end of
    // 0x03. With false, as further down, they come from the high end of 0xC0.
    stream.WriteBits(value, 10, true);
    EXPECT_EQ(Bits(stream), "0000010111");
    stream.Reset();
    stream.Write0();
    stream.WriteBits(value, 10, true);
    EXPECT_EQ(Bits(stream), "0" "0000010111");
    // Left-aligned: the last byte's high bits.
    const unsigned char high[2] = {0xFF, 0xC0};
    stream.Reset();
    stream.WriteBits(high, 10, false);
    EXPECT_EQ(Bits(stream), "1111111111");
}

TEST(BitStream, ReadsGiveBackWhatWasWrittenAtEveryOffset)
{
    // Eight offsets put the first value at every position within a byte. The bool takes a single
    // bit, so the double and the raw bits after it start at yet another alignment.
    for (int offset = 0; offset < 8; ++offset)
    {
        BitStream stream;
        for (int i = 0; i < offset; ++i)
            stream.Write1();
        stream.Write(uint32_t(0xDEADBEEF));
        stream.Write(int64_t(-1234567890123ll));
        stream.Write(true);
        stream.Write(2.5);
        const unsigned char bytes[5] = {1, 2, 3, 4, 0x1F};
        stream.WriteBits(bytes, 37);
        stream.ResetReadPointer();
        // Reading starts at the first bit of the stream, so the padding ones have to be skipped
        // before the first value.
        ASSERT_TRUE(stream.IgnoreBits(size_t(offset)));
        uint32_t a = 0;
        int64_t b = 0;
        bool c = false;
        double d = 0;
        unsigned char e[5] = {};
        // The operands of && run left to right, which keeps the reads in the order of the writes,
        // and the first failure stops the rest.
        EXPECT_TRUE(stream.Read(a) && stream.Read(b) && stream.Read(c) && stream.Read(d) && stream.ReadBits(e, 37));
        EXPECT_EQ(a, 0xDEADBEEFu) << offset;
        EXPECT_EQ(b, -1234567890123ll);
        EXPECT_TRUE(c);
        EXPECT_EQ(d, 2.5);
        // 37 bits are four bytes and 5 bits. 0x1F fits in those 5 low bits, so the last byte can
        // be compared whole; its upper three bits must have been read back as zero.
        EXPECT_EQ(std::vector<unsigned char>(e, e + 5), std::vector<unsigned char>(bytes, bytes + 5));
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(BitStream, LongRawRunsOffAByteBoundaryKeepTheBitsBeforeThemAndReadBackBitForBit)
{
    // Runs around the sizes the shifted copy takes in blocks, at every offset, each with
    // three bits of a last byte; the expected bits are spelled out one by one.
    for (size_t bytes : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(32), size_t(33), size_t(100)})
    {
        std::vector<unsigned char> input(bytes + 1);
        // 37 is odd, so i * 37 + 11 takes different values modulo 256 for all the 101 bytes at
        // most used here. A byte that is repeated, skipped or swapped can't go unnoticed.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<unsigned char>(i * 37 + 11);
        for (unsigned offset = 1; offset < 8; ++offset)
        {
            const std::string before = std::string("1011011").substr(0, offset);
            std::string expected = before;
            for (size_t i = 0; i < bytes; ++i)
                for (int bit = 7; bit >= 0; --bit)
                    expected += (input[i] >> bit) & 1 ? '1' : '0';
            // The run's last 3 bits come from the low end of the extra byte, which is what
            // WriteBits does below without the alignment argument. With bytes at 0 these are the
            // only bits of the run.
            for (int bit = 2; bit >= 0; --bit)
                expected += (input[bytes] >> bit) & 1 ? '1' : '0';

            BitStream written;
            for (char c : before)
                c == '1' ? written.Write1() : written.Write0();
            written.WriteBits(input.data(), bytes * 8 + 3);
            ASSERT_EQ(Bits(written), expected) << bytes << " bytes at offset " << offset;

            // Laid down bit by bit, read back as bytes.
            BitStream laid;
            for (char c : expected)
                c == '1' ? laid.Write1() : laid.Write0();
            // The read position of a fresh stream is still at its start, because writing doesn't
            // move it. No ResetReadPointer is needed before skipping the leading bits.
            ASSERT_TRUE(laid.IgnoreBits(offset));
            std::vector<unsigned char> read(bytes + 1, 0xEE);
            ASSERT_TRUE(laid.ReadBits(read.data(), bytes * 8 + 3));
            // The last byte is left out and checked separately, since only its low 3 bits were
            // sent and the input's other 5 can't come back.
            EXPECT_EQ(std::vector<unsigned char>(read.begin(), read.end() - 1),
                      std::vector<unsigned char>(input.begin(), input.end() - 1))
                << bytes << " bytes at offset " << offset;
            // The buffer began as 0xEE, so this also shows that the upper bits of a partly filled
            // byte are cleared and not left as they were.
            EXPECT_EQ(read.back(), input.back() & 7) << bytes << " bytes at offset " << offset;
            EXPECT_EQ(laid.GetNumberOfUnreadBits(), 0u);
        }
    }
}

TEST(BitStream, ValuesWrittenTogetherAreInNetworkOrderAtAnyOffsetAndAreReadAllOrNone)
{
    // 1 = 3F800000, -2 = C0000000, 0.5 = 3F000000, then 0.
    const float values[4] = {1.0f, -2.0f, 0.5f, 0.0f};
    const std::string bits = "00111111100000000000000000000000" "11000000000000000000000000000000"
                             "00111111000000000000000000000000" + std::string(32, '0');
    for (unsigned offset = 0; offset < 8; ++offset)
    {
        BitStream stream;
        for (unsigned i = 0; i < offset; ++i)
            stream.Write1();
        stream.WriteValues(values, 4);
        EXPECT_EQ(Bits(stream), std::string(offset, '1') + bits) << offset;
        ASSERT_TRUE(stream.IgnoreBits(offset));
        float read[5] = {9, 9, 9, 9, 9};
        // Asking for five values when four are there must consume nothing, not hand over the four
        // that fit. The untouched first slot and the read offset show it, and the read of four
        // that follows starts from the same place.
        EXPECT_FALSE(stream.ReadValues(read, 5));
        EXPECT_EQ(read[0], 9.0f);
        EXPECT_EQ(stream.GetReadOffset(), offset);
        ASSERT_TRUE(stream.ReadValues(read, 4));
        EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(values, values + 4)) << offset;
        EXPECT_EQ(read[4], 9.0f);
    }
    // Every other value of (value, tolerance) pairs.
    const float pairs[8] = {1.0f, 0.01f, -2.0f, 0.01f, 0.5f, 0.01f, 0.0f, 0.01f};
    for (unsigned offset : {0u, 3u})
    {
        BitStream strided;
        for (unsigned i = 0; i < offset; ++i)
            strided.Write1();
        // The third argument is a step counted in elements, not bytes: 2 takes indices 0, 2, 4 and
        // 6 and passes over the tolerances. The count of 4 is the number of values written, not
        // the length of the array.
        strided.WriteValues(pairs, 4, 2);
        EXPECT_EQ(Bits(strided), std::string(offset, '1') + bits) << offset;
    }
    // Past the inline storage the stream grows as single writes make it.
    std::vector<uint32_t> many(40);
    for (uint32_t i = 0; i < 40; ++i)
        many[i] = 0x01020304u * i;
    BitStream grown;
    grown.WriteValues(many.data(), many.size());
    ASSERT_EQ(grown.GetNumberOfBytesUsed(), 160u);
    // Each byte of 01020304 times 39 stays below 256 (27, 4E, 75, 9C), so nothing carries from one
    // to the next and the product can be checked by eye.
    EXPECT_EQ(grown.GetData()[4 * 39], 0x27);  // 39 * 01020304 = 274E759C, most significant byte first
    EXPECT_EQ(grown.GetData()[4 * 39 + 3], 0x9C);
}

TEST(BitStream, AReadPastTheEndFailsAndLeavesItsOutputAndPosition)
{
    BitStream stream;
    stream.Write(uint16_t(7));
    stream.Write1();
    uint32_t value = 99;
    // 17 bits are there and 32 are asked for. The 16-bit read then works from the same position,
    // leaving one bit: too few for the two-bit read and skip, but enough for the bool, after which
    // the stream is empty.
    EXPECT_FALSE(stream.Read(value));
    EXPECT_EQ(value, 99u);
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    uint16_t small = 0;
    EXPECT_TRUE(stream.Read(small));
    EXPECT_EQ(small, 7);
    unsigned char bytes[2] = {0xAA, 0xAA};
    EXPECT_FALSE(stream.ReadBits(bytes, 2));
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_FALSE(stream.IgnoreBits(2));
    bool bit = false;
    EXPECT_TRUE(stream.Read(bit));
    EXPECT_TRUE(bit);
    EXPECT_FALSE(stream.Read(bit));
}

TEST(BitStream, LargeWritesGrowPastTheInlineStorageAndBorrowedBytesAreCopiedBeforeWriting)
{
    BitStream stream;
    for (uint32_t i = 0; i < 1000; ++i)
        stream.Write(i);
    stream.ResetReadPointer();
    for (uint32_t i = 0; i < 1000; ++i)
    {
        uint32_t value = 0;
        ASSERT_TRUE(stream.Read(value));
        ASSERT_EQ(value, i);
    }
    const unsigned char received[2] = {0x12, 0x34};
    // The last argument makes the stream use the caller's bytes in place, so they have to outlive
    // it. All 16 bits count as already written: they can be read at once, and the later Write
    // appends after them.
    BitStream borrowed(received, 2, false);
    uint16_t value = 0;
    EXPECT_TRUE(borrowed.Read(value));
    EXPECT_EQ(value, 0x1234);
    // The first write to a borrowed stream. The new byte lands after the two received ones, and
    // the caller's array must keep its contents.
    borrowed.Write(uint8_t(0x56));
    EXPECT_EQ(Bits(borrowed), "000100100011010001010110");
    EXPECT_EQ(received[0], 0x12);
}

TEST(BitStream, ATypedValueWrittenInPlaceHasTheBitsOfTheBitByBitPathAtEveryOffset)
{
    // Offsets 0 to 63, and 440 to 519 around the end of the inline storage, where the stream
    // grows for the write.
    std::vector<size_t> offsets;
    for (size_t offset = 0; offset < 64; ++offset)
        offsets.push_back(offset);
    // A 64-bit value at offset 448 and an 8-bit one at 504 both end at bit 512, and at the next
    // offset they end one bit later, so this range has every width on either side of that point.
    for (size_t offset = 440; offset < 520; ++offset)
        offsets.push_back(offset);
    for (const TypedCase& c : TypedCases())
        for (size_t offset : offsets)
        {
            const std::string expected = Prefix(offset) + BitsOf(c.pattern, c.bits) + "1";
            BitStream stream;
            Lay(stream, Prefix(offset));
            c.write(stream);
            // The extra bit shows that the value moved the write position by exactly its width,
            // and that a wide store didn't spoil what is written next.
            stream.Write1();
            ASSERT_EQ(Bits(stream), expected) << c.what << " at " << offset;
            // Whole bytes, the unused bits of the last one zero.
            ASSERT_EQ(BytesOf(stream), BytesOf(expected)) << c.what << " at " << offset;
            // The same bits as the bit-by-bit path's.
            BitStream bitByBit;
            Lay(bitByBit, Prefix(offset));
            bitByBit.WriteValueBits(c.pattern, c.bits);
            bitByBit.Write1();
            ASSERT_EQ(BytesOf(bitByBit), BytesOf(stream)) << c.what << " at " << offset;

            // Over bits written before and dropped: none of them stays.
            BitStream rewritten;
            // The ones run 16 bits beyond the value, so they also cover the place of the single
            // bit that follows and the rest of its byte. Moving the write offset back drops them
            // from the stream's length, and the comparison of whole bytes would reveal any that
            // remain.
            Lay(rewritten, Prefix(offset) + std::string(c.bits + 16, '1'));
            rewritten.SetWriteOffset(offset);
            c.write(rewritten);
            rewritten.Write1();
            ASSERT_EQ(BytesOf(rewritten), BytesOf(expected)) << c.what << " over ones at " << offset;

            // Onto received bytes, which are copied first and left as they were.
            const std::vector<unsigned char> received = BytesOf(Prefix(offset) + "1111111");
            BitStream borrowed(received.data(), received.size(), false);
            borrowed.SetWriteOffset(offset);
            c.write(borrowed);
            borrowed.Write1();
            ASSERT_EQ(BytesOf(borrowed), BytesOf(expected)) << c.what << " onto received bytes at " << offset;
            ASSERT_EQ(received, BytesOf(Prefix(offset) + "1111111"));
        }
}

TEST(BitStream, ATypedValueReadInPlaceAtEveryOffsetAndAReadPastTheEndLeavesItsOutputAndPosition)
{
    // The value ends the stream, or bits follow it (from one to more than a whole word), so
    // that the read takes the stream's last bytes or a whole word past the value.
    for (const TypedCase& c : TypedCases())
        for (size_t offset = 0; offset < 64; ++offset)
            for (size_t after : {size_t(0), size_t(1), size_t(9), size_t(40), size_t(64)})
            {
                const std::string bits = Prefix(offset) + BitsOf(c.pattern, c.bits);
                // Starts the pattern at its fourth character, 1001110..., so that the bits after
                // the value don't repeat the start of the prefix.
                const std::string following = Prefix(after + 3).substr(3);
                // Over exactly the bytes the bits need, read where they lie.
                const std::vector<unsigned char> bytes = BytesOf(bits + following);
                BitStream stream(bytes.data(), bytes.size(), false);
                // The constructor counts whole bytes, so the length has to be cut to the exact
                // number of bits. An 8-bit value at offset 1 ends at bit 9 while its bytes hold
                // 16, and the 7 padding bits would otherwise count as unread.
                stream.SetWriteOffset(bits.size() + after);
                ASSERT_TRUE(stream.IgnoreBits(offset));
                bool same = false;
                ASSERT_TRUE(c.readBack(stream, same)) << c.what << " at " << offset << ", " << after << " after";
                EXPECT_TRUE(same) << c.what << " at " << offset << ", " << after << " after";
                EXPECT_EQ(stream.GetNumberOfUnreadBits(), after) << c.what << " at " << offset;
                // The checks below need the value to be the last thing in the stream and don't
                // depend on after, so one round per offset is enough.
                if (after != 0)
                    continue;

                // One bit short: false, the output and the position as they were.
                BitStream shortStream(bytes.data(), bytes.size(), false);
                // The missing bit is still present in the borrowed memory and only the stream's
                // length excludes it. The refusal therefore has to come from counting bits, not
                // bytes.
                shortStream.SetWriteOffset(bits.size() - 1);
                ASSERT_TRUE(shortStream.IgnoreBits(offset));
                // Set to true beforehand so that the false expected below must come from the
                // callback's own comparison.
                same = true;
                EXPECT_FALSE(c.readBack(shortStream, same)) << c.what << " at " << offset;
                EXPECT_FALSE(same) << c.what << " at " << offset;  // still 7
                EXPECT_EQ(shortStream.GetReadOffset(), offset) << c.what << " at " << offset;

                // Laid down bit by bit in a stream of its own.
                BitStream laid;
                Lay(laid, bits);
                ASSERT_TRUE(laid.IgnoreBits(offset));
                ASSERT_TRUE(c.readBack(laid, same)) << c.what << " laid at " << offset;
                EXPECT_TRUE(same) << c.what << " laid at " << offset;
            }
}

TEST(BitStream, ValuesWrittenTogetherInBlocksOfFourHaveTheBitsOfOneByOne)
{
    float values[11], pairs[22];
    std::string valueBits[11];
    for (int i = 0; i < 11; ++i)
    {
        // 0x40000000 + i * 0x00810203 as a float: its bits are known without the stream.
        const uint32_t pattern = 0x40000000u + uint32_t(i) * 0x00810203u;
        // Copies the bits instead of converting the number, which a cast would do. The largest
        // pattern, for i = 10, is 0x450A141E, an ordinary finite float.
        std::memcpy(&values[i], &pattern, 4);
        pairs[2 * i] = values[i];
        // A filler unlike any of the values, so a write that ignored the step would put wrong bits
        // in the stream.
        pairs[2 * i + 1] = 0.25f;
        valueBits[i] = BitsOf(pattern, 32);
    }
    // Counts from 0 to 11 give none, one or two blocks of four, each with 0 to 3 values left over.
    // A count of 0 must write nothing and still read back as a success.
    for (size_t count = 0; count <= 11; ++count)
        for (unsigned offset : {0u, 1u, 7u, 8u})
        {
            std::string expected = Prefix(offset);
            for (size_t i = 0; i < count; ++i)
                expected += valueBits[i];
            BitStream stream, strided;
            Lay(stream, Prefix(offset));
            Lay(strided, Prefix(offset));
            stream.WriteValues(values, count);
            strided.WriteValues(pairs, count, 2);
            ASSERT_EQ(Bits(stream), expected) << count << " values at " << offset;
            ASSERT_EQ(Bits(strided), expected) << count << " pairs at " << offset;

            // One slot more than the largest count, so that read[count] exists even for 11 and can
            // show that nothing was stored past the values asked for.
            float read[12];
            for (float& value : read)
                value = -1;
            ASSERT_TRUE(stream.IgnoreBits(offset));
            ASSERT_TRUE(stream.ReadValues(read, count)) << count << " at " << offset;
            EXPECT_EQ(std::memcmp(read, values, count * 4), 0) << count << " at " << offset;
            EXPECT_EQ(read[count], -1.0f) << count << " at " << offset;
            EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
        }
}

namespace
{
// Runs with the processor's byte shuffle on or off, and puts it back afterwards. Where the
// processor has none, both runs take the baseline path.
struct ByteShuffleSetting
{
    // Member initializers run before the constructor's body, so this holds the setting from before
    // the change. Because the destructor restores it, a failed ASSERT that returns from the test
    // early can't leave the switch altered for later tests.
    const bool saved = BitStream::UsesByteShuffle();
    explicit ByteShuffleSetting(bool use) { BitStream::UseByteShuffle(use); }
    ~ByteShuffleSetting() { BitStream::UseByteShuffle(saved); }
};

// 0x40000000 + i * 0x00810203 as a float, its bits known without the stream.
float PatternFloat(int i, std::string* bits = nullptr)
{
    const uint32_t pattern = 0x40000000u + uint32_t(i) * 0x00810203u;
    if (bits != nullptr)
        *bits = BitsOf(pattern, 32);
    float value;
    std::memcpy(&value, &pattern, 4);
    return value;
}
}

TEST(BitStream, TheByteShuffleIsChosenAtStartUpExactlyWhereTheProcessorHasIt)
{
#if defined(__x86_64__) && !defined(__SSSE3__)
    // Expects the setting from start-up, so it relies on earlier tests in the same process having
    // restored it. It is checked again after the inner scope, where the guard's destructor has
    // run.
    EXPECT_EQ(BitStream::UsesByteShuffle(), bool(__builtin_cpu_supports("ssse3")));
    {
        ByteShuffleSetting off(false);
        EXPECT_FALSE(BitStream::UsesByteShuffle());
    }
    EXPECT_EQ(BitStream::UsesByteShuffle(), bool(__builtin_cpu_supports("ssse3")));
#else
    EXPECT_FALSE(BitStream::UsesByteShuffle());
#endif
}

TEST(BitStream, TenFloatsWrittenTogetherHaveTheBitsOfTenWritesWithAndWithoutTheByteShuffle)
{
    float values[10];
    std::string valueBits;
    for (int i = 0; i < 10; ++i)
    {
        std::string bits;
        values[i] = PatternFloat(i + 3, &bits);
        valueBits += bits;
    }
    // Offsets 0 to 15; 176 to 200, where the ten end at the inline storage's last bit or
    // just past it; 440 to 519, where the stream grows for them.
    std::vector<size_t> offsets;
    for (size_t offset = 0; offset < 16; ++offset)
        offsets.push_back(offset);
    for (size_t offset = 176; offset <= 200; ++offset)
        offsets.push_back(offset);
    for (size_t offset = 440; offset < 520; ++offset)
        offsets.push_back(offset);
    auto writeTogether = [&](BitStream& stream) {
        // The ten floats are passed as two groups of four and a pointer to the last two, 4 + 4 +
        // 2, and take 320 bits in the order of the array.
        stream.WriteFloats10(BitStream::Floats4{values[0], values[1], values[2], values[3]},
                             BitStream::Floats4{values[4], values[5], values[6], values[7]}, values + 8);
    };
    for (bool shuffle : {false, true})
    {
        // Declared inside the loop, so the first pass restores the setting before the second one
        // saves and changes it.
        ByteShuffleSetting setting(shuffle);
        for (size_t offset : offsets)
        {
            const std::string expected = Prefix(offset) + valueBits + "1";
            BitStream together, oneByOne;
            Lay(together, Prefix(offset));
            Lay(oneByOne, Prefix(offset));
            writeTogether(together);
            for (float value : values)
                oneByOne.Write(value);
            together.Write1();
            oneByOne.Write1();
            ASSERT_EQ(Bits(together), expected) << "shuffle " << shuffle << " at " << offset;
            ASSERT_EQ(BytesOf(together), BytesOf(expected)) << "shuffle " << shuffle << " at " << offset;
            ASSERT_EQ(BytesOf(oneByOne), BytesOf(together)) << "shuffle " << shuffle << " at " << offset;

            // In storage of exactly the bytes they need, and of one byte fewer (it grows).
            const size_t needed = (offset + 320 + 7) / 8;
            for (size_t capacity : {needed, needed - 1})
            {
                BitStream sized(capacity);
                Lay(sized, Prefix(offset));
                writeTogether(sized);
                ASSERT_EQ(Bits(sized), Prefix(offset) + valueBits) << "shuffle " << shuffle << " at " << offset;
            }

            // Over bits written before and dropped: none of them stays.
            BitStream rewritten;
            // 336 ones are the 320 bits of the ten floats and 16 more, enough to cover the closing
            // bit and the rest of its byte.
            Lay(rewritten, Prefix(offset) + std::string(336, '1'));
            rewritten.SetWriteOffset(offset);
            writeTogether(rewritten);
            rewritten.Write1();
            ASSERT_EQ(BytesOf(rewritten), BytesOf(expected)) << "shuffle " << shuffle << " over ones at " << offset;

            // Onto received bytes, which are copied first and left as they were.
            const std::vector<unsigned char> received = BytesOf(Prefix(offset) + "1111111");
            BitStream borrowed(received.data(), received.size(), false);
            borrowed.SetWriteOffset(offset);
            writeTogether(borrowed);
            borrowed.Write1();
            ASSERT_EQ(BytesOf(borrowed), BytesOf(expected)) << "shuffle " << shuffle << " onto received at " << offset;
            ASSERT_EQ(received, BytesOf(Prefix(offset) + "1111111"));
        }
    }
}

TEST(BitStream, BlocksOfFourWrittenAndReadWithAndWithoutTheByteShuffleHaveTheBitsOfOneByOne)
{
    float values[13], pairs[26];
    std::string valueBits[13];
    for (int i = 0; i < 13; ++i)
    {
        values[i] = PatternFloat(i, &valueBits[i]);
        pairs[2 * i] = values[i];
        pairs[2 * i + 1] = 0.5f;
    }
    for (bool shuffle : {false, true})
    {
        ByteShuffleSetting setting(shuffle);
        // Up to three blocks of four and one value over. Offset 488 is a whole number of bytes,
        // and a single float there already ends at bit 520.
        for (size_t count = 0; count <= 13; ++count)
            for (unsigned offset : {0u, 1u, 7u, 8u, 488u})
            {
                std::string expected = Prefix(offset);
                for (size_t i = 0; i < count; ++i)
                    expected += valueBits[i];
                BitStream stream, strided;
                Lay(stream, Prefix(offset));
                Lay(strided, Prefix(offset));
                stream.WriteValues(values, count);
                strided.WriteValues(pairs, count, 2);
                ASSERT_EQ(Bits(stream), expected) << "shuffle " << shuffle << ", " << count << " at " << offset;
                ASSERT_EQ(Bits(strided), expected) << "shuffle " << shuffle << ", " << count << " at " << offset;

                float read[14];
                for (float& value : read)
                    value = -1;
                ASSERT_TRUE(stream.IgnoreBits(offset));
                ASSERT_TRUE(stream.ReadValues(read, count)) << "shuffle " << shuffle << ", " << count;
                EXPECT_EQ(std::memcmp(read, values, count * 4), 0) << "shuffle " << shuffle << ", " << count;
                EXPECT_EQ(read[count], -1.0f);
            }
    }
}

TEST(StringCompressor, StringsAreAByteCountAndTheirBytesWithinTheLimit)
{
    BitStream stream;
    // The count is 16 bits, most significant first, and counts bytes: 2, then 'h' as 0x68 and 'i'
    // as 0x69.
    EXPECT_TRUE(StringCompressor::Instance()->EncodeString(std::string("hi"), 0, &stream));
    EXPECT_EQ(Bits(stream), "0000000000000010" "01101000" "01101001");
    stream.ResetReadPointer();
    std::string text;
    EXPECT_TRUE(StringCompressor::Instance()->DecodeString(&text, 0, &stream));
    EXPECT_EQ(text, "hi");

    // Longer than 4096 bytes: cut, and never inside a UTF-8 sequence.
    std::string longText(4095, 'a');
    // These two bytes form one character and bring the text to 4097. Cutting at 4096 would keep
    // the first without the second, so the cut falls before both and leaves 4095.
    longText += "\xC3\xA9";
    stream.Reset();
    // False reports that the text was shortened, not that nothing was written: the stream holds a
    // complete shorter string, which decodes normally below.
    EXPECT_FALSE(StringCompressor::Instance()->EncodeString(longText, 0, &stream));
    stream.ResetReadPointer();
    EXPECT_TRUE(StringCompressor::Instance()->DecodeString(&text, 0, &stream));
    EXPECT_EQ(text, std::string(4095, 'a'));
}

TEST(StringCompressor, AStringOffAByteBoundaryReadsBackTheSame)
{
    BitStream stream;
    stream.Write1();
    StringCompressor::Instance()->EncodeString(std::string("hi"), 0, &stream);
    EXPECT_EQ(Bits(stream), "1" "0000000000000010" "01101000" "01101001");
    bool first = false;
    ASSERT_TRUE(stream.Read(first));
    std::string text;
    EXPECT_TRUE(StringCompressor::Instance()->DecodeString(&text, 0, &stream));
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

TEST(StringCompressor, ACountPastTheLimitOrTheEndIsRefusedWithoutReading)
{
    // The first two bytes are the count: 0x1001 is 4097, one above the limit, and 0x0005 asks for
    // more than the two bytes that follow. The last case has 8 of the count's 16 bits.
    const struct
    {
        std::vector<unsigned char> bytes;
        const char* why;
    } cases[] = {
        {{0x10, 0x01, 'a'}, "4097 bytes claimed"},
        {{0x00, 0x05, 'a', 'b'}, "5 bytes claimed, 2 there"},
        {{0x00}, "no whole count"},
    };
    for (const auto& c : cases)
    {
        BitStream stream(c.bytes.data(), c.bytes.size(), false);
        std::string text = "previous";
        EXPECT_FALSE(StringCompressor::Instance()->DecodeString(&text, 0, &stream)) << c.why;
        EXPECT_EQ(text, "") << c.why;
        // The count is given back as well: after a refusal the position is where it was before the
        // call, while the output string has been emptied rather than left at its old text.
        EXPECT_EQ(stream.GetReadOffset(), 0u) << c.why;
    }
}

TEST(SystemAddressWire, TheComplementedAddressThenThePort)
{
    SystemAddress address;
    ASSERT_TRUE(address.SetFromString("127.0.0.1:258"));
    EXPECT_EQ(address.ToString(), "127.0.0.1:258");
    EXPECT_EQ(address.ToString(false), "127.0.0.1");
    BitStream stream;
    WriteSystemAddress(stream, address);
    // ~127 = 10000000, ~0 = 11111111, ~0, ~1 = 11111110; port 258 = 0x0102.
    EXPECT_EQ(Bits(stream), "10000000" "11111111" "11111111" "11111110" "0000000100000010");
    stream.ResetReadPointer();
    SystemAddress read;
    EXPECT_TRUE(ReadSystemAddress(stream, read));
    EXPECT_EQ(read, address);
    // The address and port took all 48 bits, so a second read finds nothing.
    EXPECT_FALSE(ReadSystemAddress(stream, read));
    // 300 doesn't fit in a byte, nor 70000 in a 16-bit port. The address held a good value before
    // these calls, and the last check shows that a failed parse doesn't leave it assigned.
    EXPECT_FALSE(address.SetFromString("300.1.1.1"));
    EXPECT_FALSE(address.SetFromString("127.0.0.1:70000"));
    EXPECT_FALSE(address.IsAssigned());
}

TEST(RPCMessage, NameBitCountAndBitsAfterTheTimestampAndRelayHeader)
{
    BitStream parameters;
    parameters.Write1();
    parameters.Write0();
    parameters.Write1();
    SystemAddress destination;
    destination.SetFromString("10.0.0.2:7");
    const uint64_t time = 0x0102030405060708ull;
    BitStream out;
    WriteRPCMessage(out, "f", &parameters, &time, 134, destination);
    // Everything ahead of the parameters is whole bytes, 192 bits in all, so the three parameter
    // bits start on a byte boundary and the message ends at bit 195 without padding. The parameter
    // length is sent in bits because it needn't be a multiple of 8.
    EXPECT_EQ(Bits(out), std::string("10000110") +                                   // 134
                             "11110101" "11111111" "11111111" "11111101" +            // ~10.0.0.2
                             "0000000000000111" +                                     // port 7
                             "00011011" +                                             // 27
                             "0000000100000010000000110000010000000101000001100000011100001000" +
                             "00001011" +                                             // 11
                             "0000000000000001" "01100110" +                          // "f"
                             "00000000000000000000000000000011" +                     // 3 bits
                             "101");
}

// Rows read one at a time into one row: a cell absent from a row reads empty even where the
// row before had it, and the visitor can stop the reading.
TEST(DataTable, RowsReadOneAtATimeHoldOnlyTheirOwnCells)
{
    DataTable table;
    table.AddColumn("name", DataTable::kString);
    table.AddColumn("port", DataTable::kNumeric);
    table.AddRow(7).cells = {DataTable::Cell::Text("first"), DataTable::Cell::Number(4000)};
    // Cells are matched to columns by position, so a missing value still needs its place: a
    // default-constructed cell is an empty one.
    table.AddRow(9).cells = {DataTable::Cell(), DataTable::Cell::Number(4001)};
    table.AddRow(11).cells = {DataTable::Cell::Text("third"), DataTable::Cell()};
    BitStream stream;
    table.Serialize(stream);

    struct Seen
    {
        uint32_t rowID;
        std::string name; // "-" for an empty cell
        double port;      // -1 for an empty cell
    };
    std::vector<Seen> seen;
    DataTable read;
    const bool all = read.DeserializeRows(stream, [&](DataTable::Row& row) {
        // Copies what it needs before the text is moved out below, since the row is reused for the
        // next one and its contents don't last beyond the call.
        seen.push_back({row.rowID, row.cells[0].isEmpty ? "-" : row.cells[0].bytes,
                        row.cells[1].isEmpty ? -1.0 : row.cells[1].number});
        // Taking the text leaves the next row's reading unaffected.
        std::string taken = std::move(row.cells[0].bytes);
        return true;
    });
    ASSERT_TRUE(all);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].rowID, 7u);
    EXPECT_EQ(seen[0].name, "first");
    EXPECT_EQ(seen[0].port, 4000.0);
    EXPECT_EQ(seen[1].rowID, 9u);
    EXPECT_EQ(seen[1].name, "-");
    EXPECT_EQ(seen[1].port, 4001.0);
    EXPECT_EQ(seen[2].name, "third");
    EXPECT_EQ(seen[2].port, -1.0);
    // The columns stay in the table that did the reading, but the rows went to the visitor alone
    // and are not stored.
    EXPECT_EQ(read.GetColumns().size(), 2u);
    EXPECT_TRUE(read.GetRows().empty());

    stream.ResetReadPointer();
    int visits = 0;
    // The visitor returns true on the first row (1 < 2) and false on the second (2 < 2), so the
    // third is not visited and the call reports false even though the data is whole.
    EXPECT_FALSE(read.DeserializeRows(stream, [&](DataTable::Row&) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);

    // A table cut inside its last row is refused after the rows before it.
    BitStream cut(stream.GetData(), stream.GetNumberOfBytesUsed() - 2, true);
    visits = 0;
    // The visitor here always agrees to go on, so the false comes from the missing two bytes. Rows
    // are handed over as they are read, which means a caller may already have acted on two of them
    // when the failure is reported.
    EXPECT_FALSE(read.DeserializeRows(cut, [&](DataTable::Row&) { return ++visits > 0; }));
    EXPECT_EQ(visits, 2);
}
