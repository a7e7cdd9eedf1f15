/*
 * Copies, scales, clears and flips pixel surfaces of differing packed layouts. Each public call
 * checks its surfaces, has Describe turn the pixel format into a Layout, and then works row by
 * row. An unscaled row is moved by memcpy when the layouts match, by a dedicated loop for certain
 * pairs, and otherwise decoded to RGBA words and encoded again; scaled blits go through the words.
 * Vector loops return how many pixels they finished and a scalar loop continues from there, so the
 * two must produce identical bits or a seam would show inside a row. The only shared state is a
 * widening table and a CPU flag, both constant once static initialisation has run.
 */
#include "Runtime/Graphics/Blitter/Blitter.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define BLITTER_X86 1
// The pixels a vector loop took care of; the scalar loop finishes the row.
#define FAST(call) (call)
#else
// The argument is discarded before compilation, so the vector functions, which are defined only
// under BLITTER_X86, are never named here and the scalar loops start at pixel 0.
#define FAST(call) 0
#endif

// Rows travel between layouts as 32-bit RGBA words: red in the low byte, so that a
// word array is laid out in memory exactly as RGBA32 pixels.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words are read little-endian");

namespace
{
// Sizes the stack buffer in ConvertRow: 256 words take 1 KB, however wide the row is.
const int kChunkPixels = 256;

struct WidenTables
{
    // table[w][v]: a w-bit channel value with its bits repeated to fill 8 bits.
    uint8_t table[9][256];
    WidenTables()
    {
        // Row 0 and the entries from 1 << w upwards stay zero. Neither is looked up, since
        // DecodeChannel returns early for width 0 and a w-bit value is below 1 << w.
        std::memset(table, 0, sizeof(table));
        for (int w = 1; w <= 8; ++w)
        {
            for (uint32_t v = 0; v < (1u << w); ++v)
            {
                uint32_t acc = v;
                int bits = w;
                // Appends copies of v until at least 8 bits are there, then the shift keeps the
                // top 8. For w = 5 and v = 22, acc becomes 726 with 10 bits, and 726 >> 2 is 181,
                // the same as (22 << 3) | (22 >> 2). Full scale always maps to 255, and width 8
                // skips the loop.
                while (bits < 8)
                {
                    acc = (acc << w) | v;
                    bits += w;
                }
                table[w][v] = uint8_t(acc >> (bits - 8));
            }
        }
    }
};
const WidenTables gWiden;

// One channel's place in a pixel value. The code treats the mask as one unbroken run of bits,
// starting at low and width bits long; width 0 means that the format lacks the channel.
struct Channel
{
    uint32_t mask;
    int low;
    int width;
};

// A kind other than kGeneric selects hand-written loops in DecodeRow, EncodeRow and
// ConvertRowDirect, which have the bit positions built in. kGeneric formats are handled through
// their masks, pixel by pixel.
enum LayoutKind
{
    kGeneric,
    kAlpha8,
    kARGB4444,
    kRGB24,
    kRGBA32,
    kARGB32,
    kRGB565
};

struct Layout
{
    int bytes;
    bool isFloat;
    bool usable;
    LayoutKind kind;
    Channel channel[4];  // red, green, blue, alpha
    uint32_t allMasks;
};

bool SameLayout(const PixelFormat& a, const PixelFormat& b)
{
    return a.type == b.type && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

Channel MakeChannel(uint32_t mask, uint8_t width, uint8_t top)
{
    Channel c;
    c.mask = mask;
    c.width = width;
    // The top value is used as the index of the channel's highest bit: width 5 and top 15 give low
    // 11. An absent channel gets 0 so that no negative shift count arises.
    c.low = width != 0 ? top + 1 - width : 0;
    return c;
}

// Precomputes what the row loops need, so that the format is examined once per call rather than
// per pixel. Callers must check usable before touching any pixels.
Layout Describe(const PixelFormat& f)
{
    Layout l;
    const uint32_t bits = f.GetBitsPerPixel();
    l.bytes = int(bits / 8);
    l.isFloat = (f.type & PixelFormat::kFloatChannels) != 0;
    l.channel[0] = MakeChannel(f.redMask, f.redWidth, f.redTop);
    l.channel[1] = MakeChannel(f.greenMask, f.greenWidth, f.greenTop);
    l.channel[2] = MakeChannel(f.blueMask, f.blueWidth, f.blueTop);
    l.channel[3] = MakeChannel(f.alphaMask, f.alphaWidth, f.alphaTop);
    l.allMasks = f.redMask | f.greenMask | f.blueMask | f.alphaMask;
    // Float pixels are only ever moved as raw bytes, so a whole number of bytes is enough. Integer
    // pixels must fit ReadValue and WriteValue, and no mask may reach above the pixel's own bits.
    // The test for 32 comes first because shifting a 32-bit value by 32 is undefined.
    if (l.isFloat)
        l.usable = bits % 8 == 0 && bits > 0;
    else
        l.usable = (bits == 8 || bits == 16 || bits == 24 || bits == 32) && (bits == 32 || (l.allMasks >> bits) == 0);
    l.kind = kGeneric;
    const PixelFormat known[] = {BlitterLayouts::Alpha8(), BlitterLayouts::ARGB4444(), BlitterLayouts::RGB24(),
                                 BlitterLayouts::RGBA32(), BlitterLayouts::ARGB32(), BlitterLayouts::RGB565()};
    // Runs parallel to the known array: entry i names the kind of known[i], so the two lists and
    // the loop bound have to change together.
    const LayoutKind kinds[] = {kAlpha8, kARGB4444, kRGB24, kRGBA32, kARGB32, kRGB565};
    for (int i = 0; i < 6; ++i)
        if (SameLayout(f, known[i]))
            l.kind = kinds[i];
    return l;
}

// Builds the value from single bytes, lowest first, so that 1-, 2- and 3-byte pixels never read
// beyond their own end. The 4-byte case goes through memcpy because the row may not be aligned for
// a uint32_t.
inline uint32_t ReadValue(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
    case 1:
        return p[0];
    case 2:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 3:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default:
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

inline void WriteValue(uint8_t* p, int bytes, uint32_t v)
{
    switch (bytes)
    {
    case 1:
        p[0] = uint8_t(v);
        break;
    case 2:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        break;
    case 3:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

inline uint32_t DecodeChannel(uint32_t value, const Channel& c)
{
    // A missing channel reads as full: pixels without alpha come out opaque, and alpha-only pixels
    // come out white. The kAlpha8, kRGB24 and kRGB565 loops in DecodeRow follow the same rule.
    if (c.width == 0)
        return 255;
    const uint32_t bits = (value & c.mask) >> c.low;
    // Channels wider than 8 bits lose their low bits here; narrower ones are widened by the table,
    // where bits is below 1 << width because of the mask and shift.
    return c.width >= 8 ? bits >> (c.width - 8) : gWiden.table[c.width][bits];
}

inline uint32_t EncodeChannel(uint32_t byte, const Channel& c)
{
    if (c.width == 0)
        return 0;
    uint32_t bits;
    // Narrowing cuts off the low bits without rounding. Because DecodeChannel keeps the original
    // bits at the top of the byte, decoding and re-encoding a channel of up to 8 bits gives back
    // the same value: 22 in 5 bits widens to 181, and 181 >> 3 is 22.
    if (c.width <= 8)
        bits = byte >> (8 - c.width);
    else
    {
        // Repeat the byte downwards to fill a channel wider than 8 bits.
        uint64_t acc = byte;
        int have = 8;
        while (have < c.width)
        {
            acc = (acc << 8) | byte;
            have += 8;
        }
        // Drops the surplus low bits. For byte 0x80 and width 10, acc is 0x8080 with 16 bits, and
        // shifting right by 6 gives 0x202. Repeating the byte instead of padding with zeros lets
        // 255 reach the channel's maximum.
        bits = uint32_t(acc >> (have - c.width));
    }
    return (bits << c.low) & c.mask;
}

inline uint32_t DecodeValue(uint32_t value, const Layout& l)
{
    return DecodeChannel(value, l.channel[0]) | DecodeChannel(value, l.channel[1]) << 8 |
           DecodeChannel(value, l.channel[2]) << 16 | DecodeChannel(value, l.channel[3]) << 24;
}

inline uint32_t EncodeValue(uint32_t rgba, const Layout& l)
{
    return EncodeChannel(rgba & 0xFF, l.channel[0]) | EncodeChannel((rgba >> 8) & 0xFF, l.channel[1]) |
           EncodeChannel((rgba >> 16) & 0xFF, l.channel[2]) | EncodeChannel(rgba >> 24, l.channel[3]);
}

#if BLITTER_X86
// Four pixels at a time; SSE2 is always there on x86-64.
template <int Right>
int RotatePixelsSse2(const uint8_t* src, uint8_t* dst, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4 + 16));
        a = _mm_or_si128(_mm_srli_epi32(a, Right), _mm_slli_epi32(a, 32 - Right));
        b = _mm_or_si128(_mm_srli_epi32(b, Right), _mm_slli_epi32(b, 32 - Right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4 + 16), b);
    }
    return i;
}

// Words of (r, g, b, x) to 5:6:5 values, sign-extended so that a signed pack keeps all 16 bits.
inline __m128i WordsTo565(__m128i v)
{
    const __m128i r = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF8)), 8);
    const __m128i g = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xFC00)), 5);
    const __m128i b = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF80000)), 19);
    const __m128i p = _mm_or_si128(_mm_or_si128(r, g), b);
    // SSE2 only offers a signed pack from 32 to 16 bits. Left as it is, 0xF800 would count as
    // 63488 and saturate to 0x7FFF; sign-extended it is -2048, which packs to the bits 0xF800.
    return _mm_srai_epi32(_mm_slli_epi32(p, 16), 16);
}

