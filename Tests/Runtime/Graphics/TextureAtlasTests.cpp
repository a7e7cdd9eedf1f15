/*
 * Checks that packing several textures into one atlas gives each a place, and that the atlas ends
 * up with the expected size, format and contents. Each test builds its sources with the fixture's
 * helpers, packs them into the fixture's atlas, and compares the returned rectangles, which are
 * fractions of the atlas size, with the atlas's raw bytes. Sources and atlas share one list, which
 * TearDown destroys.
 */
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Atlas packing without a device: placement, sizes, modes and the atlas's pixels.
namespace
{
class TextureAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        // Set by hand because no device is there to report a limit; it matches the maximum most
        // tests ask for.
        GetGraphicsCaps().maxTextureSize = 2048;
        // The atlas is given no size or format here: PackTextures has to set both.
        atlas = Make();
    }
    void TearDown() override
    {
        for (Object* object : made)
            DestroySingleObject(object);
    }
    Texture2D* Make()
    {
        // The cast is unchecked and relies on SetUp having registered the classes.
        Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        made.push_back(texture);
        return texture;
    }
    Texture2D* Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, bool mipMaps = false)
    {
        Texture2D* texture = Make();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, mipMaps ? Texture2D::kMipmapMask : 0, 1));
        uint8_t* pixel = texture->GetRawImageData();
        // Covers width * height pixels, which is level 0 only; smaller levels would keep whatever
        // InitTexture left in them.
        for (int i = 0; i < width * height; ++i, pixel += 4)
        {
            pixel[0] = 255;  // ARGB
            pixel[1] = r;
            pixel[2] = g;
            pixel[3] = b;
        }
        return texture;
    }
    // Every block of every level filled with the byte.
    Texture2D* Compressed(TextureFormat format, int size, uint8_t fill, bool mipMaps)
    {
        Texture2D* texture = Make();
        EXPECT_TRUE(texture->InitTexture(size, size, format, mipMaps ? Texture2D::kMipmapMask : 0, 1));
        std::memset(texture->GetRawImageData(), fill, size_t(texture->GetCompleteImageSize()));
        return texture;
    }
    // Only valid for an atlas with four bytes per pixel, and for u and v below 1: a u of 1 would
    // land on the start of the next row. In a 128-wide atlas, u = 0.25 is column 32.
    const uint8_t* AtlasPixel(float u, float v)
    {
        const int x = int(u * float(atlas->GetDataWidth())), y = int(v * float(atlas->GetDataHeight()));
        return atlas->GetRawImageData() + (size_t(y) * atlas->GetDataWidth() + x) * 4;
    }

    std::vector<Object*> made;
    Texture2D* atlas = nullptr;
};

TEST_F(TextureAtlasTest, FourEqualTexturesFillTheQuadrants)
{
    Texture2D* textures[4] = {Solid(64, 64, 255, 0, 0), Solid(64, 64, 0, 255, 0), Solid(64, 64, 0, 0, 255),
                              Solid(64, 64, 255, 255, 0)};
    Rectf rects[4];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 4, textures, rects, 0, false, false));
    // Four 64x64 textures cover 16384 pixels, exactly 128 x 128, so there is no room to waste.
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 128);
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatARGB32);
    // The packer may hand out the quadrants in any order. Each is removed once matched, so two
    // textures claiming the same one would fail.
    std::vector<Rectf> quadrants = {Rectf(0, 0, 0.5f, 0.5f), Rectf(0.5f, 0, 0.5f, 0.5f), Rectf(0, 0.5f, 0.5f, 0.5f),
                                    Rectf(0.5f, 0.5f, 0.5f, 0.5f)};
    for (int i = 0; i < 4; ++i)
    {
        auto found = std::find(quadrants.begin(), quadrants.end(), rects[i]);
        // Fatal, since erasing the end iterator below would be undefined behaviour.
        ASSERT_NE(found, quadrants.end()) << rects[i].x << "," << rects[i].y << " " << rects[i].width;
        quadrants.erase(found);
        // Each quadrant holds its texture's colour.
        const uint8_t* centre = AtlasPixel(rects[i].x + 0.25f, rects[i].y + 0.25f);
        // A solid texture has the same four bytes everywhere, so its first pixel can stand for the
        // one at the quadrant's centre.
        EXPECT_EQ(std::vector<int>(centre, centre + 4),
                  std::vector<int>(textures[i]->GetRawImageData(), textures[i]->GetRawImageData() + 4));
    }
}

TEST_F(TextureAtlasTest, RepeatsShareAPlaceAndNullGetsNothing)
{
    Texture2D* a = Solid(32, 32, 1, 2, 3);
    Texture2D* b = Solid(16, 16, 4, 5, 6);
    Texture2D* textures[4] = {a, nullptr, b, a};
    // Filled with junk so that the zero rectangle for the null entry must have been written by the
    // packer, not left over.
    Rectf rects[4] = {Rectf(9, 9, 9, 9), Rectf(9, 9, 9, 9), Rectf(9, 9, 9, 9), Rectf(9, 9, 9, 9)};
    ASSERT_TRUE(PackTextures(*atlas, 2048, 4, textures, rects, 0, false, false));
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_EQ(rects[1], Rectf(0, 0, 0, 0));
    EXPECT_NE(rects[2], rects[0]);
}

