/*
 * Mirrors friction and bounce settings into a kit material. Awake turns the fields into a full
 * descriptor and creates or reloads the kit material. Each setter stores its field first and then
 * passes that one value on. While the material is the manager's default, its kit state is also
 * copied into the scene's material 0, with the kit material as the source rather than the fields,
 * so the kit material has to be updated first. The physics manager can take the kit material away
 * and hand back another, so m_KitMaterial may be null at any call.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Bit in the kit material's flags that UpdateAnisotropy sets with a direction and clears without
// one, leaving the other bits as they were.
const NxU32 kAnisotropicFlag = 1;
}

// Index -1 goes with a null kit material, and GetMaterialIndex reports it as 0. Owner 0 marks a
// material that was not made for one owner.
PhysicMaterial::PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      dynamicFriction(0.4f),
      staticFriction(0.4f),
      bounciness(0),
      frictionCombine(0),
      bounceCombine(0),
      frictionDirection2(0, 0, 0),
      dynamicFriction2(0),
      staticFriction2(0),
      m_KitMaterialIndex(-1),
      m_KitMaterial(nullptr),
      m_OwnerInstanceID(0)
{
}

PhysicMaterial::~PhysicMaterial()
{
    // Null when no scene existed at Awake, the kit refused the material, or the manager has
    // already released it; then there is no scene to reach and nothing to release.
    if (m_KitMaterial == nullptr)
        return;
    // The kit hands a released index to the next material it makes: shapes still on this
    // index would silently take that material's surface, so they go back to the default.
    NxScene& scene = m_KitMaterial->getScene();
    const NxMaterialIndex index = NxMaterialIndex(m_KitMaterialIndex);
    std::vector<Object*> colliders;
    Object::FindAllDerivedObjects(ClassID(Collider), &colliders);
    for (Object* object : colliders)
    {
        // A collider may have no shape at the moment. The scene is compared too, because an index
        // means something only within its own scene: the same number elsewhere names another
        // material.
        NxShape* shape = static_cast<Collider*>(object)->GetKitShape();
        if (shape != nullptr && shape->getMaterial() == index && &shape->getActor().getScene() == &scene)
            shape->setMaterial(0);
    }
    scene.releaseMaterial(*m_KitMaterial);
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    dynamicFriction = staticFriction = 0.4f;
    bounciness = 0;
    frictionCombine = bounceCombine = 0;
    frictionDirection2 = Vector3f(0, 0, 0);
    dynamicFriction2 = staticFriction2 = 0;
}

// Pointer and cached index change together here. The material held before is not released; that is
// up to the caller, as ReleaseKitMaterials does before it passes null.
void PhysicMaterial::SetKitMaterial(NxMaterial* material)
{
    m_KitMaterial = material;
    m_KitMaterialIndex = material != nullptr ? int(material->getMaterialIndex()) : -1;
}

void PhysicMaterial::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    NxMaterialDesc desc;
    desc.dynamicFriction = dynamicFriction;
    desc.staticFriction = staticFriction;
    // A stored bounciness above 1 reaches the kit clamped; the setter passes it unchanged.
    desc.restitution = std::clamp(bounciness, 0.0f, 1.0f);
    desc.dynamicFrictionV = dynamicFriction2;
    desc.staticFrictionV = staticFriction2;
    desc.frictionCombineMode = NxCombineMode(frictionCombine);
    desc.restitutionCombineMode = NxCombineMode(bounceCombine);
    // Without a scene the kit material stays null, and the calls below return early. Reloading in
    // place keeps the kit material and its index, so shapes already using that index need no
    // change.
    if (m_KitMaterial == nullptr)
    {
        if (NxScene* scene = GetPhysicsScene())
            SetKitMaterial(scene->createMaterial(desc));
    }
    else
    {
        m_KitMaterial->loadFromDesc(desc);
    }
    // The descriptor above carries neither direction nor anisotropic flag, so they are set after
    // the load. This also has to come before CopyToSceneDefault, which copies the kit material's
    // state.
    UpdateAnisotropy();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetDefaultMaterial() == this)
        CopyToSceneDefault();
}

void PhysicMaterial::UpdateAnisotropy()
{
    if (m_KitMaterial == nullptr)
        return;
    // A direction shorter than 0.1 counts as none, which also avoids dividing by zero: (0, 0.05,
    // 0) turns anisotropy off, while (0, 0, 2) reaches the kit as (0, 0, 1).
    const float length = Magnitude(frictionDirection2);
    if (length < 0.1f)
    {
        m_KitMaterial->setDirOfAnisotropy(NxVec3(0, 0, 0));
        m_KitMaterial->setFlags(m_KitMaterial->getFlags() & ~kAnisotropicFlag);
    }
    else
    {
        m_KitMaterial->setDirOfAnisotropy(ToNx(frictionDirection2 / length));
        m_KitMaterial->setFlags(m_KitMaterial->getFlags() | kAnisotropicFlag);
    }
}

// Callers store the field before asking, so a refused setting is not lost: a later Awake builds
// its descriptor from the fields and picks it up.
bool PhysicMaterial::HasKitMaterial(const char* setting) const
{
    if (m_KitMaterial != nullptr)
        return true;
    const std::string message =
        Format("PhysicMaterial '%s' has no physics material: %s is stored but not applied", GetName(), setting);
    TOLVU_LOG(message.c_str(), kError, GetInstanceID());
    return false;
}

void PhysicMaterial::ChangedDefault()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetDefaultMaterial() == this)
        CopyToSceneDefault();
}

// The two main friction values are not mirrored into the scene's material 0 at once: the
// default material reaches it with its next other change, Awake, or the manager's set-up.
void PhysicMaterial::SetDynamicFriction(float value)
{
    dynamicFriction = value;
    if (HasKitMaterial("dynamicFriction"))
        m_KitMaterial->setDynamicFriction(value);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    staticFriction = value;
    if (HasKitMaterial("staticFriction"))
        m_KitMaterial->setStaticFriction(value);
}

void PhysicMaterial::SetBounciness(float value)
{
    bounciness = value;
    if (!HasKitMaterial("bounciness"))
        return;
    m_KitMaterial->setRestitution(value);
    ChangedDefault();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    dynamicFriction2 = value;
    if (!HasKitMaterial("dynamicFriction2"))
        return;
    m_KitMaterial->setDynamicFrictionV(value);
    ChangedDefault();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    staticFriction2 = value;
    if (!HasKitMaterial("staticFriction2"))
        return;
    m_KitMaterial->setStaticFrictionV(value);
    ChangedDefault();
}

// The number is cast to NxCombineMode, not translated, so stored modes use the kit's own
// numbering.
void PhysicMaterial::SetFrictionCombine(int mode)
{
    frictionCombine = mode;
    if (!HasKitMaterial("frictionCombine"))
        return;
    m_KitMaterial->setFrictionCombineMode(NxCombineMode(mode));
    ChangedDefault();
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    bounceCombine = mode;
    if (!HasKitMaterial("bounceCombine"))
        return;
    m_KitMaterial->setRestitutionCombineMode(NxCombineMode(mode));
    ChangedDefault();
}

// The field keeps the vector with the length it was given; the unit-length version goes to the kit
// alone.
void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    frictionDirection2 = direction;
    if (!HasKitMaterial("frictionDirection2"))
        return;
    UpdateAnisotropy();
    ChangedDefault();
}

PhysicMaterial* PhysicMaterial::GetInstance(PhysicMaterial* material, Object* owner)
{
    // With owner ID 42 and a material of owner 0, a copy marked 42 is made; passing that copy back
    // with the same owner returns it unchanged. A null owner gives key 0, which matches a material
    // without an owner.
    const int key = owner != nullptr ? owner->GetInstanceID() : 0;
    if (material != nullptr && material->m_OwnerInstanceID == key)
        return material;
    PhysicMaterial* instance = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
    if (instance == nullptr)
        return material;
    instance->Reset();
    if (material != nullptr)
    {
        instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        instance->dynamicFriction = material->dynamicFriction;
        instance->staticFriction = material->staticFriction;
        instance->bounciness = material->bounciness;
        instance->frictionCombine = material->frictionCombine;
        instance->bounceCombine = material->bounceCombine;
        instance->frictionDirection2 = material->frictionDirection2;
        instance->dynamicFriction2 = material->dynamicFriction2;
        instance->staticFriction2 = material->staticFriction2;
    }
    else
    {
        instance->SetName("Default (Instance)");
    }
    instance->m_OwnerInstanceID = key;
    // Runs last because it creates the kit material from the fields filled in above.
    instance->Awake(kDefaultAwakeFromLoad);
    return instance;
}

void PhysicMaterial::CopyToSceneDefault()
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr || m_KitMaterial == nullptr)
        return;
    NxMaterialDesc desc;
    m_KitMaterial->saveToDesc(desc);
    if (NxMaterial* defaults = scene->getMaterialFromIndex(0))
        defaults->loadFromDesc(desc);
}

IMPLEMENT_CLASS(PhysicMaterial)
IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)
