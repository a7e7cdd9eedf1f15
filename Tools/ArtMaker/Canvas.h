#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

// Straight-alpha colour, components 0..1.
struct Rgba
{
    float r = 0, g = 0, b = 0, a = 1;
};

// An RGBA image drawn from shapes given by their signed distance in pixels (negative
// inside). A pixel takes the shape's coverage at its centre over one pixel of distance, so
// every edge is anti-aliased the same way and the same calls always give the same pixels.
class Canvas
{
public:
    Canvas(int width, int height) : m_Width(width), m_Height(height), m_Pixels(size_t(width) * size_t(height)) {}

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    // Draws the shape over what is there; colourAt (x, y) gives its colour at each pixel.
    template<class Distance, class Colour>
    void FillShaded(Distance distance, Colour colourAt)
    {
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x)
            {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                const float coverage = std::clamp(0.5f - distance(px, py), 0.0f, 1.0f);
                if (coverage > 0.0f)
                    Blend(x, y, colourAt(px, py), coverage);
            }
    }

    template<class Distance>
    void Fill(Distance distance, Rgba colour)
    {
        FillShaded(distance, [colour](float, float) { return colour; });
    }

    // Draws colour through an 8-bit coverage mask placed with its top left at (left, top);
    // maskRow (row) answers the row's first byte, rows from the top.
    template<class MaskRow>
    void FillMask(int left, int top, int width, int rows, MaskRow maskRow, Rgba colour)
    {
        for (int row = 0; row < rows; ++row)
        {
            const int y = top + row;
            if (y < 0 || y >= m_Height)
                continue;
            const uint8_t* mask = maskRow(row);
            for (int column = 0; column < width; ++column)
            {
                const int x = left + column;
                if (x >= 0 && x < m_Width && mask[column] != 0)
                    Blend(x, y, colour, float(mask[column]) / 255.0f);
            }
        }
    }

    // 8-bit straight-alpha RGBA, rows from the top.
    std::vector<uint8_t> ToRGBA8() const;

private:
    // Premultiplied, so that "over" is one multiply-add per component.
    struct Pixel
    {
        float r = 0, g = 0, b = 0, a = 0;
    };

    void Blend(int x, int y, const Rgba& colour, float coverage);

    int m_Width, m_Height;
    std::vector<Pixel> m_Pixels;
};

// Signed distances in pixels, negative inside.
namespace Shape
{
float Circle(float x, float y, float cx, float cy, float radius);
// A box of half sizes (hw, hh) around (cx, cy) with corners rounded by radius.
float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float radius);
// A segment from a to b, thickened by halfWidth on each side with round ends.
float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
// A triangle through three points, in either winding.
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy);
}
