// Internal calls of the managed math value types. Each body is a thin adapter over the
// engine's math: structures arrive as pointers to the managed caller's copies (their layouts
// are the native types') and structure results are returned by value.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdint>

namespace
{
// Interpolation parameters are clamped to [0, 1]; a NaN passes through.
float ClampParameter(float t)
{
    // Both comparisons are false for a NaN, which therefore reaches the last return. Otherwise
    // -0.2 gives 0, 1.7 gives 1 and 0.3 stays.
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

// In single precision, as the player's scripts have always seen it.
float DegreesToRadians(float degrees)
{
    // Divides first, then doubles, then multiplies by pi: 90 becomes 0.25, then 0.5, then pi / 2.
    // Folding this into one factor could round differently in the last bit and change what scripts
    // get.
    float turns = degrees / 360.0f;
    return (turns + turns) * kPI;
}

// An axis shorter than 1e-6 gives the identity rather than NaNs.
Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float angle)
{
    // The squares are added in the order y, x, z, as in Quaternion_LookRotation. Float sums depend
    // on their order, so a tidier one could change the last bit.
    float length = std::sqrt(axis.y * axis.y + axis.x * axis.x + axis.z * axis.z);
    // Written as a negated "greater than" so that a NaN length is caught as well; "length <=
    // 1e-6f" would be false for it and let it through.
    if (!(length > 1e-6f))
        return Quaternionf::identity();
    float half = angle * 0.5f;
    // Dividing by the length normalises the axis in the same step. For axis (0, 2, 0) and angle pi
    // the length is 2, the half angle pi / 2 and s 0.5, which gives about (0, 1, 0, 0).
    float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// q is a unit quaternion; a rotation of (almost) no angle reports the x axis.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle)
{
    // w is the cosine of half the angle, so acos needs it within -1 .. 1; the caller normalises q
    // for that reason. A w of 0.7071 gives pi / 4 and so an angle of pi / 2.
    float halfAngle = std::acos(q.w);
    *angle = halfAngle + halfAngle;
    // At w = 1 the scale below would be 1 / 0. No axis can be recovered from such a rotation, so a
    // fixed one is reported, while the tiny angle already stored stays.
    if (std::fabs(*angle) < 1e-6f)
    {
        *axis = Vector3f::xAxis;
        return;
    }
    // The root is the sine of half the angle, by which the axis was multiplied. With w = 0.5 it is
    // 0.866, so an x of 0.866 comes back as 1.
    float s = 1.0f / std::sqrt(1.0f - q.w * q.w);
    *axis = Vector3f(q.x * s, q.y * s, q.z * s);
}

// The smallest power of two not below v; 0 and everything above 2^31 give 0.
uint32_t NextPowerOfTwo(uint32_t v)
{
    // Taken off first so that an exact power maps to itself: 8 becomes 7 and ends as 8, where
    // without this step it would end as 16. For 0 the unsigned subtraction wraps to all ones, and
    // the final + 1 wraps back to 0.
    v -= 1;
    // Copies the highest set bit into every lower place; the shifts 1, 2, 4, 8 and 16 together
    // cover 32 bits. For an input of 5, v is now 100 in binary, then 110 and 111, and adding one
    // gives 8.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    // For an input above 2^31 all 32 bits are set at this point, so the sum wraps to 0.
    return v + 1;
}

Quaternionf Quaternion_Inverse(const Quaternionf* rotation)
{
    return QuaternionInverse(*rotation);
}

// t is held to 0 .. 1 before the engine's Slerp sees it, so the result does not run past either
// end. Quaternion_UnclampedSlerp is the same call without that limit.
Quaternionf Quaternion_Slerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Slerp(*from, *to, ClampParameter(t));
}

// A t of 1.5 reaches the engine as 1.5 here, where Quaternion_Slerp would make it 1.
Quaternionf Quaternion_UnclampedSlerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Slerp(*from, *to, t);
}

Quaternionf Quaternion_Lerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    // Clamped like Quaternion_Slerp; there is no unclamped partner for this one.
    return Lerp(*from, *to, ClampParameter(t));
}

