/*
 * Answers ray, sphere and capsule sweep queries for a scene and tests pairs of shapes for overlap.
 * The three raycasts share RayTest, which bounds the ray, refreshes the broadphase trees and lets
 * a RayVisitor collect hits that each raycast then passes on in its own way. Sweeps do the same
 * with a CapsuleSweepCollector, while overlapSphereShapes walks the scene's actors without asking
 * Bullet. In rays and sweeps the actor kind is filtered per broadphase proxy, and group and flags
 * once the exact shape is known. Overlap tests end in ConvexOverlap, directly or triangle by
 * triangle through ConcaveOverlap.
 */
#include "Kits/Physics/NxBulletShapes.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace nxbullet
{
namespace
{
bool TypeWanted(const ActorImpl& actor, NxU32 types)
{
    return actor.isDynamic() ? (types & NX_DYNAMIC_SHAPES) != 0 : (types & NX_STATIC_SHAPES) != 0;
}

bool GroupWanted(const ShapeData& shape, NxU32 groups) { return (groups & (1u << shape.group)) != 0; }

// The shape a query result names: the child of a compound, or the object's own shape.
ShapeData* ResultShape(const btCollisionObject* object, int childIndex)
{
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound())
    {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        // The callbacks below pass -1 when Bullet gives no local shape info. No child can be named
        // then, and null makes them drop the hit.
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        shape = compound->getChildShape(childIndex);
    }
    return ShapeOf(shape);
}

struct RayVisitor : btCollisionWorld::RayResultCallback
{
    NxU32 types;
    NxU32 groups = 0xFFFFFFFF;
    // Keeps only the nearest hit and shortens the ray to it, so farther shapes are skipped.
    bool closest = false;
    btVector3 from, to;
    NxReal length;
    // Every hit, or with closest only the nearest (no list to grow for each ray).
    std::vector<std::pair<ShapeData*, NxRaycastHit>> hits;
    ShapeData* nearestShape = nullptr;
    NxRaycastHit nearest;

    // Bullet asks this before testing an object's shape. Only the actor kind is decided here: the
    // children of one compound may lie in different groups, so groups wait until addSingleResult
    // knows the child.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ActorImpl* actor = static_cast<const ActorImpl*>(object->getUserPointer());
        return actor != nullptr && TypeWanted(*actor, types);
    }

    // The returned fraction is where Bullet cuts the ray for what it tests next. Rejected shapes
    // return the old value, so a shape in an unwanted group does not hide the ones behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        ShapeData* shape = ResultShape(result.m_collisionObject, child);
        if (shape == nullptr || !GroupWanted(*shape, groups) || (shape->flags & NX_SF_DISABLE_RAYCASTING))
            return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : result.m_collisionObject->getWorldTransform().getBasis() *
                                                    result.m_hitNormalLocal;
        if (normal.length2() > 0)
            normal.normalize();
        NxRaycastHit hit;
        hit.shape = shape->self;
        hit.worldImpact = ToNx(from.lerp(to, result.m_hitFraction));
        hit.worldNormal = ToNx(normal);
        hit.distance = result.m_hitFraction * length;
        // Dividing by length gives back the direction the ray was cast in. length is above zero
        // because RayTest refuses a maxDist that is not positive and its own reach is at least 1.
        shape->ExactRayHit(ToNx(from), ToNx((to - from) / length), hit.distance, hit.worldImpact, hit.worldNormal);
        hit.materialIndex = shape->material;
        hit.flags = 0xFFFFFFFF;
        // Inside a compound the index names the child, not a triangle.
        const btCollisionShape* bodyShape = result.m_collisionObject->getCollisionShape();
        shape->CompleteRayHit(bodyShape != nullptr && bodyShape->isCompound() ? -1 : child, hit);
        if (closest)
        {
            nearestShape = shape;
            nearest = hit;
            // With a ray 50 long, a hit at fraction 0.2 lies at distance 10, and from then on
            // Bullet reports only hits below 0.2. The last one stored is therefore the nearest.
            m_closestHitFraction = result.m_hitFraction;
            return m_closestHitFraction;
        }
        hits.emplace_back(shape, hit);
        // Every hit: the whole ray stays open.
        return m_closestHitFraction;
    }
};

// GJK finds the gap between two convex shapes and EPA the depth when they interpenetrate, which
// comes out as a negative distance. Shapes that just touch, at distance 0, count as overlapping.
// The distance means nothing without a result.
bool ConvexOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector detector(&a, &b, &simplex, &depth);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    return output.m_hasResult && output.m_distance <= 0;
}

