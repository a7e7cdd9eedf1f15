#include "Runtime/Graphics/PVRTCDecompression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The expected images come from a separate reference decoder written in Python from the
// format's description (Morton block order, end colours widened by repeating their bits,
// the four surrounding block centres blended and rounded to nearest, modulation in
// eighths); the C++ decoder is checked against its output byte for byte.
namespace
{
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// 8x8, 4 bits per texel: 2x2 blocks stored (0,0), (0,1), (1,0), (1,1).
// (0,0): opaque red over opaque blue, modulation codes 0 1 2 3 along each row.
// (1,0): opaque green over translucent red (alpha 3 of 7), punch-through mode, row 0 all
//        code 2 (half way, transparent), the rest code 1.
// (0,1): translucent blue (alpha 7 of 7) over opaque white, every texel code 3.
// (1,1): opaque grey 16 of 31 over opaque black, every texel code 0.
const char* const kBlocks4 = "e4e4e4e41e8000fcfffffffffeff0f70aa555555013fe08300000000008010c2";
const char* const kImage4 =
    "616161ff76428ef88050cfff8060bfed71517100695949006161210069594900707030ff83356bf57028b7ff6030bfe4"
    "784858e4745c35d6707011c9745c35d6808000ff8f2848f260009fff4000bfdb804040db806020c9808000b6806020c9"
    "707030ff83356bf57028b7ff6030bfe4784858e4745c35d6707011c9745c35d6804080db8060bfed8080ffff8060bfed"
    "616161ff519151ff42c242ff519151ff806080ed9f8fbff6bfbfffff9f8fbff6515191ff5a7a7aff63a363ff5a7a7aff"
    "808080ffbfbfbfffffffffffbfbfbfff4242c2ff6363a3ff848484ff6363a3ff806080ed9f8fbff6bfbfffff9f8fbff6"
    "515191ff5a7a7aff63a363ff5a7a7aff";

// 16x8, 2 bits per texel, one modulation bit per texel in 8x4 blocks.
const char* const kBlocks2 = "0f0f0f0f1e8000fcaaaaaaaa00800f700000fffffeffe083000000001e8010c2";
const char* const kImage2 =
    "4040bfff3030afff20209fff10108fff800080ff781878ff703070ff684968ff616161ff597959ff519151ff4aa94aff"
    "42c242ff4aa94aff519151ff597959ff6060dfff4848d7ff3030cfff1818c7ffbf0040ffab1c3cff983838ff845434ff"
    "707030ff5c8c2dff49a829ff35c425ff21e021ff35c425ff49a829ff5c8c2dff8080ffff6060ffff4040ffff2020ffff"
    "ff0000ffdf2000ffbf4000ff9f6000ff8080ffff9f9fffffbfbfffffdfdfffffffffffffdfdfffffbfbfffff9f9fffff"
    "6060dfff4848d7ff3030cfff1818c7ffbf0040ffab1c3cff983838ff845434ff6060dfff7878e7ff8f8fefffa7a7f7ff"
    "bfbfffffa7a7f7ff8f8fefff7878e7ff616161ff3030afff703070ff10108fff800080ff10108fff703070ff3030afff"
    "616161ff597959ff519151ff4aa94aff42c242ff4aa94aff519151ff597959ff515191ff181887ff4929a8ff080858ff"
    "4000bfff080858ff4929a8ff181887ff515191ff566686ff5a7a7aff5f8e6fff63a363ff5f8e6fff5a7a7aff566686ff"
    "4242c2ff000060ff2121e0ff000020ff0000ffff000020ff2121e0ff000060ff4242c2ff5353b2ff6363a3ff747493ff"
    "848484ff747493ff6363a3ff5353b2ff515191ff181887ff4929a8ff080858ff4000bfff080858ff4929a8ff181887ff"
    "515191ff566686ff5a7a7aff5f8e6fff63a363ff5f8e6fff5a7a7aff566686ff";

TEST(PVRTCDecompression, FourBitImageMatchesTheReference)
{
    const std::vector<uint8_t> blocks = FromHex(kBlocks4);
    std::vector<uint8_t> out(8 * 8 * 4, 0xCD);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, 8, 8, blocks.data(), 8, out.data()));
    const std::vector<uint8_t> expected = FromHex(kImage4);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(out[i], expected[i]) << "texel " << i / 4 << " channel " << i % 4;
    // Texel (2, 2) sits on the centre of block (0, 0): code 2 is 5/8 of the way from red
    // to blue: (255 x 3 + 4) / 8 = 96 red, (255 x 5 + 4) / 8 = 159 blue.
    EXPECT_EQ(out[(2 * 8 + 2) * 4], 96);
    EXPECT_EQ(out[(2 * 8 + 2) * 4 + 2], 159);
}

TEST(PVRTCDecompression, TwoBitImageMatchesTheReference)
{
    const std::vector<uint8_t> blocks = FromHex(kBlocks2);
    std::vector<uint8_t> out(16 * 8 * 4 + 4, 0xCD);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB2, 16, 8, blocks.data(), 16, out.data()));
    const std::vector<uint8_t> expected = FromHex(kImage2);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(out[i], expected[i]) << "texel " << i / 4 << " channel " << i % 4;
    EXPECT_EQ(out[16 * 8 * 4], 0xCD);
}

TEST(PVRTCDecompression, BlockOrderAndRefusals)
{
    // Morton order: y bits below x bits, then the rest of the longer side.
    EXPECT_EQ(PVRTCBlockIndex(2, 2, 1, 0), 2u);
    EXPECT_EQ(PVRTCBlockIndex(2, 2, 0, 1), 1u);
    EXPECT_EQ(PVRTCBlockIndex(4, 4, 3, 1), 11u);
    EXPECT_EQ(PVRTCBlockIndex(4, 2, 2, 1), 5u);
    EXPECT_EQ(PVRTCBlockIndex(2, 4, 1, 3), 7u);

    // A level smaller than the 2x2 block minimum, and one whose grid is not a power of
    // two (3x3 blocks), decode within their bytes.
    std::vector<uint8_t> small(32, 0x5A), odd(72, 0xA5);
    std::vector<uint8_t> out(12 * 12 * 4);
    EXPECT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 1, 1, small.data(), 1, out.data()));
    EXPECT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, 12, 12, odd.data(), 12, out.data()));

    EXPECT_FALSE(DecompressPVRTC(kTexFormatDXT1, 8, 8, small.data(), 8, out.data()));
    EXPECT_FALSE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 8, 8, small.data(), 4, out.data()));
    EXPECT_FALSE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 0, 8, small.data(), 8, out.data()));
}
}
