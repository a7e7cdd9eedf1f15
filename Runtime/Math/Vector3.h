/*
 * Defines the three-float vector and the small inline arithmetic on it, and declares the longer
 * routines for moving, rotating and orthonormalising. The operators work per component, while
 * lengths and comparisons by distance are built on Dot. Element access and bulk copying both
 * depend on x, y and z being adjacent with no padding, which the size assertion guards. Most
 * functions take their inputs by const reference and return a new value, but the OrthoNormalize
 * pair rewrites its arguments in place.
 */
#pragma once
#include "Runtime/Math/MathUtility.h"

#include <cmath>

// Three consecutive floats; the stored form and the managed Vector3 share this layout.
struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three floats from v, which must not be null. Being explicit, it stops a bare pointer
    // from turning into a vector unnoticed.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Indexes from the address of x, so i must be 0, 1 or 2; nothing checks it.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison: a NaN component makes a vector unequal even to itself, and 0 equals -0.
    // Use CompareApproximately where rounding is expected.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // The divisor is passed by value, so v /= v.x divides all three components by the original x.
    // There is no zero check.
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order x, y, z must match the member order, because the bulk copy of arrays relies on
        // the stored form and memory being the same.
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    static const char* GetTypeString() { return "Vector3f"; }
    // Its type-tree node is marked as a one-line record.
    static constexpr unsigned kTypeTreeNodeFlags = 0x2000;
    static constexpr bool MightContainPPtr() { return false; }
    // The stored form is the memory layout, so arrays of it are copied in bulk.
    static constexpr bool AllowTransferOptimization() { return true; }

    // Only declared here because the type is still incomplete inside its own body; the constexpr
    // definitions follow the struct.
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
};

// Constant-initialised, so other units' static initialisers may use them.
inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::infinityVec{kInfinity, kInfinity, kInfinity};

static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats");

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Cross(xAxis, yAxis) is zAxis, and swapping the arguments flips the sign. Parallel inputs give
// zero, so check for them before normalising the result.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// Has no length check: a zero vector divides 0 by 0 and gives NaN components. Use NormalizeSafe
// when the input may be that short.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
// v / |v|, or zero when |v| is below the small-length threshold.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    float m = Magnitude(v);
    // A NaN length fails this test too, so the fallback is returned for it.
    return m > kSmallLength ? v / m : fallback;
}
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    // When a comparison fails, the component comes from b, so a NaN in either input yields b's
    // value.
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 1e-5f)
{
    // Comparing squares avoids a root. The test is strict, so an epsilon of 0 rejects even
    // identical vectors.
    return SqrMagnitude(a - b) < epsilon * epsilon;
}

// a·(1 − t) + b·t per component; t is not clamped.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return Vector3f(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t);
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);

// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVector(const Vector3f& n);
// Both pointers are read and written, so they must be valid and refer to different vectors. u is
// handled first and only its length changes unless it is too short, when it becomes xAxis.
void OrthoNormalize(Vector3f* u, Vector3f* v);
void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w);

// Spherical interpolation of directions with linear interpolation of lengths.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
// The angle and the length are limited separately: the first limit is in radians, the second in
// units of length.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
