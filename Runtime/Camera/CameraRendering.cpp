// How one camera draws: its messages, the clear, the device set-up and built-in parameters,
// the render loop, the render layers, image filters and GUI layer, and the on-demand and
// cube-map renders of scripts.
#include "Runtime/Camera/CameraRendering.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLayers/RenderLayer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"
#include <chrono>
#include <cmath>

namespace
{
// Property ids and one keyword index, looked up by name when the struct is built, so that
// rendering passes integers around instead of strings.
struct CameraNames
{
    int depthTexture = FastPropertyName::Intern("_CameraDepthTexture");
    int depthNormalsTexture = FastPropertyName::Intern("_CameraDepthNormalsTexture");
    int reflection = FastPropertyName::Intern("_Reflection");
    int softParticles = GetShaderKeywordIndex("SOFTPARTICLES_ON");
    int worldSpaceCameraPos = FastPropertyName::Intern("_WorldSpaceCameraPos");
    int worldToCamera = FastPropertyName::Intern("_WorldToCamera");
    int cameraToWorld = FastPropertyName::Intern("_CameraToWorld");
    int time = FastPropertyName::Intern("_Time");
    int sinTime = FastPropertyName::Intern("_SinTime");
    int cosTime = FastPropertyName::Intern("_CosTime");
    int piTime = FastPropertyName::Intern("_PiTime");
    int projectionParams = FastPropertyName::Intern("_ProjectionParams");
    int screenParams = FastPropertyName::Intern("_ScreenParams");
    int zBufferParams = FastPropertyName::Intern("_ZBufferParams");
};

const CameraNames& Names()
{
    // Built on the first call and not at program start, so the name tables behind Intern and
    // GetShaderKeywordIndex are not needed during static initialisation.
    static const CameraNames names;
    return names;
}

void SetVector(int id, float x, float y, float z, float w)
{
    float* v = GetBuiltinShaderParams().GetVector(id);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

void GUILayerMissing(RenderLayer&)
{
    // The layer would ask for this on every render, so the warning is given once per run.
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        WarningString("GUI layers are not drawn: the GUI is not built yet");
    }
}
// Never null: SetGUILayerRenderFunction puts the warning back in place of a null, which lets
// RenderGUILayer call through the pointer without a test.
void (*g_RenderGUILayer)(RenderLayer&) = &GUILayerMissing;

// The camera's transform without scale: its rotation and position.
Matrix4x4f UnscaledLocalToWorld(const Transform& transform)
{
    Matrix4x4f m;
    m.SetTR(transform.GetPosition(), transform.GetRotation());
    return m;
}

// Null stands for two cases, no render manager and no current camera; callers treat them alike.
Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}

void SetCurrentCamera(Camera* camera)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(camera);
}

// Rotation rows of the world-to-camera matrix for faces +x, -x, +y, -y, +z, -z. The third row is
// the negated direction of the face, because the camera looks down its negative z: for face 0 the
// world direction (1, 0, 0) becomes (0, 0, -1), straight ahead.
const float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

Matrix4x4f CubeFaceView(int face, const Vector3f& position)
{
    Matrix4x4f rotation;
    rotation.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            rotation.Get(row, column) = kCubeFaceRows[face][row][column];
    // The point is first moved relative to the camera, then turned; the other order would turn the
    // scene about the world's origin. With the camera at (5, 0, 0) and face 0, the point (6, 0, 0)
    // becomes (1, 0, 0) and then (0, 0, -1), one unit ahead.
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    return rotation * translation;
}
}

void SetGUILayerRenderFunction(void (*render)(RenderLayer& layer))
{
    g_RenderGUILayer = render != nullptr ? render : &GUILayerMissing;
}

// --- Clearing -------------------------------------------------------------------------------------

