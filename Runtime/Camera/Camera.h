#pragma once
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/BitField.h"

#include <string>
#include <vector>

class BaseRenderer;
class Culler;
class GfxDevice;
class IntermediateRenderer;
class RenderLoop;
class RenderTexture;
class Shader;
class Texture2D;
struct TransformInfo;
namespace Tolvu
{
class Material;
}

// What a camera calls before and after it draws the scene: the render layers on its game
// object (RenderLayer's second base).
class CameraRenderable
{
public:
    virtual void RenderBehind() = 0;
    virtual void RenderInFront() = 0;

protected:
    ~CameraRenderable() = default;
};

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4
};

enum
{
    kCameraNumLayers = 32
};

// Bits of Camera::Render's flags.
enum CameraRenderFlags
{
    kCameraRenderForced = 1,           // layers, filters and the GUI layer even when disabled
    kCameraRenderSetTargetAndViewport = 2,
    kCameraRenderPrepareImageFilters = 4,
    kCameraRenderDontRestore = 8
};

// A camera turns the scene into a picture: a view (world-to-camera and projection, cached
// and rebuilt only when a setting or the transform changed), a viewport on its target (the
// screen or a render texture), clear settings and a culling mask with per-layer far
// distances. While enabled on an active game object it is in the render manager's lists.
// Screen points are pixels of the target from its bottom left; the z of a screen or
// viewport point is the distance ahead of the camera. Main thread only.
class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Camera)
public:
    typedef std::vector<TransformInfo*> VisibleList;
    typedef std::vector<CameraRenderable*> RenderLayers;
    // One-frame renderers given to this camera only, culled as the scene's own are.
    typedef std::vector<BaseRenderer*> IntermediateRenderers;

    Camera(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    // AwakeAfterLoad: re-sorts in the manager, dirties the matrices, upgrades the clear flags.
    void Awake(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- Settings --------------------------------------------------------------------------
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);  // explicit until ResetAspect
    void ResetAspect();            // width / height of the pixel viewport; implicit again
    void UpdateImplicitAspect();

    int GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(int flags) { m_ClearFlags = flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);  // re-sorts the camera in the manager
    // The stored value; GetRenderingPath gives the one used.
    int GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    // -1 follows the player settings; forward and deferred (1, 2) render vertex-lit (0).
    int GetRenderingPath() const;

    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The viewport in pixels of the target, clipped to it.
    Rectf GetScreenViewportRect() const;
    void SetScreenViewportRect(const Rectf& pixels);
    // The pixel viewport mirrored for the screen orientation (screen targets only).
    Rectf GetPhysicalViewportRect() const;

    PPtr<RenderTexture> GetTargetTexturePPtr() const { return m_TargetTexture; }
    RenderTexture* GetTargetTexture() const;
    // Moves the camera between the manager's screen and render-texture lists.
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetTexture(PPtr<RenderTexture> texture);
    // The texture the render in progress draws into, and its cube face (camera rendering).
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    int GetCubeFace() const { return m_CubeFace; }
    void SetCubeFace(int face) { m_CubeFace = face; }

    Shader* GetReplacementShader() const;
    PPtr<Shader> GetReplacementShaderPPtr() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    void ResetReplacementShader();

    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    // Temporary textures of the render in progress (camera rendering).
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    void SetDepthTexture(RenderTexture* texture) { m_DepthTexture = texture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    void SetDepthNormalsTexture(RenderTexture* texture) { m_DepthNormalsTexture = texture; }

    // Far distance per layer; 0 uses the far clip plane.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kCameraNumLayers]);
    // out[i] = distance[i] - far, or 0 where the distance is 0 (what culling compares).
    void GetRelativeLayerCullDistances(float out[kCameraNumLayers]) const;

    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    // Camera rendering measures the velocity at each render.
    void SetVelocityAndLastPosition(const Vector3f& velocity, const Vector3f& lastPosition)
    {
        m_Velocity = velocity;
        m_LastPosition = lastPosition;
    }

    // --- Matrices --------------------------------------------------------------------------
    // Cached; a dirty implicit matrix is rebuilt, an explicit one is returned as set.
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    // Explicit until reset.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    bool IsImplicitProjection() const { return m_ImplicitProjectionMatrix; }
    bool IsImplicitWorldToCamera() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    // The implicit projection with another near plane (the skybox draws with it).
    void CalculateProjectionWithNear(float nearPlane, Matrix4x4f& out) const;
    // How many times a cached matrix was rebuilt (a query of an unchanged camera rebuilds
    // nothing).
    int GetMatrixRebuildCount() const { return m_MatrixRebuilds; }

    Vector3f GetPosition() const;

    // --- Conversions -----------------------------------------------------------------------
    Vector3f ViewportToScreenPoint(const Vector3f& viewport) const;
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ScreenToWorldPoint(const Vector3f& screen) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewport) const;
    Vector3f WorldToScreenPoint(const Vector3f& world, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& world) const;
    Ray ScreenPointToRay(const Vector2f& screen) const;
    Ray ViewportPointToRay(const Vector2f& viewport) const;
    float GetWorldWidthAtFarPlane() const;

    // False for an empty or off-target viewport, far <= near, a zero size or field of view,
    // a perspective near <= 0, or NaN anywhere in those: rendering and culling skip it.
    bool IsValidToRender() const;

    // --- Render layers, one-frame renderers, visible list --------------------------------------
    void AddRenderLayer(CameraRenderable* layer);
    void RemoveRenderLayer(CameraRenderable* layer);
    const RenderLayers& GetRenderLayers() const { return m_RenderLayers; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    VisibleList& GetVisibleList() { return m_VisibleList; }
    const VisibleList& GetVisibleList() const { return m_VisibleList; }
    Culler* GetCullerPtr() const { return m_Culler; }
    void SetCullerPtr(Culler* culler) { m_Culler = culler; }
    RenderLoop* GetRenderLoopPtr() const { return m_RenderLoop; }
    void SetRenderLoopPtr(RenderLoop* loop) { m_RenderLoop = loop; }

    // --- The render manager's two steps -------------------------------------------------------
    // Culls the scene into the visible list: what lies in the frustum, on a layer of the
    // culling mask within its distance and, with occlusion data, may be seen from the
    // camera's cell. A disabled camera finds nothing here (it still hears "OnPreCull").
    void Cull();
    // The same for rendering on demand and into cube maps: a disabled camera culls too.
    void StandaloneCull();
    void CullWithParameters(const Vector3f& viewer, const Matrix4x4f& worldToClip, bool useOcclusion,
                            bool evenIfDisabled);
    // Made on first use.
    Culler& GetCuller();
    // Renders with the flags (CameraRenderFlags), a replacement shader or null and its tag
    // (camera rendering builds it; until then nothing is drawn).
    void Render(int flags, Shader* replacementShader, const std::string& replacementTag);

    // --- Skybox ----------------------------------------------------------------------------
    // The material of the camera's Skybox when that is enabled and has one, else the render
    // settings' skybox material; possibly null.
    Tolvu::Material* GetSkyboxMaterial() const;
    // Draws the skybox for clear flags 1 (the render loop calls it after the opaque queues).
    void RenderSkyboxForClearFlags();

    // --- Camera rendering (CameraRendering.cpp) ------------------------------------------------
    // OnPreRender, the clear, the render loop (or the replacement shader's), OnPostRender;
    // messages off for an explicit replacement shader.
    void DoRender(bool messagesOff, Shader* shader, const std::string& tag);
    // The script clear: the camera's clear flags over its target rect, then the skybox.
    void Clear();
    // Target, viewport, matrices and built-in shader parameters (CameraRenderFlags).
    void SetupRender(int flags);
    // The render manager's current camera becomes this one, set up with flags 3.
    void SetupCurrent();
    void SetBuiltinShaderParameters();
    // A script's render: pending scene updates, a standalone culling, Render with the
    // forced flag; the device state saved and restored unless kCameraRenderDontRestore.
    void RenderOnDemand(int flags, Shader* shader, const std::string& tag);
    // The faces of the mask (bit i: face i), read into a cube map of format ARGB32 or RGB24,
    // or drawn into a cube render texture; false (logged) when refused.
    bool RenderToCubemap(Texture2D* cubemap, int faceMask);
    bool RenderToCubemapRT(RenderTexture* texture, int faceMask);
    // The current intermediate target's size, else the physical viewport.
    Rectf GetRenderTargetRect() const;
    // Without a target texture and with clear flags 3 or 4, the camera draws into the screen
    // and its image filters take their source from there.
    bool UsesScreenForImageFilters() const;
    ImageFilters& GetImageFilters();
    void ClearIntermediateRenderers();
    void ReleaseDepthTextures();

    // Copies the other camera's placement and settings (replacement renders of scripts).
    void CopyFrom(const Camera& other);

    void TransformChanged();

protected:
    ~Camera() override;

private:
    void UpdateDepthTextures();
    void RenderDepthTexture(RenderTexture*& slot, int colorFormat, const char* shaderName, const ColorRGBA& clear,
                            int propertyID);
    void RenderLayersBehind();
    void RenderLayersInFront();
    void GrabScreenForImageFilters();
    void RenderGUILayer();
    void ResetAfterCubemap();
    void UpgradeClearFlags();
    void MarkProjectionDirty();
    void ReinsertInManager();
    // The target's size: the target texture's, else the render manager window's.
    void GetTargetSize(float& width, float& height) const;

    VisibleList m_VisibleList;
    int m_ClearFlags;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    RenderLayers m_RenderLayers;
    IntermediateRenderers m_IntermediateRenderers;
    BitField m_CullingMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[kCameraNumLayers];
    float m_Aspect;
    Culler* m_Culler;          // culling makes it on first use
    RenderLoop* m_RenderLoop;  // camera rendering makes it
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    PPtr<RenderTexture> m_TargetTexture;
    RenderTexture* m_CurrentTargetTexture;
    int m_CubeFace;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    int m_DepthTextureMode;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    ImageFilters m_ImageFilters;
    mutable int m_MatrixRebuilds;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.TransferWithTypeString(m_ClearFlags, "m_ClearFlags", "UInt32", kDebugPropertyMask);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kDebugPropertyMask);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kDebugPropertyMask);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
}

