/*
 * Implements the physics shapes on top of Bullet: what all shape kinds share is a template over
 * the interface class, and box, sphere and capsule add their sizes, mass properties and Bullet
 * shape. A size change goes through a check, then the stored size, then a fresh Bullet shape, so
 * stored size and Bullet shape stay in step. Pose changes instead go to the owning actor, which is
 * told that its shapes changed. Ray casts ask Bullet first, and a shape may then replace the
 * approximate hit with one solved exactly from its own sizes. CreateShape picks the class from the
 * descriptor's type.
 */
#include "Kits/Physics/NxBulletShapes.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <algorithm>
#include <cstring>

namespace nxbullet
{
namespace
{
// Upper limit for a box's collision margin; RebuildBulletShape goes below it for thin boxes.
const btScalar kBoxMargin = 0.04f;
}

// The comparison is bytewise, so 0.0 against -0.0 counts as a change and merely costs an extra
// update.
template<class Base>
void ShapeCommon<Base>::setLocalPose(const NxMat34& pose)
{
    // The body's shape is rebuilt for a new pose; the same pose changes nothing.
    if (std::memcmp(&pose, &localPose, sizeof(NxMat34)) == 0)
        return;
    // Stored before the actor is told, so that anything it recomputes from its shapes finds the
    // new pose.
    localPose = pose;
    actor->ShapesChanged();
}

template<class Base>
NxMat34 ShapeCommon<Base>::getGlobalPose() const
{
    return actor->ShapeGlobalPose(*this);
}

// Solves global = actor * local for whichever side may change. With no rotation and a wanted x of
// 10, a dynamic actor at x = 8 gives the shape a local x of 2; a non-dynamic actor whose shape
// sits at local x = 2 is itself moved to x = 8, and its local pose stays as it was.
template<class Base>
void ShapeCommon<Base>::setGlobalPose(const NxMat34& pose)
{
    if (actor->isDynamic())
    {
        // The shape moves within its body.
        localPose = actor->getGlobalPose().inverseRT() * pose;
        actor->ShapesChanged();
    }
    else
    {
        actor->setGlobalPose(pose * localPose.inverseRT());
    }
}

template<class Base>
void ShapeCommon<Base>::setGroup(NxCollisionGroup newGroup)
{
    // A rejected group leaves the old one in force and triggers no refiltering.
    if (newGroup >= 32)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxShape::setGroup: the group must be below 32");
        return;
    }
    group = newGroup;
    actor->Scene().RefilterActor(*actor);
}

template<class Base>
void ShapeCommon<Base>::setFlag(NxU32 flag, bool value)
{
    // The flag argument is a bit mask and may carry several bits. Only a real change of the
    // trigger bit refilters the actor; setting it to the value it already has, or changing other
    // bits, is just stored.
    const NxU32 before = flags;
    flags = value ? (flags | flag) : (flags & ~flag);
    if ((before & NX_TRIGGER_ENABLE) != (flags & NX_TRIGGER_ENABLE))
        actor->Scene().RefilterActor(*actor);
}

template<class Base>
void ShapeCommon<Base>::getWorldBounds(NxBounds3& bounds) const
{
    btVector3 min, max;
    const btTransform pose = ToBt(actor->ShapeGlobalPose(*this));
    // The primitives' own bounds are exact: their margins lie inside them.
    bt->getAabb(pose, min, max);
    bounds.min = ToNx(min);
    bounds.max = ToNx(max);
}

