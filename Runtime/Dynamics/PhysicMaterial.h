#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

class NxMaterial;

// Surface settings of colliders: friction, bounciness and how two surfaces combine them.
// Each material owns a kit material of the main scene that mirrors its settings.
class PhysicMaterial : public NamedObject
{
    REGISTER_DERIVED_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PhysicMaterial)
public:
    PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode);

    // Builds or reloads the kit material.
    void Awake(int awakeMode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kit's index of the material (0, the scene's default, until it exists).
    UInt16 GetMaterialIndex() const { return m_KitMaterialIndex < 0 ? 0 : UInt16(m_KitMaterialIndex); }
    NxMaterial* GetKitMaterial() const { return m_KitMaterial; }
    // The physics manager hands over a re-made kit material (or takes it away).
    void SetKitMaterial(NxMaterial* material);
    // Copies the settings into the scene's material 0.
    void CopyToSceneDefault();

    // The settings: each stores its field, then reaches the kit material (and the scene's
    // material 0 for the settings mirrored there while this is the default material).
    // Without a kit material (the kit refused it) only the field changes, with an error.
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    void SetDynamicFriction2(float value);
    void SetStaticFriction2(float value);
    void SetFrictionCombine(int mode);
    void SetBounceCombine(int mode);
    void SetFrictionDirection2(const Vector3f& direction);

    // The material a collider edits as its own: M itself when M was made for this owner,
    // else a new copy of M named with " (Instance)" appended, or a new default material
    // named "Default (Instance)" without M. The caller stores the result in place of M.
    static PhysicMaterial* GetInstance(PhysicMaterial* material, Object* owner);
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    float dynamicFriction;
    float staticFriction;
    float bounciness;
    int frictionCombine;
    int bounceCombine;
    Vector3f frictionDirection2;
    float dynamicFriction2;
    float staticFriction2;

protected:
    ~PhysicMaterial() override;

private:
    // True with a kit material; else logs that the setting cannot reach the kit.
    bool HasKitMaterial(const char* setting) const;
    void UpdateAnisotropy();
    void ChangedDefault();

    int m_KitMaterialIndex;
    NxMaterial* m_KitMaterial;
    int m_OwnerInstanceID;
};

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(dynamicFriction, "dynamicFriction", kDebugPropertyMask);
    transfer.Transfer(staticFriction, "staticFriction", kDebugPropertyMask);
    transfer.Transfer(bounciness, "bounciness", kDebugPropertyMask);
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
    transfer.Transfer(frictionDirection2, "frictionDirection2");
    transfer.Transfer(dynamicFriction2, "dynamicFriction2");
    transfer.Transfer(staticFriction2, "staticFriction2");
}
