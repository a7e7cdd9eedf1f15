#pragma once
#include "Runtime/Math/Rect.h"

class Texture2D;

// Packs textures into one power-of-two atlas no larger than the maximum (and the device's
// texture limit), largest first, growing the atlas and then scaling the textures down to
// three quarters until they fit. rects receives, per input, its place in normalized atlas
// coordinates; repeated inputs share one place and a null input gets (0, 0, 0, 0). When
// every input is DXT1 or DXT5 with the same mip setting, the atlas keeps the compressed
// blocks; otherwise it is ARGB32. With upload the atlas is awoken (uploaded) afterwards.
bool PackTextures(Texture2D& atlas, int maxAtlasSize, int count, Texture2D* const* textures, Rectf* rects, int padding,
                  bool upload, bool makeNoLongerReadable);

// The packing proper, on distinct non-null textures.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                           int padding, int initFlags);

// A node of the binary-tree rectangle packer.
struct AtlasNode
{
    float x = 0, y = 0, width = 0, height = 0;
    bool used = false;
    AtlasNode* left = nullptr;
    AtlasNode* right = nullptr;

    AtlasNode() = default;
    AtlasNode(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}
    ~AtlasNode();
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;

    // The leaf that takes a width x height rectangle, or null.
    AtlasNode* Insert(int width, int height, int padding, bool alignTo4);
};