template<class Base>
bool ShapeCommon<Base>::raycast(const NxRay& ray, NxReal maxDist, NxU32, NxRaycastHit& hit, bool) const
{
    // Written as a negation so that a NaN distance is turned away along with zero and negative
    // ones.
    if (!(maxDist > 0))
        return false;
    // Keep the far end finite: no hit can lie beyond the shape's bounds.
    NxBounds3 bounds;
    getWorldBounds(bounds);
    NxVec3 centre, extents;
    bounds.getCenter(centre);
    bounds.getExtents(extents);
    // Distance to the bounds' centre plus their half diagonal covers the farthest corner, and 1 is
    // slack. With the centre 10 away and a half diagonal of 2 the reach is 13: a maxDist of 1e30
    // becomes 13, while a maxDist of 5 stays 5.
    const NxReal reach = (centre - ray.orig).magnitude() + extents.magnitude() + 1.0f;
    const NxReal length = std::min(maxDist, reach);
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(ToBt(ray.orig));
    to.setOrigin(ToBt(ray.orig + ray.dir * length));
    // Bullet's closest-hit callback keeps no triangle index, so this one notes it with each
    // accepted result. Results come in only when nearer than the last, hence the index left at the
    // end belongs to the closest hit; it is -1 when Bullet gives no sub-shape information.
    struct Closest : btCollisionWorld::ClosestRayResultCallback
    {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int triangle = -1;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
        {
            triangle = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    } result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::rayTestSingle(from, to, &actor->Body(), bt.get(), ToBt(actor->ShapeGlobalPose(*this)), result);
    if (!result.hasHit())
        return false;
    // The fraction runs over the shortened segment, so it is scaled by length and not by maxDist.
    const NxReal distance = result.m_closestHitFraction * length;
    if (distance > maxDist)
        return false;
    hit.shape = const_cast<ShapeCommon*>(this);
    hit.worldImpact = ToNx(result.m_hitPointWorld);
    btVector3 normal = result.m_hitNormalWorld;
    // A zero normal is left as it is, since normalizing it would divide by zero.
    if (normal.length2() > 0)
        normal.normalize();
    hit.worldNormal = ToNx(normal);
    hit.distance = distance;
    // Bullet finds hits on convex shapes by iteration. ExactRayHit needs a unit direction for its
    // result to be a distance; when it succeeds it overwrites impact point and normal in place,
    // and when it returns false Bullet's values stand.
    NxReal exact;
    const NxReal dirLength = ray.dir.magnitude();
    const NxVec3 direction = dirLength > 0 ? ray.dir * (1 / dirLength) : ray.dir;
    if (ExactRayHit(ray.orig, direction, exact, hit.worldImpact, hit.worldNormal))
        hit.distance = exact;
    hit.faceID = hit.internalFaceID = 0;
    hit.u = hit.v = 0;
    hit.materialIndex = material;
    hit.flags = 0xFFFFFFFF;
    // Called last, so that the defaults set above are already in place when it receives the hit.
    CompleteRayHit(result.triangle, hit);
    return true;
}

// The template's methods are defined in this source file, so each interface class used with it
// must be instantiated here; without its line, other source files would fail to link.
template class ShapeCommon<NxBoxShape>;
template class ShapeCommon<NxSphereShape>;
template class ShapeCommon<NxCapsuleShape>;
template class ShapeCommon<NxWheelShape>;
template class ShapeCommon<NxConvexShape>;
template class ShapeCommon<NxTriangleMeshShape>;

// --- Box --------------------------------------------------------------------------------

BoxShapeImpl::BoxShapeImpl(ActorImpl& owner, const NxBoxShapeDesc& desc) : m_HalfSizes(desc.dimensions)
{
    Init(owner, desc);
    RebuildBulletShape();
}

void BoxShapeImpl::RebuildBulletShape()
{
    auto box = std::make_unique<btBoxShape>(ToBt(m_HalfSizes));
    // The margin lies inside the box; a thin box gets a thinner one.
    const btScalar smallest = std::min(m_HalfSizes.x, std::min(m_HalfSizes.y, m_HalfSizes.z));
    // Half the smallest half size, capped at kBoxMargin and kept above zero: a smallest half size
    // of 1 gives 0.04, one of 0.02 gives 0.01, and a flat box with 0 gets 1e-6.
    box->setMargin(std::min(kBoxMargin, std::max(smallest * 0.5f, 1e-6f)));
    SetBulletShape(std::move(box));
}

void BoxShapeImpl::setDimensions(const NxVec3& halfSizes)
{
    // Zero is allowed here, unlike for the sphere's and capsule's radius, which the ray tests
    // divide by.
    if (!halfSizes.isFinite() || halfSizes.x < 0 || halfSizes.y < 0 || halfSizes.z < 0)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxBoxShape::setDimensions: the dimensions must be finite and not negative");
        return;
    }
    m_HalfSizes = halfSizes;
    RebuildBulletShape();
}

// Inertia of a solid box per unit of mass, about its own centre. The formula takes full edge
// lengths, hence the doubling: half sizes (1, 2, 3) give about (4.33, 3.33, 1.67).
NxVec3 BoxShapeImpl::UnitInertia() const
{
    const NxReal x = 2 * m_HalfSizes.x, y = 2 * m_HalfSizes.y, z = 2 * m_HalfSizes.z;
    return NxVec3((y * y + z * z) / 12, (x * x + z * z) / 12, (x * x + y * y) / 12);
}

