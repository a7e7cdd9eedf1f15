#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Camera x along world z, camera y along world y, the segment 5 in front of the camera
// (camera space looks down -z) and centred on its axis.
Matrix4x4f SideView()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0; m.Get(0, 2) = 1; m.Get(0, 3) = -0.5f;
    m.Get(2, 0) = -1; m.Get(2, 2) = 0; m.Get(2, 3) = -5;
    return m;
}

MinMaxAABB Empty()
{
    const float inf = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

struct Strip
{
    std::vector<StripVertex> vertices;
    MinMaxAABB bounds = Empty();
    StripBuildParameters parameters;

    explicit Strip(const Matrix4x4f& camera) { parameters.cameraMatrix = camera; }

    void Build(const std::vector<Vector3f>& points)
    {
        vertices.assign(points.size() * 2, StripVertex{});
        parameters.outVertices = vertices.data();
        parameters.outBounds = &bounds;
        BuildLineStrip(parameters, points.data(), int(points.size()));
    }
};

void ExpectVertex(const StripVertex& v, Vector3f p, float u, float w)
{
    EXPECT_NEAR(v.position.x, p.x, 1e-6f);
    EXPECT_NEAR(v.position.y, p.y, 1e-6f);
    EXPECT_NEAR(v.position.z, p.z, 1e-6f);
    EXPECT_FLOAT_EQ(v.uv.x, u);
    EXPECT_FLOAT_EQ(v.uv.y, w);
}
} // namespace

