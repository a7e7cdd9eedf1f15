// Wheel shapes: a raycast suspension with a spring and damper, a spinning wheel driven by
// motor and brake torques, and tire forces from slip velocities (the layer's own; Bullet's
// vehicle works on whole vehicles only).
#include "Kits/Physics/NxBulletShapes.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <algorithm>
#include <cmath>

// Works on the size of the slip and puts its sign back at the end, so the curve is the same in
// both directions. With the default values a slip of 0.5 gives 10000, 1.5 gives 15000 and -3 gives
// -10000. For finite parameters each sloping branch is entered only when its divisor is above
// zero.
NxReal NxTireFunctionDesc::hermiteEval(NxReal slip) const
{
    const NxReal s = std::fabs(slip);
    NxReal value;
    if (s < extremumSlip)
        value = extremumValue * s / extremumSlip;
    else if (s < asymptoteSlip)
        value = extremumValue + (asymptoteValue - extremumValue) * (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    else
        value = asymptoteValue;
    return std::copysign(value * stiffnessFactor, slip);
}

bool NxWheelShapeDesc::isValid() const
{
    // The radius and the inverse mass must be above zero because BeforeStep divides by values made
    // from them. The motor torque may be negative, which drives the wheel backwards; NaN fails the
    // plain comparisons as well.
    return std::isfinite(radius) && radius > 0 && std::isfinite(suspensionTravel) && suspensionTravel >= 0 &&
           std::isfinite(inverseWheelMass) && inverseWheelMass > 0 && std::isfinite(motorTorque) &&
           std::isfinite(brakeTorque) && brakeTorque >= 0 && std::isfinite(steerAngle) && suspension.spring >= 0 &&
           suspension.damper >= 0 && longitudalTireForceFunction.isValid() && lateralTireForceFunction.isValid() &&
           NxShapeDesc::isValid();
}

namespace nxbullet
{
namespace
{
// The nearest solid shape along the suspension that is not of the wheel's own body.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback
{
    WheelRay(const btCollisionObject* self, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), m_Self(self)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // The suspension ray can start inside the wheel's own body, so that body is dropped before
        // Bullet tests its shapes; the usual group and mask filter still applies to the rest.
        return proxy->m_clientObject != m_Self && ClosestRayResultCallback::needsCollision(proxy);
    }
    // Bullet shortens the ray to the fraction returned here. Returning m_closestHitFraction
    // unchanged therefore ignores a hit and lets the ray go on to whatever lies behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btCollisionShape* shape = result.m_collisionObject->getCollisionShape();
        if (shape->isCompound())
        {
            // For a convex child of a compound, Bullet passes the child's index in the triangle
            // index field; without a usable index the hit is ignored.
            const int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
            const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
            if (child < 0 || child >= compound->getNumChildShapes())
                return m_closestHitFraction;
            shape = compound->getChildShape(child);
        }
        ShapeData* data = ShapeOf(shape);
        // Wheels set solid to false, so one wheel does not stand on another; triggers and actors
        // with collision disabled are passed through too.
        if (data == nullptr || data->IsTrigger() || !data->solid ||
            data->actor->readActorFlag(NX_AF_DISABLE_COLLISION))
            return m_closestHitFraction;
        // The base call stores the hit point, the normal and the shorter fraction. m_Shape is set
        // right beside it so that all of them describe the same hit.
        const btScalar fraction = ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        m_Shape = data;
        return fraction;
    }
    // Still null after the ray test when no acceptable ground was found.
    ShapeData* m_Shape = nullptr;
    const btCollisionObject* m_Self;
};

// The inverse of the body's effective mass at a point along a direction, with its frozen
// rotation axes held (Bullet's own denominator ignores the angular factor).
NxReal ImpulseDenominator(const btRigidBody& body, const btVector3& relative, const btVector3& direction)
{
    // The result is the speed gained at the point per unit of impulse along a unit direction. If
    // the line of action passes through the centre of mass the arm is zero and only the inverse
    // mass remains: 0.5 for a mass of 2. The product with the angular factor is per component, so
    // a factor of 0 removes that axis.
    const btVector3 arm = relative.cross(direction);
    return body.getInvMass() + arm.dot((body.getInvInertiaTensorWorld() * arm) * body.getAngularFactor());
}

NxVec3 Normalized(const NxVec3& v)
{
    // A zero vector comes back unchanged instead of turning into NaN.
    const NxReal length = v.magnitude();
    return length > 0 ? v * (1 / length) : v;
}

// Settings are stored by the setters and read at the next BeforeStep, which carries the axle speed
// from step to step and leaves the ground and contact record for getContact.
class WheelShapeImpl : public ShapeCommon<NxWheelShape>
{
public:
    WheelShapeImpl(ActorImpl& owner, const NxWheelShapeDesc& desc)
        : m_Radius(desc.radius), m_Travel(desc.suspensionTravel), m_Spring(desc.suspension),
          m_Longitudal(desc.longitudalTireForceFunction), m_Lateral(desc.lateralTireForceFunction),
          m_InverseMass(desc.inverseWheelMass), m_WheelFlags(desc.wheelFlags), m_Motor(desc.motorTorque),
          m_Brake(desc.brakeTorque), m_Steer(desc.steerAngle)
    {
        Init(owner, desc);
        owner.Scene().AddWheel(*this);
        // Makes the rays of other wheels pass through this one.
        solid = false;
        // Scene queries see the ground, not the wheel's own ray.
        flags |= NX_SF_DISABLE_RAYCASTING;
        RebuildBulletShape();
    }
    NxShapeType getType() const override { return NX_SHAPE_WHEEL; }
    NxWheelShape* isWheel() override { return this; }
    // No volume: the wheel adds nothing to its body's mass.
    NxReal Volume() const override { return 0; }
    NxVec3 UnitInertia() const override { return NxVec3(); }
    // The sphere gives the wheel a Bullet shape of its size; the ground is found by the ray in
    // BeforeStep, not by this sphere.
    void RebuildBulletShape() override { SetBulletShape(std::make_unique<btSphereShape>(m_Radius)); }

    void setRadius(NxReal radius) override
    {
        // A refused radius leaves both the old value and the old Bullet shape in place.
        if (!std::isfinite(radius) || !(radius > 0))
            return NX_REPORT(NXE_INVALID_PARAMETER, "NxWheelShape::setRadius: the radius must be finite and positive");
        m_Radius = radius;
        RebuildBulletShape();
    }
    NxReal getRadius() const override { return m_Radius; }
    void setSuspensionTravel(NxReal travel) override
    {
        // Zero is accepted: the ray is then just one radius long.
        if (!std::isfinite(travel) || travel < 0)
            return NX_REPORT(NXE_INVALID_PARAMETER, "NxWheelShape::setSuspensionTravel: the travel must not be negative");
        m_Travel = travel;
    }
    NxReal getSuspensionTravel() const override { return m_Travel; }
    void setSuspension(const NxSpringDesc& spring) override { m_Spring = spring; }
    NxSpringDesc getSuspension() const override { return m_Spring; }
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& function) override { m_Longitudal = function; }
    NxTireFunctionDesc getLongitudalTireForceFunction() const override { return m_Longitudal; }
    void setLateralTireForceFunction(const NxTireFunctionDesc& function) override { m_Lateral = function; }
    NxTireFunctionDesc getLateralTireForceFunction() const override { return m_Lateral; }
    void setInverseWheelMass(NxReal inverseMass) override
    {
        if (!std::isfinite(inverseMass) || !(inverseMass > 0))
            return NX_REPORT(NXE_INVALID_PARAMETER, "NxWheelShape::setInverseWheelMass: the inverse mass must be positive");
        m_InverseMass = inverseMass;
    }
    NxReal getInverseWheelMass() const override { return m_InverseMass; }
    void setWheelFlags(NxU32 wheelFlags) override { m_WheelFlags = wheelFlags; }
    NxU32 getWheelFlags() const override { return m_WheelFlags; }
    void setMotorTorque(NxReal torque) override { m_Motor = torque; }
    NxReal getMotorTorque() const override { return m_Motor; }
    void setBrakeTorque(NxReal torque) override { m_Brake = torque; }
    NxReal getBrakeTorque() const override { return m_Brake; }
    void setSteerAngle(NxReal angle) override { m_Steer = angle; }
    NxReal getSteerAngle() const override { return m_Steer; }
    void setAxleSpeed(NxReal speed) override { m_AxleSpeed = speed; }
    NxReal getAxleSpeed() const override { return m_AxleSpeed; }
    NxShape* getContact(NxWheelContactData& data) const override
    {
        // m_Ground alone tells whether m_Contact is current, since a step in the air clears the
        // pointer and leaves the old record.
        if (m_Ground == nullptr)
            return nullptr;
        data = m_Contact;
        return m_Ground;
    }

    void BeforeStep(NxReal dt) override;
    void Forget(const ShapeData& shape) override
    {
        // Keeps getContact from handing out a pointer to a shape that is gone; m_Contact can stay,
        // as it is not given out without a ground.
        if (m_Ground == shape.self)
            m_Ground = nullptr;
    }

private:
    // Turns the wheel by a torque, a brake slowing it towards standstill but not past it.
    void Spin(NxReal inertia, NxReal dt)
    {
        // The motor acts first, then the brake takes off at most the speed that is left. With
        // inertia 0.5, a step of 0.02 and a brake of 5, the brake can take 0.2: a motor torque of
        // 10 from rest gives 0.4 and leaves 0.2, while a torque of 4 gives 0.16 and the wheel
        // stays still.
        m_AxleSpeed += m_Motor / inertia * dt;
        const NxReal brakeChange = std::fabs(m_Brake) / inertia * dt;
        m_AxleSpeed = std::fabs(m_AxleSpeed) <= brakeChange ? 0 : m_AxleSpeed - std::copysign(brakeChange, m_AxleSpeed);
    }

    NxReal m_Radius, m_Travel;
    NxSpringDesc m_Spring;
    NxTireFunctionDesc m_Longitudal, m_Lateral;
    NxReal m_InverseMass;
    NxU32 m_WheelFlags;
    NxReal m_Motor, m_Brake, m_Steer;
    NxReal m_AxleSpeed = 0;
    NxShape* m_Ground = nullptr;
    NxWheelContactData m_Contact;
};