void ClearCameraRect(int clearFlags, const Rectf& rect, const ColorRGBA& color, bool skyboxFollows, float depth,
                     int stencil)
{
    int mask;
    switch (clearFlags)
    {
        case kCameraClearDepthOnly:
            mask = kGfxClearDepth | kGfxClearStencil;
            break;
        case kCameraClearNothing:
            // Returns before the scissor is touched, so the device state stays as it was.
            return;
        case kCameraClearSkybox:
            // A skybox drawn afterwards covers the colours, so clearing them would be wasted;
            // without one the background colour has to fill the rect, as for a solid colour.
            mask = skyboxFollows ? (kGfxClearDepth | kGfxClearStencil) : kGfxClearAll;
            break;
        // Solid colour, and also any value outside the enum, clears everything.
        default:
            mask = kGfxClearAll;
            break;
    }
    GfxDevice& device = GetGfxDevice();
    // The scissor confines the clear to the camera's rect, so that other cameras' parts of a
    // shared target survive. It is switched off again below, or later draws would be clipped to
    // this rect.
    device.SetScissor(true);
    const IntRect scissor = ScreenRectToDeviceRect(device, RoundRect(rect));
    device.SetScissorRect(scissor.x, scissor.y, scissor.width, scissor.height);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    // Measures the time the call takes on the processor, in nanoseconds, and adds it to the
    // frame's total.
    const auto start = std::chrono::steady_clock::now();
    device.Clear(mask, rgba, depth, stencil);
    device.GetFrameStats().draw.clearTicks +=
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    device.SetScissor(false);
}

void Camera::Clear()
{
    // The skybox has to come second: with clear flags 1 and a skybox material the clear leaves the
    // old colours standing for it to cover.
    ClearCameraRect(m_ClearFlags, GetRenderTargetRect(), m_BackGroundColor, GetSkyboxMaterial() != nullptr, 1.0f, 0);
    RenderSkyboxForClearFlags();
}

// --- Set-up ---------------------------------------------------------------------------------------

ImageFilters& Camera::GetImageFilters()
{
    return m_ImageFilters;
}

Rectf Camera::GetRenderTargetRect() const
{
    // A current texture other than the camera's own target is an intermediate one, such as the
    // image filters' first target. The camera fills it from (0, 0) at full size, whatever its
    // viewport on the final target is.
    RenderTexture* current = m_CurrentTargetTexture;
    if (current != nullptr && current != GetTargetTexture())
        return Rectf(0, 0, float(current->GetWidth()), float(current->GetHeight()));
    return GetPhysicalViewportRect();
}

// Clear flags 3 and 4 keep the colours already on the screen, which a separate texture would not
// contain. Such a camera therefore draws on the screen, and GrabScreenForImageFilters copies the
// result for the filters afterwards.
bool Camera::UsesScreenForImageFilters() const
{
    if (GetTargetTexture() != nullptr)
        return false;
    // Anti-aliased screens would be drawn directly too; this device has no multisampled
    // render textures to resolve into, so the screen is multisampled only by the window.
    return m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor;
}

void Camera::SetupRender(int flags)
{
    GfxDevice& device = GetGfxDevice();
    // Has to precede the choice of target, which asks the filters for their first target.
    if (flags & kCameraRenderPrepareImageFilters)
        m_ImageFilters.Prepare(false);

    if (UsesScreenForImageFilters())
        m_CurrentTargetTexture = nullptr;
    else if (m_ImageFilters.GetFirstTarget() != nullptr)
        m_CurrentTargetTexture = m_ImageFilters.GetFirstTarget();
    else
        m_CurrentTargetTexture = GetTargetTexture();

    // The manager gets the physical viewport even when drawing goes to an intermediate texture
    // with another size.
    RenderManager* manager = GetRenderManagerPtr();
    const IntRect physical = RoundRect(GetPhysicalViewportRect());
    if (manager != nullptr)
    {
        int* viewport = manager->GetCurrentViewportWritable();
        viewport[0] = physical.x;
        viewport[1] = physical.y;
        viewport[2] = physical.width;
        viewport[3] = physical.height;
    }

    // Without this flag the active target and the device viewport are left alone.
    // RenderDepthTexture, RenderStateBackup::Restore and the cube-map renders rely on that, since
    // they have chosen the target themselves.
    if (flags & kCameraRenderSetTargetAndViewport)
    {
        IntRect viewport = physical;
        if (m_CurrentTargetTexture != nullptr)
        {
            RenderTexture::SetActive(m_CurrentTargetTexture, m_CurrentTargetTexture->GetIsCubemap() ? m_CubeFace : -1);
            viewport = RoundRect(GetRenderTargetRect());
        }
        else
            RenderTexture::SetActive(nullptr, -1);
        // Converted after SetActive, because the conversion depends on whether a render texture is
        // active: a screen rect may be mirrored or turned, a texture's rect is not.
        const IntRect deviceRect = ScreenRectToDeviceRect(device, viewport);
        device.SetViewport(deviceRect.x, deviceRect.y, deviceRect.width, deviceRect.height);
    }

    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    // Comes after the target is set, as the projection parameters ask the device whether the
    // current target is flipped.
    SetBuiltinShaderParameters();
}

