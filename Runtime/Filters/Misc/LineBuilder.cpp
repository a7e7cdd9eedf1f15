#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cmath>
#include <utility>

namespace
{
// The x and y of c x d made unit length in 2D (zero when both are zero), times h: the
// direction across the line on screen.
inline Vector2f SideVector(const Vector3f& c, const Vector3f& d, float h)
{
    const float x = c.y * d.z - c.z * d.y;
    const float y = c.z * d.x - c.x * d.z;
    const float length = std::sqrt(x * x + y * y);
    if (length == 0.0f)
        return Vector2f(0.0f, 0.0f);
    const float k = h / length;
    return Vector2f(x * k, y * k);
}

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

void BuildLineStrip(const StripBuildParameters& parameters, const Vector3f* points, int count)
{
    if (count < 2 || points == nullptr || parameters.outVertices == nullptr)
        return;
    const Matrix4x4f& m = parameters.cameraMatrix;
    const bool swapColors = GetGraphicsCaps().swapColorBytes;
    const ColorRGBA start(parameters.startColor), end(parameters.endColor);
    const ColorRGBA32* table = parameters.colorTable;
    MinMaxAABB* bounds = parameters.outBounds;
    StripVertex* out = parameters.outVertices;
    const float last = float(count - 1);

    Vector3f next = m.MultiplyPoint3(points[0]);
    Vector3f d = next - m.MultiplyPoint3(points[1]);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f c = next;
        if (i < count - 1)
        {
            next = m.MultiplyPoint3(points[i + 1]);
            d = c - next;
        }
        const float t = float(i) / last;
        const float h = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const Vector2f s = SideVector(c, d, h);

        ColorRGBA32 color;
        if (table != nullptr)
        {
            const uint32_t a = uint32_t(t * 262143.0f);
            const uint32_t k = a >> 16;
            color = LerpColor32(table[k], table[k + 1], int((a >> 8) & 255));
        }
        else
        {
            const float u = 1.0f - t;
            // As ConvertColorToRGBA32, inlined: this runs once per point.
            color = ColorRGBA32(NormalizedToByte(u * start.r + t * end.r), NormalizedToByte(u * start.g + t * end.g),
                                NormalizedToByte(u * start.b + t * end.b), NormalizedToByte(u * start.a + t * end.a));
        }
        if (swapColors)
            std::swap(color.r, color.b);

        out[0].position = Vector3f(c.x - s.x, c.y - s.y, c.z);
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = Vector3f(c.x + s.x, c.y + s.y, c.z);
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;
        if (bounds != nullptr)
            bounds->Encapsulate(points[i]);
    }
    if (bounds != nullptr)
        bounds->Encapsulate(points[count - 1]);
}
