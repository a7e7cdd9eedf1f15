#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"

#include <algorithm>

namespace
{
const NxU32 kAnisotropicFlag = 1;
}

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
      m_KitMaterial(nullptr)
{
}

PhysicMaterial::~PhysicMaterial()
{
    if (m_KitMaterial != nullptr)
        m_KitMaterial->getScene().releaseMaterial(*m_KitMaterial);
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
    desc.restitution = std::clamp(bounciness, 0.0f, 1.0f);
    desc.dynamicFrictionV = dynamicFriction2;
    desc.staticFrictionV = staticFriction2;
    desc.frictionCombineMode = NxCombineMode(frictionCombine);
    desc.restitutionCombineMode = NxCombineMode(bounceCombine);
    const float length = Magnitude(frictionDirection2);
    if (length < 0.1f)
    {
        desc.dirOfAnisotropy.set(0, 0, 0);
        desc.flags &= ~kAnisotropicFlag;
    }
    else
    {
        desc.dirOfAnisotropy = ToNx(frictionDirection2 / length);
        desc.flags |= kAnisotropicFlag;
    }
    if (m_KitMaterial == nullptr)
    {
        if (NxScene* scene = GetPhysicsScene())
            SetKitMaterial(scene->createMaterial(desc));
    }
    else
    {
        m_KitMaterial->loadFromDesc(desc);
    }
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetDefaultMaterial() == this)
        CopyToSceneDefault();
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