void Camera::SetupCurrent()
{
    SetCurrentCamera(this);
    SetupRender(kCameraRenderForced | kCameraRenderSetTargetAndViewport);
}

// Needs a Transform on the game object. The camera matrices here are taken from that transform
// without its scale, so a view set with SetWorldToCameraMatrix, as for cube faces, does not change
// them.
void Camera::SetBuiltinShaderParameters()
{
    const CameraNames& names = Names();
    BuiltinShaderParams& params = GetBuiltinShaderParams();
    const Transform& transform = *QueryComponent<Transform>();
    const Vector3f position = transform.GetPosition();
    SetVector(names.worldSpaceCameraPos, position.x, position.y, position.z, 0.0f);
    const Matrix4x4f cameraToWorld = UnscaledLocalToWorld(transform);
    Matrix4x4f worldToCamera;
    Matrix4x4f::InvertAffine(cameraToWorld, worldToCamera);
    params.GetMatrix(names.worldToCamera) = worldToCamera;
    params.GetMatrix(names.cameraToWorld) = cameraToWorld;

    const TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? time->GetCurTime() : 0.0f;
    // The same time at four speeds: at t = 40 the vector is (2, 40, 80, 120).
    SetVector(names.time, t / 20.0f, t, t * 2.0f, t * 3.0f);
    SetVector(names.sinTime, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetVector(names.cosTime, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    const float pi = 3.14159265358979f;
    // Wrapped to less than pi, so the values stay small however long the game runs: at t = 4 the
    // first is about 0.858 and the second, from 8, about 1.717.
    SetVector(names.piTime, std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
              std::fmod(4.0f * t, pi));

    const float nearPlane = m_NearClip;
    const float farPlane = m_FarClip;
    SetVector(names.projectionParams, GetGfxDevice().IsRenderTargetFlipped() ? -1.0f : 1.0f, nearPlane, farPlane,
              1.0f / farPlane);
    // The camera's own viewport, not the size of an intermediate target. For 800 by 600 the vector
    // is (800, 600, 1.00125, 1.00167).
    const Rectf viewport = GetScreenViewportRect();
    const float w = viewport.width;
    const float h = viewport.height;
    SetVector(names.screenParams, w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h);
    // Lets a shader turn a depth value d into a distance. With near 1 and far 100 the vector is
    // (-99, 100, -0.99, 1): 1 / (x d + y) runs from 0.01 at d = 0 to 1 at d = 1, and 1 / (z d + w)
    // from 1 to 100. Doubles limit the rounding error when far is much larger than near.
    const double ratio = double(farPlane) / double(nearPlane);
    SetVector(names.zBufferParams, float(1.0 - ratio), float(ratio), float((1.0 - ratio) / double(farPlane)),
              float(ratio / double(farPlane)));

    // Keeps the rotation alone, since the matrix is for directions. In the product the flip
    // applies first, so y is negated in camera space before the turn into world space.
    Matrix4x4f reflection = cameraToWorld;
    reflection.SetPosition(Vector3f(0, 0, 0));
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, -1, 1));
    if (PropertySheet* global = GetGlobalProperties())
        global->SetMatrix(names.reflection, reflection * flip);
}

// --- Depth textures -------------------------------------------------------------------------------

void Camera::UpdateDepthTextures()
{
    const CameraNames& names = Names();
    // Switched off before any of the early returns, so that a camera without a depth texture does
    // not inherit the keyword from the camera rendered before it.
    SetGlobalShaderKeyword(names.softParticles, false);
    const int mode = m_DepthTextureMode;
    if (mode == 0)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // This device has neither the shader level nor depth render textures: skipped silently.
    if (!RenderTexture::IsEnabled() || caps.shaderLevel < 20 || !caps.hasRenderToDepthTexture)
        return;
    // Soft particles read the depth texture, so the quality setting counts only when bit 1 of the
    // mode asks for that texture.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        if (quality->GetCurrent().softParticles && (mode & 1))
            SetGlobalShaderKeyword(names.softParticles, true);
    if (!IsValidToRender())
        return;
    // The mode is a set of bits: 3 draws both textures, one after the other.
    if (mode & 1)
        RenderDepthTexture(m_DepthTexture, 1, "Hidden/Camera-DepthTexture", ColorRGBA(1, 1, 1, 1), names.depthTexture);
    if (mode & 2)
        RenderDepthTexture(m_DepthNormalsTexture, 0, "Hidden/Camera-DepthNormalTexture", ColorRGBA(0.5f, 0.5f, 1, 1),
                           names.depthNormalsTexture);
}

