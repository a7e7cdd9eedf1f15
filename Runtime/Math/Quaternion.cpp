/*
 * Converts rotations between unit quaternions, matrices, Euler angles and direction pairs, and
 * interpolates between quaternions. Two private helpers do the matrix work for both matrix sizes,
 * told apart by the column stride. Euler extraction, from-to and look rotations go through a
 * temporary Matrix3x3f. Since q and −q are the same rotation, a trip through a matrix can return
 * the opposite sign.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cmath>

namespace
{
// Writes the rotation of q into a column-major matrix whose columns are `stride` floats apart.
inline void QuaternionToRotation(const Quaternionf& q, float* m, int stride)
{
    // Needs a unit q, since 1 − 2(y² + z²) is a rotation's diagonal only at length 1. A quarter
    // turn about z, (0, 0, 0.707, 0.707), gives zz = wz = 1, so column 0 is (0, 1, 0).
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    float* c0 = m;
    float* c1 = m + stride;
    float* c2 = m + stride * 2;
    c0[0] = 1.0f - (yy + zz);
    c0[1] = xy + wz;
    c0[2] = xz - wy;
    c1[0] = xy - wz;
    c1[1] = 1.0f - (xx + zz);
    c1[2] = yz + wx;
    c2[0] = xz + wy;
    c2[1] = yz - wx;
    c2[2] = 1.0f - (xx + yy);
}

// m(row, column) of a column-major matrix with columns `stride` floats apart.
struct RotationView
{
    const float* data;
    int stride;
    float operator()(int row, int column) const { return data[row + column * stride]; }
};

Quaternionf RotationToQuaternion(RotationView m)
{
    Quaternionf q;
    float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation trace + 1 is 4w², so s is 2w here and 1/(4w) below; the off-diagonal
        // differences are 4wx, 4wy and 4wz.
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m(2, 1) - m(1, 2)) * s;
        q.y = (m(0, 2) - m(2, 0)) * s;
        q.z = (m(1, 0) - m(0, 1)) * s;
    }
    else
    {
        // Start from the largest diagonal element for precision.
        static const int kNext[3] = {1, 2, 0};
        int i = m(1, 1) > m(0, 0) ? 1 : 0;
        if (m(2, 2) > m(i, i))
            i = 2;
        // Keeping i, j, k cyclic gives w its right sign. A half turn about y has diagonal (−1, 1,
        // −1): i = 1 and s = 2, so q.y = 1 and the rest are 0.
        int j = kNext[i];
        int k = kNext[j];
        float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m(k, j) - m(j, k)) * s;
        q[j] = (m(j, i) + m(i, j)) * s;
        q[k] = (m(k, i) + m(i, k)) * s;
    }
    return Normalize(q);
}
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    QuaternionToRotation(q, m.m_Data, 3);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    QuaternionToRotation(q, m.m_Data, 4);
    // The helper writes three floats per column; the others must be set here because a Matrix4x4f
    // may arrive uninitialised.
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[12] = m.m_Data[13] = m.m_Data[14] = 0.0f;
    m.m_Data[15] = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    q = RotationToQuaternion(RotationView{m.m_Data, 3});
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    q = RotationToQuaternion(RotationView{m.m_Data, 4});
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float sx = std::sin(euler.x * 0.5f), cx = std::cos(euler.x * 0.5f);
    float sy = std::sin(euler.y * 0.5f), cy = std::cos(euler.y * 0.5f);
    float sz = std::sin(euler.z * 0.5f), cz = std::cos(euler.z * 0.5f);
    Quaternionf qx(sx, 0.0f, 0.0f, cx);
    Quaternionf qy(0.0f, sy, 0.0f, cy);
    Quaternionf qz(0.0f, 0.0f, sz, cz);
    return (qy * qx) * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotationToMatrix3x3(from, to, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // So short a vector has no usable direction, and a zero length would divide by zero.
    if (fromLength < kSmallLength || toLength < kSmallLength)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* res)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix3x3(view, up, &m))
        return false;
    MatrixToQuaternion(m, *res);
    return true;
}

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // Negating b keeps its rotation but takes the shorter way round, so for unit inputs and t in
    // [0, 1] the sum stays well away from zero length.
    Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(a + (target - a) * t);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float cosine = Dot(a, b);
    Quaternionf target = b;
    if (cosine < 0.0f)
    {
        // Take the shorter arc.
        cosine = -cosine;
        target = -b;
    }
    // Near cosine 1 the sine divisor below tends to zero. The target is already flipped, so Lerp
    // does not flip it again.
    if (cosine >= 0.95f)
        return Lerp(a, target, t);

    float angle = std::acos(cosine);
    // sin(acos c) = sqrt(1 − c²), exact enough here since c < 0.95.
    float invSin = 1.0f / std::sqrt(1.0f - cosine * cosine);
    // The weights keep unit inputs at unit length without normalizing: at cosine 0 and t = 0.5
    // both are 0.707.
    float wa = std::sin((1.0f - t) * angle) * invSin;
    float wb = std::sin(t * angle) * invSin;
    return Quaternionf(a.x * wa + target.x * wb, a.y * wa + target.y * wb, a.z * wa + target.z * wb,
                       a.w * wa + target.w * wb);
}
