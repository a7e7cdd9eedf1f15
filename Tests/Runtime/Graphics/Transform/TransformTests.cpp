/*
 * Tests the transform hierarchy: local and world values, cached world matrices, change messages,
 * re-parenting, lookup by path and the stored form. Tests build small trees with Node, whose game
 * objects carry a recording component, or with Loose, which has no game object and so no listener.
 * Each change of a transform sends a bit mask down the tree, and the handlers here turn it into
 * text in one shared event list that tests compare. World results are checked against values
 * computed separately from the local ones. Hierarchies that the setters would refuse, such as
 * loops, are made by reading hand-written bytes and are repaired on awake.
 */
#include "Common/StoredFormTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Threads/Thread.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

using EventList = std::vector<std::string>;

namespace
{
// Runs in the handler after the record, when a test sets it.
std::function<void(RecordingComponent&)> gAfterTransformChanged;

// Writes the change mask as a decimal number, which the event lists below spell out. The cast is
// unchecked: it relies on the handler being registered for RecordingComponent's class alone.
void RecordTransformChanged(Object* receiver, int, MessageData& data)
{
    RecordingComponent* component = static_cast<RecordingComponent*>(receiver);
    component->Record(Format("changed %d", data.GetData<int>()));
    // Runs synchronously inside the message, so a test can query transforms while the change is
    // still being passed down.
    if (gAfterTransformChanged)
        gAfterTransformChanged(*component);
}

void RecordLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<RecordingComponent*>(receiver)->Record("layers");
}

::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    // Each comparison is false for NaN, so a NaN in either vector makes the result a failure
    // rather than a match.
    if (std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Format("(%g, %g, %g) is not (%g, %g, %g)", a.x, a.y, a.z, b.x, b.y, b.z);
}

// Equal as rotations: q and -q turn alike.
::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-4f)
{
    // For unit quaternions the dot product is the cosine of half the angle between them. The
    // default tolerance of 1e-4 therefore lets through a difference of up to about 0.028 radians.
    // Both arguments must have unit length for this to mean anything.
    if (std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= epsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Format("(%g, %g, %g, %g) is not (%g, %g, %g, %g)", a.x, a.y, a.z, a.w,
                                                   b.x, b.y, b.z, b.w);
}

::testing::AssertionResult Near(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written as a negated "close enough" so that a NaN element fails; a plain "greater than
        // epsilon" test would let it pass.
        if (!(std::fabs(a[i] - b[i]) <= epsilon))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " is not " << b[i];
    }
    return ::testing::AssertionSuccess();
}

// Two unrelated turns about slanted axes. Their product depends on the order, so a swapped
// multiplication shows up in the comparisons.
const Quaternionf kTurn = NormalizeSafe(Quaternionf(0.2f, -0.5f, 0.3f, 0.8f));
const Quaternionf kOtherTurn = NormalizeSafe(Quaternionf(-0.6f, 0.1f, 0.4f, 0.5f));

// Hierarchies of game objects, each with a transform and a recording component that
// hears "OnTransformChanged" (and "OnLayersChanged", for the hierarchy send).
class TransformTest : public GameObjectTest
{
protected:
    // The handlers have to be registered after the base set-up and before the table is built,
    // since the table is what messages are sent through.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        RegisterMessageHandler(RecordingComponent::kClassID, kTransformChanged, &RecordTransformChanged, kMessageDataInt);
        RegisterMessageHandler(RecordingComponent::kClassID, kLayersChanged, &RecordLayersChanged, 0);
        GameObject::BuildMessageHandlerTable();
    }

    // An active game object named name with a transform (and a listener unless told
    // otherwise), under parent.
    Transform* Node(const char* name, Transform* parent = nullptr, bool listening = true)
    {
        GameObject* gameObject = MakeGameObject(name);
        Transform* transform = AddNew<Transform>(*gameObject);
        transform->Reset();
        if (listening)
            AddNew<RecordingComponent>(*gameObject)->tag = name;
        // Activated with its components already in place and before it gets a parent.
        gameObject->Activate();
        // Passing 0 keeps the local values, which are still those of a reset transform, so a new
        // node sits exactly at its parent.
        if (parent != nullptr)
            transform->SetParent(parent, 0);
        // Creation, activation and parenting may leave events behind; clearing them here lets a
        // test that only builds nodes start from an empty list.
        Events().clear();
        return transform;
    }

    // A transform without a game object.
    Transform* Loose()
    {
        // With no game object there is nobody to send messages to, which suits tests that look at
        // the values alone.
        Transform* transform = MakeComponent<Transform>();
        transform->Reset();
        return transform;
    }

    // Reads through GetChild, which resolves lazy references, so a test that checks for unresolved
    // children has to do that before calling this.
    static std::vector<Transform*> Children(const Transform& transform)
    {
        std::vector<Transform*> children;
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            children.push_back(&transform.GetChild(i));
        return children;
    }
};

using StoredFormTest::Bytes;
using StoredFormTest::Read;
using StoredFormTest::Write;

// Appends the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void Append32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(value >> (8 * i)));
}
void AppendFloats(Bytes& bytes, std::initializer_list<float> values)
{
    // Stores the exact bit pattern of each float, so comparisons of stored bytes also tell 0 from
    // -0.
    for (float f : values)
        Append32(bytes, std::bit_cast<uint32_t>(f));
}



// Stands in for the ID mapping of a remap: it moves each ID by 1000 and notes the flags of each
// reference in the order visited. ID 0, the null reference, stays 0.
class ShiftIDs : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) override
    {
        flags.push_back(metaFlags);
        return oldInstanceID == 0 ? 0 : oldInstanceID + 1000;
    }
    std::vector<TransferMetaFlags> flags;
};
}

// --- Scale kinds ------------------------------------------------------------------------------

TEST_F(TransformTest, ScaleKindsClassifyTheLocalScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // Values within 1e-4 count as equal, so 1.00005 is still no scale while 1.0002 is not. Zero
    // gets the negative flag as well: {3, 3, 0} carries it although nothing is mirrored. Equal
    // negative axes count as non-uniform.
    const Case cases[] = {
        {{1, 1, 1}, kNoScale},
        {{1.00005f, 1, 0.99995f}, kNoScale},
        {{2, 2, 2}, kUniformScale},
        {{0.5f, 0.50005f, 0.5f}, kUniformScale},
        {{-1, -1, -1}, kNonUniformScale | kNegativeScale},
        {{0, 0, 0}, kNonUniformScale | kNegativeScale},
        {{1, 2, 1}, kNonUniformScale},
        {{1, -2, 1}, kNonUniformScale | kNegativeScale},
        {{3, 3, 0}, kNonUniformScale | kNegativeScale},
        // The closeness test is strict.
        {{1, 1, 1.0002f}, kNonUniformScale},
        // NaN is close to nothing and not below zero.
        {{nan, 1, 1}, kNonUniformScale},
        {{nan, nan, nan}, kNonUniformScale},
        {{nan, -1, 1}, kNonUniformScale | kNegativeScale},
    };
    Transform* t = Loose();
    for (const Case& c : cases)
    {
        t->SetLocalScale(c.scale);
        EXPECT_EQ(t->GetScaleKind(), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        Matrix4x4f m;
        int worldKind = t->CalculateTransformMatrix(m);
        // Alone, a transform's world kind is its own, less a mirror of an even count.
        const bool hasNaN = std::isnan(c.scale.x) || std::isnan(c.scale.y) || std::isnan(c.scale.z);
        // NaN rows are left out, as their axes cannot be counted as mirrored or not.
        if (c.kind == (kNonUniformScale | kNegativeScale) && !hasNaN)
        {
            // Counts real mirrors, not flags. {0, 0, 0} has none and loses the negative flag in
            // world space; {-1, -1, -1} has three, an odd number, and keeps it.
            int negatives = int(c.scale.x < 0) + int(c.scale.y < 0) + int(c.scale.z < 0);
            EXPECT_EQ(worldKind, negatives % 2 == 1 ? c.kind : kNonUniformScale) << c.scale.x;
        }
    }
    // Every way in recomputes it: SetLocalTRS, Reset, and reading (below).
    t->SetLocalTRS(Vector3f::zero, kTurn, Vector3f(2, 2, 2));
    EXPECT_EQ(t->GetScaleKind(), kUniformScale);
    t->Reset();
    EXPECT_EQ(t->GetScaleKind(), kNoScale);
}

// Each case uses a fresh pair, and the three matrix functions must report the same world kind,
// whichever matrix they fill in.
TEST_F(TransformTest, WorldKindsCombineTheChain)
{
    struct Case
    {
        Vector3f parent;
        Vector3f child;
        int worldKind;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, kNoScale},
        {{2, 2, 2}, {1, 1, 1}, kNoScale | kUniformScale},
        // The non-uniform flag hides the uniform one.
        {{2, 2, 2}, {1, 3, 1}, kNonUniformScale},
        // Two mirrored axes in the chain are a rotation, not a mirror.
        {{-1, 1, 1}, {1, -1, 1}, kNonUniformScale},
        {{-1, 1, 1}, {1, 1, 1}, kNoScale | kNonUniformScale | kNegativeScale},
        {{-1, -1, -1}, {1, 1, 1}, kNoScale | kNonUniformScale | kNegativeScale},
    };
    for (const Case& c : cases)
    {
        Transform* parent = Loose();
        Transform* child = Loose();
        child->SetParent(parent, 0);
        // The scales are set after the pair is linked, so the kinds have to follow later changes
        // and not just the moment of parenting.
        parent->SetLocalScale(c.parent);
        child->SetLocalScale(c.child);
        Matrix4x4f m, noScale;
        float uniform;
        EXPECT_EQ(child->CalculateTransformMatrix(m), c.worldKind) << c.parent.x << " " << c.child.y;
        EXPECT_EQ(child->CalculateTransformMatrixNoScale(noScale), c.worldKind) << c.parent.x << " " << c.child.y;
        EXPECT_EQ(child->CalculateTransformMatrixAndUniformScale(m, uniform), c.worldKind) << c.parent.x;
    }
}