// Sixteen pixels a step: each 128-bit half of a register takes four three-byte pixels,
// spread into words by a byte shuffle. Each 16-byte load reaches 4 bytes past its four
// pixels, so the last pixels of a row are left to the caller's loop.
__attribute__((target("avx2"))) inline __m256i Load8RGB24Avx2(const uint8_t* p)
{
    // The shuffle works separately in each 128-bit half, hence the pattern given twice. An index
    // of -1 writes a zero byte, which fills the unused fourth byte of each word.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                            5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
}

__attribute__((target("avx2"))) inline __m256i WordsTo565Avx2(__m256i v)
{
    const __m256i r = _mm256_slli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF8)), 8);
    const __m256i g = _mm256_srli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xFC00)), 5);
    const __m256i b = _mm256_srli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF80000)), 19);
    // No sign extension is needed here, unlike in WordsTo565: the AVX2 caller packs with unsigned
    // saturation, which keeps values up to 65535 intact.
    return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

__attribute__((target("avx2"))) int RGB24ToRGB565Avx2(const uint8_t* src, uint8_t* dst, int count)
{
    int i = 0;
    // The bound is 18 although a step converts 16 pixels. The last load starts at byte 24 + 12 =
    // 36 of the step and ends at byte 52, while 17 pixels hold only 51 bytes and 18 hold 54.
    // Lowering the bound would read past the row.
    for (; i + 18 <= count; i += 16)
    {
        const __m256i a = WordsTo565Avx2(Load8RGB24Avx2(src + i * 3));
        const __m256i b = WordsTo565Avx2(Load8RGB24Avx2(src + i * 3 + 24));
        // The pack works within each 128-bit half: put the 64-bit quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 2), packed);
    }
    return i;
}

