/*
 * Builds, combines and inverts 3x3 matrices, and converts between rotations and the vectors or
 * Euler angles that describe them. Elements go through Get(row, column), which hides the
 * column-major storage, except where a loop treats all nine alike. The setters return the matrix
 * itself so calls can be chained, while inversion and the look rotation report failure through a
 * bool and then leave their target unchanged.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>


Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f::Matrix3x3f(const Vector3f& c0, const Vector3f& c1, const Vector3f& c2)
{
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = c0[r];
        Get(r, 1) = c1[r];
        Get(r, 2) = c2[r];
    }
}

Matrix3x3f::Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
{
    Get(0, 0) = m00; Get(0, 1) = m01; Get(0, 2) = m02;
    Get(1, 0) = m10; Get(1, 1) = m11; Get(1, 2) = m12;
    Get(2, 0) = m20; Get(2, 1) = m21; Get(2, 2) = m22;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    // Indices 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

// For orthonormal a, b and c this is the inverse of the matrix that has them as columns.
Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int col = 0; col < 3; ++col)
    {
        Get(0, col) = a[col];
        Get(1, col) = b[col];
        Get(2, col) = c[col];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

// Rodrigues' formula; an axis that is not unit length gives a matrix that is no rotation. About z
// by a quarter turn, s = 1 and c = 0 make element (1, 0) 1 and (0, 1) -1, so x turns onto y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float s = std::sin(angle);
    float c = std::cos(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    // A separate result keeps both operands intact while they are read, so operator*= may pass its
    // own matrix on either side.
    Matrix3x3f out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& b)
{
    *this = *this * b;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& f : m_Data)
        f *= s;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Through the full 4x4 inverse so both agree on what counts as singular.
    Matrix4x4f m(*this);
    // Works in place on the padded copy, so a singular matrix returns false with this one
    // untouched.
    if (!InvertMatrix4x4_Full(m.m_Data, m.m_Data))
        return false;
    *this = Matrix3x3f(m);
    return true;
}

bool Matrix3x3f::InvertTranspose()
{
    if (!Invert())
        return false;
    Transpose();
    return true;
}

void FromToRotationToMatrix3x3(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    const Vector3f& f = from;
    double e = Dot(f, to);
    // Nearly parallel vectors have a cross product close to zero, which would spoil the division
    // for h further down.
    if (e > 0.999999)
    {
        out.SetIdentity();
        return;
    }
    if (e < -0.999999)
    {
        // Opposite vectors: a half turn about an axis perpendicular to f.
        Vector3f side = f.y * f.y + f.z * f.z < 1e-6f ? Cross(f, Vector3f::yAxis) : Cross(f, Vector3f::xAxis);
        // f, a and c are orthonormal, and the sum below keeps c while negating f and a, which is a
        // half turn about c. For f = (1, 0, 0), a is z and c is y, giving the diagonal -1, 1, -1.
        Vector3f a = Normalize(side);
        Vector3f c = Cross(a, f);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                out.Get(row, col) = c[row] * c[col] - f[row] * f[col] - a[row] * a[col];
        return;
    }
    Vector3f v = Cross(f, to);
    float ef = (float)e;
    // For unit vectors Dot(v, v) is 1 - e², so h equals 1 / (1 + e); perpendicular vectors give h
    // = 1. The two early returns keep the divisor away from zero.
    float h = (1.0f - ef) / Dot(v, v);
    float hvx = h * v.x, hvz = h * v.z;
    float hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    out.Get(0, 0) = ef + hvx * v.x;
    out.Get(0, 1) = hvxy - v.z;
    out.Get(0, 2) = hvxz + v.y;
    out.Get(1, 0) = hvxy + v.z;
    out.Get(1, 1) = ef + h * v.y * v.y;
    out.Get(1, 2) = hvyz - v.x;
    out.Get(2, 0) = hvxz - v.y;
    out.Get(2, 1) = hvyz + v.x;
    out.Get(2, 2) = ef + hvz * v.z;
}

bool LookRotationToMatrix3x3(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    float viewLength = Magnitude(view);
    if (viewLength < kSmallLength)
        return false;
    Vector3f z = view / viewLength;

    // Only the direction of up matters, as x is normalised below; an up that is zero or parallel
    // to view leaves no side vector and fails.
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (xLength < kSmallLength)
        return false;
    x /= xLength;

    Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) >= 1e-6f)
        return false;

    *out = Matrix3x3f(x, y, z);
    return true;
}

// Adds or removes a single turn, enough for the atan2 and asin results passed in: -π/2 becomes
// about 4.712. The 0.0001 margin lets tiny negatives stay and brings angles just under a full turn
// back to about zero, so rounding noise does not flip between the two ends.
static float WrapAngle(float angle)
{
    const float kTwoPi = 6.2831855f;
    if (angle < -0.0001f)
        return angle + kTwoPi;
    if (angle > 6.2830853f)
        return angle - kTwoPi;
    return angle;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    bool unique;
    // For Ry·Rx·Rz this element is -sin x. Between the limits cos x stays above about 0.044, and
    // as a common positive factor it cancels inside both atan2 calls.
    float m12 = m.Get(1, 2);
    if (m12 < 0.999f && m12 > -0.999f)
    {
        euler.x = std::asin(-m12);
        euler.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        euler.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        unique = true;
    }
    else if (m12 <= -0.999f)
    {
        // Looking straight up or down: only y + z (or y − z) is determined.
        euler.x = kPI * 0.5f;
        // With x at a quarter turn the first row starts with cos(y - z), sin(y - z), so putting z
        // at 0 gives the whole difference to y.
        euler.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0f;
        unique = false;
    }
    else
    {
        euler.x = -kPI * 0.5f;
        // Here the row starts with cos(y + z), -sin(y + z), hence the changed sign.
        euler.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0f;
        unique = false;
    }
    euler.x = WrapAngle(euler.x);
    euler.y = WrapAngle(euler.y);
    euler.z = WrapAngle(euler.z);
    return unique;
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon)
{
    // The negated test makes a NaN element count as different.
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}