// --- World queries and the cache ---------------------------------------------------------------

TEST_F(TransformTest, WorldQueriesAgreeWithTheWorldMatrix)
{
    Transform* root = Node("root");
    Transform* middle = Node("middle", root);
    Transform* leaf = Node("leaf", middle);
    root->SetLocalTRS(Vector3f(1, 2, 3), kTurn, Vector3f(2, 2, 2));
    // A non-uniform scale between two rotations shears the leaf's axes. This is the hard case: the
    // world matrix then cannot be split into one rotation and one scale.
    middle->SetLocalTRS(Vector3f(-4, 0.5f, 2), kOtherTurn, Vector3f(1, 3, 0.5f));
    leaf->SetLocalTRS(Vector3f(0.25f, -1, 7), kTurn, Vector3f(1.5f, 1.5f, 1.5f));

    const Matrix4x4f world = leaf->GetLocalToWorldMatrix();
    Matrix4x4f expected, local;
    // Builds the expected matrix as root * middle * leaf, so a point goes through the leaf's own
    // values first and the root's last.
    expected.SetTRS(Vector3f(1, 2, 3), kTurn, Vector3f(2, 2, 2));
    local.SetTRS(Vector3f(-4, 0.5f, 2), kOtherTurn, Vector3f(1, 3, 0.5f));
    expected = expected * local;
    local.SetTRS(Vector3f(0.25f, -1, 7), kTurn, Vector3f(1.5f, 1.5f, 1.5f));
    expected = expected * local;
    EXPECT_TRUE(Near(world, expected));

    EXPECT_TRUE(Near(leaf->GetPosition(), world.GetPosition()));
    const Vector3f point(3, -2, 5);
    EXPECT_TRUE(Near(leaf->TransformPoint(point), world.MultiplyPoint3(point)));
    // Uses a round trip rather than fixed numbers: whatever the forward query does, the inverse
    // must undo it, also with the sheared chain.
    EXPECT_TRUE(Near(leaf->InverseTransformPoint(leaf->TransformPoint(point)), point));
    // The parent's rotation stands on the left, and scale plays no part, even where it shears the
    // matrix.
    EXPECT_TRUE(SameRotation(leaf->GetRotation(), kTurn * kOtherTurn * kTurn));
    Vector3f position;
    Quaternionf rotation;
    leaf->GetPositionAndRotation(position, rotation);
    EXPECT_TRUE(Near(position, leaf->GetPosition()));
    EXPECT_TRUE(SameRotation(rotation, leaf->GetRotation()));

    // Directions turn only.
    EXPECT_TRUE(Near(leaf->TransformDirection(Vector3f::xAxis), leaf->GetRotation() * Vector3f::xAxis));
    EXPECT_TRUE(Near(leaf->InverseTransformDirection(leaf->TransformDirection(point)), point));

    Matrix4x4f product = leaf->GetWorldToLocalMatrix() * world;
    // The tolerance is ten times the usual one, because the inverse adds its own rounding to that
    // of the product.
    EXPECT_TRUE(Near(product, Matrix4x4f::identity, 1e-3f));
    Matrix4x4f noScale;
    noScale.SetTR(leaf->GetPosition(), leaf->GetRotation());
    // Position and rotation come from the scaled chain; just the scaling of the axes is left out,
    // so the position still feels the parents' scales.
    EXPECT_TRUE(Near(leaf->GetLocalToWorldMatrixNoScale(), noScale));
    EXPECT_TRUE(Near(leaf->GetWorldToLocalMatrixNoScale() * noScale, Matrix4x4f::identity));

    // The rotation-and-scale part is the world matrix's upper 3x3.
    Matrix3x3f rs = leaf->GetWorldRotationAndScale();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rs.Get(r, c), world.Get(r, c), 1e-4f) << r << c;
    // Without shear (a uniform chain) the lossy scale is exact.
    middle->SetLocalScale(Vector3f(3, 3, 3));
    // The chain is now uniform: 2 * 3 * 1.5 = 9 on each axis.
    EXPECT_TRUE(Near(leaf->GetLossyScale(), Vector3f(9, 9, 9)));
}

TEST_F(TransformTest, TheUniformScaleMatrixAndScaleMatricesSplitTheWorldMatrix)
{
    Transform* root = Loose();
    Transform* leaf = Loose();
    leaf->SetParent(root, 0);
    root->SetLocalTRS(Vector3f(1, 2, 3), kTurn, Vector3f(2, 2, 2));
    leaf->SetLocalTRS(Vector3f(0, 1, 0), kOtherTurn, Vector3f(3, 3, 3));

    // Uniform chain: the full matrix, the product of the x scales, identity scale matrix.
    Matrix4x4f m, scale;
    float uniform = 0;
    EXPECT_EQ(leaf->CalculateTransformMatrixAndUniformScale(m, uniform), kUniformScale);
    // 2 from the root times 3 from the leaf.
    EXPECT_FLOAT_EQ(uniform, 6.0f);
    EXPECT_TRUE(Near(m, leaf->GetLocalToWorldMatrix()));
    EXPECT_EQ(leaf->GetScaleMatrixIfNonUniform(scale), kUniformScale);
    // An epsilon of 0 asks for the exact identity, not one that is merely close.
    EXPECT_TRUE(Near(scale, Matrix4x4f::identity, 0));
    EXPECT_EQ(leaf->GetScaleMatrixIfScaled(scale), kUniformScale);
    // Defines the split: the unscaled world matrix times the scale matrix gives the full world
    // matrix back. The order matters, as the scale has to act first.
    EXPECT_TRUE(Near(leaf->GetLocalToWorldMatrixNoScale() * scale, leaf->GetLocalToWorldMatrix()));
    EXPECT_EQ(scale.GetPosition(), Vector3f::zero);

    // Non-uniform: the unscaled matrix and 1; the scale matrix is what remains.
    leaf->SetLocalScale(Vector3f(1, 4, 1));
    // For a non-uniform chain the function hands back the unscaled matrix and a factor of 1, so a
    // caller must look at the returned kind before assuming that the scale is included.
    EXPECT_EQ(leaf->CalculateTransformMatrixAndUniformScale(m, uniform), kNonUniformScale);
    EXPECT_EQ(uniform, 1.0f);
    EXPECT_TRUE(Near(m, leaf->GetLocalToWorldMatrixNoScale()));
    EXPECT_EQ(leaf->GetScaleMatrixIfNonUniform(scale), kNonUniformScale);
    EXPECT_TRUE(Near(leaf->GetLocalToWorldMatrixNoScale() * scale, leaf->GetLocalToWorldMatrix()));
    // The diagonal is the root's 2 times the leaf's (1, 4, 1).
    EXPECT_TRUE(Near(Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2)), Vector3f(2, 8, 2)));

    // Unscaled: identity for both.
    root->SetLocalScale(Vector3f::one);
    leaf->SetLocalScale(Vector3f::one);
    EXPECT_EQ(leaf->GetScaleMatrixIfScaled(scale), kNoScale);
    EXPECT_TRUE(Near(scale, Matrix4x4f::identity, 0));
}

