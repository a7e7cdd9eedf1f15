/*
 * Does the matrix and pose arithmetic of the kit and gives its descriptors their defaults and
 * validity checks. Matrices multiply column vectors from the left, so in a product the right-hand
 * factor acts first. The pose functions build on the matrix ones and expect pure rotations, which
 * they do not check. The checks only answer yes or no and correct nothing: a shape's own check
 * ends in the common one, and an actor's check asks its body and each of its shapes.
 */
#include "Kits/Physics/NxPhysics.h"

#include <cmath>

void NxMat33::id()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void NxMat33::fromQuat(const NxQuat& q)
{
    // The quaternion must have unit length, as nothing here normalises it. A quarter turn about Z
    // (z = w = 0.7071) gives m[1][0] = 1 and m[0][1] = -1, which takes X to Y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - w * z);
    m[0][2] = 2 * (x * z + w * y);
    m[1][0] = 2 * (x * y + w * z);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - w * x);
    m[2][0] = 2 * (x * z - w * y);
    m[2][1] = 2 * (y * z + w * x);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

void NxMat33::toQuat(NxQuat& q) const
{
    // The largest of the trace and the three diagonal elements chooses the formula, so
    // the square root is never taken of a small number.
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation, comparing these four values amounts to finding the largest quaternion
    // component, which is at least 0.5. In each branch s is four times that component, so the
    // divisions are by 2 or more. The identity has trace 3, so s = 4 and w = 1.
    if (trace >= m[0][0] && trace >= m[1][1] && trace >= m[2][2])
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.setXYZW((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s);
    }
    else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2])
    {
        // A half turn about X has the diagonal 1, -1, -1 and trace -1, so it lands here: s = 4, x
        // = 1 and w = 0.
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q.setXYZW(0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s);
    }
    else if (m[1][1] >= m[2][2])
    {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q.setXYZW((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q.setXYZW((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s);
    }
}

NxVec3 NxMat33::operator*(const NxVec3& v) const
{
    return NxVec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

NxMat33 NxMat33::operator*(const NxMat33& b) const
{
    // Written to a separate matrix, since either operand may be the one the caller assigns the
    // result to.
    NxMat33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    return r;
}

NxMat33 NxMat33::transposed() const
{
    // For a pure rotation this is also the inverse, which inverseRT relies on.
    NxMat33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

bool NxMat33::isFinite() const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(m[i][j]))
                return false;
    return true;
}

NxMat34 NxMat34::operator*(const NxMat34& b) const
{
    NxMat34 r;
    r.M = M * b.M;
    // The inner offset is turned by the outer rotation before the outer offset is added. With a
    // quarter turn about Z and both offsets (1, 0, 0), the result is (0, 1, 0) + (1, 0, 0) = (1,
    // 1, 0).
    r.t = M * b.t + t;
    return r;
}

NxMat34 NxMat34::inverseRT() const
{
    NxMat34 r;
    r.M = M.transposed();
    // Uses the rotation already inverted in r, so M must be set first. For a quarter turn about Z
    // with offset (1, 0, 0) this gives (0, 1, 0), which the original pose takes back to the
    // origin.
    r.t = -(r.M * t);
    return r;
}

// --- Descriptors ------------------------------------------------------------------------

void NxMaterialDesc::setToDefault()
{
    dynamicFriction = staticFriction = 0.0f;
    restitution = 0.0f;
    dynamicFrictionV = staticFrictionV = 0.0f;
    dirOfAnisotropy.set(1, 0, 0);
    flags = 0;
    frictionCombineMode = restitutionCombineMode = NX_CM_AVERAGE;
}

bool NxMaterialDesc::isValid() const
{
    // NaN makes each of the number comparisons false and so is refused. Friction has no upper
    // bound, while restitution stops at 1.
    return dynamicFriction >= 0 && staticFriction >= 0 && restitution >= 0 && restitution <= 1 &&
           dynamicFrictionV >= 0 && staticFrictionV >= 0 && frictionCombineMode <= NX_CM_MAX &&
           restitutionCombineMode <= NX_CM_MAX;
}

void NxShapeDesc::setToDefault()
{
    localPose.id();
    shapeFlags = NX_SF_DEFAULT;
    group = 0;
    materialIndex = 0;
    ccdSkeleton = nullptr;
    density = 1.0f;
    mass = -1.0f;
    skinWidth = -1.0f;
    userData = nullptr;
    name = nullptr;
}

bool NxShapeDesc::isValid() const
{
    // Groups stay below 32 because scene queries select them with a 32-bit mask. A skin width of
    // exactly -1, the default, passes; any other negative value does not.
    return localPose.isFinite() && group < 32 && type < NX_SHAPE_COUNT && materialIndex != 0xFFFF &&
           (skinWidth == -1.0f || skinWidth >= 0.0f);
}

bool NxBoxShapeDesc::isValid() const
{
    // Zero half sizes pass, so a box descriptor fresh from its defaults is valid.
    return dimensions.isFinite() && dimensions.x >= 0 && dimensions.y >= 0 && dimensions.z >= 0 &&
           NxShapeDesc::isValid();
}

bool NxSphereShapeDesc::isValid() const
{
    return std::isfinite(radius) && radius > 0 && NxShapeDesc::isValid();
}

bool NxCapsuleShapeDesc::isValid() const
{
    // A height of zero is refused, although it would describe a sphere.
    return std::isfinite(radius) && radius > 0 && std::isfinite(height) && height > 0 && NxShapeDesc::isValid();
}

void NxBodyDesc::setToDefault()
{
    massLocalPose.id();
    massSpaceInertia.set(0, 0, 0);
    mass = 0;
    linearVelocity.set(0, 0, 0);
    angularVelocity.set(0, 0, 0);
    wakeUpCounter = 0.4f;
    linearDamping = 0.0f;
    angularDamping = 0.05f;
    maxAngularVelocity = -1.0f;
    CCDMotionThreshold = 0.0f;
    flags = NX_BF_VISUALIZATION | NX_BF_ENERGY_SLEEP_TEST;
    sleepLinearVelocity = -1.0f;
    sleepAngularVelocity = -1.0f;
    solverIterationCount = 4;
    sleepEnergyThreshold = -1.0f;
    sleepDamping = 0.0f;
    contactReportThreshold = NX_MAX_REAL;
}

bool NxBodyDesc::isValid() const
{
    if (!massLocalPose.isFinite() || !linearVelocity.isFinite() || !angularVelocity.isFinite())
        return false;
    // The negated comparison also catches NaN, which a plain mass < 0 would let through; the
    // inertia gets the same protection from isFinite.
    if (!(mass >= 0) || !std::isfinite(mass) || !massSpaceInertia.isFinite() || massSpaceInertia.x < 0 ||
        massSpaceInertia.y < 0 || massSpaceInertia.z < 0)
        return false;
    if (!(wakeUpCounter >= 0) || !(linearDamping >= 0) || !(angularDamping >= 0))
        return false;
    return solverIterationCount >= 1 && solverIterationCount <= 255;
}

void NxActorDesc::setToDefault()
{
    globalPose.id();
    body = nullptr;
    density = 0.0f;
    flags = 0;
    group = 0;
    // Drops the pointers only; the shape descriptors belong to whoever made them.
    shapes.clear();
    userData = nullptr;
    name = nullptr;
}

bool NxActorDesc::isValid() const
{
    if (!globalPose.isFinite() || density < 0)
        return false;
    // No body means a static actor, which is valid.
    if (body != nullptr && !body->isValid())
        return false;
    // An empty list passes, but a single null or invalid shape refuses the whole actor.
    for (const NxShapeDesc* shape : shapes)
        if (shape == nullptr || !shape->isValid())
            return false;
    return true;
}

void NxSceneDesc::setToDefault()
{
    gravity.set(0, 0, 0);
    flags = NX_SF_SIMULATE_SEPARATE_THREAD;
    maxTimestep = 1.0f / 60.0f;
    maxIter = 8;
    timeStepMethod = NX_TIMESTEP_FIXED;
    userContactReport = nullptr;
    userTriggerReport = nullptr;
}

bool NxSceneDesc::isValid() const
{
    // The report callbacks are not looked at, so they may stay null.
    return gravity.isFinite() && maxTimestep > 0 && maxIter >= 1;
}
