#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/StlAllocator.h"

#include <cmath>
#include <vector>

// Classification of a scale, and of a whole chain of them (the world kind).
enum TransformScaleKind
{
    kNoScale = 1,
    kUniformScale = 2,
    kNonUniformScale = 4,
    // With kNonUniformScale on a local kind: some component is zero or negative. On a
    // world kind: the world matrix mirrors.
    kNegativeScale = 8
};

// The int data of "OnTransformChanged".
enum TransformChangedMask
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentChanged = 32,
    // A scale change moves and turns the children too.
    kScaleChangedMask = kPositionChanged | kRotationChanged | kScaleChanged
};

// Flags of Transform::SetParent.
enum SetParentOption
{
    kKeepWorldPose = 1
};

// Places a game object: local rotation, position and scale relative to the father, the
// father and the ordered children. Each transform caches its world matrix, rotation and
// kind, filled from the father's cache; the world queries build on the father's cache, so
// a warm query costs about one product whatever the depth. A change makes the caches of
// the transform's whole subtree stale. Every change tells the game object and then every
// descendant, depth first, through "OnTransformChanged". Main thread only.
class Transform : public Component
{
    REGISTER_DERIVED_CLASS(Transform, Component)
    DECLARE_OBJECT_SERIALIZE(Transform)
public:
    typedef std::vector<LazyPPtr<Transform>, StlAllocator<LazyPPtr<Transform>>> TransformComList;
    typedef TransformComList::iterator iterator;

    Transform(BaseAllocator* allocator, ObjectCreationMode mode);

    // Invalidates the cache and, unless the mode has kDidLoadFromDisk, notifies with 11.
    // After loading, a stored hierarchy that loops or lists children that are not its
    // own is repaired (and logged) first.
    void Awake(int awakeMode) override;
    // Identity rotation, zero position, unit scale.
    void Reset() override;
    // kSupportsTransformChanged when some component of the game object handles
    // "OnTransformChanged".
    int GetSupportedMessages() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Local values -----------------------------------------------------------------
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    // Degrees.
    Vector3f GetLocalEulerAngles() const;

    void SetLocalPosition(const Vector3f& position);
    // Stored normalised; a rotation of (almost) zero length becomes the identity.
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationWithoutNormalize(const Quaternionf& rotation);
    // Degrees.
    void SetLocalEulerAngles(const Vector3f& eulerAngles);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Turns by angle (radians) about an axis of the father's space; a (near) zero axis does nothing.
    void RotateAroundLocal(const Vector3f& localAxis, float angle);
    // Turns by angle (radians) about a world-space axis through the transform's origin.
    void RotateAround(const Vector3f& worldAxis, float angle);

    // --- World queries (from the father's cache, allocate nothing) -----------------------
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    // Scale and shear in the transform's own axes.
    Matrix3x3f GetWorldScale() const;
    // The diagonal of GetWorldScale: exact only without shear.
    Vector3f GetLossyScale() const;

    // The cached world matrix.
    Matrix4x4f GetLocalToWorldMatrix() const;
    // Not cached.
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;

    // The world matrix, from the cache when valid; returns the world kind.
    int CalculateTransformMatrix(Matrix4x4f& matrix) const;
    // Without the cache. With a non-uniform scale in the chain the matrix is the unscaled
    // one and the scale 1, else the scale is the product of the chain's x scales.
    int CalculateTransformMatrixAndUniformScale(Matrix4x4f& matrix, float& uniformScale) const;
    int CalculateTransformMatrixNoScale(Matrix4x4f& matrix) const;
    // The scale (and shear) left after the unscaled world matrix, when the world kind is
    // non-uniform (resp. scaled at all); else identity. Returns the world kind.
    int GetScaleMatrixIfNonUniform(Matrix4x4f& matrix) const;
    int GetScaleMatrixIfScaled(Matrix4x4f& matrix) const;

    int GetScaleKind() const { return m_ScaleKind; }
    void RecalculateScaleKind() { m_ScaleKind = ScaleKindOf(m_LocalScale); }
    // From the local scale a caller has just stored through the field's address (given here,
    // so that it is not read back from the store still on its way).
    void RecalculateScaleKind(const Vector3f& localScale) { m_ScaleKind = ScaleKindOf(localScale); }
    static UInt32 ScaleKindOf(const Vector3f& s)
    {
        const float epsilon = 1e-4f;
        // NaN fails every comparison: it is close to nothing and not below zero.
        const bool uniform = std::fabs(s.x - s.y) < epsilon && std::fabs(s.y - s.z) < epsilon;
        if (uniform && std::fabs(s.x - 1.0f) < epsilon)
            return kNoScale;
        if (uniform && s.x > 0.0f)
            return kUniformScale;
        if (uniform || s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f)
            return kNonUniformScale | kNegativeScale;
        return kNonUniformScale;
    }

