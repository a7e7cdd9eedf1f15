#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Tolvu
{
class Material;
}

// One vertex of a halo disc: position, colour, texture coordinate (the dynamic buffer's layout
// for those three channels).
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

// The level's halos, of Halo components and of lights: camera-facing discs around points,
// fading in between one and two sizes from the camera plane, all drawn in one batch when the
// render loop reaches queue 3000. Main thread.
class HaloManager : public LevelGameManager, public Renderable
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
public:
    struct Entry
    {
        Vector3f position{0, 0, 0};
        ColorRGBA32 color{0, 0, 0, 255};
        float size = 1;
        int handle = 0;
        UInt32 layerMask = 1;
    };
    enum
    {
        kMaxHalos = 3120,  // 3120 x 21 = 65520 vertices
        kVerticesPerHalo = 21,
        kRenderQueue = 3000
    };

    HaloManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Joins the render manager's renderables at queue 3000. The shared material is made at
    // the first drawing, so that loading without the built-in resources asks for no shader.
    void Awake(int awakeMode) override;

    // The handle of the last entry plus 1 (1 for the first).
    int AddHalo();
    // A handle no entry has changes nothing.
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, UInt32 layerMask);
    void RemoveHalo(int handle);
    const std::vector<Entry>& GetEntries() const { return m_Halos; }

    // Draws the entries seen by the render manager's current camera.
    void RenderRenderable() override;

    // The discs of the first kMaxHalos entries seen through the camera matrix and culling mask,
    // kVerticesPerHalo vertices each, into out (room for them all); answers how many were
    // written.
    static int WriteHalos(const Entry* entries, int count, const Matrix4x4f& worldToCamera, UInt32 cullingMask,
                          bool swapColorBytes, HaloVertex* out);

    // Made once from "Internal-Halo.shader"; null while that shader cannot be found.
    static Tolvu::Material* GetHaloMaterial();

protected:
    ~HaloManager() override;

private:
    std::vector<Entry> m_Halos;
};

HaloManager* GetHaloManagerPtr();
