#include "Runtime/Graphics/Transform/Transform.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Degrees to radians and back, as the scripting API converts Euler angles.
const float kDegreesToRadians = 0.017453294f;
const float kRadiansToDegrees = 57.295776f;
// Find calls nested deeper than this give up: the paths come from scripts and data.
const int kMaxFindDepth = 2000;

int gFindDepth = 0;

struct FindDepthGuard
{
    FindDepthGuard() { ++gFindDepth; }
    ~FindDepthGuard() { --gFindDepth; }
};

inline float InverseSafe(float f) { return std::fabs(f) > kSmallLength ? 1.0f / f : 0.0f; }
inline Vector3f InverseSafe(const Vector3f& v) { return Vector3f(InverseSafe(v.x), InverseSafe(v.y), InverseSafe(v.z)); }

inline Matrix3x3f RotationAndScaleMatrix(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) *= scale.x;
        m.Get(row, 1) *= scale.y;
        m.Get(row, 2) *= scale.z;
    }
    return m;
}

// A non-uniform flag hides the uniform one: callers ask "non-uniform anywhere?" and
// "scaled at all?".
inline int CombineWorldKind(int kind)
{
    if ((kind & kNonUniformScale) != 0)
        kind &= ~kUniformScale;
    return kind;
}
}

Transform::Transform(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_ScaleKind(kNoScale),
      m_Children(StlAllocator<LazyPPtr<Transform>>(allocator)),
      m_CachedMatrix(Matrix4x4f::identity),
      m_CachedRotation(Quaternionf::identity()),
      m_CachedScaleKind(kNoScale),
      m_HasCachedMatrix(false),
      m_CachedChainKind(kNoScale),
      m_CachedScalesExact(true)
{
}

Transform::~Transform() {}

void Transform::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if ((awakeMode & kDidLoadFromDisk) != 0)
        RepairLoadedHierarchy();
    InvalidateTransformCache();
    if ((awakeMode & kDidLoadFromDisk) == 0)
    {
        SendTransformChanged(kScaleChangedMask);
        RecalculateScaleKind();
    }
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateScaleKind();
}

int Transform::GetSupportedMessages()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kTransformChanged))
        return kSupportsTransformChanged;
    return 0;
}

// --- Local values ----------------------------------------------------------------------------

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationWithoutNormalize(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& eulerAngles)
{
    SetLocalRotation(EulerToQuaternion(eulerAngles * kDegreesToRadians));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecalculateScaleKind();
    SendTransformChanged(kScaleChangedMask);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecalculateScaleKind();
    SendTransformChanged(kScaleChangedMask);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    if (SqrMagnitude(localAxis) <= kSmallLength)
        return;
    Quaternionf q = AxisAngleToQuaternion(Normalize(localAxis), angle);
    m_LocalRotation = Normalize(q * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    Vector3f axis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(axis) <= kSmallLength)
        return;
    Quaternionf q = AxisAngleToQuaternion(Normalize(axis), angle);
    m_LocalRotation = Normalize(m_LocalRotation * q);
    SendTransformChanged(kRotationChanged);
}

// --- Walks of the father chain -----------------------------------------------------------------

namespace
{
// A transform and its fathers up to the top one, listed from the top down, for the walks that
// apply the chain from the top: iterative, so that no depth of hierarchy can exhaust the call
// stack. The usual chain stays in the walk itself; a deeper one goes to the heap.
class PathFromTop
{
public:
    // Up to the root, or up to top when it is given.
    explicit PathFromTop(const Transform& bottom, const Transform* top = nullptr)
    {
        for (const Transform* t = &bottom; t != nullptr; t = t->GetParent())
        {
            if (m_Size < kInline)
                m_Inline[m_Size] = t;
            else
                m_Overflow.push_back(t);
            ++m_Size;
            if (t == top)
                break;
        }
    }
    size_t Size() const { return m_Size; }
    // 0 is the top.
    const Transform& operator[](size_t index) const
    {
        const size_t i = m_Size - 1 - index;
        return *(i < kInline ? m_Inline[i] : m_Overflow[i - kInline]);
    }

private:
    static const size_t kInline = 32;
    const Transform* m_Inline[kInline];
    size_t m_Size = 0;
    std::vector<const Transform*> m_Overflow;
};

// The inverse of the matrix of a transform's local values.
Matrix4x4f LocalInverseMatrix(const Transform& t)
{
    Matrix4x4f m;
    m.SetTRInverse(t.GetLocalPosition(), t.GetLocalRotation());
    if (t.GetScaleKind() != kNoScale)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseSafe(t.GetLocalScale()));
        m = inverseScale * m;
    }
    return m;
}
}

