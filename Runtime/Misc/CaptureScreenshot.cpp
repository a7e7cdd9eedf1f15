/*
 * Captures the rendered window to a PNG in two steps that meet in one pending path. A request
 * stores only the path; the per-frame function, reached through the player-loop hook that the
 * install function fills, does the read-back, conversion and writing. A frame with no pending path
 * costs one null test. The install function must run before the loop can serve a request.
 */
#include "Runtime/Misc/CaptureScreenshot.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/RenderWindowRect.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <memory>

namespace
{
// Capture and writing run on the main thread; the pending path is the main thread's.
std::unique_ptr<std::string> g_PendingPath;
// The writer thread that the shutdown joins; nothing runs on it.
Thread g_ScreenshotWriter;
} // namespace

void CaptureScreenshot(const std::string& fileName)
{
    RequestScreenshotAtPath(JoinPath(GetDocumentsFolderPath(), fileName));
}

void RequestScreenshotAtPath(const std::string& path)
{
    g_PendingPath.reset(new std::string(path));
}

bool IsScreenshotPending()
{
    return g_PendingPath != nullptr;
}

void UpdateCaptureScreenshot()
{
    if (!g_PendingPath)
        return;
    const ScreenRect window = GetRenderWindowRect();
    const int x = int(window.x), y = int(window.y), width = int(window.width), height = int(window.height);
    // The frame is read back with four bytes per pixel, then reformatted in place to three, so the
    // alpha never reaches the file.
    ImageBuffer image(width, height, kTexFormatRGBA32);
    const GfxDevice* device = GetGfxDevicePtr();
    if (!image.IsValidImage() || device == nullptr ||
        !device->CaptureScreenshot(x, y, width, height, image.GetImageData()))
        ErrorString("Failed to capture screen shot");
    else
    {
        image.ReformatImage(width, height, kTexFormatRGB24);
        if (!ConvertImageToPNGFile(image, *g_PendingPath))
            ErrorString("Failed to store screen shot");
    }
    // Cleared after a failure too: a capture that cannot succeed is logged once instead of again
    // on each following frame.
    g_PendingPath.reset();
}

void CleanupCaptureScreenshot()
{
    g_ScreenshotWriter.WaitForExit(true);
}

void InstallScreenshotsAndTextureUploads()
{
    GetPlayerLoopHooks().captureScreenshotIfRequested = &UpdateCaptureScreenshot;
    EngineServiceHooks& services = GetEngineServiceHooks();
    services.waitForScreenshotWriter = &CleanupCaptureScreenshot;
    services.uploadPendingTextures = &Texture2D::UploadPendingTextures;
}
