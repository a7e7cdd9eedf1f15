// Camera for scripts: every member against the engine camera it forwards to, destroyed
// cameras, optional arguments, the main and all cameras, rays through screen points computed
// here from the camera's settings, and the argument checks of layerCullDistances and CopyFrom.
#include "GraphicsScriptSupport.h"

#include "Common/LogCapture.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
// The window the fixture gives the render manager in SetUp. Many expected numbers in the cases,
// such as 160 x 240 pixels or the screen point (160, 240, 10), are written out as literals from
// 320 x 480, so changing these constants means working those literals out again.
const float kWindowWidth = 320, kWindowHeight = 480;
// The tag number under which Camera::get_main finds its candidates. Tests give it to a game object
// with SetTag, and setting the tag back to 0 takes the camera out of that search.
const int kMainCameraTagNumber = 5;

// What one case works on. The pointers are borrowed: the fixture's m_Objects holds the ids of what
// has to be destroyed, and a case may destroy an object early. BuildScene and DestroyScene both
// reset the struct, so an argument set by one case cannot reach the next.
struct Scene
{
    Camera* camera = nullptr;       // "Eye" at (1, 2, -10), looking along +z, window 320 x 480
    Camera* other = nullptr;        // "Other" at (0, 5, 0), depth -1, field of view 20
    RenderTexture* texture = nullptr; // 64 x 32
    Shader* shader = nullptr;
    Object* argument = nullptr;     // what the case hands the probe besides the camera
};

// Whether the case unwraps the camera it is run on.
enum Receiver
{
    // Default for a case. EveryMemberOnADestroyedCameraRaisesNullReferenceWithAnEmptyMessage runs
    // these cases again with the camera destroyed.
    kUnwraps,
    // For static members, and for IsFiltered, which do not use the camera handed to the probe.
    // With a destroyed camera they have no exception to raise, so that test skips them.
    kNotUnwrapped
};

// One row of the table: which operation the managed probe performs, what is set up before it and
// what must hold after it. The values a setter case writes, such as 45 for the field of view, are
// chosen by the probe and not passed from here, so the numbers in check have to agree with the
// managed side.
struct Case
{
    // Handed to the probe as a string to select the operation, and also the trace label in
    // failures. Renaming a row therefore needs the same change in the probe.
    const char* name;
    // The internal calls the row stands for. They play no part in running it; only
    // TheCasesCoverEveryRegisteredCallOfCamera reads them. The rows for alias properties list two,
    // because the probe sets the property and then reads it back.
    std::vector<const char*> calls;
    // A plain function pointer, so the lambdas in the table cannot capture and must reach
    // everything through the Scene. It is called without a null check, hence Nothing for rows that
    // need no setup.
    void (*prepare)(Scene&);
    // Runs only when the probe threw nothing. Rows that look at engine state ignore the returned
    // object; rows for getters unbox it or compare it.
    void (*check)(Scene&, MonoObject*);
    Receiver receiver = kUnwraps;
};

void Nothing(Scene&) {}

// Uses an absolute tolerance per component instead of EXPECT_FLOAT_EQ, since many expected
// components are 0. There a tolerance of a few float steps would be far smaller than the rounding
// left by matrix arithmetic.
void ExpectVector(const Vector3f& actual, const Vector3f& expected, float epsilon = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, epsilon);
    EXPECT_NEAR(actual.y, expected.y, epsilon);
    EXPECT_NEAR(actual.z, expected.z, epsilon);
}

// EXPECT_FLOAT_EQ allows four float steps, enough for a normalized value that comes from a
// division, such as 32 / 320 against 0.1.
void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

Matrix4x4f Boxed(MonoObject* r) { return Unboxed<Matrix4x4f>(r); }

// Returns -1 for a null array, so a missing result fails a length assertion and stays distinct
// from an empty array, whose length is 0.
int Length(MonoObject* array) { return array ? GetManagedArrayLength(reinterpret_cast<MonoArray*>(array)) : -1; }

// Reads the array's storage directly, with no check of null, bounds or element type. T must match
// the managed element type, float for distances and MonoObject* for references, and the length
// should be asserted before indexing.
template<class T>
T At(MonoObject* array, int index)
{
    return GetManagedArrayData<T>(reinterpret_cast<MonoArray*>(array))[index];
}

// The ray through pixel (px, py) of a perspective camera at position p whose right, up and
// forward axes are given, over a viewport of w x h pixels from (0, 0): the point under the pixel
// at distance d ahead is p + d (forward + right nx tan(fov/2) aspect + up ny tan(fov/2)).
Ray HandRay(const Vector3f& p, const Vector3f& right, const Vector3f& up, const Vector3f& forward, float fovDegrees,
            float aspect, float nearPlane, float px, float py, float w, float h)
{
    // Half the vertical field of view, in radians. For 60 degrees t is tan 30 = 0.57735, the
    // height of the view above its axis at distance 1.
    const float t = std::tan(fovDegrees * 0.5f * 3.14159265358979f / 180.0f);
    // Maps pixels to -1..1 with the centre at 0. In a 320 x 480 window pixel (40, 400) gives nx =
    // -0.75 and ny = 0.6667, and pixel (0, 0) gives -1 for both, the lower left corner.
    const float nx = 2 * px / w - 1, ny = 2 * py / h - 1;
    // Left unnormalized on purpose: with unit axes at right angles its forward part is exactly 1,
    // so multiplying by a distance lands on the plane at that distance. For field of view 60,
    // aspect 2/3 and pixel (320, 480) d is 0.3849 right + 0.57735 up + 1 forward.
    const Vector3f d = forward + right * (nx * t * aspect) + up * (ny * t);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The origin uses d, the direction d / length. Starting from the normalized direction instead
    // would put the origin on a sphere of radius nearPlane, which agrees with the near plane only
    // for the centre pixel. For the corner above, near 0.3 and a camera at (1, 2, -10) looking
    // along +z, the origin is (1.1155, 2.1732, -9.7).
    return Ray(p + d * nearPlane, d / length);
}

// The constants are floats, so this is 0.6667; with integers the division would give 0.
const float kAspect = kWindowWidth / kWindowHeight;

