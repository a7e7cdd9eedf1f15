// Internal calls of Camera: each unwraps its camera and forwards to one operation of the
// engine camera, the render manager or the screen manager. Bodies that take a second
// argument which decides the outcome check it before they unwrap the receiver.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <vector>

namespace
{
// --- Projection, drawing order, clearing --------------------------------------------------------

float Camera_get_fieldOfView(StrictObject<Camera> self) { return self->GetFov(); }
// The bodies with a StrictObject receiver use it without a null test, so they rely on it being
// unwrapped before they run. The setters add no range check; limits, if a value has them, are up
// to the engine camera.
void Camera_set_fieldOfView(StrictObject<Camera> self, float value) { self->SetFov(value); }
float Camera_get_nearClipPlane(StrictObject<Camera> self) { return self->GetNear(); }
void Camera_set_nearClipPlane(StrictObject<Camera> self, float value) { self->SetNear(value); }
float Camera_get_farClipPlane(StrictObject<Camera> self) { return self->GetFar(); }
void Camera_set_farClipPlane(StrictObject<Camera> self, float value) { self->SetFar(value); }
float Camera_get_orthographicSize(StrictObject<Camera> self) { return self->GetOrthographicSize(); }
void Camera_set_orthographicSize(StrictObject<Camera> self, float value) { self->SetOrthographicSize(value); }
bool Camera_get_orthographic(StrictObject<Camera> self) { return self->GetOrthographic(); }
void Camera_set_orthographic(StrictObject<Camera> self, bool value) { self->SetOrthographic(value); }
float Camera_get_aspect(StrictObject<Camera> self) { return self->GetAspect(); }
void Camera_set_aspect(StrictObject<Camera> self, float value) { self->SetAspect(value); }
float Camera_get_depth(StrictObject<Camera> self) { return self->GetDepth(); }
void Camera_set_depth(StrictObject<Camera> self, float value) { self->SetDepth(value); }
// The mask is 32 unsigned bits natively and a signed int in scripts. The casts keep the bits, so a
// mask with all layers set reads as -1, and writing -1 sets all of them again.
int Camera_get_cullingMask(StrictObject<Camera> self) { return int(self->GetCullingMask()); }
void Camera_set_cullingMask(StrictObject<Camera> self, int value) { self->SetCullingMask(UInt32(value)); }
// Scripts see an enum here, which crosses as a plain int. A number outside the enum is not stopped
// in this body.
int Camera_get_clearFlags(StrictObject<Camera> self) { return self->GetClearFlags(); }
void Camera_set_clearFlags(StrictObject<Camera> self, int value) { self->SetClearFlags(value); }
// Gives back the stored choice, the counterpart of the setter below. The path the camera reports
// as in use comes from actualRenderingPath.
int Camera_get_renderingPath(StrictObject<Camera> self) { return self->GetStoredRenderingPath(); }
void Camera_set_renderingPath(StrictObject<Camera> self, int value) { self->SetRenderingPath(value); }
// Asks GetRenderingPath and not the stored value, so it may differ from what a script assigned. It
// has no setter, which is why its table entry is written out instead of using CAMERA_PROPERTY.
int Camera_get_actualRenderingPath(StrictObject<Camera> self) { return self->GetRenderingPath(); }
int Camera_get_depthTextureMode(StrictObject<Camera> self) { return self->GetDepthTextureMode(); }
void Camera_set_depthTextureMode(StrictObject<Camera> self, int value) { self->SetDepthTextureMode(value); }

// Structs cross through a pointer to the caller's variable: an out parameter when read, a ref
// parameter when written. The INTERNAL_get_ and INTERNAL_set_ pairs below follow the same pattern.
void Camera_INTERNAL_get_backgroundColor(StrictObject<Camera> self, ColorRGBA* value)
{
    *value = self->GetBackgroundColor();
}
void Camera_INTERNAL_set_backgroundColor(StrictObject<Camera> self, ColorRGBA* value)
{
    self->SetBackgroundColor(*value);
}

// --- Viewport and target ----------------------------------------------------------------------

void Camera_INTERNAL_get_rect(StrictObject<Camera> self, Rectf* value) { *value = self->GetNormalizedViewportRect(); }
// This rectangle is in normalized viewport units, while pixelRect below is in screen units. The
// two setters go to different engine calls, so values must not be swapped between them.
void Camera_INTERNAL_set_rect(StrictObject<Camera> self, Rectf* value) { self->SetNormalizedViewportRect(*value); }
void Camera_INTERNAL_get_pixelRect(StrictObject<Camera> self, Rectf* value) { *value = self->GetScreenViewportRect(); }
void Camera_INTERNAL_set_pixelRect(StrictObject<Camera> self, Rectf* value) { self->SetScreenViewportRect(*value); }
// Taken from the same rectangle as pixelRect, so width and height agree with it. The value stays a
// float and is not rounded here.
float Camera_get_pixelWidth(StrictObject<Camera> self) { return self->GetScreenViewportRect().width; }
float Camera_get_pixelHeight(StrictObject<Camera> self) { return self->GetScreenViewportRect().height; }

// Returns the native pointer; turning it into the script's RenderTexture is left to the wrapper of
// the call. Both target calls use the ordinary table form, not the raw one.
RenderTexture* Camera_get_targetTexture(StrictObject<Camera> self) { return self->GetTargetTexture(); }
// A null, destroyed or wrong-class texture draws to the screen.
void Camera_set_targetTexture(StrictObject<Camera> self, LenientObject<RenderTexture> value)
{
    // The lenient wrapper gives a null pointer in all three of those cases, so no test is needed
    // before passing it on.
    self->SetTargetTexture(value.native);
}

// --- Matrices ---------------------------------------------------------------------------------

void Camera_INTERNAL_get_worldToCameraMatrix(StrictObject<Camera> self, Matrix4x4f* value)
{
    *value = self->GetWorldToCameraMatrix();
}
// The matrix is handed over as it is, with no check that it can be inverted.
// ResetWorldToCameraMatrix is the call that goes with this setter, as ResetProjectionMatrix goes
// with the projection.
void Camera_INTERNAL_set_worldToCameraMatrix(StrictObject<Camera> self, Matrix4x4f* value)
{
    self->SetWorldToCameraMatrix(*value);
}
void Camera_INTERNAL_get_projectionMatrix(StrictObject<Camera> self, Matrix4x4f* value)
{
    *value = self->GetProjectionMatrix();
}
void Camera_INTERNAL_set_projectionMatrix(StrictObject<Camera> self, Matrix4x4f* value)
{
    self->SetProjectionMatrix(*value);
}
// This matrix can only be read through these bindings; a script that wants to change the view sets
// worldToCameraMatrix. The table therefore lists it, like velocity, with the getter-only macro.
void Camera_INTERNAL_get_cameraToWorldMatrix(StrictObject<Camera> self, Matrix4x4f* value)
{
    *value = self->GetCameraToWorldMatrix();
}
void Camera_INTERNAL_get_velocity(StrictObject<Camera> self, Vector3f* value) { *value = self->GetVelocity(); }
// The managed side declares the INTERNAL_CALL_ functions as static and passes the camera as an
// explicit first argument. The prefix is part of the name the table macros build, so renaming one
// breaks its entry.
void Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(StrictObject<Camera> self) { self->ResetWorldToCameraMatrix(); }
void Camera_INTERNAL_CALL_ResetProjectionMatrix(StrictObject<Camera> self) { self->ResetProjectionMatrix(); }
void Camera_INTERNAL_CALL_ResetAspect(StrictObject<Camera> self) { self->ResetAspect(); }

// --- Per-layer cull distances -------------------------------------------------------------------

MonoArray* Camera_get_layerCullDistances(StrictObject<Camera> self)
{
    // Each read makes a new managed array with a copy of the distances. Changing an element of it
    // does not touch the camera; the script has to assign the whole array back.
    return CreateManagedArrayCopy(self->GetLayerCullDistances(), kCameraNumLayers,
                                  GetMonoManager().GetCommonClasses().floatSingle);
}

// The array is checked before the camera is unwrapped.
void Camera_set_layerCullDistances(MonoObject* self, MonoArray* value)
{
    // The receiver is still a plain managed object here, so a null array is reported before
    // anything about the camera is looked at. The return keeps the length test below from reading
    // a null array.
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    // The camera gets a bare pointer without a length, so the count must match exactly: with 31
    // floats the engine would read past the end. The message spells out 32 and has to be changed
    // along with kCameraNumLayers.
    if (GetManagedArrayLength(value) != kCameraNumLayers)
    {
        RaiseTolvuException(" Array needs to contain exactly 32 floats for layerCullDistances.");
        return;
    }
    // The pointer leads into the managed array itself, not into a copy. If no native camera stands
    // behind the receiver, nothing is set.
    if (Camera* camera = ManagedObjectToNative<Camera>(self))
        camera->SetLayerCullDistances(GetManagedArrayData<float>(value));
}

// --- Conversions ---------------------------------------------------------------------------------

Vector3f Camera_INTERNAL_CALL_WorldToScreenPoint(StrictObject<Camera> self, Vector3f* position)
{
    // The point comes in by ref and the answer goes back as the return value, not through that
    // pointer. The six point conversions here share this shape, which lets one macro declare them
    // all.
    return self->WorldToScreenPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_WorldToViewportPoint(StrictObject<Camera> self, Vector3f* position)
{
    return self->WorldToViewportPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ViewportToWorldPoint(StrictObject<Camera> self, Vector3f* position)
{
    return self->ViewportToWorldPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ScreenToWorldPoint(StrictObject<Camera> self, Vector3f* position)
{
    return self->ScreenToWorldPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ScreenToViewportPoint(StrictObject<Camera> self, Vector3f* position)
{
    return self->ScreenToViewportPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ViewportToScreenPoint(StrictObject<Camera> self, Vector3f* position)
{
    return self->ViewportToScreenPoint(*position);
}
// The z of the point plays no part in a ray.
Ray Camera_INTERNAL_CALL_ViewportPointToRay(StrictObject<Camera> self, Vector3f* position)
{
    // Only x and y are passed on, so (0.5, 0.5, 0) and (0.5, 0.5, 10) give the same ray. The full
    // vector is still taken because the managed declaration is shared with the point conversions.
    return self->ViewportPointToRay(Vector2f(position->x, position->y));
}
Ray Camera_INTERNAL_CALL_ScreenPointToRay(StrictObject<Camera> self, Vector3f* position)
{
    return self->ScreenPointToRay(Vector2f(position->x, position->y));
}

// --- The cameras ---------------------------------------------------------------------------------

Camera* Camera_get_main() { return FindMainCamera(); }

// Asks the render manager for the camera it holds as current, the one SetupCurrent clears when it
// is given none. Before the manager exists the answer is null.
Camera* Camera_get_current()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}

// The screen cameras, then those with a target texture, each in depth order.
MonoArray* Camera_get_allCameras()
{
    // A fresh vector and a fresh managed array for each call, so the script may keep or change the
    // result freely. Code that runs every frame is better served by the copying variant below.
    std::vector<Camera*> cameras;
    // Without a render manager the vector stays empty, and the conversion below still runs on it.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->GetAllCameras(cameras);
    return ObjectVectorToManagedArray(cameras, GetMonoManager().GetCommonClasses().camera);
}

// The same cameras into the caller's array, as many as fit, the rest of it cleared; the count
// of all. The mouse-event dispatcher keeps its array from frame to frame, so that a frame
// allocates nothing. Main thread only, as every camera call.
int MouseEventDispatcher_INTERNAL_CopyAllCameras(MonoArray* into)
{
    // Static so that its storage survives between calls: clear() drops the elements but keeps the
    // capacity, and later frames with no more cameras than before need no new memory. The pointers
    // left in it are not read again before the next clear.
    static std::vector<Camera*> cameras;
    cameras.clear();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->GetAllCameras(cameras);
    // A null array counts as length zero: nothing is written, but the number of cameras is still
    // returned.
    const size_t length = into != nullptr ? size_t(GetManagedArrayLength(into)) : 0;
    // Runs over the array and not over the cameras, so that unused slots are cleared. With 3
    // cameras and 5 slots, slots 0 to 2 are filled and 3 and 4 become null; otherwise the reused
    // array would go on holding cameras from an earlier frame. With 2 slots, the first 2 cameras
    // are written and the rest are left out.
    for (size_t i = 0; i < length; ++i)
        SetManagedArrayReference(into, int(i), i < cameras.size() ? NativeObjectToManaged(cameras[i]) : nullptr);
    // The count may exceed the array's length, which tells the caller that some did not fit and
    // that a larger array is needed. A caller that loops over the result must stop at the smaller
    // of the two.
    return int(cameras.size());
}

// The camera is not used, only required.
float Camera_GetScreenWidth(MonoObject*)
{
    // The size is that of the screen manager, not of the camera's viewport or target texture;
    // pixelWidth gives the camera's own. Without a screen manager it is 0, so callers that divide
    // by it must allow for that.
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? float(screen->GetWidth()) : 0.0f;
}
float Camera_GetScreenHeight(MonoObject*)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

// --- Rendering on demand ------------------------------------------------------------------------

void Camera_DoClear(StrictObject<Camera> self) { self->Clear(); }
// The four forms of drawing on demand differ in the flags and in the shader they pass to
// RenderOnDemand. This one passes no shader and leaves out the flag that skips restoring.
void Camera_Render(StrictObject<Camera> self) { self->RenderOnDemand(kCameraRenderSetTargetAndViewport, nullptr, std::string()); }
// The device state is not saved around it.
void Camera_RenderDontRestore(StrictObject<Camera> self)
{
    // Adds the second flag to the first with a bitwise or, so the target and viewport are still
    // set as in Render. Code that draws after this call must not count on the earlier device
    // state.
    self->RenderOnDemand(kCameraRenderSetTargetAndViewport | kCameraRenderDontRestore, nullptr, std::string());
}
void Camera_RenderWithShader(StrictObject<Camera> self, LenientObject<Shader> shader, std::string replacementTag)
{
    // A shader that is null or gone arrives as a null pointer, the same argument that Render
    // passes, and is not reported as an error. The flags are those of Render, so the state is
    // restored here too.
    self->RenderOnDemand(kCameraRenderSetTargetAndViewport, shader.native, replacementTag);
}

// A camera that is gone or of another class leaves no current camera and draws to the screen.
void Camera_SetupCurrent(LenientObject<Camera> camera)
{
    // Returns early, so the fallback below runs only when there is no usable camera.
    if (camera.native != nullptr)
    {
        camera.native->SetupCurrent();
        return;
    }
    // Clearing the current camera needs the manager, but the switch to the screen below does not
    // depend on it and is made either way. Leaving out the first step would let get_current go on
    // reporting the former camera.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr, -1, 0);
}

// The target is checked before the receiver is unwrapped.
bool Camera_Internal_RenderToCubemapTexture(MonoObject* self, LenientObject<Cubemap> cubemap, int faceMask)
{
    // A bad target is logged and answered with false; no exception reaches the script. Because
    // this test comes first, a call with both a bad target and a bad receiver reports the target.
    if (cubemap.native == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    Camera* camera = ManagedObjectToNative<Camera>(self);
    // The null test guards the call through short-circuiting, so a receiver without a native
    // camera gives false. The face mask is handed on unchanged, and the result is the camera's
    // own.
    return camera != nullptr && camera->RenderToCubemap(cubemap.native, faceMask);
}

// The render texture variant keeps the order and the message of the one above. The message says
// cubemap because that is also the parameter's name in the managed declaration.
bool Camera_Internal_RenderToCubemapRT(MonoObject* self, LenientObject<RenderTexture> texture, int faceMask)
{
    if (texture.native == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    Camera* camera = ManagedObjectToNative<Camera>(self);
    return camera != nullptr && camera->RenderToCubemapRT(texture.native, faceMask);
}

// --- Replacement shaders, copies, filters ----------------------------------------------------------

void Camera_SetReplacementShader(StrictObject<Camera> self, LenientObject<Shader> shader, std::string replacementTag)
{
    // A null or destroyed shader is passed on as null and not refused. Unlike RenderWithShader,
    // this call draws nothing itself; it changes a setting of the camera, and
    // ResetReplacementShader is its counterpart.
    self->SetReplacementShader(shader.native, replacementTag);
}
void Camera_INTERNAL_CALL_ResetReplacementShader(StrictObject<Camera> self) { self->ResetReplacementShader(); }

// The source is checked before the receiver is unwrapped.
void Camera_CopyFrom(MonoObject* self, LenientObject<Camera> other)
{
    // CopyFrom takes its source by reference, so the pointer must be tested before it is
    // dereferenced below. A missing source is logged and leaves the receiver as it was.
    if (other.native == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    if (Camera* camera = ManagedObjectToNative<Camera>(self))
        camera->CopyFrom(*other.native);
}

// Every game object passes; the camera is only required.
bool Camera_IsFiltered(MonoObject*, MonoObject*) { return true; }

// Short bodies that never wait skip the runtime's thread-state switch, which would cost about
// as much as they do.
#define CAMERA_PROPERTY(name, Type)                                                                        \
    TOLVU_RAW_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, Camera_get_##name),              \
        TOLVU_RAW_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, Camera_set_##name)
// Builds the entry for a struct getter from the bare property name: the name is turned into text
// for the managed side and pasted into the C++ function name. A misspelt name fails to compile,
// but a wrong type string is not noticed by the compiler.
#define CAMERA_STRUCT_PROPERTY_GET(name, Type)                                                             \
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_get_" #name, "private extern void INTERNAL_get_" #name "(out " Type " value)", \
                            Camera_INTERNAL_get_##name)
// Expands to two entries, the getter's first. No comma ends the macro, since the table line that
// uses it supplies one. The setter takes ref where the getter takes out, matching the pointer in
// both bodies.
#define CAMERA_STRUCT_PROPERTY(name, Type)                                                                 \
    CAMERA_STRUCT_PROPERTY_GET(name, Type),                                                                \
        TOLVU_RAW_INTERNAL_CALL("INTERNAL_set_" #name, "private extern void INTERNAL_set_" #name "(ref " Type " value)", \
                                Camera_INTERNAL_set_##name)
// For calls with no argument but the camera. The managed method is static, so the camera appears
// in the declaration as self.
#define CAMERA_RESET(name)                                                                                 \
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_" #name, "private static extern void INTERNAL_CALL_" #name "(Camera self)", \
                            Camera_INTERNAL_CALL_##name)
// Result is the managed name of the return type and must match what the C++ body returns: Vector3
// for Vector3f, and Ray for the two ray calls.
#define CAMERA_CONVERSION(name, Result)                                                                    \
    TOLVU_RAW_INTERNAL_CALL("INTERNAL_CALL_" #name,                                                        \
                            "private static extern " Result " INTERNAL_CALL_" #name "(Camera self, ref Vector3 position)", \
                            Camera_INTERNAL_CALL_##name)

// Each type entry governs the calls after it, so new camera calls must go above the
// MouseEventDispatcher entry. Bodies that make managed arrays, render or log use the ordinary
// form; give a call the raw form only if it is short and never waits.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Camera", "public sealed partial class Camera"),
    CAMERA_PROPERTY(fieldOfView, "float"),
    CAMERA_PROPERTY(nearClipPlane, "float"),
    CAMERA_PROPERTY(farClipPlane, "float"),
    CAMERA_PROPERTY(orthographicSize, "float"),
    CAMERA_PROPERTY(orthographic, "bool"),
    CAMERA_PROPERTY(aspect, "float"),
    CAMERA_PROPERTY(depth, "float"),
    CAMERA_PROPERTY(cullingMask, "int"),
    CAMERA_PROPERTY(clearFlags, "CameraClearFlags"),
    CAMERA_PROPERTY(renderingPath, "RenderingPath"),
    TOLVU_RAW_INTERNAL_CALL("get_actualRenderingPath", "public extern RenderingPath actualRenderingPath",
                            Camera_get_actualRenderingPath),
    CAMERA_PROPERTY(depthTextureMode, "DepthTextureMode"),
    CAMERA_STRUCT_PROPERTY(backgroundColor, "Color"),
    CAMERA_STRUCT_PROPERTY(rect, "Rect"),
    CAMERA_STRUCT_PROPERTY(pixelRect, "Rect"),
    TOLVU_RAW_INTERNAL_CALL("get_pixelWidth", "public extern float pixelWidth", Camera_get_pixelWidth),
    TOLVU_RAW_INTERNAL_CALL("get_pixelHeight", "public extern float pixelHeight", Camera_get_pixelHeight),
    TOLVU_INTERNAL_CALL("get_targetTexture", "public extern RenderTexture targetTexture", Camera_get_targetTexture),
    TOLVU_INTERNAL_CALL("set_targetTexture", "public extern RenderTexture targetTexture", Camera_set_targetTexture),
    CAMERA_STRUCT_PROPERTY(worldToCameraMatrix, "Matrix4x4"),
    CAMERA_STRUCT_PROPERTY(projectionMatrix, "Matrix4x4"),
    CAMERA_STRUCT_PROPERTY_GET(cameraToWorldMatrix, "Matrix4x4"),
    CAMERA_STRUCT_PROPERTY_GET(velocity, "Vector3"),
    TOLVU_INTERNAL_CALL("get_layerCullDistances", "public extern float[] layerCullDistances",
                        Camera_get_layerCullDistances),
    TOLVU_INTERNAL_CALL("set_layerCullDistances", "public extern float[] layerCullDistances",
                        Camera_set_layerCullDistances),
    CAMERA_RESET(ResetWorldToCameraMatrix),
    CAMERA_RESET(ResetProjectionMatrix),
    CAMERA_RESET(ResetAspect),
    CAMERA_CONVERSION(WorldToScreenPoint, "Vector3"),
    CAMERA_CONVERSION(WorldToViewportPoint, "Vector3"),
    CAMERA_CONVERSION(ViewportToWorldPoint, "Vector3"),
    CAMERA_CONVERSION(ScreenToWorldPoint, "Vector3"),
    CAMERA_CONVERSION(ScreenToViewportPoint, "Vector3"),
    CAMERA_CONVERSION(ViewportToScreenPoint, "Vector3"),
    CAMERA_CONVERSION(ViewportPointToRay, "Ray"),
    CAMERA_CONVERSION(ScreenPointToRay, "Ray"),
    TOLVU_INTERNAL_CALL("get_main", "public static extern Camera main", Camera_get_main),
    TOLVU_INTERNAL_CALL("get_current", "public static extern Camera current", Camera_get_current),
    TOLVU_INTERNAL_CALL("get_allCameras", "public static extern Camera[] allCameras", Camera_get_allCameras),
    TOLVU_RAW_INTERNAL_CALL("GetScreenWidth", "public extern float GetScreenWidth()", Camera_GetScreenWidth),
    TOLVU_RAW_INTERNAL_CALL("GetScreenHeight", "public extern float GetScreenHeight()", Camera_GetScreenHeight),
    TOLVU_INTERNAL_CALL("DoClear", "public extern void DoClear()", Camera_DoClear),
    TOLVU_INTERNAL_CALL("Render", "public extern void Render()", Camera_Render),
    TOLVU_INTERNAL_CALL("RenderDontRestore", "public extern void RenderDontRestore()", Camera_RenderDontRestore),
    TOLVU_INTERNAL_CALL("RenderWithShader", "public extern void RenderWithShader(Shader shader, string replacementTag)",
                        Camera_RenderWithShader),
    TOLVU_INTERNAL_CALL("SetupCurrent", "public static extern void SetupCurrent(Camera cur)", Camera_SetupCurrent),
    TOLVU_INTERNAL_CALL("Internal_RenderToCubemapTexture",
                        "private extern bool Internal_RenderToCubemapTexture(Cubemap cubemap, int faceMask)",
                        Camera_Internal_RenderToCubemapTexture),
    TOLVU_INTERNAL_CALL("Internal_RenderToCubemapRT",
                        "private extern bool Internal_RenderToCubemapRT(RenderTexture cubemap, int faceMask)",
                        Camera_Internal_RenderToCubemapRT),
    TOLVU_INTERNAL_CALL("SetReplacementShader", "public extern void SetReplacementShader(Shader shader, string replacementTag)",
                        Camera_SetReplacementShader),
    CAMERA_RESET(ResetReplacementShader),
    TOLVU_INTERNAL_CALL("CopyFrom", "public extern void CopyFrom(Camera other)", Camera_CopyFrom),
    TOLVU_INTERNAL_CALL("IsFiltered", "public extern bool IsFiltered(GameObject go)", Camera_IsFiltered),

    TOLVU_BINDING_TYPE("TolvuEngine.MouseEventDispatcher", "public sealed partial class MouseEventDispatcher"),
    TOLVU_INTERNAL_CALL("INTERNAL_CopyAllCameras", "internal static extern int INTERNAL_CopyAllCameras(Camera[] into)",
                        MouseEventDispatcher_INTERNAL_CopyAllCameras),
};

#undef CAMERA_PROPERTY
#undef CAMERA_STRUCT_PROPERTY_GET
#undef CAMERA_STRUCT_PROPERTY
#undef CAMERA_RESET
#undef CAMERA_CONVERSION
} // namespace

// Stands after the #undef lines because the macros are needed only while the array is being
// written. The array must be complete before this point.
TOLVU_BINDING_TABLE(Camera, kEntries)
