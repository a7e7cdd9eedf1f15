// The geometric queries of the main scene: rays, sphere and capsule overlaps and capsule
// casts, with their kit hits turned into RaycastHit records.
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/Ray.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
// NaN and both infinities fail the test, so one bad component is enough to reject the whole
// vector.
bool IsFiniteVector(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Queries take what scripts hand them: a point or direction that is not finite, a radius that
// is not a finite number of zero or more, or a distance that is NaN is refused with an error
// naming the query, which then finds nothing. An infinite distance reaches as far as any.
bool QueryInputsValid(const char* query, std::initializer_list<Vector3f> vectors, float radius = 0.0f,
                      float distance = 0.0f)
{
    // Holds the first kind of fault found. The later checks run only while it is still null, so a
    // call with a bad point and a negative radius reports the point.
    const char* fault = nullptr;
    for (const Vector3f& v : vectors)
        if (!IsFiniteVector(v))
            fault = "a point or direction that is not finite";
    if (fault == nullptr && !(std::isfinite(radius) && radius >= 0.0f))
        fault = "a radius that is negative or not finite";
    // Only NaN stops here. Positive infinity passes on purpose and is turned into a finite reach
    // by RayDistance or CastDistance. Queries without a radius or distance rely on the default 0,
    // which passes both checks.
    if (fault == nullptr && std::isnan(distance))
        fault = "a distance that is not a number";
    if (fault == nullptr)
        return true;
    ErrorString(Format("Physics.%s was given %s; the query is refused and finds nothing.", query, fault));
    return false;
}

// Only positive infinity is replaced; a finite distance such as 25 goes through unchanged.
float RayDistance(float distance) { return std::isinf(distance) && distance > 0 ? NX_MAX_REAL : distance; }

// The result must be finite because the casts multiply the direction by it: infinity times a zero
// component would give NaN in the motion vector. The hit distance is scaled back with the same
// number.
float CastDistance(float distance)
{
    return std::isinf(distance) && distance > 0 ? PhysicsManager::kInfiniteCastDistance : distance;
}

// The direction is copied without being normalised, so the unit length asked of the callers must
// already hold here.
NxRay ToNxRay(const Ray& ray)
{
    NxRay kitRay;
    kitRay.orig = ToNx(ray.origin);
    kitRay.dir = ToNx(ray.direction);
    return kitRay;
}

// Needs a kit record that was really filled by a hit, as the shape pointer is followed at once.
// The cast relies on the shape's userData holding its Collider.
void FromKitHit(const NxRaycastHit& kit, RaycastHit& hit)
{
    hit.collider = static_cast<Collider*>(kit.shape->userData);
    hit.point = ToVector3(kit.worldImpact);
    hit.normal = ToVector3(kit.worldNormal);
    hit.faceID = kit.faceID;
    hit.distance = kit.distance;
    hit.barycentricU = kit.u;
    hit.barycentricV = kit.v;
}

// The kit gives the hit as a fraction t of the motion, so distance must be the same reach that
// scaled the sweep: t = 0.25 over a reach of 8 gives 2. No barycentric values are taken from a
// sweep, and the zeros overwrite whatever a reused record held.
void FromSweepHit(const NxSweepQueryHit& kit, float distance, RaycastHit& hit)
{
    hit.collider = static_cast<Collider*>(kit.hitShape->userData);
    hit.point = ToVector3(kit.point);
    hit.normal = ToVector3(kit.normal);
    hit.faceID = kit.faceID;
    hit.distance = kit.t * distance;
    hit.barycentricU = hit.barycentricV = 0;
}

// Appends one converted record per reported hit. It keeps a reference to the caller's vector,
// which must outlive the query.
class RaycastCollector : public NxUserRaycastReport
{
public:
    explicit RaycastCollector(std::vector<RaycastHit>& out) : m_Out(out) {}
    bool onHit(const NxRaycastHit& kit) override
    {
        m_Out.emplace_back();
        FromKitHit(kit, m_Out.back());
        // True asks the kit to go on to the next hit; false would end the query early.
        return true;
    }

private:
    std::vector<RaycastHit>& m_Out;
};

// The kit hands bounds-based candidates; each is tested exactly against the probe spheres.
class CollideShapesReport : public NxUserEntityReport<NxShape*>
{
public:
    // The spheres are borrowed, not copied, and must live until the query returns. A null out
    // selects the yes-or-no mode, in which only found is set.
    CollideShapesReport(const NxSphere* spheres, size_t count, std::vector<Collider*>* out)
        : m_Spheres(spheres), m_Count(count), m_Out(out)
    {
    }
    bool onEvent(NxU32 count, NxShape** shapes) override
    {
        // Room for the whole batch, an upper bound since some candidates may fail the exact test.
        if (m_Out != nullptr)
            m_Out->reserve(m_Out->size() + count);
        for (NxU32 i = 0; i < count; ++i)
        {
            // The inner loop stops at the first sphere touched, so a shape that touches several
            // spheres is still added once for this candidate.
            bool touches = false;
            for (size_t s = 0; s < m_Count && !touches; ++s)
                touches = shapes[i]->checkOverlapSphere(m_Spheres[s]);
            if (!touches)
                continue;
            found = true;
            // Without a list one touching shape settles the answer, and false tells the kit to
            // stop.
            if (m_Out == nullptr)
                return false;
            m_Out->push_back(static_cast<Collider*>(shapes[i]->userData));
        }
        return true;
    }
    // Never set back to false, so it holds over several batches; a report object serves one query.
    bool found = false;

private:
    const NxSphere* m_Spheres;
    size_t m_Count;
    std::vector<Collider*>* m_Out;
};

// One list shared by all calls. Clearing it keeps its capacity, so repeated queries can reuse the
// memory.
std::vector<RaycastHit>& RaycastAllResults()
{
    static std::vector<RaycastHit> results;
    return results;
}

// Kept apart from the ray list, so a RaycastAll does not disturb capsule results still being read.
std::vector<RaycastHit>& CapsuleCastAllResults()
{
    static std::vector<RaycastHit> results;
    return results;
}
}