// The first enabled camera on a game object tagged "MainCamera".
Camera* FindMainCamera();

// --- Camera utilities ------------------------------------------------------------------------

// The six frustum planes of a world-to-clip matrix: left, right, bottom, top, near, far,
// normalised; a point is inside a plane when Dot(normal, p) + distance >= 0.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
// (m (p, 1)) / w; (0, 0, 0) and false when |w| <= 1e-7.
bool TransformPointProjective(const Matrix4x4f& m, const Vector3f& p, Vector3f& out);
// Screen point (pixels, z = distance ahead) to world; false when it cannot be projected.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const Rectf& viewport, Vector3f& out);
bool CameraProject(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const Rectf& viewport, Vector3f& out);

struct IntRect
{
    int x, y, width, height;
    bool operator==(const IntRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
// x and y to the nearest whole number, halves up (negatives included); sizes + 0.5 truncated.
IntRect RoundRect(const Rectf& rect);
// A screen rect into the device's: mirrored vertically where the device counts from the
// top, and turned for the landscape orientations (3 and 4). Render textures are left alone.
IntRect ScreenRectToDeviceRect(const GfxDevice& device, const IntRect& rect);
// What the conversion reads of the device and the screen.
struct DeviceRectContext
{
    bool renderTextureActive = false;
    bool textureOriginFlag = true;
    bool renderTargetFlipped = false;
    int orientation = 1;
    int screenHeight = 0;
};
DeviceRectContext GetDeviceRectContext(const GfxDevice& device);
IntRect ScreenRectToDeviceRect(const IntRect& rect, const DeviceRectContext& context);
void SetDeviceViewportFromRect(const Rectf& rect);
// Orthographic: left x, right x + width, bottom y, top y + height, near -1, far 100.
Matrix4x4f GetPixelMatrix(const Rectf& rect);
void GetHalfTexelOffset(float& x, float& y);
void ApplyHalfTexelOffset(bool flip, Matrix4x4f& m);
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip);
void LoadFullScreenOrthoMatrix(float nearPlane = -1.0f, float farPlane = 100.0f, bool noOffset = false);

// The device's world, view and projection matrices, saved and restored (view, world, then
// projection).
struct DeviceMatrixState
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    void Store(const GfxDevice& device);
    void Restore(GfxDevice& device) const;
};

// The player settings' rendering path, which sits above the cameras' floor: the loading
// floor installs its reader. Without one, the value of fresh player settings (1).
typedef int (*PlayerRenderingPathFunction)();
void SetPlayerRenderingPathFunction(PlayerRenderingPathFunction function);