// 5:6:5 and 4:4:4:4 values to and from RGBA words, eight pixels a step.
inline __m128i Widen565ToWords(__m128i v)
{
    const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xF8)),
                                   _mm_and_si128(_mm_srli_epi32(v, 13), _mm_set1_epi32(0x07)));
    const __m128i g = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 5), _mm_set1_epi32(0xFC00)),
                                   _mm_and_si128(_mm_srli_epi32(v, 1), _mm_set1_epi32(0x0300)));
    const __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 19), _mm_set1_epi32(0xF80000)),
                                   _mm_and_si128(_mm_slli_epi32(v, 14), _mm_set1_epi32(0x070000)));
    return _mm_or_si128(_mm_or_si128(r, g), _mm_or_si128(b, _mm_set1_epi32(int(0xFF000000u))));
}

inline __m128i Widen4444ToWords(__m128i v)
{
    // Each nibble n becomes the byte n x 0x11: once in the low half of its byte, once in the high.
    const __m128i low = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0x0F)),
                     _mm_and_si128(_mm_slli_epi32(v, 4), _mm_set1_epi32(0x0F00))),
        _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 16), _mm_set1_epi32(0x0F0000)),
                     _mm_and_si128(_mm_slli_epi32(v, 12), _mm_set1_epi32(0x0F000000))));
    // Traced for 0xF842: low is 0x0F020408, and joining it with itself shifted left by 4 gives
    // 0xFF224488, that is red 0x88, green 0x44, blue 0x22 and alpha 0xFF.
    return _mm_or_si128(low, _mm_slli_epi32(low, 4));
}

inline __m128i WordsTo4444(__m128i v)
{
    const __m128i r = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF0)), 4);
    const __m128i g = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF000)), 8);
    const __m128i b = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF00000)), 20);
    const __m128i a = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(int(0xF0000000u))), 16);
    const __m128i p = _mm_or_si128(_mm_or_si128(r, g), _mm_or_si128(b, a));
    // The same sign extension as in WordsTo565, needed here as soon as alpha is 8 or more and sets
    // bit 15.
    return _mm_srai_epi32(_mm_slli_epi32(p, 16), 16);
}

