/*
 * Packs many textures into one atlas and reports where each landed as a rectangle in 0 to 1
 * coordinates. PackTextures drops nulls and duplicates, and PackTexturesIntoAtlas picks a format,
 * places the textures in a tree of AtlasNode rectangles and copies the pixels. If they don't fit,
 * the atlas grows up to the size limit, and after that the textures shrink. DXT sources are copied
 * block by block where possible; otherwise the atlas becomes ARGB32 and its mip levels are rebuilt
 * from level 0 before the upload.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
enum AtlasMode
{
    kAtlasARGB32 = 0,
    kAtlasDXT1 = 1,
    kAtlasDXT5 = 2
};

// Rounds up to a power of two: 5 gives 8, 8 stays 8, and anything below 2 gives 1. The cap at 1 <<
// 30 keeps the shift from overflowing.
int NextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

// Width and height start as the texture's own size and may be reduced to make it fit. The node
// belongs to the tree of the current attempt and is invalid once that tree is replaced.
struct Packed
{
    Texture2D* texture;
    int index;  // in the caller's list
    int width, height;
    AtlasNode* node;
};

// In block modes the next node must start on a 4 pixel boundary: 31 becomes 32, while 32 stays.
int StepFor(float size, bool alignTo4)
{
    int step = int(size);
    if (alignTo4)
        step = (step + 3) & ~3;
    return step;
}

int BlockBytesOf(TextureFormat format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

// Start of a mip level within image 0. The texture must have its pixels in memory.
uint8_t* LevelData(Texture2D& texture, int level)
{
    return texture.GetRawImageData() + CalculateMipMapOffset(texture.GetDataWidth(), texture.GetDataHeight(),
                                                             texture.GetTextureFormat(), level);
}
}

// A node owns its children, so deleting the root frees the whole tree.
AtlasNode::~AtlasNode()
{
    delete left;
    delete right;
}

// Finds a free leaf and cuts it until the piece fits closely. For 30 x 30 with padding 2 in a 64 x
// 64 root, the first cut leaves 64 x 32 and the second 32 x 32; the spare 2 pixels per side are
// within twice the padding, so that leaf is taken. Returns null when no leaf is large enough.
AtlasNode* AtlasNode::Insert(int w, int h, int padding, bool alignTo4)
{
    // Children are created in pairs, so left alone tells whether the node was split.
    if (left)
    {
        if (AtlasNode* node = left->Insert(w, h, padding, alignTo4))
            return node;
        return right->Insert(w, h, padding, alignTo4);
    }
    if (used || width < float(w) || height < float(h))
        return nullptr;
    const float roomX = width - float(w);
    const float roomY = height - float(h);
    // In block modes a remainder under 4 pixels on both sides also counts as a fit, since no
    // further block could use it.
    if ((roomX <= 2.0f * float(padding) && roomY <= 2.0f * float(padding)) || (alignTo4 && roomX < 4 && roomY < 4))
    {
        used = true;
        return this;
    }
    // Cuts across the side with more spare room, which keeps the larger remainder in one piece.
    if (roomX > roomY)
    {
        const int step = StepFor(float(w + padding), alignTo4);
        left = new AtlasNode(x, y, float(w + padding), height);
        right = new AtlasNode(x + float(step), y, width - float(step), height);
    }
    else
    {
        const int step = StepFor(float(h + padding), alignTo4);
        left = new AtlasNode(x, y, width, float(h + padding));
        right = new AtlasNode(x, y + float(step), width, height - float(step));
    }
    return left->Insert(w, h, padding, alignTo4);
}

// Expects no null textures and a positive count. The rectangles are written before the atlas is
// initialised, so they may be filled even when the result is false.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                           int padding, int initFlags)
{
    maxSize = std::max(maxSize, 8);
    int mode = kAtlasDXT1;
    bool anyMipMaps = false, allMipMaps = true;
    std::vector<Packed> packed;
    packed.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        Packed p = {texture, i, texture->GetDataWidth(), texture->GetDataHeight(), nullptr};
        bool halved = false;
        // Each side is halved separately: with a limit of 1024, 4096 x 512 becomes 1024 x 512. A
        // reduced texture can't be copied as blocks, hence ARGB32.
        while (p.width > maxSize && p.width > 4)
        {
            p.width /= 2;
            halved = true;
        }
        while (p.height > maxSize && p.height > 4)
        {
            p.height /= 2;
            halved = true;
        }
        if (halved)
            mode = kAtlasARGB32;
        const TextureFormat format = texture->GetTextureFormat();
        if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            mode = kAtlasARGB32;
        else if (format == kTexFormatDXT5 && mode == kAtlasDXT1)
            mode = kAtlasDXT5;
        anyMipMaps |= texture->HasMipMap();
        allMipMaps &= texture->HasMipMap();
        packed.push_back(p);
    }
    // Block copying takes over the mip levels the sources have, so a mix with and without mips
    // goes through ARGB32.
    if (anyMipMaps && !allMipMaps)
        mode = kAtlasARGB32;

    // Larger textures go first, while the free space is least cut up. The index in each entry
    // keeps the link to the caller's order.
    std::sort(packed.begin(), packed.end(),
              [](const Packed& a, const Packed& b) { return a.width * a.height > b.width * b.height; });

    int64_t area = 0;
    for (const Packed& p : packed)
        area += int64_t(p.width) * p.height;
    // First guess from the total area: two 64 x 64 textures give 8192, whose root of 90 rounds up
    // to 128, leaving a height of 64. The width is at least 1, so the division is valid even for
    // zero area.
    int atlasWidth = std::min(maxSize, NextPowerOfTwo(int(std::sqrt(double(area)))));
    int atlasHeight = std::min(maxSize, NextPowerOfTwo(int(area / atlasWidth)));

    std::unique_ptr<AtlasNode> root;
    int shrinks = 0;
    for (;;)
    {
        // Every attempt starts with an empty tree, because the sizes or the mode may have changed.
        // The last tree must live until the nodes have been read below.
        root = std::make_unique<AtlasNode>(0.0f, 0.0f, float(atlasWidth), float(atlasHeight));
        bool allFit = true;
        for (Packed& p : packed)
        {
            p.node = root->Insert(p.width, p.height, padding, mode != kAtlasARGB32);
            if (!p.node)
            {
                allFit = false;
                break;
            }
        }
        if (allFit)
            break;
        if (atlasWidth >= maxSize)
        {
            if (atlasHeight == atlasWidth)
            {
                for (Packed& p : packed)
                {
                    if (p.width > 4 && p.height > 4)
                    {
                        // At the full size limit the textures lose a quarter per side, 100 x 60
                        // becoming 75 x 45, and the atlas turns to ARGB32 for the scaling.
                        p.width = p.width * 3 >> 2;
                        p.height = p.height * 3 / 4;
                    }
                }
                mode = kAtlasARGB32;
                if (++shrinks >= 100)
                    return false;
            }
            else
            {
                atlasHeight *= 2;
            }
        }
        else if (atlasHeight >= maxSize || atlasWidth < atlasHeight)
        {
            atlasWidth *= 2;
        }
        else
        {
            // Growth alternates between the sides: 64 x 64 becomes 64 x 128, then 128 x 128.
            atlasHeight *= 2;
        }
    }

    const float W = float(atlasWidth), H = float(atlasHeight);
    for (const Packed& p : packed)
    {
        const float x = p.node->x, y = p.node->y;
        rects[p.index] = Rectf(x / W, y / H, (x + float(p.width)) / W - x / W, (y + float(p.height)) / H - y / H);
    }

    const int mipFlag = anyMipMaps ? Texture2D::kMipmapMask : 0;
    if (mode == kAtlasARGB32)
    {
        if (!atlas.InitTexture(atlasWidth, atlasHeight, kTexFormatARGB32, mipFlag | initFlags, 1))
            return false;
        ImageReference level0;
        if (!atlas.GetWriteImageReference(&level0, 0, 0))
            return false;
        // Gaps between the textures stay transparent black.
        level0.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::CLEAR_COLOR_ALPHA);
        for (const Packed& p : packed)
        {
            ImageReference destination = level0.ClipImage(int(p.node->x), int(p.node->y), p.width, p.height);
            ImageReference source;
            if (p.texture->GetWriteImageReference(&source, 0, 0))
            {
                destination.BlitImage(source, ImageReference::BLIT_BILINEAR_SCALE);
            }
            else
            {
                // Without a direct reference the texture is extracted, already scaled to its
                // packed size, so a plain copy is enough.
                ImageBuffer extracted(p.width, p.height, kTexFormatRGBA32);
                p.texture->ExtractImage(&extracted, true, 0);
                destination.BlitImage(extracted, ImageReference::BLIT_COPY);
            }
        }
        return true;
    }

    const TextureFormat format = mode == kAtlasDXT1 ? kTexFormatDXT1 : kTexFormatDXT5;
    if (!atlas.InitTexture(atlasWidth, atlasHeight, format, mipFlag | initFlags, 1))
        return false;
    std::memset(atlas.GetRawImageData(), 0, size_t(atlas.GetCompleteImageSize()));
    const int atlasLevels = atlas.CountMipMaps();
    const int blockBytes = BlockBytesOf(format);
    for (const Packed& p : packed)
    {
        Texture2D& texture = *p.texture;
        if (!texture.GetRawImageData())
            continue;
        const TextureFormat sourceFormat = texture.GetTextureFormat();
        const bool sameFormat = sourceFormat == format;
        const bool widened = sourceFormat == kTexFormatDXT1 && format == kTexFormatDXT5;
        if (!sameFormat && !widened)
            continue;
        int levelAtlasWidth = atlasWidth, levelAtlasHeight = atlasHeight;
        int levelWidth = texture.GetDataWidth(), levelHeight = texture.GetDataHeight();
        int x = int(p.node->x), y = int(p.node->y);
        int nodeWidth = p.width, nodeHeight = p.height;
        const int levels = std::min(texture.CountMipMaps(), atlasLevels);
        for (int level = 0; level < levels; ++level)
        {
            uint8_t* atlasLevel = LevelData(atlas, level);
            // Block rows come first, then blocks within the row. At x = 64, y = 32 in a 128 wide
            // DXT1 atlas this is 8 * 32 + 16 = 272 blocks, or 2176 bytes.
            uint8_t* destination =
                atlasLevel + (size_t(y / 4) * (levelAtlasWidth / 4) + size_t(x / 4)) * size_t(blockBytes);
            const uint8_t* source = LevelData(texture, level);
            if (sameFormat)
                CopyCompressedBlocksPadded(format, source, levelWidth, levelHeight, destination, levelAtlasWidth,
                                           levelHeight, false);
            else
                ConvertDXT1BlocksToDXT5(source, levelWidth, levelHeight, destination, levelAtlasWidth);
            levelAtlasWidth = std::max(levelAtlasWidth / 2, 1);
            levelAtlasHeight = std::max(levelAtlasHeight / 2, 1);
            // A compressed level never takes less than one 4 x 4 block.
            levelWidth = std::max(levelWidth / 2, 4);
            levelHeight = std::max(levelHeight / 2, 4);
            x /= 2;
            y /= 2;
            nodeWidth /= 2;
            nodeHeight /= 2;
            // Stops once the next level would start inside a block or be smaller than one. A
            // texture at x = 8 is copied at 8 and 4, but not at 2.
            if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 4 || nodeHeight < 4)
                break;
        }
    }
    return true;
}

// A texture listed several times is packed once and its rectangle shared; null entries get an
// empty one. For A, null, A, B the indices are 0, -1, 0, 1. On failure the other rectangles are
// left as they were.
bool PackTextures(Texture2D& atlas, int maxAtlasSize, int count, Texture2D* const* textures, Rectf* rects, int padding,
                  bool upload, bool makeNoLongerReadable)
{
    maxAtlasSize = std::min(maxAtlasSize, GetGraphicsCaps().maxTextureSize);
    std::vector<Texture2D*> distinct;
    std::vector<int> indexOf(count, -1);
    for (int i = 0; i < count; ++i)
    {
        if (!textures[i])
        {
            rects[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        auto found = std::find(distinct.begin(), distinct.end(), textures[i]);
        // For a new texture this is the slot it is about to take. It must be computed before
        // push_back, which may invalidate the iterator.
        indexOf[i] = int(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    if (!distinct.empty())
    {
        std::vector<Rectf> distinctRects(distinct.size());
        if (!PackTexturesIntoAtlas(atlas, maxAtlasSize, int(distinct.size()), distinct.data(), distinctRects.data(),
                                   padding, upload ? 0 : Texture2D::kThreadedInitialize))
            return false;
        for (int i = 0; i < count; ++i)
            if (indexOf[i] >= 0)
                rects[i] = distinctRects[indexOf[i]];
    }
    if (upload)
    {
        // The ARGB32 path fills level 0 alone, so the smaller levels are made here, before the
        // upload. A compressed atlas got its levels from the block copy.
        if (!IsCompressedTextureFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMap();
        if (makeNoLongerReadable)
        {
            atlas.SetIsReadable(false);
            atlas.SetIsUnreloadable(false);
        }
        atlas.Awake(0);
    }
    return true;
}
