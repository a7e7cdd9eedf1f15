// Internal calls of Transform and LayerMask.
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"

#include <cmath>

namespace
{
// Struct values cross to managed code through a pointer: the C# side declares an out or ref
// parameter and the result is written into it. The get_ and set_ names of the position, rotation
// and scale pairs are pasted together by TRANSFORM_STRUCT_PROPERTY below, so renaming one of these
// functions breaks its table entry.
void Transform_INTERNAL_get_position(StrictObject<Transform> self, Vector3f* value)
{
    *value = self->GetPosition();
}

// The value arrives by ref, to spare a copy of the struct at the call; it is only read here and
// the caller's variable is left as it was.
void Transform_INTERNAL_set_position(StrictObject<Transform> self, Vector3f* value)
{
    self->SetPosition(*value);
}

void Transform_INTERNAL_get_localPosition(StrictObject<Transform> self, Vector3f* value)
{
    *value = self->GetLocalPosition();
}

void Transform_INTERNAL_set_localPosition(StrictObject<Transform> self, Vector3f* value)
{
    self->SetLocalPosition(*value);
}

void Transform_INTERNAL_get_localEulerAngles(StrictObject<Transform> self, Vector3f* value)
{
    *value = self->GetLocalEulerAngles();
}

void Transform_INTERNAL_set_localEulerAngles(StrictObject<Transform> self, Vector3f* value)
{
    self->SetLocalEulerAngles(*value);
}

void Transform_INTERNAL_get_rotation(StrictObject<Transform> self, Quaternionf* value)
{
    *value = self->GetRotation();
}

void Transform_INTERNAL_set_rotation(StrictObject<Transform> self, Quaternionf* value)
{
    self->SetRotation(*value);
}

void Transform_INTERNAL_get_localRotation(StrictObject<Transform> self, Quaternionf* value)
{
    *value = self->GetLocalRotation();
}

void Transform_INTERNAL_set_localRotation(StrictObject<Transform> self, Quaternionf* value)
{
    self->SetLocalRotation(*value);
}

void Transform_INTERNAL_get_localScale(StrictObject<Transform> self, Vector3f* value)
{
    *value = self->GetLocalScale();
}

void Transform_INTERNAL_set_localScale(StrictObject<Transform> self, Vector3f* value)
{
    self->SetLocalScale(*value);
}

// Has no setter, so it is registered by a single entry of its own: TRANSFORM_STRUCT_PROPERTY would
// ask for a matching set_ function. The same holds for the two matrix getters that follow.
void Transform_INTERNAL_get_lossyScale(StrictObject<Transform> self, Vector3f* value)
{
    *value = self->GetLossyScale();
}

void Transform_INTERNAL_get_localToWorldMatrix(StrictObject<Transform> self, Matrix4x4f* value)
{
    *value = self->GetLocalToWorldMatrix();
}

void Transform_INTERNAL_get_worldToLocalMatrix(StrictObject<Transform> self, Matrix4x4f* value)
{
    *value = self->GetWorldToLocalMatrix();
}

Transform* Transform_get_parent(StrictObject<Transform> self)
{
    return self->GetParent();
}

// A destroyed (or other-class) new parent makes the transform a root instead of raising.
void Transform_set_parent(StrictObject<Transform> self, LenientObject<Transform> parent)
{
    // A null native pointer goes straight on to SetParent, which is the same call DetachChildren
    // uses to make a root. kKeepWorldPose asks for the object to stay where it is in the world
    // while its parent changes.
    self->SetParent(parent.native, kKeepWorldPose);
}

Transform* Transform_get_root(StrictObject<Transform> self)
{
    // GetRoot gives a reference, so unlike the parent getter this one has no null result to pass
    // on.
    return &self->GetRoot();
}

// Serves two managed members, the childCount property and the GetChildCount method; a change here
// reaches both.
int Transform_get_childCount(StrictObject<Transform> self)
{
    return self->GetChildrenCount();
}

// The index is checked against the count at the time of the call. With three children, 0 to 2 are
// accepted, while -1 and 3 raise. The check has to come first because the native GetChild gives a
// reference and so has no way to report a missing child.
Transform* Transform_GetChild(StrictObject<Transform> self, int index)
{
    if (index < 0 || index >= self->GetChildrenCount())
    {
        // Raising does not replace the return: the function still has to leave by itself, before
        // the bad index reaches the native GetChild.
        RaiseTolvuException("Transform child out of bounds");
        return nullptr;
    }
    return &self->GetChild(index);
}

// The loop keeps asking for index 0 because the list shrinks as it runs. With children A, B and C,
// a rising index would take A, then find C at index 1 and leave B attached. It ends only because
// SetParent removes the child from this list, and each child keeps its world pose.
void Transform_DetachChildren(StrictObject<Transform> self)
{
    // Each step takes the first child out of the list.
    while (self->GetChildrenCount() > 0)
        self->GetChild(0).SetParent(nullptr, kKeepWorldPose);
}

// Both arguments are strict, unlike the parent in Transform_set_parent: there a missing parent has
// a meaning, here there would be nothing to compare with, and the body dereferences it without a
// check.
bool Transform_IsChildOf(StrictObject<Transform> self, StrictObject<Transform> parent)
{
    return self->IsChildOf(*parent);
}

Transform* Transform_Find(StrictObject<Transform> self, MonoString* name)
{
    // The converted string is a temporary that lives until the end of this statement, so the
    // pointer from c_str() is good for the length of the Find call and no longer.
    return self->Find(ManagedStringToStdString(name).c_str());
}

// The conversions give their result as a return value, not through an out pointer as the property
// getters do. The native signature must agree with the declaration text in the table entry.
Vector3f Transform_INTERNAL_CALL_TransformPoint(StrictObject<Transform> self, Vector3f* position)
{
    return self->TransformPoint(*position);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformPoint(StrictObject<Transform> self, Vector3f* position)
{
    return self->InverseTransformPoint(*position);
}

Vector3f Transform_INTERNAL_CALL_TransformDirection(StrictObject<Transform> self, Vector3f* direction)
{
    return self->TransformDirection(*direction);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformDirection(StrictObject<Transform> self, Vector3f* direction)
{
    return self->InverseTransformDirection(*direction);
}

// The angle is handed on unchanged, here and in RotateAroundLocal. Only
// Transform_INTERNAL_CALL_Rotate converts from degrees, so do not assume the same unit for the
// three calls.
void Transform_INTERNAL_CALL_RotateAround(StrictObject<Transform> self, Vector3f* axis, float angle)
{
    self->RotateAround(*axis, angle);
}

void Transform_INTERNAL_CALL_RotateAroundLocal(StrictObject<Transform> self, Vector3f* axis, float angle)
{
    self->RotateAroundLocal(*axis, angle);
}

// Rotate by Euler degrees in one call: the local rotation turned about its own axes (Self,
// relativeTo 1), else the world rotation turned about the world axes.
void Transform_INTERNAL_CALL_Rotate(StrictObject<Transform> self, Vector3f* eulerAngles, int relativeTo)
{
    const float kDegreesToRadians = 0.0174532924f; // as the managed Mathf.Deg2Rad
    // EulerToQuaternion is given radians, so the script's degrees are scaled first: 90 becomes
    // about 1.5708.
    Quaternionf q = EulerToQuaternion(*eulerAngles * kDegreesToRadians);
    if (relativeTo == 1)
    {
        // Multiplying on the right applies q before the existing rotation, which is what turns the
        // object about its own axes. Swapping the factors would turn it about the parent's axes.
        self->SetLocalRotation(self->GetLocalRotation() * q);
        return;
    }
    Quaternionf r = self->GetRotation();
    // The product reduces to q * r, since r and its inverse cancel for a unit quaternion: q ends
    // up on the left and so turns about the world axes. With r as identity the result is simply q.
    // Any relativeTo other than 1 arrives here.
    self->SetRotation(r * (QuaternionInverse(r) * q * r));
}

// Without a frame from the up vector, the forward axis is turned onto the target and the
// roll is left to the from-to rotation; looking at one's own position changes nothing.
void Transform_INTERNAL_CALL_LookAt(StrictObject<Transform> self, Vector3f* worldPosition, Vector3f* worldUp)
{
    // The offset is not normalized at this point; only the fallback below needs a unit vector and
    // divides by the length itself.
    Vector3f forward = *worldPosition - self->GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(forward, *worldUp, &rotation))
    {
        float length = std::sqrt(Dot(forward, forward));
        // This test has to stand before the division below. For a target at the transform's own
        // position the offset is (0, 0, 0) and its length 0, so the method leaves without touching
        // the rotation.
        if (length <= kSmallLength)
            return;
        Matrix3x3f m;
        // Takes the z axis as the object's forward. If an offset of (0, 5, 0) with up (0, 1, 0)
        // yields no frame, its length is 5, the direction becomes (0, 1, 0), and the rotation
        // carries z onto y.
        FromToRotationToMatrix3x3(Vector3f::zAxis, forward / length, m);
        MatrixToQuaternion(m, rotation);
    }
    // Both ways of finding the rotation meet here, and it is set as a world rotation because the
    // offset was measured between world positions.
    self->SetRotation(rotation);
}

// The cast to unsigned folds negative layers into the out-of-range case: -1 becomes 4294967295,
// well past the last entry, so one upper bound covers both ends.
MonoString* LayerMask_LayerToName(int layer)
{
    // Out of range reads as unnamed (the table has 32 entries).
    return NewManagedStringFromStdString(LayerToString(UInt32(layer)));
}

int LayerMask_NameToLayer(MonoString* name)
{
    return NameToLayer(ManagedStringToStdString(name));
}

// The pose accessors and conversions are short and never wait, so they skip the runtime's
// thread-state switch, which would cost about as much as the body.
#define TRANSFORM_STRUCT_PROPERTY(name, Type)                                                   \
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_get_" #name, "private extern void INTERNAL_get_" #name "(out " Type " value)", \
                            Transform_INTERNAL_get_##name),                                                     \
        TOLVU_RAW_INTERNAL_CALL("INTERNAL_set_" #name, "private extern void INTERNAL_set_" #name "(ref " Type " value)", \
                                Transform_INTERNAL_set_##name)

// A type entry opens a group, and the calls after it belong to that type until the next one, so an
// entry added at the end would land on LayerMask. The texts repeat the managed declarations and
// have to follow any change to a native signature. Use the raw form only for bodies that are short
// and never wait.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Transform", "public partial class Transform"),
    TRANSFORM_STRUCT_PROPERTY(position, "Vector3"),
    TRANSFORM_STRUCT_PROPERTY(localPosition, "Vector3"),
    TRANSFORM_STRUCT_PROPERTY(localEulerAngles, "Vector3"),
    TRANSFORM_STRUCT_PROPERTY(rotation, "Quaternion"),
    TRANSFORM_STRUCT_PROPERTY(localRotation, "Quaternion"),
    TRANSFORM_STRUCT_PROPERTY(localScale, "Vector3"),
    TOLVU_INTERNAL_CALL("get_parent", "public extern Transform parent", Transform_get_parent),
    TOLVU_INTERNAL_CALL("set_parent", "public extern Transform parent", Transform_set_parent),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_get_worldToLocalMatrix", "private extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value)",
                            Transform_INTERNAL_get_worldToLocalMatrix),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_get_localToWorldMatrix", "private extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value)",
                            Transform_INTERNAL_get_localToWorldMatrix),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_LookAt",
                        "private static extern void INTERNAL_CALL_LookAt(Transform self, ref Vector3 worldPosition, ref Vector3 worldUp)",
                        Transform_INTERNAL_CALL_LookAt),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_TransformDirection",
                            "private static extern Vector3 INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction)",
                            Transform_INTERNAL_CALL_TransformDirection),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_InverseTransformDirection",
                            "private static extern Vector3 INTERNAL_CALL_InverseTransformDirection(Transform self, ref Vector3 direction)",
                            Transform_INTERNAL_CALL_InverseTransformDirection),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_TransformPoint",
                            "private static extern Vector3 INTERNAL_CALL_TransformPoint(Transform self, ref Vector3 position)",
                            Transform_INTERNAL_CALL_TransformPoint),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_InverseTransformPoint",
                            "private static extern Vector3 INTERNAL_CALL_InverseTransformPoint(Transform self, ref Vector3 position)",
                            Transform_INTERNAL_CALL_InverseTransformPoint),
    TOLVU_INTERNAL_CALL("get_root", "public extern Transform root", Transform_get_root),
    TOLVU_INTERNAL_CALL("get_childCount", "public extern int childCount", Transform_get_childCount),
    TOLVU_INTERNAL_CALL("DetachChildren", "public extern void DetachChildren()", Transform_DetachChildren),
    TOLVU_INTERNAL_CALL("Find", "public extern Transform Find(string name)", Transform_Find),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_get_lossyScale", "private extern void INTERNAL_get_lossyScale(out Vector3 value)",
                            Transform_INTERNAL_get_lossyScale),
    TOLVU_INTERNAL_CALL("IsChildOf", "public extern bool IsChildOf(Transform parent)", Transform_IsChildOf),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_RotateAround",
                            "private static extern void INTERNAL_CALL_RotateAround(Transform self, ref Vector3 axis, float angle)",
                            Transform_INTERNAL_CALL_RotateAround),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_RotateAroundLocal",
                            "private static extern void INTERNAL_CALL_RotateAroundLocal(Transform self, ref Vector3 axis, float angle)",
                            Transform_INTERNAL_CALL_RotateAroundLocal),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Rotate",
                            "private static extern void INTERNAL_CALL_Rotate(Transform self, ref Vector3 eulerAngles, int relativeTo)",
                            Transform_INTERNAL_CALL_Rotate),
    TOLVU_INTERNAL_CALL("GetChild", "public extern Transform GetChild(int index)", Transform_GetChild),
    TOLVU_INTERNAL_CALL("GetChildCount", "public extern int GetChildCount()", Transform_get_childCount),

    TOLVU_BINDING_TYPE("TolvuEngine.LayerMask", "public partial struct LayerMask"),
    TOLVU_INTERNAL_CALL("LayerToName", "public static extern string LayerToName(int layer)", LayerMask_LayerToName),
    TOLVU_INTERNAL_CALL("NameToLayer", "public static extern int NameToLayer(string layerName)", LayerMask_NameToLayer),
};
}

// Stands outside the unnamed namespace. That namespace keeps kEntries private to this source file,
// which is why other binding files can use the same name for their own tables.
TOLVU_BINDING_TABLE(Transform, kEntries)
