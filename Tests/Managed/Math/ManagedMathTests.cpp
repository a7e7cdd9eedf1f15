// The managed math value types in the runtime as the player runs it: the C# case tables,
// the internal calls against the engine's math and the look-rotation message.
#include "ManagedMathSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
class CoreTable : public testing::TestWithParam<const char*>
{
};

TEST_P(CoreTable, EveryCaseHolds)
{
    ExpectTableHolds("CoreTables", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreTable, testing::Values("Mathf", "Vector3", "Quaternion"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

const Quaternionf kRotationA = Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
const Quaternionf kRotationB = Normalize(Quaternionf(-0.5f, 0.1f, 0.4f, 0.3f));
const Quaternionf kNearA = Normalize(Quaternionf(0.11f, 0.7f, -0.2f, 0.6f)); // dot above 0.95: the lerp branch
}

// Each internal call runs the engine's own routine: the managed results carry the same bits
// as the native functions called here directly.
TEST(ManagedMathNativeCalls, QuaternionCallsRunTheEngineRoutines)
{
    struct SlerpCase
    {
        Quaternionf a, b;
        float t;
    };
    const SlerpCase cases[] = {{kRotationA, kRotationB, 0.3f}, {kRotationA, kRotationB, 0.0f},
                               {kRotationA, -kRotationB, 0.8f}, {kRotationA, kNearA, 0.5f},
                               {kRotationB, kRotationA, 1.0f}};
    for (const SlerpCase& c : cases)
    {
        Quaternionf a = c.a, b = c.b;
        float t = c.t;
        Quaternionf managed = CallEngine<Quaternionf>("Quaternion", "Slerp", &a, &b, &t);
        EXPECT_TRUE(SameBits(managed, Slerp(c.a, c.b, c.t))) << "Slerp t=" << t << " " << Show(managed);
        managed = CallEngine<Quaternionf>("Quaternion", "UnclampedSlerp", &a, &b, &t);
        EXPECT_TRUE(SameBits(managed, Slerp(c.a, c.b, c.t))) << "UnclampedSlerp t=" << t;
        managed = CallEngine<Quaternionf>("Quaternion", "Lerp", &a, &b, &t);
        EXPECT_TRUE(SameBits(managed, Lerp(c.a, c.b, c.t))) << "Lerp t=" << t;
    }
    // Out of [0, 1] only the unclamped form extrapolates.
    Quaternionf a = kRotationA, b = kRotationB;
    float t = 1.5f;
    EXPECT_TRUE(SameBits(CallEngine<Quaternionf>("Quaternion", "UnclampedSlerp", &a, &b, &t), Slerp(a, b, 1.5f)));
    EXPECT_TRUE(SameBits(CallEngine<Quaternionf>("Quaternion", "Slerp", &a, &b, &t), Slerp(a, b, 1.0f)));

    EXPECT_TRUE(SameBits(CallEngine<Quaternionf>("Quaternion", "Inverse", &a), QuaternionInverse(a)));

    const Vector3f directions[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0.3f, -2, 5}, {4, 1, -1}}, {{0, 0, 1}, {0, 0, -3}},
                                      {{0, 0, 0}, {1, 0, 0}}};
    for (const auto& pair : directions)
    {
        Vector3f from = pair[0], to = pair[1];
        Quaternionf managed = CallEngine<Quaternionf>("Quaternion", "FromToRotation", &from, &to);
        EXPECT_TRUE(SameBits(managed, FromToQuaternionSafe(from, to))) << "FromToRotation " << Show(from) << Show(to);
    }

    const Vector3f views[][2] = {{{0, 0, 2}, {0, 1, 0}}, {{1, 2, 3}, {0, 1, 0}}, {{-4, 0.5f, 1}, {0.2f, 1, 0.1f}}};
    for (const auto& pair : views)
    {
        Vector3f forward = pair[0], up = pair[1];
        Quaternionf expected;
        ASSERT_TRUE(LookRotationToQuaternion(forward, up, &expected));
        EXPECT_TRUE(SameBits(CallEngine<Quaternionf>("Quaternion", "LookRotation", &forward, &up), expected))
            << "LookRotation " << Show(forward);
    }

    const Vector3f eulers[] = {{0, 1.57079637f, 0}, {0.3f, -1.2f, 2.5f}, {3, 0.1f, -0.4f}};
    for (Vector3f euler : eulers)
    {
        Quaternionf managed = CallEngine<Quaternionf>("Quaternion", "FromEulerRadians", &euler);
        EXPECT_TRUE(SameBits(managed, EulerToQuaternion(euler))) << "FromEulerRadians " << Show(euler);
        Quaternionf q = EulerToQuaternion(euler) * 3.0f; // not unit: the call normalises a copy
        Vector3f back = CallEngine<Vector3f>("Quaternion", "EulerRadiansOf", &q);
        EXPECT_TRUE(SameBits(back, QuaternionToEuler(NormalizeSafe(q)))) << "EulerRadiansOf " << Show(euler);
    }
}

