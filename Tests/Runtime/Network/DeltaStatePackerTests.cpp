/*
 * Packs values through DeltaStatePacker and compares the resulting bits with text spelled out by
 * hand. A null record vector gives plain mode; with a vector the packer compares values with the
 * previous record and fills a new one, which the next message takes as its previous record. Writer
 * and reader must make the same calls in the same order, since the stream carries no names or
 * types. The later tests pack Transforms with the combined call too and hold it to the result of
 * the three single calls.
 */
#include "Runtime/Network/DeltaStatePacker.h"

#include "Kits/Network/BitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// The packer's encodings in both modes, against bit strings written out by hand.
namespace
{
std::string Zeros(size_t n)
{
    return std::string(n, '0');
}
// Goes through a BitStream itself, so the expected text follows the stream's own bit order. The
// last test spells its patterns from integers instead, which would also show an error the stream
// makes on both sides.
std::string FloatBits(float value)
{
    BitStream stream;
    stream.Write(value);
    return stream.ToBitString();
}

// One message of a Transform's three values, as its packer sends them.
struct TransformValues
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f scale{1, 1, 1};

    // Serves writing and reading alike, as the packer's last constructor argument sets the
    // direction. The order fixes the layout: 3 + 4 + 3 = 10 floats.
    void Pack(DeltaStatePacker& packer)
    {
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
    }
    void PackTogether(DeltaStatePacker& packer)
    {
        packer.SerializeTransformValues(position, 0.00001f, rotation, 0.0001f, scale, 0.00001f);
    }
    bool operator==(const TransformValues& other) const
    {
        return position == other.position && rotation.x == other.rotation.x && rotation.y == other.rotation.y &&
               rotation.z == other.rotation.z && rotation.w == other.rotation.w && scale == other.scale;
    }
};

// Bits laid before the packed values so that they start at a chosen offset: Prefix(3) is "101".
// The pattern has eight bits, so count may go up to 8.
std::string Prefix(unsigned count)
{
    return std::string("10110011").substr(0, count);
}

void Lay(BitStream& stream, const std::string& bits)
{
    for (char c : bits)
        c == '1' ? stream.Write1() : stream.Write0();
}
}

// The second message is packed against the record that the first one produced. Its ten zero bits
// are one change bit for each of the ten floats.
TEST(DeltaStatePacker, AnUnmovedTransformCostsTenZeroBitsAndWritesNothing)
{
    TransformValues transform;
    transform.position = Vector3f(1, 2, 3);
    std::vector<uint8_t> initial, regular;
    BitStream first;
    DeltaStatePacker initialPacker(first, nullptr, 0, &initial, false);
    transform.Pack(initialPacker);
    // Against the empty record: zeros cost one bit, the rest a bit and their 32.
    EXPECT_EQ(first.ToBitString(), "1" + FloatBits(1) + "1" + FloatBits(2) + "1" + FloatBits(3) + "000" + "1" +
                                       FloatBits(1) + "1" + FloatBits(1) + "1" + FloatBits(1) + "1" + FloatBits(1));
    EXPECT_TRUE(initialPacker.IsWritten());
    ASSERT_EQ(initialPacker.GetNewStateLength(), 40);

    BitStream second;
    DeltaStatePacker regularPacker(second, initial.data(), initialPacker.GetNewStateLength(), &regular, false);
    transform.Pack(regularPacker);
    EXPECT_EQ(second.ToBitString(), Zeros(10));
    EXPECT_FALSE(regularPacker.IsWritten());
    // A message that changes nothing still fills its record completely, so the message after it
    // has a full state to compare with.
    EXPECT_EQ(regular, initial);

    // The reader rebuilds the values from both messages.
    TransformValues received;
    received.scale = Vector3f(9, 9, 9);
    std::vector<uint8_t> receivedInitial, receivedRegular;
    DeltaStatePacker readInitial(first, nullptr, 0, &receivedInitial, true);
    received.Pack(readInitial);
    EXPECT_TRUE(readInitial.IsReadOk());
    EXPECT_EQ(received.position, Vector3f(1, 2, 3));
    EXPECT_EQ(received.scale, Vector3f(1, 1, 1));
    // This message carries no value itself. The reader's new record must still equal the writer's,
    // or the two sides would measure later messages against different states.
    DeltaStatePacker readRegular(second, receivedInitial.data(), readInitial.GetNewStateLength(), &receivedRegular, true);
    received.Pack(readRegular);
    EXPECT_TRUE(readRegular.IsReadOk());
    EXPECT_EQ(received.position, Vector3f(1, 2, 3));
    EXPECT_EQ(receivedRegular, initial);
}