template <__m128i (*Widen)(__m128i)>
int Decode16Sse2(const uint8_t* src, uint32_t* out, int count)
{
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 2));
        // Interleaving with zeros extends the 16-bit values to 32 bits, pixels 0 to 3 in the low
        // half and 4 to 7 in the high half, so the output order needs no repair.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Widen(_mm_unpacklo_epi16(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), Widen(_mm_unpackhi_epi16(v, zero)));
    }
    return i;
}

template <__m128i (*Narrow)(__m128i)>
int Encode16Sse2(const uint32_t* in, uint8_t* dst, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i a = Narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        const __m128i b = Narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 2), _mm_packs_epi32(a, b));
    }
    return i;
}

// RGBA32 pixels straight into 4:4:4:4 values, sixteen pixels a step: each pixel's bytes
// R G B A are reordered to B G R A and cut to their high nibbles, and one multiply-add
// joins each pair into a byte, (G << 4 | B) and (A << 4 | R): the value's low and high byte.
__attribute__((target("avx2"))) inline __m256i RGBA32To4444PairsAvx2(__m256i v)
{
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,
                                           2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m256i nibbles =
        _mm256_and_si256(_mm256_srli_epi16(_mm256_shuffle_epi8(v, order), 4), _mm256_set1_epi8(0x0F));
    // The constant's low byte 0x01 multiplies B and R, its high byte 0x10 multiplies G and A. For
    // R, G, B, A of 0x80, 0x40, 0x20, 0xFF the nibbles are 8, 4, 2, F, and the sums 0x42 and 0xF8
    // form the value 0xF842. A sum is at most 15 + 240 = 255, so nothing saturates.
    return _mm256_maddubs_epi16(nibbles, _mm256_set1_epi16(0x1001));
}

// The pairs are below 256 and pack unsigned exactly; the pack works within each 128-bit half.
__attribute__((target("avx2"))) inline void RGBA32ToARGB4444StepAvx2(const uint8_t* from, uint8_t* to)
{
    const __m256i a = RGBA32To4444PairsAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    const __m256i b = RGBA32To4444PairsAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
}

__attribute__((target("avx2"))) int RGBA32ToARGB4444Avx2(const uint8_t* src, uint8_t* dst, int count)
{
    int i = 0;
    for (; i + 32 <= count; i += 32)
    {
        RGBA32ToARGB4444StepAvx2(src + i * 4, dst + i * 2);
        RGBA32ToARGB4444StepAvx2(src + i * 4 + 64, dst + i * 2 + 32);
    }
    // After the double steps at most one block of 16 pixels is left for this loop, and the
    // caller's scalar loop takes the remaining 0 to 15.
    for (; i + 16 <= count; i += 16)
        RGBA32ToARGB4444StepAvx2(src + i * 4, dst + i * 2);
    return i;
}

// 5:6:5 values straight into RGBA32 pixels, sixteen pixels a step.
__attribute__((target("avx2"))) inline __m256i Widen565ToWordsAvx2(__m256i v)
{
    const __m256i r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xF8)),
                                      _mm256_and_si256(_mm256_srli_epi32(v, 13), _mm256_set1_epi32(0x07)));
    const __m256i g = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(v, 5), _mm256_set1_epi32(0xFC00)),
                                      _mm256_and_si256(_mm256_srli_epi32(v, 1), _mm256_set1_epi32(0x0300)));
    const __m256i b = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(v, 19), _mm256_set1_epi32(0xF80000)),
                                      _mm256_and_si256(_mm256_slli_epi32(v, 14), _mm256_set1_epi32(0x070000)));
    return _mm256_or_si256(_mm256_or_si256(r, g), _mm256_or_si256(b, _mm256_set1_epi32(int(0xFF000000u))));
}

__attribute__((target("avx2"))) int RGB565ToRGBA32Avx2(const uint8_t* src, uint8_t* dst, int count)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 2));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 2 + 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), Widen565ToWordsAvx2(_mm256_cvtepu16_epi32(lo)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4 + 32),
                            Widen565ToWordsAvx2(_mm256_cvtepu16_epi32(hi)));
    }
    return i;
}