bool PhysicsManager::RaycastAny(const Ray& ray, float distance, int layerMask)
{
    if (!QueryInputsValid("Raycast", {ray.origin, ray.direction}, 0.0f, distance))
        return false;
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    // The signed mask is reinterpreted as bits: -1 becomes 0xFFFFFFFF, with every layer's bit set.
    return scene->raycastAnyShape(ToNxRay(ray), NX_ALL_SHAPES, NxU32(layerMask), RayDistance(distance));
}

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask)
{
    if (!QueryInputsValid("Raycast", {ray.origin, ray.direction}, 0.0f, distance))
        return false;
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    NxRaycastHit kit;
    if (scene->raycastClosestShape(ToNxRay(ray), NX_ALL_SHAPES, kit, NxU32(layerMask), RayDistance(distance),
                                   0xFFFFFFFF) == nullptr)
        return false;
    // Reached only after a non-null answer, since the conversion follows the shape pointer in the
    // kit record.
    FromKitHit(kit, hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask)
{
    // Emptied before the inputs are checked, so a refused query or a missing scene yields an empty
    // list and not the previous call's hits.
    std::vector<RaycastHit>& results = RaycastAllResults();
    results.clear();
    if (!QueryInputsValid("RaycastAll", {ray.origin, ray.direction}, 0.0f, distance))
        return results;
    if (NxScene* scene = GetPhysicsScene())
    {
        RaycastCollector collector(results);
        scene->raycastAllShapes(ToNxRay(ray), collector, NX_ALL_SHAPES, NxU32(layerMask), RayDistance(distance),
                                0xFFFFFFFF);
    }
    return results;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, int layerMask)
{
    // Cleared first for the same reason as in RaycastAll: each early return hands back this
    // member.
    m_OverlapResults.clear();
    if (!QueryInputsValid("OverlapSphere", {center}, radius))
        return m_OverlapResults;
    if (NxScene* scene = GetPhysicsScene())
    {
        NxSphere sphere;
        sphere.center = ToNx(center);
        sphere.radius = radius;
        // The probe is the query sphere itself. With no result buffer passed, the shapes arrive
        // through the report, so the list has no fixed limit here.
        CollideShapesReport report(&sphere, 1, &m_OverlapResults);
        scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 0, nullptr, &report, NxU32(layerMask));
    }
    return m_OverlapResults;
}

bool PhysicsManager::CheckSphere(const Vector3f& center, float radius, int layerMask)
{
    if (!QueryInputsValid("CheckSphere", {center}, radius))
        return false;
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    NxSphere sphere;
    sphere.center = ToNx(center);
    sphere.radius = radius;
    // No list is given, so the first touching shape ends the query.
    CollideShapesReport report(&sphere, 1, nullptr);
    scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 0, nullptr, &report, NxU32(layerMask));
    return report.found;
}