// Each row gets a scene of its own, so rows do not depend on their order. A name ending in "="
// writes from the script and checks the engine camera; the same name without it sets the engine
// camera first and checks what the script reads. A newly registered Camera call needs a row here
// and a new total in TheCasesCoverEveryRegisteredCallOfCamera.
const Case kCases[] = {
    // --- Projection, order, clearing ---------------------------------------------------------------
    {"fieldOfView=", {"Camera::set_fieldOfView"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.camera->GetFov(), 45); }},
    {"fieldOfView", {"Camera::get_fieldOfView"}, [](Scene& s) { s.camera->SetFov(35); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 35); }},
    {"nearClipPlane=", {"Camera::set_nearClipPlane"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.camera->GetNear(), 2); }},
    {"nearClipPlane", {"Camera::get_nearClipPlane"}, [](Scene& s) { s.camera->SetNear(0.7f); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.7f); }},
    {"farClipPlane=", {"Camera::set_farClipPlane"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.camera->GetFar(), 50); }},
    {"farClipPlane", {"Camera::get_farClipPlane"}, [](Scene& s) { s.camera->SetFar(80); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 80); }},
    {"orthographicSize=", {"Camera::set_orthographicSize"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.camera->GetOrthographicSize(), 7); }},
    {"orthographicSize", {"Camera::get_orthographicSize"}, [](Scene& s) { s.camera->SetOrthographicSize(4); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 4); }},
    {"orthographic=", {"Camera::set_orthographic"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_TRUE(s.camera->GetOrthographic()); }},
    {"orthographic", {"Camera::get_orthographic"}, [](Scene& s) { s.camera->SetOrthographic(true); },
     [](Scene&, MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    // A set aspect no longer follows the viewport.
    {"aspect=", {"Camera::set_aspect"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         EXPECT_FLOAT_EQ(s.camera->GetAspect(), 2.5f);
         EXPECT_FALSE(s.camera->IsImplicitAspect());
     }},
    // 320 / 480, from the window.
    {"aspect", {"Camera::get_aspect"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), kAspect); }},
    {"depth=", {"Camera::set_depth"}, Nothing, [](Scene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.camera->GetDepth(), 3); }},
    {"depth", {"Camera::get_depth"}, [](Scene& s) { s.camera->SetDepth(-2); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), -2); }},
    {"cullingMask=", {"Camera::set_cullingMask"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.camera->GetCullingMask(), 0x30u); }},
    {"cullingMask", {"Camera::get_cullingMask"}, [](Scene& s) { s.camera->SetCullingMask(0xF0F0F0F0u); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), int(0xF0F0F0F0u)); }},
    {"clearFlags=", {"Camera::set_clearFlags"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.camera->GetClearFlags(), 3); }},
    {"clearFlags", {"Camera::get_clearFlags"}, [](Scene& s) { s.camera->SetClearFlags(4); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 4); }},
    {"renderingPath=", {"Camera::set_renderingPath"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.camera->GetStoredRenderingPath(), 2); }},
    // The stored path, not the one used.
    {"renderingPath", {"Camera::get_renderingPath"}, [](Scene& s) { s.camera->SetRenderingPath(1); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
    // Deferred lighting is reported as vertex-lit.
    {"actualRenderingPath", {"Camera::get_actualRenderingPath"}, [](Scene& s) { s.camera->SetRenderingPath(2); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 0); }},
    {"depthTextureMode=", {"Camera::set_depthTextureMode"}, Nothing,
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.camera->GetDepthTextureMode(), 2); }},
    {"depthTextureMode", {"Camera::get_depthTextureMode"}, [](Scene& s) { s.camera->SetDepthTextureMode(1); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
    {"backgroundColor=", {"Camera::INTERNAL_set_backgroundColor"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         const ColorRGBA& c = s.camera->GetBackgroundColor();
         EXPECT_EQ(c, ColorRGBA(0.25f, 0.5f, 0.75f, 1));
     }},
    {"backgroundColor", {"Camera::INTERNAL_get_backgroundColor"},
     [](Scene& s) { s.camera->SetBackgroundColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f)); },
     [](Scene&, MonoObject* r) { EXPECT_EQ(Unboxed<ColorRGBA>(r), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f)); }},

    // --- Viewport and target ----------------------------------------------------------------------
    // The implicit aspect follows: 160 x 240 pixels.
    {"rect=", {"Camera::INTERNAL_set_rect"}, [](Scene& s) { s.camera->SetAspect(9); s.camera->ResetAspect(); },
     [](Scene& s, MonoObject*)
     {
         ExpectRect(s.camera->GetNormalizedViewportRect(), Rectf(0.5f, 0, 0.5f, 0.5f));
         // Rules out the 9 set in the preparation. Halving both sides keeps the ratio, 160 / 240 =
         // 320 / 480, so the expected value is the window's own;
         // AScriptSetAspectSurvivesRectChangesUntilResetAspect uses a rect with a different ratio.
         EXPECT_FLOAT_EQ(s.camera->GetAspect(), kAspect);
     }},
    {"rect", {"Camera::INTERNAL_get_rect"},
     [](Scene& s) { s.camera->SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.25f)); },
     [](Scene&, MonoObject* r) { ExpectRect(Unboxed<Rectf>(r), Rectf(0.25f, 0.25f, 0.5f, 0.25f)); }},
    // (32, 48, 160, 240) of 320 x 480.
    {"pixelRect=", {"Camera::INTERNAL_set_pixelRect"}, Nothing,
     [](Scene& s, MonoObject*) { ExpectRect(s.camera->GetNormalizedViewportRect(), Rectf(0.1f, 0.1f, 0.5f, 0.5f)); }},
    // (160, 120, 320, 240) clipped to the window's right edge.
    {"pixelRect", {"Camera::INTERNAL_get_pixelRect"},
     [](Scene& s) { s.camera->SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 1, 0.5f)); },
     [](Scene&, MonoObject* r) { ExpectRect(Unboxed<Rectf>(r), Rectf(160, 120, 160, 240)); }},
    {"pixelWidth", {"Camera::get_pixelWidth"},
     [](Scene& s) { s.camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.25f)); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 160); }},
    {"pixelHeight", {"Camera::get_pixelHeight"},
     [](Scene& s) { s.camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.25f)); },
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 120); }},
    {"targetTexture=", {"Camera::set_targetTexture"}, [](Scene& s) { s.argument = s.texture; },
     [](Scene& s, MonoObject*) { EXPECT_EQ(s.camera->GetTargetTexture(), s.texture); }},
    {"targetTexture", {"Camera::get_targetTexture"}, [](Scene& s) { s.camera->SetTargetTexture(s.texture); },
     [](Scene& s, MonoObject* r) { EXPECT_EQ(r, NativeObjectToManaged(s.texture)); }},

    // --- Matrices -------------------------------------------------------------------------------
    {"worldToCameraMatrix=", {"Camera::INTERNAL_set_worldToCameraMatrix"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         // Setting the matrix turns off its derivation from the transform, until
         // ResetWorldToCameraMatrix turns it on again.
         EXPECT_FALSE(s.camera->IsImplicitWorldToCamera());
         EXPECT_FLOAT_EQ(s.camera->GetWorldToCameraMatrix().Get(0, 3), 5);
         // The derived matrix has -1 here because of its negated z. A 1 shows that the script's
         // matrix is returned as it was set, with no flip applied on top.
         EXPECT_FLOAT_EQ(s.camera->GetWorldToCameraMatrix().Get(2, 2), 1);
     }},
    // The transform's inverse with z negated: x - 1, y - 2, -(z + 10).
    {"worldToCameraMatrix", {"Camera::INTERNAL_get_worldToCameraMatrix"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         // Get takes row, then column, so column 3 holds the translation. In view space the camera
         // looks down -z: the world origin, 10 units ahead of this camera, maps to (-1, -2, -10).
         const Matrix4x4f m = Boxed(r);
         EXPECT_FLOAT_EQ(m.Get(0, 0), 1);
         EXPECT_FLOAT_EQ(m.Get(0, 3), -1);
         EXPECT_FLOAT_EQ(m.Get(1, 3), -2);
         EXPECT_FLOAT_EQ(m.Get(2, 2), -1);
         EXPECT_FLOAT_EQ(m.Get(2, 3), -10);
         EXPECT_FLOAT_EQ(m.Get(3, 3), 1);
     }},
    {"projectionMatrix=", {"Camera::INTERNAL_set_projectionMatrix"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         EXPECT_FALSE(s.camera->IsImplicitProjection());
         EXPECT_FLOAT_EQ(s.camera->GetProjectionMatrix().Get(1, 1), 3);
         // A perspective projection has -1 here, as the next case shows. The 0 tells the script's
         // matrix apart from a recomputed one.
         EXPECT_FLOAT_EQ(s.camera->GetProjectionMatrix().Get(3, 2), 0);
     }},
    // Field of view 60, aspect 2/3, near 0.3, far 1000: 1 / tan 30 = 1.7320508, over the aspect
    // 2.5980762; -(far + near) / (far - near) and -2 far near / (far - near); w = -z.
    {"projectionMatrix", {"Camera::INTERNAL_get_projectionMatrix"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         const Matrix4x4f m = Boxed(r);
         EXPECT_NEAR(m.Get(1, 1), 1.7320508f, 1e-5f);
         EXPECT_NEAR(m.Get(0, 0), 2.5980762f, 1e-5f);
         // With near 0.3 and far 1000 the sum is 1000.3, the difference 999.7 and twice the
         // product 600.
         EXPECT_NEAR(m.Get(2, 2), -1000.3f / 999.7f, 1e-5f);
         EXPECT_NEAR(m.Get(2, 3), -600.0f / 999.7f, 1e-5f);
         // This row makes w the distance ahead: a point 10 units in front has view z -10 and so w
         // = 10, by which x and y are then divided.
         EXPECT_FLOAT_EQ(m.Get(3, 2), -1);
         EXPECT_FLOAT_EQ(m.Get(3, 3), 0);
     }},
    {"cameraToWorldMatrix", {"Camera::INTERNAL_get_cameraToWorldMatrix"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         // The inverse of the view matrix: column 3 is the camera's position (1, 2, -10), and the
         // z flip stays -1 because it is its own inverse. World z is -(view z) - 10, so view z -10
         // leads back to 0.
         const Matrix4x4f m = Boxed(r);
         EXPECT_NEAR(m.Get(0, 3), 1, 1e-5f);
         EXPECT_NEAR(m.Get(1, 3), 2, 1e-5f);
         EXPECT_NEAR(m.Get(2, 2), -1, 1e-5f);
         EXPECT_NEAR(m.Get(2, 3), -10, 1e-5f);
     }},
    {"velocity", {"Camera::INTERNAL_get_velocity"},
     [](Scene& s) { s.camera->SetVelocityAndLastPosition(Vector3f(1, 2, 3), Vector3f(0, 0, 0)); },
     [](Scene&, MonoObject* r) { ExpectVector(Unboxed<Vector3f>(r), Vector3f(1, 2, 3)); }},
    {"layerCullDistances=", {"Camera::set_layerCullDistances"}, Nothing,
     [](Scene& s, MonoObject*)
     {
         // The two samples fit ten units per layer index, 5 giving 50 and 31 giving 310. Index 31
         // is the last layer, so a copy that stops short would show.
         EXPECT_FLOAT_EQ(s.camera->GetLayerCullDistances()[5], 50);
         EXPECT_FLOAT_EQ(s.camera->GetLayerCullDistances()[31], 310);
     }},
    {"layerCullDistances", {"Camera::get_layerCullDistances"},
     [](Scene& s)
     {
         // Must hold kCameraNumLayers entries, one per layer. Each is twice its index, so an entry
         // read from the wrong slot has the wrong value: slot 7 must give 14 and slot 31 must give
         // 62.
         float distances[kCameraNumLayers];
         for (int i = 0; i < kCameraNumLayers; ++i)
             distances[i] = 2.0f * i;
         s.camera->SetLayerCullDistances(distances);
     },
     [](Scene&, MonoObject* r)
     {
         // ASSERT because At does not check bounds. A failure returns from this lambda only, so
         // the loop that called it still destroys the scene.
         ASSERT_EQ(Length(r), 32);
         EXPECT_FLOAT_EQ(At<float>(r, 7), 14);
         EXPECT_FLOAT_EQ(At<float>(r, 31), 62);
     }},
    {"ResetWorldToCameraMatrix", {"Camera::INTERNAL_CALL_ResetWorldToCameraMatrix"},
     [](Scene& s) { s.camera->SetWorldToCameraMatrix(Matrix4x4f::identity); },
     [](Scene& s, MonoObject*)
     {
         EXPECT_TRUE(s.camera->IsImplicitWorldToCamera());
         // The identity set in the preparation has 0 here, so -10 proves that the matrix is
         // derived from the transform again and that more than the flag was reset.
         EXPECT_FLOAT_EQ(s.camera->GetWorldToCameraMatrix().Get(2, 3), -10);
     }},
    {"ResetProjectionMatrix", {"Camera::INTERNAL_CALL_ResetProjectionMatrix"},
     [](Scene& s) { s.camera->SetProjectionMatrix(Matrix4x4f::identity); },
     [](Scene& s, MonoObject*)
     {
         EXPECT_TRUE(s.camera->IsImplicitProjection());
         // The identity has 1 here; 1.7320508 is 1 / tan 30, from the camera's field of view of
         // 60.
         EXPECT_NEAR(s.camera->GetProjectionMatrix().Get(1, 1), 1.7320508f, 1e-5f);
     }},
    {"ResetAspect", {"Camera::INTERNAL_CALL_ResetAspect"}, [](Scene& s) { s.camera->SetAspect(5); },
     [](Scene& s, MonoObject*)
     {
         EXPECT_FLOAT_EQ(s.camera->GetAspect(), kAspect);
         EXPECT_TRUE(s.camera->IsImplicitAspect());
     }},

    // --- Conversions: the camera looks along +z from (1, 2, -10) over 320 x 480 ------------------------
    {"WorldToScreenPoint", {"Camera::INTERNAL_CALL_WorldToScreenPoint"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectVector(Unboxed<Vector3f>(r), Vector3f(160, 240, 10)); }},
    {"WorldToViewportPoint", {"Camera::INTERNAL_CALL_WorldToViewportPoint"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectVector(Unboxed<Vector3f>(r), Vector3f(0.5f, 0.5f, 10)); }},
    {"ViewportToWorldPoint", {"Camera::INTERNAL_CALL_ViewportToWorldPoint"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectVector(Unboxed<Vector3f>(r), Vector3f(1, 2, 0)); }},
    {"ScreenToWorldPoint", {"Camera::INTERNAL_CALL_ScreenToWorldPoint"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectVector(Unboxed<Vector3f>(r), Vector3f(1, 2, 0)); }},
    {"ScreenToViewportPoint", {"Camera::INTERNAL_CALL_ScreenToViewportPoint"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectVector(Unboxed<Vector3f>(r), Vector3f(0.25f, 0.25f, 7)); }},
    {"ViewportToScreenPoint", {"Camera::INTERNAL_CALL_ViewportToScreenPoint"}, Nothing,
     [](Scene&, MonoObject* r) { ExpectVector(Unboxed<Vector3f>(r), Vector3f(80, 360, 7)); }},
    // The centre's ray starts at the near plane, 0.3 ahead.
    {"ViewportPointToRay", {"Camera::INTERNAL_CALL_ViewportPointToRay"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         const Ray ray = Unboxed<Ray>(r);
         ExpectVector(ray.origin, Vector3f(1, 2, -9.7f));
         ExpectVector(ray.direction, Vector3f(0, 0, 1));
     }},
    {"ScreenPointToRay", {"Camera::INTERNAL_CALL_ScreenPointToRay"}, Nothing,
     [](Scene&, MonoObject* r)
     {
         // The same ray as in the viewport case: the centre is (160, 240) in pixels and (0.5, 0.5)
         // in viewport units.
         const Ray ray = Unboxed<Ray>(r);
         ExpectVector(ray.origin, Vector3f(1, 2, -9.7f));
         ExpectVector(ray.direction, Vector3f(0, 0, 1));
     }},

    // --- The cameras ------------------------------------------------------------------------------
    {"main", {"Camera::get_main"}, [](Scene& s) { s.camera->GetGameObject().SetTag(kMainCameraTagNumber); },
     [](Scene& s, MonoObject* r) { EXPECT_EQ(r, NativeObjectToManaged(s.camera)); }, kNotUnwrapped},
    {"mainCamera", {"Camera::get_main"}, [](Scene& s) { s.other->GetGameObject().SetTag(kMainCameraTagNumber); },
     [](Scene& s, MonoObject* r) { EXPECT_EQ(r, NativeObjectToManaged(s.other)); }, kNotUnwrapped},
    {"current", {"Camera::get_current"}, [](Scene& s) { GetRenderManager().SetCurrentCamera(s.other); },
     [](Scene& s, MonoObject* r) { EXPECT_EQ(r, NativeObjectToManaged(s.other)); }, kNotUnwrapped},
    // Depth order: the other camera (-1) first.
    {"allCameras", {"Camera::get_allCameras"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         ASSERT_EQ(Length(r), 2);
         // Compares managed references, not contents: the script must receive the very wrapper
         // that NativeObjectToManaged returns for the camera. "Other" was created second, so its
         // first place comes from its depth and not from creation order.
         EXPECT_EQ(At<MonoObject*>(r, 0), NativeObjectToManaged(s.other));
         EXPECT_EQ(At<MonoObject*>(r, 1), NativeObjectToManaged(s.camera));
     },
     kNotUnwrapped},
    {"GetScreenWidth", {"Camera::GetScreenWidth"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 320); }, kNotUnwrapped},
    {"GetScreenHeight", {"Camera::GetScreenHeight"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 480); }, kNotUnwrapped},

    // --- Replacement shaders, copies, filters ------------------------------------------------------
    {"SetReplacementShader", {"Camera::SetReplacementShader"}, [](Scene& s) { s.argument = s.shader; },
     [](Scene& s, MonoObject*)
     {
         EXPECT_EQ(s.camera->GetReplacementShader(), s.shader);
         EXPECT_EQ(s.camera->GetReplacementTag(), "RenderType");
     }},
    {"ResetReplacementShader", {"Camera::INTERNAL_CALL_ResetReplacementShader"},
     [](Scene& s) { s.camera->SetReplacementShader(s.shader, "Opaque"); },
     [](Scene& s, MonoObject*)
     {
         // The preparation set both a shader and the tag "Opaque", so shader and tag each have to
         // be cleared for the two checks to hold.
         EXPECT_TRUE(s.camera->GetReplacementShaderPPtr().IsNull());
         EXPECT_EQ(s.camera->GetReplacementTag(), "");
     }},
    {"CopyFrom", {"Camera::CopyFrom"}, [](Scene& s) { s.argument = s.other; },
     [](Scene& s, MonoObject*)
     {
         EXPECT_FLOAT_EQ(s.camera->GetFov(), 20);
         EXPECT_FLOAT_EQ(s.camera->GetDepth(), -1);
         // The copy covers the transform as well as the camera's settings: "Eye" started at (1, 2,
         // -10) and ends where "Other" stands.
         ExpectVector(s.camera->QueryComponent<Transform>()->GetPosition(), Vector3f(0, 5, 0));
     }},
    {"IsFiltered", {"Camera::IsFiltered"}, [](Scene& s) { s.argument = &s.other->GetGameObject(); },
     [](Scene&, MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }, kNotUnwrapped},
    {"IsFiltered(null)", {"Camera::IsFiltered"}, Nothing,
     [](Scene&, MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }, kNotUnwrapped},

    // --- The alias properties ---------------------------------------------------------------------
    {"fov", {"Camera::set_fieldOfView", "Camera::get_fieldOfView"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         // The value read back through the alias and the engine's own must both be 30. The first
         // alone could pass if the alias kept a value of its own.
         EXPECT_FLOAT_EQ(Unboxed<float>(r), 30);
         EXPECT_FLOAT_EQ(s.camera->GetFov(), 30);
     }},
    {"near", {"Camera::set_nearClipPlane", "Camera::get_nearClipPlane"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         EXPECT_FLOAT_EQ(Unboxed<float>(r), 0.5f);
         EXPECT_FLOAT_EQ(s.camera->GetNear(), 0.5f);
     }},
    {"far", {"Camera::set_farClipPlane", "Camera::get_farClipPlane"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         EXPECT_FLOAT_EQ(Unboxed<float>(r), 300);
         EXPECT_FLOAT_EQ(s.camera->GetFar(), 300);
     }},
    {"isOrthoGraphic", {"Camera::set_orthographic", "Camera::get_orthographic"}, Nothing,
     [](Scene& s, MonoObject* r)
     {
         EXPECT_TRUE(Unboxed<MonoBoolean>(r));
         EXPECT_TRUE(s.camera->GetOrthographic());
     }},
};