TEST(LineBuilder, TwoPointsSeenFromTheSideGiveABandOfWidthOneAlongTheSegment)
{
    Strip strip(SideView());
    strip.Build({Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    // Camera-space centres (-0.5, 0, -5) and (0.5, 0, -5); across the line is camera y.
    ExpectVertex(strip.vertices[0], Vector3f(-0.5f, -0.5f, -5), 0, 1);
    ExpectVertex(strip.vertices[1], Vector3f(-0.5f, 0.5f, -5), 0, 0);
    ExpectVertex(strip.vertices[2], Vector3f(0.5f, -0.5f, -5), 1, 1);
    ExpectVertex(strip.vertices[3], Vector3f(0.5f, 0.5f, -5), 1, 0);
}

TEST(LineBuilder, WidthBlendsFromStartToEnd)
{
    Strip strip(SideView());
    strip.parameters.startWidth = 2;
    strip.parameters.endWidth = 4;
    strip.Build({Vector3f(0, 0, 0), Vector3f(0, 0, 0.5f), Vector3f(0, 0, 1)});
    const float widths[3] = {2, 3, 4};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(strip.vertices[2 * i + 1].position.y - strip.vertices[2 * i].position.y, widths[i], 1e-5f) << i;
}

TEST(LineBuilder, RedToBlueOverThreePointsIsHalfAndHalfInTheMiddle)
{
    Strip strip(SideView());
    strip.parameters.startColor = ColorRGBA32(255, 0, 0, 255);
    strip.parameters.endColor = ColorRGBA32(0, 0, 255, 255);
    strip.Build({Vector3f(0, 0, 0), Vector3f(0, 0, 0.5f), Vector3f(0, 0, 1)});
    const ColorRGBA32 expected[3] = {{255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(strip.vertices[2 * i].color, expected[i]) << i;
        EXPECT_EQ(strip.vertices[2 * i + 1].color, expected[i]) << i;
    }
}

TEST(LineBuilder, SwappedDeviceColoursExchangeRedAndBlue)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool before = caps.swapColorBytes;
    caps.swapColorBytes = true;
    Strip strip(SideView());
    strip.parameters.startColor = strip.parameters.endColor = ColorRGBA32(10, 20, 30, 40);
    strip.Build({Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    caps.swapColorBytes = before;
    EXPECT_EQ(strip.vertices[0].color, ColorRGBA32(30, 20, 10, 40));
}

TEST(LineBuilder, ColourTableBlendsItsFiveEntries)
{
    // Entry k at t = k / 4; a = t x 262143 gives k = a >> 16 and weight (a >> 8) & 255.
    const ColorRGBA32 table[5] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}};
    Strip strip(SideView());
    strip.parameters.colorTable = table;
    std::vector<Vector3f> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(Vector3f(0, 0, 0.25f * float(i)));
    strip.Build(points);
    // t = 0: a = 0, entry 0. t = 0.25: a = 65535 (truncated), k = 0, w = 255: 0 + floor(255 x 255 / 256) = 254.
    // t = 1: a = 262143, k = 3, w = 255: entry 3 to 4 almost all the way.
    EXPECT_EQ(strip.vertices[0].color, ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(strip.vertices[2].color, ColorRGBA32(254, 0, 0, 0));
    EXPECT_EQ(strip.vertices[8].color, ColorRGBA32(0, 0, 0, 254));
}

TEST(LineBuilder, ALineSeenEndOnHasZeroWidth)
{
    Matrix4x4f camera;
    camera.SetIdentity();
    camera.Get(2, 3) = -5;
    Strip strip(camera);
    strip.parameters.startWidth = strip.parameters.endWidth = 3;
    strip.Build({Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 2)});
    for (int i = 0; i < 6; i += 2)
    {
        EXPECT_EQ(strip.vertices[i].position.x, strip.vertices[i + 1].position.x) << i;
        EXPECT_EQ(strip.vertices[i].position.y, strip.vertices[i + 1].position.y) << i;
        EXPECT_EQ(strip.vertices[i].position.x, 0.0f);
        EXPECT_EQ(strip.vertices[i].position.y, 0.0f);
    }
}

TEST(LineBuilder, BoundsCoverTheCentreLineOnlyEvenForAWideLine)
{
    Strip strip(SideView());
    strip.parameters.startWidth = strip.parameters.endWidth = 10;
    strip.Build({Vector3f(1, 2, 3), Vector3f(-1, 0, 5), Vector3f(0, 4, 4)});
    // World points, not camera-space ones, and no width.
    EXPECT_EQ(strip.bounds.m_Min, Vector3f(-1, 0, 3));
    EXPECT_EQ(strip.bounds.m_Max, Vector3f(1, 4, 5));
}

// Long lines of any length: every vertex, the last point's (which takes the segment before
// it) included, and the bounds. A line along camera x at depth 5 has c x d = (0, 5, 0): the
// side is camera y, half the width of 2, and t = i / (n - 1).
TEST(LineBuilder, LongLinesOfAnyLengthGiveEveryPointItsVertices)
{
    Matrix4x4f camera;
    camera.SetIdentity();
    camera.Get(2, 3) = -5;
    for (int n : {2, 3, 4, 5, 63, 64, 65, 66, 128, 129, 131, 1000})
    {
        Strip strip(camera);
        strip.parameters.startWidth = strip.parameters.endWidth = 2;
        std::vector<Vector3f> points;
        for (int i = 0; i < n; ++i)
            points.push_back(Vector3f(float(i), 0, 0));
        strip.Build(points);
        for (int i = 0; i < n; ++i)
        {
            const float t = float(i) / float(n - 1);
            SCOPED_TRACE(testing::Message() << n << " points, point " << i);
            EXPECT_EQ(strip.vertices[size_t(2 * i)].position, Vector3f(float(i), -1, -5));
            EXPECT_EQ(strip.vertices[size_t(2 * i + 1)].position, Vector3f(float(i), 1, -5));
            EXPECT_NEAR(strip.vertices[size_t(2 * i)].uv.x, t, 1e-6f);
            EXPECT_EQ(strip.vertices[size_t(2 * i)].uv.y, 1.0f);
            EXPECT_EQ(strip.vertices[size_t(2 * i + 1)].uv.y, 0.0f);
            EXPECT_EQ(strip.vertices[size_t(2 * i + 1)].color, ColorRGBA32(255, 255, 255, 255));
        }
        EXPECT_EQ(strip.vertices[size_t(2 * n - 1)].uv.x, 1.0f) << n;
        EXPECT_EQ(strip.bounds.m_Min, Vector3f(0, 0, 0)) << n;
        EXPECT_EQ(strip.bounds.m_Max, Vector3f(float(n - 1), 0, 0)) << n;
    }
}

// Where the processor has AVX2 the strip is built eight points at a time; elsewhere four at a
// time. Every lane does the same sums, so both give the same bytes for any line: random lines
// of every length up to 150 and some longer, random widths (some zero), colours and tables.
TEST(LineBuilder, EightAndFourAtATimeGiveTheSameBytes)
{
    std::mt19937 random(20261218);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f), width(0.0f, 3.0f), entry(-1.0f, 1.0f);
    std::uniform_int_distribution<int> byte(0, 255);
    auto colour = [&] {
        const int r = byte(random), g = byte(random), b = byte(random), a = byte(random);
        return ColorRGBA32(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
    };
    std::vector<int> counts;
    for (int n = 2; n <= 150; ++n)
        counts.push_back(n);
    for (int n : {255, 256, 257, 1000, 1031})
        counts.push_back(n);
    for (int n : counts)
    {
        SCOPED_TRACE(testing::Message() << n << " points");
        Matrix4x4f camera;
        for (int i = 0; i < 16; ++i)
            camera.m_Data[i] = entry(random);
        std::vector<Vector3f> points;
        for (int i = 0; i < n; ++i)
            points.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        // Now and then two points in one place: a segment of zero length.
        if (n > 3)
            points[size_t(n / 2)] = points[size_t(n / 2 - 1)];
        ColorRGBA32 table[5];
        for (ColorRGBA32& c : table)
            c = colour();
        StripBuildParameters parameters;
        parameters.cameraMatrix = camera;
        parameters.startWidth = n % 7 == 0 ? 0.0f : width(random);
        parameters.endWidth = width(random);
        parameters.startColor = colour();
        parameters.endColor = colour();
        parameters.colorTable = n % 3 == 0 ? table : nullptr;
        std::vector<StripVertex> wide(size_t(2 * n)), four(size_t(2 * n));
        MinMaxAABB wideBounds = Empty(), fourBounds = Empty();
        parameters.outVertices = wide.data();
        parameters.outBounds = &wideBounds;
        BuildLineStrip(parameters, points.data(), n);
        parameters.outVertices = four.data();
        parameters.outBounds = &fourBounds;
        BuildLineStripFourWide(parameters, points.data(), n);
        EXPECT_EQ(std::memcmp(wide.data(), four.data(), wide.size() * sizeof(StripVertex)), 0);
        EXPECT_EQ(wideBounds.m_Min, fourBounds.m_Min);
        EXPECT_EQ(wideBounds.m_Max, fourBounds.m_Max);
    }
}