TEST_F(TransformTest, TheCachedWorldMatrixIsKeptUntilTheTransformOrAnAncestorChanges)
{
    Transform* root = Node("root");
    Transform* child = Node("child", root);
    Transform* leaf = Node("leaf", child);
    // Fills the caches from the leaf up to the root, which the next steps depend on.
    const Matrix4x4f before = leaf->GetLocalToWorldMatrix();

    // A read changes the local values without telling anyone: the cache still answers,
    // until the awake after loading invalidates it.
    Transform* reread = root;
    Bytes stored = Write(*reread);
    // The position lies behind the 8-byte game object reference and the 16-byte rotation, so it
    // starts at byte 24.
    const size_t positionOffset = 8 + 16;
    for (int i = 0; i < 3; ++i)
    {
        // Overwrites the three stored floats with 10, 20 and 30, low byte first.
        const uint32_t bits = std::bit_cast<uint32_t>(float(10 * (i + 1)));
        for (int b = 0; b < 4; ++b)
            stored[positionOffset + 4 * i + b] = UInt8(bits >> (8 * b));
    }
    Read(*reread, stored);
    EXPECT_EQ(root->GetLocalPosition(), Vector3f(10, 20, 30));
    // An epsilon of 0 shows that the old cached matrix is returned, although the root's local
    // position has already changed.
    EXPECT_TRUE(Near(leaf->GetLocalToWorldMatrix(), before, 0));
    // Anything that reads a transform in place has to awake it afterwards, or the matrices below
    // it stay stale.
    root->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(Near(leaf->GetLocalToWorldMatrix().GetPosition(), Vector3f(10, 20, 30)));
    EXPECT_EQ(Events(), EventList{}) << "awake after loading sends nothing";

    // Every kind of change reaches the cached matrices below it.
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    // The changes build on one another and alternate between root and child. The leaf itself is
    // not touched, so each result has to arrive from above.
    const Change changes[] = {
        {"local position", [&] { root->SetLocalPosition(Vector3f(1, 2, 3)); }},
        {"local rotation", [&] { child->SetLocalRotation(kTurn); }},
        {"local scale", [&] { root->SetLocalScale(Vector3f(1, 2, 3)); }},
        {"TRS", [&] { child->SetLocalTRS(Vector3f(4, 0, 0), kOtherTurn, Vector3f(2, 2, 2)); }},
        {"rotate", [&] { root->RotateAroundLocal(Vector3f::yAxis, 0.5f); }},
        {"world position", [&] { child->SetPosition(Vector3f(-3, 1, 1)); }},
        {"world rotation", [&] { child->SetRotation(kTurn); }},
        {"physics write-back", [&] { child->SetPositionWithoutNotification(Vector3f(7, 7, 7)); }},
        {"physics write-back with rotation",
         [&] { root->SetPositionAndRotationWithoutNotification(Vector3f(0, 9, 0), kOtherTurn); }},
        {"re-parenting", [&] { child->SetParent(nullptr, 0); }},
        {"re-parenting back", [&] { child->SetParent(root, 0); }},
    };
    for (const Change& change : changes)
    {
        // Fills the cache again before each change. Without this the cache could still be marked
        // stale from the round before, and a change that forgets to invalidate would go unnoticed.
        leaf->GetLocalToWorldMatrix();
        change.apply();
        Matrix4x4f expected, local;
        expected.SetIdentity();
        // Goes up from the leaf and multiplies each parent on from the left. It follows the
        // current father links, so it also holds while the child is detached.
        for (const Transform* t = leaf; t != nullptr; t = t->GetParent())
        {
            local.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
            expected = local * expected;
        }
        EXPECT_TRUE(Near(leaf->GetLocalToWorldMatrix(), expected)) << change.what;
    }
}

// World values the slow way: every transform's local values applied in turn, from the given one up.
Vector3f WalkPoint(const Transform* from, Vector3f p)
{
    // Applies scale, then rotation, then translation at each level. A null start returns the point
    // unchanged, which lets Walk pass the father of a root.
    for (const Transform* t = from; t != nullptr; t = t->GetParent())
        p = RotateVectorByQuat(t->GetLocalRotation(), Scale(p, t->GetLocalScale())) + t->GetLocalPosition();
    return p;
}

// The reference result for one transform, computed without the caches.
struct WalkedPose
{
    Vector3f position;
    Quaternionf rotation;
    Matrix4x4f matrix;
};

WalkedPose Walk(const Transform& transform)
{
    // The position starts from the transform's own local position and goes up from its father,
    // since a transform's own rotation and scale do not move its origin.
    WalkedPose pose = {WalkPoint(transform.GetParent(), transform.GetLocalPosition()), Quaternionf::identity(),
                       Matrix4x4f::identity};
    Matrix4x4f local;
    for (const Transform* t = &transform; t != nullptr; t = t->GetParent())
    {
        pose.rotation = t->GetLocalRotation() * pose.rotation;
        // Follows the scale kind: a scale classed as none is left out of the matrix, while
        // WalkPoint above always applies it. For a scale of 1.00005 the two positions therefore
        // differ slightly, and each is compared with the matching query.
        if (t->GetScaleKind() == kNoScale)
            local.SetTR(t->GetLocalPosition(), t->GetLocalRotation());
        else
            local.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        pose.matrix = local * pose.matrix;
    }
    return pose;
}

TEST_F(TransformTest, AChangeInTheMiddleOfADeepChainReachesEveryWarmQueryBelowIt)
{
    // World queries and matrices build on the father's cache: a change must reach every
    // cache below it, and none above.
    std::vector<Transform*> chain = {Loose()};
    // 150 levels, with rotations that repeat every 7 and a slightly non-uniform scale at levels 50
    // and 100, so that the changed transform has scaled levels both above and below it.
    for (int i = 1; i < 150; ++i)
    {
        chain.push_back(Loose());
        chain.back()->SetParent(chain[i - 1], 0);
        const float f = float(i % 7);
        chain.back()->SetLocalTRS(Vector3f(0.1f * f, 0.2f, -0.05f * f), NormalizeSafe(Quaternionf(0.02f * f, 0.05f, 0, 1)),
                                  i % 50 == 0 ? Vector3f(1.01f, 0.99f, 1.0f) : Vector3f::one);
    }
    Transform* middle = chain[75];
    // Two levels below the middle. Together with the leaf it checks a near and a far descendant.
    Transform* grandchild = chain[77];
    Transform* leaf = chain.back();

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"position", [&] { middle->SetLocalPosition(Vector3f(3, -1, 2)); }},
        {"rotation", [&] { middle->SetLocalRotation(kTurn); }},
        {"mirroring scale", [&] { middle->SetLocalScale(Vector3f(-1, 2, 1)); }},
        {"second mirror", [&] { grandchild->SetLocalScale(Vector3f(1, -1, 1)); }},
        {"write-back", [&] { middle->SetPositionAndRotationWithoutNotification(Vector3f(1, 1, 1), kOtherTurn); }},
        {"re-parenting keeping the pose", [&] { chain[76]->SetParent(chain[10]); }},
        {"re-parenting back", [&] { chain[76]->SetParent(middle, 0); }},
        // Classed as no scale, yet applied by the position walk: the matrix leaves it out.
        {"almost one", [&] { middle->SetLocalScale(Vector3f(1.00005f, 1.00005f, 1.00005f)); }},
    };
    for (const Change& change : changes)
    {
        // Warms each cache in the chain, so a correct answer afterwards means that the stale ones
        // were found.
        for (Transform* t : chain)
            t->GetLocalToWorldMatrix();
        const Matrix4x4f above = chain[74]->GetLocalToWorldMatrix();
        change.apply();
        for (Transform* t : {grandchild, leaf})
        {
            const WalkedPose expected = Walk(*t);
            Matrix4x4f matrix;
            const int kind = t->CalculateTransformMatrix(matrix);
            // The tolerance is wider than the default because rounding adds up over as many as 150
            // matrices.
            EXPECT_TRUE(Near(matrix, expected.matrix, 2e-3f)) << change.what;
            EXPECT_TRUE(Near(t->GetPosition(), expected.position, 2e-3f)) << change.what;
            EXPECT_TRUE(SameRotation(t->GetRotation(), expected.rotation)) << change.what;
            Matrix4x4f noScale;
            EXPECT_EQ(t->CalculateTransformMatrixNoScale(noScale), kind) << change.what;
            EXPECT_TRUE(Near(noScale.GetPosition(), expected.position, 2e-3f)) << change.what;
        }
        // An exact match: the transform just above the change must not have moved at all.
        EXPECT_TRUE(Near(chain[74]->GetLocalToWorldMatrix(), above, 0)) << change.what;
    }
    // The father's world kind has lost the mirror flag that its child's chain still needs.
    Transform* a = Loose();
    Transform* b = Loose();
    Transform* c = Loose();
    b->SetParent(a, 0);
    c->SetParent(b, 0);
    // One mirrored axis on each of three levels. At b two mirrors cancel out; at c there are
    // three, so the result is a mirror again and the flag must come back.
    a->SetLocalScale(Vector3f(-1, 1, 1));
    b->SetLocalScale(Vector3f(1, -1, 1));
    c->SetLocalScale(Vector3f(1, 1, -1));
    Matrix4x4f m;
    EXPECT_EQ(b->CalculateTransformMatrix(m), kNonUniformScale);
    EXPECT_EQ(c->CalculateTransformMatrix(m), kNonUniformScale | kNegativeScale);
    EXPECT_EQ(c->CalculateTransformMatrixNoScale(m), kNonUniformScale | kNegativeScale);

    // The almost-one scale moves the leaf by 5e-5 of its distance below the middle, well
    // beyond rounding: the position query must not take it from the matrix.
    middle->SetLocalScale(Vector3f::one);
    // The long offset makes the small scale visible: 1000 * 0.00005 is 0.05, above the 0.03 asked
    // for below.
    chain[76]->SetLocalPosition(Vector3f(1000, 0, 0));
    const Vector3f unscaled = leaf->GetPosition();
    middle->SetLocalScale(Vector3f(1.00005f, 1.00005f, 1.00005f));
    EXPECT_GT(Magnitude(leaf->GetPosition() - unscaled), 0.03f);
    EXPECT_TRUE(Near(leaf->GetPosition(), Walk(*leaf).position, 2e-3f));
    EXPECT_TRUE(Near(leaf->TransformPoint(Vector3f(0, 10, 0)), WalkPoint(leaf, Vector3f(0, 10, 0)), 2e-3f));
}