// A concave shape meets a convex one where one of its triangles does.
bool ConcaveOverlap(const btCollisionShape& concave, const btTransform& ta, const btConvexShape& b, const btTransform& tb)
{
    if (!concave.isConcave())
        return false;
    struct Visitor : btTriangleCallback
    {
        const btConvexShape* other;
        // Places the convex shape in the concave shape's frame, where the triangles are given, so
        // each triangle can be tested with an identity transform.
        btTransform toLocal;
        bool found = false;
        void processTriangle(btVector3* corners, int, int) override
        {
            if (found)
                return;
            btTriangleShape triangle(corners[0], corners[1], corners[2]);
            // A triangle shape starts with Bullet's default collision margin, which would make a
            // convex shape count as touching while still that far away.
            triangle.setMargin(0);
            btTransform identity;
            identity.setIdentity();
            found = ConvexOverlap(triangle, identity, *other, toLocal);
        }
    } visitor;
    visitor.other = &b;
    visitor.toLocal = ta.inverse() * tb;
    btVector3 min, max;
    b.getAabb(visitor.toLocal, min, max);
    static_cast<const btConcaveShape&>(concave).processAllTriangles(&visitor, min, max);
    return visitor.found;
}
}

// ReportTriggers uses this to confirm its candidates. Convex() giving null for one side selects
// the triangle test, and ConcaveOverlap wants the concave shape first, so the arguments change
// places when that is b.
bool ShapesOverlap(const ShapeData& a, const ShapeData& b)
{
    const btTransform ta = ToBt(a.actor->ShapeGlobalPose(a)), tb = ToBt(b.actor->ShapeGlobalPose(b));
    const btConvexShape* ca = a.Convex();
    const btConvexShape* cb = b.Convex();
    if (ca != nullptr && cb != nullptr)
        return ConvexOverlap(*ca, ta, *cb, tb);
    if (cb != nullptr)
        return ConcaveOverlap(*a.bt, ta, *cb, tb);
    if (ca != nullptr)
        return ConcaveOverlap(*b.bt, tb, *ca, ta);
    // Two triangle meshes are both static: they never meet.
    return false;
}

template<class Base>
bool ShapeCommon<Base>::checkOverlapSphere(const NxSphere& sphere) const
{
    btSphereShape probe(std::max(sphere.radius, 1e-6f));
    btTransform at;
    at.setIdentity();
    at.setOrigin(ToBt(sphere.center));
    const btConvexShape* convex = Convex();
    if (convex == nullptr)
        return ConcaveOverlap(*bt, ToBt(actor->ShapeGlobalPose(*this)), probe, at);
    return ConvexOverlap(*convex, ToBt(actor->ShapeGlobalPose(*this)), probe, at);
}

// The template's body is in this source file, so other files can link only to the versions
// instantiated here. A new shape base needs its own line.
template bool ShapeCommon<NxBoxShape>::checkOverlapSphere(const NxSphere&) const;
template bool ShapeCommon<NxSphereShape>::checkOverlapSphere(const NxSphere&) const;
template bool ShapeCommon<NxCapsuleShape>::checkOverlapSphere(const NxSphere&) const;
template bool ShapeCommon<NxWheelShape>::checkOverlapSphere(const NxSphere&) const;
template bool ShapeCommon<NxConvexShape>::checkOverlapSphere(const NxSphere&) const;
template bool ShapeCommon<NxTriangleMeshShape>::checkOverlapSphere(const NxSphere&) const;