// --- Sphere -----------------------------------------------------------------------------

SphereShapeImpl::SphereShapeImpl(ActorImpl& owner, const NxSphereShapeDesc& desc) : m_Radius(desc.radius)
{
    Init(owner, desc);
    RebuildBulletShape();
}

void SphereShapeImpl::RebuildBulletShape() { SetBulletShape(std::make_unique<btSphereShape>(m_Radius)); }

void SphereShapeImpl::setRadius(NxReal radius)
{
    if (!std::isfinite(radius) || !(radius > 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxSphereShape::setRadius: the radius must be finite and positive");
        return;
    }
    m_Radius = radius;
    RebuildBulletShape();
}

namespace
{
// The nearest t >= 0 at which origin + t direction (unit) lies on the sphere, when the origin
// is outside it.
bool RayMeetsSphere(const NxVec3& origin, const NxVec3& direction, const NxVec3& centre, NxReal radius, NxReal& t)
{
    const NxVec3 offset = origin - centre;
    // With a unit direction the quadratic reduces to t*t + 2*b*t + c = 0. From 5 units before the
    // centre of a sphere of radius 1, heading straight at it, b = -5 and c = 24, so the
    // discriminant is 1 and t = 4. A negative c means the origin is inside, a positive b that the
    // ray is leaving.
    const NxReal b = offset.dot(direction);
    const NxReal c = offset.magnitudeSquared() - radius * radius;
    if (c < 0)
        return false;
    const NxReal discriminant = b * b - c;
    if (discriminant < 0 || b > 0)
        return false;
    t = -b - std::sqrt(discriminant);
    return t >= 0;
}
}

bool SphereShapeImpl::ExactRayHit(const NxVec3& origin, const NxVec3& direction, NxReal& distance, NxVec3& point,
                                  NxVec3& normal) const
{
    const NxVec3 centre = actor->ShapeGlobalPose(*this).t;
    NxReal t;
    if (!RayMeetsSphere(origin, direction, centre, m_Radius, t))
        return false;
    distance = t;
    point = origin + direction * t;
    normal = (point - centre) * (1 / m_Radius);
    return true;
}

// Two fifths of the squared radius, per unit of mass: a radius of 2 gives 1.6 on each axis.
NxVec3 SphereShapeImpl::UnitInertia() const
{
    const NxReal i = 0.4f * m_Radius * m_Radius;
    return NxVec3(i, i, i);
}

// --- Capsule ----------------------------------------------------------------------------

CapsuleShapeImpl::CapsuleShapeImpl(ActorImpl& owner, const NxCapsuleShapeDesc& desc)
    : m_Radius(desc.radius), m_Height(desc.height), m_Flags(desc.flags)
{
    Init(owner, desc);
    RebuildBulletShape();
}

void CapsuleShapeImpl::RebuildBulletShape() { SetBulletShape(std::make_unique<btCapsuleShape>(m_Radius, m_Height)); }

void CapsuleShapeImpl::setRadius(NxReal radius)
{
    if (!std::isfinite(radius) || !(radius > 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxCapsuleShape::setRadius: the radius must be finite and positive");
        return;
    }
    m_Radius = radius;
    RebuildBulletShape();
}

void CapsuleShapeImpl::setHeight(NxReal height)
{
    if (!std::isfinite(height) || !(height > 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxCapsuleShape::setHeight: the height must be finite and positive");
        return;
    }
    m_Height = height;
    RebuildBulletShape();
}

// The capsule's axis is its local y, the cap centres at +-height/2: the ray meets either the
// side (an infinite cylinder, cut off at the caps) or one cap's sphere beyond its end.
bool CapsuleShapeImpl::ExactRayHit(const NxVec3& origin, const NxVec3& direction, NxReal& distance, NxVec3& point,
                                   NxVec3& normal) const
{
    const NxMat34 pose = actor->ShapeGlobalPose(*this);
    const NxMat34 inverse = pose.inverseRT();
    // The pose only rotates and moves, so a distance found in local space holds in world space
    // too. The direction is rotated but not moved.
    const NxVec3 o = inverse * origin;
    const NxVec3 d = inverse.M * direction;
    const NxReal half = m_Height * 0.5f, r = m_Radius;
    // From inside the capsule there is no hit from outside.
    const NxReal alongAxis = std::max(-half, std::min(half, o.y));
    if ((o - NxVec3(0, alongAxis, 0)).magnitudeSquared() < r * r)
        return false;
    NxReal best = -1;
    NxVec3 localNormal;
    const NxReal a = d.x * d.x + d.z * d.z;
    // A ray along the axis cannot enter through the side, and dividing by a near-zero a would blow
    // up; the caps handle it.
    if (a > 1e-12f)
    {
        const NxReal b = o.x * d.x + o.z * d.z;
        const NxReal c = o.x * o.x + o.z * o.z - r * r;
        const NxReal discriminant = b * b - a * c;
        if (discriminant >= 0)
        {
            const NxReal t = (-b - std::sqrt(discriminant)) / a;
            const NxReal y = o.y + t * d.y;
            // With radius 1 and height 4, a ray from (5, 0, 0) towards -x meets the side at t = 4.
            // From (5, 2.5, 0) the cylinder is met at y = 2.5, past the end at 2, so the upper cap
            // decides and gives t of about 4.13.
            if (t >= 0 && y >= -half && y <= half)
            {
                best = t;
                localNormal = NxVec3(o.x + t * d.x, 0, o.z + t * d.z) * (1 / r);
            }
        }
    }
    for (NxReal end : {-half, half})
    {
        const NxVec3 centre(0, end, 0);
        NxReal t;
        if (!RayMeetsSphere(o, d, centre, r, t) || (best >= 0 && t >= best))
            continue;
        const NxVec3 p = o + d * t;
        // Only the half of the sphere beyond the end belongs to the capsule's surface.
        if (end < 0 ? p.y > end : p.y < end)
            continue;
        best = t;
        localNormal = (p - centre) * (1 / r);
    }
    if (best < 0)
        return false;
    distance = best;
    point = origin + direction * best;
    normal = pose.M * localNormal;
    return true;
}

NxReal CapsuleShapeImpl::Volume() const
{
    const NxReal r = m_Radius, h = m_Height;
    return float(M_PI) * r * r * h + 4.0f / 3.0f * float(M_PI) * r * r * r;
}

// Per unit of mass, at uniform density. A half sphere's centre of mass lies 3r/8 beyond its flat
// face, which the parallel axis theorem turns into the h * h / 4 and 3 * h * r / 8 terms. For r =
// 1 and h = 2 the fractions are 0.6 and 0.4, giving 0.46 along the axis and 1.21 across it.
NxVec3 CapsuleShapeImpl::UnitInertia() const
{
    // A cylinder of height h and two half spheres whose centres lie h/2 from the middle,
    // as mass fractions of the whole.
    const NxReal r = m_Radius, h = m_Height;
    const NxReal cylinder = float(M_PI) * r * r * h, spheres = 4.0f / 3.0f * float(M_PI) * r * r * r;
    const NxReal total = cylinder + spheres;
    const NxReal mc = cylinder / total, ms = spheres / total;
    const NxReal axial = mc * r * r / 2 + ms * 0.4f * r * r;
    const NxReal across = mc * (r * r / 4 + h * h / 12) + ms * (0.4f * r * r + h * h / 4 + 3.0f * h * r / 8);
    return NxVec3(across, axial, across);
}

ShapeData* CreateShape(ActorImpl& actor, const NxShapeDesc& desc)
{
    // The casts are unchecked, so desc.type must match the descriptor's real class. An unsupported
    // type is reported and yields null, which the caller has to handle.
    switch (desc.type)
    {
        case NX_SHAPE_BOX: return new BoxShapeImpl(actor, static_cast<const NxBoxShapeDesc&>(desc));
        case NX_SHAPE_SPHERE: return new SphereShapeImpl(actor, static_cast<const NxSphereShapeDesc&>(desc));
        case NX_SHAPE_CAPSULE: return new CapsuleShapeImpl(actor, static_cast<const NxCapsuleShapeDesc&>(desc));
        case NX_SHAPE_WHEEL: return CreateWheelShape(actor, static_cast<const NxWheelShapeDesc&>(desc));
        case NX_SHAPE_CONVEX: return CreateConvexShape(actor, static_cast<const NxConvexShapeDesc&>(desc));
        case NX_SHAPE_MESH: return CreateTriangleMeshShape(actor, static_cast<const NxTriangleMeshShapeDesc&>(desc));
        default: NX_REPORT(NXE_INVALID_PARAMETER, "createShape: this shape type is not supported"); return nullptr;
    }
}
}