// The functions marked with the avx2 target are compiled whatever the build's baseline is, so
// running one on a CPU without AVX2 would hit an illegal instruction. Calls to them must stay
// behind this flag, as in ConvertRowDirect.
const bool gHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Source pixels into RGBA words.
void DecodeRow(const uint8_t* src, const Layout& l, uint32_t* out, int count)
{
    switch (l.kind)
    {
    case kRGBA32:
        std::memcpy(out, src, size_t(count) * 4);
        break;
    case kARGB32:
        for (int i = 0; i < count; ++i)
        {
            uint32_t v;
            std::memcpy(&v, src + i * 4, 4);
            out[i] = (v >> 8) | (v << 24);
        }
        break;
    case kRGB24:
        for (int i = 0; i < count; ++i)
        {
            const uint8_t* p = src + i * 3;
            out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
        }
        break;
    case kAlpha8:
        for (int i = 0; i < count; ++i)
            out[i] = 0x00FFFFFFu | uint32_t(src[i]) << 24;
        break;
    case kRGB565:
        // The loop starts where the vector part stopped: with 20 pixels, 16 are done eight at a
        // time and this loop converts the last 4.
        for (int i = FAST(Decode16Sse2<Widen565ToWords>(src, out, count)); i < count; ++i)
        {
            const uint32_t v = uint32_t(src[i * 2]) | uint32_t(src[i * 2 + 1]) << 8;
            const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            out[i] = ((r << 3) | (r >> 2)) | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2)) << 16 | 0xFF000000u;
        }
        break;
    case kARGB4444:
        for (int i = FAST(Decode16Sse2<Widen4444ToWords>(src, out, count)); i < count; ++i)
        {
            const uint32_t v = uint32_t(src[i * 2]) | uint32_t(src[i * 2 + 1]) << 8;
            out[i] = ((v >> 8) & 15) * 0x11 | ((v >> 4) & 15) * 0x1100 | (v & 15) * 0x110000 | (v >> 12) * 0x11000000u;
        }
        break;
    default:
        for (int i = 0; i < count; ++i)
            out[i] = DecodeValue(ReadValue(src + i * l.bytes, l.bytes), l);
        break;
    }
}

// RGBA words into destination pixels.
void EncodeRow(const uint32_t* in, const Layout& l, uint8_t* dst, int count)
{
    switch (l.kind)
    {
    case kRGBA32:
        std::memcpy(dst, in, size_t(count) * 4);
        break;
    case kARGB32:
        for (int i = 0; i < count; ++i)
        {
            const uint32_t v = (in[i] << 8) | (in[i] >> 24);
            std::memcpy(dst + i * 4, &v, 4);
        }
        break;
    case kRGB24:
        for (int i = 0; i < count; ++i)
        {
            dst[i * 3] = uint8_t(in[i]);
            dst[i * 3 + 1] = uint8_t(in[i] >> 8);
            dst[i * 3 + 2] = uint8_t(in[i] >> 16);
        }
        break;
    case kAlpha8:
        for (int i = 0; i < count; ++i)
            dst[i] = uint8_t(in[i] >> 24);
        break;
    case kRGB565:
        for (int i = FAST(Encode16Sse2<WordsTo565>(in, dst, count)); i < count; ++i)
        {
            const uint32_t v = in[i];
            const uint32_t p = (v & 0xF8) << 8 | (v & 0xFC00) >> 5 | (v & 0xF80000) >> 19;
            dst[i * 2] = uint8_t(p);
            dst[i * 2 + 1] = uint8_t(p >> 8);
        }
        break;
    case kARGB4444:
        for (int i = FAST(Encode16Sse2<WordsTo4444>(in, dst, count)); i < count; ++i)
        {
            const uint32_t v = in[i];
            const uint32_t p = (v & 0xF0) << 4 | (v & 0xF000) >> 8 | (v & 0xF00000) >> 20 | (v & 0xF0000000u) >> 16;
            dst[i * 2] = uint8_t(p);
            dst[i * 2 + 1] = uint8_t(p >> 8);
        }
        break;
    default:
        for (int i = 0; i < count; ++i)
            WriteValue(dst + i * l.bytes, l.bytes, EncodeValue(in[i], l));
        break;
    }
}