// Shared body of the three raycasts. With closestOnly, visit is called at most once and its result
// is ignored; otherwise it gets the hits in the order Bullet found them, not sorted by distance,
// until it returns false.
template<class Visit>
void SceneImpl::RayTest(const NxRay& ray, NxShapesType shapes, NxU32 groups, NxReal maxDist, const char* operation,
                        bool closestOnly, Visit visit)
{
    if (!(maxDist > 0))
    {
        const std::string message = std::string("Scene::") + operation + ": The maximum distance must be greater than zero!";
        NX_REPORT(NXE_INVALID_PARAMETER, message.c_str());
        return;
    }
    // No hit lies beyond the world's bounds: the far end stays finite.
    btVector3 min, max;
    m_Broadphase->getBroadphaseAabb(min, max);
    const btVector3 origin = ToBt(ray.orig);
    const btScalar reach = std::max((origin - min).length(), (origin - max).length()) + 1;
    RayVisitor visitor;
    visitor.types = NxU32(shapes);
    visitor.groups = groups;
    visitor.closest = closestOnly;
    visitor.length = std::min(maxDist, NxReal(reach));
    visitor.from = origin;
    // Hit distances are true lengths only when ray.dir has unit length. With a direction of length
    // 2, fraction times length would give 5 for a hit 10 units away.
    visitor.to = origin + ToBt(ray.dir) * visitor.length;
    RefreshQueryTrees();
    m_World->rayTest(visitor.from, visitor.to, visitor);
    auto wanted = [&](const ShapeData& shape, const NxRaycastHit& hit) {
        return GroupWanted(shape, groups) && !(shape.flags & NX_SF_DISABLE_RAYCASTING) && hit.distance <= maxDist;
    };
    if (closestOnly)
    {
        if (visitor.nearestShape != nullptr && wanted(*visitor.nearestShape, visitor.nearest))
            visit(*visitor.nearestShape, visitor.nearest);
        return;
    }
    for (auto& [shape, hit] : visitor.hits)
        if (wanted(*shape, hit) && !visit(*shape, hit))
            return;
}

void SceneImpl::RefreshQueryTrees()
{
    const int proxies = m_Broadphase->m_gid;
    const int grown = proxies - m_ProxiesAtTreeRebuild;
    const int leaves = m_Broadphase->m_sets[0].m_leaves + m_Broadphase->m_sets[1].m_leaves;
    // m_gid grows with each proxy created and does not shrink when one goes, so grown counts
    // additions. They must reach an eighth of the leaves: with 400 leaves, 49 give 392 and return,
    // 50 give 400 and rebuild.
    if (grown <= 0 || grown * 8 < leaves)
        return;
    // Top-down splits down to small groups: about a tenth of a millisecond for 500 shapes (Bullet's
    // own optimize() pairs the last 128 bottom-up, which costs milliseconds).
    const int kBottomUpGroup = 8;
    for (btDbvt& tree : m_Broadphase->m_sets)
        if (tree.m_root != nullptr)
            tree.optimizeTopDown(kBottomUpGroup);
    m_ProxiesAtTreeRebuild = proxies;
}

bool SceneImpl::raycastAnyShape(const NxRay& ray, NxShapesType shapes, NxU32 groups, NxReal maxDist)
{
    bool found = false;
    RayTest(ray, shapes, groups, maxDist, "raycastAnyShape", true, [&](ShapeData&, const NxRaycastHit&) {
        found = true;
        return false;
    });
    return found;
}

NxShape* SceneImpl::raycastClosestShape(const NxRay& ray, NxShapesType shapes, NxRaycastHit& hit, NxU32 groups,
                                        NxReal maxDist, NxU32)
{
    NxShape* closest = nullptr;
    RayTest(ray, shapes, groups, maxDist, "raycastClosestShape", true, [&](ShapeData& shape, const NxRaycastHit& found) {
        // closest is tested first because hit.distance holds only the caller's old value until a
        // hit has been copied in. A miss leaves hit untouched and returns null.
        if (closest == nullptr || found.distance < hit.distance)
        {
            hit = found;
            closest = shape.self;
        }
        return true;
    });
    return closest;
}

// The count includes the hit on which the report asked to stop: if onHit returns false at the
// second of five hits, the result is 2.
NxU32 SceneImpl::raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType shapes, NxU32 groups,
                                  NxReal maxDist, NxU32)
{
    NxU32 count = 0;
    RayTest(ray, shapes, groups, maxDist, "raycastAllShapes", false, [&](ShapeData&, const NxRaycastHit& hit) {
        ++count;
        return report.onHit(hit);
    });
    return count;
}