// The comparison is with the last value sent, not the last one seen. Steps of 0.000004 each stay
// below the tolerance of 0.00001, but the third value, 0.000012, is past it when measured from the
// recorded 0. If the record took over unsent values, each difference would stay at 0.000004 and
// the drift would never be sent.
TEST(DeltaStatePacker, ACreepingFloatIsSentWholeOnceItPassesTheTolerance)
{
    std::vector<uint8_t> previous(4, 0), next;
    int previousLength = 4;
    const char* expected[] = {"0", "0", nullptr};
    for (int message = 1; message <= 3; ++message)
    {
        float value = 0.000004f * float(message);
        BitStream stream;
        next.clear();
        DeltaStatePacker packer(stream, previous.data(), previousLength, &next, false);
        packer.Serialize(value, 0.00001f);
        if (expected[message - 1] != nullptr)
        {
            EXPECT_EQ(stream.ToBitString(), expected[message - 1]) << message;
            EXPECT_FALSE(packer.IsWritten());
        }
        else
        {
            EXPECT_EQ(stream.ToBitString(), "1" + FloatBits(0.000012f));
            EXPECT_TRUE(packer.IsWritten());
        }
        // The record just written becomes the previous one of the next round, and its length has
        // to move with it.
        previous.swap(next);
        previousLength = packer.GetNewStateLength();
    }
    float recorded;
    std::memcpy(&recorded, previous.data(), 4);
    EXPECT_EQ(recorded, 0.000012f);
}

// The record holds the same NaN bits and the tolerance is 1000, yet the value goes out whole: 1
// change bit + 32 = 33. Ordered comparisons with NaN are false, so a plain "difference >
// tolerance" would take it for unchanged.
TEST(DeltaStatePacker, ANaNAlwaysCountsAsChanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> previous(4), next;
    std::memcpy(previous.data(), &nan, 4);
    float value = nan;
    BitStream stream;
    DeltaStatePacker packer(stream, previous.data(), 4, &next, false);
    packer.Serialize(value, 1000.0f);
    EXPECT_TRUE(packer.IsWritten());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 33u);
}

