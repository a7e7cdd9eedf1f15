/*
 * Point queries and transforms for boxes stored as a center and half-extents. The queries treat
 * each axis separately. The transforms send the center through the whole transform but the extent
 * only through the absolute 3x3 part, so the result encloses the turned box and can be larger than
 * it.
 */
#include "Runtime/Math/AABB.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cmath>

bool AABB::IsInside(const Vector3f& p) const
{
    // Points exactly on a face count as inside.
    for (int i = 0; i < 3; ++i)
        if (p[i] < m_Center[i] - m_Extent[i] || p[i] > m_Center[i] + m_Extent[i])
            return false;
    return true;
}

float AABB::SqrDistance(const Vector3f& p) const
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Only the overshoot past a face counts. With center 0 and extents 1, the point (3, -2,
        // 0.5) overshoots by 2, 1 and 0, giving 4 + 1 = 5.
        float d = p[i] - m_Center[i];
        if (d < -m_Extent[i])
        {
            float delta = d + m_Extent[i];
            sum += delta * delta;
        }
        else if (d > m_Extent[i])
        {
            float delta = d - m_Extent[i];
            sum += delta * delta;
        }
    }
    return sum;
}

void AABB::ClosestPoint(const Vector3f& p, Vector3f* outPoint, float* outSqrDistance) const
{
    // The offset is clamped per axis while the squared overshoot is summed. A sum of 0 returns p
    // itself, which avoids rounding from subtracting and re-adding the center.
    Vector3f d = p - m_Center;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] < -m_Extent[i])
        {
            float delta = d[i] + m_Extent[i];
            sum += delta * delta;
            d[i] = -m_Extent[i];
        }
        else if (d[i] > m_Extent[i])
        {
            float delta = d[i] - m_Extent[i];
            sum += delta * delta;
            d[i] = m_Extent[i];
        }
    }
    *outPoint = sum != 0.0f ? m_Center + d : p;
    *outSqrDistance = sum;
}

void AABB::Encapsulate(const Vector3f& p)
{
    // Growing one side moves both center and extent, so the work is done on min and max: -1..1
    // stretched to 3 becomes center 1, extent 2.
    MinMaxAABB box(*this);
    box.Encapsulate(p);
    *this = AABB(box);
}

namespace
{
// Row i of |M|·e for a column-major 3x3 part whose columns are `stride` floats apart.
Vector3f AbsTransformExtent(const float* m, int stride, const Vector3f& e)
{
    Vector3f out;
    // Absolute values pick the farthest corner on each axis. Unit extents turned 45 degrees about
    // z give about 0.707 + 0.707 = 1.414 in x.
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(m[i] * e.x) + std::fabs(m[stride + i] * e.y) + std::fabs(m[2 * stride + i] * e.z);
    return out;
}
}

void TransformAABBByMatrix4x4(const AABB& in, const Matrix4x4f& m, AABB& out)
{
    // Stride 4 steps over the fourth row, and the translation column is not read, so moving a box
    // never changes its size.
    Vector3f extent = AbsTransformExtent(m.m_Data, 4, in.m_Extent);
    out.m_Center = m.MultiplyPoint3(in.m_Center);
    out.m_Extent = extent;
}

void TransformAABBByMatrix3x3(const AABB& in, const Matrix3x3f& m, AABB& out)
{
    Vector3f extent = AbsTransformExtent(m.m_Data, 3, in.m_Extent);
    out.m_Center = m.MultiplyVector3(in.m_Center);
    out.m_Extent = extent;
}

void TransformAABBByRotationPosition(const AABB& in, const Quaternionf& rotation, const Vector3f& position, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    Vector3f extent = AbsTransformExtent(m.m_Data, 3, in.m_Extent);
    out.m_Center = m.MultiplyVector3(in.m_Center) + position;
    out.m_Extent = extent;
}

void InverseTransformAABBByRotationPosition(const AABB& in, const Quaternionf& rotation, const Vector3f& position,
                                            AABB& out)
{
    Matrix3x3f m;
    // The conjugate is the inverse only for a unit quaternion, so the rotation must be normalized.
    QuaternionToMatrix(Conjugate(rotation), m);
    Vector3f extent = AbsTransformExtent(m.m_Data, 3, in.m_Extent);
    // Undoes the forward transform in reverse order: position comes off first, then the rotation.
    out.m_Center = m.MultiplyVector3(in.m_Center - position);
    out.m_Extent = extent;
}