TEST_F(TransformTest, AHandlerSeesTheNewPoseOfEveryDescendant)
{
    // The root's handler runs before the walk reaches the descendants' caches.
    Transform* root = Node("root");
    Transform* child = Node("child", root, false);
    Transform* grandchild = Node("grandchild", child, false);
    child->SetLocalPosition(Vector3f(0, 1, 0));
    grandchild->SetLocalPosition(Vector3f(0, 0, 1));
    // Fills the grandchild's cache with the old pose, so the handler would read a stale matrix if
    // the caches below were not yet known to be out of date.
    grandchild->GetLocalToWorldMatrix();
    std::vector<Vector3f> seen;
    gAfterTransformChanged = [&](RecordingComponent&) {
        // Asks in three ways, since the position, the matrix and the point query can each take a
        // different route to the answer.
        seen.push_back(grandchild->GetPosition());
        seen.push_back(grandchild->GetLocalToWorldMatrix().GetPosition());
        seen.push_back(grandchild->TransformPoint(Vector3f::zero));
    };
    root->SetLocalPosition(Vector3f(5, 0, 0));
    // The function object is global and holds references to locals of this test, so it must be
    // emptied before they go out of scope.
    gAfterTransformChanged = nullptr;
    // The offsets add up along the chain: (5, 0, 0) + (0, 1, 0) + (0, 0, 1).
    EXPECT_EQ(seen, std::vector<Vector3f>(3, Vector3f(5, 1, 1)));
}

TEST_F(TransformTest, InverseQueriesMapAFlattenedAxisToZero)
{
    Transform* t = Loose();
    t->SetLocalTRS(Vector3f(1, 1, 1), Quaternionf::identity(), Vector3f(0, 1, 1));
    // Taking off the position gives (4, 1, 2). The x axis has scale 0 and cannot be divided back,
    // so it becomes 0 and the others stay.
    EXPECT_TRUE(Near(t->InverseTransformPoint(Vector3f(5, 2, 3)), Vector3f(0, 1, 2)));
    EXPECT_TRUE(Near(t->GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(-8, 2, 3)), Vector3f(0, 1, 2)));

    // A child re-parented under it keeping its pose cannot reach the flattened scale:
    // it keeps a unit scale instead of a division by zero.
    Transform* child = Loose();
    child->SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_TRUE(child->SetParent(t, kKeepWorldPose));
    EXPECT_EQ(child->GetLocalScale(), Vector3f::one);
    EXPECT_TRUE(std::isfinite(child->GetLocalPosition().x));
}

TEST_F(TransformTest, LocalRotationSettersNormaliseAndConvertDegrees)
{
    Transform* t = Loose();
    // A quaternion of length zero cannot be normalised; the setter falls back to the identity.
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity());
    t->SetLocalRotation(Quaternionf(0, 2, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 1, 0, 0));
    // This setter stores the value as given, so the caller answers for its length.
    t->SetLocalRotationWithoutNormalize(Quaternionf(0, 2, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 2, 0, 0));

    t->SetLocalEulerAngles(Vector3f(30, 45, 60));
    // Both sides are in degrees, hence the wider tolerance. The next check converts to radians by
    // hand to pin down the unit.
    EXPECT_TRUE(Near(t->GetLocalEulerAngles(), Vector3f(30, 45, 60), 1e-3f));
    EXPECT_TRUE(SameRotation(t->GetLocalRotation(), EulerToQuaternion(Vector3f(30, 45, 60) * (kPI / 180))));

    // Rotating about a local axis turns before the current rotation, about a world axis
    // after it in the transform's own frame; a (near) zero axis does nothing.
    t->SetLocalRotation(kTurn);
    // The axis has length 2 but the angle must still be a quarter turn, so the axis is normalised
    // on the way in.
    t->RotateAroundLocal(Vector3f(0, 0, 2), kPI / 2);
    EXPECT_TRUE(SameRotation(t->GetLocalRotation(), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2) * kTurn));
    const Quaternionf turned = t->GetLocalRotation();
    // Axes of length 0.002 and 0.003 already count as zero, and the comparison below asks for
    // exactly the same quaternion.
    t->RotateAroundLocal(Vector3f(0.002f, 0, 0), 1);
    t->RotateAround(Vector3f(0, 0.003f, 0), 1);
    EXPECT_EQ(t->GetLocalRotation(), turned);

    Transform* parent = Loose();
    parent->SetLocalRotation(kOtherTurn);
    t->SetParent(parent, kKeepWorldPose);
    const Quaternionf world = t->GetRotation();
    t->RotateAround(Vector3f::yAxis, 0.7f);
    // The parent is turned, so a world axis differs from the local one; the new turn stands on the
    // left of the old world rotation.
    EXPECT_TRUE(SameRotation(t->GetRotation(), AxisAngleToQuaternion(Vector3f::yAxis, 0.7f) * world));
}

TEST_F(TransformTest, WorldSettersConvertThroughTheFather)
{
    Transform* parent = Node("parent");
    Transform* child = Node("child", parent);
    // Sheds the easy case: the father is moved, turned and scaled unevenly, so a world setter has
    // to undo all three to find the local values.
    parent->SetLocalTRS(Vector3f(5, 0, -2), kTurn, Vector3f(2, 1, 3));
    Events().clear();

    child->SetPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(Near(child->GetPosition(), Vector3f(1, 2, 3)));
    child->SetRotation(kOtherTurn);
    EXPECT_TRUE(SameRotation(child->GetRotation(), kOtherTurn));
    child->SetPositionAndRotation(Vector3f(-1, 0, 4), kTurn);
    EXPECT_TRUE(Near(child->GetPosition(), Vector3f(-1, 0, 4)));
    EXPECT_TRUE(SameRotation(child->GetRotation(), kTurn));
    child->SetRotationWithoutNormalize(kOtherTurn);
    EXPECT_TRUE(SameRotation(child->GetRotation(), kOtherTurn));
    // One message for each setter: 1 for position, 2 for rotation, and a single 3, both bits
    // together, when the two are set in one call.
    EXPECT_EQ(Events(), (EventList{"child: changed 1", "child: changed 2", "child: changed 3", "child: changed 2"}));

    // The physics write-back stores the same, silently.
    Events().clear();
    // Checks the values as well as the silence, since the world position must be right even though
    // nobody is told.
    child->SetPositionWithoutNotification(Vector3f(9, 8, 7));
    EXPECT_TRUE(Near(child->GetPosition(), Vector3f(9, 8, 7)));
    child->SetPositionAndRotationWithoutNotification(Vector3f(0, 1, 0), kOtherTurn);
    EXPECT_TRUE(Near(child->GetPosition(), Vector3f(0, 1, 0)));
    EXPECT_TRUE(SameRotation(child->GetRotation(), kOtherTurn));
    EXPECT_EQ(Events(), EventList{});

    // A world rotation-and-scale under a uniform father is met exactly.
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Matrix3x3f target;
    QuaternionToMatrix(kOtherTurn, target);
    Matrix3x3f scale;
    scale.SetScale(Vector3f(4, 6, 8));
    // Rotation times scale: the axes are stretched before they are turned, so a uniform father
    // adds no shear.
    target = target * scale;
    // Gives the child the rotation of the target beforehand, so the check below comes down to the
    // scale.
    child->SetRotation(kOtherTurn);
    Events().clear();
    child->SetWorldRotationAndScale(target);
    // The world scale (4, 6, 8) divided by the father's 2.
    EXPECT_TRUE(Near(child->GetLocalScale(), Vector3f(2, 3, 4)));
    EXPECT_TRUE(Near(child->GetLossyScale(), Vector3f(4, 6, 8)));
    EXPECT_EQ(child->GetScaleKind(), kNonUniformScale);
    EXPECT_EQ(Events(), EventList{"child: changed 11"});
}