// Draws the visible list again with the named shader, matched through the "RenderType" tag, into a
// temporary texture, and publishes that as a global shader property. The slot keeps the texture
// until ReleaseDepthTextures at the end of Render. A missing or unsupported shader leaves
// everything as it was.
void Camera::RenderDepthTexture(RenderTexture*& slot, int colorFormat, const char* shaderName, const ColorRGBA& clear,
                                int propertyID)
{
    Shader* shader = GetScriptMapper().FindShader(shaderName);
    if (shader == nullptr || !shader->IsSupported())
        return;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return;
    // A texture still held from before goes back to the pool first, or it would be lost when the
    // slot is overwritten.
    if (slot != nullptr)
    {
        pool->ReleaseTempBuffer(slot);
        slot = nullptr;
    }
    slot = pool->GetTempBuffer(-1, -1, 1, colorFormat, false, false);
    if (slot == nullptr)
        return;
    // The slot is made active by hand and SetupRender(0) then adds just the matrices and shader
    // parameters. Other flags would switch the target or prepare the image filters.
    RenderTexture::SetActive(slot, -1);
    const float rgba[4] = {clear.r, clear.g, clear.b, clear.a};
    GetGfxDevice().Clear(kGfxClearAll, rgba, 1.0f, 0);
    SetupRender(0);
    Culler::SetRenderingActive(true);
    RenderWithReplacementShader(m_VisibleList.data(), m_VisibleList.size(), *shader, "RenderType");
    Culler::SetRenderingActive(false);
    GetGfxDevice().SetNormalizationBackface(0, false);
    if (PropertySheet* global = GetGlobalProperties())
        global->SetTexture(propertyID, slot);
}

void Camera::ReleaseDepthTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool != nullptr && m_DepthTexture != nullptr)
        pool->ReleaseTempBuffer(m_DepthTexture);
    if (pool != nullptr && m_DepthNormalsTexture != nullptr)
        pool->ReleaseTempBuffer(m_DepthNormalsTexture);
    // Cleared even when there is no pool, so that no later render uses the old pointers.
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

// --- The render -----------------------------------------------------------------------------------

void Camera::RenderLayersBehind()
{
    // Copies: a layer may join or leave while the layers draw.
    const RenderLayers layers = m_RenderLayers;
    // Behind the scene the layers run last to first, in front of it first to last. Layers A, B, C
    // draw C, B, A, then the scene, then A, B, C.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        (*it)->RenderBehind();
}

void Camera::RenderLayersInFront()
{
    // Copied for the same reason as in RenderLayersBehind: a change to the vector would invalidate
    // the loop's iterators.
    const RenderLayers layers = m_RenderLayers;
    for (CameraRenderable* layer : layers)
        layer->RenderInFront();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->CallOnRenderObject();
}

void Camera::GrabScreenForImageFilters()
{
    // Needed only when the camera drew on the screen; otherwise the picture is already in the
    // filters' first target.
    if (!m_ImageFilters.HasFilters() || !UsesScreenForImageFilters())
        return;
    RenderTexture* first = m_ImageFilters.GetFirstTarget();
    if (first == nullptr)
        return;
    const IntRect rect = RoundRect(GetPhysicalViewportRect());
    first->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    // A negative texel height tells shaders that the picture is upside down. Taking the absolute
    // value first keeps the sign negative when the same texture passes through here again.
    if (!GetGfxDevice().IsRenderTargetFlipped())
        first->SetTexelSize(first->GetTexelSizeX(), -std::fabs(first->GetTexelSizeY()));
}

void Camera::RenderGUILayer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The GUI layer is built above the cameras: it is known here as a render layer.
    RenderLayer* layer = static_cast<RenderLayer*>(gameObject->FindComponentOfClass(ClassID(GUILayer)));
    if (layer != nullptr && layer->GetEnabled())
        g_RenderGUILayer(*layer);
}