TEST(DeltaStatePacker, EncodingsOfEachValueInBothModes)
{
    BitStream plain;
    DeltaStatePacker writer(plain, nullptr, 0, nullptr, false);
    bool flag = true;
    char byte = 'A';
    int16_t shortValue = 0x0102;
    int32_t intValue = -1;
    NetworkViewID id = NetworkViewID::Allocated(50);
    std::string text = "ab";
    uint8_t bytes[2] = {0xF0, 0x0F};
    writer.Serialize(flag);
    writer.Serialize(byte);
    writer.Serialize(shortValue);
    writer.Serialize(intValue);
    writer.Serialize(id);
    writer.Serialize(text);
    writer.Serialize(bytes, 2);
    EXPECT_TRUE(writer.IsWritten());
    // In order: the bool as one bit, 'A' as 0x41, 0x0102 with its high byte first, 32 ones for -1,
    // the view ID in 16 bits with 50 as 00110010, the string as a 16-bit count of 2 and its bytes,
    // and the byte array without any count.
    EXPECT_EQ(plain.ToBitString(), std::string("1") + "01000001" + "0000000100000010" + std::string(32, '1') +
                                       "01" "00110010" "000000" + "0000000000000010" "01100001" "01100010" +
                                       "11110000" "00001111");

    // Delta mode against an empty record: the bool is its own bit, the rest a change bit.
    BitStream delta;
    std::vector<uint8_t> record;
    DeltaStatePacker deltaWriter(delta, nullptr, 0, &record, false);
    deltaWriter.Serialize(flag);
    deltaWriter.Serialize(byte);
    int32_t zero = 0;
    // Zero equals what a missing record stands for, so this int costs a single 0 bit, while its
    // four bytes still enter the record.
    deltaWriter.Serialize(zero);
    deltaWriter.Serialize(id);
    deltaWriter.Serialize(text);
    EXPECT_EQ(delta.ToBitString(), std::string("1") + "1" "01000001" + "0" + "1" "01" "00110010" "000000" + "1" +
                                       "0000000000000010" "01100001" "01100010");
    // Records: bool 1, byte 1, int 4, view ID 12, string 4 + 2.
    EXPECT_EQ(deltaWriter.GetNewStateLength(), 1 + 1 + 4 + 12 + 4 + 2);

    // Reading both back.
    plain.ResetReadPointer();
    DeltaStatePacker reader(plain, nullptr, 0, nullptr, true);
    bool flagRead = false;
    char byteRead = 0;
    int16_t shortRead = 0;
    int32_t intRead = 0;
    NetworkViewID idRead;
    std::string textRead;
    uint8_t bytesRead[2] = {};
    reader.Serialize(flagRead);
    reader.Serialize(byteRead);
    reader.Serialize(shortRead);
    reader.Serialize(intRead);
    reader.Serialize(idRead);
    reader.Serialize(textRead);
    reader.Serialize(bytesRead, 2);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_TRUE(flagRead);
    EXPECT_EQ(byteRead, 'A');
    EXPECT_EQ(shortRead, 0x0102);
    EXPECT_EQ(intRead, -1);
    EXPECT_EQ(idRead, id);
    EXPECT_EQ(textRead, "ab");
    EXPECT_EQ(bytesRead[1], 0x0F);
}

// Delta mode has a record to fall back on, here the length 3 in four bytes, low byte first, and
// then "old". Plain mode has none and leaves the string empty rather than at its former text.
TEST(DeltaStatePacker, AFailedStringDecodeGivesThePreviousTextInDeltaModeAndNothingInPlainMode)
{
    // Delta: a change bit 1, then a count of 5000 bytes, past the limit.
    std::vector<uint8_t> previous = {3, 0, 0, 0, 'o', 'l', 'd'}, next;
    BitStream broken;
    broken.Write1();
    broken.Write(uint16_t(5000));
    std::string text = "untouched";
    DeltaStatePacker delta(broken, previous.data(), int(previous.size()), &next, true);
    delta.Serialize(text);
    EXPECT_FALSE(delta.IsReadOk());
    EXPECT_EQ(text, "old");

    BitStream plain;
    // The count of 3 is acceptable, but the stream ends one bit into the text.
    plain.Write(uint16_t(3));
    plain.Write1();
    std::string plainText = "untouched";
    DeltaStatePacker plainReader(plain, nullptr, 0, nullptr, true);
    plainReader.Serialize(plainText);
    EXPECT_FALSE(plainReader.IsReadOk());
    EXPECT_EQ(plainText, "");
}

// The change bit of x is set, but 16 of its 32 bits follow, and nothing is left for y and z. The
// values look untouched afterwards, so IsReadOk is what tells the caller of the failure.
TEST(DeltaStatePacker, AShortMessageClearsReadOkAndLeavesTheValuesItCouldNotRead)
{
    BitStream stream;
    stream.Write1();
    stream.Write(uint16_t(0x3F80));  // half a float
    std::vector<uint8_t> next;
    Vector3f value(7, 8, 9);
    DeltaStatePacker packer(stream, nullptr, 0, &next, true);
    packer.Serialize(value, 0.00001f);
    EXPECT_FALSE(packer.IsReadOk());
    EXPECT_EQ(value, Vector3f(7, 8, 9));
}