// The pairs worth a loop of their own: byte moves the compiler can vectorise, without
// the round trip through RGBA words.
bool ConvertRowDirect(const uint8_t* src, const Layout& s, uint8_t* dst, const Layout& d, int count)
{
    if (s.kind == kARGB32 && d.kind == kRGBA32)
    {
        int i = 0;
#if BLITTER_X86
        i = RotatePixelsSse2<8>(src, dst, count);
#endif
        for (; i < count; ++i)
        {
            uint32_t v;
            std::memcpy(&v, src + i * 4, 4);
            v = (v >> 8) | (v << 24);
            std::memcpy(dst + i * 4, &v, 4);
        }
        return true;
    }
    if (s.kind == kRGBA32 && d.kind == kARGB32)
    {
        int i = 0;
#if BLITTER_X86
        i = RotatePixelsSse2<24>(src, dst, count);
#endif
        for (; i < count; ++i)
        {
            uint32_t v;
            std::memcpy(&v, src + i * 4, 4);
            v = (v << 8) | (v >> 24);
            std::memcpy(dst + i * 4, &v, 4);
        }
        return true;
    }
    if (s.kind == kRGB24 && d.kind == kRGB565)
    {
        int i = 0;
#if BLITTER_X86
        if (gHasAvx2)
            i = RGB24ToRGB565Avx2(src, dst, count);
#endif
        for (; i < count; ++i)
        {
            const uint8_t* p = src + i * 3;
            // For the bytes 200, 100, 50 the parts are 0xC800, 0x320 and 6, which join to 0xCB26.
            const uint16_t v = uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
            std::memcpy(dst + i * 2, &v, 2);
        }
        return true;
    }
    if (s.kind == kRGBA32 && d.kind == kARGB4444)
    {
        int i = 0;
#if BLITTER_X86
        if (gHasAvx2)
            i = RGBA32ToARGB4444Avx2(src, dst, count);
#endif
        for (; i < count; ++i)
        {
            uint32_t v;
            std::memcpy(&v, src + i * 4, 4);
            const uint16_t p = uint16_t((v & 0xF0) << 4 | (v & 0xF000) >> 8 | (v & 0xF00000) >> 20 | (v & 0xF0000000u) >> 16);
            std::memcpy(dst + i * 2, &p, 2);
        }
        return true;
    }
    if (s.kind == kRGB565 && d.kind == kRGBA32)
    {
        int i = 0;
#if BLITTER_X86
        if (gHasAvx2)
            i = RGB565ToRGBA32Avx2(src, dst, count);
#endif
        for (; i < count; ++i)
        {
            uint16_t v;
            std::memcpy(&v, src + i * 2, 2);
            const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            const uint32_t word =
                ((r << 3) | (r >> 2)) | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2)) << 16 | 0xFF000000u;
            std::memcpy(dst + i * 4, &word, 4);
        }
        return true;
    }
    if (s.kind == kRGB24 && d.kind == kRGBA32)
    {
        for (int i = 0; i < count; ++i)
        {
            dst[i * 4] = src[i * 3];
            dst[i * 4 + 1] = src[i * 3 + 1];
            dst[i * 4 + 2] = src[i * 3 + 2];
            dst[i * 4 + 3] = 255;
        }
        return true;
    }
    return false;
}

void ConvertRow(const uint8_t* src, const Layout& s, uint8_t* dst, const Layout& d, int count, bool same)
{
    // Identical layouts need no decoding, so this is also the one way float pixels get copied. As
    // memcpy requires, the two rows must not overlap.
    if (same)
    {
        std::memcpy(dst, src, size_t(count) * s.bytes);
        return;
    }
    if (ConvertRowDirect(src, s, dst, d, count))
        return;
    uint32_t words[kChunkPixels];
    for (int start = 0; start < count; start += kChunkPixels)
    {
        // The last chunk may be shorter: 600 pixels go through as 256, 256 and 88.
        const int n = std::min(kChunkPixels, count - start);
        DecodeRow(src + size_t(start) * s.bytes, s, words, n);
        EncodeRow(words, d, dst + size_t(start) * d.bytes, n);
    }
}

inline uint8_t* RowAt(const BlitterSurface& s, int y)
{
    // Widening y first makes the offset a pointer-sized product, so a tall surface with a large
    // pitch does not overflow int.
    return s.pixels + ptrdiff_t(y) * s.pitch;
}

void BlitNearest(const BlitterSurface& dst, const Layout& d, const BlitterSurface& src, const Layout& s)
{
    // Destination pixel centres mapped onto the source: floor((i + 0.5) x source / destination).
    std::vector<int> xs(dst.width);
    for (int x = 0; x < dst.width; ++x)
        xs[x] = int((int64_t(2 * x + 1) * src.width) / (int64_t(2) * dst.width));
    std::vector<uint32_t> row(src.width), out(dst.width);
    int decoded = -1;
    for (int y = 0; y < dst.height; ++y)
    {
        const int sy = int((int64_t(2 * y + 1) * src.height) / (int64_t(2) * dst.height));
        // Source rows are visited in ascending order, so remembering the last decoded one is
        // enough to avoid repeating the work when enlarging.
        if (sy != decoded)
        {
            DecodeRow(RowAt(src, sy), s, row.data(), src.width);
            decoded = sy;
        }
        for (int x = 0; x < dst.width; ++x)
            out[x] = row[xs[x]];
        EncodeRow(out.data(), d, RowAt(dst, y), dst.width);
    }
}

// The two source pixels that one destination position blends. Pixel i0 gets the remaining 256 -
// weight, and weight stays within 0 to 255.
struct Tap
{
    int i0, i1;
    uint32_t weight;  // of i1, in 1/256
};