// --- Notification -----------------------------------------------------------------------------

TEST_F(TransformTest, ChangesReachTheGameObjectThenEveryDescendantDepthFirst)
{
    Transform* root = Node("root");
    Transform* a = Node("a", root);
    Node("a1", a);
    // Has no listener itself, but the walk must still pass through it to reach s1.
    Transform* silent = Node("silent", root, false);
    Node("s1", silent);
    Node("b", root);

    struct Case
    {
        const char* what;
        std::function<void()> apply;
        EventList events;
    };
    // Bit 1 stands for position and bit 2 for rotation. When a father turns, its children move as
    // well, so they hear 2 + 1 = 3. A scale change sends 11 to the whole subtree.
    const Case cases[] = {
        {"position", [&] { root->SetLocalPosition(Vector3f(1, 0, 0)); },
         {"root: changed 1", "a: changed 1", "a1: changed 1", "s1: changed 1", "b: changed 1"}},
        // A child that moves because its father turned hears 3.
        {"rotation", [&] { root->SetLocalRotation(kTurn); },
         {"root: changed 2", "a: changed 3", "a1: changed 3", "s1: changed 3", "b: changed 3"}},
        {"scale", [&] { root->SetLocalScale(Vector3f(2, 2, 2)); },
         {"root: changed 11", "a: changed 11", "a1: changed 11", "s1: changed 11", "b: changed 11"}},
        {"TRS", [&] { a->SetLocalTRS(Vector3f::zero, kTurn, Vector3f::one); }, {"a: changed 11", "a1: changed 11"}},
        {"Euler angles", [&] { a->SetLocalEulerAngles(Vector3f(0, 90, 0)); }, {"a: changed 2", "a1: changed 3"}},
        {"rotate about a world axis", [&] { a->RotateAround(Vector3f::xAxis, 1); }, {"a: changed 2", "a1: changed 3"}},
        {"awake", [&] { a->Awake(kDefaultAwakeFromLoad); }, {"a: changed 11", "a1: changed 11"}},
        {"awake after loading", [&] { a->Awake(kDidLoadFromDisk); }, {}},
        {"silent write-back", [&] { a->SetPositionWithoutNotification(Vector3f(1, 1, 1)); }, {}},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so the list holds what this change alone has sent.
        Events().clear();
        c.apply();
        EXPECT_EQ(Events(), c.events) << c.what;
    }

    // The message goes only where some component handles it.
    EXPECT_EQ(root->GetSupportedMessages(), kSupportsTransformChanged);
    EXPECT_EQ(silent->GetSupportedMessages(), 0);
    EXPECT_EQ(root->GetGameObject().GetSupportedMessages() & kSupportsTransformChanged, kSupportsTransformChanged);
    EXPECT_EQ(silent->GetGameObject().GetSupportedMessages() & kSupportsTransformChanged, 0);
}

TEST_F(TransformTest, AnUncomputedMaskIsComputedBeforeTheMessageIsSent)
{
    Transform* t = Node("t");
    GameObject& gameObject = t->GetGameObject();
    gameObject.Deactivate(kNormalDeactivate);
    // Marks the mask as unknown, shown by -1, while the object is inactive, so nothing else fills
    // it in before the message is sent.
    gameObject.SupportedMessagesChanged();
    ASSERT_EQ(gameObject.GetSupportedMessages(), -1);
    Events().clear();
    // A mask of -1 has every bit set, so reading it as it is would also deliver the message; the
    // check of the mask after this shows that it was really computed.
    t->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(Events(), EventList{"t: changed 1"});
    EXPECT_EQ(gameObject.GetSupportedMessages(), kSupportsTransformChanged);
}

TEST_F(TransformTest, HierarchyMessagesGoDepthFirstInChildOrder)
{
    Transform* root = Node("root");
    Transform* a = Node("a", root);
    Node("a1", a);
    Node("a2", a);
    Node("b", root);
    MessageData data;
    // The parent comes before its children, and a whole branch is finished before the next sibling
    // starts.
    root->SendMessageToHierarchy(kLayersChanged, data);
    EXPECT_EQ(Events(), (EventList{"root: layers", "a: layers", "a1: layers", "a2: layers", "b: layers"}));
}

// --- Re-parenting ------------------------------------------------------------------------------

TEST_F(TransformTest, ReparentingKeepingTheWorldPoseNotifiesRotationPositionScaleThenParent)
{
    Transform* from = Node("from");
    Transform* to = Node("to");
    Transform* moved = Node("moved", from);
    Node("below", moved);
    from->SetLocalTRS(Vector3f(1, 2, 3), kTurn, Vector3f(2, 2, 2));
    // An uneven target scale means that the full matrix cannot be kept, so position and rotation
    // alone are compared.
    to->SetLocalTRS(Vector3f(-5, 0, 1), kOtherTurn, Vector3f(1, 0.5f, 4));
    moved->SetLocalTRS(Vector3f(0, 1, 0), kOtherTurn, Vector3f(1, 1, 1));
    const Vector3f position = moved->GetPosition();
    const Quaternionf rotation = moved->GetRotation();
    Events().clear();

    ASSERT_TRUE(moved->SetParent(to, kKeepWorldPose));
    EXPECT_EQ(moved->GetParent(), to);
    EXPECT_TRUE(Near(moved->GetPosition(), position));
    EXPECT_TRUE(SameRotation(moved->GetRotation(), rotation));
    // Four steps, each passed down before the next begins: rotation, position, scale, then the new
    // parent as 32. The child hears 33 in the last step, which is 32 with the position bit added.
    EXPECT_EQ(Events(), (EventList{"moved: changed 2", "below: changed 3", "moved: changed 1", "below: changed 1",
                                   "moved: changed 11", "below: changed 11", "moved: changed 32",
                                   "below: changed 33"}));
    EXPECT_EQ(Children(*from), std::vector<Transform*>{});
    EXPECT_EQ(Children(*to), std::vector<Transform*>{moved});

    // Under uniform fathers the whole pose is kept exactly.
    to->SetLocalScale(Vector3f(3, 3, 3));
    // The world scale is (3, 6, 15). Under the father with scale 2 the local scale has to become
    // (1.5, 3, 7.5), and with no father it equals the world scale.
    moved->SetLocalScale(Vector3f(1, 2, 5));
    const Matrix4x4f world = moved->GetLocalToWorldMatrix();
    ASSERT_TRUE(moved->SetParent(from, kKeepWorldPose));
    EXPECT_TRUE(Near(moved->GetLocalToWorldMatrix(), world, 1e-3f));
    ASSERT_TRUE(moved->SetParent(nullptr, kKeepWorldPose));
    EXPECT_TRUE(Near(moved->GetLocalToWorldMatrix(), world, 1e-3f));
    EXPECT_EQ(moved->GetParent(), nullptr);
}

