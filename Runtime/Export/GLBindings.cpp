// Internal calls of GL: immediate-mode primitives, the device's matrices and their three save
// stacks, ready-made projections, the viewport, clearing and state reset. Every call acts on
// the device at once; nothing is kept here but the stacks.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Hands the coordinates on unchanged; the vertex belongs to the primitive that GL_Begin opened and
// GL_End will close.
void GL_Vertex3(float x, float y, float z) { GetGfxDevice().ImmediateVertex(x, y, z); }
// The script's ref Vector3 arrives as a pointer to its own storage, so it is read here without a
// copy.
void GL_INTERNAL_CALL_Vertex(Vector3f* v) { GetGfxDevice().ImmediateVertex(v->x, v->y, v->z); }
// The components go over as floats with no clamp or rounding here, so a value above 1 reaches the
// device as it is.
void GL_INTERNAL_CALL_Color(ColorRGBA* c) { GetGfxDevice().ImmediateColor(c->r, c->g, c->b, c->a); }
// The third coordinate has nowhere to go: units take two.
void GL_INTERNAL_CALL_TexCoord(Vector3f* v) { GetGfxDevice().ImmediateTexCoordAll(v->x, v->y); }
// Sets the same pair on every texture unit, where the MultiTexCoord calls below set a single one.
void GL_TexCoord2(float x, float y) { GetGfxDevice().ImmediateTexCoordAll(x, y); }
// The unnamed third parameter keeps the native signature in step with the managed one; its value
// is dropped.
void GL_TexCoord3(float x, float y, float) { GetGfxDevice().ImmediateTexCoordAll(x, y); }
// The unit number is passed on unchecked, so any range rule is the device's to apply.
void GL_MultiTexCoord2(int unit, float x, float y) { GetGfxDevice().ImmediateTexCoord(unit, x, y); }
// As with TexCoord3, the last coordinate is accepted for the signature's sake and dropped.
void GL_MultiTexCoord3(int unit, float x, float y, float) { GetGfxDevice().ImmediateTexCoord(unit, x, y); }
// Reads x and y only; a script that sets z sees no effect from it.
void GL_INTERNAL_CALL_MultiTexCoord(int unit, Vector3f* v) { GetGfxDevice().ImmediateTexCoord(unit, v->x, v->y); }

// The script's primitive numbers are the GL ones.
void GL_Begin(int mode)
{
    // Left unset on purpose: each case below either assigns it or leaves the function, so it is
    // never read without a value.
    int primitive;
    // Only 1, 4, 5 and 7 are taken. Mode 7, for example, becomes kPrimitiveQuads, while 0, 2, 3 or
    // 6 falls to the default and raises.
    switch (mode)
    {
        case 1: primitive = kPrimitiveLines; break;
        case 4: primitive = kPrimitiveTriangles; break;
        case 5: primitive = kPrimitiveTriangleStripDeprecated; break;
        case 7: primitive = kPrimitiveQuads; break;
        // The return matters as much as the exception: it leaves before ImmediateBegin, so a bad
        // mode opens no primitive on the device.
        default: RaiseTolvuException("Invalid mode for GL.Begin"); return;
    }
    // Reached only with one of the four known primitives; the device gets the engine's constant,
    // not the script's number.
    GetGfxDevice().ImmediateBegin(primitive);
}
// Closes what GL_Begin opened. No check is made here that a Begin came first.
void GL_End() { GetGfxDevice().ImmediateEnd(); }

// The shared helper builds and sets the matrices; only its two range values are chosen here.
// Scripts that want their own matrices back must wrap this in PushMatrix and PopMatrix.
void GL_LoadOrtho() { LoadFullScreenOrthoMatrix(-1.0f, 100.0f); }

// Only while a camera renders: outside that there is no pixel rectangle to speak of.
void GL_LoadPixelMatrix()
{
    // The manager itself may be missing, so it is tested before it is asked for a camera.
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    // With no current camera the call ends quietly and the device keeps the matrices it had.
    if (camera == nullptr)
        return;
    // The camera's rectangle on the screen sets the range, so one unit matches one pixel of that
    // camera's view.
    LoadPixelMatrix(camera->GetScreenViewportRect(), GetGfxDevice(), true, false);
}
// Unlike the version without arguments, this needs no current camera, since the caller gives the
// rectangle.
void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns four edges into a corner and a size: left 0, right 480, bottom 0, top 320 gives
    // Rectf(0, 0, 480, 320). The edges aren't sorted, so bottom 320 and top 0 give a height of
    // -320, which turns the vertical axis over.
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, false);
}