    // --- World setters ----------------------------------------------------------------
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationWithoutNormalize(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // For writing simulated poses back: no message, but the caches are invalidated.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // Chooses the local scale so that the world rotation-and-scale approaches the matrix.
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);

    // --- Hierarchy --------------------------------------------------------------------
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }
    // For loading, cloning and the game object utilities.
    TransformComList& GetChildrenInternal() { return m_Children; }
    const TransformComList& GetChildrenInternal() const { return m_Children; }

    // Appends this transform to the new parent's children (null: a root). Refused, with
    // false and nothing changed, when the parent is this transform or a descendant.
    // With kKeepWorldPose the world position, rotation and scale are kept.
    bool SetParent(Transform* parent, int options = kKeepWorldPose);
    // Takes this transform out of the father's children; the father reference stays.
    void RemoveFromParent();
    // The first entry that is the child, or end().
    iterator FindChildEntry(const Transform* child);

    bool IsChildOf(const Transform& ancestor) const;
    Transform& GetRoot();
    int GetParentCount() const;

    // A child by relative path: segments by '/', ".." for the father; a leading '/'
    // searches the scene (FindGameObjectByPath). Null when nothing matches.
    Transform* Find(const char* path);

    // To the game object, then to every descendant, depth first in child order.
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);

    // --- Change notification ----------------------------------------------------------
    void SendTransformChanged(int mask);
    // Marks the cached matrix of this transform and of every descendant as stale.
    void InvalidateTransformCache();

    // Cuts a father chain that stored data made loop, at a transform on the loop, and logs
    // it. A loaded transform's Awake does this with the rest of its repairs; the loader does
    // it first for a whole batch, whose other objects' Awake may walk the chain before.
    void CutLoadedFatherLoop();

protected:
    ~Transform() override;

private:
    static int ResolveNegativeScaleFlag(const Transform& transform, int worldKind);
    // The matrix of the local values alone, scaled unless the kind is kNoScale.
    void GetLocalMatrix(Matrix4x4f& matrix) const;
    void FillTransformCache() const
    {
        if (!m_HasCachedMatrix)
            FillTransformCacheFromTop();
    }
    void FillTransformCacheFromTop() const;
    // The father's cache must be valid.
    void FillTransformCacheFromFather() const;
    // Fills the father's cache; true when it serves queries that apply every scale.
    bool FatherCacheServesScaledQueries(const Transform*& father) const;
    // A point of the father's space in world space.
    Vector3f FatherToWorldPoint(const Vector3f& point) const;
    Quaternionf ToLocalRotation(const Quaternionf& worldRotation) const;
    Vector3f ToLocalPosition(const Vector3f& worldPosition) const;
    void EraseChildEntry(const Transform* child);
    void RepairLoadedHierarchy();
    // Calls visit (transform, mask) on this transform, then depth first on every
    // descendant in child order, each with its father's mask | childBits. Below 128
    // levels the path is kept off the call stack, so no depth of hierarchy can
    // exhaust it.
    template<class Visitor>
    void VisitHierarchy(int mask, int childBits, Visitor& visit, int depth = 0);
    template<class Visitor>
    void VisitHierarchyWithoutRecursion(int mask, int childBits, Visitor& visit);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    UInt32 m_ScaleKind;
    TransformComList m_Children;
    LazyPPtr<Transform> m_Father;
    mutable Matrix4x4f m_CachedMatrix;
    mutable Quaternionf m_CachedRotation;
    mutable UInt32 m_CachedScaleKind;
    mutable bool m_HasCachedMatrix;
    // The plain OR of the chain's kinds, before the world kind's rules.
    mutable UInt8 m_CachedChainKind;
    // Every scale classed as none in the chain is exactly one, so that the cached matrix
    // is the fully scaled product.
    mutable bool m_CachedScalesExact;
};

// Meta flags of the stored children and father (the father is cleared when cloned alone).
const TransferMetaFlags kTransformChildrenMetaFlags = 0x10061;
const TransferMetaFlags kTransformFatherMetaFlags = 0x10081;
// The stored local values (their records mark themselves as one-line records).
const TransferMetaFlags kTransformValueMetaFlags = kDebugPropertyMask;

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kTransformValueMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kTransformValueMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kTransformValueMetaFlags);
    transfer.Transfer(m_Children, "m_Children", kTransformChildrenMetaFlags);
    transfer.Transfer(m_Father, "m_Father", kTransformFatherMetaFlags);
    RecalculateScaleKind();
}

// The transform at a path from the scene: the first active game object (tagged ones
// first, then untagged, each in list order) whose name the path begins with, then the
// rest of the path below it. A leading '/' accepts only roots as the start. The name is
// matched as a prefix: "Cube1/X" may start at "Cube" and continue with a child "1".
Transform* FindGameObjectByPath(const char* path);