// The scale a reparenting keeps is read back through the matrices of both fathers; a scale
// of one must come back as exactly one, or the cached world matrices of the whole moved
// subtree stop serving its queries. A scale off one by more than rounding is kept.
TEST_F(TransformTest, ReparentingKeepingTheWorldPoseGivesAUnitScaleBackExactly)
{
    Transform* from = Node("from", nullptr, false);
    Transform* to = Node("to", nullptr, false);
    from->SetLocalTRS(Vector3f(1, 2, 3), kTurn, Vector3f(1, 1, 1));
    to->SetLocalTRS(Vector3f(-5, 0, 1), kOtherTurn, Vector3f(1, 1, 1));
    Transform* moved = Node("moved", from, false);
    Transform* below = Node("below", moved, false);
    moved->SetLocalTRS(Vector3f(0, 1, 0), kOtherTurn, Vector3f(1, 1, 1));
    below->SetLocalPosition(Vector3f(0, 0, 2));
    // Goes to, from, to, so an error of rounding would have three chances to build up.
    for (int pass = 0; pass < 3; ++pass)
    {
        ASSERT_TRUE(moved->SetParent(pass % 2 == 0 ? to : from, kKeepWorldPose));
        const Vector3f scale = moved->GetLocalScale();
        // Exact comparisons on purpose: a scale that is merely near one would pass a tolerance
        // check and still make the position differ from the matrix.
        EXPECT_EQ(scale.x, 1.0f);
        EXPECT_EQ(scale.y, 1.0f);
        EXPECT_EQ(scale.z, 1.0f);
    }
    // The cached matrix and the position query agree below the moved transform.
    Matrix4x4f world;
    below->CalculateTransformMatrix(world);
    EXPECT_TRUE(Near(world.GetPosition(), below->GetPosition()));

    moved->SetLocalScale(Vector3f(1, 1, 1.001f));
    // The loop ended under the other father, so this is a real move. 0.001 is far more than
    // rounding and has to survive it.
    ASSERT_TRUE(moved->SetParent(from, kKeepWorldPose));
    EXPECT_TRUE(Near(moved->GetLocalScale(), Vector3f(1, 1, 1.001f), 1e-5f));
    EXPECT_NE(moved->GetLocalScale().z, 1.0f);
}

TEST_F(TransformTest, ReparentingWithoutKeepingThePoseKeepsTheLocalValuesAndNotifiesOnce)
{
    Transform* from = Node("from");
    Transform* to = Node("to");
    Transform* moved = Node("moved", from);
    Node("below", moved);
    to->SetLocalPosition(Vector3f(10, 0, 0));
    moved->SetLocalTRS(Vector3f(0, 1, 0), kTurn, Vector3f(1, 2, 1));
    Events().clear();

    // With 0 the local values are kept, so the world pose jumps to the new father.
    ASSERT_TRUE(moved->SetParent(to, 0));
    EXPECT_EQ(moved->GetLocalPosition(), Vector3f(0, 1, 0));
    EXPECT_EQ(moved->GetLocalRotation(), kTurn);
    EXPECT_EQ(moved->GetLocalScale(), Vector3f(1, 2, 1));
    // The new father's (10, 0, 0) plus the local (0, 1, 0); the old father has no part in it.
    EXPECT_TRUE(Near(moved->GetPosition(), Vector3f(10, 1, 0)));
    // 43 is the parent bit 32 plus 11, the mask of a full local change. One message replaces the
    // four that are sent when the pose is kept.
    EXPECT_EQ(Events(), (EventList{"moved: changed 43", "below: changed 43"}));
}

TEST_F(TransformTest, ReparentingUnderItselfOrADescendantIsRefusedAndChangesNothing)
{
    Transform* root = Node("root");
    Transform* child = Node("child", root);
    Transform* grandchild = Node("grandchild", child);
    Transform* other = Node("other", root);
    // Covers a child, a deeper descendant and the transform itself, each with and without keeping
    // the pose, since a loop must be refused in either mode.
    for (Transform* parent : {child, grandchild, root})
    {
        EXPECT_FALSE(root->SetParent(parent, kKeepWorldPose));
        EXPECT_FALSE(root->SetParent(parent, 0));
    }
    EXPECT_FALSE(child->SetParent(grandchild));
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(grandchild->GetParent(), child);
    // The refusal must come before any list is touched: the order of the children is checked along
    // with the links.
    EXPECT_EQ(Children(*root), (std::vector<Transform*>{child, other}));
    EXPECT_EQ(Children(*grandchild), std::vector<Transform*>{});
    EXPECT_EQ(Events(), EventList{});
}

TEST_F(TransformTest, ChildOrderFollowsReparentingAndRemoval)
{
    Transform* root = Node("root");
    Transform* a = Node("a", root);
    Transform* b = Node("b", root);
    Transform* c = Node("c", root);
    Transform* d = Node("d", root);
    EXPECT_EQ(Children(*root), (std::vector<Transform*>{a, b, c, d}));

    // The same father again: to the end, and still notified.
    ASSERT_TRUE(a->SetParent(root, 0));
    EXPECT_EQ(Children(*root), (std::vector<Transform*>{b, c, d, a}));
    EXPECT_EQ(Events(), EventList{"a: changed 43"});

    // Removal from the middle keeps the order; from the end drops the last. The father
    // reference stays for the caller (destruction) to deal with.
    c->RemoveFromParent();
    EXPECT_EQ(Children(*root), (std::vector<Transform*>{b, d, a}));
    a->RemoveFromParent();
    EXPECT_EQ(Children(*root), (std::vector<Transform*>{b, d}));
    // Just the father's list is changed; a caller that wants a clean root has to clear this link
    // as well.
    EXPECT_EQ(c->GetParent(), root);
    // The list is now b, d, so d sits at index 1. A transform that is not listed gives the end
    // iterator, even though c still names root as its father.
    EXPECT_EQ(root->FindChildEntry(d), root->begin() + 1);
    EXPECT_EQ(root->FindChildEntry(c), root->end());

    Transform* e = Node("e", d);
    // e is below d and d is below root, which makes two fathers; the root itself is not counted as
    // having one.
    EXPECT_EQ(e->GetParentCount(), 2);
    EXPECT_EQ(&e->GetRoot(), root);
    EXPECT_EQ(&root->GetRoot(), root);
    EXPECT_TRUE(e->IsChildOf(*root));
    // A transform counts as its own child here, so a caller that means strict descendants has to
    // rule that out.
    EXPECT_TRUE(e->IsChildOf(*e));
    EXPECT_FALSE(e->IsChildOf(*b));
    EXPECT_FALSE(root->IsChildOf(*e));
}

// --- Finding by path ---------------------------------------------------------------------------