// Pixel centres aligned: destination i samples the source at (i + 0.5) x source / destination - 0.5,
// clamped to the edge pixels.
std::vector<Tap> BilinearTaps(int destinationSize, int sourceSize)
{
    std::vector<Tap> taps(destinationSize);
    for (int i = 0; i < destinationSize; ++i)
    {
        // The sampling position times 256, still multiplied by 2 x destinationSize so that only
        // one division is needed. From 2 pixels to 4 the positions come out as 0, 64, 192 and 320:
        // the first was negative and is clamped, the next two blend pixels 0 and 1, and the last
        // lies past the centre of pixel 1.
        const int64_t num = int64_t(2 * i + 1) * sourceSize * 256 - int64_t(destinationSize) * 256;
        int64_t p = num <= 0 ? 0 : (num + destinationSize) / (int64_t(2) * destinationSize);  // rounded
        int i0 = int(p >> 8);
        uint32_t f = uint32_t(p & 255);
        // At or beyond the last pixel there is no right-hand neighbour, so the tap rests fully on
        // that pixel. A one-pixel source always ends here, with both indices 0.
        if (i0 >= sourceSize - 1)
        {
            i0 = sourceSize - 1;
            f = 0;
        }
        taps[i] = {i0, std::min(i0 + 1, sourceSize - 1), f};
    }
    return taps;
}

void BlitBilinear(const BlitterSurface& dst, const Layout& d, const BlitterSurface& src, const Layout& s)
{
    const std::vector<Tap> xt = BilinearTaps(dst.width, src.width);
    const std::vector<Tap> yt = BilinearTaps(dst.height, src.height);
    std::vector<uint32_t> rows[2] = {std::vector<uint32_t>(src.width), std::vector<uint32_t>(src.width)};
    int held[2] = {-1, -1};
    std::vector<uint32_t> out(dst.width);
    // Returns source row sy as RGBA words, decoding it only if neither slot holds it. The slot
    // given as avoid is not overwritten; -1 means that either may be replaced.
    auto fetch = [&](int sy, int avoid) -> const uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (held[k] == sy)
                return rows[k].data();
        const int k = avoid == 0 ? 1 : 0;
        DecodeRow(RowAt(src, sy), s, rows[k].data(), src.width);
        held[k] = sy;
        return rows[k].data();
    };
    for (int y = 0; y < dst.height; ++y)
    {
        const Tap& ty = yt[y];
        const uint32_t* a = fetch(ty.i0, -1);
        const int slotA = held[0] == ty.i0 ? 0 : 1;
        // Passing slotA keeps row a alive while b is loaded, since both pointers are read below.
        // When the taps advance by one row, the old b is found again as a and only one new row is
        // decoded. At the bottom edge i0 equals i1 and both pointers refer to the same slot.
        const uint32_t* b = fetch(ty.i1, slotA);
        const uint32_t wy = ty.weight;
        for (int x = 0; x < dst.width; ++x)
        {
            const Tap& tx = xt[x];
            const uint32_t wx = tx.weight;
            uint32_t result = 0;
            for (int c = 0; c < 32; c += 8)
            {
                const uint32_t top = ((a[tx.i0] >> c) & 255) * (256 - wx) + ((a[tx.i1] >> c) & 255) * wx;
                const uint32_t bottom = ((b[tx.i0] >> c) & 255) * (256 - wx) + ((b[tx.i1] >> c) & 255) * wx;
                // The weights of each axis add up to 256, so the sum is scaled by 65536, and 32768
                // rounds to nearest. The largest case, 255 x 65536 + 32768, fits in 32 bits and
                // still shifts down to 255, so no channel spills into its neighbour. With 100 and
                // 200, wx = 64 and wy = 0, top is 32000 and v is 125.
                const uint32_t v = (top * (256 - wy) + bottom * wy + 32768) >> 16;
                result |= v << c;
            }
            out[x] = result;
        }
        EncodeRow(out.data(), d, RowAt(dst, y), dst.width);
    }
}
}

namespace BlitterLayouts
{
// The arguments are the bit count and then the red, green, blue and alpha masks over a
// little-endian pixel value. The loops chosen by LayoutKind have these positions built in, so a
// mask changed here needs matching changes there.
PixelFormat Alpha8() { return PixelFormat(8, 0, 0, 0, 0xFF, PixelFormat::kIntegerChannels); }
PixelFormat ARGB4444() { return PixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000, PixelFormat::kIntegerChannels); }
PixelFormat RGB24() { return PixelFormat(24, 0xFF, 0xFF00, 0xFF0000, 0, PixelFormat::kIntegerChannels); }
PixelFormat RGBA32() { return PixelFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, PixelFormat::kIntegerChannels); }
PixelFormat ARGB32() { return PixelFormat(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, PixelFormat::kIntegerChannels); }
PixelFormat RGB565() { return PixelFormat(16, 0xF800, 0x07E0, 0x001F, 0, PixelFormat::kIntegerChannels); }
// The zero masks leave no channel to decode, so this layout can be copied or flipped as raw bytes
// but neither converted, scaled nor cleared.
PixelFormat ARGBFloat() { return PixelFormat(128, 0, 0, 0, 0, PixelFormat::kFloatChannels); }
}