// Runs the three single calls and the combined call side by side over three record situations and
// nine bit offsets, 27 combinations, and reads each message back at every possible length.
TEST(DeltaStatePacker, ATransformsValuesTogetherPackAsTheirThreeCallsAndAShortPlainMessageTakesNone)
{
    TransformValues sent;
    sent.position = Vector3f(1, 2, 3);
    // The zeros in x and z match both the missing record and the earlier one, so the delta
    // messages mix unchanged values with changed ones.
    sent.rotation = Quaternionf(0, 0.6f, 0, 0.8f);
    sent.scale = Vector3f(2, 4, 8);
    // The record of an earlier message: the same position and scale, another rotation.
    TransformValues earlier = sent;
    earlier.rotation = Quaternionf(0, 0, 0, 1);
    std::vector<uint8_t> earlierRecord;
    {
        BitStream scratch;
        DeltaStatePacker packer(scratch, nullptr, 0, &earlierRecord, false);
        earlier.Pack(packer);
    }
    struct Case
    {
        const char* what;
        bool delta;
        const std::vector<uint8_t>* previous;
    };
    const std::vector<uint8_t> none;
    const Case cases[] = {
        {"plain", false, nullptr},
        {"delta against no record", true, &none},
        {"delta against an earlier record", true, &earlierRecord},
    };
    // Offsets 0 and 8 start the values on a byte boundary, 1 to 7 inside a byte.
    for (const Case& c : cases)
        for (unsigned offset = 0; offset <= 8; ++offset)
        {
            const uint8_t* previous = c.previous ? c.previous->data() : nullptr;
            const int previousLength = c.previous ? int(c.previous->size()) : 0;
            std::vector<uint8_t> oneRecord, togetherRecord;
            BitStream one, together;
            Lay(one, Prefix(offset));
            Lay(together, Prefix(offset));
            TransformValues a = sent, b = sent;
            DeltaStatePacker onePacker(one, previous, previousLength, c.delta ? &oneRecord : nullptr, false);
            DeltaStatePacker togetherPacker(together, previous, previousLength, c.delta ? &togetherRecord : nullptr,
                                            false);
            a.Pack(onePacker);
            b.PackTogether(togetherPacker);
            ASSERT_EQ(together.ToBitString(), one.ToBitString()) << c.what << " at " << offset;
            EXPECT_EQ(togetherPacker.IsWritten(), onePacker.IsWritten()) << c.what;
            EXPECT_EQ(togetherRecord, oneRecord) << c.what;
            EXPECT_EQ(togetherPacker.GetNewStateLength(), onePacker.GetNewStateLength()) << c.what;
            if (!c.delta)
            {
                std::string expected = Prefix(offset);
                for (float value : {1.0f, 2.0f, 3.0f, 0.0f, 0.6f, 0.0f, 0.8f, 2.0f, 4.0f, 8.0f})
                    expected += FloatBits(value);
                EXPECT_EQ(together.ToBitString(), expected) << c.what << " at " << offset;
            }

            // Read back, whole and cut at every bit.
            const std::string bits = one.ToBitString();
            // From the prefix alone up to the whole message. In plain mode that is 321 lengths for
            // an offset, the last of them whole.
            for (size_t length = offset; length <= bits.size(); ++length)
            {
                BitStream forOne, forTogether;
                Lay(forOne, bits.substr(0, length));
                Lay(forTogether, bits.substr(0, length));
                forOne.IgnoreBits(offset);
                forTogether.IgnoreBits(offset);
                TransformValues readOne, readTogether;
                // Seven occurs neither in the sent values nor in the defaults, so a position
                // component that was read shows up.
                readOne.position = readTogether.position = Vector3f(7, 7, 7);
                std::vector<uint8_t> readOneRecord, readTogetherRecord;
                DeltaStatePacker oneReader(forOne, previous, previousLength, c.delta ? &readOneRecord : nullptr, true);
                DeltaStatePacker togetherReader(forTogether, previous, previousLength,
                                                c.delta ? &readTogetherRecord : nullptr, true);
                readOne.Pack(oneReader);
                readTogether.PackTogether(togetherReader);
                const bool whole = length == bits.size();
                // Each value has at least a change bit, so a message cut by even one bit lacks
                // part of its last value and has to fail.
                ASSERT_EQ(togetherReader.IsReadOk(), whole) << c.what << " at " << offset << " cut to " << length;
                ASSERT_EQ(oneReader.IsReadOk(), whole) << c.what << " at " << offset << " cut to " << length;
                if (whole)
                {
                    EXPECT_TRUE(readTogether == sent) << c.what << " at " << offset;
                }
                // In delta mode both ways must leave equal values and records however early the
                // cut comes. In plain mode the single calls may already have taken the floats
                // before the cut, so the two are not compared there.
                if (c.delta || whole)
                {
                    EXPECT_TRUE(readTogether == readOne) << c.what << " at " << offset << " cut to " << length;
                    EXPECT_EQ(readTogetherRecord, readOneRecord) << c.what << " at " << offset << " cut to " << length;
                }
                else
                {
                    // Plain and short: none of the ten values is taken.
                    EXPECT_TRUE(readTogether == TransformValues{Vector3f(7, 7, 7)})
                        << c.what << " at " << offset << " cut to " << length;
                }
            }
        }
}

