/*
 * Lends out temporary render textures and takes them back. The pool keeps instance IDs rather than
 * pointers, so each use looks the texture up again and a texture destroyed elsewhere leaves no
 * dangling pointer. GetTempBuffer moves an ID from m_Free to m_Taken or makes a new texture, and
 * ReleaseTempBuffer moves it back with the current frame as its stamp.
 * GarbageCollectTemporaryBuffers advances that frame count and destroys what has waited too long.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>

namespace
{
RenderBufferManager* g_Manager = nullptr;

// Leaves both sizes unwritten; GetTempBuffer returns null on false before it reads them.
bool NoCurrentCamera(float&, float&)
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        WarningString("No render loop in this build: temporary render textures sized by the camera are not made");
    }
    return false;
}

CurrentCameraViewportFunction g_CameraViewport = &NoCurrentCamera;

bool IsPowerOfTwo(int value)
{
    // Clearing the lowest set bit leaves zero only for a single bit: 64 & 63 is 0, 96 & 95 is 64.
    // Zero would pass that test too, hence value > 0.
    return value > 0 && (value & (value - 1)) == 0;
}

RenderTexture* FindTexture(int instanceID)
{
    return dynamic_pptr_cast<RenderTexture>(FindLoadedObjectByInstanceID(instanceID));
}

void DestroyTexture(int instanceID)
{
    DestroySingleObject(FindLoadedObjectByInstanceID(instanceID));
}
}

void SetCurrentCameraViewportFunction(CurrentCameraViewportFunction function)
{
    g_CameraViewport = function ? function : &NoCurrentCamera;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  bool isCubemap, bool isPowerOfTwo)
{
    // Resolved before the search, since SetColorFormat stores the real format in a texture and an
    // unresolved 7 would match nothing in the pool.
    if (colorFormat == kColorFormatOfCurrentTarget)
    {
        const GfxDevice* device = GetGfxDevicePtr();
        colorFormat = device ? device->GetCurrentRenderTargetFormat() : kRTFormatARGB32;
    }
    if (width > 0 && height > 0)
    {
        if (isCubemap && (!IsPowerOfTwo(width) || width != height))
            return nullptr;
    }
    else
    {
        if (isCubemap)
            return nullptr;
        float cameraWidth, cameraHeight;
        if (!g_CameraViewport(cameraWidth, cameraHeight))
            return nullptr;
        if (width == -1)
            width = int(cameraWidth + 0.5f);
        if (height == -1)
            height = int(cameraHeight + 0.5f);
    }

    for (auto entry = m_Free.begin(); entry != m_Free.end(); ++entry)
    {
        RenderTexture* texture = FindTexture(entry->instanceID);
        if (!texture || texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetIsCubemap() != isCubemap || texture->GetIsPowerOfTwo() != isPowerOfTwo ||
            texture->GetWidth() != width || texture->GetHeight() != height)
            continue;
        // Erasing in place, not swapping with the last, keeps the oldest release first. The
        // iterator is dead after this, so only the texture pointer is used.
        m_Free.erase(entry);
        m_Taken.push_back(texture->GetInstanceID());
        // The last borrower may have changed the sampling, so a reused texture goes back to fixed
        // settings.
        GLTextureSettings& settings = texture->GetSettingsForReset();
        settings.m_FilterMode = GLTextureSettings::kFilterBilinear;
        settings.m_Aniso = 1;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = GLTextureSettings::kWrapClamp;
        return texture;
    }

    ++m_TempBufferCounter;
    RenderTexture* texture = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    if (!texture)
        return nullptr;
    // The description is set before Awake, which adjusts the sizes and wrap mode to it. No device
    // surface is made yet; RenderTexture::SetActive does that on first use.
    texture->Reset();
    texture->SetIsPowerOfTwo(isPowerOfTwo);
    texture->SetHideFlags(kDontSave);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", m_TempBufferCounter);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(isCubemap);
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_Taken.push_back(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (!texture)
        return;
    const int instanceID = texture->GetInstanceID();
    // The last ID overwrites the found one: releasing 7 from {7, 8, 9} leaves {9, 8}. A second
    // release finds nothing here, so one texture cannot enter m_Free twice and be lent to two
    // borrowers.
    const auto taken = std::find(m_Taken.begin(), m_Taken.end(), instanceID);
    if (taken == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    *taken = m_Taken.back();
    m_Taken.pop_back();
    m_Free.push_back({m_FrameCount, instanceID});
}

void RenderBufferManager::GarbageCollectTemporaryBuffers()
{
    ++m_FrameCount;
    std::vector<int32_t> expired;
    auto keep = m_Free.begin();
    // Kept entries are moved forward in order. One released at frame 10 stays while the count is
    // 25 (a difference of 15) and expires at 26.
    for (auto entry = m_Free.begin(); entry != m_Free.end(); ++entry)
    {
        // A stamp ahead of the counter is one from before the counter wrapped.
        if (m_FrameCount - entry->frame > kFramesKept || entry->frame > m_FrameCount)
            expired.push_back(entry->instanceID);
        else
            *keep++ = *entry;
    }
    m_Free.erase(keep, m_Free.end());
    for (int32_t instanceID : expired)
        DestroyTexture(instanceID);
}

void RenderBufferManager::Cleanup()
{
    // The IDs are copied and both lists emptied first, so no list names a texture that is being
    // destroyed.
    std::vector<int32_t> all(m_Taken.begin(), m_Taken.end());
    for (const FreeEntry& entry : m_Free)
        all.push_back(entry.instanceID);
    m_Taken.clear();
    m_Free.clear();
    for (int32_t instanceID : all)
        DestroyTexture(instanceID);
}

void RenderBufferManager::ReleaseTextureSurfaces()
{
    auto release = [](int32_t instanceID) {
        if (RenderTexture* texture = FindTexture(instanceID))
            texture->Release();
    };
    for (int32_t instanceID : m_Taken)
        release(instanceID);
    for (const FreeEntry& entry : m_Free)
        release(entry.instanceID);
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return g_Manager;
}

RenderBufferManager& GetRenderBufferManager()
{
    return *g_Manager;
}

void InitializeRenderBufferManager()
{
    if (!g_Manager)
        g_Manager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    if (!g_Manager)
        return;
    // The lists hold plain IDs, so deleting the manager alone would leave the textures alive.
    g_Manager->Cleanup();
    delete g_Manager;
    g_Manager = nullptr;
}