// Null pixels, empty sizes and unusable formats make this a silent no-op; only an unsupported
// float blit logs an error. Any scaling mode other than kBlitNearest is treated as bilinear.
void BlitSurface(const BlitterSurface& destination, const BlitterSurface& source, int mode)
{
    if (destination.pixels == nullptr || source.pixels == nullptr || destination.width <= 0 ||
        destination.height <= 0 || source.width <= 0 || source.height <= 0)
        return;
    const Layout d = Describe(destination.format);
    const Layout s = Describe(source.format);
    if (!d.usable || !s.usable)
        return;
    const bool same = SameLayout(destination.format, source.format);
    // With equal sizes a scaling mode behaves like a plain copy, which keeps the faster row paths
    // available.
    const bool scaling =
        mode != kBlitCopy && (destination.width != source.width || destination.height != source.height);
    if ((d.isFloat || s.isFloat) && (!same || scaling))
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }
    if (!scaling)
    {
        // A plain copy is anchored at pixel (0, 0) and cut to the area both surfaces share: 64 x
        // 64 into 32 x 128 writes 32 x 64 and leaves the other destination rows alone.
        const int w = std::min(destination.width, source.width);
        const int h = std::min(destination.height, source.height);
        for (int y = 0; y < h; ++y)
            ConvertRow(RowAt(source, y), s, RowAt(destination, y), d, w, same);
    }
    else if (mode == kBlitNearest)
        BlitNearest(destination, d, source, s);
    else
        BlitBilinear(destination, d, source, s);
}

// Treats channels as bit flags, so colour and alpha can be cleared together or separately. The
// colour is encoded once and written to each pixel either whole or through a mask.
void ClearSurface(const BlitterSurface& surface, const ColorRGBA32& color, int channels)
{
    if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0)
        return;
    const Layout l = Describe(surface.format);
    if (l.isFloat)
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (!l.usable)
        return;
    uint32_t mask = 0;
    if (channels & kClearColor)
        mask |= l.channel[0].mask | l.channel[1].mask | l.channel[2].mask;
    if (channels & kClearAlpha)
        mask |= l.channel[3].mask;
    // Happens when no flag is set or when the format lacks the requested channels, such as
    // clearing only alpha on RGB24.
    if (mask == 0)
        return;
    const uint32_t rgba = uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
    const uint32_t value = EncodeValue(rgba, l);
    // True when no channel has to survive, so pixels can be overwritten without being read. Bits
    // outside all the masks then become zero, whereas the masked path below preserves them.
    const bool whole = (l.allMasks & ~mask) == 0;
    for (int y = 0; y < surface.height; ++y)
    {
        uint8_t* row = RowAt(surface, y);
        if (whole)
        {
            if (y == 0)
                for (int x = 0; x < surface.width; ++x)
                    WriteValue(row + x * l.bytes, l.bytes, value);
            else
                std::memcpy(row, RowAt(surface, 0), size_t(surface.width) * l.bytes);
            continue;
        }
        for (int x = 0; x < surface.width; ++x)
        {
            uint8_t* p = row + x * l.bytes;
            // Keeps the bits outside the mask: clearing only alpha to 255 turns the ARGB4444 value
            // 0x1234 into 0xF234.
            WriteValue(p, l.bytes, (ReadValue(p, l.bytes) & ~mask) | (value & mask));
        }
    }
}

// Swaps rows in place from both ends through one row of temporary storage. It only moves bytes, so
// float surfaces work too, and any padding between the row's pixels and the pitch stays where it
// was.
void FlipSurfaceVertical(const BlitterSurface& surface)
{
    if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 1)
        return;
    const Layout l = Describe(surface.format);
    if (!l.usable)
        return;
    const size_t rowBytes = size_t(surface.width) * l.bytes;
    std::vector<uint8_t> temp(rowBytes);
    // Stopping at half the height matters, as going on would swap the rows back. With 5 rows, 0
    // and 4 then 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < surface.height / 2; ++y)
    {
        uint8_t* a = RowAt(surface, y);
        uint8_t* b = RowAt(surface, surface.height - 1 - y);
        std::memcpy(temp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, temp.data(), rowBytes);
    }
}
