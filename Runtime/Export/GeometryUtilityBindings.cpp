// Internal calls of GeometryUtility and Gizmos. The geometry calls hand the managed plane
// arrays (the engine's plane layout) straight to the plane extraction and the box test;
// the gizmo calls draw nothing in a player.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptInvocation.h"

#include <algorithm>

namespace
{
// Managed code reaches these functions through kEntries, which pairs each managed declaration with
// its native body. Plane extraction fills an array that the caller allocated and the box test
// reads such an array, so the two share managed memory but no native state. Both use the array
// elements as Plane objects without converting them, so the element stride has to be exactly 16
// bytes: four 4-byte floats. The gizmo setters keep nothing, and the getters answer with
// constants.
static_assert(sizeof(Plane) == 16, "a managed Plane is a normal and a distance");

// The managed side always passes a new array of six.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, Matrix4x4f* worldToClip)
{
    // A null array counts as length zero and leaves by the same exit as one of, say, five
    // elements. The extraction gets a bare pointer without a length, so this check is what bounds
    // its writes.
    if (GetManagedArrayLengthOrZero(planes) < 6)
    {
        // Raising comes back here like an ordinary call, so the return after it is what keeps the
        // extraction from running.
        RaiseNullReferenceException();
        return;
    }
    // The planes are written in place into the managed array; nothing is copied back afterwards.
    ExtractProjectionPlanes(*worldToClip, GetManagedArrayData<Plane>(planes));
}

// Every plane is checked, however many there are (the native test takes 32 at a time); none
// passes every box.
bool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, AABB* bounds)
{
    // Null and empty arrays both give zero here and are treated alike from now on.
    const int count = GetManagedArrayLengthOrZero(planes);
    // With no planes nothing can reject the box. Leaving here also means that the data pointer is
    // never taken from a null array.
    if (count == 0)
        return true;
    const Plane* data = GetManagedArrayData<Plane>(planes);
    // Up to 32 planes fit in one native test, whose answer is returned as it is.
    if (count <= 32)
        return IntersectAABBPlaneBounds(*bounds, data, count);
    // The box must pass every batch, so the first failing one settles the answer. For 70 planes
    // the batches start at 0, 32 and 64 and hold 32, 32 and 6 planes; without the minimum the last
    // would read past the end of the array.
    for (int start = 0; start < count; start += 32)
        if (!IntersectAABBPlaneBounds(*bounds, data + start, std::min(32, count - start)))
            return false;
    return true;
}

// The empty bodies are still listed in kEntries, so the managed declarations have something to
// bind to.
void Gizmos_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*) {}
void Gizmos_INTERNAL_CALL_DrawWireSphere(Vector3f*, float) {}
void Gizmos_INTERNAL_CALL_DrawSphere(Vector3f*, float) {}
void Gizmos_INTERNAL_CALL_DrawWireCube(Vector3f*, Vector3f*) {}
void Gizmos_INTERNAL_CALL_DrawCube(Vector3f*, Vector3f*) {}
// The icon name is not looked up, so this body reports no missing icon.
void Gizmos_INTERNAL_CALL_DrawIcon(Vector3f*, MonoString*) {}
// The texture and material are not unwrapped: null and destroyed ones pass too.
void Gizmos_INTERNAL_CALL_DrawGUITexture(RectT<float>*, MonoObject*, int, int, int, int, MonoObject*) {}
// The answer is white whatever was set before: a script that sets (1, 0, 0, 1) reads back (1, 1,
// 1, 1). The value must be written, because the managed side declares it as an out parameter and
// relies on it being filled.
void Gizmos_INTERNAL_get_color(ColorRGBA* value) { *value = ColorRGBA(1, 1, 1, 1); }
void Gizmos_INTERNAL_set_color(ColorRGBA*) {}
// Identity is written even after a script has set another matrix, so saving and restoring the
// matrix works but carries no information.
void Gizmos_INTERNAL_get_matrix(Matrix4x4f* value) { *value = Matrix4x4f::identity; }
void Gizmos_INTERNAL_set_matrix(Matrix4x4f*) {}
// The four floats are, in the order of the managed declaration, fov, maxRange, minRange and
// aspect: the far range comes before the near one.
void Gizmos_INTERNAL_CALL_DrawFrustum(Vector3f*, float, float, float, float) {}

