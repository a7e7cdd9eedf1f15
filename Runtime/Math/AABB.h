/*
 * Keeps axis-aligned boxes in two forms and converts between them. AABB, the form with
 * serialisation code, stores a centre and half sizes; MinMaxAABB stores two corners, so growing it
 * by a point is a plain min and max. The free functions at the end carry an AABB through a matrix,
 * or a rotation and position, into out.
 */
#pragma once
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;
class MinMaxAABB;

// Axis-aligned box as centre and half sizes (non-negative for a valid box).
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    // Assigns nothing itself, so fill both fields before reading them.
    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box);

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Bounds included.
    bool IsInside(const Vector3f& p) const;
    // 0 inside.
    float SqrDistance(const Vector3f& p) const;
    void ClosestPoint(const Vector3f& p, Vector3f* outPoint, float* outSqrDistance) const;
    void Encapsulate(const Vector3f& p);

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Keep these calls in the order the fields are declared, because AllowTransferOptimization
        // lets the memory layout stand for this sequence.
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool MightContainPPtr() { return false; }
    // The stored form is the memory layout, so arrays of it are copied in bulk.
    static constexpr bool AllowTransferOptimization() { return true; }
};

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() {}
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    // The corners must already hold a box or a first point, since p is compared with them.
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
};

// Defined down here because it needs the complete MinMaxAABB. An x range of 2 to 6 gives centre 4
// and extent 2; a min above its max gives a negative extent.
inline AABB::AABB(const MinMaxAABB& box)
    : m_Center((box.m_Min + box.m_Max) * 0.5f), m_Extent((box.m_Max - box.m_Min) * 0.5f)
{
}

// The box around a transformed box; out may be in.
void TransformAABBByMatrix4x4(const AABB& in, const Matrix4x4f& m, AABB& out);
void TransformAABBByMatrix3x3(const AABB& in, const Matrix3x3f& m, AABB& out);
void TransformAABBByRotationPosition(const AABB& in, const Quaternionf& rotation, const Vector3f& position, AABB& out);
void InverseTransformAABBByRotationPosition(const AABB& in, const Quaternionf& rotation, const Vector3f& position,
                                            AABB& out);
