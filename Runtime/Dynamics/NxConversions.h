#pragma once
// Between the engine's math types and the physics kit's.
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline NxVec3 ToNx(const Vector3f& v) { return NxVec3(v.x, v.y, v.z); }
inline Vector3f ToVector3(const NxVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline NxQuat ToNx(const Quaternionf& q) { return NxQuat(q.x, q.y, q.z, q.w); }
inline Quaternionf ToQuaternion(const NxQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

// The upper-left 3x3 block as the rotation (rows of the kit matrix are the engine
// matrix's rows) and the translation column.
inline NxMat34 ToNxPose(const Matrix4x4f& m)
{
    NxMat34 pose;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pose.M.m[r][c] = m.Get(r, c);
    pose.t.set(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    return pose;
}

inline NxMat34 ToNxPose(const Vector3f& position, const Quaternionf& rotation)
{
    NxMat34 pose;
    pose.M.fromQuat(ToNx(rotation));
    pose.t = ToNx(position);
    return pose;
}

inline NxMat33 ToNxRotation(const Quaternionf& rotation)
{
    NxMat33 m;
    m.fromQuat(ToNx(rotation));
    return m;
}
