#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadGLES.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"

#include "../../GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Host/HostClock.h"

#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Textures read by the real loading thread of the preload manager reach Mesa's GL through
// the pending-upload list: the main thread's preload step uploads them before their
// integration, so integrating them costs nothing of the frame's slice.
namespace
{
bool WaitUntil(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::function<void(const Texture2DUpload&)> g_OnUpload;

void UploadThroughHook(const Texture2DUpload& upload)
{
    if (g_OnUpload)
        g_OnUpload(upload);
    UploadTexture2DGLES(upload);
}

// Loads objects on the loading thread as a level load does: read, then hand them over.
// With a second batch, the thread reads it only once the test says go.
class TextureLoadOperation : public PreloadManagerOperation
{
public:
    TextureLoadOperation(std::vector<int> first, std::vector<int> second)
        : m_First(std::move(first)), m_Second(std::move(second))
    {
    }
    void Perform() override
    {
        // The starting frame uploads what is pending once it has started the thread: reading
        // before it has done so would let that frame take some of the first batch.
        WaitUntil([&] { return started.load(); });
        GetPersistentManager().LoadObjectsThreaded(m_First);
        pacedAtRead = Texture2D::IsLoadingThreadPaced();
        firstRead = true;
        if (!m_Second.empty())
        {
            WaitUntil([&] { return go.load(); });
            GetPersistentManager().LoadObjectsThreaded(m_Second);
            secondRead = true;
        }
        GetPersistentManager().AllowIntegrationAndWait();
        SetProgress(1.0f);
        SetDone();
    }

    std::atomic<bool> started{false}, firstRead{false}, go{false}, secondRead{false}, pacedAtRead{false};

private:
    ~TextureLoadOperation() override = default;
    std::vector<int> m_First, m_Second;
};

struct VirtualClockScope
{
    VirtualClockScope() { HostUseVirtualClock(HostAbsoluteTime()); }
    ~VirtualClockScope() { HostSetClockSource(nullptr); }
};

class TexturePreload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mesa.IsReady()) << mesa.Error();
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        previousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(folder.Path());
        manager = std::make_unique<PathNamePersistentManager>(0, 2);
        SetUploadTexture2DFunction(&UploadThroughHook);
        // The preload step's entry to the pending list, as the player wires it.
        InstallScreenshotsAndTextureUploads();
    }
    void TearDown() override
    {
        DeletePreloadManager();
        ResetPlayerHooks();
        g_OnUpload = nullptr;
        SetUploadTexture2DFunction(nullptr);
        UnloadFileObjects();
        manager.reset();
        SetCurrentDirectory(previousDirectory);
        SetGfxDevice(nullptr);
        device.reset();
    }

    // RGBA32 textures whose texel i holds bytes (i, i >> 8, local ID, 255), written to the
    // file and unloaded; answers their instance IDs under a new manager, as a new run has.
    std::vector<int> StoreTextures(const std::vector<std::pair<int, int>>& sizes, bool readable)
    {
        const std::string file = "textures" + std::to_string(++fileCount) + ".assets";
        std::vector<int> ids;
        for (size_t n = 0; n < sizes.size(); ++n)
        {
            const SInt32 localID = SInt32(n + 1);
            const int id = manager->GetInstanceIDFromPathAndLocalID(file, localID);
            Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D), id));
            EXPECT_TRUE(t->InitTexture(sizes[n].first, sizes[n].second, kTexFormatRGBA32, 0));
            t->SetIsReadable(readable);
            uint8_t* texel = t->GetRawImageData();
            for (int i = 0; i < sizes[n].first * sizes[n].second; ++i, texel += 4)
            {
                texel[0] = uint8_t(i);
                texel[1] = uint8_t(i >> 8);
                texel[2] = uint8_t(localID);
                texel[3] = 255;
            }
            ids.push_back(id);
        }
        EXPECT_TRUE(manager->WriteFile(file, ids));
        UnloadFileObjects();
        manager = std::make_unique<PathNamePersistentManager>(0, 2);
        ids.clear();
        for (size_t n = 0; n < sizes.size(); ++n)
            ids.push_back(manager->GetInstanceIDFromPathAndLocalID(file, SInt32(n + 1)));
        return ids;
    }
    static void UnloadFileObjects()
    {
        std::vector<int> ids;
        Object::FindAllDerivedInstanceIDs(ClassID(Object), &ids);
        LockObjectMap();
        for (int id : ids)
            if (id > 0)
                Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(id));
        UnlockObjectMap();
    }
    static size_t CountLive(const std::vector<int>& ids)
    {
        size_t live = 0;
        LockObjectMap();
        for (int id : ids)
            live += FindLoadedObjectByInstanceID(id) != nullptr;
        UnlockObjectMap();
        return live;
    }
    // Texel (x, 0) of level 0 of the GL texture of the name, as RGBA bytes.
    std::vector<uint8_t> ReadFirstRow(int name, int width)
    {
        const GLESFunctions& gl = GetGLESFunctions();
        GLuint framebuffer = 0;
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, GLuint(name), 0);
        EXPECT_EQ(gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
        std::vector<uint8_t> pixels(size_t(width) * 4, 0xCD);
        gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.readPixels(0, 0, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, mesa.Framebuffer());
        gl.deleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    MesaContext mesa;
    std::unique_ptr<GfxDevice> device;
    TemporaryFolder folder;
    std::string previousDirectory;
    std::unique_ptr<PathNamePersistentManager> manager;
    int fileCount = 0;
};