Quaternionf Quaternion_FromToRotation(const Vector3f* fromDirection, const Vector3f* toDirection)
{
    return FromToQuaternionSafe(*fromDirection, *toDirection);
}

Quaternionf Quaternion_LookRotation(const Vector3f* forward, const Vector3f* upwards)
{
    // Starts as the identity because the last return hands it back when forward has no usable
    // length. That counts on a failed LookRotationToQuaternion leaving it alone.
    Quaternionf result = Quaternionf::identity();
    // The usual way out. A forward and an up vector on one line, such as both (0, 1, 0), span no
    // plane to build a frame from, and the fallback below needs forward alone.
    if (LookRotationToQuaternion(*forward, *upwards, &result))
        return result;
    // No frame from the up vector: turn z onto forward, leaving the roll uncontrolled.
    float length = std::sqrt(forward->y * forward->y + forward->x * forward->x + forward->z * forward->z);
    // Guards the division below; a forward too short for it falls through to the message.
    if (length > kSmallLength)
    {
        Matrix3x3f m;
        // Both directions go in with unit length: (0, 3, 4) has length 5 and becomes (0, 0.6,
        // 0.8). The rotation is made as a matrix and then turned into the quaternion to return.
        FromToRotationToMatrix3x3(Vector3f::zAxis, *forward / length, m);
        MatrixToQuaternion(m, result);
        return result;
    }
    // An ordinary log line and not an error or an exception; the caller still receives a valid
    // rotation.
    LogString("Look rotation viewing vector is zero");
    return result;
}

Quaternionf Quaternion_AngleAxis(float angle, const Vector3f* axis)
{
    // The degree version: 180 is turned into pi before the shared helper sees it.
    // Quaternion_AxisAngle takes radians already and has its arguments the other way round, so the
    // two are easy to mix up.
    return AxisAngleToQuaternionSafe(*axis, DegreesToRadians(angle));
}

Quaternionf Quaternion_AxisAngle(const Vector3f* axis, float angle)
{
    return AxisAngleToQuaternionSafe(*axis, angle);
}

Quaternionf Quaternion_FromEulerRad(const Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

Vector3f Quaternion_ToEulerRad(const Quaternionf* rotation)
{
    // A script can fill a quaternion with any four numbers, so it is brought to unit length before
    // the angles are taken. The caller's copy is not changed.
    return QuaternionToEuler(NormalizeSafe(*rotation));
}

void Quaternion_ToAxisAngleRad(const Quaternionf* q, Vector3f* axis, float* angle)
{
    // Normalised first because QuaternionToAxisAngle takes an acos of w. The angle comes out in
    // radians.
    QuaternionToAxisAngle(NormalizeSafe(*q), axis, angle);
}

Vector3f Vector3_Slerp(const Vector3f* from, const Vector3f* to, float t)
{
    // The vector overload of Slerp, with t limited in the same way as for quaternions.
    return Slerp(*from, *to, ClampParameter(t));
}

Vector3f Vector3_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                               float maxMagnitudeDelta)
{
    return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

// Both vectors are read and rewritten in place, which is why the pointers are not const and the
// managed declaration uses ref. The three-vector version does the same with binormal added.
void Vector3_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(normal, tangent);
}

void Vector3_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize(normal, tangent, binormal);
}

// The native inverse leaves its output alone for a singular matrix; scripts get zeros.
Matrix4x4f Matrix4x4_Inverse(const Matrix4x4f* m)
{
    Matrix4x4f result = *m;
    // Inverts in place on a copy, so the caller's matrix is left as it was. Since a failure leaves
    // the array alone, returning without SetZero would hand back the input as if it were its
    // inverse.
    if (!InvertMatrix4x4_Full(result.m_Data, result.m_Data))
        result.SetZero();
    return result;
}

bool Matrix4x4_Invert(const Matrix4x4f* inMatrix, Matrix4x4f* dest)
{
    // Writes straight into dest and reports success, so a script can tell a singular matrix from
    // the result. Matrix4x4_Inverse signals the same case through its zeros alone.
    if (InvertMatrix4x4_Full(inMatrix->m_Data, dest->m_Data))
        return true;
    // dest is an out parameter on the managed side, so it gets a defined value on this path too.
    dest->SetZero();
    return false;
}