// --- World queries ----------------------------------------------------------------------------

// The father's cache serves a query when its matrix is the scaled product the walk computes:
// a matrix leaves out a scale classed as none, which is exact only when that scale is one.
bool Transform::FatherCacheServesScaledQueries(const Transform*& father) const
{
    father = m_Father;
    if (father == nullptr)
        return false;
    father->FillTransformCache();
    return father->m_CachedScalesExact;
}

Vector3f Transform::FatherToWorldPoint(const Vector3f& point) const
{
    const Transform* father;
    if (FatherCacheServesScaledQueries(father))
        return father->m_CachedMatrix.MultiplyPoint3(point);
    Vector3f p = point;
    for (const Transform* a = father; a != nullptr; a = a->m_Father)
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
    return p;
}

Vector3f Transform::GetPosition() const { return FatherToWorldPoint(m_LocalPosition); }

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return FatherToWorldPoint(RotateVectorByQuat(m_LocalRotation, Scale(point, m_LocalScale)) + m_LocalPosition);
}

Quaternionf Transform::GetRotation() const
{
    const Transform* father = m_Father;
    if (father == nullptr)
        return m_LocalRotation;
    father->FillTransformCache();
    return father->m_CachedRotation * m_LocalRotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = GetPosition();
    rotation = GetRotation();
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // Warm, the father's cached matrix undone at once, then this level; else from the root
    // down, each level undoing its own pose (a flattened level has no inverse matrix). Every
    // scale is undone, as the world point applies every scale: a scale classed as none that
    // is not exactly one would otherwise move the point it gives back.
    Vector3f p = point;
    const Transform* father;
    Matrix4x4f inverse;
    const bool fromCache =
        FatherCacheServesScaledQueries(father) && Matrix4x4f::InvertAffine(father->m_CachedMatrix, inverse);
    if (fromCache)
        p = inverse.MultiplyPoint3(p);
    const PathFromTop path(*this, fromCache ? this : nullptr);
    for (size_t i = 0; i < path.Size(); ++i)
    {
        const Transform& t = path[i];
        p = Scale(RotateVectorByQuat(Conjugate(t.GetLocalRotation()), p - t.GetLocalPosition()),
                  InverseSafe(t.GetLocalScale()));
    }
    return p;
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    // Up to the first transform whose father's cache serves (or the root), then each level's
    // own product onto its father's, from there down.
    const Transform* top = this;
    const Transform* served = nullptr;
    for (;;)
    {
        const Transform* father;
        if (top->FatherCacheServesScaledQueries(father))
        {
            served = father;
            break;
        }
        if (father == nullptr)
            break;
        top = father;
    }
    Matrix3x3f m = RotationAndScaleMatrix(top->m_LocalRotation, top->m_LocalScale);
    if (served != nullptr)
        m = Matrix3x3f(served->m_CachedMatrix) * m;
    const PathFromTop path(*this, top);
    for (size_t i = 1; i < path.Size(); ++i)
        m = m * RotationAndScaleMatrix(path[i].GetLocalRotation(), path[i].GetLocalScale());
    return m;
}

Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetLossyScale() const
{
    Matrix3x3f m = GetWorldScale();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    CalculateTransformMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // From the root down, each level's inverse onto its father's.
    const PathFromTop path(*this);
    Matrix4x4f m = LocalInverseMatrix(path[0]);
    for (size_t i = 1; i < path.Size(); ++i)
        m = LocalInverseMatrix(path[i]) * m;
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTRInverse(position, rotation);
    return m;
}

void Transform::GetLocalMatrix(Matrix4x4f& matrix) const
{
    if (m_ScaleKind == kNoScale)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
}

int Transform::ResolveNegativeScaleFlag(const Transform& transform, int worldKind)
{
    // Two mirrored axes make a rotation: only an odd count mirrors.
    Vector3f lossy = transform.GetLossyScale();
    int negatives = int(lossy.x < 0.0f) + int(lossy.y < 0.0f) + int(lossy.z < 0.0f);
    if (negatives % 2 == 0)
        worldKind &= ~kNegativeScale;
    return worldKind;
}

int Transform::CalculateTransformMatrix(Matrix4x4f& matrix) const
{
    FillTransformCache();
    matrix = m_CachedMatrix;
    return int(m_CachedScaleKind);
}