// Owns the managers and the scene around each test. SetUp installs an empty render manager, tests
// call BuildScene themselves, once or once per table row, and Run sends a named operation to the
// managed probe. Tests that loop pair each BuildScene with DestroyScene; the others leave the last
// scene to TearDown.
class ScriptedCameras : public ::testing::Test
{
public:
    void SetUp() override
    {
        SetScreenManager(new ScreenManagerIPhone());
        m_Manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        // The slot in the global table is what makes this object the engine's render manager, so
        // it has to be filled before any camera is made.
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Manager;
        // Without a texture target a camera takes its pixel sizes and its implicit aspect from
        // this rect.
        m_Manager->SetWindowRect(Rectf(0, 0, kWindowWidth, kWindowHeight));
    }

    void TearDown() override
    {
        // Also clears up after a test that left early through a failed ASSERT. The scene goes
        // first, while the manager whose lists hold the cameras still exists.
        DestroyScene();
        // Emptied before the manager is destroyed, so the table does not keep a pointer to a
        // deleted object for the next test.
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
        ReleaseScreenManager();
    }

    // Makes a game object with a transform, places it and then adds the camera to it. The returned
    // reference belongs to the game object, so it ends when that object or the component is
    // destroyed.
    Camera& MakeCamera(const char* name, const Vector3f& position, float depth = 0)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // Stores the id and not the pointer: several tests destroy objects themselves, and an id
        // can be kept after that while the pointer would dangle.
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        std::string error;
        Component* component = AddComponent(*gameObject, ClassID(Camera), nullptr, &error);
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so
        // work only in functions returning void.
        EXPECT_NE(component, nullptr) << error;
        Camera& camera = *static_cast<Camera*>(component);
        camera.SetDepth(depth);
        return camera;
    }

    // Makes an object without a game object and registers it for clean-up. classID has to name T
    // or a class derived from it, since the static_cast checks nothing.
    template<class T>
    T* MakeAsset(int classID)
    {
        T* object = static_cast<T*>(Object::CreateByClassID(classID));
        object->Reset();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // "Eye" keeps the default settings that the expected values rely on, field of view 60, near
    // 0.3, far 1000 and depth 0. "Other" differs in position, depth and field of view, so a test
    // can tell from a value which of the two cameras it came from.
    void BuildScene()
    {
        m_Scene = Scene();
        m_Scene.camera = &MakeCamera("Eye", Vector3f(1, 2, -10));
        m_Scene.other = &MakeCamera("Other", Vector3f(0, 5, 0), -1);
        m_Scene.other->SetFov(20);
        m_Scene.texture = MakeAsset<RenderTexture>(ClassID(RenderTexture));
        m_Scene.texture->SetWidth(64);
        m_Scene.texture->SetHeight(32);
        m_Scene.shader = MakeAsset<Shader>(ClassID(Shader));
    }

    void DestroyScene()
    {
        // The "current" case leaves "Other" as the current camera. Clearing it before the objects
        // go keeps the manager from pointing at a destroyed camera.
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(nullptr);
        DestroyTestObjects(m_Objects);
        m_Scene = Scene();
    }

    // Takes the managed objects directly, for tests whose receiver or argument is null, destroyed
    // or built by hand. The caller must fetch a wrapper before destroying its native object.
    MonoObject* Run(const char* name, MonoObject* camera, MonoObject* other, MonoObject** exception)
    {
        void* args[] = {NewManagedStringFromUtf8(name), camera, other};
        return CallProbe("RunCamera", 3, args, exception);
    }

    MonoObject* Run(const char* name, MonoObject** exception)
    {
        // Reads the scene at the time of the call, so an argument set by prepare is picked up.
        // With none set the probe receives null, which is what the "IsFiltered(null)" case relies
        // on.
        return Run(name, NativeObjectToManaged(m_Scene.camera), NativeObjectToManaged(m_Scene.argument), exception);
    }

    RenderManager* m_Manager = nullptr;
    std::vector<int> m_Objects;
    Scene m_Scene;
};