// The global function of the same name does the work; the leading colons are needed because the
// plain name would find this member.
void Camera::ClearIntermediateRenderers()
{
    ::ClearIntermediateRenderers(m_IntermediateRenderers);
}

void Camera::DoRender(bool messagesOff, Shader* shader, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    // Sent before the clear, so a script can still change the background colour or clear flags for
    // this render.
    if (!messagesOff)
        GetGameObject().SendMessage(kPreRender);
    // A replacement shader's render draws no skybox, so even with clear flags 1 the colours have
    // to be cleared here.
    ClearCameraRect(m_ClearFlags, GetRenderTargetRect(), m_BackGroundColor,
                    shader == nullptr && GetSkyboxMaterial() != nullptr, 1.0f, 0);
    if (shader != nullptr)
        RenderWithReplacementShader(m_VisibleList.data(), m_VisibleList.size(), *shader, tag);
    else
    {
        // Made at the first normal render and kept with the camera for the following ones.
        if (m_RenderLoop == nullptr)
            m_RenderLoop = CreateRenderLoop(*this);
        DoRenderLoop(*this, *m_RenderLoop, GetRenderingPath(), m_VisibleList.data(), m_VisibleList.size(), false);
    }
    GetGfxDevice().SetNormalizationBackface(0, false);
    if (!messagesOff)
        GetGameObject().SendMessage(kPostRender);
}

// Draws the visible list filled by an earlier culling. A shader passed in gives a bare render
// without messages, render layers, image filters or GUI layer. The camera's own replacement
// shader, used when none is passed, drops only the render layers.
void Camera::Render(int flags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    const bool explicitShader = replacementShader != nullptr;
    Shader* shader = replacementShader;
    // The tag may be the camera's own, which a script could change while the camera renders.
    std::string tag = replacementTag;
    if (!explicitShader)
    {
        shader = GetReplacementShader();
        tag = m_ReplacementTag;
    }

    // Begins after the validity check, the one early return, so the call at the end always
    // balances it.
    Culler::SetRenderingActive(true);
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    // A camera that moved 0.5 units with an inverse delta time of 60 gets a velocity of 30 units
    // per second. Without a time manager the velocity is zero.
    const float invDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    SetVelocityAndLastPosition((position - m_LastPosition) * invDeltaTime, position);
    SetCurrentCamera(this);
    // Runs before SetupRender, because it makes its own textures active and sets the device up for
    // them; the camera's target is chosen afterwards.
    UpdateDepthTextures();
    SetupRender(flags | (explicitShader ? 0 : kCameraRenderPrepareImageFilters));
    if (shader == nullptr)
        RenderLayersBehind();
    DoRender(explicitShader, shader, tag);
    // Tested after the scene is drawn, as a script may have disabled the camera in one of the
    // messages.
    if ((flags & kCameraRenderForced) || GetEnabled())
    {
        if (shader == nullptr)
            RenderLayersInFront();
        if (!explicitShader)
        {
            GrabScreenForImageFilters();
            m_ImageFilters.DoRender(GetTargetTexture(), false);
        }
        // The filters have delivered their result to the final target, so the GUI layer has to see
        // that target and not the intermediate one.
        m_CurrentTargetTexture = GetTargetTexture();
        if (!explicitShader)
            RenderGUILayer();
    }
    else
        m_CurrentTargetTexture = GetTargetTexture();
    Culler::SetRenderingActive(false);
    // The one-frame renderers and depth textures are needed until all drawing is over, so they go
    // last.
    ClearIntermediateRenderers();
    ReleaseDepthTextures();
}

// --- On demand and cube maps ----------------------------------------------------------------------

void RenderStateBackup::Store()
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(viewport);
    // The camera and the texture are remembered by instance id and not by pointer, because scripts
    // may destroy them during the render; 0 stands for none.
    Camera* camera = CurrentCamera();
    cameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    RenderTexture* active = RenderTexture::GetActive();
    activeTextureID = active != nullptr ? active->GetInstanceID() : 0;
    view = device.GetViewMatrix();
    world = device.GetWorldMatrix();
    projection = device.GetProjectionMatrix();
}

void RenderStateBackup::Restore() const
{
    Camera* camera = PPtr<Camera>::FromInstanceID(cameraID);
    SetCurrentCamera(camera);
    // Brings the manager's viewport and the shader parameters back for that camera. It also
    // overwrites the device's view and projection, so the saved matrices are put back after it.
    if (camera != nullptr)
        camera->SetupRender(0);
    RenderTexture::SetActive(PPtr<RenderTexture>::FromInstanceID(activeTextureID), -1);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection);
}