Matrix4x4f Matrix4x4_Transpose(const Matrix4x4f* m)
{
    // Transpose works in place, so it is given a copy and the caller's matrix stays as it was.
    Matrix4x4f result = *m;
    result.Transpose();
    return result;
}

bool Matrix4x4_IsIdentity(const Matrix4x4f* self)
{
    // The argument is a tolerance, so a product that misses the identity by rounding can still
    // count as one.
    return self->IsIdentity(1e-5f);
}

Matrix4x4f Matrix4x4_TRS(const Vector3f* pos, const Quaternionf* q, const Vector3f* s)
{
    Matrix4x4f result;
    result.SetTRS(*pos, *q, *s);
    return result;
}

Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return result;
}

Matrix4x4f Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fov, aspect, zNear, zFar);
    return result;
}

bool Bounds_Contains(const AABB* m, const Vector3f* point)
{
    return m->IsInside(*point);
}

float Bounds_SqrDistance(const AABB* m, const Vector3f* point)
{
    return m->SqrDistance(*point);
}

// distance is written only on a hit.
bool Bounds_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
{
    // On false the managed out value has not been set by this call, so it means something only
    // together with a true result.
    return IntersectRayAABB(*ray, *bounds, distance);
}

int Mathf_ClosestPowerOfTwo(int value)
{
    // Unsigned from here on, because the subtractions and the shift below rely on defined
    // wrapping.
    uint32_t v = static_cast<uint32_t>(value);
    uint32_t next = NextPowerOfTwo(v);
    // below and next enclose v, and the nearer one wins. 5 lies between 4 and 8 with distances 1
    // and 3 and gives 4; 6 is 2 from both and gives 8. For 8 next is already 8, its distance is 0
    // and 8 is returned.
    uint32_t below = next >> 1;
    // A tie goes to the larger power.
    return static_cast<int>((v - below) < (next - v) ? below : next);
}

bool Mathf_IsPowerOfTwo(int value)
{
    uint32_t v = static_cast<uint32_t>(value);
    // v & (v - 1) clears the lowest set bit, so nothing is left when there was at most one: 8 & 7
    // is 0, but 6 & 5 is 4. Zero answers true as well.
    return (v & (v - 1)) == 0;
}

int Mathf_NextPowerOfTwo(int value)
{
    // 100 gives 128. A negative value becomes a large unsigned one: -5 lies above 2^31 and gives
    // 0.
    return static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(value)));
}