// The managed class whose registered calls the coverage test compares with the table.
std::set<std::string> CameraClass() { return {"TolvuEngine.Camera"}; }
} // namespace

TEST_F(ScriptedCameras, EveryMemberReachesItsEngineOperation)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        BuildScene();
        c.prepare(m_Scene);
        // Starts after prepare, so only what the script operation itself logs counts against the
        // case.
        LogCapture log;
        MonoObject* thrown = nullptr;
        MonoObject* result = Run(c.name, &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
        // Any message fails the case, even when the returned value is right.
        for (const LogCapture::Entry& entry : log.Entries())
            ADD_FAILURE() << "logged: " << entry.message;
        // After an exception there is no meaningful result to unbox, and the failure is already
        // recorded above.
        if (thrown == nullptr)
            c.check(m_Scene, result);
        DestroyScene();
    }
}

// The cases go through every internal call of Camera, each one the runtime registers.
TEST_F(ScriptedCameras, TheCasesCoverEveryRegisteredCallOfCamera)
{
    std::vector<std::vector<const char*>> calls;
    for (const Case& c : kCases)
        calls.push_back(c.calls);
    // The rendering calls draw, so their tests are those of CameraRenderScriptTests.cpp.
    calls.push_back({"Camera::DoClear", "Camera::Render", "Camera::RenderDontRestore", "Camera::RenderWithShader",
                     "Camera::SetupCurrent", "Camera::Internal_RenderToCubemapTexture",
                     "Camera::Internal_RenderToCubemapRT"});
    std::map<std::string, int> perClass = ExpectCasesCoverTheRegisteredCalls(CameraClass(), calls);
    // The table names 61 different calls and the list above adds 7. A call used by several rows,
    // such as Camera::get_main or Camera::get_fieldOfView, counts once.
    EXPECT_EQ(perClass["TolvuEngine.Camera"], 68);
}