// Compares boxes, not surfaces: the sphere's bounding box against each shape's world bounds. With
// radius 1 at the origin, bounds starting at (0.9, 0.9, 0.9) are found although that corner is
// about 1.56 away.
NxU32 SceneImpl::overlapSphereShapes(const NxSphere& sphere, NxShapesType shapes, NxU32 maxShapes, NxShape** buffer,
                                     NxUserEntityReport<NxShape*>* callback, NxU32 activeGroups)
{
    const NxVec3 reach(sphere.radius, sphere.radius, sphere.radius);
    const NxVec3 low = sphere.center - reach, high = sphere.center + reach;
    std::vector<NxShape*> found;
    for (ActorImpl* actor : m_Actors)
    {
        if (!TypeWanted(*actor, NxU32(shapes)))
            continue;
        for (ShapeData* shape : actor->ShapeDatas())
        {
            if (!GroupWanted(*shape, activeGroups))
                continue;
            NxBounds3 bounds;
            shape->self->getWorldBounds(bounds);
            if (bounds.min.x <= high.x && bounds.max.x >= low.x && bounds.min.y <= high.y && bounds.max.y >= low.y &&
                bounds.min.z <= high.z && bounds.max.z >= low.z)
                found.push_back(shape->self);
        }
    }
    // The buffer gets at most maxShapes entries, while the callback and the return value cover
    // everything found: with 5 found and room for 3, 3 are written and 5 is returned.
    for (NxU32 i = 0; i < found.size() && i < maxShapes && buffer != nullptr; ++i)
        buffer[i] = found[i];
    if (callback != nullptr && !found.empty())
        callback->onEvent(NxU32(found.size()), found.data());
    return NxU32(found.size());
}

namespace
{
// Sweep counterpart of RayVisitor. It returns m_closestHitFraction unchanged, so the sweep is not
// cut short and hits at any fraction are kept; linearCapsuleSweep picks the nearest afterwards
// unless all are wanted.
struct CapsuleSweepCollector : btCollisionWorld::ConvexResultCallback
{
    NxU32 flags;
    NxU32 groups;
    std::vector<NxSweepQueryHit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ActorImpl* actor = static_cast<const ActorImpl*>(object->getUserPointer());
        if (actor == nullptr)
            return false;
        return actor->isDynamic() ? (flags & NX_SF_DYNAMICS) != 0 : (flags & NX_SF_STATICS) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        ShapeData* shape = ResultShape(result.m_hitCollisionObject, child);
        if (shape == nullptr || shape->IsTrigger() || !GroupWanted(*shape, groups))
            return m_closestHitFraction;
        NxSweepQueryHit hit;
        hit.t = result.m_hitFraction;
        hit.hitShape = shape->self;
        // Bullet gives this point in world space despite its name, so it is not transformed.
        hit.point = ToNx(result.m_hitPointLocal);
        hit.normal = ToNx(normalInWorldSpace ? result.m_hitNormalLocal
                                             : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                   result.m_hitNormalLocal);
        hits.push_back(hit);
        return m_closestHitFraction;
    }
};
}

NxU32 SceneImpl::linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, NxU32 flags, void* userData,
                                    NxU32 maxHits, NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* callback,
                                    NxU32 activeGroups)
{
    // Bullet's capsule lies along Y: turn Y onto the segment.
    const btVector3 p0 = ToBt(capsule.p0), p1 = ToBt(capsule.p1);
    btVector3 axis = p1 - p0;
    const btScalar height = axis.length();
    btQuaternion turn = btQuaternion::getIdentity();
    if (height > 1e-6f)
    {
        axis /= height;
        btVector3 up(0, 1, 0);
        turn = shortestArcQuatNormalize2(up, axis);
    }
    // Bullet measures a capsule's height between the centres of its end spheres and puts its
    // origin halfway. From (0, 0, 0) to (0, 2, 0) with radius 0.5 the height is 2, the centre (0,
    // 1, 0) and the full length 3.
    btCapsuleShape shape(std::max(capsule.radius, 1e-6f), std::max(height, btScalar(1e-6f)));
    const btTransform from(turn, (p0 + p1) * 0.5f);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(motion));
    CapsuleSweepCollector collector;
    collector.flags = flags;
    collector.groups = activeGroups;
    RefreshQueryTrees();
    m_World->convexSweepTest(&shape, from, to, collector);
    std::vector<NxSweepQueryHit>& found = collector.hits;
    if (!(flags & NX_SF_ALL_HITS) && found.size() > 1)
    {
        auto nearest = std::min_element(found.begin(), found.end(),
                                        [](const NxSweepQueryHit& a, const NxSweepQueryHit& b) { return a.t < b.t; });
        found = {*nearest};
    }
    NxU32 written = 0;
    // Hits that do not fit the array get userData too, since the callback receives the full list.
    // The return value counts just those written.
    for (NxSweepQueryHit& hit : found)
    {
        hit.userData = userData;
        if (written < maxHits && hits != nullptr)
            hits[written++] = hit;
    }
    if (callback != nullptr && !found.empty())
        callback->onEvent(NxU32(found.size()), found.data());
    return written;
}
}