TEST_F(TextureAtlasTest, OversizedTexturesAreHalvedToTheMaximum)
{
    // 300 -> 150 -> 75, 200 -> 100. Area 7500: the atlas starts 128 x 64 (the power of
    // two above 86, and above 7500 / 128), then grows to 128 x 128.
    Texture2D* textures[1] = {Solid(300, 200, 10, 20, 30)};
    Rectf rect;
    ASSERT_TRUE(PackTextures(*atlas, 128, 1, textures, &rect, 0, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 128);
    // Width and height are halved separately, twice and once here, so the packed copy does not
    // keep the source's 3:2 shape.
    EXPECT_FLOAT_EQ(rect.width, 75.0f / 128.0f);
    EXPECT_FLOAT_EQ(rect.height, 100.0f / 128.0f);

    // A maximum of 4 is raised to 8: an 8 x 8 texture keeps its size.
    Texture2D* small[1] = {Solid(8, 8, 1, 1, 1)};
    // Packs into the atlas used above, so the width must also shrink from 128 to 8.
    ASSERT_TRUE(PackTextures(*atlas, 4, 1, small, &rect, 0, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 8);
    EXPECT_EQ(rect, Rectf(0, 0, 1, 1));
}

TEST_F(TextureAtlasTest, DXT1AndDXT5PackIntoADXT5AtlasWithOpaqueAlphaForTheDXT1Part)
{
    // Different fill bytes show which source each atlas block came from.
    Texture2D* dxt1 = Compressed(kTexFormatDXT1, 8, 0x11, true);
    Texture2D* dxt5 = Compressed(kTexFormatDXT5, 8, 0x55, true);
    Texture2D* textures[2] = {dxt1, dxt5};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, textures, rects, 0, false, false));
    ASSERT_EQ(atlas->GetTextureFormat(), kTexFormatDXT5);
    EXPECT_TRUE(atlas->HasMipMap());
    // Area 128: 16 x 8, one 8 x 8 texture beside the other.
    ASSERT_EQ(atlas->GetDataWidth(), 16);
    ASSERT_EQ(atlas->GetDataHeight(), 8);
    const int blocksAcross = 16 / 4;
    // Turns a rectangle into block coordinates, four pixels to a block and 16 bytes per DXT5
    // block. With a rectangle starting at x = 0.5, block (1, 1) is column 8 / 4 + 1 = 3 of row 1,
    // at byte (4 + 3) * 16 = 112.
    auto block = [&](const Rectf& rect, int bx, int by) {
        const int x = int(rect.x * 16) / 4 + bx, y = int(rect.y * 8) / 4 + by;
        return atlas->GetRawImageData() + (size_t(y) * blocksAcross + x) * 16;
    };
    for (int by = 0; by < 2; ++by)
    {
        for (int bx = 0; bx < 2; ++bx)
        {
            const uint8_t* widened = block(rects[0], bx, by);
            // A DXT5 block is eight alpha bytes followed by eight colour bytes. With both alpha
            // end points at 255 and all index bits set, every texel decodes to alpha 255.
            EXPECT_EQ(std::vector<int>(widened, widened + 8), std::vector<int>(8, 0xFF));
            // The eight bytes of the DXT1 block move unchanged into the colour half.
            EXPECT_EQ(std::vector<int>(widened + 8, widened + 16), std::vector<int>(8, 0x11));
            // A source already in the atlas's format is copied whole, alpha half included.
            const uint8_t* copied = block(rects[1], bx, by);
            EXPECT_EQ(std::vector<int>(copied, copied + 16), std::vector<int>(16, 0x55));
        }
    }
}

TEST_F(TextureAtlasTest, MixedMipSettingsGiveAnARGB32Atlas)
{
    // Both sources are DXT1 and differ only in having mipmaps, so that difference alone must force
    // the uncompressed atlas.
    Texture2D* textures[2] = {Compressed(kTexFormatDXT1, 8, 0, true), Compressed(kTexFormatDXT1, 8, 0, false)};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, textures, rects, 0, false, false));
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatARGB32);
    // The counterpart: with matching mipmaps the same format and size stay compressed.
    Texture2D* same[2] = {Compressed(kTexFormatDXT1, 8, 0, true), Compressed(kTexFormatDXT1, 8, 0, true)};
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, same, rects, 0, false, false));
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatDXT1);
}

TEST_F(TextureAtlasTest, PaddingKeepsNeighboursApart)
{
    Texture2D* textures[2] = {Solid(32, 32, 1, 1, 1), Solid(32, 32, 2, 2, 2)};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*atlas, 2048, 2, textures, rects, 2, false, false));
    // The packer may place either texture first, so the one nearer the origin is picked before
    // measuring. Both names are references into rects, which is what lets the next line compare
    // addresses.
    const Rectf& first = rects[0].x <= rects[1].x && rects[0].y <= rects[1].y ? rects[0] : rects[1];
    const Rectf& second = &first == &rects[0] ? rects[1] : rects[0];
    // Scaled from fractions to atlas pixels, the unit of the padding.
    const float gapX = (second.x - first.GetXMax()) * float(atlas->GetDataWidth());
    const float gapY = (second.y - first.GetYMax()) * float(atlas->GetDataHeight());
    // One axis is enough: side by side, the textures share their rows, so the vertical gap comes
    // out as -32 and only the horizontal one says anything.
    EXPECT_TRUE(gapX >= 2.0f || gapY >= 2.0f) << gapX << " " << gapY;
}
}