// An instance property and an INTERNAL_CALL_ form alike: NullReferenceException with an empty
// message, and nothing logged.
TEST_F(ScriptedCameras, EveryMemberOnADestroyedCameraRaisesNullReferenceWithAnEmptyMessage)
{
    for (const Case& c : kCases)
    {
        if (c.receiver != kUnwraps)
            continue;
        SCOPED_TRACE(c.name);
        BuildScene();
        // Still needed although the camera is about to go: it sets the argument, for example the
        // source of CopyFrom. With a usable argument in place, the exception can only come from
        // the receiver.
        c.prepare(m_Scene);
        // Both wrappers are fetched before the destruction, because afterwards m_Scene.camera
        // points at a deleted object. The managed wrapper outlives the native camera, which is the
        // state under test.
        MonoObject* managed = NativeObjectToManaged(m_Scene.camera);
        MonoObject* argument = NativeObjectToManaged(m_Scene.argument);
        DestroyObjectImmediateChecked(m_Scene.camera);
        LogCapture log;
        MonoObject* thrown = nullptr;
        Run(c.name, managed, argument, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(thrown), "");
        EXPECT_EQ(log.Count(), 0u);
        DestroyScene();
    }
}

TEST_F(ScriptedCameras, ANullCameraRaisesNullReferenceInBothForms)
{
    BuildScene();
    // One plain getter, one INTERNAL_CALL_ member and one INTERNAL_get_ property, which returns a
    // struct. Only the exception's class is compared here, not its message.
    for (const char* name : {"fieldOfView", "ScreenPointToRay", "backgroundColor"})
    {
        SCOPED_TRACE(name);
        MonoObject* thrown = nullptr;
        Run(name, nullptr, nullptr, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    }
}

// Null, a destroyed render texture and a texture of another class all mean the screen.
TEST_F(ScriptedCameras, AnUnusableTargetTextureMeansTheScreen)
{
    struct Target
    {
        const char* name;
        // Receives the fixture because a captureless lambda has no other way to MakeAsset, and
        // runs after BuildScene because it works on that scene's objects.
        MonoObject* (*make)(ScriptedCameras&, Scene&);
    };
    const Target targets[] = {
        {"null", [](ScriptedCameras&, Scene&) -> MonoObject* { return nullptr; }},
        {"destroyed",
         [](ScriptedCameras&, Scene& s)
         {
             MonoObject* managed = NativeObjectToManaged(s.texture);
             DestroySingleObject(s.texture);
             // The texture is gone, so the scene must not keep its address; the wrapper returned
             // below still refers to the destroyed object.
             s.texture = nullptr;
             return managed;
         }},
        // A render-texture wrapper whose object is a plain texture, as stored data could name one.
        {"another class",
         [](ScriptedCameras& test, Scene&)
         {
             Texture2D* plain = test.MakeAsset<Texture2D>(ClassID(Texture2D));
             // mono_object_new allocates without running a constructor, so no native render
             // texture is created. The link is then written by hand to a Texture2D, giving a
             // managed type that disagrees with its native object.
             MonoObject* wrapper = mono_object_new(mono_domain_get(), GetMonoManager().GetCommonClasses().renderTexture);
             WriteManagedWrapperLink(wrapper, plain);
             return wrapper;
         }},
    };
    for (const Target& target : targets)
    {
        SCOPED_TRACE(target.name);
        BuildScene();
        RenderTexture* before = MakeAsset<RenderTexture>(ClassID(RenderTexture));
        // Gives the camera a working target first. Without it a setter that ignored the unusable
        // value would pass, since the target would have been null all along.
        m_Scene.camera->SetTargetTexture(before);
        MonoObject* value = target.make(*this, m_Scene);
        LogCapture log;
        MonoObject* thrown = nullptr;
        Run("targetTexture=", NativeObjectToManaged(m_Scene.camera), value, &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown);
        // Looks at the stored reference itself. It has to be cleared, not merely fail to resolve
        // to a texture.
        EXPECT_TRUE(m_Scene.camera->GetTargetTexturePPtr().IsNull());
        // Moved from the render-texture list back to the screen's.
        EXPECT_EQ(m_Manager->GetScreenCameras().size(), 2u);
        EXPECT_EQ(m_Manager->GetOffscreenCameras().size(), 0u);
        DestroyScene();
    }
}

TEST_F(ScriptedCameras, MainIsTheFirstEnabledCameraOfTheTaggedListNotTheLowestDepth)
{
    struct Setup
    {
        const char* name;
        void (*arrange)(ScriptedCameras&, Scene&);
        // A number and not a pointer, because the table exists before the scene of each row is
        // built.
        int expected; // 0 none, 1 the first tagged camera, 2 the second
    };
    const Setup setups[] = {
        // "Eye" (depth 0) is tagged before "Other" (depth -1).
        {"first tagged wins", [](ScriptedCameras&, Scene&) {}, 1},
        {"a disabled camera is skipped", [](ScriptedCameras&, Scene& s) { s.camera->SetEnabled(false); }, 2},
        {"an inactive game object is skipped",
         [](ScriptedCameras&, Scene& s) { s.camera->GetGameObject().Deactivate(kNormalDeactivate); }, 2},
        {"none enabled gives null",
         [](ScriptedCameras&, Scene& s)
         {
             s.camera->SetEnabled(false);
             s.other->SetEnabled(false);
         },
         0},
        {"untagged cameras give null",
         [](ScriptedCameras&, Scene& s)
         {
             s.camera->GetGameObject().SetTag(0);
             s.other->GetGameObject().SetTag(0);
         },
         0},
    };
    for (const Setup& setup : setups)
    {
        SCOPED_TRACE(setup.name);
        BuildScene();
        // The order of these two calls matters: "Eye" enters the tagged list first. By depth
        // "Other" (-1) would come first, so the row "first tagged wins" tells the two orders
        // apart. The arrange step follows, so that it can disable or untag cameras already in the
        // list.
        m_Scene.camera->GetGameObject().SetTag(kMainCameraTagNumber);
        m_Scene.other->GetGameObject().SetTag(kMainCameraTagNumber);
        setup.arrange(*this, m_Scene);
        LogCapture log;
        MonoObject* thrown = nullptr;
        MonoObject* result = Run("main", &thrown);
        EXPECT_EQ(thrown, nullptr);
        MonoObject* expected = setup.expected == 1   ? NativeObjectToManaged(m_Scene.camera)
                               : setup.expected == 2 ? NativeObjectToManaged(m_Scene.other)
                                                     : nullptr;
        EXPECT_EQ(result, expected);
        // Finding no main camera is an ordinary answer: null, without a message.
        EXPECT_EQ(log.Count(), 0u);
        DestroyScene();
    }
}

// Rays through pixels of two cameras, the second turned 90 degrees about y (forward +x, right
// -z), against the ray computed here from the position, axes, field of view, aspect and near
// plane; the z of the screen point plays no part.
TEST_F(ScriptedCameras, ScreenPointToRayIsTheRayThroughThePixelFromTheProjection)
{
    struct Pose
    {
        const char* name;
        Quaternionf rotation;
        // Written by hand and not derived from the rotation, so the expected ray does not depend
        // on the engine's quaternion code.
        Vector3f right, up, forward;
        float fov, nearPlane;
    };
    // Sine and cosine of 45 degrees, half the turn: the quaternion (0, s, 0, s), in the order x,
    // y, z, w, turns by 90 degrees about y.
    const float s = std::sqrt(0.5f);
    const Pose poses[] = {
        {"looking along +z", Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 60, 0.3f},
        {"turned about y", Quaternionf(0, s, 0, s), Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), 40, 2},
    };
    // The centre, two opposite corners, a pixel off both axes and one with fractions, which must
    // not be rounded to whole pixels.
    const float pixels[][2] = {{160, 240}, {0, 0}, {320, 480}, {40, 400}, {300.5f, 12.25f}};
    BuildScene();
    Camera& camera = *m_Scene.camera;
    MonoObject* managed = NativeObjectToManaged(&camera);
    // Invoked directly instead of through the probe, whose operations use fixed values; this test
    // has to pass its own points.
    MonoMethod* rayMethod = mono_class_get_method_from_name(GetMonoManager().GetEngineClass("Camera"), "ScreenPointToRay", 1);
    ASSERT_NE(rayMethod, nullptr);
    for (const Pose& pose : poses)
    {
        SCOPED_TRACE(pose.name);
        // Only the rotation changes, so the position stays (1, 2, -10) as given to HandRay below.
        // Each pose sets rotation, field of view and near plane, so nothing carries over from the
        // pose before.
        camera.QueryComponent<Transform>()->SetRotation(pose.rotation);
        camera.SetFov(pose.fov);
        camera.SetNear(pose.nearPlane);
        for (const auto& pixel : pixels)
        {
            SCOPED_TRACE(pixel[0]);
            // For the turned pose and pixel (320, 480): tan 20 = 0.36397, times the aspect
            // 0.24265, so d is (1, 0.36397, -0.24265) and with near 2 the origin is (3, 2.7279,
            // -10.4853).
            const Ray expected = HandRay(Vector3f(1, 2, -10), pose.right, pose.up, pose.forward, pose.fov, kAspect,
                                         pose.nearPlane, pixel[0], pixel[1], kWindowWidth, kWindowHeight);
            for (float z : {0.0f, 500.0f})
            {
                Vector3f point(pixel[0], pixel[1], z);
                // mono_runtime_invoke takes a value type by the address of its data, unlike the
                // object references that Run passes.
                void* args[] = {&point};
                MonoObject* thrown = nullptr;
                MonoObject* result = mono_runtime_invoke(rayMethod, managed, args, &thrown);
                ASSERT_EQ(thrown, nullptr);
                const Ray ray = Unboxed<Ray>(result);
                // The origin gets a looser tolerance than the direction: its coordinates reach
                // about 10, where float steps are coarser than for the components of a unit
                // vector.
                ExpectVector(ray.origin, expected.origin, 2e-4f);
                ExpectVector(ray.direction, expected.direction, 2e-5f);
            }
        }
    }
}