void Camera::RenderOnDemand(int flags, Shader* shader, const std::string& tag)
{
    // Transform and renderer changes made earlier in the same script have to reach the scene
    // before it is culled.
    Renderer::ProcessPendingSceneUpdates();
    RenderStateBackup backup;
    const bool restore = (flags & kCameraRenderDontRestore) == 0;
    if (restore)
        backup.Store();
    SetCurrentCamera(this);
    // The aspect shapes the projection and so the frustum, which makes it necessary before
    // culling; culling in turn fills the list that Render draws.
    UpdateImplicitAspect();
    StandaloneCull();
    Render(flags | kCameraRenderForced, shader, tag);
    if (restore)
        backup.Restore();
}

bool Camera::RenderToCubemap(Texture2D* cubemap, int faceMask)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    const int format = cubemap->GetTextureFormat();
    if (format != 5 && format != 3)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!RenderTexture::IsEnabled())
        return false;
    Renderer::ProcessPendingSceneUpdates();
    const int size = cubemap->GetDataWidth();
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // One square texture serves all faces in turn: a face is drawn into it and read back before
    // the next one overwrites it.
    RenderTexture* temporary = pool != nullptr ? pool->GetTempBuffer(size, size, 1, 0, false, true) : nullptr;
    if (temporary == nullptr)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    // Saved after the last check that can fail, so the early returns have nothing to restore.
    RenderStateBackup backup;
    backup.Store();
    SetCurrentCamera(this);
    const PPtr<RenderTexture> target = m_TargetTexture;
    // Set directly, since SetTargetTexture would move the camera between the manager's lists for a
    // target that lasts just this call.
    m_TargetTexture = temporary;

    Matrix4x4f projection;
    // Ninety degrees at aspect 1 make the six views meet at their edges, without gap or overlap.
    projection.SetPerspective(90.0f, 1.0f, m_NearClip, m_FarClip);
    SetProjectionMatrix(projection);
    // Read once, so the faces share one centre even if a script moves the camera between them.
    const Vector3f position = GetPosition();
    RenderTexture::SetActive(temporary, -1);
    GetGfxDevice().SetReverseBackfacing(true);
    for (int face = 0; face < 6; ++face)
    {
        // Bit i selects face i: a mask of 5 renders faces 0 and 2.
        if (!(faceMask & (1 << face)))
            continue;
        // The view comes before the culling, because each face sees another part of the scene and
        // needs its own visible list.
        SetWorldToCameraMatrix(CubeFaceView(face, position));
        StandaloneCull();
        Render(kCameraRenderForced, nullptr, std::string());
        cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, false, false);
    }
    // The camera gets its target and implicit matrices back before the restore, which may call
    // SetupRender on this same camera and would otherwise set up the cube view again.
    m_TargetTexture = target;
    ResetAfterCubemap();
    backup.Restore();
    GetGfxDevice().SetReverseBackfacing(false);
    pool->ReleaseTempBuffer(temporary);
    // Done once after the last face, when the pixels of the requested faces are in place.
    cubemap->UpdateImageData();
    return true;
}

bool Camera::RenderToCubemapRT(RenderTexture* texture, int faceMask)
{
    if (texture == nullptr || !texture->GetIsCubemap())
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!RenderTexture::IsEnabled() || !caps.hasCubeMaps || !caps.hasRenderToTexture)
        return false;
    RenderStateBackup backup;
    backup.Store();
    SetCurrentCamera(this);
    const PPtr<RenderTexture> target = m_TargetTexture;
    // Here the faces are drawn straight into the cube texture, so no temporary texture or reading
    // back is needed.
    m_TargetTexture = texture;
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, m_NearClip, m_FarClip);
    SetProjectionMatrix(projection);
    const Vector3f position = GetPosition();
    for (int face = 0; face < 6; ++face)
    {
        if (!(faceMask & (1 << face)))
            continue;
        m_CubeFace = face;
        // The face is selected here because Render is called without the target flag, and
        // SetupRender then leaves the active target alone.
        RenderTexture::SetActive(texture, face);
        GetGfxDevice().SetReverseBackfacing(true);
        SetWorldToCameraMatrix(CubeFaceView(face, position));
        StandaloneCull();
        Render(kCameraRenderForced, nullptr, std::string());
    }
    m_TargetTexture = target;
    ResetAfterCubemap();
    backup.Restore();
    GetGfxDevice().SetReverseBackfacing(false);
    return true;
}