TEST(ManagedMathNativeCalls, Vector3CallsRunTheEngineRoutines)
{
    const Vector3f pairs[][2] = {{{1, 0, 0}, {0, 2, 0}}, {{1, 2, 3}, {-3, 0.5f, 2}}, {{1, 0, 0}, {-2, 0, 0}},
                                 {{0, 0, 0}, {1, 1, 0}}, {{1, 1, 1}, {1.000001f, 1, 1}}};
    for (const auto& pair : pairs)
    {
        Vector3f from = pair[0], to = pair[1];
        for (float t : {0.0f, 0.25f, 1.0f})
        {
            EXPECT_TRUE(SameBits(CallEngine<Vector3f>("Vector3", "Slerp", &from, &to, &t), Slerp(from, to, t)))
                << "Slerp " << Show(from) << Show(to) << " t=" << t;
        }
        float over = 1.5f;
        EXPECT_TRUE(SameBits(CallEngine<Vector3f>("Vector3", "Slerp", &from, &to, &over), Slerp(from, to, 1.0f)));
        for (float radians : {0.1f, 10.0f})
        {
            float magnitude = 0.5f;
            EXPECT_TRUE(SameBits(CallEngine<Vector3f>("Vector3", "RotateTowards", &from, &to, &radians, &magnitude),
                                 RotateTowards(from, to, radians, magnitude)))
                << "RotateTowards " << Show(from) << Show(to);
        }
    }

    const Vector3f triples[][3] = {{{3, 0, 0}, {1, 1, 0}, {0, 2, 5}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                   {{0, 0, 2}, {0, 0, 7}, {1, 0, 0}}, {{1, 2, 3}, {-1, 0.5f, 4}, {2, 2, -1}}};
    for (const auto& triple : triples)
    {
        Vector3f n = triple[0], t = triple[1];
        Vector3f en = n, et = t;
        CallEngine<int>("Vector3", "OrthoNormalize", &n, &t);
        OrthoNormalize(&en, &et);
        EXPECT_TRUE(SameBits(n, en) && SameBits(t, et)) << "OrthoNormalize " << Show(triple[0]) << Show(triple[1]);
        Vector3f n3 = triple[0], t3 = triple[1], b3 = triple[2];
        Vector3f en3 = n3, et3 = t3, eb3 = b3;
        CallEngine<int>("Vector3", "OrthoNormalize", &n3, &t3, &b3);
        OrthoNormalize(&en3, &et3, &eb3);
        EXPECT_TRUE(SameBits(n3, en3) && SameBits(t3, et3) && SameBits(b3, eb3))
            << "OrthoNormalize3 " << Show(triple[0]) << Show(triple[1]) << Show(triple[2]);
    }
}

namespace
{
// Normalize as the managed arithmetic defines it: the squared length summed in double and
// stored as a float, its square root in double stored as a float, then each component over
// it in double, stored; the zero vector unless the length is above 1e-5 (a NaN is not).
Vector3f NormalizeByTheRule(const Vector3f& v)
{
    const float squared = float(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    const float length = float(std::sqrt(double(squared)));
    if (!(length > 1e-05f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(float(v.x / double(length)), float(v.y / double(length)), float(v.z / double(length)));
}

bool SameOrBothNaN(const Vector3f& a, const Vector3f& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::memcmp(&a[i], &b[i], sizeof(float)) == 0 || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}
}

TEST(ManagedMathNativeCalls, NormalizeCalledAndInlinedGivesTheRulesBitsForEveryKindOfVector)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float subnormal = std::numeric_limits<float>::denorm_min();
    std::vector<Vector3f> cases = {
        {0, 0, 0}, {-0.0f, 0, -0.0f}, {2, 0, 0}, {0, -3, 4}, {1, 2, 3}, {-1, -1, -1},
        {1e-5f, 0, 0}, {1.0000001e-5f, 0, 0}, {0.99999e-5f, 0, 0}, {6e-6f, 8e-6f, 0}, // about the threshold
        {1e-6f, 0, 0}, {subnormal, 0, 0}, {1e-39f, 1e-40f, 0},                       // below it
        {1, subnormal, -subnormal}, {1, 1e-40f, 0},                                  // subnormal quotients
        {2e38f, 2e38f, 0}, {3e38f, 0, 0}, {1.8e19f, 1.8e19f, 1.8e19f},               // overflow of the square
        {inf, 0, 0}, {-inf, 1, 1}, {nan, 0, 0}, {1, nan, 1}, {inf, nan, 0}};
    std::mt19937 rng(20261219);
    std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-150, 130);
    for (int i = 0; i < 20000; ++i)
    {
        // Mostly ordinary lengths, and components of unrelated magnitudes.
        const int e = i % 4 == 0 ? exponent(rng) : 0;
        Vector3f v(std::ldexp(mantissa(rng), e), std::ldexp(mantissa(rng), i % 8 == 1 ? exponent(rng) : e),
                   std::ldexp(mantissa(rng), e));
        cases.push_back(v);
    }

    for (const Vector3f& v : cases)
    {
        Vector3f argument = v;
        const Vector3f called = CallEngine<Vector3f>("Vector3", "Normalize", &argument);
        ASSERT_TRUE(SameOrBothNaN(called, NormalizeByTheRule(v))) << "Normalize " << Show(v);
    }

    MonoClass* loop = mono_class_from_name(MathTestImage(), "TolvuMathTests", "NormalizeLoop");
    ASSERT_NE(loop, nullptr);
    MonoClass* vector3 = mono_class_from_name(EngineImage(), "TolvuEngine", "Vector3");
    MonoArray* values = mono_array_new(mono_domain_get(), vector3, cases.size());
    Vector3f* elements = reinterpret_cast<Vector3f*>(mono_array_addr_with_size(values, int(sizeof(Vector3f)), 0));
    std::copy(cases.begin(), cases.end(), elements);
    void* args[] = {values};
    Invoke(mono_class_get_method_from_name(loop, "NormalizeEach", 1), nullptr, args);
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(SameOrBothNaN(elements[i], NormalizeByTheRule(cases[i]))) << "inlined Normalize " << Show(cases[i]);
}

TEST(ManagedMathNativeCalls, PerlinNoiseIsTheEngineNoiseRescaled)
{
    const float points[][2] = {{0, 0}, {0.5f, 0.5f}, {1.3f, 2.7f}, {-7.1f, 300.25f}, {1e6f, 3.5f}};
    for (const auto& p : points)
    {
        float x = p[0], y = p[1];
        float expected = (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
        EXPECT_TRUE(SameBits(CallEngine<float>("Mathf", "PerlinNoise", &x, &y), expected)) << x << ", " << y;
    }
}

// With a zero viewing vector the look rotation logs once per call as an ordinary message and
// answers the identity; an up vector along forward falls back to the turn of z onto forward.
TEST(ManagedMathNativeCalls, LookRotationWithZeroForwardLogsAndFallsBack)
{
    LogCapture capture;
    Vector3f zero(0, 0, 0), up(0, 1, 0);
    for (int call = 1; call <= 2; ++call)
    {
        Quaternionf q = CallEngine<Quaternionf>("Quaternion", "LookRotation", &zero, &up);
        EXPECT_TRUE(SameBits(q, Quaternionf(0, 0, 0, 1))) << Show(q);
        ASSERT_EQ(capture.Count(), size_t(call));
        EXPECT_EQ(capture.Entries().back().message, "Look rotation viewing vector is zero");
        EXPECT_EQ(capture.Entries().back().logType, kLogTypeLog);
    }
    capture.Clear();

    // (0, 3, 0) along (0, 1, 0): no frame, so z is turned onto +y; hand-derived, the half
    // turn about x by 90 degrees: (-sin 45, 0, 0, cos 45).
    Vector3f forward(0, 3, 0);
    Quaternionf q = CallEngine<Quaternionf>("Quaternion", "LookRotation", &forward, &up);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_NEAR(q.x, -0.70710678f, 1e-6f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-6f);
    Matrix3x3f m;
    FromToRotationToMatrix3x3(Vector3f::zAxis, Vector3f(0, 1, 0), m);
    Quaternionf expected;
    MatrixToQuaternion(m, expected);
    EXPECT_TRUE(SameBits(q, expected)) << Show(q);
}

// What scripts rely on these calls for, with values worked out by hand (half angles of
// rotations about one axis, lengths of the lerped magnitude), apart from the engine's code.
TEST(ManagedMathNativeCalls, ResultsScriptsRelyOnMatchValuesWorkedOutByHand)
{
    const float kHalf = 0.70710678f;          // sin 45 = cos 45
    const float kSin225 = 0.38268343f, kCos225 = 0.92387953f;
    const float kSin15 = 0.25881905f, kCos15 = 0.96592583f;
    const float kTolerance = 2e-6f;
    auto expectNear = [&](const float* actual, std::initializer_list<float> expected, const char* what) {
        size_t i = 0;
        for (float e : expected)
        {
            EXPECT_NEAR(actual[i], e, kTolerance) << what << " component " << i;
            ++i;
        }
    };

    struct QuaternionRow
    {
        const char* what;
        Quaternionf result;
        std::initializer_list<float> expected;
    };
    Quaternionf identity(0, 0, 0, 1), quarterY(0, kHalf, 0, kHalf), allHalves(0.5f, 0.5f, 0.5f, 0.5f);
    float half = 0.5f;
    Vector3f x(1, 0, 0), y(0, 1, 0), quarterYEuler(0, 1.57079633f, 0);
    Quaternionf thirtyX(kSin15, 0, 0, kCos15);
    const QuaternionRow quaternions[] = {
        // Half way from no turn to a quarter turn about y is an eighth turn about y.
        {"Slerp", CallEngine<Quaternionf>("Quaternion", "Slerp", &identity, &quarterY, &half), {0, kSin225, 0, kCos225}},
        // x onto y is a quarter turn about z.
        {"FromToRotation", CallEngine<Quaternionf>("Quaternion", "FromToRotation", &x, &y), {0, 0, kHalf, kHalf}},
        // Looking along x with y up: forward (z) turned a quarter about y.
        {"LookRotation", CallEngine<Quaternionf>("Quaternion", "LookRotation", &x, &y), {0, kHalf, 0, kHalf}},
        // A unit quaternion's inverse is its conjugate.
        {"Inverse", CallEngine<Quaternionf>("Quaternion", "Inverse", &allHalves), {-0.5f, -0.5f, -0.5f, 0.5f}},
        {"FromEulerRadians", CallEngine<Quaternionf>("Quaternion", "FromEulerRadians", &quarterYEuler),
         {0, kHalf, 0, kHalf}},
    };
    for (const QuaternionRow& row : quaternions)
        expectNear(&row.result.x, row.expected, row.what);

    // 30 degrees about x back to its angles: (pi / 6, 0, 0).
    const Vector3f euler = CallEngine<Vector3f>("Quaternion", "EulerRadiansOf", &thirtyX);
    expectNear(&euler.x, {0.52359878f, 0, 0}, "EulerRadiansOf");

    // Half way round from x (length 1) to 2y (length 2): 45 degrees, length 1.5.
    Vector3f from(1, 0, 0), to(0, 2, 0);
    const Vector3f slerped = CallEngine<Vector3f>("Vector3", "Slerp", &from, &to, &half);
    expectNear(&slerped.x, {1.5f * kHalf, 1.5f * kHalf, 0}, "Vector3.Slerp");
    // An eighth turn and half a unit of length towards 2y: the same point.
    float radians = 0.78539816f;
    const Vector3f turned = CallEngine<Vector3f>("Vector3", "RotateTowards", &from, &to, &radians, &half);
    expectNear(&turned.x, {1.5f * kHalf, 1.5f * kHalf, 0}, "RotateTowards");

    // (3, 0, 0), (1, 1, 0), (0, 2, 5) become the unit axes x, y and z.
    Vector3f n(3, 0, 0), t(1, 1, 0), b(0, 2, 5);
    CallEngine<int>("Vector3", "OrthoNormalize", &n, &t, &b);
    expectNear(&n.x, {1, 0, 0}, "OrthoNormalize normal");
    expectNear(&t.x, {0, 1, 0}, "OrthoNormalize tangent");
    expectNear(&b.x, {0, 0, 1}, "OrthoNormalize binormal");
}