// The z of a screen point is the signed distance along the view direction, so -10 means 10 units
// behind the camera. Scripts can use the sign to reject such points, whose x and y still look like
// ordinary pixels.
TEST_F(ScriptedCameras, APointBehindTheCameraHasANegativeScreenZ)
{
    BuildScene();
    MonoObject* thrown = nullptr;
    MonoObject* result = Run("WorldToScreenPoint behind", &thrown);
    ASSERT_EQ(thrown, nullptr);
    EXPECT_NEAR(Unboxed<Vector3f>(result).z, -10, 1e-4f);
}

TEST_F(ScriptedCameras, APixelRectOnATargetWithoutWidthMakesTheRectZero)
{
    BuildScene();
    // The setter divides pixels by the target's size, and here the width is 0. All four values
    // must become 0, the vertical ones too, although the height of 480 could still be divided by.
    // The window need not be restored, as each test has its own render manager.
    m_Manager->SetWindowRect(Rectf(0, 0, 0, 480));
    MonoObject* thrown = nullptr;
    Run("pixelRect=", &thrown);
    ASSERT_EQ(thrown, nullptr);
    ExpectRect(m_Scene.camera->GetNormalizedViewportRect(), Rectf(0, 0, 0, 0));
    MonoObject* rect = Run("rect", &thrown);
    ExpectRect(Unboxed<Rectf>(rect), Rectf(0, 0, 0, 0));
}

