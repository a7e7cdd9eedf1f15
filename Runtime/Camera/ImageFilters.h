#pragma once
#include "Runtime/Math/Vector2.h"

#include <vector>

class Object;
class RenderTexture;
class Shader;
class Texture;
namespace Tolvu
{
class Material;
}

// One entry of a camera's chain of image filters: a behaviour that post-processes the image,
// called with the source and destination render textures (null destination: the screen).
struct ImageFilter
{
    Object* object;
    void (*render)(Object* object, Object* source, Object* destination);
    int (*order)(Object* object);

    bool operator==(const ImageFilter& other) const
    {
        return object == other.object && render == other.render && order == other.order;
    }
};

// A camera's chain, kept sorted by order, and the temporary render texture that the camera
// renders into while filters run. At most two temporaries of the screen size exist at once.
class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Behind the last entry whose order is at most the new one's: equal orders keep the
    // order in which they were added.
    void AddImageFilter(const ImageFilter& filter);
    // Erases every entry equal to it.
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }
    bool HasFilters() const { return !m_Filters.empty(); }

    // Takes the first target (with depth) when render textures can be used and there are
    // filters, or when forced.
    void Prepare(bool force);
    // Runs the chain from the first target into the final one (null: the screen), then
    // releases the temporaries; with force and no filters, copies with BlitCopy.
    void DoRender(RenderTexture* finalTarget, bool force);
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }

    // A temporary render texture of the screen size, depth format 2 with depth, else 0.
    static RenderTexture* GetTemporaryTarget(bool depth);

    // Full-screen quads from the source into the destination (null: the screen) with a
    // material: every pass of its first sub-shader for pass -1, else that pass.
    static void Blit(Texture* source, RenderTexture* destination, Tolvu::Material* material, int pass);
    static void BlitCopy(Texture* source, RenderTexture* destination);
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Tolvu::Material* material, int tapCount,
                             const Vector2f* offsets);
    // Quads at depth 0.1 over the unit square; flipped: v = 1 at the bottom edge.
    static void DrawFullScreenQuad(bool flipped);

private:
    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_FirstTarget = nullptr;
};

// The built-in resources' shader of that file name ("Internal-BlitCopy.shader"); the
// loading code, which sits above the cameras, installs the lookup. Until it does, null
// (logged once).
void SetBuiltinShaderLookup(Shader* (*lookup)(const char* fileName));
Shader* GetBuiltinShaderByName(const char* fileName);
// The copy material, made once from "Internal-BlitCopy.shader" (hide flags 13); null when
// the shader is missing.
Tolvu::Material* GetBlitCopyMaterial();
