/*
 * Ties the kit's shape interfaces to Bullet collision shapes. ShapeCommon inherits from both the
 * interface and ShapeData, so one object answers the engine's calls and is also the record that a
 * Bullet shape's user pointer leads back to. The box, sphere and capsule classes add their own
 * dimensions, volume and unit inertia. A shape's constructor has to run Init before any later
 * rebuild, because SetBulletShape reaches the actor through the pointer that Init stores.
 */
#pragma once
#include "Kits/Physics/NxBulletInternal.h"

namespace nxbullet
{
// The operations every shape type shares.
template<class Base>
class ShapeCommon : public Base, public ShapeData
{
public:
    NxActor& getActor() const override { return *actor; }
    void setLocalPose(const NxMat34& pose) override;
    NxMat34 getLocalPose() const override { return localPose; }
    void setGlobalPose(const NxMat34& pose) override;
    NxMat34 getGlobalPose() const override;
    void setGroup(NxCollisionGroup group) override;
    NxCollisionGroup getGroup() const override { return group; }
    void setFlag(NxU32 flag, bool value) override;
    // Answers the masked bits, not 0 or 1: with the default flags 0x120008, asking for
    // NX_SF_VISUALIZATION gives 8.
    NxU32 getFlag(NxU32 flag) const override { return flags & flag; }
    void setMaterial(NxMaterialIndex index) override { material = index; }
    NxMaterialIndex getMaterial() const override { return material; }
    void getWorldBounds(NxBounds3& bounds) const override;
    bool raycast(const NxRay& ray, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit, bool firstHit) const override;
    NxCCDSkeleton* getCCDSkeleton() const override { return skeleton; }
    bool checkOverlapSphere(const NxSphere& sphere) const override;

protected:
    // Copies the descriptor's common settings but builds no Bullet shape; that is left to the
    // derived class, which knows the dimensions.
    void Init(ActorImpl& owner, const NxShapeDesc& desc)
    {
        actor = &owner;
        self = this;
        localPose = desc.localPose;
        flags = desc.shapeFlags;
        group = desc.group;
        material = desc.materialIndex;
        skeleton = desc.ccdSkeleton;
        // Base is a template parameter, so its members must be named with the qualifier; an
        // unqualified name is not looked up there.
        Base::userData = desc.userData;
    }
    // The actor takes the new shape before the old one is freed.
    void SetBulletShape(std::unique_ptr<btCollisionShape> shape)
    {
        // The cast matters: with two bases the ShapeData part may lie at another address than
        // this, and a void pointer must be read back as the type it was stored from.
        shape->setUserPointer(static_cast<ShapeData*>(this));
        std::unique_ptr<btCollisionShape> old = std::move(bt);
        bt = std::move(shape);
        // The first build replaces nothing, so the actor is not told. On a later one the old shape
        // lives in the local until the function returns, after ShapesChanged.
        if (old)
            actor->ShapesChanged();
    }
};

class BoxShapeImpl : public ShapeCommon<NxBoxShape>
{
public:
    BoxShapeImpl(ActorImpl& actor, const NxBoxShapeDesc& desc);
    NxShapeType getType() const override { return NX_SHAPE_BOX; }
    NxBoxShape* isBox() override { return this; }
    void setDimensions(const NxVec3& halfSizes) override;
    NxVec3 getDimensions() const override { return m_HalfSizes; }
    // The product of the doubled half sizes: halves of 1, 2 and 3 give 2 x 4 x 6 = 48.
    NxReal Volume() const override { return 8 * m_HalfSizes.x * m_HalfSizes.y * m_HalfSizes.z; }
    NxVec3 UnitInertia() const override;
    void RebuildBulletShape() override;

private:
    NxVec3 m_HalfSizes;
};

class SphereShapeImpl : public ShapeCommon<NxSphereShape>
{
public:
    SphereShapeImpl(ActorImpl& actor, const NxSphereShapeDesc& desc);
    NxShapeType getType() const override { return NX_SHAPE_SPHERE; }
    NxSphereShape* isSphere() override { return this; }
    void setRadius(NxReal radius) override;
    NxReal getRadius() const override { return m_Radius; }
    NxReal Volume() const override { return 4.0f / 3.0f * float(M_PI) * m_Radius * m_Radius * m_Radius; }
    NxVec3 UnitInertia() const override;
    void RebuildBulletShape() override;
    // The sphere and the capsule override this; the box keeps what ShapeData provides.
    bool ExactRayHit(const NxVec3& origin, const NxVec3& direction, NxReal& distance, NxVec3& point,
                     NxVec3& normal) const override;

private:
    NxReal m_Radius;
};

class CapsuleShapeImpl : public ShapeCommon<NxCapsuleShape>
{
public:
    CapsuleShapeImpl(ActorImpl& actor, const NxCapsuleShapeDesc& desc);
    NxShapeType getType() const override { return NX_SHAPE_CAPSULE; }
    NxCapsuleShape* isCapsule() override { return this; }
    void setRadius(NxReal radius) override;
    void setHeight(NxReal height) override;
    NxReal getRadius() const override { return m_Radius; }
    NxReal getHeight() const override { return m_Height; }
    NxU32 getFlags() const override { return m_Flags; }
    NxReal Volume() const override;
    NxVec3 UnitInertia() const override;
    void RebuildBulletShape() override;
    bool ExactRayHit(const NxVec3& origin, const NxVec3& direction, NxReal& distance, NxVec3& point,
                     NxVec3& normal) const override;

private:
    NxReal m_Radius, m_Height;
    NxU32 m_Flags;
};

// The mesh shapes' own file makes them: a convex shape on any actor, a triangle-mesh shape on a
// static actor only (null, reported, on a body).
ShapeData* CreateConvexShape(ActorImpl& actor, const NxConvexShapeDesc& desc);
ShapeData* CreateTriangleMeshShape(ActorImpl& actor, const NxTriangleMeshShapeDesc& desc);
// The wheel's own file makes it.
ShapeData* CreateWheelShape(ActorImpl& actor, const NxWheelShapeDesc& desc);
// A shape of the descriptor's type; null (reported) for types this layer has not.
ShapeData* CreateShape(ActorImpl& actor, const NxShapeDesc& desc);
}