// A type row names the managed class for the call rows after it, so a new call belongs below its
// own class's row. Each declaration must agree with its body in the order and kind of parameters:
// a ref or out structure arrives as a pointer, an array as MonoArray*.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.GeometryUtility", "public sealed partial class GeometryUtility"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_ExtractPlanes",
                        "private static extern void INTERNAL_CALL_Internal_ExtractPlanes(Plane[] planes, ref Matrix4x4 "
                        "worldToProjectionMatrix)",
                        GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_TestPlanesAABB",
                            "private static extern bool INTERNAL_CALL_TestPlanesAABB(Plane[] planes, ref Bounds bounds)",
                            GeometryUtility_INTERNAL_CALL_TestPlanesAABB),

    TOLVU_BINDING_TYPE("TolvuEngine.Gizmos", "public sealed partial class Gizmos"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawLine",
                        "private static extern void INTERNAL_CALL_DrawLine(ref Vector3 from, ref Vector3 to)",
                        Gizmos_INTERNAL_CALL_DrawLine),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawWireSphere",
                        "private static extern void INTERNAL_CALL_DrawWireSphere(ref Vector3 center, float radius)",
                        Gizmos_INTERNAL_CALL_DrawWireSphere),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawSphere",
                        "private static extern void INTERNAL_CALL_DrawSphere(ref Vector3 center, float radius)",
                        Gizmos_INTERNAL_CALL_DrawSphere),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawWireCube",
                        "private static extern void INTERNAL_CALL_DrawWireCube(ref Vector3 center, ref Vector3 size)",
                        Gizmos_INTERNAL_CALL_DrawWireCube),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawCube",
                        "private static extern void INTERNAL_CALL_DrawCube(ref Vector3 center, ref Vector3 size)",
                        Gizmos_INTERNAL_CALL_DrawCube),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawIcon",
                        "private static extern void INTERNAL_CALL_DrawIcon(ref Vector3 center, string name)",
                        Gizmos_INTERNAL_CALL_DrawIcon),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawGUITexture",
                        "private static extern void INTERNAL_CALL_DrawGUITexture(ref Rect screenRect, Texture texture, int "
                        "leftBorder, int rightBorder, int topBorder, int bottomBorder, Material mat)",
                        Gizmos_INTERNAL_CALL_DrawGUITexture),
    TOLVU_INTERNAL_CALL("INTERNAL_get_color", "private static extern void INTERNAL_get_color(out Color value)",
                        Gizmos_INTERNAL_get_color),
    TOLVU_INTERNAL_CALL("INTERNAL_set_color", "private static extern void INTERNAL_set_color(ref Color value)",
                        Gizmos_INTERNAL_set_color),
    TOLVU_INTERNAL_CALL("INTERNAL_get_matrix", "private static extern void INTERNAL_get_matrix(out Matrix4x4 value)",
                        Gizmos_INTERNAL_get_matrix),
    TOLVU_INTERNAL_CALL("INTERNAL_set_matrix", "private static extern void INTERNAL_set_matrix(ref Matrix4x4 value)",
                        Gizmos_INTERNAL_set_matrix),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawFrustum",
                        "private static extern void INTERNAL_CALL_DrawFrustum(ref Vector3 center, float fov, float "
                        "maxRange, float minRange, float aspect)",
                        Gizmos_INTERNAL_CALL_DrawFrustum),
};
} // namespace

// One table serves both classes, although it carries the name of the first.
TOLVU_BINDING_TABLE(GeometryUtility, kEntries)