TEST_F(TransformTest, FindFollowsRelativePathsAndTriesOnlyTheFirstChildOfAName)
{
    Transform* root = Node("root");
    Transform* firstA = Node("A", root);
    Transform* secondA = Node("A", root);
    Transform* secondB = Node("B", secondA);
    Transform* sibling = Node("Sibling", root);
    // The name begins with two dots, so that ".." as a step to the father must be a whole segment
    // and not just a matching start.
    Transform* dots = Node("..x", root);
    Transform* longer = Node("Ab", root);
    // A child with an empty name makes the empty segment visible: "" finds it directly, and "A/"
    // finds it after the slash.
    Transform* empty = Node("", firstA);

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // Segments are matched whole: "Sib" does not find "Sibling". "Sibling/" fails because the
    // empty segment after the slash needs a child with an empty name, and Sibling has no children.
    const Case cases[] = {
        {root, "A", firstA},
        {root, "Ab", longer},
        {root, "A/B", nullptr},  // the first A has no B; the second is not tried
        {secondA, "B", secondB},
        {firstA, "../Sibling", sibling},
        {firstA, "..", root},
        {root, "..", nullptr},
        {root, "../Sibling", nullptr},
        {firstA, "../A", firstA},
        {secondB, "../../Sibling", sibling},
        {root, "..x", dots},
        {root, "Sib", nullptr},
        {root, "Sibling/", nullptr},
        {firstA, "", empty},
        {root, "A/", empty},
        {root, "Nothing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->Find(c.path), c.expected) << c.from->GetName() << " " << c.path;
}

TEST_F(TransformTest, FindGivesUpBeyondTwoThousandNestedCalls)
{
    Transform* root = Node("root");
    Transform* child = Node("C", root);
    // Each segment is one nested call: 2000 are allowed, 2002 are not.
    std::string allowed;
    // Each round goes up to the root and back down to C, two segments, so 1000 rounds give 2000
    // and end where they began.
    for (int i = 0; i < 1000; ++i)
        allowed += i == 0 ? "../C" : "/../C";
    EXPECT_EQ(child->Find(allowed.c_str()), child);
    EXPECT_EQ(child->Find((allowed + "/../C").c_str()), nullptr);
    // The count is back to zero afterwards.
    EXPECT_EQ(child->Find(allowed.c_str()), child);
}

TEST_F(TransformTest, FindGameObjectByPathMatchesNamesAsPrefixes)
{
    // A "Root" below a holder comes first in the active lists, a root "Root" later.
    Transform* holder = Node("Holder");
    Transform* innerRoot = Node("Root", holder);
    Transform* innerChild = Node("Child", innerRoot);
    Transform* root = Node("Root");
    Transform* rootChild = Node("Child", root);
    Transform* cube = Node("Cube");
    Transform* one = Node("1", cube);
    Transform* x = Node("X", one);
    Transform* hidden = Node("Hidden", root);
    // Made inactive after it was placed under root, so its path is right and just its state keeps
    // it from being found.
    hidden->GetGameObject().Deactivate(kNormalDeactivate);

    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // A leading slash restricts the first name to transforms without a father; otherwise any
    // active one can match. In "Cube1/X" the name Cube is taken off the front and the rest, "1/X",
    // is looked up among its children.
    const Case cases[] = {
        {"Root/Child", innerChild},
        {"/Root/Child", rootChild},
        {"/Root", root},
        {"Root", innerRoot},
        {"Holder/Root/Child", innerChild},
        // The name is a prefix of the path: "Cube" then the child "1".
        {"Cube1/X", x},
        {"Cube/1/X", x},
        {"Cube1", one},
        {"/Root/Hidden", nullptr},
        {"Hidden", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {"/Child", nullptr},
        {"Nobody", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindGameObjectByPath(c.path), c.expected) << c.path;

    // Tagged game objects are tried before untagged ones; a path from a transform that
    // starts with '/' searches the scene.
    root->GetGameObject().SetTag(5);
    EXPECT_EQ(FindGameObjectByPath("Root/Child"), rootChild);
    EXPECT_EQ(x->Find("/Holder/Root"), innerRoot);
}

// --- Stored form --------------------------------------------------------------------------------

TEST_F(TransformTest, StoredFormRoundTripsWithLazyChildrenAndFather)
{
    Transform* father = Node("father");
    Transform* t = Node("t", father);
    Transform* a = Node("a", t);
    Transform* b = Node("b", t);
    // Already of unit length; stored without normalising so that the bytes match the literals
    // exactly.
    t->SetLocalRotationWithoutNormalize(Quaternionf(0, 0.6f, 0, 0.8f));
    t->SetLocalPosition(Vector3f(1, 2, 3));
    // The negative axis gives the copy a scale kind that differs from that of a reset transform,
    // which shows below whether reading recomputes it.
    t->SetLocalScale(Vector3f(1, -2, 1));

    // Written by hand: references outside a file are (instance ID, 0).
    Bytes stored;
    Append32(stored, t->GetGameObject().GetInstanceID());
    Append32(stored, 0);
    // Rotation x, y, z, w, then position, then scale. In all the form takes 8 + 40 + 4 + 16 + 8 =
    // 76 bytes here.
    AppendFloats(stored, {0, 0.6f, 0, 0.8f, 1, 2, 3, 1, -2, 1});
    // The number of children comes before their references.
    Append32(stored, 2);
    for (Transform* child : {a, b})
    {
        Append32(stored, child->GetInstanceID());
        Append32(stored, 0);
    }
    Append32(stored, father->GetInstanceID());
    Append32(stored, 0);
    EXPECT_EQ(Write(*t), stored);

    Transform* copy = Loose();
    ASSERT_EQ(copy->GetScaleKind(), kNoScale);
    // The read returns how many bytes it used; matching the size means that nothing was left over.
    EXPECT_EQ(Read(*copy, stored), stored.size());
    EXPECT_EQ(copy->GetScaleKind(), kNonUniformScale | kNegativeScale) << "recomputed after reading";
    // Has to be checked before Children is called, since that resolves the references.
    for (const LazyPPtr<Transform>& child : copy->GetChildrenInternal())
        EXPECT_FALSE(child.IsResolved()) << "a read leaves the references lazy";
    EXPECT_EQ(Children(*copy), (std::vector<Transform*>{a, b}));
    EXPECT_EQ(copy->GetParent(), father);
    EXPECT_EQ(copy->GetGameObjectPtr(), &t->GetGameObject());
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(Write(*copy), stored);

    // Remapping rewrites the game object, the children and the father, with their flags.
    ShiftIDs functor;
    PPtrRemapTransfer remap(functor, true);
    copy->TransferPPtrRemap(remap);
    // One entry for each reference in stored order: the game object, the two children, the father.
    // The plain values in between do not reach the functor.
    EXPECT_EQ(functor.flags, (std::vector<TransferMetaFlags>{kComponentReferenceMetaFlags, kTransformChildrenMetaFlags,
                                                             kTransformChildrenMetaFlags, kTransformFatherMetaFlags}));
    EXPECT_EQ(copy->GetChildrenInternal()[1].GetInstanceID(), b->GetInstanceID() + 1000);
    EXPECT_EQ(copy->GetChildrenInternal()[0].GetInstanceID(), a->GetInstanceID() + 1000);
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3)) << "plain values are left alone";

    // A reset transform: identity, zero, one, no children, no father.
    Transform* fresh = Loose();
    Bytes empty;
    Append32(empty, 0);
    Append32(empty, 0);
    // The identity rotation is stored with w last: 0, 0, 0, 1. Position zero and scale one follow.
    AppendFloats(empty, {0, 0, 0, 1, 0, 0, 0, 1, 1, 1});
    // The child count 0 is followed directly by the father reference, two zero words.
    Append32(empty, 0);
    Append32(empty, 0);
    Append32(empty, 0);
    EXPECT_EQ(Write(*fresh), empty);
}

TEST_F(TransformTest, TypeTreeNamesTheStoredFieldsInOrder)
{
    Transform* t = Loose();
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    t->TransferTypeTree(transfer);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "Transform");

    struct Field
    {
        const char* path;
        const char* type;
        TransferMetaFlags flags;
        int byteSize;
    };
    // Sizes are in bytes: 16 is four floats, and a reference is 8. The child list has no fixed
    // size and reports -1.
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", kComponentReferenceMetaFlags, 8},
        {"m_LocalRotation", "Quaternionf", 0x2800, 16},
        {"m_LocalRotation.w", "float", 0x2800, 4},
        {"m_LocalPosition", "Vector3f", 0x2800, 12},
        {"m_LocalPosition.z", "float", 0x2800, 4},
        {"m_LocalScale", "Vector3f", 0x2800, 12},
        {"m_Children", "vector", 0x10061, -1},
        {"m_Children.Array.data", "PPtr<Transform>", 0x10061, 8},
        {"m_Father", "PPtr<Transform>", 0x10081, 8},
        {"m_Father.m_PathID", "SInt32", 0x10081, 4},
    };
    for (const Field& field : fields)
    {
        const TypeTreeNode* node = root.FindPath(field.path);
        // An ASSERT, because the lines below use the node; a wrong path would otherwise end in a
        // null access.
        ASSERT_NE(node, nullptr) << field.path;
        EXPECT_EQ(node->m_Type, field.type) << field.path;
        // The two alignment bits are masked out, so the table states just the flags that belong to
        // the field itself.
        EXPECT_EQ(node->m_MetaFlag & ~TransferMetaFlags(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), field.flags)
            << field.path;
        EXPECT_EQ(node->m_ByteSize, field.byteSize) << field.path;
    }
    // The table above looks fields up by path and says nothing about their order, so the direct
    // children are compared here.
    std::vector<std::string> order;
    for (const TypeTreeNode& child : root.m_Children)
        order.push_back(child.m_Name);
    EXPECT_EQ(order, (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                                               "m_Children", "m_Father"}));
}

namespace
{
// The stored form of an unscaled transform at the origin with the given references.
Bytes StoredTransform(const Transform& owner, std::vector<const Transform*> children, const Transform* father)
{
    // Writes the references as given, without checking that father and children agree, which is
    // how the tests below make loops and mismatched lists.
    Bytes bytes;
    Append32(bytes, owner.GetGameObjectInstanceID());
    Append32(bytes, 0);
    AppendFloats(bytes, {0, 0, 0, 1, 0, 0, 0, 1, 1, 1});
    Append32(bytes, uint32_t(children.size()));
    for (const Transform* child : children)
    {
        Append32(bytes, child->GetInstanceID());
        Append32(bytes, 0);
    }
    // ID 0 stands for no father.
    Append32(bytes, father != nullptr ? father->GetInstanceID() : 0);
    Append32(bytes, 0);
    return bytes;
}
}