TEST_F(TexturePreload, LoadedTexturesAreUploadedFromTheQueueBeforeIntegrationWhichKeepsToItsSlice)
{
    // Six non-readable textures; every upload costs 3 ms of the frame, so six uploads in the
    // 4 ms slice of the below-normal loading priority would take three frames of slices.
    const std::vector<int> ids = StoreTextures({{16, 16}, {16, 16}, {32, 8}, {8, 8}, {16, 16}, {4, 4}}, false);
    VirtualClockScope clock;
    std::vector<size_t> liveAtUpload;
    g_OnUpload = [&](const Texture2DUpload&) {
        liveAtUpload.push_back(CountLive(ids));
        HostAdvanceVirtualTime(HostSecondsToNanoseconds(0.003));
    };
    LogCapture log;

    TextureLoadOperation* operation = new TextureLoadOperation(ids, {});
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().UpdatePreloading();  // starts the thread
    operation->started = true;
    ASSERT_TRUE(WaitUntil([&] { return operation->firstRead.load(); }));
    EXPECT_EQ(Texture2D::CountPendingUploads(), ids.size()) << "each texture read is queued by the loading thread";
    EXPECT_EQ(CountLive(ids), 0u);

    // Frames until everything is live: the integrating frame takes all six at once.
    std::vector<size_t> integratedPerFrame;
    ASSERT_TRUE(WaitUntil([&] {
        const size_t before = CountLive(ids);
        GetPreloadManager().UpdatePreloading();
        const size_t after = CountLive(ids);
        if (after > before)
            integratedPerFrame.push_back(after - before);
        return after == ids.size() && operation->IsDone();
    }));
    GetPreloadManager().WaitForAllOperations();

    EXPECT_EQ(integratedPerFrame, std::vector<size_t>{ids.size()});
    EXPECT_EQ(liveAtUpload, std::vector<size_t>(ids.size(), 0u)) << "one upload each, all before integration";
    EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
    EXPECT_EQ(log.Count(), 0u) << log.Entries().front().message;
    for (size_t n = 0; n < ids.size(); ++n)
    {
        Texture2D* t = static_cast<Texture2D*>(FindLoadedObjectByInstanceID(ids[n]));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->IsUploaded()) << n;
        EXPECT_EQ(t->GetRawImageData(), nullptr) << "not readable: the pixels went with the upload";
    }
    // What the GL holds of the third texture (32x8): texel x of the first row is (x, 0, 3, 255).
    Texture2D* third = static_cast<Texture2D*>(FindLoadedObjectByInstanceID(ids[2]));
    const std::vector<uint8_t> row = ReadFirstRow(third->GetTextureID(), 32);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(std::vector<uint8_t>(row.begin() + 4 * x, row.begin() + 4 * x + 4),
                  (std::vector<uint8_t>{uint8_t(x), 0, 3, 255}))
            << x;
    operation->Release();
}

TEST_F(TexturePreload, AboveTheByteThresholdTheLoadingThreadWaitsForTheWholeBatch)
{
    // The loading thread queues a batch, then reads one more texture while the main thread
    // uploads the batch. At most 512 KB pending the list is free during the uploads;
    // above, the loading thread's queueing waits until the batch is on the device.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> batch;  // RGBA32 sizes
        bool held;
    };
    const Case cases[] = {
        {"2 x 256 KB = 512 KB", {{256, 256}, {256, 256}}, false},
        {"256 KB + 344 KB = 600 KB", {{256, 256}, {256, 344}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, int>> sizes = c.batch;
        sizes.push_back({4, 4});
        std::vector<int> ids = StoreTextures(sizes, true);
        const int late = ids.back();
        ids.pop_back();

        TextureLoadOperation* operation = new TextureLoadOperation(ids, {late});
        std::vector<bool> lateQueuedAtUpload;
        g_OnUpload = [&](const Texture2DUpload&) {
            if (!operation->go)
            {
                operation->go = true;
                // Time for the loading thread to get through when the list is free.
                for (int i = 0; i < 60 && !operation->secondRead; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            lateQueuedAtUpload.push_back(operation->secondRead);
        };
        GetPreloadManager().AddToQueue(operation);
        GetPreloadManager().UpdatePreloading();
        operation->started = true;
        ASSERT_TRUE(WaitUntil([&] { return operation->firstRead.load(); }));
        ASSERT_EQ(Texture2D::CountPendingUploads(), ids.size());

        Texture2D::UploadPendingTextures();  // the frame's batch
        g_OnUpload = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return operation->secondRead.load(); }));
        // The second texture of the 600 KB case is not a power of two: two uploads.
        ASSERT_GE(lateQueuedAtUpload.size(), ids.size());
        for (size_t i = 0; i < lateQueuedAtUpload.size(); ++i)
            EXPECT_EQ(lateQueuedAtUpload[i], !c.held) << "upload " << i;
        EXPECT_EQ(Texture2D::CountPendingUploads(), 1u) << "the late texture waits for the next batch";

        GetPreloadManager().WaitForAllOperations();
        EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
        EXPECT_EQ(CountLive(ids) + CountLive({late}), ids.size() + 1);
        Texture2D* lateTexture = static_cast<Texture2D*>(FindLoadedObjectByInstanceID(late));
        ASSERT_NE(lateTexture, nullptr);
        EXPECT_TRUE(lateTexture->IsUploaded());
        operation->Release();
        DeletePreloadManager();
        UnloadFileObjects();
    }
}

