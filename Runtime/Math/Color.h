#pragma once
#include <cstdint>

// Four bytes red, green, blue, alpha, in that order in memory.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}

    bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }
};

// A float channel in 0 .. 1 becomes the byte of 0.5 + value x 255; anything outside
// (NaN included) is clamped first.
inline uint8_t NormalizedToByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return static_cast<uint8_t>(static_cast<int>(0.5f + clamped * 255.0f));
}

// Four floats red, green, blue, alpha, nominally 0 .. 1.
struct ColorRGBA
{
    float r, g, b, a;

    ColorRGBA() = default;
    constexpr ColorRGBA(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
    explicit ColorRGBA(const ColorRGBA32& c) { SetFromColorRGBA32(c); }

    void SetFromColorRGBA32(const ColorRGBA32& c)
    {
        r = c.r / 255.0f;
        g = c.g / 255.0f;
        b = c.b / 255.0f;
        a = c.a / 255.0f;
    }
    ColorRGBA32 ToColorRGBA32() const
    {
        return ColorRGBA32(NormalizedToByte(r), NormalizedToByte(g), NormalizedToByte(b), NormalizedToByte(a));
    }

    bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBA& o) const { return !(*this == o); }
};

// t x b + (1 - t) x a per channel.
inline ColorRGBA Lerp(const ColorRGBA& a, const ColorRGBA& b, float t)
{
    const float s = 1.0f - t;
    return ColorRGBA(t * b.r + s * a.r, t * b.g + s * a.g, t * b.b + s * a.b, t * b.a + s * a.a);
}