bool PhysicsManager::CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, int layerMask)
{
    if (!QueryInputsValid("CheckCapsule", {start, end}, radius))
        return false;
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    // The kit tests shapes against spheres only: the capsule is covered by spheres of its
    // radius a quarter radius apart (their union misses at most 0.8% of the radius at the seams).
    const Vector3f axis = end - start;
    // Finite end points can still lie so far apart that the length overflows to infinity, which
    // the input check above cannot see.
    const float length = Magnitude(axis);
    if (!std::isfinite(length))
    {
        ErrorString("Physics.CheckCapsule was given a capsule longer than any float; the query is refused and finds "
                    "nothing.");
        return false;
    }
    // The count is clamped as a float: the quotient may be infinite for a tiny radius.
    const float count = radius > 0 ? std::ceil(length / (radius * 0.25f)) : 0.0f;
    // The comparison comes before the conversion because casting an out-of-range float to int is
    // undefined. Length 2 with radius 0.5 gives 2 / 0.125 = 16 steps, hence 17 spheres; the cap
    // bounds the work at 1025.
    const int steps = count < 1024.0f ? int(count) : 1024;
    std::vector<NxSphere> spheres(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i)
    {
        // Zero steps, as when both ends coincide, would divide 0 by 0, so the start is used
        // directly. Otherwise the last factor is exactly 1 and puts a sphere on the far end.
        spheres[size_t(i)].center = ToNx(steps == 0 ? start : start + axis * (float(i) / float(steps)));
        spheres[size_t(i)].radius = radius;
    }
    // This sphere only gathers candidates and must enclose all the probe spheres: length 2 and
    // radius 0.5 give 1.5 around the midpoint. Shapes that touch it but no probe sphere are
    // dropped by the report.
    NxSphere bounding;
    bounding.center = ToNx((start + end) * 0.5f);
    bounding.radius = length * 0.5f + radius;
    CollideShapesReport report(spheres.data(), spheres.size(), nullptr);
    scene->overlapSphereShapes(bounding, NX_ALL_SHAPES, 0, nullptr, &report, NxU32(layerMask));
    return report.found;
}

bool PhysicsManager::CapsuleCast(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& direction,
                                 float distance, RaycastHit& hit, int layerMask)
{
    if (!QueryInputsValid("CapsuleCast", {p0, p1, direction}, radius, distance))
        return false;
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    // One reach serves both the motion vector and the conversion of t back to a distance; using
    // different values would falsify hit.distance.
    const float reach = CastDistance(distance);
    NxCapsule capsule;
    capsule.p0 = ToNx(p0);
    capsule.p1 = ToNx(p1);
    capsule.radius = radius;
    NxSweepQueryHit kit;
    // Room for a single hit is passed and a count of zero means nothing was met, in which case hit
    // stays untouched.
    if (scene->linearCapsuleSweep(capsule, ToNx(direction * reach), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &kit,
                                  nullptr, NxU32(layerMask)) == 0)
        return false;
    FromSweepHit(kit, reach, hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& p0, const Vector3f& p1, float radius,
                                                              const Vector3f& direction, float distance, int layerMask)
{
    std::vector<RaycastHit>& results = CapsuleCastAllResults();
    results.clear();
    if (!QueryInputsValid("CapsuleCastAll", {p0, p1, direction}, radius, distance))
        return results;
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return results;
    const float reach = CastDistance(distance);
    NxCapsule capsule;
    capsule.p0 = ToNx(p0);
    capsule.p1 = ToNx(p1);
    capsule.radius = radius;
    // A fixed buffer on the stack: hits beyond kMaxCapsuleCastHits are not returned.
    // NX_SF_ALL_HITS asks for every shape along the way instead of the nearest one.
    NxSweepQueryHit kit[kMaxCapsuleCastHits];
    const NxU32 count =
        scene->linearCapsuleSweep(capsule, ToNx(direction * reach), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                                  nullptr, kMaxCapsuleCastHits, kit, nullptr, NxU32(layerMask));
    // Sized to the hits actually written, in the kit's order; nothing sorts them by distance.
    results.resize(count);
    for (NxU32 i = 0; i < count; ++i)
        FromSweepHit(kit[i], reach, results[i]);
    return results;
}
