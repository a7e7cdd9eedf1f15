/*
 * Connects the graphics device, the temporary render-texture pool and the quality settings to the
 * player's hook tables. InstallGraphicsDevice fills the tables, and the player calls the stored
 * functions later. The lambdas look up their device, pool or settings when they are called, so
 * installing needs none of these to exist yet. A call made while one is missing does nothing or
 * returns a fallback.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Utilities/LogAssert.h"

const float kNoCameraBackgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};

namespace
{
// The operation is skipped when there is no device, so the hooks built on this need no null check
// of their own.
template<class Operation>
void WithDevice(Operation operation)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        operation(*device);
}

template<class Operation>
void WithRenderBufferPool(Operation operation)
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        operation(*pool);
}

// The render loop's stand-in: the frame is cleared so that it shows a defined picture.
void ClearScreenWithoutCameras()
{
    static bool s_Told = false;
    // The flag is static: the warning comes once per run, while the clear below is repeated on
    // each call.
    if (!s_Told)
    {
        s_Told = true;
        WarningString("No render loop in this build: cameras are not drawn, the screen is cleared");
    }
    WithDevice([](GfxDevice& device) { device.Clear(kGfxClearAll, kNoCameraBackgroundColor, 1.0f, 0); });
}
}

void InstallGraphicsDevice()
{
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.presentFrame = [] { WithDevice([](GfxDevice& device) { device.PresentFrame(); }); };
    loop.resetFrameStatistics = [] { WithDevice([](GfxDevice& device) { device.ResetFrameStats(); }); };
    loop.beginFrame = [] { WithDevice([](GfxDevice& device) { device.BeginFrame(); }); };
    loop.endFrame = [] { WithDevice([](GfxDevice& device) { device.EndFrame(); }); };
    loop.isDeviceValid = [] {
        const GfxDevice* device = GetGfxDevicePtr();
        // A missing device counts as invalid, whereas the player loop takes a missing hook as
        // valid.
        return device != nullptr && device->IsValidState();
    };
    if (!loop.renderSecondCameraList)
        loop.renderSecondCameraList = &ClearScreenWithoutCameras;

    PlayerLifecycleHooks& lifecycle = GetPlayerLifecycleHooks();
    // The shell makes the window and the context, then asks for the device.
    lifecycle.createGLESGfxDevice = [] {
        // A second request returns the device that already exists instead of making another.
        if (!GetGfxDevicePtr())
            SetGfxDevice(CreateGfxDevice());
        return GetGfxDevicePtr();
    };
    lifecycle.setDefaultFramebuffer = &GfxDevice::SetDefaultFramebuffer;
    lifecycle.startDeviceStatisticsClock = [] {
        WithDevice([](GfxDevice& device) { GfxDevice::SetStatsTimer(device.GetFrameStats(), true); });
    };

    EngineServiceHooks& services = GetEngineServiceHooks();
    services.invalidateGfxState = [] { WithDevice([](GfxDevice& device) { device.InvalidateState(); }); };

    // The temporary render-texture pool.
    loop.updateRenderBufferPool = [] {
        WithRenderBufferPool([](RenderBufferManager& pool) { pool.GarbageCollectTemporaryBuffers(); });
    };
    services.createRenderBufferPool = &InitializeRenderBufferManager;
    services.cleanupRenderBufferPool = &CleanupRenderBufferManager;
    services.releaseTemporaryRenderTextures = [] {
        WithRenderBufferPool([](RenderBufferManager& pool) { pool.ReleaseTextureSurfaces(); });
    };
    services.destroyTemporaryRenderTextures = [] {
        WithRenderBufferPool([](RenderBufferManager& pool) { pool.Cleanup(); });
    };

    // Quality levels.
    services.applyQualitySettings = [] {
        if (QualitySettings* quality = GetQualitySettingsPtr())
            quality->ApplySettings(-1, false);
    };
    lifecycle.getQualityAntiAliasing = [] {
        const QualitySettings* quality = GetQualitySettingsPtr();
        // Without quality settings the answer is 0.
        return quality ? quality->GetCurrent().antiAliasing : 0;
    };
}