// A stale cache is filled from the father's, so the stale part of the chain is filled from
// its top down.
void Transform::FillTransformCacheFromTop() const
{
    const Transform* top = this;
    for (const Transform* father = top->m_Father; father != nullptr && !father->m_HasCachedMatrix; father = top->m_Father)
        top = father;
    const PathFromTop path(*this, top);
    for (size_t i = 0; i < path.Size(); ++i)
        path[i].FillTransformCacheFromFather();
}

void Transform::FillTransformCacheFromFather() const
{
    Matrix4x4f local;
    GetLocalMatrix(local);
    int chainKind = int(m_ScaleKind);
    bool scalesExact = m_ScaleKind != kNoScale || (m_LocalScale.x == 1.0f && m_LocalScale.y == 1.0f && m_LocalScale.z == 1.0f);
    if (const Transform* father = m_Father)
    {
        MultiplyMatrices4x4(&father->m_CachedMatrix, &local, &m_CachedMatrix);
        m_CachedRotation = father->m_CachedRotation * m_LocalRotation;
        chainKind |= int(father->m_CachedChainKind);
        scalesExact = scalesExact && father->m_CachedScalesExact;
    }
    else
    {
        m_CachedMatrix = local;
        m_CachedRotation = m_LocalRotation;
    }
    m_CachedChainKind = UInt8(chainKind);
    m_CachedScalesExact = scalesExact;
    int kind = CombineWorldKind(chainKind);
    // The lossy scale it needs reads the father's cache only.
    if ((kind & kNegativeScale) != 0)
        kind = ResolveNegativeScaleFlag(*this, kind);
    m_CachedScaleKind = UInt32(kind);
    m_HasCachedMatrix = true;
}

int Transform::CalculateTransformMatrixAndUniformScale(Matrix4x4f& matrix, float& uniformScale) const
{
    uniformScale = m_LocalScale.x;
    GetLocalMatrix(matrix);
    int kind = int(m_ScaleKind);
    Matrix4x4f local;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        a->GetLocalMatrix(local);
        MultiplyMatrices4x4(&local, &matrix, &matrix);
        uniformScale *= a->m_LocalScale.x;
        kind |= int(a->m_ScaleKind);
    }
    if ((kind & kNonUniformScale) == 0)
        return kind;
    kind = CombineWorldKind(kind);
    if ((kind & kNegativeScale) != 0)
        kind = ResolveNegativeScaleFlag(*this, kind);
    matrix = GetLocalToWorldMatrixNoScale();
    uniformScale = 1.0f;
    return kind;
}

int Transform::CalculateTransformMatrixNoScale(Matrix4x4f& matrix) const
{
    Vector3f p;
    Quaternionf r;
    GetPositionAndRotation(p, r);
    int kind = int(m_ScaleKind);
    if (const Transform* father = m_Father)
        kind |= int(father->m_CachedChainKind);
    matrix.SetTR(p, r);
    kind = CombineWorldKind(kind);
    if ((kind & kNegativeScale) != 0)
        kind = ResolveNegativeScaleFlag(*this, kind);
    return kind;
}

int Transform::GetScaleMatrixIfNonUniform(Matrix4x4f& matrix) const
{
    Matrix4x4f world;
    int kind = CalculateTransformMatrix(world);
    if ((kind & kNonUniformScale) != 0)
    {
        matrix = GetWorldToLocalMatrixNoScale() * world;
        matrix.SetPosition(Vector3f::zero);
    }
    else
    {
        matrix.SetIdentity();
    }
    return kind;
}

int Transform::GetScaleMatrixIfScaled(Matrix4x4f& matrix) const
{
    Matrix4x4f world;
    int kind = CalculateTransformMatrix(world);
    if ((kind & (kUniformScale | kNonUniformScale)) != 0)
    {
        matrix = GetWorldToLocalMatrixNoScale() * world;
        matrix.SetPosition(Vector3f::zero);
    }
    else
    {
        matrix.SetIdentity();
    }
    return kind;
}

// --- World setters ----------------------------------------------------------------------------

Vector3f Transform::ToLocalPosition(const Vector3f& worldPosition) const
{
    const Transform* father = m_Father;
    return father != nullptr ? father->InverseTransformPoint(worldPosition) : worldPosition;
}

Quaternionf Transform::ToLocalRotation(const Quaternionf& worldRotation) const
{
    const Transform* father = m_Father;
    return father != nullptr ? Conjugate(father->GetRotation()) * worldRotation : worldRotation;
}

