/*
 * The first tests cover FileCacherRead, which loads a file in blocks, keeps a limited number of
 * them and shares a small set of open files with the other caches. A block returned by
 * LockCacheBlock is held until the matching UnlockCacheBlock, and only unlocked blocks may be
 * dropped. The later tests add ResourceImage: a reader set up with a ResourceImageGroup takes an
 * array from an image, or hands out offset, size and path for streaming. There the stream itself
 * stores only a size and an offset.
 */
#include "Common/LogCapture.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "SerializeTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// GoogleTest builds a new fixture for every test, so each one has its own folder object and can
// reuse file names such as "data".
class FileCacherReadTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
};

TEST_F(FileCacherReadTest, ReadsTheFileThroughItsBlocks)
{
    std::vector<UInt8> data = CountingBytes(50000);
    FileCacherRead cache(folder.Write("data", data), 16384, 2);
    EXPECT_EQ(cache.GetFileLength(), 50000u);
    CacheWrapReader reader;
    // The range ends at 16380 + 33000 = 49380. It takes 4 bytes from block 0, all of blocks 1 and
    // 2, and 228 bytes from block 3, so partial and whole blocks are both covered.
    reader.Init(cache, 16380, 33000);
    std::vector<UInt8> out(33000);
    reader.ReadRawBytes(out.data(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 16380));
    EXPECT_EQ(reader.End(), 49380u);

    // The last block is short.
    UInt8* begin;
    UInt8* end;
    cache.LockCacheBlock(3, &begin, &end);
    // Block 3 starts at 49152, which leaves 848 bytes. The end pointer marks the real data, not
    // the block size.
    EXPECT_EQ(size_t(end - begin), 50000u - 3 * 16384u);
    EXPECT_EQ(begin[0], data[3 * 16384]);
    cache.UnlockCacheBlock(3);
}

TEST_F(FileCacherReadTest, EvictsTheLeastRecentlyUsedUnlockedBlock)
{
    // Four blocks of 256 bytes, of which the cache should keep two.
    FileCacherRead cache(folder.Write("data", CountingBytes(4 * 256)), 256, 2);
    UInt8 *b, *e;
    cache.LockCacheBlock(0, &b, &e);
    cache.LockCacheBlock(1, &b, &e);
    cache.LockCacheBlock(2, &b, &e);
    // Every block is locked: the cache grows past its maximum.
    EXPECT_EQ(cache.GetCachedBlockCount(), 3u);
    // The limit is enforced on unlocking too, so the surplus does not wait for the next lock.
    cache.UnlockCacheBlock(1);
    // Block 1 was the only unlocked one: it goes.
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
    EXPECT_FALSE(cache.IsCached(1));
    cache.UnlockCacheBlock(0);
    cache.UnlockCacheBlock(2);
    // Two blocks are within the limit, so both stay cached although neither is locked.
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
    // A new block replaces the least recently used one (block 0).
    cache.LockCacheBlock(3, &b, &e);
    EXPECT_FALSE(cache.IsCached(0));
    EXPECT_TRUE(cache.IsCached(2));
    EXPECT_TRUE(cache.IsCached(3));
    cache.UnlockCacheBlock(3);
}