TEST(DeltaStatePacker, PlainTransformsPackedInARunHaveTheirFloatsBitsWithAndWithoutTheByteShuffleAcrossGrowth)
{
    // Forty Transforms of distinct floats, 0x3F000000 + k * 0x00012345 for the k-th float
    // of the run: their bits are known without the stream. The run passes the stream's
    // inline storage (64 bytes) and then its doubled storage, so some Transforms are
    // packed in place and some grow the stream first.
    std::vector<TransformValues> run(40);
    std::string expectedFloats;
    uint32_t k = 0;
    // Adds a pattern's bits to the expected text and returns the float made of the same bits, so
    // text and values cannot drift apart. The last pattern, k = 399, is 0x40C5F88B, an ordinary
    // finite float, so none is a NaN that would spoil the comparison with ==.
    auto next = [&] {
        const uint32_t pattern = 0x3F000000u + k++ * 0x00012345u;
        for (int bit = 31; bit >= 0; --bit)
            expectedFloats += (pattern >> bit) & 1 ? '1' : '0';
        float value;
        std::memcpy(&value, &pattern, 4);
        return value;
    };
    for (TransformValues& t : run)
    {
        // Drawn in the order in which the packer sends them. The comma operator evaluates from
        // left to right, so the k-th float matches the k-th 32 bits of the text.
        t.position.x = next(), t.position.y = next(), t.position.z = next();
        t.rotation.x = next(), t.rotation.y = next(), t.rotation.z = next(), t.rotation.w = next();
        t.scale.x = next(), t.scale.y = next(), t.scale.z = next();
    }
    // The setting belongs to the class and not to one stream, so it is kept here and put back
    // after the loops.
    const bool saved = BitStream::UsesByteShuffle();
    for (bool shuffle : {false, true})
    {
        BitStream::UseByteShuffle(shuffle);
        for (unsigned offset = 0; offset <= 8; ++offset)
        {
            BitStream stream;
            Lay(stream, Prefix(offset));
            DeltaStatePacker packer(stream, nullptr, 0, nullptr, false);
            for (TransformValues& t : run)
                t.PackTogether(packer);
            EXPECT_TRUE(packer.IsWritten());
            ASSERT_EQ(stream.ToBitString(), Prefix(offset) + expectedFloats) << "shuffle " << shuffle << " at " << offset;
            // The last byte's unused bits are zero.
            const size_t bits = offset + expectedFloats.size();
            if (bits % 8 != 0)
            {
                // The run is 40 * 320 = 12800 bits. At offset 3 the total is 12803, so byte 1600
                // has three used bits and 0xFF >> 3 = 0x1F masks the other five.
                EXPECT_EQ(stream.GetData()[bits / 8] & (0xFF >> (bits % 8)), 0) << "shuffle " << shuffle;
            }

            // And read back whole.
            stream.IgnoreBits(offset);
            DeltaStatePacker reader(stream, nullptr, 0, nullptr, true);
            for (const TransformValues& sent : run)
            {
                TransformValues read;
                read.PackTogether(reader);
                ASSERT_TRUE(read == sent) << "shuffle " << shuffle << " at " << offset;
            }
            EXPECT_TRUE(reader.IsReadOk());
        }
    }
    BitStream::UseByteShuffle(saved);
}