void Transform::SetPosition(const Vector3f& position) { SetLocalPosition(ToLocalPosition(position)); }

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetLocalRotationWithoutNormalize(NormalizeSafe(ToLocalRotation(rotation)));
}

void Transform::SetRotationWithoutNormalize(const Quaternionf& rotation)
{
    SetLocalRotationWithoutNormalize(ToLocalRotation(rotation));
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = ToLocalPosition(position);
    m_LocalRotation = NormalizeSafe(ToLocalRotation(rotation));
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = ToLocalPosition(position);
    InvalidateTransformCache();
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = ToLocalPosition(position);
    m_LocalRotation = NormalizeSafe(ToLocalRotation(rotation));
    InvalidateTransformCache();
}

namespace
{
// A scale read back through the matrices carries their rounding. A component that is one
// but for that rounding is one again: a scale a little off one would keep the cached world
// matrices of the whole subtree from serving its queries (they leave out a scale classed
// as none, which is exact only when it is one), and every query below would walk the chain.
float RoundedToOne(float scale)
{
    const float kRounding = 1e-5f;
    return std::fabs(scale - 1.0f) < kRounding ? 1.0f : scale;
}
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // Under a flattened father no local scale reaches the matrix: the unit scale stays.
    if (inverse.Invert())
    {
        Matrix3x3f local = inverse * worldRotationAndScale;
        m_LocalScale = Vector3f(RoundedToOne(local.Get(0, 0)), RoundedToOne(local.Get(1, 1)), RoundedToOne(local.Get(2, 2)));
    }
    RecalculateScaleKind();
    SendTransformChanged(kScaleChangedMask);
}

// --- Hierarchy --------------------------------------------------------------------------------

// SetParent keeps the hierarchy a forest; stored data need not be one, and a loop would
// hang every walk up or down. A father chain that loops is cut at a transform on the
// loop; children whose father is another transform are dropped from the list.
void Transform::RepairLoadedHierarchy()
{
    CutLoadedFatherLoop();

    // A father that does not list this transform would be freed while it still points at it.
    if (Transform* father = m_Father; father != nullptr && father->FindChildEntry(this) == father->m_Children.end())
    {
        TOLVU_LOG(Format("The transform \"%s\" names \"%s\" as its father, which does not list it; it is made a root.",
                         GetName(), father->GetName()),
                  kError, GetInstanceID());
        m_Father = nullptr;
    }

    for (size_t i = 0; i < m_Children.size();)
    {
        const int childID = m_Children[i].GetInstanceID();
        Transform* child = m_Children[i];
        if (child != nullptr && child->m_Father.GetInstanceID() != GetInstanceID())
        {
            TOLVU_LOG(Format("The transform \"%s\" lists \"%s\" as a child, but it is not its father; the entry is dropped.",
                             GetName(), child->GetName()),
                      kError, GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        const char* fault = nullptr;
        if (child == nullptr)
            fault = "a child that is missing or is not a transform";
        else
        {
            for (size_t j = 0; j < i && fault == nullptr; ++j)
                if (m_Children[j].GetInstanceID() == childID)
                    fault = "a child twice";
        }
        if (fault != nullptr)
        {
            TOLVU_LOG(Format("The transform \"%s\" lists %s (%d); the entry is dropped.", GetName(), fault, childID),
                      kError, GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        ++i;
    }
}

void Transform::CutLoadedFatherLoop()
{
    Transform* slow = this;
    Transform* fast = this;
    for (;;)
    {
        Transform* next = fast->m_Father;
        fast = next != nullptr ? static_cast<Transform*>(next->m_Father) : nullptr;
        if (fast == nullptr)
            break;
        slow = slow->m_Father;
        if (slow == fast)
        {
            TOLVU_LOG(Format("The transform hierarchy above \"%s\" loops back on itself; \"%s\" is made a root.",
                             GetName(), slow->GetName()),
                      kError, slow->GetInstanceID());
            if (Transform* father = slow->m_Father)
                father->EraseChildEntry(slow);
            slow->m_Father = nullptr;
            break;
        }
    }
}

void Transform::EraseChildEntry(const Transform* child)
{
    iterator entry = FindChildEntry(child);
    if (entry != m_Children.end())
        m_Children.erase(entry);
}

Transform::iterator Transform::FindChildEntry(const Transform* child)
{
    // By instance ID, so that entries still in the lazy form are not resolved.
    const int instanceID = child != nullptr ? child->GetInstanceID() : 0;
    for (iterator i = m_Children.begin(); i != m_Children.end(); ++i)
    {
        if (i->GetInstanceID() == instanceID)
            return i;
    }
    return m_Children.end();
}

bool Transform::SetParent(Transform* parent, int options)
{
    // Only a transform with children can be above the new parent: a leaf is appended to a
    // chain of any depth without a walk up it.
    if (parent == this)
        return false;
    if (!m_Children.empty())
    {
        for (const Transform* t = parent; t != nullptr; t = t->m_Father)
        {
            if (t == this)
                return false;
        }
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    if (Transform* father = m_Father)
        father->EraseChildEntry(this);
    if (parent != nullptr)
        parent->m_Children.push_back(LazyPPtr<Transform>(this));
    m_Father = parent;

    int mask = kPositionChanged | kRotationChanged | kScaleChanged | kParentChanged;
    if ((options & kKeepWorldPose) != 0)
    {
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        mask = kParentChanged;
    }
    SendTransformChanged(mask);
    InvalidateTransformCache();
    return true;
}

void Transform::RemoveFromParent()
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    TransformComList& siblings = father->m_Children;
    // A hierarchy is usually torn down from its last child: drop it without a search.
    if (!siblings.empty() && siblings.back().GetInstanceID() == GetInstanceID())
        siblings.pop_back();
    else
        father->EraseChildEntry(this);
}

bool Transform::IsChildOf(const Transform& ancestor) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == &ancestor)
            return true;
    }
    return false;
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->m_Father)
        root = father;
    return *root;
}

