/*
 * Turns a polyline into a strip that faces the camera: a point becomes two vertices pushed apart
 * across the line as it appears on screen, with width and colour blended from start to end.
 * BuildLineStrip checks the input and picks a builder, eight lanes wide with AVX2 or four without.
 * Both go through the points in blocks of 64: they transform the centres and grow the box, work
 * out side offsets, t and colours in a scratch block, mend the last point, then interleave the
 * vertices into the caller's array. The two builders are twins, so a change to the arithmetic of
 * one has to be made in the other.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>

namespace
{
// c0 + floor(w x (c1 - c0) / 256) per channel; the arithmetic shift floors negatives.
inline uint8_t LerpByte(int c0, int c1, int w)
{
    // With w in 0..255 the result stays between c0 and c1. From 200 to 100 at w = 128: 128 x -100
    // = -12800, shifted to -50, gives 150. From 0 to 255 at w = 255 it gives 254, since the weight
    // is out of 256.
    return uint8_t(c0 + ((w * (c1 - c0)) >> 8));
}

inline ColorRGBA32 LerpColor32(const ColorRGBA32& a, const ColorRGBA32& b, int w)
{
    return ColorRGBA32(LerpByte(a.r, b.r, w), LerpByte(a.g, b.g, w), LerpByte(a.b, b.b, w), LerpByte(a.a, b.a, w));
}
} // namespace

namespace
{
inline __m128 LoadPoint(const Vector3f& p)
{
    // Reads exactly twelve bytes, x and y as one double and z alone, so the last point of an array
    // is not read past. The fourth lane is 0.
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&p.x))), _mm_load_ss(&p.z));
}

inline ColorRGBA32 SwapRedBlue(const ColorRGBA32& c)
{
    return ColorRGBA32(c.b, c.g, c.r, c.a);
}

inline uint32_t Bits(const ColorRGBA32& c)
{
    // Copied rather than cast, which keeps the type punning legal; the bytes keep their order in
    // memory.
    uint32_t bits;
    std::memcpy(&bits, &c, 4);
    return bits;
}

// The camera matrix's first three rows, each entry in all four lanes: four points at a time,
// the same sums in the same order as MultiplyPoint3.
struct Rows
{
    // Indexed by row, then column; column 3 is the translation that Row adds last.
    __m128 m[3][4];
    explicit Rows(const Matrix4x4f& matrix)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = _mm_set1_ps(matrix.Get(r, c));
    }
    __m128 Row(int r, __m128 x, __m128 y, __m128 z) const
    {
        // Float addition is not associative, so regrouping these sums could change the last bit
        // and break the match with the eight-wide version.
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[r][0], x), _mm_mul_ps(m[r][1], y)), _mm_mul_ps(m[r][2], z)),
                          m[r][3]);
    }
};

// A block of the strip as rows of four: the camera-space centres (one more for the next
// point's direction) and what each point's two vertices take.
constexpr int kBlock = 64;
struct Block
{
    // The four spare entries let the unaligned load at j + 1 run past the block: for j = 60 it
    // reads entries 61 to 64. The alignment is what the aligned loads and stores of whole rows
    // rely on.
    alignas(16) float cx[kBlock + 4], cy[kBlock + 4], cz[kBlock + 4];
    alignas(16) float sx[kBlock + 4], sy[kBlock + 4], t[kBlock + 4];
    alignas(16) uint32_t color[kBlock + 4];
};

// One vertex: position, colour and texture coordinate.
inline void StoreVertex(StripVertex& v, float x, float y, float z, uint32_t color, float u, float w)
{
    // The scalar counterpart of the interleaved stores, for points that do not fill a row; the
    // colour arrives already packed.
    v.position = Vector3f(x, y, z);
    std::memcpy(&v.color, &color, 4);
    v.uv = Vector2f(u, w);
}
} // namespace

// Writes 2 x count vertices to outVertices, which must have room for them. outBounds may be null;
// otherwise it is read as well as written, so it must hold a valid box, which grows to take in the
// untransformed points. With a colour table, the start and end colours have no effect on the
// result.
void BuildLineStripFourWide(const StripBuildParameters& parameters, const Vector3f* points, int count)
{
    // Two points are the least that give a direction, and they keep the division by count - 1
    // below from dividing by zero. On this early return neither the vertices nor the bounds are
    // touched.
    if (count < 2 || points == nullptr || parameters.outVertices == nullptr)
        return;
    // Locals, not the parameters: the vertex stores could alias them, reloading every point.
    const Rows rows(parameters.cameraMatrix);
    const __m128 startWidth = _mm_set1_ps(parameters.startWidth), endWidth = _mm_set1_ps(parameters.endWidth);
    // Red and blue are exchanged once here, in the colours the strip blends, rather than in
    // every vertex: each channel blends on its own.
    const bool swapColors = GetGraphicsCaps().swapColorBytes;
    const ColorRGBA32 startBytes = swapColors ? SwapRedBlue(parameters.startColor) : parameters.startColor;
    const ColorRGBA32 endBytes = swapColors ? SwapRedBlue(parameters.endColor) : parameters.endColor;
    const ColorRGBA start(startBytes), end(endBytes);
    const __m128 startChannel[4] = {_mm_set1_ps(start.r), _mm_set1_ps(start.g), _mm_set1_ps(start.b),
                                    _mm_set1_ps(start.a)};
    const __m128 endChannel[4] = {_mm_set1_ps(end.r), _mm_set1_ps(end.g), _mm_set1_ps(end.b), _mm_set1_ps(end.a)};
    // Five colours at t = 0, 0.25, 0.5, 0.75 and 1; the caller's table must hold all five. The
    // copy also keeps the exchanged bytes out of the caller's data.
    ColorRGBA32 table[5];
    const bool hasTable = parameters.colorTable != nullptr;
    if (hasTable)
        for (int k = 0; k < 5; ++k)
            table[k] = swapColors ? SwapRedBlue(parameters.colorTable[k]) : parameters.colorTable[k];
    MinMaxAABB* bounds = parameters.outBounds;
    // The box of the input points: four lanes of x, y and z, and one point at a time for the
    // few left over.
    const __m128 inf = _mm_set1_ps(INFINITY), negInf = _mm_set1_ps(-INFINITY);
    // Infinities are neutral for min and max, so with two or three points, when no row of four is
    // ever loaded, folding these lanes in at the end changes nothing.
    __m128 lowX = inf, lowY = inf, lowZ = inf, highX = negInf, highY = negInf, highZ = negInf;
    // Seeding with the first point gives a real box even when there is no previous one to extend.
    __m128 low = LoadPoint(points[0]), high = low;
    if (bounds != nullptr)
    {
        low = _mm_min_ps(LoadPoint(bounds->m_Min), low);
        high = _mm_max_ps(LoadPoint(bounds->m_Max), high);
    }
    StripVertex* out = parameters.outVertices;
    // A multiply, not a divide, per point; the last point is exactly 1.
    const float step = 1.0f / float(count - 1);
    const __m128 steps = _mm_set1_ps(step);
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    const __m128 byteScale = _mm_set1_ps(255.0f);
    // The point number is compared as an integer to find the last point, so rounding in t cannot
    // hide it.
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3), last = _mm_set1_epi32(count - 1);

    Block b;
    // The centre of the block before's last point: the last point of all, when it is first
    // in its block, takes its direction from it.
    float previous[3] = {0.0f, 0.0f, 0.0f};
    for (int blockStart = 0; blockStart < count; blockStart += kBlock)
    {
        // Blocks before the final one are full, so n is a multiple of four there and the
        // single-vertex loop further down runs only in the final block.
        const int n = count - blockStart < kBlock ? count - blockStart : kBlock;
        // The centres, with the next block's first point when there is one.
        const int m = blockStart + n < count ? n + 1 : n;
        const Vector3f* p = points + blockStart;
        int k = 0;
        // A full block with a successor has m = 65: sixteen rows here and one point for the loop
        // below. That extra point is transformed and put in the box again by the next block, which
        // does no harm.
        for (; k + 4 <= m; k += 4)
        {
            // Four points of x, y, z in three loads, turned into a row each of x, y and z.
            const float* f = &p[k].x;
            // The twelve floats are a = x0 y0 z0 x1, c = y1 z1 x2 y2, e = z2 x3 y3 z3, which
            // relies on Vector3f being three packed floats. The shuffles below gather x0..x3,
            // y0..y3 and z0..z3 from them.
            const __m128 a = _mm_loadu_ps(f), c = _mm_loadu_ps(f + 4), e = _mm_loadu_ps(f + 8);
            const __m128 x = _mm_shuffle_ps(a, _mm_shuffle_ps(c, e, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
            const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 1, 1)),
                                            _mm_shuffle_ps(c, e, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, c, _MM_SHUFFLE(1, 1, 2, 2)),
                                            _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
            lowX = _mm_min_ps(lowX, x);
            lowY = _mm_min_ps(lowY, y);
            lowZ = _mm_min_ps(lowZ, z);
            highX = _mm_max_ps(highX, x);
            highY = _mm_max_ps(highY, y);
            highZ = _mm_max_ps(highZ, z);
            _mm_store_ps(b.cx + k, rows.Row(0, x, y, z));
            _mm_store_ps(b.cy + k, rows.Row(1, x, y, z));
            _mm_store_ps(b.cz + k, rows.Row(2, x, y, z));
        }
        for (; k < m; ++k)
        {
            // These points go into the x, y, z box directly; the rows above went into the per-axis
            // lanes, and the two are joined after the last block.
            const __m128 q = LoadPoint(p[k]);
            low = _mm_min_ps(low, q);
            high = _mm_max_ps(high, q);
            const __m128 x = _mm_set1_ps(p[k].x), y = _mm_set1_ps(p[k].y), z = _mm_set1_ps(p[k].z);
            b.cx[k] = _mm_cvtss_f32(rows.Row(0, x, y, z));
            b.cy[k] = _mm_cvtss_f32(rows.Row(1, x, y, z));
            b.cz[k] = _mm_cvtss_f32(rows.Row(2, x, y, z));
        }
        // The row loop below also computes lanes past the last point and reads one centre ahead,
        // so the rest of the block is zeroed rather than left uninitialised or holding the block
        // before's centres.
        for (; k < kBlock + 4; ++k)
            b.cx[k] = b.cy[k] = b.cz[k] = 0.0f;

        // The x and y of c x d made unit length on screen (zero when they are zero there),
        // times the half width: the direction across the line. And t and the colour.
        for (int j = 0; j < n; j += 4)
        {
            const __m128 cx = _mm_load_ps(b.cx + j), cy = _mm_load_ps(b.cy + j), cz = _mm_load_ps(b.cz + j);
            // d = c - the next centre (the last point of all is mended below).
            const __m128 dx = _mm_sub_ps(cx, _mm_loadu_ps(b.cx + j + 1));
            // The loads at j + 1 are why a block with a successor also needs that successor's
            // first centre: entry 63 subtracts entry 64.
            const __m128 dy = _mm_sub_ps(cy, _mm_loadu_ps(b.cy + j + 1));
            const __m128 dz = _mm_sub_ps(cz, _mm_loadu_ps(b.cz + j + 1));
            // The camera sits at the origin of camera space, so c x d is normal to the plane
            // through the eye and the segment, and its x and y point across the line on screen.
            // For c = (0, 0, -10) and next (1, 0, -10), d = (-1, 0, 0) and the cross is (0, 10).
            const __m128 crossX = _mm_sub_ps(_mm_mul_ps(cy, dz), _mm_mul_ps(cz, dy));
            const __m128 crossY = _mm_sub_ps(_mm_mul_ps(cz, dx), _mm_mul_ps(cx, dz));
            const __m128i index = _mm_add_epi32(_mm_set1_epi32(blockStart + j), lanes);
            const __m128 isLast = _mm_castsi128_ps(_mm_cmpeq_epi32(index, last));
            // Masks choose between index x step and an exact 1, as the product for the last index
            // may round to something else.
            const __m128 t = _mm_or_ps(_mm_andnot_ps(isLast, _mm_mul_ps(_mm_cvtepi32_ps(index), steps)),
                                       _mm_and_ps(isLast, one));
            _mm_store_ps(b.t + j, t);
            const __m128 oneMinusT = _mm_sub_ps(one, t);
            const __m128 halfWidth =
                _mm_mul_ps(_mm_add_ps(_mm_mul_ps(oneMinusT, startWidth), _mm_mul_ps(t, endWidth)), half);
            const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(crossX, crossX), _mm_mul_ps(crossY, crossY)));
            // Where the length is 0, for coinciding points or a segment pointing straight at the
            // eye, the division gives an infinity or NaN; the mask turns it into 0 and both
            // vertices fall on the centre. In the example above, a half width of 0.5 over 10 gives
            // 0.05, so the offset is (0, 0.5).
            const __m128 scale = _mm_andnot_ps(_mm_cmpeq_ps(length, zero), _mm_div_ps(halfWidth, length));
            _mm_store_ps(b.sx + j, _mm_mul_ps(crossX, scale));
            _mm_store_ps(b.sy + j, _mm_mul_ps(crossY, scale));
            if (!hasTable)
            {
                // ConvertColorToRGBA32 without its clamp: a blend of two colours in 0..1 stays
                // there, but for a rounding above 1 that the truncation takes back to 255.
                __m128i rgba = _mm_setzero_si128();
                for (int channel = 0; channel < 4; ++channel)
                {
                    const __m128 blend =
                        _mm_add_ps(_mm_mul_ps(oneMinusT, startChannel[channel]), _mm_mul_ps(t, endChannel[channel]));
                    // Adding a half before truncating rounds to nearest: a blend of 0.5 gives 0.5
                    // + 127.5 = 128.
                    const __m128i byte = _mm_cvttps_epi32(_mm_add_ps(half, _mm_mul_ps(blend, byteScale)));
                    // Channel 0 lands in the lowest byte, which is the first in memory on x86.
                    // This works without masking because each value fits in 8 bits.
                    rgba = _mm_or_si128(rgba, _mm_slli_epi32(byte, 8 * channel));
                }
                _mm_store_si128(reinterpret_cast<__m128i*>(b.color + j), rgba);
            }
        }
        // True only for the final block, where no centre follows. The row loop subtracted a zeroed
        // entry there, so its offset for the last point has to be replaced.
        if (m == n)
        {
            // The last point of all keeps the direction of the segment before it: the same
            // sums as above, for its one lane.
            const int j = n - 1;
            // A final block of one point, as with 65 points, has no neighbour of its own and uses
            // the centre saved from the block before. As count is at least 2, such a block is
            // never the first.
            const float px = j > 0 ? b.cx[j - 1] : previous[0], py = j > 0 ? b.cy[j - 1] : previous[1],
                        pz = j > 0 ? b.cz[j - 1] : previous[2];
            // Previous minus current, the same sense as current minus next in the rows; the other
            // way round would swap the two sides and twist the strip at its end.
            const float dx = px - b.cx[j], dy = py - b.cy[j], dz = pz - b.cz[j];
            const float crossX = b.cy[j] * dz - b.cz[j] * dy, crossY = b.cz[j] * dx - b.cx[j] * dz;
            // The row formula with t = 1 written in; for finite widths it comes to half of
            // endWidth.
            const float halfWidth = ((1.0f - 1.0f) * parameters.startWidth + 1.0f * parameters.endWidth) * 0.5f;
            const float length = std::sqrt(crossX * crossX + crossY * crossY);
            const float scale = length == 0.0f ? 0.0f : halfWidth / length;
            b.sx[j] = crossX * scale;
            b.sy[j] = crossY * scale;
        }
        // Saved after the centres are final and before the next pass overwrites the block.
        previous[0] = b.cx[n - 1];
        previous[1] = b.cy[n - 1];
        previous[2] = b.cz[n - 1];
        if (hasTable)
            for (int j = 0; j < n; ++j)
            {
                // 262143 is 2^18 - 1, so t in 0..1 becomes 18 bits: the top two choose the
                // segment, the next eight are the weight. At t = 0.3 the value is 78642, which is
                // segment 1 with weight 51. At t = 1 it is segment 3 with weight 255, so e + 1
                // stays within the five entries.
                const uint32_t a = uint32_t(b.t[j] * 262143.0f);
                const uint32_t e = a >> 16;
                b.color[j] = Bits(LerpColor32(table[e], table[e + 1], int((a >> 8) & 255)));
            }

        // The vertices, four points at a time: each point's two made as rows and turned into
        // their 16 bytes of position and colour.
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            const __m128 cx = _mm_load_ps(b.cx + j), cy = _mm_load_ps(b.cy + j), cz = _mm_load_ps(b.cz + j);
            const __m128 sx = _mm_load_ps(b.sx + j), sy = _mm_load_ps(b.sy + j), t = _mm_load_ps(b.t + j);
            // The colour bits travel in float registers but are only shuffled, never used in
            // arithmetic, so they come out unchanged.
            const __m128 color = _mm_load_ps(reinterpret_cast<const float*>(b.color + j));
            // The zero terms have a visible effect only on a z of -0: subtracting keeps it, adding
            // makes it +0. The scalar loop below does the same, so a vertex does not depend on
            // which loop wrote it.
            __m128 x0 = _mm_sub_ps(cx, sx), y0 = _mm_sub_ps(cy, sy), z0 = _mm_sub_ps(cz, zero), c0 = color;
            __m128 x1 = _mm_add_ps(cx, sx), y1 = _mm_add_ps(cy, sy), z1 = _mm_add_ps(cz, zero), c1 = color;
            // After this the names no longer mean axes: x0, y0, z0 and c0 hold x, y, z and colour
            // of points j, j + 1, j + 2 and j + 3. The second transpose does the same for the
            // other vertices.
            _MM_TRANSPOSE4_PS(x0, y0, z0, c0);
            _MM_TRANSPOSE4_PS(x1, y1, z1, c1);
            // A point's two vertices are 48 bytes: (x0 y0 z0 c), (u 1 x1 y1), (z1 c u 0).
            const __m128 uv0Low = _mm_unpacklo_ps(t, one), uv0High = _mm_unpackhi_ps(t, one);
            // The low pair serves the first two points, as (t0 1 t1 1) and (t0 0 t1 0); the high
            // pair serves the other two.
            const __m128 uv1Low = _mm_unpacklo_ps(t, zero), uv1High = _mm_unpackhi_ps(t, zero);
            // From here the vertices are written as plain floats, so StripVertex must stay 24
            // bytes without padding: position, colour, uv in that order. Four points fill 48
            // floats.
            float* v = &out[2 * j].position.x;
            _mm_storeu_ps(v, x0);
            _mm_storeu_ps(v + 4, _mm_shuffle_ps(uv0Low, x1, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm_storeu_ps(v + 8, _mm_shuffle_ps(x1, uv1Low, _MM_SHUFFLE(1, 0, 3, 2)));
            _mm_storeu_ps(v + 12, y0);
            _mm_storeu_ps(v + 16, _mm_shuffle_ps(uv0Low, y1, _MM_SHUFFLE(1, 0, 3, 2)));
            _mm_storeu_ps(v + 20, _mm_shuffle_ps(y1, uv1Low, _MM_SHUFFLE(3, 2, 3, 2)));
            _mm_storeu_ps(v + 24, z0);
            _mm_storeu_ps(v + 28, _mm_shuffle_ps(uv0High, z1, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm_storeu_ps(v + 32, _mm_shuffle_ps(z1, uv1High, _MM_SHUFFLE(1, 0, 3, 2)));
            _mm_storeu_ps(v + 36, c0);
            _mm_storeu_ps(v + 40, _mm_shuffle_ps(uv0High, c1, _MM_SHUFFLE(1, 0, 3, 2)));
            _mm_storeu_ps(v + 44, _mm_shuffle_ps(c1, uv1High, _MM_SHUFFLE(3, 2, 3, 2)));
        }
        // Up to three points of the final block. The first vertex lies on the minus side with v =
        // 1, the second on the plus side with v = 0, as in the rows.
        for (; j < n; ++j)
        {
            StripVertex* v = out + 2 * j;
            StoreVertex(v[0], b.cx[j] - b.sx[j], b.cy[j] - b.sy[j], b.cz[j] - 0.0f, b.color[j], b.t[j], 1.0f);
            StoreVertex(v[1], b.cx[j] + b.sx[j], b.cy[j] + b.sy[j], b.cz[j] + 0.0f, b.color[j], b.t[j], 0.0f);
        }
        out += 2 * n;
    }
    // The rows' lanes folded into the one box.
    float lx[4], ly[4], lz[4], hx[4], hy[4], hz[4];
    _mm_storeu_ps(lx, lowX);
    _mm_storeu_ps(ly, lowY);
    _mm_storeu_ps(lz, lowZ);
    _mm_storeu_ps(hx, highX);
    _mm_storeu_ps(hy, highY);
    _mm_storeu_ps(hz, highZ);
    // The fourth lane is filler and is dropped when the box is written back.
    for (int lane = 0; lane < 4; ++lane)
    {
        low = _mm_min_ps(low, _mm_setr_ps(lx[lane], ly[lane], lz[lane], 0.0f));
        high = _mm_max_ps(high, _mm_setr_ps(hx[lane], hy[lane], hz[lane], 0.0f));
    }
    if (bounds != nullptr)
    {
        float l[4], h[4];
        _mm_storeu_ps(l, low);
        _mm_storeu_ps(h, high);
        *bounds = MinMaxAABB(Vector3f(l[0], l[1], l[2]), Vector3f(h[0], h[1], h[2]));
    }
}

// The same sums eight points at a time, where the processor has AVX2 (and no fused
// multiply-add is allowed to change a rounding): each lane does exactly what a lane of the
// four-wide builder does, so both give the same bytes.
#define TOLVU_WIDE __attribute__((target("avx2")))
namespace
{
// Holds the same matrix entries as Rows, spread over eight lanes.
struct WideRows
{
    __m256 m[3][4];
    // The attribute is set function by function, so AVX2 instructions stay in code that is entered
    // only after the processor check in BuildLineStrip.
    TOLVU_WIDE explicit WideRows(const Matrix4x4f& matrix)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = _mm256_set1_ps(matrix.Get(r, c));
    }
    TOLVU_WIDE __m256 Row(int r, __m256 x, __m256 y, __m256 z) const
    {
        // The grouping has to match Rows::Row, since leftover points of the same strip go through
        // that one.
        return _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[r][0], x), _mm256_mul_ps(m[r][1], y)), _mm256_mul_ps(m[r][2], z)),
            m[r][3]);
    }
};

constexpr int kWideBlock = 64;
struct WideBlock
{
    // Eight spare entries for the same look-ahead, now a row of eight: for j = 56 the load covers
    // entries 57 to 64. The 32-byte alignment is needed by the aligned 256-bit accesses.
    alignas(32) float cx[kWideBlock + 8], cy[kWideBlock + 8], cz[kWideBlock + 8];
    alignas(32) float sx[kWideBlock + 8], sy[kWideBlock + 8], t[kWideBlock + 8];
    alignas(32) uint32_t color[kWideBlock + 8];
};

// Two halves of four points each, as the four-wide loads take them.
TOLVU_WIDE inline __m256 LoadHalves(const float* f)
{
    // The second half starts 12 floats on, which is four points later. Each 128-bit half then
    // looks like a four-wide load, so the same shuffle constants work, as AVX shuffles stay within
    // their halves.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f)), _mm_loadu_ps(f + 12), 1);
}

// _MM_TRANSPOSE4_PS in each 128-bit half.
TOLVU_WIDE inline void TransposeHalves(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t3 = _mm256_unpacklo_ps(r0, r1), t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1), t0 = _mm256_unpackhi_ps(r2, r3);
    // Afterwards r0 holds the first point in its low half and the fifth in its high half, r1 the
    // second and sixth, and so on.
    r0 = _mm256_shuffle_ps(t3, t2, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t3, t2, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t1, t0, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t1, t0, _MM_SHUFFLE(3, 2, 3, 2));
}

// The low half belongs to the first four points (48 floats), the high half to the next four.
TOLVU_WIDE inline void StoreHalves(float* v, int offset, __m256 value)
{
    // Offset 0 writes floats 0 to 3 and 48 to 51; offsets 0 to 44 in steps of 4 together fill the
    // 96 floats of eight points.
    _mm_storeu_ps(v + offset, _mm256_castps256_ps128(value));
    _mm_storeu_ps(v + 48 + offset, _mm256_extractf128_ps(value, 1));
}

// Has no checks of its own: it relies on BuildLineStrip for count of at least 2, non-null pointers
// and a processor with AVX2.
TOLVU_WIDE void BuildLineStripWide(const StripBuildParameters& parameters, const Vector3f* points, int count)
{
    // Both widths of the matrix are needed, this one for the points left over after the rows of
    // eight.
    const Rows rows(parameters.cameraMatrix);
    const WideRows wideRows(parameters.cameraMatrix);
    const __m256 startWidth = _mm256_set1_ps(parameters.startWidth), endWidth = _mm256_set1_ps(parameters.endWidth);
    const bool swapColors = GetGraphicsCaps().swapColorBytes;
    const ColorRGBA32 startBytes = swapColors ? SwapRedBlue(parameters.startColor) : parameters.startColor;
    const ColorRGBA32 endBytes = swapColors ? SwapRedBlue(parameters.endColor) : parameters.endColor;
    const ColorRGBA start(startBytes), end(endBytes);
    const __m256 startChannel[4] = {_mm256_set1_ps(start.r), _mm256_set1_ps(start.g), _mm256_set1_ps(start.b),
                                    _mm256_set1_ps(start.a)};
    const __m256 endChannel[4] = {_mm256_set1_ps(end.r), _mm256_set1_ps(end.g), _mm256_set1_ps(end.b),
                                  _mm256_set1_ps(end.a)};
    ColorRGBA32 table[5];
    const bool hasTable = parameters.colorTable != nullptr;
    if (hasTable)
        for (int k = 0; k < 5; ++k)
            table[k] = swapColors ? SwapRedBlue(parameters.colorTable[k]) : parameters.colorTable[k];
    MinMaxAABB* bounds = parameters.outBounds;
    const __m256 inf = _mm256_set1_ps(INFINITY), negInf = _mm256_set1_ps(-INFINITY);
    // With fewer than eight points these lanes stay infinite and the box comes from low and high
    // alone.
    __m256 lowX = inf, lowY = inf, lowZ = inf, highX = negInf, highY = negInf, highZ = negInf;
    __m128 low = LoadPoint(points[0]), high = low;
    if (bounds != nullptr)
    {
        low = _mm_min_ps(LoadPoint(bounds->m_Min), low);
        high = _mm_max_ps(LoadPoint(bounds->m_Max), high);
    }
    StripVertex* out = parameters.outVertices;
    const float step = 1.0f / float(count - 1);
    const __m256 steps = _mm256_set1_ps(step);
    const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
    const __m256 byteScale = _mm256_set1_ps(255.0f);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), last = _mm256_set1_epi32(count - 1);

    WideBlock b;
    float previous[3] = {0.0f, 0.0f, 0.0f};
    for (int blockStart = 0; blockStart < count; blockStart += kWideBlock)
    {
        const int n = count - blockStart < kWideBlock ? count - blockStart : kWideBlock;
        const int m = blockStart + n < count ? n + 1 : n;
        const Vector3f* p = points + blockStart;
        int k = 0;
        for (; k + 8 <= m; k += 8)
        {
            const float* f = &p[k].x;
            // The three loads together cover f to f + 23, exactly the eight points of this row.
            const __m256 a = LoadHalves(f), c = LoadHalves(f + 4), e = LoadHalves(f + 8);
            const __m256 x =
                _mm256_shuffle_ps(a, _mm256_shuffle_ps(c, e, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
            const __m256 y = _mm256_shuffle_ps(_mm256_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 1, 1)),
                                               _mm256_shuffle_ps(c, e, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
            const __m256 z = _mm256_shuffle_ps(_mm256_shuffle_ps(a, c, _MM_SHUFFLE(1, 1, 2, 2)),
                                               _mm256_shuffle_ps(e, e, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
            lowX = _mm256_min_ps(lowX, x);
            lowY = _mm256_min_ps(lowY, y);
            lowZ = _mm256_min_ps(lowZ, z);
            highX = _mm256_max_ps(highX, x);
            highY = _mm256_max_ps(highY, y);
            highZ = _mm256_max_ps(highZ, z);
            _mm256_store_ps(b.cx + k, wideRows.Row(0, x, y, z));
            _mm256_store_ps(b.cy + k, wideRows.Row(1, x, y, z));
            _mm256_store_ps(b.cz + k, wideRows.Row(2, x, y, z));
        }
        // Up to seven points, some of which the four-wide builder would take as a row; the sums
        // are the same per point, so the centres agree.
        for (; k < m; ++k)
        {
            const __m128 q = LoadPoint(p[k]);
            low = _mm_min_ps(low, q);
            high = _mm_max_ps(high, q);
            const __m128 x = _mm_set1_ps(p[k].x), y = _mm_set1_ps(p[k].y), z = _mm_set1_ps(p[k].z);
            b.cx[k] = _mm_cvtss_f32(rows.Row(0, x, y, z));
            b.cy[k] = _mm_cvtss_f32(rows.Row(1, x, y, z));
            b.cz[k] = _mm_cvtss_f32(rows.Row(2, x, y, z));
        }
        // Clears the look-ahead and unused lanes here too, up to the wider padding.
        for (; k < kWideBlock + 8; ++k)
            b.cx[k] = b.cy[k] = b.cz[k] = 0.0f;

        for (int j = 0; j < n; j += 8)
        {
            const __m256 cx = _mm256_load_ps(b.cx + j), cy = _mm256_load_ps(b.cy + j), cz = _mm256_load_ps(b.cz + j);
            const __m256 dx = _mm256_sub_ps(cx, _mm256_loadu_ps(b.cx + j + 1));
            const __m256 dy = _mm256_sub_ps(cy, _mm256_loadu_ps(b.cy + j + 1));
            const __m256 dz = _mm256_sub_ps(cz, _mm256_loadu_ps(b.cz + j + 1));
            const __m256 crossX = _mm256_sub_ps(_mm256_mul_ps(cy, dz), _mm256_mul_ps(cz, dy));
            const __m256 crossY = _mm256_sub_ps(_mm256_mul_ps(cz, dx), _mm256_mul_ps(cx, dz));
            const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(blockStart + j), lanes);
            const __m256 isLast = _mm256_castsi256_ps(_mm256_cmpeq_epi32(index, last));
            const __m256 t = _mm256_or_ps(_mm256_andnot_ps(isLast, _mm256_mul_ps(_mm256_cvtepi32_ps(index), steps)),
                                          _mm256_and_ps(isLast, one));
            _mm256_store_ps(b.t + j, t);
            const __m256 oneMinusT = _mm256_sub_ps(one, t);
            const __m256 halfWidth =
                _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(oneMinusT, startWidth), _mm256_mul_ps(t, endWidth)), half);
            const __m256 length =
                _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(crossX, crossX), _mm256_mul_ps(crossY, crossY)));
            // An ordered compare is false for NaN, as _mm_cmpeq_ps is, so a NaN length passes
            // through alike in both builders.
            const __m256 scale =
                _mm256_andnot_ps(_mm256_cmp_ps(length, zero, _CMP_EQ_OQ), _mm256_div_ps(halfWidth, length));
            _mm256_store_ps(b.sx + j, _mm256_mul_ps(crossX, scale));
            _mm256_store_ps(b.sy + j, _mm256_mul_ps(crossY, scale));
            if (!hasTable)
            {
                __m256i rgba = _mm256_setzero_si256();
                for (int channel = 0; channel < 4; ++channel)
                {
                    const __m256 blend = _mm256_add_ps(_mm256_mul_ps(oneMinusT, startChannel[channel]),
                                                       _mm256_mul_ps(t, endChannel[channel]));
                    const __m256i byte = _mm256_cvttps_epi32(_mm256_add_ps(half, _mm256_mul_ps(blend, byteScale)));
                    rgba = _mm256_or_si256(rgba, _mm256_slli_epi32(byte, 8 * channel));
                }
                _mm256_store_si256(reinterpret_cast<__m256i*>(b.color + j), rgba);
            }
        }
        // Stays scalar like its four-wide counterpart, with the terms in the same order, so that
        // the end of the strip matches too.
        if (m == n)
        {
            const int j = n - 1;
            const float px = j > 0 ? b.cx[j - 1] : previous[0], py = j > 0 ? b.cy[j - 1] : previous[1],
                        pz = j > 0 ? b.cz[j - 1] : previous[2];
            const float dx = px - b.cx[j], dy = py - b.cy[j], dz = pz - b.cz[j];
            const float crossX = b.cy[j] * dz - b.cz[j] * dy, crossY = b.cz[j] * dx - b.cx[j] * dz;
            const float halfWidth = ((1.0f - 1.0f) * parameters.startWidth + 1.0f * parameters.endWidth) * 0.5f;
            const float length = std::sqrt(crossX * crossX + crossY * crossY);
            const float scale = length == 0.0f ? 0.0f : halfWidth / length;
            b.sx[j] = crossX * scale;
            b.sy[j] = crossY * scale;
        }
        previous[0] = b.cx[n - 1];
        previous[1] = b.cy[n - 1];
        previous[2] = b.cz[n - 1];
        // Done point by point in both builders, because each point may need a different pair of
        // table entries.
        if (hasTable)
            for (int j = 0; j < n; ++j)
            {
                const uint32_t a = uint32_t(b.t[j] * 262143.0f);
                const uint32_t e = a >> 16;
                b.color[j] = Bits(LerpColor32(table[e], table[e + 1], int((a >> 8) & 255)));
            }

        int j = 0;
        for (; j + 8 <= n; j += 8)
        {
            const __m256 cx = _mm256_load_ps(b.cx + j), cy = _mm256_load_ps(b.cy + j), cz = _mm256_load_ps(b.cz + j);
            const __m256 sx = _mm256_load_ps(b.sx + j), sy = _mm256_load_ps(b.sy + j), t = _mm256_load_ps(b.t + j);
            const __m256 color = _mm256_load_ps(reinterpret_cast<const float*>(b.color + j));
            __m256 x0 = _mm256_sub_ps(cx, sx), y0 = _mm256_sub_ps(cy, sy), z0 = _mm256_sub_ps(cz, zero), c0 = color;
            __m256 x1 = _mm256_add_ps(cx, sx), y1 = _mm256_add_ps(cy, sy), z1 = _mm256_add_ps(cz, zero), c1 = color;
            // Works on points j to j + 3 in the low halves and j + 4 to j + 7 in the high halves,
            // which is the split StoreHalves expects.
            TransposeHalves(x0, y0, z0, c0);
            TransposeHalves(x1, y1, z1, c1);
            const __m256 uv0Low = _mm256_unpacklo_ps(t, one), uv0High = _mm256_unpackhi_ps(t, one);
            const __m256 uv1Low = _mm256_unpacklo_ps(t, zero), uv1High = _mm256_unpackhi_ps(t, zero);
            float* v = &out[2 * j].position.x;
            StoreHalves(v, 0, x0);
            StoreHalves(v, 4, _mm256_shuffle_ps(uv0Low, x1, _MM_SHUFFLE(1, 0, 1, 0)));
            StoreHalves(v, 8, _mm256_shuffle_ps(x1, uv1Low, _MM_SHUFFLE(1, 0, 3, 2)));
            StoreHalves(v, 12, y0);
            StoreHalves(v, 16, _mm256_shuffle_ps(uv0Low, y1, _MM_SHUFFLE(1, 0, 3, 2)));
            StoreHalves(v, 20, _mm256_shuffle_ps(y1, uv1Low, _MM_SHUFFLE(3, 2, 3, 2)));
            StoreHalves(v, 24, z0);
            StoreHalves(v, 28, _mm256_shuffle_ps(uv0High, z1, _MM_SHUFFLE(1, 0, 1, 0)));
            StoreHalves(v, 32, _mm256_shuffle_ps(z1, uv1High, _MM_SHUFFLE(1, 0, 3, 2)));
            StoreHalves(v, 36, c0);
            StoreHalves(v, 40, _mm256_shuffle_ps(uv0High, c1, _MM_SHUFFLE(1, 0, 3, 2)));
            StoreHalves(v, 44, _mm256_shuffle_ps(c1, uv1High, _MM_SHUFFLE(3, 2, 3, 2)));
        }
        // Up to seven points, and only in the final block, as 64 is a multiple of eight.
        for (; j < n; ++j)
        {
            StripVertex* v = out + 2 * j;
            StoreVertex(v[0], b.cx[j] - b.sx[j], b.cy[j] - b.sy[j], b.cz[j] - 0.0f, b.color[j], b.t[j], 1.0f);
            StoreVertex(v[1], b.cx[j] + b.sx[j], b.cy[j] + b.sy[j], b.cz[j] + 0.0f, b.color[j], b.t[j], 0.0f);
        }
        // Moves past this block's vertices, two to a point, so that the index into out restarts at
        // 0 with each block.
        out += 2 * n;
    }
    float lx[8], ly[8], lz[8], hx[8], hy[8], hz[8];
    _mm256_storeu_ps(lx, lowX);
    _mm256_storeu_ps(ly, lowY);
    _mm256_storeu_ps(lz, lowZ);
    _mm256_storeu_ps(hx, highX);
    _mm256_storeu_ps(hy, highY);
    _mm256_storeu_ps(hz, highZ);
    for (int lane = 0; lane < 8; ++lane)
    {
        low = _mm_min_ps(low, _mm_setr_ps(lx[lane], ly[lane], lz[lane], 0.0f));
        high = _mm_max_ps(high, _mm_setr_ps(hx[lane], hy[lane], hz[lane], 0.0f));
    }
    if (bounds != nullptr)
    {
        float l[4], h[4];
        _mm_storeu_ps(l, low);
        _mm_storeu_ps(h, high);
        *bounds = MinMaxAABB(Vector3f(l[0], l[1], l[2]), Vector3f(h[0], h[1], h[2]));
    }
}
} // namespace
#undef TOLVU_WIDE

// The entry point that chooses the builder at run time. Too few points or a null array leave the
// output and bounds untouched.
void BuildLineStrip(const StripBuildParameters& parameters, const Vector3f* points, int count)
{
    if (count < 2 || points == nullptr || parameters.outVertices == nullptr)
        return;
    // A function-local static, so the processor is asked once, on the first call that gets past
    // the check above, and the answer is kept for later calls.
    static const bool s_Wide = __builtin_cpu_supports("avx2");
    if (s_Wide)
        BuildLineStripWide(parameters, points, count);
    else
        BuildLineStripFourWide(parameters, points, count);
}
