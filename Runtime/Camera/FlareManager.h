#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <map>
#include <vector>

class Camera;
class Flare;
namespace Tolvu
{
class Material;
}

// The lens flares of the program: entries taken by lens flares and lights, and for every camera
// with a flare layer one brightness per entry that fades in while the entry's point is on
// screen and not behind a collider, and out otherwise. Drawn after a camera's scene as
// screen-space quads. Main thread.
class FlareManager
{
public:
    struct Entry
    {
        ColorRGBA color{0, 0, 0, 0};
        Vector3f point{0, 0, 0};  // world position, or world direction of a directional flare
        PPtr<Flare> flare;
        UInt32 layerMask = ~0u;
        UInt32 ignoreLayers = ~0u;
        float brightness = 0;
        bool directional = false;
        bool used = true;
    };

    static FlareManager& Get();

    // Reuses the first free entry, else appends one; answers its index.
    int AddFlare();
    // An index that names no entry changes nothing.
    void UpdateFlare(int index, Flare* flare, const Vector3f& point, bool directional, float brightness,
                     const ColorRGBA& color, UInt32 layerMask, UInt32 ignoreLayers);
    void DeleteFlare(int index);
    const std::vector<Entry>& GetEntries() const { return m_Flares; }

    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // Null for a camera without a flare layer.
    const std::vector<float>* GetCameraBrightness(const Camera& camera) const;

    // Moves each brightness of the camera towards whether its point is seen: 3 per second up,
    // 1.5 down.
    void UpdateBrightness(const Camera& camera, float deltaTime);
    // The brightness update with the frame's delta time, then the flares of the camera.
    void RenderFlares(const Camera& camera);

    // Made once from "Internal-Flare.shader"; null while that shader cannot be found.
    static Tolvu::Material* GetFlareMaterial();

    // Forgets every entry and camera.
    void Clear();

private:
    std::map<int, std::vector<float>> m_Brightness;  // by camera instance ID
    std::vector<Entry> m_Flares;
};