int Transform::GetParentCount() const
{
    int count = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++count;
    return count;
}

Transform* Transform::Find(const char* path)
{
    if (path == nullptr || gFindDepth >= kMaxFindDepth)
        return nullptr;
    FindDepthGuard guard;

    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const char* slash = std::strchr(path, '/');
    const size_t segmentLength = slash != nullptr ? size_t(slash - path) : std::strlen(path);

    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '/')
        {
            Transform* father = m_Father;
            return father != nullptr ? father->Find(path + 3) : nullptr;
        }
        if (path[2] == '\0')
            return m_Father;
    }

    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        if (std::strlen(name) != segmentLength || std::memcmp(name, path, segmentLength) != 0)
            continue;
        // Only the first child of the name is tried.
        return slash != nullptr ? child->Find(slash + 1) : child;
    }
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "/") == 0)
        return nullptr;
    const bool fromRoot = path[0] == '/';
    if (fromRoot)
        ++path;

    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    GameObjectList* const searched[] = {&lists.tagged, &lists.untagged};
    for (GameObjectList* list : searched)
    {
        for (GameObjectList::iterator i = list->begin(); i != list->end(); ++i)
        {
            GameObject& gameObject = **i;
            const char* name = gameObject.GetName();
            const size_t nameLength = std::strlen(name);
            // A prefix: stored paths rely on the name not having to end at a '/'.
            if (std::strncmp(path, name, nameLength) != 0)
                continue;
            Transform* transform = gameObject.QueryComponent<Transform>();
            if (transform == nullptr || (fromRoot && transform->GetParent() != nullptr))
                continue;
            const char* rest = path + nameLength;
            if (*rest == '/')
                ++rest;
            if (*rest == '\0' && gameObject.IsActive())
                return transform;
            Transform* found = transform->Find(rest);
            if (found != nullptr && found->IsActive())
                return found;
        }
    }
    return nullptr;
}

namespace
{
// The walk's path: the first levels in the walk itself, deeper ones on the heap.
class HierarchyWalkStack
{
public:
    struct Frame
    {
        Transform* transform;
        size_t nextChild;
        int mask;
    };

