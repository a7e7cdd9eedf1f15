/*
 * Checks PNG and JPEG decoding into textures and PNG encoding out of them, byte for byte where the
 * format is lossless and within a tolerance for JPEG. Inputs are built in memory by the PNG
 * helpers or by EncodeJPEG, loaded into textures that the fixture makes and later destroys, and
 * compared through copies of the raw pixels. The thread through the tests is row order: textures
 * store the bottom row first, the files hold the top row first. Uploads are caught by a callback
 * that appends to a shared list, so the fixture must install it before a texture is loaded.
 */
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"

#include "Common/LogCapture.h"
#include "PNGTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <vector>

namespace
{
using PNGTest::Bytes;

struct Upload
{
    int width, height, format, mipCount;
};
// A global because the callback that fills it is a lambda without captures. SetUp empties it, and
// the placeholder test empties it again for each case.
std::vector<Upload> gCodecUploads;

class ImageCodecsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        gCodecUploads.clear();
        SetUploadTexture2DFunction(
            [](const Texture2DUpload& u) { gCodecUploads.push_back({u.width, u.height, u.format, u.mipCount}); });
    }
    void TearDown() override
    {
        for (Object* o : m_Made)
            DestroySingleObject(o);
        SetUploadTexture2DFunction(nullptr);
    }
    // Makes an empty texture that the fixture owns. It is marked readable before anything is
    // loaded, since the tests read the raw pixels back afterwards.
    Texture2D* Make()
    {
        Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        t->SetIsReadable(true);
        m_Made.push_back(t);
        return t;
    }
    // Makes a texture with the given contents and no mip levels. The pixels must fill the level
    // exactly, rows unpadded and bottom first: 2x3 takes 24 bytes in ARGB32 and 18 in RGB24.
    Texture2D* Make(int width, int height, TextureFormat format, const Bytes& pixels)
    {
        Texture2D* t = Make();
        EXPECT_TRUE(t->InitTexture(width, height, format, 0));
        EXPECT_EQ(size_t(t->GetCompleteImageSize()), pixels.size());
        std::memcpy(t->GetRawImageData(), pixels.data(), pixels.size());
        return t;
    }
    static Bytes Pixels(const Texture2D& t)
    {
        return Bytes(t.GetRawImageData(), t.GetRawImageData() + t.GetCompleteImageSize());
    }
    std::vector<Object*> m_Made;
};

// A JPEG made by the library's own encoder; rows given top first as RGB or grey samples.
Bytes EncodeJPEG(int width, int height, int components, const Bytes& topFirst, int quality = 100)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so no result needs
    // checking below.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Starting from a null pointer makes the library allocate the output buffer itself, which is
    // why this function frees it at the end.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first. The quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // The library advances next_scanline with each row written, which is what ends the loop.
        // Its row type is not const, hence the cast.
        JSAMPROW row = const_cast<JSAMPLE*>(&topFirst[size_t(info.next_scanline) * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The pointer and size are final only once jpeg_finish_compress has flushed the last bytes, so
    // the copy is taken after it.
    Bytes result(out, out + size);
    free(out);
    return result;
}

// The question mark, from the description of its red pixels by stored row.
Bytes ExpectedPlaceholder()
{
    const std::vector<std::vector<int>> red = {{3, 4}, {3, 4}, {}, {3, 4}, {4, 5}, {1, 2, 5, 6}, {1, 2, 5, 6}, {2, 3, 4, 5}};
    // 8x8 texels of three bytes, all white. Clearing green and blue leaves red: row 0, column 3
    // starts at byte 9, so bytes 10 and 11 become 0.
    Bytes image(192, 255);
    for (int row = 0; row < 8; ++row)
        for (int column : red[size_t(row)])
        {
            image[size_t(row * 8 + column) * 3 + 1] = 0;
            image[size_t(row * 8 + column) * 3 + 2] = 0;
        }
    return image;
}
} // namespace