// A set aspect stays through rect changes; after ResetAspect a rect change recomputes it.
TEST_F(ScriptedCameras, AScriptSetAspectSurvivesRectChangesUntilResetAspect)
{
    BuildScene();
    MonoObject* thrown = nullptr;
    Run("aspect=", &thrown);
    Run("rect=", &thrown);
    ASSERT_EQ(thrown, nullptr);
    // The rect is now 160 x 240 pixels, which would give 0.6667 if the aspect followed it.
    EXPECT_FLOAT_EQ(Unboxed<float>(Run("aspect", &thrown)), 2.5f);
    Run("ResetAspect", &thrown);
    // rect (0.5, 0, 0.5, 0.5): 160 x 240.
    EXPECT_FLOAT_EQ(Unboxed<float>(Run("aspect", &thrown)), 160.0f / 240.0f);
    // A rect whose shape differs from the window's. The one before has the window's ratio of 2/3,
    // so it could not show whether the aspect is recomputed.
    m_Scene.camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 0.25f));
    // 320 x 120 once the rect changes.
    EXPECT_FLOAT_EQ(Unboxed<float>(Run("aspect", &thrown)), 320.0f / 120.0f);
    ASSERT_EQ(thrown, nullptr);
}

TEST_F(ScriptedCameras, ADepthChangeReordersAllCamerasAtOnce)
{
    BuildScene();
    MonoObject* thrown = nullptr;
    MonoObject* before = Run("allCameras", &thrown);
    ASSERT_EQ(Length(before), 2);
    EXPECT_EQ(At<MonoObject*>(before, 0), NativeObjectToManaged(m_Scene.other));
    // "Other" at 0.5 goes behind "Eye" at 0; the script then moves "Eye" to 3.
    m_Scene.other->SetDepth(0.5f);
    // "Eye" at 0 now comes before "Other" at 0.5. No frame is rendered between the change and this
    // call, so the new order cannot depend on one.
    MonoObject* unchanged = Run("allCameras", &thrown);
    EXPECT_EQ(At<MonoObject*>(unchanged, 0), NativeObjectToManaged(m_Scene.camera));
    Run("depth=", &thrown); // "Eye" to 3, after "Other" at 0.5
    MonoObject* after = Run("allCameras", &thrown);
    ASSERT_EQ(thrown, nullptr);
    ASSERT_EQ(Length(after), 2);
    EXPECT_EQ(At<MonoObject*>(after, 0), NativeObjectToManaged(m_Scene.other));
    EXPECT_EQ(At<MonoObject*>(after, 1), NativeObjectToManaged(m_Scene.camera));
}