    bool Empty() const { return m_Size == 0; }
    Frame& Top() { return m_Size <= kInlineFrames ? m_Inline[m_Size - 1] : m_Overflow[m_Size - 1 - kInlineFrames]; }
    // Invalidates references from Top.
    void Push(Transform* transform, int mask)
    {
        const Frame frame = {transform, 0, mask};
        if (m_Size < kInlineFrames)
            m_Inline[m_Size] = frame;
        else
            m_Overflow.push_back(frame);
        ++m_Size;
    }
    void Pop()
    {
        --m_Size;
        if (m_Size >= kInlineFrames)
            m_Overflow.pop_back();
    }

private:
    static const size_t kInlineFrames = 32;
    Frame m_Inline[kInlineFrames];
    size_t m_Size = 0;
    std::vector<Frame> m_Overflow;
};

// Recursion is the quicker walk; it is bounded so that its stack stays small: by levels, and
// by the bytes the recursive walks of the thread have taken, whatever the size of a frame (a
// sanitizer build's frames are ten times larger) and however walks nest (a visit may start
// another walk).
const int kMaxRecursiveWalkDepth = 128;
const uintptr_t kMaxRecursiveWalkStackBytes = 32 * 1024;
// Where the outermost walk on this thread began; 0 when none runs.
thread_local uintptr_t t_WalkStackStart = 0;

uintptr_t CurrentFrame()
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

class OutermostWalk
{
public:
    explicit OutermostWalk(uintptr_t frame) : m_Outermost(t_WalkStackStart == 0)
    {
        if (m_Outermost)
            t_WalkStackStart = frame;
    }
    ~OutermostWalk()
    {
        if (m_Outermost)
            t_WalkStackStart = 0;
    }
    OutermostWalk(const OutermostWalk&) = delete;
    OutermostWalk& operator=(const OutermostWalk&) = delete;

private:
    bool m_Outermost;
};

// The stack grows down; a frame above the start (never on one thread) stops recursion too.
bool MayRecurseFrom(uintptr_t frame, int depth)
{
    return depth < kMaxRecursiveWalkDepth && t_WalkStackStart - frame < kMaxRecursiveWalkStackBytes;
}
}

template<class Visitor>
void Transform::VisitHierarchy(int mask, int childBits, Visitor& visit, int depth)
{
    const uintptr_t frame = CurrentFrame();
    const OutermostWalk outermost(frame);
    visit(*this, mask);
    const bool recurse = MayRecurseFrom(frame, depth);
    // Index and size afresh: a visit may re-parent.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
            continue;
        if (recurse)
            child->VisitHierarchy(mask | childBits, childBits, visit, depth + 1);
        else
            child->VisitHierarchyWithoutRecursion(mask | childBits, childBits, visit);
    }
}

template<class Visitor>
void Transform::VisitHierarchyWithoutRecursion(int mask, int childBits, Visitor& visit)
{
    visit(*this, mask);
    HierarchyWalkStack path;
    path.Push(this, mask);
    while (!path.Empty())
    {
        HierarchyWalkStack::Frame& frame = path.Top();
        // Index and size afresh at every step, as a recursive walk would: a visit may
        // re-parent.
        TransformComList& children = frame.transform->m_Children;
        if (frame.nextChild >= children.size())
        {
            path.Pop();
            continue;
        }
        Transform* child = children[frame.nextChild++];
        if (child == nullptr)
            continue;
        const int childMask = frame.mask | childBits;
        visit(*child, childMask);
        path.Push(child, childMask);
    }
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    auto send = [&](Transform& transform, int) {
        if (GameObject* gameObject = transform.GetGameObjectPtr())
            gameObject->SendMessage(message, data);
    };
    VisitHierarchy(0, 0, send);
}

// --- Change notification ----------------------------------------------------------------------

void Transform::SendTransformChanged(int mask)
{
    // Each game object hears it before its descendants; they always hear a move. Caches
    // fill from the father's, so before the first handler can query anything the whole
    // subtree's caches are made stale, not only those visited so far.
    bool subtreeInvalidated = false;
    auto notify = [this, &subtreeInvalidated](Transform& transform, int transformMask) {
        transform.m_HasCachedMatrix = false;
        GameObject* gameObject = transform.GetGameObjectPtr();
        if (gameObject == nullptr)
            return;
        int supported = gameObject->GetSupportedMessages();
        if (supported == -1)
            supported = gameObject->UpdateSupportedMessages();
        if ((supported & kSupportsTransformChanged) == 0)
            return;
        if (!subtreeInvalidated)
        {
            InvalidateTransformCache();
            subtreeInvalidated = true;
        }
        gameObject->SendMessage(kTransformChanged, MessageData::Int(transformMask));
    };
    VisitHierarchy(mask, kPositionChanged, notify);
}

void Transform::InvalidateTransformCache()
{
    auto invalidate = [](Transform& transform, int) { transform.m_HasCachedMatrix = false; };
    VisitHierarchy(0, 0, invalidate);
}

IMPLEMENT_CLASS(Transform)
IMPLEMENT_OBJECT_SERIALIZE(Transform)