// The raw noise, roughly -1 .. 1, moved to about 0 .. 1 (not clamped).
float Mathf_PerlinNoise(float x, float y)
{
    // A raw value of -0.69 lands on 0, one of 0.793 on 1, and 0 on about 0.465. Raw values beyond
    // those two end slightly outside 0 .. 1.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

// Rows belong to the TOLVU_BINDING_TYPE row above them. That is how INTERNAL_CALL_Slerp can stand
// under both Quaternion and Vector3, and INTERNAL_CALL_Inverse under both Quaternion and
// Matrix4x4; a row moved past a type row would change its class. Names and argument orders follow
// the managed declarations, with ref and out arriving as pointers.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Quaternion", "public partial struct Quaternion"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Inverse",
                        "private static extern Quaternion INTERNAL_CALL_Inverse(ref Quaternion rotation)",
                        Quaternion_Inverse),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Slerp",
                        "private static extern Quaternion INTERNAL_CALL_Slerp(ref Quaternion from, ref Quaternion to, float t)",
                        Quaternion_Slerp),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_UnclampedSlerp",
                        "private static extern Quaternion INTERNAL_CALL_UnclampedSlerp(ref Quaternion from, ref Quaternion to, float t)",
                        Quaternion_UnclampedSlerp),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Lerp",
                        "private static extern Quaternion INTERNAL_CALL_Lerp(ref Quaternion from, ref Quaternion to, float t)",
                        Quaternion_Lerp),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_FromToRotation",
                        "private static extern Quaternion INTERNAL_CALL_FromToRotation(ref Vector3 fromDirection, ref Vector3 toDirection)",
                        Quaternion_FromToRotation),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_LookRotation",
                        "private static extern Quaternion INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards)",
                        Quaternion_LookRotation),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AngleAxis",
                        "private static extern Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis)",
                        Quaternion_AngleAxis),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AxisAngle",
                        "private static extern Quaternion INTERNAL_CALL_AxisAngle(ref Vector3 axis, float angle)",
                        Quaternion_AxisAngle),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_FromEulerRad",
                        "private static extern Quaternion INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler)",
                        Quaternion_FromEulerRad),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_ToEulerRad",
                        "private static extern Vector3 INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation)",
                        Quaternion_ToEulerRad),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_ToAxisAngleRad",
                        "private static extern void INTERNAL_CALL_Internal_ToAxisAngleRad(ref Quaternion q, out Vector3 axis, out float angle)",
                        Quaternion_ToAxisAngleRad),

    TOLVU_BINDING_TYPE("TolvuEngine.Vector3", "public partial struct Vector3"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Slerp",
                        "private static extern Vector3 INTERNAL_CALL_Slerp(ref Vector3 from, ref Vector3 to, float t)",
                        Vector3_Slerp),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_RotateTowards",
                        "private static extern Vector3 INTERNAL_CALL_RotateTowards(ref Vector3 current, ref Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)",
                        Vector3_RotateTowards),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_OrthoNormalize2",
                        "private static extern void INTERNAL_CALL_Internal_OrthoNormalize2(ref Vector3 a, ref Vector3 b)",
                        Vector3_OrthoNormalize2),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_OrthoNormalize3",
                        "private static extern void INTERNAL_CALL_Internal_OrthoNormalize3(ref Vector3 a, ref Vector3 b, ref Vector3 c)",
                        Vector3_OrthoNormalize3),

    TOLVU_BINDING_TYPE("TolvuEngine.Matrix4x4", "public partial struct Matrix4x4"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Inverse",
                        "private static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m)",
                        Matrix4x4_Inverse),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Invert",
                        "private static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 inMatrix, out Matrix4x4 dest)",
                        Matrix4x4_Invert),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Transpose",
                        "private static extern Matrix4x4 INTERNAL_CALL_Transpose(ref Matrix4x4 m)",
                        Matrix4x4_Transpose),
    TOLVU_INTERNAL_CALL("get_isIdentity", "public extern bool isIdentity", Matrix4x4_IsIdentity),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_TRS",
                        "private static extern Matrix4x4 INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s)",
                        Matrix4x4_TRS),
    TOLVU_INTERNAL_CALL("Ortho",
                        "public static extern Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)",
                        Matrix4x4_Ortho),
    TOLVU_INTERNAL_CALL("Perspective",
                        "public static extern Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar)",
                        Matrix4x4_Perspective),

    TOLVU_BINDING_TYPE("TolvuEngine.Bounds", "public partial struct Bounds"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_Contains",
                        "private static extern bool INTERNAL_CALL_Internal_Contains(ref Bounds m, ref Vector3 point)",
                        Bounds_Contains),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_SqrDistance",
                        "private static extern float INTERNAL_CALL_Internal_SqrDistance(ref Bounds m, ref Vector3 point)",
                        Bounds_SqrDistance),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_IntersectRay",
                        "private static extern bool INTERNAL_CALL_Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance)",
                        Bounds_IntersectRay),

    TOLVU_BINDING_TYPE("TolvuEngine.Mathf", "public partial struct Mathf"),
    TOLVU_INTERNAL_CALL("ClosestPowerOfTwo", "public static extern int ClosestPowerOfTwo(int value)",
                        Mathf_ClosestPowerOfTwo),
    TOLVU_INTERNAL_CALL("IsPowerOfTwo", "public static extern bool IsPowerOfTwo(int value)", Mathf_IsPowerOfTwo),
    TOLVU_INTERNAL_CALL("NextPowerOfTwo", "public static extern int NextPowerOfTwo(int value)", Mathf_NextPowerOfTwo),
    TOLVU_INTERNAL_CALL("PerlinNoise", "public static extern float PerlinNoise(float x, float y)", Mathf_PerlinNoise),
};
}

// One table serves all five value types, so its name is that of the group and not of a managed
// class.
TOLVU_BINDING_TABLE(Math, kEntries)