// Goes through the shared helper rather than straight to the device, so that the rectangle is
// turned into a device viewport in one place.
void GL_INTERNAL_CALL_Viewport(Rectf* rect) { SetDeviceViewportFromRect(*rect); }
// Takes the matrix as the script built it, in line with GetGPUProjectionMatrix below, which
// returns its argument unchanged.
void GL_INTERNAL_CALL_LoadProjectionMatrix(Matrix4x4f* matrix) { GetGfxDevice().SetProjectionMatrix(*matrix); }
// Writes identity as the view matrix; the projection is not set by this call.
void GL_LoadIdentity() { GetGfxDevice().SetViewMatrix(Matrix4x4f::identity.GetPtr()); }

// The device holds no combined matrix for this, so the product is worked out at each read and
// written to the script's out parameter.
void GL_INTERNAL_get_modelview(Matrix4x4f* value)
{
    const GfxDevice& device = GetGfxDevice();
    // The view is the left operand and the world the right, so a point passes through the world
    // matrix first. Matrix products don't commute, so swapping the two would give a different
    // result.
    MultiplyMatrices4x4(&device.GetViewMatrix(), &device.GetWorldMatrix(), value);
}
// The whole value is handed over as the view matrix; it is not split into a view part and a world
// part.
void GL_INTERNAL_set_modelview(Matrix4x4f* value) { GetGfxDevice().SetViewMatrix(value->GetPtr()); }
// Replaces the world matrix of an earlier call rather than multiplying onto it.
void GL_INTERNAL_CALL_MultMatrix(Matrix4x4f* matrix) { GetGfxDevice().SetWorldMatrix(matrix->GetPtr()); }

// Saves the projection, view and world matrices together; each push wants one matching pop, or the
// stacks keep growing.
void GL_PushMatrix() { PushDeviceMatrices(); }
// Brings back all three matrices of the latest push, including a projection that was changed in
// between.
void GL_PopMatrix() { PopDeviceMatrices(); }

// OpenGL's clip conventions are the device's own: nothing to convert.
Matrix4x4f GL_INTERNAL_CALL_GetGPUProjectionMatrix(Matrix4x4f* projection, bool) { return *projection; }

void GL_SetRevertBackfacing(bool revert) { GetGfxDevice().SetReverseBackfacing(revert); }

void GL_INTERNAL_CALL_Clear(bool clearDepth, bool clearColor, ColorRGBA* backgroundColor)
{
    // The stencil has no switch of its own and goes with the depth: clearDepth true and clearColor
    // false gives depth and stencil, while clearColor alone leaves both as they were.
    const int flags = (clearColor ? kGfxClearColor : 0) | (clearDepth ? kGfxClearDepth | kGfxClearStencil : 0);
    // Both switches off means nothing to clear, so the device isn't called at all.
    if (flags == 0)
        return;
    // Filled in even when only the depth is cleared; without kGfxClearColor in the flags the
    // colour has no use.
    const float color[4] = {backgroundColor->r, backgroundColor->g, backgroundColor->b, backgroundColor->a};
    // Depth is cleared to 1, the far end of the range, and the stencil to 0.
    GetGfxDevice().Clear(flags, color, 1.0f, 0);
}