void WheelShapeImpl::BeforeStep(NxReal dt)
{
    // The moment of a solid disc, half the mass times the radius squared: radius 0.4 and inverse
    // mass 0.05 give 1.6.
    const NxReal inertia = 0.5f * m_Radius * m_Radius / m_InverseMass;
    btRigidBody& body = actor->Body();
    if (!body.isActive())
        return;  // a resting body keeps its contact
    // Cleared before the early returns below, so a step that finds no ground reports none.
    m_Ground = nullptr;
    // Forces do not move a static or kinematic actor, so only the wheel's own spin is advanced and
    // no ray is cast.
    if (!actor->isDynamic() || actor->IsKinematic())
    {
        Spin(inertia, dt);
        return;
    }
    const NxMat34 pose = actor->ShapeGlobalPose(*this);
    const NxVec3 up = Normalized(pose.M * NxVec3(0, 1, 0));
    const NxVec3 from = pose.t;
    // Reaches the lowest point of the wheel at full travel: travel 0.3 and radius 0.4 give 0.7.
    const NxReal reach = m_Travel + m_Radius;
    WheelRay ray(&body, ToBt(from), ToBt(from - up * reach));
    actor->Scene().World().rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    if (ray.m_Shape == nullptr)
    {
        Spin(inertia, dt);
        return;
    }
    const NxVec3 point = ToNx(ray.m_hitPointWorld);
    const NxVec3 normal = Normalized(ToNx(ray.m_hitNormalWorld));
    // The ray is exactly reach long because up has unit length. With a reach of 0.7, a hit at
    // fraction 0.8 lies 0.56 from the origin, which leaves a compression of 0.14.
    const NxReal distance = ray.m_closestHitFraction * reach;
    // Compression: 0 with the wheel hanging at full travel, the travel when it is pushed up
    // against the shape's origin (the spring keeps pushing beyond).
    const NxReal compression = reach - distance;
    // Bullet takes points for velocities and forces as offsets from the centre of mass, not from
    // the actor's origin.
    const btVector3 relative = ToBt(point) - body.getCenterOfMassPosition();
    NxVec3 velocity = ToNx(body.getVelocityInLocalPoint(relative));
    // On a moving body, damping and slip must come from the motion relative to it, or a wheel at
    // rest on a platform would seem to slide.
    if (ray.m_Shape->actor->isDynamic())
    {
        btRigidBody& ground = ray.m_Shape->actor->Body();
        velocity = velocity - ToNx(ground.getVelocityInLocalPoint(ToBt(point) - ground.getCenterOfMassPosition()));
    }
    const NxReal compressionSpeed = -velocity.dot(up);
    // The suspension can push but not pull, hence the floor of zero. With spring 20000, damper
    // 1000, target 0 and compression 0.14, closing at 0.5 gives 2800 + 500 = 3300, while extending
    // at 3 gives -200 and so no load.
    const NxReal load = std::max(
        0.0f, m_Spring.spring * (compression - m_Spring.targetValue * m_Travel) + m_Spring.damper * compressionSpeed);
    body.applyForce(ToBt(up * load), relative);

    // Rolling and sideways directions in the ground plane, the rolling one turned by the steer angle.
    NxVec3 forward = pose.M * NxVec3(std::sin(m_Steer), 0, std::cos(m_Steer));
    // Taking out the part along the normal keeps the tire force in the ground plane on slopes.
    forward = Normalized(forward - normal * forward.dot(normal));
    const NxVec3 lateral = Normalized(normal.cross(forward));

    // Each tire force is limited to what brings its slip to zero within the step, which
    // keeps stiff tire functions stable.
    Spin(inertia, dt);
    // Rim speed minus ground speed, taken after Spin so that this step's motor and brake count. At
    // 10 rad/s, radius 0.4 and a forward speed of 3 the slip is 1, and a positive slip pushes the
    // body forward.
    const NxReal longSlip = m_AxleSpeed * m_Radius - velocity.dot(forward);
    // A force closes the slip from two sides, slowing the rim and speeding up the body, so both
    // terms are added. With 0.1 for the wheel, 0.001 for the body and a step of 0.02, a slip of 1
    // limits the force to about 495.
    const NxReal longDenominator = dt * (m_Radius * m_Radius / inertia + ImpulseDenominator(body, relative, ToBt(forward)));
    NxReal longForce = m_Longitudal.hermiteEval(longSlip);
    const NxReal longLimit = std::fabs(longSlip) / longDenominator;
    longForce = std::clamp(longForce, -longLimit, longLimit);
    // The ground's reaction on the wheel. It must use the limited force, the same one the body
    // receives, or the slip would overshoot zero.
    m_AxleSpeed -= longForce * m_Radius / inertia * dt;

    // Negated so that the force opposes the sideways motion. The limit below has no wheel term,
    // because spinning does not change this slip.
    const NxReal latSlip = -velocity.dot(lateral);
    const NxReal latLimit = std::fabs(latSlip) / (dt * ImpulseDenominator(body, relative, ToBt(lateral)));
    const NxReal latForce = std::clamp(m_Lateral.hermiteEval(latSlip), -latLimit, latLimit);

    body.applyForce(ToBt(forward * longForce + lateral * latForce), relative);

    // Set together with the record, so getContact pairs the ground with the contact of the same
    // step.
    m_Ground = ray.m_Shape->self;
    m_Contact.contactPoint = point;
    m_Contact.contactNormal = normal;
    m_Contact.longitudalDirection = forward;
    m_Contact.lateralDirection = lateral;
    m_Contact.contactForce = load;
    m_Contact.longitudalSlip = longSlip;
    m_Contact.lateralSlip = latSlip;
    m_Contact.longitudalImpulse = longForce * dt;
    m_Contact.lateralImpulse = latForce * dt;
    m_Contact.otherShapeMaterialIndex = ray.m_Shape->material;
    // How far below the shape's origin the wheel's centre sits when its rim touches the ground:
    // 0.56 - 0.4 = 0.16, and negative once it is pushed above the origin.
    m_Contact.contactPosition = distance - m_Radius;
}
}

// The descriptor is not checked here, so its radius and inverse mass must already be valid. When
// the pointer is returned, the wheel is registered with the scene and has its Bullet shape.
ShapeData* CreateWheelShape(ActorImpl& actor, const NxWheelShapeDesc& desc) { return new WheelShapeImpl(actor, desc); }
}