TEST_F(FileCacherReadTest, ASixthOpenFileClosesTheLeastRecentlyUsed)
{
    std::vector<std::unique_ptr<FileCacherRead>> caches;
    for (int i = 0; i < 6; i++)
        caches.emplace_back(new FileCacherRead(folder.Write("f" + std::to_string(i), CountingBytes(64)), 16, 2));
    UInt8 *b, *e;
    // Five files are opened in order through one block read each. The sixth cache exists, but has
    // not read yet.
    for (int i = 0; i < 5; i++)
    {
        caches[size_t(i)]->LockCacheBlock(0, &b, &e);
        caches[size_t(i)]->UnlockCacheBlock(0);
    }
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(caches[size_t(i)]->IsFileOpen()) << i;
    // Use file 0 again, so file 1 is now the least recently used.
    caches[0]->LockCacheBlock(1, &b, &e);
    caches[0]->UnlockCacheBlock(1);
    // The sixth file needs a place among the five open ones. File 1 has to give way, since file 0
    // was just used again.
    caches[5]->LockCacheBlock(0, &b, &e);
    EXPECT_EQ(b[0], CountingBytes(64)[0]);
    caches[5]->UnlockCacheBlock(0);
    EXPECT_TRUE(caches[0]->IsFileOpen());
    EXPECT_FALSE(caches[1]->IsFileOpen());
    EXPECT_TRUE(caches[5]->IsFileOpen());
    // A file pushed out of the table is reopened on its next read.
    caches[1]->LockCacheBlock(2, &b, &e);
    // Block 2 of 16 bytes begins at offset 32.
    EXPECT_EQ(b[0], CountingBytes(64)[32]);
    caches[1]->UnlockCacheBlock(2);
    EXPECT_TRUE(caches[1]->IsFileOpen());
}

TEST_F(FileCacherReadTest, AMissingFileLogsAndReadsZeros)
{
    LogCapture log;
    std::string path = folder.Path() + "/missing";
    FileCacherRead cache(path, 16, 2);
    EXPECT_EQ(cache.GetFileLength(), 0u);
    // Nonzero start values show that the refused read clears the buffer. With a length of 0, even
    // four bytes at position 0 are out of range.
    UInt8 buffer[4] = {1, 2, 3, 4};
    cache.DirectRead(buffer, 0, 4);
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2] | buffer[3], 0);
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
}

TEST_F(FileCacherReadTest, AFileThatCannotBeOpenedIsReported)
{
    LogCapture log;
    std::string path = folder.Write("data", CountingBytes(64));
    FileCacherRead cache(path, 16, 2);
    // The file is removed after the constructor but before the first lock, which is when it gets
    // opened. The lock still delivers a block, filled with zeros, and it must be unlocked as
    // usual.
    std::remove(path.c_str());
    UInt8 *b, *e;
    cache.LockCacheBlock(0, &b, &e);
    EXPECT_EQ(b[0], 0);
    cache.UnlockCacheBlock(0);
    EXPECT_TRUE(log.Contains("Could not open file " + path + " for read"));
}

TEST_F(FileCacherReadTest, ResourceImagesLoadWholeOrKeepTheirPath)
{
    std::string path = folder.Write("image", CountingBytes(100));
    ResourceImage loaded(path, false);
    ASSERT_EQ(loaded.GetSize(), 100u);
    EXPECT_EQ(loaded.GetData()[99], CountingBytes(100)[99]);
    // A loaded image has data and no path; a streaming one has the path and no data.
    EXPECT_EQ(loaded.GetPath(), "");

    ResourceImage streaming(path, true);
    EXPECT_EQ(streaming.GetData(), nullptr);
    EXPECT_EQ(streaming.GetPath(), path);

    LogCapture log;
    ResourceImage missing(folder.Path() + "/none", false);
    EXPECT_TRUE(log.Contains("Resource image couldn't be loaded completely"));
}
}

