#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class RenderTexture;

// The pool of temporary render textures. A request is served by a released texture of
// exactly the same description, else a new one is made; released textures wait in the
// pool and are destroyed when nobody asked for them for 16 frames. Main thread only.
class RenderBufferManager
{
public:
    enum
    {
        kColorFormatOfCurrentTarget = 7,
        kFramesKept = 15
    };

    // Sizes of -1 come from the current camera's pixel viewport; null when that cannot be
    // had, or for a cube map that is not square and power-of-two.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool isCubemap,
                                 bool isPowerOfTwo);
    // Logs when the texture was not handed out by GetTempBuffer (or is released twice).
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame: counts the frame and destroys what waited too long.
    void GarbageCollectTemporaryBuffers();
    // Destroys every texture the pool knows, handed out or waiting.
    void Cleanup();
    // Frees the device surfaces of every texture the pool knows; they are made again when
    // next drawn into (after a level load).
    void ReleaseTextureSurfaces();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    int GetFrameCount() const { return m_FrameCount; }

private:
    struct FreeEntry
    {
        int32_t frame;
        int32_t instanceID;
    };
    std::vector<FreeEntry> m_Free;  // the oldest release first
    // Handed out, in no order: a vector keeps its room, so a steady frame's requests and
    // releases allocate nothing.
    std::vector<int32_t> m_Taken;
    int32_t m_TempBufferCounter = 0;
    int32_t m_FrameCount = 0;
};

// Null before InitializeRenderBufferManager and after CleanupRenderBufferManager.
RenderBufferManager* GetRenderBufferManagerPtr();
RenderBufferManager& GetRenderBufferManager();
void InitializeRenderBufferManager();
// Cleans the pool up first.
void CleanupRenderBufferManager();

// The current camera's pixel viewport size, for requests of size -1; false without a
// current camera. Until the render loop installs its function, there is none (logged once).
typedef bool (*CurrentCameraViewportFunction)(float& outWidth, float& outHeight);
void SetCurrentCameraViewportFunction(CurrentCameraViewportFunction function);