TEST_F(ImageCodecsTest, PNGEncodingTurnsRowsAroundAndDecodesBackExactly)
{
    struct Case
    {
        TextureFormat format;
        int colorType;
        Bytes stored;       // 2x3, bottom row first
        Bytes fileTopRow;   // the file's first row: stored row 2
        Bytes decodedARGB;  // what decoding the file gives, bottom row first
    };
    // The ARGB32 case also checks the channel order, as PNG keeps alpha last: the stored pixel 50,
    // 13, 14, 15 stands in the file as 13, 14, 15, 50. The RGB24 case has no alpha in the file and
    // comes back with 255 in front of each pixel.
    const Case cases[] = {
        {kTexFormatARGB32, 6,
         {10, 1, 2, 3, 20, 4, 5, 6, 30, 7, 8, 9, 40, 10, 11, 12, 50, 13, 14, 15, 255, 16, 17, 18},
         {13, 14, 15, 50, 16, 17, 18, 255},
         {10, 1, 2, 3, 20, 4, 5, 6, 30, 7, 8, 9, 40, 10, 11, 12, 50, 13, 14, 15, 255, 16, 17, 18}},
        {kTexFormatRGB24, 2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {13, 14, 15, 16, 17, 18},
         {255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Texture2D* texture = Make(2, 3, c.format, c.stored);
        Bytes png;
        ASSERT_TRUE(texture->EncodeToPNG(png));
        const PNGTest::Decoded file = PNGTest::Read(png);
        ASSERT_EQ("", file.error);
        EXPECT_EQ(2u, file.width);
        EXPECT_EQ(3u, file.height);
        EXPECT_EQ(c.colorType, file.colorType);
        EXPECT_EQ(c.fileTopRow, file.rows[0]);

        // A second, empty texture, so that size and format can only come from the file.
        Texture2D* decoded = Make();
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*decoded, png.data(), png.size(), false));
        EXPECT_EQ(kTexFormatARGB32, decoded->GetTextureFormat());
        EXPECT_EQ(2, decoded->GetDataWidth());
        EXPECT_EQ(3, decoded->GetDataHeight());
        EXPECT_EQ(c.decodedARGB, Pixels(*decoded));
    }
}

TEST_F(ImageCodecsTest, PNGInputsOfOtherKindsArriveAsARGB32)
{
    struct Case
    {
        const char* name;
        int bitDepth, colorType, width;
        Bytes row;
        std::vector<std::pair<std::string, Bytes>> chunks;
        Bytes expected;
    };
    const Case cases[] = {
        // 1-bit grey: 1 0 1 1 -> white, black, white, white, all opaque.
        {"1-bit grey", 1, 0, 4, {0xB0}, {}, {255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255}},
        // Palette of two entries, the first 40% transparent by tRNS; pixels 0 1.
        {"palette with tRNS", 8, 3, 2, {0, 1}, {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {102}}},
         {102, 10, 20, 30, 255, 40, 50, 60}},
        // 16-bit RGB keeps the high byte of each sample.
        {"16-bit RGB", 16, 2, 1, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01}, {}, {255, 0x12, 0xAB, 0xFF}},
        // Grey with alpha becomes grey colour with that alpha.
        {"grey alpha", 8, 4, 1, {77, 128}, {}, {128, 77, 77, 77}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One row high, so the turning of rows plays no part here. In the 1-bit case the four
        // pixels are the upper half of 0xB0, and in the palette case the second entry has no tRNS
        // value and so stays opaque.
        const Bytes png = PNGTest::Write(uint32_t(c.width), 1, c.bitDepth, c.colorType, {c.row}, c.chunks);
        Texture2D* texture = Make();
        ASSERT_TRUE(LoadPNGIntoTexture(*texture, png.data(), png.size(), false, nullptr));
        EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
        EXPECT_EQ(c.expected, Pixels(*texture));
    }
}

TEST_F(ImageCodecsTest, UndecodableBytesGiveThePlaceholderAndReportTheFailure)
{
    // A well-formed file, one row of 20000 grey pixels, which is refused for its width alone.
    const Bytes oversized = PNGTest::Write(20000, 1, 8, 0, {Bytes(20000, 0)});
    Bytes corrupt = PNGTest::Write(2, 2, 8, 2, {Bytes(6, 1), Bytes(6, 2)});
    corrupt[corrupt.size() - 20] ^= 0xFF;  // inside the pixel data: its checksum fails
    // The signature and the header chunk take 8 + 25 = 33 bytes, so the cut falls seven bytes into
    // the chunk that follows.
    const Bytes truncatedPNG(corrupt.begin(), corrupt.begin() + 40);
    const struct
    {
        const char* name;
        Bytes data;
    } cases[] = {
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"empty", Bytes{}},
        {"too wide", oversized},
        {"damaged", corrupt},
        {"cut short", truncatedPNG},
        {"JPEG start only", Bytes{0xFF, 0xD8, 0xFF}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCodecUploads.clear();
        Texture2D* texture = Make();
        LogCapture log;
        // False reports the failure, yet the texture is filled and uploaded once: a caller that
        // ignores the result still has an 8x8 image to show.
        EXPECT_FALSE(LoadMemoryBufferIntoTexture(*texture, c.data.data(), c.data.size(), false));
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ("The image is neither a JPEG nor a PNG that can be read; a placeholder is shown instead",
                  log.Entries()[0].message);
        EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
        EXPECT_EQ(ExpectedPlaceholder(), Pixels(*texture));
        ASSERT_EQ(1u, gCodecUploads.size());
        EXPECT_EQ(1, gCodecUploads[0].mipCount);
        EXPECT_EQ(8, gCodecUploads[0].width);
    }
}