namespace
{
// m_Data comes from the chosen image, while m_After follows from the ordinary stream. If the image
// stayed active after the first array, m_After would be read wrongly.
struct ImageBacked
{
    ActiveResourceImage image = kResourceImage;
    std::vector<UInt8> m_Data;
    std::vector<SInt32> m_After;
    DECLARE_SERIALIZE(ImageBacked)
};
template<class TransferFunction> void ImageBacked::Transfer(TransferFunction& transfer)
{
    transfer.SetActiveResourceImage(image);
    transfer.Transfer(m_Data, "m_Data");
    // The image served one array only.
    transfer.Transfer(m_After, "m_After");
}

// Keeps what TransferResourceImage returns and fills in, so that a test can inspect it after the
// transfer.
struct StreamedClip
{
    UInt32 offset = 0, size = 0;
    std::string path;
    bool found = false;
    DECLARE_SERIALIZE(StreamedClip)
};
template<class TransferFunction> void StreamedClip::Transfer(TransferFunction& transfer)
{
    transfer.SetActiveResourceImage(kStreamingResourceImage);
    found = transfer.TransferResourceImage(offset, size, path);
}

// Reads the record over all the bytes and returns the final position, which tells how much of the
// stream was consumed. The reader gets its range first and its images second, both before the
// transfer starts.
size_t ReadWithImages(std::vector<UInt8>& bytes, const ResourceImageGroup& images, ImageBacked& record)
{
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    transfer.GetCachedReader().InitResourceImages(images);
    record.Transfer(transfer);
    return transfer.GetCachedReader().End();
}

TEST_F(FileCacherReadTest, AnArrayCanComeFromTheActiveResourceImage)
{
    std::vector<UInt8> imageBytes = CountingBytes(64);
    ResourceImage image(folder.Write("image", imageBytes), false);
    ResourceImageGroup images;
    images.resourceImages[kResourceImage] = &image;

    // ri_size 5, ri_offset 10, then an ordinary array of one int.
    std::vector<UInt8> stored = Bytes({5, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 42, 0, 0, 0});
    ImageBacked record;
    // The image reference takes 8 bytes, the count of m_After 4 and its one value 4, together 16.
    // The five image bytes do not move the stream position.
    EXPECT_EQ(ReadWithImages(stored, images, record), 16u);
    EXPECT_EQ(record.m_Data, std::vector<UInt8>(imageBytes.begin() + 10, imageBytes.begin() + 15));
    EXPECT_EQ(record.m_After, std::vector<SInt32>{42});

    // An offset past the image's end is refused.
    LogCapture log;
    // Offset 62 is still inside the 64-byte image, but 62 + 5 = 67 is not.
    std::vector<UInt8> outside = Bytes({5, 0, 0, 0, 62, 0, 0, 0, 0, 0, 0, 0});
    ImageBacked refused;
    ReadWithImages(outside, images, refused);
    EXPECT_TRUE(refused.m_Data.empty());
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));

    // An image the file does not have.
    LogCapture missingLog;
    ImageBacked missing;
    // The group holds an image only under kResourceImage, so this lookup finds none.
    missing.image = kGPUResourceImage;
    std::vector<UInt8> again = Bytes({5, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0});
    ReadWithImages(again, images, missing);
    EXPECT_TRUE(missing.m_Data.empty());
    EXPECT_TRUE(missingLog.Contains("Resource image for 'MemoryStream' couldn't be loaded!"));
}

TEST_F(FileCacherReadTest, AStreamingImageGivesOffsetSizeAndPath)
{
    std::string path = folder.Write("stream", CountingBytes(8));
    ResourceImage image(path, true);
    ResourceImageGroup images;
    images.resourceImages[kStreamingResourceImage] = &image;
    std::vector<UInt8> stored = Bytes({0x10, 0, 0, 0, 0x20, 0, 0, 0});
    MemoryCacher cache(stored, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, stored.size());
    transfer.GetCachedReader().InitResourceImages(images);
    StreamedClip clip;
    clip.Transfer(transfer);
    EXPECT_TRUE(clip.found);
    // The stream stores the size before the offset, the reverse of the argument order in
    // TransferResourceImage. Offset 0x20 lies beyond the 8-byte file and is passed on unchanged.
    EXPECT_EQ(clip.size, 0x10u);
    EXPECT_EQ(clip.offset, 0x20u);
    EXPECT_EQ(clip.path, path);

    // Writing knows no images: the routine still runs, and reports none.
    StreamedClip written;
    // No bytes are written for offset and size either.
    EXPECT_TRUE(WriteRecord(written).empty());
    EXPECT_FALSE(written.found);
}
}