void GL_ClearWithSkybox(bool clearDepth, MonoObject* camera)
{
    // An argument with no native camera behind it gives null here, and the call then does nothing
    // instead of raising.
    Camera* native = ManagedObjectToNativeOrNull<Camera>(camera);
    if (native == nullptr)
        return;
    Tolvu::Material* skybox = native->GetSkyboxMaterial();
    // A camera without a skybox ends the call before anything is touched: even with clearDepth
    // true, the depth stays as it was.
    if (skybox == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The sky must be seen from this camera, so its matrices replace the current ones. They are
    // not saved or put back here; a script that needs its own afterwards has to push them first.
    device.SetProjectionMatrix(native->GetProjectionMatrix());
    device.SetViewMatrix(native->GetWorldToCameraMatrix().GetPtr());
    // Must come before the sky is drawn, since the clear is meant for what the last drawing left
    // in the depth buffer.
    if (clearDepth)
    {
        // Only there to fill the argument: the flags below leave the colour out, as the sky itself
        // covers it.
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    }
    Skybox::RenderSkybox(skybox, *native);
}

// The three matrices outlive the reset.
void GL_InvalidateState()
{
    // Pushed before the reset and popped after it; in any other order the pop would bring back
    // matrices the reset had already changed. Since the pair is balanced, a script's own earlier
    // pushes stay in place beneath it.
    PushDeviceMatrices();
    GetGfxDevice().InvalidateState();
    PopDeviceMatrices();
}

// Each string name is the managed method's name and must match it exactly, as must the parameter
// order and types of the native function. A ref or out struct on the managed side is a pointer
// here, and a bool or float is passed by value. A new call needs both its function above and its
// entry here.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.GL", "public sealed partial class GL"),
    TOLVU_RAW_INTERNAL_CALL("Vertex3", "public static extern void Vertex3(float x, float y, float z)", GL_Vertex3),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Vertex", "private static extern void INTERNAL_CALL_Vertex(ref Vector3 v)",
                            GL_INTERNAL_CALL_Vertex),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_Color", "private static extern void INTERNAL_CALL_Color(ref Color c)",
                            GL_INTERNAL_CALL_Color),
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_TexCoord", "private static extern void INTERNAL_CALL_TexCoord(ref Vector3 v)",
                            GL_INTERNAL_CALL_TexCoord),
    TOLVU_RAW_INTERNAL_CALL("TexCoord2", "public static extern void TexCoord2(float x, float y)", GL_TexCoord2),
    TOLVU_RAW_INTERNAL_CALL("TexCoord3", "public static extern void TexCoord3(float x, float y, float z)", GL_TexCoord3),
    TOLVU_INTERNAL_CALL("MultiTexCoord2", "public static extern void MultiTexCoord2(int unit, float x, float y)",
                        GL_MultiTexCoord2),
    TOLVU_INTERNAL_CALL("MultiTexCoord3", "public static extern void MultiTexCoord3(int unit, float x, float y, float z)",
                        GL_MultiTexCoord3),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_MultiTexCoord",
                        "private static extern void INTERNAL_CALL_MultiTexCoord(int unit, ref Vector3 v)",
                        GL_INTERNAL_CALL_MultiTexCoord),
    TOLVU_INTERNAL_CALL("Begin", "public static extern void Begin(int mode)", GL_Begin),
    TOLVU_INTERNAL_CALL("End", "public static extern void End()", GL_End),
    TOLVU_INTERNAL_CALL("LoadOrtho", "public static extern void LoadOrtho()", GL_LoadOrtho),
    TOLVU_INTERNAL_CALL("LoadPixelMatrix", "public static extern void LoadPixelMatrix()", GL_LoadPixelMatrix),
    TOLVU_INTERNAL_CALL("LoadPixelMatrixArgs",
                        "private static extern void LoadPixelMatrixArgs(float left, float right, float bottom, float top)",
                        GL_LoadPixelMatrixArgs),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Viewport", "private static extern void INTERNAL_CALL_Viewport(ref Rect pixelRect)",
                        GL_INTERNAL_CALL_Viewport),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_LoadProjectionMatrix",
                        "private static extern void INTERNAL_CALL_LoadProjectionMatrix(ref Matrix4x4 mat)",
                        GL_INTERNAL_CALL_LoadProjectionMatrix),
    TOLVU_INTERNAL_CALL("LoadIdentity", "public static extern void LoadIdentity()", GL_LoadIdentity),
    TOLVU_INTERNAL_CALL("INTERNAL_get_modelview", "private static extern void INTERNAL_get_modelview(out Matrix4x4 value)",
                        GL_INTERNAL_get_modelview),
    TOLVU_INTERNAL_CALL("INTERNAL_set_modelview", "private static extern void INTERNAL_set_modelview(ref Matrix4x4 value)",
                        GL_INTERNAL_set_modelview),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_MultMatrix", "private static extern void INTERNAL_CALL_MultMatrix(ref Matrix4x4 mat)",
                        GL_INTERNAL_CALL_MultMatrix),
    TOLVU_INTERNAL_CALL("PushMatrix", "public static extern void PushMatrix()", GL_PushMatrix),
    TOLVU_INTERNAL_CALL("PopMatrix", "public static extern void PopMatrix()", GL_PopMatrix),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_GetGPUProjectionMatrix",
                        "private static extern Matrix4x4 INTERNAL_CALL_GetGPUProjectionMatrix(ref Matrix4x4 proj, bool "
                        "renderIntoTexture)",
                        GL_INTERNAL_CALL_GetGPUProjectionMatrix),
    TOLVU_INTERNAL_CALL("SetRevertBackfacing", "public static extern void SetRevertBackfacing(bool revertBackFaces)",
                        GL_SetRevertBackfacing),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Clear",
                        "private static extern void INTERNAL_CALL_Clear(bool clearDepth, bool clearColor, ref Color "
                        "backgroundColor)",
                        GL_INTERNAL_CALL_Clear),
    TOLVU_INTERNAL_CALL("ClearWithSkybox", "public static extern void ClearWithSkybox(bool clearDepth, Camera camera)",
                        GL_ClearWithSkybox),
    TOLVU_INTERNAL_CALL("InvalidateState", "public static extern void InvalidateState()", GL_InvalidateState),
};
} // namespace

// The entries sit in an unnamed namespace and can't be seen from other files; this line is what
// makes them reachable, under the name GL.
TOLVU_BINDING_TABLE(GL, kEntries)