TEST_F(ImageCodecsTest, JPEGDecodesColourAndGreyUpsideDownAndTruncatedFilesAsFarAsTheyGo)
{
    // 64x64, top half red, bottom half blue: four rows of 16-pixel blocks.
    Bytes colour;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            {
            const Bytes pixel = y < 32 ? Bytes{250, 0, 0} : Bytes{0, 0, 250};
            colour.insert(colour.end(), pixel.begin(), pixel.end());
        }
    const Bytes jpeg = EncodeJPEG(64, 64, 3, colour);
    // JPEG is lossy even at quality 100, so each channel may be off by up to 12. That is still far
    // from confusing red with blue.
    auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
    };

    Texture2D* texture = Make();
    LogCapture log;
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, jpeg.data(), jpeg.size(), false));
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    const uint8_t* pixels = texture->GetRawImageData();
    EXPECT_TRUE(near(pixels + 0, 0, 0, 250));                  // stored row 0: the file's bottom
    EXPECT_TRUE(near(pixels + (63 * 64 + 63) * 3, 250, 0, 0)); // stored row 63: the file's top

    const Bytes grey = EncodeJPEG(8, 8, 1, Bytes(64, 90));
    Texture2D* greyTexture = Make();
    ASSERT_TRUE(LoadJPGIntoTexture(*greyTexture, grey.data(), grey.size(), false, nullptr));
    for (int i = 0; i < 64; ++i)
    {
        const uint8_t* p = greyTexture->GetRawImageData() + i * 3;
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && std::abs(p[0] - 90) <= 2) << i;
    }

    // Cut in the middle of the pixel data: the image keeps its size, the top stays red.
    size_t scan = 0;
    // Finds the start-of-scan marker, FF DA. Inside the compressed data an FF byte is followed by
    // a stuffed zero or a restart marker, so the pixels cannot imitate it.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_GT(scan, 0u);
    // Keeps all the headers and about half of what follows the marker, so the size is known but
    // the lower rows are missing.
    const Bytes cut(jpeg.begin(), jpeg.begin() + scan + (jpeg.size() - scan) / 2);
    bool incomplete = false;
    Texture2D* partial = Make();
    // Called directly, the JPEG loader succeeds on a cut file and reports the gap through the last
    // argument. The general loader further down returns false and logs it instead, but keeps the
    // partial image rather than the placeholder.
    ASSERT_TRUE(LoadJPGIntoTexture(*partial, cut.data(), cut.size(), false, nullptr, &incomplete));
    EXPECT_TRUE(incomplete);
    EXPECT_EQ(64, partial->GetDataWidth());
    EXPECT_EQ(64, partial->GetDataHeight());
    // The file's top row is decoded first and stored last, at row 63, so it survives the cut.
    EXPECT_TRUE(near(partial->GetRawImageData() + (63 * 64) * 3, 250, 0, 0));

    log.Clear();
    Texture2D* reported = Make();
    EXPECT_FALSE(LoadMemoryBufferIntoTexture(*reported, cut.data(), cut.size(), false));
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("The JPEG data ended before the image did; the missing part is left grey", log.Entries()[0].message);
    EXPECT_EQ(64, reported->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, reported->GetTextureFormat());
}

TEST_F(ImageCodecsTest, EncodingWritesFilesAndRefusesImagesWithoutPixels)
{
    const Bytes stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The third argument is the row stride in bytes, 2 pixels x 3.
    ImageReference image(2, 2, 6, kTexFormatRGB24, const_cast<uint8_t*>(stored.data()));
    const std::string path = ::testing::TempDir() + "/codec-test.png";
    ASSERT_TRUE(ConvertImageToPNGFile(image, path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    // Larger than so small an image needs; the resize then trims it to the bytes actually read.
    Bytes file(4096);
    file.resize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    const PNGTest::Decoded decoded = PNGTest::Read(file);
    ASSERT_EQ("", decoded.error);
    EXPECT_EQ(2, decoded.colorType);
    EXPECT_EQ((Bytes{7, 8, 9, 10, 11, 12}), decoded.rows[0]);
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), decoded.rows[1]);

    // The folder does not exist, so the file cannot be opened and the result must be false.
    EXPECT_FALSE(ConvertImageToPNGFile(image, ::testing::TempDir() + "/no such folder/x.png"));
    Bytes buffer;
    // An image without pixels is refused before anything is put in the buffer.
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(), buffer));
    EXPECT_TRUE(buffer.empty());
}