TEST_F(TexturePreload, TexturesTakenOverBeforeTheirBatchAreNotUploadedAgainNorAfterTheirDeath)
{
    const std::vector<int> ids = StoreTextures({{8, 8}, {8, 8}, {8, 8}}, true);
    TextureLoadOperation* operation = new TextureLoadOperation(ids, {});
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().UpdatePreloading();
    operation->started = true;
    ASSERT_TRUE(WaitUntil([&] { return operation->firstRead.load(); }));
    ASSERT_EQ(Texture2D::CountPendingUploads(), 3u);

    // Two taken over by main-thread reads, which upload them in their awake; one of them
    // is destroyed then.
    Texture2D* dying = PPtr<Texture2D>::FromInstanceID(ids[0]);
    Texture2D* kept = PPtr<Texture2D>::FromInstanceID(ids[1]);
    ASSERT_NE(dying, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(dying->IsUploaded());
    EXPECT_TRUE(kept->IsUploaded());
    DestroySingleObject(dying);
    EXPECT_EQ(Texture2D::CountPendingUploads(), 2u);

    std::vector<int> uploaded;
    g_OnUpload = [&](const Texture2DUpload& upload) { uploaded.push_back(upload.textureName); };
    GetPreloadManager().WaitForAllOperations();
    Texture2D* last = static_cast<Texture2D*>(FindLoadedObjectByInstanceID(ids[2]));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(uploaded, std::vector<int>{last->GetTextureID()}) << "only the one not uploaded yet";
    EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
    operation->Release();
}

TEST_F(TexturePreload, TheLoadingThreadPausesAfterEachTextureOnlyWhileFramesRunDuringTheLoad)
{
    // A load stepped frame by frame spreads the textures over the frames; one the main
    // thread waits for whole has no frames to spread them over. Either way every texture
    // reaches the GL with the same texels.
    struct Case
    {
        const char* what;
        bool awaited;
        bool paced;
    };
    const Case cases[] = {
        {"stepped by frames", false, true},
        {"awaited whole", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<int> ids = StoreTextures({{16, 4}, {8, 8}, {32, 2}}, false);
        TextureLoadOperation* operation = new TextureLoadOperation(ids, {});
        GetPreloadManager().AddToQueue(operation);
        if (c.awaited)
        {
            operation->started = true;
            GetPreloadManager().WaitForAllOperations();
        }
        else
            ASSERT_TRUE(WaitUntil([&] {
                GetPreloadManager().UpdatePreloading();
                operation->started = true;
                return operation->IsDone() && CountLive(ids) == ids.size();
            }));
        GetPreloadManager().WaitForAllOperations();
        EXPECT_EQ(operation->pacedAtRead.load(), c.paced);
        EXPECT_TRUE(Texture2D::IsLoadingThreadPaced()) << "paced again once the wait is over";
        EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
        const int widths[] = {16, 8, 32};
        for (size_t n = 0; n < ids.size(); ++n)
        {
            Texture2D* t = static_cast<Texture2D*>(FindLoadedObjectByInstanceID(ids[n]));
            ASSERT_NE(t, nullptr) << n;
            ASSERT_TRUE(t->IsUploaded()) << n;
            const std::vector<uint8_t> row = ReadFirstRow(t->GetTextureID(), widths[n]);
            for (int x = 0; x < widths[n]; ++x)
                EXPECT_EQ(std::vector<uint8_t>(row.begin() + 4 * x, row.begin() + 4 * x + 4),
                          (std::vector<uint8_t>{uint8_t(x), 0, uint8_t(n + 1), 255}))
                    << n << " " << x;
        }
        operation->Release();
        DeletePreloadManager();
        UnloadFileObjects();
    }
}
}
