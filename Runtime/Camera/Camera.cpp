/*
 * Keeps a camera's settings, turns them into matrices, and converts points between world, screen
 * and viewport. Setters change a field and mark matrices dirty; the getters rebuild an implicit
 * matrix on its next read, and world-to-clip is the product of projection and view. Changes of
 * viewport or target also refresh the aspect while it is implicit. A culling first tests that the
 * camera can be rendered, then sends kPreCull, then fills m_VisibleList through the camera's own
 * Culler. The free functions at the end do the projection maths and set up the device's viewport
 * and matrices.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/SavedMaterialProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const int kMainCameraTag = 5;
// Only the room reserved at construction; the list can grow past it.
const int kVisibleListCapacity = 200;

// The old stored form of the clear flags: bits of which these combinations had names.
const int kOldClearDepthOnly = 0x100;
const int kOldClearColor = 0x4000;
// The two bits above together: 0x4000 | 0x100 = 0x4100.
const int kOldClearColorAndDepth = 0x4100;

// Answers for the player settings until SetPlayerRenderingPathFunction supplies another function.
// The static flag limits the message to the first call, so repeated GetRenderingPath calls do not
// fill the log.
int FreshPlayerSettingsRenderingPath()
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        LogString("Cameras read no player settings in this program: the rendering path of fresh settings is used");
    }
    return 1;
}

// Never null: it starts at the default and the setter turns null back into the default, so
// GetRenderingPath calls it unchecked.
PlayerRenderingPathFunction g_PlayerRenderingPath = &FreshPlayerSettingsRenderingPath;

bool IsFinite(float value)
{
    return std::isfinite(value);
}
}

void SetPlayerRenderingPathFunction(PlayerRenderingPathFunction function)
{
    g_PlayerRenderingPath = function ? function : &FreshPlayerSettingsRenderingPath;
}

// The matrices start as identity but are marked dirty, so the first read builds them from the
// fields. Both matrices and the aspect start implicit, which means derived from the transform, the
// lens settings and the viewport until a caller sets its own.
Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_ClearFlags(kCameraClearSkybox), m_BackGroundColor(0, 0, 0, 0),
      m_NormalizedViewPortRect(0, 0, 1, 1), m_CullingMask(0xFFFFFFFFu), m_Depth(0), m_Velocity(0, 0, 0),
      m_LastPosition(0, 0, 0), m_OrthographicSize(100), m_FieldOfView(60), m_NearClip(0.3f), m_FarClip(1000),
      m_RenderingPath(-1), m_Aspect(1), m_Culler(nullptr), m_RenderLoop(nullptr),
      m_WorldToCameraMatrix(Matrix4x4f::identity), m_ProjectionMatrix(Matrix4x4f::identity),
      m_WorldToClipMatrix(Matrix4x4f::identity), m_DirtyWorldToCameraMatrix(true), m_DirtyProjectionMatrix(true),
      m_DirtyWorldToClipMatrix(true), m_ImplicitWorldToCameraMatrix(true), m_ImplicitProjectionMatrix(true),
      m_ImplicitAspect(true), m_Orthographic(false), m_CurrentTargetTexture(nullptr), m_CubeFace(-1),
      m_DepthTextureMode(0), m_DepthTexture(nullptr), m_DepthNormalsTexture(nullptr), m_MatrixRebuilds(0)
{
    m_VisibleList.reserve(kVisibleListCapacity);
    // Zero means that a layer has no cull distance of its own; GetRelativeLayerCullDistances
    // passes it on unchanged.
    std::fill(std::begin(m_LayerCullDistances), std::end(m_LayerCullDistances), 0.0f);
}

Camera::~Camera()
{
    // The depth textures and the render loop belong to camera rendering, which releases
    // them with the camera; the manager must not keep it.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    // A culling of this camera in progress (the camera destroyed from its messages) deletes
    // the culler when it ends.
    Culler::Destroy(m_Culler);
    m_Culler = nullptr;
    ClearIntermediateRenderers();
    ReleaseDepthTextures();
    DeleteRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
}

// Routes kTransformChanged to TransformChanged, which is how a moved camera learns that its view
// matrix is out of date.
void Camera::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Camera, kTransformChanged, TransformChanged);
}

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_BackGroundColor.SetFromColorRGBA32(ColorRGBA32(49, 77, 121, 5));
    m_Depth = 0;
    m_Aspect = 1;
    m_NearClip = 0.3f;
    m_FarClip = 1000;
    m_RenderingPath = -1;
    m_Orthographic = false;
    m_OrthographicSize = 100;
    m_FieldOfView = 60;
    m_ClearFlags = kCameraClearSkybox;
    // The fields above were written without their setters, so the matrices have to be marked here.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

// Brings stored values into a usable range. The path is held to -1..2, and a perspective near
// plane to at least 0.01, since a perspective projection cannot have its near plane at zero. The
// far plane is then kept beyond the near one: near 0.3 with far 0.1 gives far 0.31, so the near
// plane has to be settled first. A NaN near plane passes through std::max unchanged and is
// reported below.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 2);
    if (!m_Orthographic)
        m_NearClip = std::max(m_NearClip, 0.01f);
    m_FarClip = std::max(m_FarClip, m_NearClip + 0.01f);
    const Rectf& r = m_NormalizedViewPortRect;
    if (!IsFinite(r.x) || !IsFinite(r.y) || !IsFinite(r.width) || !IsFinite(r.height) || !IsFinite(m_NearClip) ||
        !IsFinite(m_FarClip) || !IsFinite(m_FieldOfView) || !IsFinite(m_OrthographicSize))
        ErrorStringObject(Format("Camera '%s' has a viewport, clip plane, field of view or size that is not a number; "
                                 "it is not rendered",
                                 GetName()),
                          this);
}

void Camera::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Outside a load from disk the camera may already be registered while its fields have changed,
    // so it is removed and added again to let the manager place it by the current values.
    if ((awakeMode & kDidLoadFromDisk) == 0 && IsAddedToManager())
        ReinsertInManager();
    // Fields can change without going through the setters before an awake, so no cached matrix is
    // kept.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    UpdateImplicitAspect();
    UpgradeClearFlags();
}

// Converts the old stored clear flags into the current values and leaves values already in the
// current range alone, so running it on every awake changes nothing further. For example, 0x4000
// becomes a solid colour clear, 0x100 a depth-only clear and 0 no clear; an unknown value falls
// back to the skybox.
void Camera::UpgradeClearFlags()
{
    if (m_ClearFlags >= kCameraClearSkybox && m_ClearFlags <= kCameraClearNothing)
        return;
    // An old camera with its own skybox under a level skybox keeps drawing one.
    const Skybox* skybox = QueryComponent<Skybox>();
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Tested before the switch, so it overrides whatever the old bits say. It needs an enabled
    // Skybox component, a level skybox material and a perspective camera, all three together.
    if (skybox != nullptr && skybox->GetEnabled() && settings != nullptr && settings->GetSkyboxMaterial() != nullptr &&
        !m_Orthographic)
    {
        m_ClearFlags = kCameraClearSkybox;
        return;
    }
    switch (m_ClearFlags)
    {
    case kOldClearDepthOnly:
        m_ClearFlags = kCameraClearDepthOnly;
        break;
    case kOldClearColor:
    case kOldClearColorAndDepth:
        m_ClearFlags = kCameraClearSolidColor;
        break;
    case 0:
        m_ClearFlags = kCameraClearNothing;
        break;
    default:
        m_ClearFlags = kCameraClearSkybox;
        break;
    }
}

// Removes and adds the camera without touching the culler, the velocity or the last position,
// unlike the RemoveFromManager and AddToManager pair used by SetDepth.
void Camera::ReinsertInManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    UpdateImplicitAspect();
    // Velocity restarts from the present position, so the distance moved while the camera was out
    // of the manager does not count as motion.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
}

void Camera::RemoveFromManager()
{
    if (m_Culler != nullptr)
        m_Culler->Flush();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

// The projection does not depend on the transform, so only the view and the product containing it
// are marked.
void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// --- Settings ----------------------------------------------------------------------------------

void Camera::MarkProjectionDirty()
{
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetFov(float value)
{
    m_FieldOfView = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

// An aspect set here is kept through viewport and target changes, because UpdateImplicitAspect
// does nothing until ResetAspect makes the aspect implicit again.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionDirty();
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf r = GetScreenViewportRect();
    // An empty viewport has no shape; it is not rendered, and its aspect stays finite.
    m_Aspect = r.height > 0 ? r.width / r.height : 1.0f;
    MarkProjectionDirty();
    m_ImplicitAspect = true;
}

// Called wherever the viewport's pixel size may have changed: on awake, on joining the manager,
// and after a new viewport rectangle or target texture.
void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

// A registered camera leaves and rejoins, so the manager receives it with the new depth. This also
// flushes the culler and restarts the velocity at zero.
void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsAddedToManager())
    {
        RemoveFromManager();
        AddToManager();
    }
}

// Resolves the stored path to one that can be used here. With the default function, a stored -1
// first becomes 1 and then 0.
int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == -1)
        path = g_PlayerRenderingPath();
    // Only the vertex-lit path exists on this platform.
    if (path == 1 || path == 2)
        path = 0;
    return path;
}

// The rectangle is stored as given, even if it reaches outside 0..1; GetScreenViewportRect clips
// it to the target on each read.
void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

// The size in pixels of what the camera draws to: its target texture if it has one, otherwise the
// render manager's window. The normalized viewport is scaled by this size.
void Camera::GetTargetSize(float& width, float& height) const
{
    if (RenderTexture* target = GetTargetTexture())
    {
        width = float(target->GetWidth());
        height = float(target->GetHeight());
        return;
    }
    const Rectf window = GetRenderManagerWindowRect();
    width = window.width;
    height = window.height;
}

// Scales the normalized rectangle to pixels and cuts it to the target. On an 800 by 600 target, x
// -0.25 with width 1 covers pixels -200 to 600, so the result starts at 0 and is 600 wide. A
// rectangle wholly outside ends with a zero width or height, never a negative one.
Rectf Camera::GetScreenViewportRect() const
{
    float w, h;
    GetTargetSize(w, h);
    const Rectf& n = m_NormalizedViewPortRect;
    const Rectf r(n.x * w, n.y * h, n.width * w, n.height * h);
    Rectf out;
    out.x = std::max(r.x, 0.0f);
    out.y = std::max(r.y, 0.0f);
    out.width = std::max(0.0f, std::min(r.x + r.width, w) - out.x);
    out.height = std::max(0.0f, std::min(r.y + r.height, h) - out.y);
    return out;
}

// The inverse of the scaling in GetScreenViewportRect: on 800 by 600, pixels (200, 150, 400, 300)
// become (0.25, 0.25, 0.5, 0.5). A target without a size stores an empty rectangle instead of
// dividing by zero, and IsValidToRender then refuses the camera.
void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    float w, h;
    GetTargetSize(w, h);
    if (w > 0 && h > 0)
        SetNormalizedViewportRect(Rectf(pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h));
    else
        SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
}

// Mirrors the viewport for the way the screen is held. Only drawing to the screen is affected, so
// an active render texture gets the plain rectangle.
Rectf Camera::GetPhysicalViewportRect() const
{
    Rectf r = GetScreenViewportRect();
    if (RenderTexture::GetActive() != nullptr)
        return r;
    const ScreenManager* screen = GetScreenManagerPtr();
    const int orientation = screen ? screen->GetScreenOrientation() : kPortrait;
    const Rectf window = GetRenderManagerWindowRect();
    // Mirroring keeps the size and moves the origin: in a window 800 wide, a viewport at x 0 with
    // width 200 moves to 600. Upside-down portrait matches both tests and is mirrored on both
    // axes.
    if (orientation == kPortraitUpsideDown || orientation == kLandscapeLeft)
        r.x = window.width - (r.x + r.width);
    if (orientation == kLandscapeRight || orientation == kPortraitUpsideDown)
        r.y = window.height - (r.y + r.height);
    return r;
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture;
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    SetTargetTexture(PPtr<RenderTexture>(texture));
}

void Camera::SetTargetTexture(PPtr<RenderTexture> texture)
{
    if (texture == m_TargetTexture)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    // Both answers are taken before the texture is replaced and the camera is reinserted, since
    // those steps change what the questions refer to.
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraPtr() == this;
    const bool hadTarget = !m_TargetTexture.IsNull();
    m_TargetTexture = texture;
    if (IsAddedToManager())
        ReinsertInManager();
    // The implicit aspect follows the new target's size.
    UpdateImplicitAspect();
    // A camera moved from one texture to another stays current; one that moved between the
    // screen and a texture does not.
    if (wasCurrent && hadTarget && !texture.IsNull())
        manager->SetCurrentCamera(this);
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader;
}

// The shader and its tag belong together; ResetReplacementShader clears both.
void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = PPtr<Shader>();
    m_ReplacementTag.clear();
}

void Camera::SetLayerCullDistances(const float distances[kCameraNumLayers])
{
    std::copy(distances, distances + kCameraNumLayers, m_LayerCullDistances);
}

// Expresses each layer's distance relative to the far plane. With the far plane at 1000, a layer
// distance of 200 gives -800. An unset distance of 0 stays 0 instead of becoming -1000.
void Camera::GetRelativeLayerCullDistances(float out[kCameraNumLayers]) const
{
    for (int i = 0; i < kCameraNumLayers; ++i)
        out[i] = m_LayerCullDistances[i] != 0 ? m_LayerCullDistances[i] - m_FarClip : 0.0f;
}

// --- Matrices ----------------------------------------------------------------------------------

void Camera::CalculateProjectionWithNear(float nearPlane, Matrix4x4f& out) const
{
    if (m_Orthographic)
    {
        // The size is half the height of the view: size 100 with aspect 1.5 spans -150..150 across
        // and -100..100 up.
        const float size = m_OrthographicSize;
        out.SetOrtho(-size * m_Aspect, size * m_Aspect, -size, size, nearPlane, m_FarClip);
    }
    else
    {
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, m_FarClip);
    }
}

// Rebuilds on demand from a const method, which also counts the rebuild. A custom matrix is
// returned untouched even while the dirty flag is set, so changes of near, far or field of view
// have no effect on it until ResetProjectionMatrix.
const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        CalculateProjectionWithNear(m_NearClip, m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
        ++m_MatrixRebuilds;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        // The camera looks down its negative z axis; its transform's scale never reaches the view.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        const Transform* transform = QueryComponent<Transform>();
        const Matrix4x4f worldToLocal =
            transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
        // Applied right to left: the point goes into the camera's local space first, and then z
        // changes sign. A point 5 units ahead has local z 5 and view z -5.
        m_WorldToCameraMatrix = flip * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
        ++m_MatrixRebuilds;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        // The view is applied first and the projection second. Reading both through their getters
        // brings either one up to date before the product is stored.
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
        ++m_MatrixRebuilds;
    }
    return m_WorldToClipMatrix;
}

// Inverted anew on each call, with the full 4x4 inverse because a caller may have set any matrix
// as the view.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out = Matrix4x4f::identity;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix().GetPtr(), out.GetPtr());
    return out;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f out = Matrix4x4f::identity;
    InvertMatrix4x4_Full(GetWorldToClipMatrix().GetPtr(), out.GetPtr());
    return out;
}

// The matrix stays in force until ResetProjectionMatrix. The projection itself needs no rebuild,
// but the product with the view does.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

// The custom matrix is still in the cache at this point, so it must be marked dirty or the next
// read would go on returning it.
void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    MarkProjectionDirty();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

// As with the projection, the cached custom matrix has to be marked out of date. The product is
// marked as well, because GetWorldToClipMatrix looks only at its own flag.
void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

Vector3f Camera::GetPosition() const
{
    const Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// --- Conversions -------------------------------------------------------------------------------

namespace
{
Rectf RoundedRect(const Rectf& r)
{
    const IntRect i = RoundRect(r);
    return Rectf(float(i.x), float(i.y), float(i.width), float(i.height));
}
}

// z is passed through unchanged by this conversion and its inverse; it is a distance from the
// camera, not a part of the viewport.
Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect();
    return Vector3f(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

// Divides by the viewport's pixel size, so the result has meaning only for a viewport that is not
// empty.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetScreenViewportRect();
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

// s.z is the wanted distance in front of the camera along its view direction. When the point
// cannot be unprojected the result is the world origin, which a caller cannot tell from a real hit
// on that point.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& s) const
{
    Vector3f out;
    if (!CameraUnProject(s, GetCameraToWorldMatrix(), GetClipToWorldMatrix(), RoundedRect(GetScreenViewportRect()),
                         out))
        return Vector3f(0, 0, 0);
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(v));
}

// The returned z is the distance in front of the camera, in the form ScreenToWorldPoint takes it.
// When the projection fails the result is zero, and ok, which may be null, tells the two cases
// apart.
Vector3f Camera::WorldToScreenPoint(const Vector3f& w, bool* ok) const
{
    Vector3f out;
    const bool projected =
        CameraProject(w, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), RoundedRect(GetScreenViewportRect()), out);
    if (ok != nullptr)
        *ok = projected;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& w) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(w));
}

// Unprojects the same pixel at two depths, the near plane and one unit beyond it, and takes the
// direction from one to the other. This serves both projections: perspective rays spread out from
// the camera, while orthographic ones come out parallel. The ray starts on the near plane. If
// either point fails, it starts at the camera and runs along world z.
Ray Camera::ScreenPointToRay(const Vector2f& s) const
{
    const Rectf viewport = RoundedRect(GetScreenViewportRect());
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    Vector3f p1, p2;
    if (CameraUnProject(Vector3f(s.x, s.y, m_NearClip), cameraToWorld, clipToWorld, viewport, p1) &&
        CameraUnProject(Vector3f(s.x, s.y, m_NearClip + 1.0f), cameraToWorld, clipToWorld, viewport, p2))
        return Ray(p1, Normalize(p2 - p1));
    return Ray(GetPosition(), Vector3f(0, 0, 1));
}

Ray Camera::ViewportPointToRay(const Vector2f& v) const
{
    const Rectf r = GetScreenViewportRect();
    return ScreenPointToRay(Vector2f(r.x + v.x * r.width, r.y + v.y * r.height));
}

// Unprojects the two ends of the viewport's lower edge at the far distance and measures between
// them.
float Camera::GetWorldWidthAtFarPlane() const
{
    const Rectf r = GetScreenViewportRect();
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(b - a);
}

bool Camera::IsValidToRender() const
{
    // Each test is written so that a NaN fails it; infinities are refused as well, since
    // they turn the matrices into NaN.
    const Rectf& r = m_NormalizedViewPortRect;
    if (!IsFinite(r.x) || !IsFinite(r.y) || !IsFinite(r.width) || !IsFinite(r.height))
        return false;
    // Also turns away negative sizes, and sizes so small that the aspect would be meaningless.
    if (!(r.width > 1e-5f) || !(r.height > 1e-5f))
        return false;
    // The rectangle must touch the 0..1 square. With width 0.5, an x of -0.4 passes because the
    // right edge is at 0.1, while -0.6 fails.
    if (!(r.x <= 1.0f) || !(r.x + r.width >= 0.0f) || !(r.y <= 1.0f) || !(r.y + r.height >= 0.0f))
        return false;
    if (!IsFinite(m_NearClip) || !IsFinite(m_FarClip) || !(m_FarClip > m_NearClip))
        return false;
    if (m_Orthographic)
        return IsFinite(m_OrthographicSize) && std::fabs(m_OrthographicSize) >= 1e-6f;
    // Only a perspective camera needs a near plane above zero; an orthographic one has returned by
    // now and may start at or behind its own position.
    return m_NearClip > 0.0f && IsFinite(m_FieldOfView) && std::fabs(m_FieldOfView) >= 1e-6f;
}

// --- Render layers ------------------------------------------------------------------------------

void Camera::AddRenderLayer(CameraRenderable* layer)
{
    m_RenderLayers.push_back(layer);
}

void Camera::RemoveRenderLayer(CameraRenderable* layer)
{
    // Takes out the first matching entry only; an unknown layer is ignored.
    auto found = std::find(m_RenderLayers.begin(), m_RenderLayers.end(), layer);
    if (found != m_RenderLayers.end())
        m_RenderLayers.erase(found);
}

// --- The render manager's two steps ------------------------------------------------------------

void Camera::Cull()
{
    // A registered camera's culling: with occlusion, and giving up if the camera is inactive or
    // disabled once kPreCull has been answered.
    CullWithParameters(GetPosition(), GetWorldToClipMatrix(), true, false);
}

void Camera::StandaloneCull()
{
    // Differs from Cull only in the last argument, which lets a disabled or inactive camera cull
    // on request.
    CullWithParameters(GetPosition(), GetWorldToClipMatrix(), true, true);
}

// Runs one culling into m_VisibleList. The list is cleared before the validity test, so a camera
// that cannot be rendered is left with an empty list and not with the one from its last culling.
void Camera::CullWithParameters(const Vector3f& viewer, const Matrix4x4f& worldToClip, bool useOcclusion,
                                bool evenIfDisabled)
{
    // A culling started from inside this camera's own culling is refused by the culler;
    // the list the outer culling filled stays for its render.
    if (m_Culler == nullptr || !m_Culler->IsCulling())
        m_VisibleList.clear();
    if (!IsValidToRender())
        return;
    Culler::SetRenderingActive(true);
    // A script answering "OnPreCull" may destroy the camera.
    const ObjectLifetimeWatch watch(*this);
    SendMessage(kPreCull);
    // Alive has to come first, as the other tests read the camera itself. The active and enabled
    // states are tested after the message because its receivers may have changed them.
    // evenIfDisabled waives those two but not Alive.
    if (watch.Alive() && ((IsActive() && GetEnabled()) || evenIfDisabled))
    {
        float distances[kCameraNumLayers];
        GetRelativeLayerCullDistances(distances);
        const TimeManager* time = GetTimeManagerPtr();
        GetCuller().Cull(viewer, worldToClip, m_CullingMask.m_Bits, distances, &m_IntermediateRenderers, m_VisibleList,
                         useOcclusion, time != nullptr ? time->GetFrameCount() : 0);
    }
    // Reached on both outcomes of the test above, so each start is matched by an end. The call is
    // static and does not need the camera to exist any more.
    Culler::SetRenderingActive(false);
}

// Created on the first culling, so a camera that never culls has none. The camera owns it and
// gives it up through Culler::Destroy in the destructor.
Culler& Camera::GetCuller()
{
    if (m_Culler == nullptr)
        m_Culler = new Culler();
    return *m_Culler;
}

// --- Skybox ------------------------------------------------------------------------------------

Tolvu::Material* Camera::GetSkyboxMaterial() const
{
    // The camera's own skybox wins only when it is enabled and has a material; if either is
    // lacking, the level's skybox is used. The result is null when that is absent too.
    if (const Skybox* skybox = QueryComponent<Skybox>())
        if (skybox->GetEnabled())
            if (Tolvu::Material* material = skybox->GetMaterial())
                return material;
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::RenderSkyboxForClearFlags()
{
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    if (Tolvu::Material* material = GetSkyboxMaterial())
        Skybox::RenderSkybox(material, *this);
}

// Takes over the other camera's placement, layer and settings. The culler, render loop, depth
// textures and visible list stay this camera's own, since each camera releases its own.
void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = QueryComponent<Transform>();
    const Transform* otherTransform = other.QueryComponent<Transform>();
    if (transform != nullptr && otherTransform != nullptr)
    {
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(otherTransform->GetRotation());
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && other.GetGameObjectPtr() != nullptr)
        gameObject->SetLayer(other.GetGameObjectPtr()->GetLayer());
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
}

IMPLEMENT_CLASS_HAS_INIT(Camera)
IMPLEMENT_OBJECT_SERIALIZE(Camera)

Camera* FindMainCamera()
{
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    // The first tagged object with an enabled camera wins, in the order the search returns them;
    // tagged objects without one are passed over.
    for (GameObject* gameObject : tagged)
    {
        Camera* camera = static_cast<Camera*>(gameObject->FindComponentOfClass(ClassID(Camera)));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

// --- Camera utilities --------------------------------------------------------------------------

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // Copies a row out of the matrix, because the planes are sums and differences of rows.
    auto row = [&](int r, float out[4]) {
        for (int c = 0; c < 4; ++c)
            out[c] = m.Get(r, c);
    };
    float r0[4], r1[4], r2[4], r3[4];
    row(0, r0);
    row(1, r1);
    row(2, r2);
    row(3, r3);
    // Builds a plane from a row sum or difference and scales it to a unit normal, so that its
    // distances are in world units. Normals point inwards: for an identity matrix, r3 + r0 gives
    // normal (1, 0, 0) and distance 1, which is x + 1 >= 0 inside. A zero normal is left as it is
    // to avoid dividing by zero.
    auto set = [](Plane& plane, const float a[4], const float b[4], float sign) {
        Vector3f normal(a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2]);
        float distance = a[3] + sign * b[3];
        const float length = Magnitude(normal);
        if (length > 0)
        {
            normal = normal / length;
            distance /= length;
        }
        plane = Plane(normal, distance);
    };
    set(planes[0], r3, r0, 1);
    set(planes[1], r3, r0, -1);
    set(planes[2], r3, r1, 1);
    set(planes[3], r3, r1, -1);
    set(planes[4], r3, r2, 1);
    set(planes[5], r3, r2, -1);
}

// Multiplies by a column-major matrix, with the translation in elements 12 to 14, and divides by
// w. A w near zero has no finite image, as for a point level with a perspective camera; out is
// then zero and the result false.
bool TransformPointProjective(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const float inverse = 1.0f / w;
    out = Vector3f(x * inverse, y * inverse, z * inverse);
    return true;
}

// Finds the world point under a pixel at distance s.z in front of the camera. It first unprojects
// the pixel at a fixed depth to get some point w on its line, measures how far ahead of the camera
// w lies, and then moves along the line to the wanted distance. The fixed depth therefore does not
// affect the answer beyond rounding.
bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const Rectf& vp, Vector3f& out)
{
    // Maps the viewport to -1..1: with x 0 and width 800, pixel 600 gives 600 * 2 / 800 - 1 = 0.5.
    const Vector3f ndc((s.x - vp.x) * 2.0f / vp.width - 1.0f, (s.y - vp.y) * 2.0f / vp.height - 1.0f, 0.95f);
    Vector3f w;
    if (!TransformPointProjective(clipToWorld, ndc, w))
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const Vector3f c = cameraToWorld.GetPosition();
    const Vector3f back = cameraToWorld.GetAxisZ();
    // The camera looks along its negative z axis, so the sign is turned to make distances ahead of
    // it positive.
    const float t = -Dot(back, w - c);
    // The perspective branch divides by t. Written as a negated comparison so that a NaN is
    // refused too.
    if (!(std::fabs(t) >= 1e-6f))
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    // An orthographic matrix has an inverse whose bottom row is 0, 0, 0, 1; any other bottom row
    // means that w varies, as it does in perspective.
    const bool perspective =
        clipToWorld[3] != 0 || clipToWorld[7] != 0 || clipToWorld[11] != 0 || clipToWorld[15] != 1;
    if (perspective)
        out = c + (w - c) * (s.z / t);
    else
        out = w + back * (t - s.z);
    return true;
}

// The counterpart of CameraUnProject: x and y become pixels in the viewport, and z is the distance
// ahead of the camera, not a depth buffer value. True means only that the division was possible; a
// point behind the camera also succeeds, with a negative z, so callers must check z themselves.
bool CameraProject(const Vector3f& w, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const Rectf& vp, Vector3f& out)
{
    Vector3f ndc;
    if (!TransformPointProjective(worldToClip, w, ndc))
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const Vector3f c = cameraToWorld.GetPosition();
    const Vector3f back = cameraToWorld.GetAxisZ();
    out.x = vp.x + (ndc.x + 1.0f) * vp.width * 0.5f;
    out.y = vp.y + (ndc.y + 1.0f) * vp.height * 0.5f;
    out.z = -Dot(back, w - c);
    return true;
}

namespace
{
// A pixel count from a float: NaN gives 0 and the int range holds, where a plain cast is
// undefined.
int ToPixels(float value)
{
    if (!(value == value))
        return 0;
    // The largest float below 2^31. The next float up is 2^31 itself, which does not fit an int.
    const float limit = 2147483520.0f;
    return int(std::clamp(value, -limit, limit));
}
}

// Positions use floor so that negative ones round the same way: -0.6 becomes -1, where a plain
// cast of -0.1 would give 0. Position and size are rounded separately, so the far edge can differ
// by a pixel from the rounded edge: x 0.5 with width 0.5 gives x 1 and width 1, ending at 2.
IntRect RoundRect(const Rectf& r)
{
    return IntRect{ToPixels(std::floor(r.x + 0.5f)), ToPixels(std::floor(r.y + 0.5f)), ToPixels(r.width + 0.5f),
                   ToPixels(r.height + 0.5f)};
}

// Turns a screen rectangle into the device's layout. Render textures take it unchanged. For the
// screen, y may be measured from the opposite edge: at height 600, y 0 with height 100 becomes
// 500. The flip comes before the landscape swap because it works on the unswapped y and height.
IntRect ScreenRectToDeviceRect(const IntRect& rect, const DeviceRectContext& context)
{
    IntRect out = rect;
    if (context.renderTextureActive)
        return out;
    if (!context.textureOriginFlag || context.renderTargetFlipped)
        out.y = context.screenHeight - out.y - out.height;
    if (context.orientation == kLandscapeLeft || context.orientation == kLandscapeRight)
    {
        std::swap(out.x, out.y);
        std::swap(out.width, out.height);
    }
    return out;
}

// Collects the device and screen state in one place, so the mapping above depends on nothing but
// its arguments. Without a screen manager it assumes portrait and a height of 0.
DeviceRectContext GetDeviceRectContext(const GfxDevice& device)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    DeviceRectContext context;
    context.renderTextureActive = RenderTexture::GetActive() != nullptr;
    context.textureOriginFlag = device.UsesOpenGLTextureCoords();
    context.renderTargetFlipped = device.IsRenderTargetFlipped();
    context.orientation = screen ? screen->GetScreenOrientation() : kPortrait;
    context.screenHeight = screen ? screen->GetHeight() : 0;
    return context;
}

IntRect ScreenRectToDeviceRect(const GfxDevice& device, const IntRect& rect)
{
    return ScreenRectToDeviceRect(rect, GetDeviceRectContext(device));
}

void SetDeviceViewportFromRect(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    // Rounded to whole pixels before the mapping, so flips and swaps work on exact integers.
    const IntRect r = ScreenRectToDeviceRect(device, RoundRect(rect));
    device.SetViewport(r.x, r.y, r.width, r.height);
}

// Maps one unit to one pixel over the rectangle, with y growing from rect.y upwards.
Matrix4x4f GetPixelMatrix(const Rectf& rect)
{
    Matrix4x4f m;
    m.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return m;
}

// Gives the shift, in pixels, for devices whose pixel and texel centres lie half a unit apart, and
// zero for others or when there is no device. The sign of y depends on whether a render texture is
// active.
void GetHalfTexelOffset(float& x, float& y)
{
    const GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !device->UsesHalfTexelOffset())
    {
        x = y = 0.0f;
        return;
    }
    x = 0.5f;
    y = RenderTexture::GetActive() != nullptr ? 0.5f : -0.5f;
}

void ApplyHalfTexelOffset(bool flip, Matrix4x4f& m)
{
    float x, y;
    GetHalfTexelOffset(x, y);
    if (flip)
        y = -y;
    // Same as moving the input by (-x, -y) before the matrix is applied, provided it has no
    // rotation, as with GetPixelMatrix. For a rectangle 800 wide, m[0] is 2 / 800 = 0.0025, so
    // half a pixel takes 0.00125 off m[12].
    m[12] -= m[0] * x;
    m[13] -= m[5] * y;
}

// The offset must be in the matrix before it goes to the device. Without setIdentityView the
// device keeps its present view matrix, which then also applies to what is drawn.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip)
{
    Matrix4x4f m = GetPixelMatrix(rect);
    ApplyHalfTexelOffset(flip, m);
    device.SetProjectionMatrix(m);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

// Maps 0..1 on both axes to the whole viewport, and replaces the device's projection and view.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noOffset)
{
    GfxDevice& device = GetGfxDevice();
    float ox = 0.0f, oy = 0.0f;
    if (device.UsesHalfTexelOffset() && !noOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        if (viewport[2] > 0 && viewport[3] > 0)
        {
            // The half pixel is expressed in 0..1 units here: 0.5 / 800 = 0.000625 for a viewport
            // 800 wide. Moving the bounds up by this moves the picture the other way, the same
            // direction as ApplyHalfTexelOffset. An empty viewport gets no offset, which avoids a
            // division by zero.
            ox = 0.5f / float(viewport[2]);
            oy = (RenderTexture::GetActive() != nullptr ? 0.5f : -0.5f) / float(viewport[3]);
        }
    }
    Matrix4x4f m;
    m.SetOrtho(ox, ox + 1.0f, oy, oy + 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(m);
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

// Takes copies of the three matrices so that code which loads its own, as the two functions above
// do, can put them back with Restore afterwards.
void DeviceMatrixState::Store(const GfxDevice& device)
{
    world = device.GetWorldMatrix();
    view = device.GetViewMatrix();
    projection = device.GetProjectionMatrix();
}

void DeviceMatrixState::Restore(GfxDevice& device) const
{
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection);
}
