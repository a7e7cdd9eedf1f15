/*
 * Blends colour into the canvas's pixels, turns them into bytes and measures the distances that
 * shapes are drawn from. Blend takes straight colour and stores it multiplied by alpha; ToRGBA8
 * divides the alpha out again and leaves the canvas unchanged.
 */
#include "Tools/ArtMaker/Canvas.h"

#include <cmath>

// Does no bounds check: FillShaded and FillMask pass only pixels inside the image. Alpha 0.5 over
// alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
void Canvas::Blend(int x, int y, const Rgba& colour, float coverage)
{
    Pixel& p = m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
    const float a = colour.a * coverage;
    const float keep = 1.0f - a;
    p.r = colour.r * a + p.r * keep;
    p.g = colour.g * a + p.g * keep;
    p.b = colour.b * a + p.b * keep;
    p.a = a + p.a * keep;
}

std::vector<uint8_t> Canvas::ToRGBA8() const
{
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::vector<uint8_t> out;
    out.reserve(m_Pixels.size() * 4);
    for (const Pixel& p : m_Pixels)
    {
        // A fully clear pixel keeps no colour, so that it compares equal however it came about.
        const uint8_t alpha = byte(p.a);
        // Also keeps the divisions below away from a zero alpha.
        if (alpha == 0)
        {
            out.insert(out.end(), {0, 0, 0, 0});
            continue;
        }
        out.push_back(byte(p.r / p.a));
        out.push_back(byte(p.g / p.a));
        out.push_back(byte(p.b / p.a));
        out.push_back(alpha);
    }
    return out;
}

namespace Shape
{
float Circle(float x, float y, float cx, float cy, float radius)
{
    return std::hypot(x - cx, y - cy) - radius;
}

float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float radius)
{
    // Measures to a box shrunk by the radius, then takes the radius off, which rounds the corners;
    // the radius must not exceed either half size. With half sizes 30 and radius 8, a point 30
    // right of the centre has qx = 8 and a distance of 8 - 8 = 0.
    const float qx = std::fabs(x - cx) - (hw - radius);
    const float qy = std::fabs(y - cy) - (hh - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth)
{
    const float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
    // The clamp holds the nearest point between the ends, which makes them round. The ends must
    // differ, or this divides zero by zero.
    const float t = std::clamp((px * ex + py * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    return std::hypot(px - ex * t, py - ey * t) - halfWidth;
}

float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy)
{
    // The nearest edge gives the distance; the signs of the edge cross products say
    // whether the point is inside.
    const float ex[3] = {bx - ax, cx - bx, ax - cx}, ey[3] = {by - ay, cy - by, ay - cy};
    const float vx[3] = {x - ax, x - bx, x - cx}, vy[3] = {y - ay, y - by, y - cy};
    // The sign tells which way round the corners run; multiplying by it makes the inner side
    // positive for either order.
    const float winding = ex[0] * ey[2] - ey[0] * ex[2] > 0.0f ? 1.0f : -1.0f;
    float nearest = INFINITY, side = INFINITY;
    for (int i = 0; i < 3; ++i)
    {
        const float t = std::clamp((vx[i] * ex[i] + vy[i] * ey[i]) / (ex[i] * ex[i] + ey[i] * ey[i]), 0.0f, 1.0f);
        const float dx = vx[i] - ex[i] * t, dy = vy[i] - ey[i] * t;
        nearest = std::min(nearest, dx * dx + dy * dy);
        // The smallest value is positive only when the point is on the inner side of all three
        // edges.
        side = std::min(side, winding * (vx[i] * ey[i] - vy[i] * ex[i]));
    }
    return side > 0.0f ? -std::sqrt(nearest) : std::sqrt(nearest);
}
}