// Makes view and projection implicit again, to be rebuilt from the transform and settings at the
// next query. The world-to-clip matrix is built from both, so it is marked dirty with them.
void Camera::ResetAfterCubemap()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_ImplicitWorldToCameraMatrix = true;
    m_ImplicitProjectionMatrix = true;
}

// --- Installation ---------------------------------------------------------------------------------

namespace
{
Camera* AsCamera(Component& component)
{
    // Null for any other component, which makes adding or removing an image effect there do
    // nothing.
    return IsDerivedFromClassID(&component, ClassID(Camera)) ? static_cast<Camera*>(&component) : nullptr;
}

ImageFilter ToFilter(const ScriptImageEffect& effect)
{
    // Adding and removing both convert through here, so the same effect yields the same filter
    // values both times.
    return ImageFilter{effect.receiver, effect.render, effect.order};
}

void AddImageEffect(Component& component, const ScriptImageEffect& effect)
{
    if (Camera* camera = AsCamera(component))
        camera->GetImageFilters().AddImageFilter(ToFilter(effect));
}

void RemoveImageEffect(Component& component, const ScriptImageEffect& effect)
{
    if (Camera* camera = AsCamera(component))
        camera->GetImageFilters().RemoveImageFilter(ToFilter(effect));
}

bool IsCameraRendering()
{
    // A current camera alone is not enough: SetupCurrent sets one without drawing anything. The
    // counter is above zero only between the SetRenderingActive calls.
    return CurrentCamera() != nullptr && Culler::GetRenderingCounter() > 0;
}

void GetGrabSize(int& width, int& height)
{
    // An active render texture is grabbed at its full size, otherwise the current camera's
    // viewport counts; without a camera the size is 0 by 0.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
        return;
    }
    width = height = 0;
    if (Camera* camera = CurrentCamera())
    {
        const IntRect rect = RoundRect(camera->GetPhysicalViewportRect());
        width = rect.width;
        height = rect.height;
    }
}

Texture* GetGrabTempBuffer(int width, int height)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    return pool != nullptr ? pool->GetTempBuffer(width, height, 2, 0, false, false) : nullptr;
}

void ReleaseGrabTempBuffer(Texture* texture)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Grab passes hand over plain Texture pointers, so the class is checked before the cast; other
    // textures are ignored.
    if (pool != nullptr && texture != nullptr && IsDerivedFromClassID(texture, ClassID(RenderTexture)))
        pool->ReleaseTempBuffer(static_cast<RenderTexture*>(texture));
}

void GrabPixels(Texture* texture)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr || texture == nullptr || !IsDerivedFromClassID(texture, ClassID(RenderTexture)))
        return;
    // The render target's rect and not the viewport, so that a grab during image filters covers
    // the whole intermediate texture.
    const IntRect rect = RoundRect(camera->GetRenderTargetRect());
    static_cast<RenderTexture*>(texture)->GrabPixels(rect.x, rect.y, rect.width, rect.height);
}

Matrix4x4f GetGrabProjection()
{
    Camera* camera = CurrentCamera();
    return camera != nullptr ? camera->GetProjectionMatrix() : Matrix4x4f::identity;
}
}

void InstallCameraRendering()
{
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    // The manager is looked up at each call, so the hooks may be installed before it exists and do
    // nothing once it is gone.
    loop.renderFirstCameraList = [] {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RenderOffscreenCameras();
    };
    loop.renderSecondCameraList = [] {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RenderCameras();
    };

    // Static because its address is handed over and has to stay valid after this function returns.
    static const GrabPassServices s_Grab = {&IsCameraRendering, &GetGrabSize,    &GetGrabTempBuffer,
                                            &ReleaseGrabTempBuffer, &GrabPixels, &GetGrabProjection};
    SetGrabPassServices(&s_Grab);

    // The current hooks are read, changed in two places and written back, which keeps the ones
    // installed by others.
    ScriptRenderHooks hooks = GetScriptRenderHooks();
    hooks.addImageEffect = &AddImageEffect;
    hooks.removeImageEffect = &RemoveImageEffect;
    SetScriptRenderHooks(hooks);

    InstallIntermediateRendererMeshNotices();
}
