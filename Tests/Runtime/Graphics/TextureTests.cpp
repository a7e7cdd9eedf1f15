/*
 * Drives texture objects through initialisation, upload, waking, global settings and their stored
 * byte form, with a recording function in place of the graphics upload. The fixture registers the
 * classes, installs the recorder and destroys what a test made. A test then calls InitTexture or
 * reads stored bytes, triggers an upload, and compares the texture with the entries in
 * gTextureUploads. Anisotropy limits, the master texture limit and the installed upload function
 * are process-wide, so a test that changes one has to put it back. The last two groups swap in
 * other callbacks, one that reads whole uploads and one that logs texture environment calls.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// One upload as it looked at the time of the call. The level 0 bytes are a copy, so they can still
// be compared after the texture has dropped or changed its pixels.
struct RecordedUpload
{
    int name, width, height, format, mipCount;
    bool recreate;
    int masterTextureLimit;
    std::vector<uint8_t> level0;
};
std::vector<RecordedUpload> gTextureUploads;
// Runs inside an upload, on the uploading thread; when empty it is skipped.
std::function<void()> gDuringUpload;

// Keeps only level 0 of the data, sized from the uploaded dimensions: a 128x64 ARGB32 upload
// stores 32768 bytes even if it carries eight levels. The hook runs after the entry is added, so
// code in it already sees this upload counted.
void RecordUpload(const Texture2DUpload& u)
{
    const int bytes = CalculateImageSize(u.width, u.height, u.format);
    gTextureUploads.push_back({u.textureName, u.width, u.height, u.format, u.mipCount, u.recreate, u.masterTextureLimit,
                        std::vector<uint8_t>(u.data, u.data + bytes)});
    if (gDuringUpload)
        gDuringUpload();
}

// Gives each test a fresh class registry, an empty upload list and ownership of its textures.
// Textures from Make are destroyed in TearDown, so a test must not destroy one itself unless it
// also takes it out of the list.
class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: old registrations go first, then the linked classes are added, then
        // initialised, and only after that can Make create a texture by class ID.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        gTextureUploads.clear();
        gDuringUpload = nullptr;
        SetUploadTexture2DFunction(&RecordUpload);
    }
    void TearDown() override
    {
        SetUploadTexture2DFunction(nullptr);
        for (Object* o : made)
            DestroySingleObject(o);
        // The mode is static and outlives the test; the settings test counts on finding mode 1 at
        // its start.
        Texture::SetAnisotropicFiltering(1);
    }
    Texture2D* Make()
    {
        Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        made.push_back(t);
        return t;
    }
    std::vector<Object*> made;
};

// The count is asserted first because reading entry 0 of an empty log would be out of bounds. A
// failing ASSERT here leaves only this helper; the calling test carries on.
void ExpectOneTextureError(const LogCapture& log, const std::string& message)
{
    ASSERT_EQ(log.Count(), 1u) << (log.Count() ? log.Entries()[0].message : std::string("nothing logged"));
    EXPECT_EQ(log.Entries()[0].message, message);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

TEST_F(TextureTest, SettingsResetClampAndAnisotropy)
{
    GLTextureSettings s;
    EXPECT_EQ(s.m_FilterMode, 1);
    EXPECT_EQ(s.m_Aniso, 1);
    EXPECT_EQ(s.m_MipBias, 0.0f);
    EXPECT_EQ(s.m_WrapMode, 0);

    s.m_WrapMode = 5;
    s.m_FilterMode = -3;
    s.m_Aniso = 40;
    s.m_MipBias = -2.5f;
    // Wrap and filter modes are clamped in the settings themselves (5 to 1, -3 to 0). Anisotropy
    // 40 stays as stored, since it is limited only when the applied level is asked for.
    s.CheckConsistency();
    EXPECT_EQ(s.m_WrapMode, 1);
    EXPECT_EQ(s.m_FilterMode, 0);
    EXPECT_EQ(s.m_Aniso, 40);
    EXPECT_EQ(s.m_MipBias, -2.5f);

    // Mode 1 (the start): limits 1 .. 16.
    struct Case
    {
        int mode, filter, aniso, applied;
    };
    // Filter mode 0 gives level 1 whatever is requested. Otherwise the request is clamped to the
    // mode's limits: in mode 1, 0 becomes 1 and 20 becomes 16; in mode 2 the lower limit is 9, so
    // 2 becomes 9 while 12 stays; in mode 0 the result is 1 for both 8 and 16.
    const Case cases[] = {
        {1, 0, 8, 1},  {1, 1, 0, 1}, {1, 1, 4, 4},  {1, 2, 20, 16},
        {2, 1, 2, 9},  {2, 0, 2, 1}, {2, 1, 12, 12}, {0, 1, 8, 1}, {0, 2, 16, 1},
    };
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFiltering(c.mode);
        GLTextureSettings t;
        t.m_FilterMode = c.filter;
        t.m_Aniso = c.aniso;
        EXPECT_EQ(t.GetAppliedAnisoLevel(), c.applied) << c.mode << " " << c.filter << " " << c.aniso;
    }
    Texture::SetAnisotropicFiltering(1);
    EXPECT_EQ(TextureSettings::GetUserMinAniso(), 1);
    EXPECT_EQ(TextureSettings::GetUserMaxAniso(), 16);
}

TEST_F(TextureTest, InvalidAnisotropyLimitsAreRefused)
{
    struct Case
    {
        int minimum, maximum;
        std::vector<std::string> messages;
    };
    // The third case breaks both limits and expects both messages, minimum first, so the check
    // does not stop at the first problem.
    const Case cases[] = {{0, 16, {"gUserMinAniso < 1"}},
                          {1, 17, {"gUserMaxAniso > 16"}},
                          {-1, 40, {"gUserMinAniso < 1", "gUserMaxAniso > 16"}}};
    for (const Case& c : cases)
    {
        // Starting from 2 and 8, which no case uses, shows a refused pair leaving both old limits
        // in place, including the half of it that was acceptable.
        TextureSettings::SetAnisoLimits(2, 8);
        LogCapture log;
        TextureSettings::SetAnisoLimits(c.minimum, c.maximum);
        ASSERT_EQ(log.Count(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(log.Entries()[i].message, c.messages[i]);
        EXPECT_EQ(TextureSettings::GetUserMinAniso(), 2);
        EXPECT_EQ(TextureSettings::GetUserMaxAniso(), 8);
    }
    TextureSettings::SetAnisoLimits(1, 16);
}

TEST_F(TextureTest, InitTextureRangesAndFormats)
{
    Texture2D* t = Make();
    // 10000 is the longest side accepted; the cases below step just past it and below zero.
    EXPECT_TRUE(t->InitTexture(10000, 1, kTexFormatAlpha8, 0));
    EXPECT_TRUE(t->InitTexture(1, 10000, kTexFormatAlpha8, 0));
    // A known good state, 4x2 RGB24 with pixels, which each refused call below has to leave alone.
    ASSERT_TRUE(t->InitTexture(4, 2, kTexFormatRGB24, 0));
    struct Case
    {
        int width, height, format;
        const char* message;
    };
    const Case refused[] = {{10001, 4, kTexFormatRGB24, "Texture has out of range widht / height"},
                            {-1, 4, kTexFormatRGB24, "Texture has out of range widht / height"},
                            {4, -1, kTexFormatRGB24, "Texture has out of range widht / height"},
                            {4, 10001, kTexFormatRGB24, "Texture has out of range widht / height"},
                            {4, 4, 13, "TextureFormat is invalid!"},
                            {4, 4, 0, "TextureFormat is invalid!"}};
    for (const Case& c : refused)
    {
        LogCapture log;
        EXPECT_FALSE(t->InitTexture(c.width, c.height, c.format, 0));
        ExpectOneTextureError(log, c.message);
        // The previous state stays.
        EXPECT_EQ(t->GetDataWidth(), 4);
        EXPECT_EQ(t->GetDataHeight(), 2);
        EXPECT_EQ(t->GetTextureFormat(), kTexFormatRGB24);
        EXPECT_NE(t->GetRawImageData(), nullptr);
    }
    // Too many bytes for an int32: refused without a message.
    LogCapture log;
    // One image takes 10000 x 10000 x 16 = 1600000000 bytes, which still fits; the final argument
    // of 2 doubles it to 3200000000, past the int32 limit of 2147483647. Unlike the refusals
    // above, this one also leaves the texture without its old pixels.
    EXPECT_FALSE(t->InitTexture(10000, 10000, kTexFormatARGBFloat, 0, 2));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(t->GetRawImageData(), nullptr);
}

TEST_F(TextureTest, SizesOfANonPowerOfTwoTexture)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(100, 60, kTexFormatARGB32, Texture2D::kMipmapMask));
    // Each side is rounded up to a power of two on its own. The data has 7 levels (100, 50, 25,
    // 12, 6, 3, 1) and the 128 wide GL image has 8, so the two counts are not interchangeable.
    // Texel sizes follow the GL size.
    EXPECT_EQ(t->GetGLWidth(), 128);
    EXPECT_EQ(t->GetGLHeight(), 64);
    EXPECT_FALSE(t->IsPowerOfTwo());
    EXPECT_EQ(t->GetDimension(), 2);
    EXPECT_EQ(t->CountMipMaps(), 7);
    EXPECT_EQ(t->CountGLMipMaps(), 8);
    EXPECT_EQ(t->GetCompleteImageSize(), CalculateImageMipMapSize(100, 60, kTexFormatARGB32));
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 128);
    EXPECT_FLOAT_EQ(t->GetTexelSizeY(), 1.0f / 64);

    ImageReference level2;
    ASSERT_TRUE(t->GetWriteImageReference(&level2, 0, 2));
    EXPECT_EQ(level2.GetWidth(), 25);
    EXPECT_EQ(level2.GetHeight(), 15);
    // The view points into the texture's own memory, past levels 0 and 1: 100 x 60 x 4 + 50 x 30 x
    // 4 = 30000 bytes in.
    EXPECT_EQ(level2.GetImageData(), t->GetRawImageData() + CalculateMipMapOffset(100, 60, kTexFormatARGB32, 2));
    // Levels run from 0 to 6 and there is one image, so level 7 and image 1 are both just out of
    // range.
    EXPECT_FALSE(t->GetWriteImageReference(&level2, 0, 7));
    EXPECT_FALSE(t->GetWriteImageReference(&level2, 1, 0));

    ASSERT_TRUE(t->InitTexture(0, 0, kTexFormatRGBA32, 0));
    EXPECT_EQ(t->GetRawImageData(), nullptr);  // no area: no pixels to hold or upload
    EXPECT_TRUE(t->IsPowerOfTwo());
}

TEST_F(TextureTest, NonPowerOfTwoUploadsTwoPaddedImages)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(100, 60, kTexFormatARGB32, Texture2D::kMipmapMask));
    ImageReference level0;
    ASSERT_TRUE(t->GetWriteImageReference(&level0, 0, 0));
    level0.ClearImage(ColorRGBA32(10, 20, 30, 40));
    // Only level 0 was filled by hand; the smaller levels have to be rebuilt from it before the
    // upload.
    t->RebuildMipMap();
    t->UploadTexture(false);
    // One UploadTexture call gives two entries: the scaled image first, then the padded one.
    ASSERT_EQ(gTextureUploads.size(), 2u);
    for (const RecordedUpload& u : gTextureUploads)
    {
        EXPECT_EQ(u.width, 128);
        EXPECT_EQ(u.height, 64);
        EXPECT_EQ(u.mipCount, 8);
        EXPECT_EQ(u.format, kTexFormatARGB32);
        EXPECT_TRUE(u.recreate);
        // A uniform image stays uniform both scaled and padded: ARGB32 bytes a, r, g, b.
        EXPECT_EQ(u.level0[0], 40);
        EXPECT_EQ(u.level0[1], 10);
        // Texel (127, 63) is the last of the 128x64 image, so this is byte 32767 of 32768, its
        // blue.
        EXPECT_EQ(u.level0[127 * 4 + 63 * 128 * 4 + 3], 30);
    }
    // The two images live under separate names. GetTextureID gives the padded one here, the same
    // as GetUnscaledTextureID.
    EXPECT_NE(gTextureUploads[0].name, gTextureUploads[1].name);
    EXPECT_EQ(gTextureUploads[1].name, t->GetUnscaledTextureID());
    EXPECT_EQ(t->GetTextureID(), t->GetUnscaledTextureID());
    EXPECT_TRUE(t->IsUploaded());

    // A second upload does not recreate.
    t->UploadTexture(false);
    // Entries 2 and 3 are the pair from the second call.
    EXPECT_FALSE(gTextureUploads[2].recreate);
    EXPECT_FALSE(gTextureUploads[3].recreate);
}

TEST_F(TextureTest, CompressedNonPowerOfTwoUploadsDecodedAndPaddedBlocks)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(100, 60, kTexFormatDXT5, 0));
    // Every block: opaque alpha (both end points 255) over solid red (0xF800, all indices 0).
    uint8_t* data = t->GetRawImageData();
    // 25 x 15 blocks of 16 bytes make 6000 bytes, so 375 blocks are filled.
    for (int b = 0; b < t->GetCompleteImageSize() / 16; ++b)
    {
        const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        std::memcpy(data + b * 16, block, 16);
    }
    t->UploadTexture(false);
    ASSERT_EQ(gTextureUploads.size(), 2u);
    // The scaled image arrives decoded to RGBA32, while the padded one keeps its DXT5 blocks.
    EXPECT_EQ(gTextureUploads[0].format, kTexFormatRGBA32);
    EXPECT_EQ(gTextureUploads[0].level0[0], 255);
    EXPECT_EQ(gTextureUploads[0].level0[1], 0);
    EXPECT_EQ(gTextureUploads[0].level0[3], 255);
    EXPECT_EQ(gTextureUploads[1].format, kTexFormatDXT5);
    // 100x60 is 25x15 blocks; the 128x64 grid holds 32x16: block 26 of row 0 is cleared.
    EXPECT_EQ(std::memcmp(gTextureUploads[1].level0.data(), data, 16), 0);
    // In a padded row of 32 blocks, 0 to 24 hold data and 25 to 31 are filler. Block 26 starts at
    // byte 416 of the row.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gTextureUploads[1].level0[26 * 16 + i], 0);
}

TEST_F(TextureTest, NonReadableTexturesDropTheirPixelsAndAwakeRules)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatRGBA32, 0));
    t->SetIsReadable(false);
    // Waking uploads first and drops the pixels afterwards, so there is one upload yet no data
    // left. With no data, no writable view can be had either.
    t->Awake(kDidLoadFromDisk);
    ASSERT_EQ(gTextureUploads.size(), 1u);
    EXPECT_EQ(t->GetCompleteImageSize(), 0);
    EXPECT_EQ(t->GetRawImageData(), nullptr);
    ImageReference image;
    EXPECT_FALSE(t->GetWriteImageReference(&image, 0, 0));

    // An uploaded texture awoken by the loading thread is not uploaded again.
    Texture2D* u = Make();
    ASSERT_TRUE(u->InitTexture(8, 8, kTexFormatRGBA32, 0));
    u->UploadTexture(false);
    u->Awake(kDidLoadThreaded);
    EXPECT_EQ(gTextureUploads.size(), 2u);
    // The same texture woken with the disk flag is uploaded again, though it already was; only the
    // threaded flag skips it.
    u->Awake(kDidLoadFromDisk);
    EXPECT_EQ(gTextureUploads.size(), 3u);

    // Nothing to upload: logged.
    Texture2D* empty = Make();
    empty->Awake(0);
    // Capturing starts after Awake, so the one message counted must come from the explicit upload.
    LogCapture log;
    empty->UploadTexture(false);
    ExpectOneTextureError(log, "No Texture memory available to upload");
    EXPECT_EQ(gTextureUploads.size(), 3u);
}

TEST_F(TextureTest, MasterTextureLimitReloadsTextures)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    t->UploadTexture(false);
    // Changing the limit uploads the already uploaded texture again by itself, this time with
    // recreate set.
    Texture::SetMasterTextureLimit(2);
    ASSERT_EQ(gTextureUploads.size(), 2u);
    EXPECT_EQ(gTextureUploads[1].masterTextureLimit, 2);
    EXPECT_TRUE(gTextureUploads[1].recreate);
    Texture::SetMasterTextureLimit(2);  // unchanged: nothing
    EXPECT_EQ(gTextureUploads.size(), 2u);
    {
        LogCapture log;
        // A negative limit is refused with one message and the old value stays.
        Texture::SetMasterTextureLimit(-1);
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    }
    // TearDown does not reset this limit, so the test does.
    Texture::SetMasterTextureLimit(0);
}

// The stored form, field by field: an empty name, width, height, image size, format, three
// flags, padding to 4, image count, dimension, the four settings, lightmap format, then
// the byte count and the bytes.
StoredFormTest::Bytes StoredTexture(int width, int height, int imageSize, int format, bool mips, int imageCount,
                                    unsigned byteCount, size_t dataBytes)
{
    // With the empty name, the header is 56 bytes: width at byte 4, image size at 12, format at
    // 16, the flags at 20, image count at 24, byte count at 52, pixels from 56. The mutation test
    // relies on these positions.
    StoredFormTest::Bytes b;
    // Writes a 32-bit value low byte first, whatever the host's byte order.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    put(0);
    put(width);
    put(height);
    put(imageSize);
    put(format);
    b.push_back(mips);
    b.push_back(1);
    b.push_back(1);
    b.push_back(0);
    put(imageCount);
    put(2);
    put(1);
    put(1);
    put(0);
    put(0);
    put(0);
    // The count the form claims; the bytes that really follow are given separately by dataBytes.
    put(byteCount);
    for (size_t i = 0; i < dataBytes; ++i)
        b.push_back(uint8_t(i * 7));
    // A 3x2 RGB24 form has 56 + 18 = 74 bytes, so two zeros bring it to 76.
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

TEST_F(TextureTest, StoredFormRoundTrip)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(3, 2, kTexFormatRGB24, 0));
    // The same i * 7 pattern that StoredTexture writes, so the two forms can be compared byte for
    // byte.
    for (int i = 0; i < 18; ++i)
        t->GetRawImageData()[i] = uint8_t(i * 7);
    const StoredFormTest::Bytes written = StoredFormTest::Write(*t);
    EXPECT_EQ(written, StoredTexture(3, 2, 18, kTexFormatRGB24, false, 1, 18, 18));

    Texture2D* copy = Make();
    // The reader has to consume the trailing padding too, or the returned size would fall short.
    EXPECT_EQ(StoredFormTest::Read(*copy, written), written.size());
    EXPECT_EQ(copy->GetDataWidth(), 3);
    // The GL size is not a stored field; reading derives it again from width 3.
    EXPECT_EQ(copy->GetGLWidth(), 4);
    EXPECT_FALSE(copy->IsPowerOfTwo());
    ASSERT_NE(copy->GetRawImageData(), nullptr);
    EXPECT_EQ(std::memcmp(copy->GetRawImageData(), t->GetRawImageData(), 18), 0);
}

TEST_F(TextureTest, DamagedStoredFormsAreRefusedBeforeAnyAllocation)
{
    struct Case
    {
        const char* what;
        StoredFormTest::Bytes bytes;
        const char* problem;
    };
    // The needed sizes are 4 x 4 x 4 = 64 bytes, or 64 + 16 + 4 = 84 with mips. In the last case
    // one image is a valid 400000000 bytes, but six make 2400000000, more than an int32 holds. Its
    // byte count of 64 is wrong as well, so the message shows that the product is checked before
    // the byte count.
    const Case cases[] = {
        {"byte count short", StoredTexture(4, 4, 64, kTexFormatRGBA32, false, 1, 60, 60),
         "it holds 60 bytes of image data where 64 are needed"},
        {"image size wrong", StoredTexture(4, 4, 16, kTexFormatRGBA32, false, 1, 16, 16),
         "its image size 16 should be 64"},
        {"mips not counted", StoredTexture(4, 4, 64, kTexFormatRGBA32, true, 1, 64, 64),
         "its image size 64 should be 84"},
        {"huge size", StoredTexture(60000, 60000, 64, kTexFormatRGBA32, false, 1, 64, 64),
         "its size 60000x60000 is out of range"},
        {"bad format", StoredTexture(4, 4, 64, 20, false, 1, 64, 64), "its format 20 is invalid"},
        {"negative images", StoredTexture(4, 4, 64, kTexFormatRGBA32, false, -1, 64, 64),
         "its image count -1 is out of range"},
        {"overflowing product", StoredTexture(10000, 10000, 400000000, kTexFormatRGBA32, false, 6, 64, 64),
         "its 2400000000 bytes of image data are too many"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* t = Make();
        LogCapture log;
        StoredFormTest::Read(*t, c.bytes);
        ExpectOneTextureError(log, std::string("Texture '' is damaged: ") + c.problem + "; it is left empty");
        EXPECT_EQ(t->GetRawImageData(), nullptr);
        EXPECT_EQ(t->GetCompleteImageSize(), 0);
        EXPECT_EQ(t->GetDataWidth(), 0);
    }
}

TEST_F(TextureTest, PendingUploadsKeepTheListLockedAbove512KB)
{
    // Textures queued as the loading thread does; during the uploads another thread tries
    // to queue one more. Below the threshold it gets through at once; above it waits for
    // the whole batch.
    struct Case
    {
        int textures;
        int side;  // RGBA32, side x side
        bool heldThroughout;
    };
    // One 256x256 RGBA32 texture is 262144 bytes. Two make exactly 512 KB, which does not yet
    // count as above the threshold.
    const Case cases[] = {{2, 256, false},   // 2 x 256 KB = 512 KB: released
                          {3, 256, true}};   // 768 KB: held
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.textures);
        gTextureUploads.clear();
        std::vector<Texture2D*> queued;
        for (int i = 0; i < c.textures; ++i)
        {
            Texture2D* t = Make();
            ASSERT_TRUE(t->InitTexture(c.side, c.side, kTexFormatRGBA32, 0));
            Texture2D::QueuePendingUpload(t);
        }
        Texture2D* late = Make();
        std::atomic<bool> queuedDuringUpload{false};
        std::atomic<bool> done{false};
        std::thread loader;
        // Runs in each upload of the batch but starts the thread only in the first; from then on
        // the thread is joinable and the hook returns at once.
        gDuringUpload = [&] {
            if (loader.joinable())
                return;
            loader = std::thread([&] {
                Texture2D::QueuePendingUpload(late);
                done = true;
            });
            // Give the other thread time to get through when the list is free.
            for (int i = 0; i < 200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Sampled while still inside the first upload; after the batch the loader gets through
            // in both cases.
            queuedDuringUpload = done.load();
        };
        Texture2D::UploadPendingTextures();
        // The hook refers to locals of this loop pass, so it is cleared before they go. The join
        // is needed before the pending count is read, and because destroying a joinable thread
        // ends the program.
        gDuringUpload = nullptr;
        loader.join();
        // The late texture never joins the running batch, even when it was queued during it; it
        // waits for the next call.
        EXPECT_EQ(int(gTextureUploads.size()), c.textures);
        EXPECT_EQ(queuedDuringUpload.load(), !c.heldThroughout);
        EXPECT_EQ(Texture2D::CountPendingUploads(), 1u);
        Texture2D::UploadPendingTextures();  // takes the late one
        EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
    }
}
}

namespace
{
// Every byte of an upload is read, so that a level handed over short shows under the
// sanitizers.
volatile uint32_t gUploadSum = 0;
void ReadEveryUploadByte(const Texture2DUpload& u)
{
    // The offset of the level after the last is the total size of the chain: for 256x64 RGB24 with
    // 9 levels, 65541 bytes.
    const int64_t bytes = CalculateMipMapOffset64(u.width, u.height, u.format, u.mipCount);
    uint32_t sum = 0;
    for (int64_t i = 0; i < bytes; ++i)
        sum += u.data[i];
    // The volatile write keeps the compiler from removing the reads above as unused.
    gUploadSum = gUploadSum + sum;
}

TEST_F(TextureTest, MutatedStoredFormsAreRefusedOrReadWhole)
{
    // Valid stored forms, then each header word set to hostile values and random bytes
    // flipped anywhere: every read either refuses (no pixels) or yields a texture whose
    // pixels match its size rules, which is then walked, extracted and uploaded.
    SetUploadTexture2DFunction(&ReadEveryUploadByte);
    struct Seed
    {
        int width, height;
        TextureFormat format;
        bool mips;
    };
    const Seed seeds[] = {{4, 4, kTexFormatRGBA32, false}, {5, 3, kTexFormatRGB24, true},
                          {8, 8, kTexFormatDXT1, true},    {12, 4, kTexFormatDXT5, false},
                          {8, 4, kTexFormatETC_RGB4, false}};
    const uint32_t hostile[] = {0, 1, 2, 3, 7, 16, 255, 10000, 10001, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    uint32_t seed = 99;
    // A fixed starting value makes each run use the same inputs, so a failure can be repeated. The
    // low 8 bits are dropped because in this kind of generator they repeat after short cycles.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    LogCapture quiet;
    int accepted = 0, refused = 0;
    for (const Seed& s : seeds)
    {
        Texture2D* original = Make();
        ASSERT_TRUE(original->InitTexture(s.width, s.height, s.format, s.mips ? Texture2D::kMipmapMask : 0));
        for (int i = 0; i < original->GetCompleteImageSize(); ++i)
            original->GetRawImageData()[i] = uint8_t(i * 37 + 11);
        const StoredFormTest::Bytes valid = StoredFormTest::Write(*original);
        std::vector<StoredFormTest::Bytes> inputs;
        // Starts after the name length and ends with the byte count at 52: 13 words times 12
        // values, 156 forms for each seed. The word at 20 changes the flags and their padding
        // together.
        for (size_t word = 4; word + 4 <= 56; word += 4)
            for (uint32_t value : hostile)
            {
                StoredFormTest::Bytes b = valid;
                std::memcpy(&b[word], &value, 4);
                inputs.push_back(b);
            }
        for (int i = 0; i < 200; ++i)
        {
            StoredFormTest::Bytes b = valid;
            // Overwrites one to four bytes anywhere, the name length and pixels included.
            for (int flips = 1 + next() % 4; flips > 0; --flips)
                b[next() % b.size()] = uint8_t(next());
            // About one form in four is also cut short, possibly to nothing, to try reads that run
            // out of bytes.
            if (next() % 4 == 0)
                b.resize(next() % b.size());
            inputs.push_back(b);
        }
        for (const StoredFormTest::Bytes& input : inputs)
        {
            // A new texture for each input, so pixels left by an earlier read cannot pass for
            // accepted ones.
            Texture2D* t = Make();
            StoredFormTest::Read(*t, input);
            t->CheckConsistency();
            if (t->GetRawImageData() == nullptr)
            {
                ++refused;
                continue;
            }
            ++accepted;
            // The stored size has to agree with the one worked out from dimensions, format and
            // mips; the walk below trusts it for its bounds. It covers one image, without the
            // image count.
            ASSERT_EQ(t->GetCompleteImageSize(),
                      t->HasMipMap() ? CalculateImageMipMapSize(t->GetDataWidth(), t->GetDataHeight(), t->GetTextureFormat())
                                     : CalculateImageSize(t->GetDataWidth(), t->GetDataHeight(), t->GetTextureFormat()));
            for (int image = 0; image < t->GetImageCount(); ++image)
            {
                for (int level = 0; level < t->CountMipMaps(); ++level)
                {
                    ImageReference reference;
                    // Levels without a writable view are passed over. Clearing writes across the
                    // whole level, so a level reaching past the allocation shows under the
                    // sanitizers.
                    if (t->GetWriteImageReference(&reference, image, level))
                        reference.ClearImage(ColorRGBA32(1, 2, 3, 4), ImageReference::CLEAR_ALPHA);
                }
                ImageBuffer small(7, 5, kTexFormatRGBA32);
                t->ExtractImage(&small, true, image);
                t->ExtractImage(&small, false, image);
            }
            // Sides are rounded up before an upload, so the area is capped to bound memory and
            // time. The product is taken in 64 bits.
            if (int64_t(t->GetGLWidth()) * t->GetGLHeight() <= 512 * 512)
                t->UploadTexture(false);
        }
        // Destroy this seed's textures as we go.
        for (Object* o : made)
            DestroySingleObject(o);
        // Without this, TearDown would destroy the same textures a second time.
        made.clear();
    }
    // Guards against a run in which one of the two outcomes never happened and its checks proved
    // nothing.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}
}

namespace
{
// One call into the services. A bias uses only a, a scale uses a and b, and a destruction leaves
// both at 0.
struct EnvironmentCall
{
    std::string what;
    int instanceID;
    float a, b;
};
// Global because the recording lambdas capture nothing and have no other way to reach it.
std::vector<EnvironmentCall> gEnvironmentCalls;

TEST_F(TextureTest, TextureEnvironmentsFollowBiasScaleAndDestruction)
{
    static const TextureEnvironmentServices recording = {
        [](int id, float bias) { gEnvironmentCalls.push_back({"bias", id, bias, 0}); },
        [](int id, float x, float y) { gEnvironmentCalls.push_back({"scale", id, x, y}); },
        [](int id) { gEnvironmentCalls.push_back({"destroyed", id, 0, 0}); },
    };
    gEnvironmentCalls.clear();
    SetTextureEnvironmentServices(&recording);
    // Created without Make, since the test destroys it itself and TearDown would otherwise do so
    // again.
    Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    const int id = t->GetInstanceID();

    t->SetMipMapBias(-0.5f);
    t->SetMipMapBias(-0.5f);  // the same bias is applied again
    t->SetFilterMode(t->GetFilterMode());  // unchanged: nothing
    // A real change, from the default 0 to 1, which applies the bias once more: the third "bias"
    // in the expected list.
    t->SetWrapMode(1);
    t->NotifyUVScaleChanged();
    DestroySingleObject(t);
    // Removed before the assertions, because a failing ASSERT leaves the test at once and the
    // recorder would stay installed for later ones.
    SetTextureEnvironmentServices(nullptr);

    ASSERT_EQ(gEnvironmentCalls.size(), 5u);
    const char* expected[5] = {"bias", "bias", "bias", "scale", "destroyed"};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(gEnvironmentCalls[i].what, expected[i]) << i;
        EXPECT_EQ(gEnvironmentCalls[i].instanceID, id) << i;
    }
    EXPECT_EQ(gEnvironmentCalls[0].a, -0.5f);
    EXPECT_EQ(gEnvironmentCalls[3].a, 1.0f);
    EXPECT_EQ(gEnvironmentCalls[3].b, 1.0f);
}
}
