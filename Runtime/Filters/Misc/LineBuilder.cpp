#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>

namespace
{
// c0 + floor(w x (c1 - c0) / 256) per channel; the arithmetic shift floors negatives.
inline uint8_t LerpByte(int c0, int c1, int w)
{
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
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&p.x))), _mm_load_ss(&p.z));
}

// The matrix's columns: the same sums in the same order as MultiplyPoint3, four lanes at once.
struct Columns
{
    __m128 c0, c1, c2, c3;
    explicit Columns(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(m.GetPtr())), c1(_mm_loadu_ps(m.GetPtr() + 4)), c2(_mm_loadu_ps(m.GetPtr() + 8)),
          c3(_mm_loadu_ps(m.GetPtr() + 12))
    {
    }
    __m128 Point(const Vector3f& p) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                                     _mm_mul_ps(c2, _mm_set1_ps(p.z))),
                          c3);
    }
};

// NormalizedToByte on four lanes: the clamp sends NaN to 0 as the scalar form does.
inline uint32_t PackNormalized(__m128 v)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(clamped, _mm_set1_ps(255.0f))));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
    return uint32_t(_mm_cvtsi128_si32(packed));
}

inline void StoreVertex(StripVertex& v, __m128 position, uint32_t color, float u, float w)
{
    // The fourth lane lands on the colour, which is written over it.
    _mm_storeu_ps(&v.position.x, position);
    std::memcpy(&v.color, &color, 4);
    v.uv = Vector2f(u, w);
}
} // namespace

void BuildLineStrip(const StripBuildParameters& parameters, const Vector3f* points, int count)
{
    if (count < 2 || points == nullptr || parameters.outVertices == nullptr)
        return;
    // Locals, not the parameters: the vertex stores could alias them, reloading every point.
    const Columns m(parameters.cameraMatrix);
    const float startWidth = parameters.startWidth, endWidth = parameters.endWidth;
    const bool swapColors = GetGraphicsCaps().swapColorBytes;
    const ColorRGBA start(parameters.startColor), end(parameters.endColor);
    const __m128 startColor = _mm_setr_ps(start.r, start.g, start.b, start.a);
    const __m128 endColor = _mm_setr_ps(end.r, end.g, end.b, end.a);
    const ColorRGBA32* table = parameters.colorTable;
    MinMaxAABB* bounds = parameters.outBounds;
    __m128 low = LoadPoint(points[0]), high = low;
    if (bounds != nullptr)
    {
        low = _mm_min_ps(LoadPoint(bounds->m_Min), low);
        high = _mm_max_ps(LoadPoint(bounds->m_Max), high);
    }
    StripVertex* out = parameters.outVertices;
    // A multiply, not a divide, per point; the last point is exactly 1.
    const float step = 1.0f / float(count - 1);

    // In blocks, each in three passes: the camera-space points and their screen-space cross
    // products; the side vectors' square roots and divides four at a time, where one at a time
    // they would be a long dependent chain per point; then the vertices.
    constexpr int kBlock = 64;
    __m128 centres[kBlock];
    alignas(16) float crossX[kBlock], crossY[kBlock], halfWidths[kBlock], ts[kBlock];
    __m128 next = m.Point(points[0]);
    __m128 d = _mm_sub_ps(next, m.Point(points[1]));
    for (int blockStart = 0; blockStart < count; blockStart += kBlock)
    {
        const int n = count - blockStart < kBlock ? count - blockStart : kBlock;
        for (int j = 0; j < n; ++j)
        {
            const int i = blockStart + j;
            const __m128 c = next;
            if (i < count - 1)
            {
                next = m.Point(points[i + 1]);
                d = _mm_sub_ps(c, next);
            }
            const float t = i < count - 1 ? float(i) * step : 1.0f;
            ts[j] = t;
            halfWidths[j] = ((1.0f - t) * startWidth + t * endWidth) * 0.5f;
            centres[j] = c;
            // The x and y of c x d.
            const __m128 cross =
                _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1)), _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 1, 0, 2))),
                           _mm_mul_ps(_mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 1, 0, 2)), _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 0, 2, 1))));
            crossX[j] = _mm_cvtss_f32(cross);
            crossY[j] = _mm_cvtss_f32(_mm_shuffle_ps(cross, cross, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        for (int j = n; j < ((n + 3) & ~3); ++j)
            crossX[j] = crossY[j] = halfWidths[j] = 0.0f;
        // The cross product made unit length on screen (zero when it is zero there), times the
        // half width: the direction across the line.
        for (int j = 0; j < n; j += 4)
        {
            const __m128 x = _mm_load_ps(crossX + j), y = _mm_load_ps(crossY + j);
            const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
            const __m128 k = _mm_andnot_ps(_mm_cmpeq_ps(length, _mm_setzero_ps()),
                                           _mm_div_ps(_mm_load_ps(halfWidths + j), length));
            _mm_store_ps(crossX + j, _mm_mul_ps(x, k));
            _mm_store_ps(crossY + j, _mm_mul_ps(y, k));
        }
        for (int j = 0; j < n; ++j)
        {
            const float t = ts[j];
            uint32_t color;
            if (table != nullptr)
            {
                const uint32_t a = uint32_t(t * 262143.0f);
                const uint32_t e = a >> 16;
                const ColorRGBA32 blended = LerpColor32(table[e], table[e + 1], int((a >> 8) & 255));
                std::memcpy(&color, &blended, 4);
            }
            else
                color = PackNormalized(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - t), startColor),
                                                  _mm_mul_ps(_mm_set1_ps(t), endColor)));
            if (swapColors)
                color = (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);

            const __m128 side = _mm_setr_ps(crossX[j], crossY[j], 0.0f, 0.0f);
            StoreVertex(out[0], _mm_sub_ps(centres[j], side), color, t, 1.0f);
            StoreVertex(out[1], _mm_add_ps(centres[j], side), color, t, 0.0f);
            out += 2;
            const __m128 p = LoadPoint(points[blockStart + j]);
            low = _mm_min_ps(low, p);
            high = _mm_max_ps(high, p);
        }
    }
    if (bounds != nullptr)
    {
        float a[4], b[4];
        _mm_storeu_ps(a, low);
        _mm_storeu_ps(b, high);
        *bounds = MinMaxAABB(Vector3f(a[0], a[1], a[2]), Vector3f(b[0], b[1], b[2]));
    }
}
