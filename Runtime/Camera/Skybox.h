#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Camera;
namespace Tolvu
{
class Material;
}

// A camera's own skybox material, in place of the level's. It registers nowhere: the camera
// looks it up when it clears.
class Skybox : public Behaviour
{
    REGISTER_DERIVED_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Skybox)
public:
    Skybox(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Tolvu::Material* GetMaterial() const;
    void SetMaterial(PPtr<Tolvu::Material> material) { m_CustomSkybox = material; }
    PPtr<Tolvu::Material> GetMaterialPPtr() const { return m_CustomSkybox; }

    // What the skybox needs of the camera it is drawn for.
    struct CameraView
    {
        // The camera's projection made with the near plane nearPlane x 0.01 (perspective
        // cameras; orthographic ones draw with a square 90-degree perspective instead).
        Matrix4x4f projectionWithSkyNear;
        Vector3f position;
        float nearPlane;
        float farPlane;
        bool orthographic;
    };

    // Draws the material around the camera at infinity: six faces with a pass each when the
    // shader's first sub-shader has six passes, else one quad with pass 0. The device's
    // matrices are as they were afterwards; a null material draws nothing and changes nothing.
    static void RenderSkybox(Tolvu::Material* material, const CameraView& view);
    static void RenderSkybox(Tolvu::Material* material, const Camera& camera);
    // The projection with the far plane at infinity (the perspective base, or identity for
    // an orthographic camera), for the near plane skyNear.
    static Matrix4x4f CalculateSkyboxProjection(const Matrix4x4f& base, bool orthographic, float skyNear);

    // The cube's faces (+z, -z, +x, -x, +y, -y) and the single quad: four vertices each of a
    // position and a texture coordinate.
    static const float kFaces[7][4][5];

private:
    PPtr<Tolvu::Material> m_CustomSkybox;
};

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kDebugPropertyMask);
}