// The loader awakes a batch's components in instance-ID order, so a component can awake
// before the transforms it reads, as a collider reads its scale: a loop in their stored
// father chain must already be cut then, or its walk up never ends.
TEST_F(TransformTest, AComponentAwakingBeforeALoopedStoredHierarchyFindsItRepaired)
{
    Transform* a = Node("A", nullptr, false);
    Transform* b = Node("B", nullptr, false);
    // Made last, it has the lowest ID of the three and awakes first.
    RecordingComponent* reader = MakeComponent<RecordingComponent>();
    reader->tag = "reader";
    // States the order the test depends on: the reader, then B, then A. If IDs were handed out
    // differently, the test would prove nothing.
    ASSERT_LT(reader->GetInstanceID(), b->GetInstanceID());
    ASSERT_LT(b->GetInstanceID(), a->GetInstanceID());
    // A and B name each other as both father and child, a loop that SetParent would refuse to
    // build.
    Read(*a, StoredTransform(*a, {b}, b));
    Read(*b, StoredTransform(*b, {a}, a));
    // Starts at a value that cannot be the result, so an onAwake that did not run is noticed.
    Vector3f position(9, 9, 9);
    bool rootWasB = false;
    reader->onAwake = [&] {
        // Walks up the father chain, which ends only if the loop has been cut by now.
        position = a->GetPosition();
        rootWasB = &a->GetRoot() == b;
    };

    LogCapture log;
    LoadedObjectAwakeQueue queue;
    // Added in an order that is not the sorted one, so AwakeSorted has to do the sorting.
    for (Object* object : std::initializer_list<Object*>{b, reader, a})
        queue.Add(*object);
    queue.AwakeSorted(kDidLoadFromDisk);
    // Cut where the first transform to awake, B, would have cut it, and logged once.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The transform hierarchy above \"B\" loops back on itself; \"B\" is made a root.");
    EXPECT_EQ(RecordingComponent::Events(), (EventList{"reader: Awake " + std::to_string(kDidLoadFromDisk)}));
    EXPECT_EQ(position, Vector3f::zero);
    // Recorded during the reader's awake, so it shows the repaired state at that moment and not
    // just after the whole batch.
    EXPECT_TRUE(rootWasB);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(a->GetParent(), b);
}

TEST_F(TransformTest, AStoredHierarchyThatLoopsOrListsOthersChildrenIsRepairedWhenLoaded)
{
    Transform* a = Node("A");
    Transform* b = Node("B");
    Transform* c = Node("C");
    Transform* d = Node("D");
    Transform* e = Node("E");
    // A and B are each other's father and child; C lists D, whose father is E.
    Read(*a, StoredTransform(*a, {b}, b));
    Read(*b, StoredTransform(*b, {a}, a));
    Read(*c, StoredTransform(*c, {d}, nullptr));
    Read(*d, StoredTransform(*d, {}, e));
    Read(*e, StoredTransform(*e, {d}, nullptr));

    LogCapture log;
    // Awakes the transforms directly, with no queue. A comes first, so the loop is cut at A,
    // whereas the sorted queue in the test before cut it at B.
    for (Transform* t : {a, b, c, d, e})
        t->Awake(kDidLoadFromDisk);
    // Cutting the loop at A also takes A out of B's children.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "The transform hierarchy above \"A\" loops back on itself; \"A\" is made a root.");
    EXPECT_EQ(log.Entries()[1].message,
              "The transform \"C\" lists \"D\" as a child, but it is not its father; the entry is dropped.");

    // A tree again: every walk ends.
    EXPECT_EQ(a->GetParent(), nullptr);
    // Just one link of the loop is cut: B keeps A as its father, and A still lists B.
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(Children(*a), std::vector<Transform*>{b});
    EXPECT_EQ(Children(*b), std::vector<Transform*>{});
    EXPECT_EQ(Children(*c), std::vector<Transform*>{});
    // The entry is dropped from C's list, which D does not name as its father, and stays in E's,
    // which it does.
    EXPECT_EQ(Children(*e), std::vector<Transform*>{d});
    EXPECT_EQ(b->GetParentCount(), 1);
    EXPECT_EQ(b->GetPosition(), Vector3f::zero);
    Events().clear();
    // Sends a change down the repaired tree; with A still listed below B this walk would come
    // round again.
    a->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(Events(), (EventList{"A: changed 1", "B: changed 1"}));

    // A consistent stored hierarchy loads without a word.
    log.Clear();
    // C now names E as its father and E lists both. D keeps the father it read before, so both
    // directions agree.
    Read(*c, StoredTransform(*c, {}, e));
    Read(*e, StoredTransform(*e, {d, c}, nullptr));
    for (Transform* t : {c, d, e})
        t->Awake(kDidLoadFromDisk);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Children(*e), (std::vector<Transform*>{d, c}));
}

// Walks down the hierarchy keep their path off the call stack: a chain far deeper than a
// small stack could recurse through is notified, invalidated and messaged in full.
TEST_F(TransformTest, WalksDownADeepChainDoNotDependOnTheCallStack)
{
    const int kDepth = 20000;
    std::vector<Transform*> chain;
    for (int i = 0; i < kDepth; ++i)
        chain.push_back(Loose());
    for (int i = 0; i < kDepth; ++i)
    {
        std::vector<const Transform*> children;
        if (i + 1 < kDepth)
            children.push_back(chain[i + 1]);
        // Reads the links in from bytes: each transform names its neighbour above as father and
        // the one below as its single child.
        Bytes stored = StoredTransform(*chain[i], children, i > 0 ? chain[i - 1] : nullptr);
        Read(*chain[i], stored);
    }
    Transform* leaf = chain.back();
    // Resolve the lazy references here, on the main thread.
    ASSERT_EQ(leaf->GetParentCount(), kDepth - 1);
    for (Transform* t : chain)
        if (t->GetChildrenCount() > 0)
            t->GetChild(0);
    Matrix4x4f cached;
    // Fills the caches with the old position, so the move in the thread has something to
    // invalidate.
    leaf->CalculateTransformMatrix(cached);

    // Carries the input and the result of the thread. Run is static and takes a void pointer,
    // since that is the kind of function the thread can start.
    struct Work
    {
        Transform* root;
        Transform* leaf;
        Matrix4x4f matrix;
        static void* Run(void* self)
        {
            Work& work = *static_cast<Work*>(self);
            // The three kinds of walk follow: a change notification with its invalidation, an
            // explicit invalidation, and a message to the hierarchy.
            work.root->SetLocalPosition(Vector3f(0, 0, 5));
            work.leaf->CalculateTransformMatrix(work.matrix);
            work.root->InvalidateTransformCache();
            MessageData data;
            work.root->SendMessageToHierarchy(kLayersChanged, data);
            return nullptr;
        }
    } work = {chain.front(), leaf, Matrix4x4f::identity};
    // 128 KB: a recursive walk needs several bytes of stack per level.
    Thread thread;
    // 131072 bytes for 20000 levels leaves about 6 bytes a level, less than a single return
    // address on a 64-bit machine.
    ASSERT_TRUE(thread.Run(&Work::Run, &work, 128 * 1024));
    // The result lies in a local of this function and is written by the thread, so it must not be
    // read, nor go out of scope, before the thread has ended.
    thread.WaitForExit(false);
    // The root is the only transform with an offset, so the leaf ends up at exactly the same
    // place.
    EXPECT_EQ(work.matrix.GetPosition(), Vector3f(0, 0, 5)) << "the move reached the leaf's cached matrix";
}

TEST_F(TransformTest, DeepBelowTheRootTheNotificationOrderIsTheSame)
{
    // Past the depth where the walk stops recursing, the order and masks do not change.
    Transform* root = Node("root");
    Transform* t = root;
    // 300 links without listeners: they add depth but no events, and t ends as the last link.
    for (int i = 0; i < 300; ++i)
        t = Node("link", t, false);
    Transform* a = Node("a", t);
    Node("a1", a);
    // The tree below the last link has a branch with its own child and a sibling after it, so the
    // walk must return to the right place twice at this depth.
    Transform* a2 = Node("a2", a);
    Node("a2x", a2);
    Node("b", t);
    Events().clear();
    root->SetLocalRotation(kTurn);
    // The links in between are silent but still pass the mask on: the root hears 2, and whatever
    // lies below hears 3.
    EXPECT_EQ(Events(), (EventList{"root: changed 2", "a: changed 3", "a1: changed 3", "a2: changed 3",
                                   "a2x: changed 3", "b: changed 3"}));
    Events().clear();
    MessageData data;
    // The plain hierarchy message goes down the same deep tree and must arrive in the same order
    // as the change notification.
    root->SendMessageToHierarchy(kLayersChanged, data);
    EXPECT_EQ(Events(), (EventList{"root: layers", "a: layers", "a1: layers", "a2: layers", "a2x: layers", "b: layers"}));
}