// Both checks of the array come before the camera is unwrapped: a destroyed camera still gets
// the array's exception.
TEST_F(ScriptedCameras, LayerCullDistancesRefusesArraysOfAnotherLengthAndNull)
{
    struct Refusal
    {
        const char* name;
        const char* exception;
        // Compared in full, including the leading space of the two length messages.
        const char* message;
    };
    const Refusal refusals[] = {
        {"layerCullDistances=31", "TolvuEngine.TolvuException", " Array needs to contain exactly 32 floats for layerCullDistances."},
        {"layerCullDistances=33", "TolvuEngine.TolvuException", " Array needs to contain exactly 32 floats for layerCullDistances."},
        {"layerCullDistances=null", "System.NullReferenceException", ""},
    };
    for (const Refusal& refusal : refusals)
        for (bool destroyed : {false, true})
        {
            SCOPED_TRACE(std::string(refusal.name) + (destroyed ? " on a destroyed camera" : ""));
            BuildScene();
            float distances[kCameraNumLayers] = {};
            // One nonzero entry among zeros, so both an overwritten and a cleared array would be
            // noticed after the refusal.
            distances[3] = 7;
            m_Scene.camera->SetLayerCullDistances(distances);
            MonoObject* managed = NativeObjectToManaged(m_Scene.camera);
            if (destroyed)
                DestroyObjectImmediateChecked(m_Scene.camera);
            MonoObject* thrown = nullptr;
            // The array is made by the probe according to the name, so no second object is passed.
            Run(refusal.name, managed, nullptr, &thrown);
            EXPECT_EQ(ExceptionClassName(thrown), refusal.exception);
            EXPECT_EQ(ExceptionMessage(thrown), refusal.message);
            // A destroyed camera leaves m_Scene.camera dangling, so its distances can be read only
            // in the other run.
            if (!destroyed)
            {
                EXPECT_FLOAT_EQ(m_Scene.camera->GetLayerCullDistances()[3], 7);
                EXPECT_FLOAT_EQ(m_Scene.camera->GetLayerCullDistances()[4], 0);
            }
            DestroyScene();
        }
}

// Null, a destroyed camera and an object of another class: an error, nothing changed; the
// receiver is not needed for that.
TEST_F(ScriptedCameras, CopyFromWithoutASourceLogsAndChangesNothing)
{
    // Kind 0 leaves the source null, 1 passes the wrapper of a destroyed camera and 2 a wrapper of
    // the camera class linked to a render texture.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        BuildScene();
        MonoObject* source = nullptr;
        if (kind == 1)
        {
            source = NativeObjectToManaged(m_Scene.other);
            DestroyObjectImmediateChecked(m_Scene.other);
        }
        else if (kind == 2)
        {
            source = mono_object_new(mono_domain_get(), GetMonoManager().GetCommonClasses().camera);
            WriteManagedWrapperLink(source, m_Scene.texture);
        }
        // Starts after the source is prepared, so the message looked for below comes from CopyFrom
        // and not from destroying a camera.
        LogCapture log;
        MonoObject* thrown = nullptr;
        Run("CopyFrom", NativeObjectToManaged(m_Scene.camera), source, &thrown);
        EXPECT_EQ(thrown, nullptr);
        EXPECT_TRUE(log.Contains("Camera to copy from must not be null"));
        // "Eye" has 60 and "Other" 20, so a copy that went ahead from "Other" would show here.
        EXPECT_FLOAT_EQ(m_Scene.camera->GetFov(), 60);
        DestroyScene();
    }
}
