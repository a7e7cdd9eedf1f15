#pragma once
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/BitField.h"

namespace Tolvu
{
class Material;
}

// Projects its material onto the renderers inside its frustum: when the render loop reaches
// its queue it culls the scene with its own frustum and draws each receiver seen by the
// current camera again with every pass of the material, after handing the device the
// matrices that map the receiver into the projector's view. Main thread.
class Projector : public Behaviour, public Renderable
{
    REGISTER_DERIVED_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Projector)
public:
    Projector(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Joins the render manager at the material's queue (2000 drawn at 2501; 2501 without a
    // material), fixed until it joins again.
    void AddToManager() override;
    void RemoveFromManager() override;
    void RenderRenderable() override;

    Matrix4x4f GetProjectionMatrix() const;
    // "_Projector", "_ProjectorDistance" and "_ProjectorClip" for a receiver at the identity
    // (the receiver's world matrix goes on the right).
    void CalculateProjectorMatrices(Matrix4x4f& projector, Matrix4x4f& distance, Matrix4x4f& clip) const;
    // The queue it joined at; -1 while it is not a renderable.
    int GetRegisteredQueue() const { return m_RegisteredQueue; }

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers.m_Bits = layers; }
    Tolvu::Material* GetMaterial() const;
    void SetMaterial(Tolvu::Material* material);

protected:
    ~Projector() override;

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    BitField m_IgnoreLayers;
    PPtr<Tolvu::Material> m_Material;
    int m_RegisteredQueue;
};

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kDebugPropertyMask);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kDebugPropertyMask);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kDebugPropertyMask);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", kDebugPropertyMask);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}
