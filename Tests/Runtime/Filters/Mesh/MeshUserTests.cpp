/*
 * Checks whom a mesh tells about its changes, in which order, and what happens when the lists
 * change during delivery. Users on the object list get messages through their components, and the
 * fixture records each one in Events(). One-frame renderers sit on a second list and are told
 * through the MeshServices callback, which here appends to gNotices. Both records accumulate, so a
 * test clears them before the step it wants to measure.
 */
#include "MeshTestSupport.h"
#include "Common/LogCapture.h"

#include "Runtime/Graphics/Transform/Transform.h"

namespace
{
// Adds nothing to MeshTest; it gives these tests a suite name of their own.
class MeshUsers : public MeshTest
{
};

// The one-frame renderers are not built: a node's data is only an address to compare.
struct NoticeRecord
{
    const void* renderer;
    Mesh* mesh;
    MeshNotice notice;
};
// Global because the service callback is a plain function and can't carry state. It isn't reset by
// the fixture, so a test that reads it has to clear it first.
std::vector<NoticeRecord> gNotices;
void RecordNotice(IntermediateRenderer& renderer, Mesh& mesh, MeshNotice notice)
{
    // Keeps addresses only. The mesh may be gone by the time the record is looked at, so the
    // pointers are for comparing and must not be followed.
    gNotices.push_back({&renderer, &mesh, notice});
}

// The result points at an int, not at a renderer. It may be passed around and compared, but never
// used as an object, and the marker must outlive the node that holds it.
IntermediateRenderer* FakeRenderer(int& marker) { return reinterpret_cast<IntermediateRenderer*>(&marker); }
}

TEST_F(MeshUsers, ChangesReachEveryUserInListOrder)
{
    MeshHandle mesh = MakeMesh();
    auto a = MakeUser("a");
    auto b = MakeUser("b");
    mesh->AddObjectUser(a->node);
    mesh->AddObjectUser(b->node);

    const std::vector<Vector3f> positions = QuadPositions();
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    // The first positions of an empty mesh set its bounds, then the data changed.
    EXPECT_EQ(Events(), (std::vector<std::string>{"a: OnDidModifyMeshBounds", "b: OnDidModifyMeshBounds",
                                                  "a: OnDidModifyMesh", "b: OnDidModifyMesh"}));
    Events().clear();

    mesh->SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
    // Both arguments are false and the users are still told that the mesh changed.
    mesh->SetChannelsDirty(false, false);
    EXPECT_EQ(Events(), (std::vector<std::string>{"a: OnDidModifyMeshBounds", "b: OnDidModifyMeshBounds",
                                                  "a: OnDidModifyMesh", "b: OnDidModifyMesh"}));
    Events().clear();

    // A user that leaves stops hearing; the list keeps the others in order.
    a->node.RemoveFromList();
    // Only the bounds message follows: recalculating the box is not a change of the data.
    mesh->RecalculateBounds();
    EXPECT_EQ(Events(), (std::vector<std::string>{"b: OnDidModifyMeshBounds"}));
    Events().clear();

    // Destroying the mesh tells the users that are still linked and then leaves their nodes
    // unlinked, so `b` can safely outlive the mesh.
    mesh.reset();
    EXPECT_EQ(Events(), (std::vector<std::string>{"b: OnDidModifyMeshDelete"}));
    EXPECT_FALSE(b->node.IsInList());
}

TEST_F(MeshUsers, WhichOperationsTellTheUsers)
{
    const std::vector<Vector3f> positions = QuadPositions();
    const std::vector<Vector3f> normals(4, Vector3f(0, 1, 0));
    const std::vector<Vector4f> tangents(4, Vector4f(1, 0, 0, 1));
    const std::vector<Vector2f> uv(4, Vector2f(1, 0));
    const std::vector<ColorRGBA> colors(4, ColorRGBA(1, 1, 1, 1));
    const std::vector<BoneInfluence> skin(4);
    const uint16_t triangle[3] = {0, 1, 2};

    struct Row
    {
        const char* name;
        // A plain function pointer, so the lambdas can't capture the arrays. They get them through
        // `data`, by position.
        void (*change)(Mesh&, const void* const* data);
        std::vector<std::string> events;
    };
    const std::string mesh = "u: OnDidModifyMesh";
    const std::string bounds = "u: OnDidModifyMeshBounds";
    // Filling a channel sends the data message, while emptying one sends nothing. Setting indices
    // also sends the bounds message, and it comes first. Setting as many positions as before
    // leaves the bounds message out, unlike the first positions of an empty mesh.
    const Row rows[] = {
        {"normals", [](Mesh& m, const void* const* d) { m.SetNormals(static_cast<const Vector3f*>(d[0]), 4); },
         {mesh}},
        {"tangents", [](Mesh& m, const void* const* d) { m.SetTangents(static_cast<const Vector4f*>(d[1]), 4); },
         {mesh}},
        {"uv", [](Mesh& m, const void* const* d) { m.SetUV(static_cast<const Vector2f*>(d[2]), 4); }, {mesh}},
        {"uv1", [](Mesh& m, const void* const* d) { m.SetUV1(static_cast<const Vector2f*>(d[2]), 4); }, {mesh}},
        {"colours", [](Mesh& m, const void* const* d) { m.SetColors(static_cast<const ColorRGBA*>(d[3]), 4); },
         {mesh}},
        {"bone weights",
         [](Mesh& m, const void* const* d) { m.SetBoneWeights(static_cast<const BoneInfluence*>(d[4]), 4); }, {mesh}},
        {"same vertex count", [](Mesh& m, const void* const* d) { m.SetVertices(static_cast<const Vector3f*>(d[5]), 4); },
         {mesh}},
        {"indices", [](Mesh& m, const void* const* d) { m.SetIndices(d[6], 3, 0, kIndices16Bit); }, {bounds, mesh}},
        {"emptied normals", [](Mesh& m, const void* const*) { m.SetNormals(nullptr, 0); }, {}},
        {"emptied tangents", [](Mesh& m, const void* const*) { m.SetTangents(nullptr, 0); }, {}},
        {"emptied weights", [](Mesh& m, const void* const*) { m.SetBoneWeights(nullptr, 0); }, {}},
        {"sub-mesh count", [](Mesh& m, const void* const*) { m.SetSubMeshCount(3); }, {}},
        {"bounds without notice", [](Mesh& m, const void* const*) { m.RecalculateAllBounds(); }, {}},
        {"clear", [](Mesh& m, const void* const*) { m.Clear(); }, {mesh}},
    };
    // The order is fixed by the numbers used in the rows above: 0 normals, 1 tangents, 2 uv, 3
    // colours, 4 weights, 5 positions, 6 indices.
    const void* data[] = {normals.data(), tangents.data(), uv.data(), colors.data(), skin.data(), positions.data(),
                          triangle};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MeshHandle m = MakeMesh();
        ASSERT_TRUE(m->SetVertices(positions.data(), 4));
        // Normals, tangents and weights are filled beforehand so that the "emptied" rows really
        // take something away.
        ASSERT_TRUE(m->SetNormals(normals.data(), 4));
        ASSERT_TRUE(m->SetTangents(tangents.data(), 4));
        ASSERT_TRUE(m->SetBoneWeights(skin.data(), 4));
        auto user = MakeUser("u");
        m->AddObjectUser(user->node);
        // Drops what the previous row recorded, since all rows share one event list.
        Events().clear();
        row.change(*m, data);
        EXPECT_EQ(Events(), row.events);
        // Leaves before the mesh is destroyed at the end of the round, so no deletion message is
        // recorded.
        user->node.RemoveFromList();
    }
}

TEST_F(MeshUsers, AUserMayLeaveWhileItHandlesAMessage)
{
    MeshHandle mesh = MakeMesh();
    // Static because the handler below is a captureless function and has to reach the users. It
    // therefore outlives the test, which is why it is emptied at the start and again at the end.
    static std::vector<std::unique_ptr<MeshUser>> users;
    users.clear();
    for (const char* tag : {"a", "b", "c"})
    {
        users.push_back(MakeUser(tag));
        mesh->AddObjectUser(users.back()->node);
    }
    s_OnMessage = [](RecordingComponent* receiver) {
        // `b` removes its own node while the walk stands on it. The walk can reach `c` only if it
        // took the next node before delivering. In the second walk `b` is no longer linked, so
        // only `a` and `c` hear.
        if (receiver->tag == "b")
            users[1]->node.RemoveFromList();
    };
    mesh->SetChannelsDirty(false, false);
    mesh->SetChannelsDirty(false, false);
    EXPECT_EQ(Events(), (std::vector<std::string>{"a: OnDidModifyMesh", "b: OnDidModifyMesh", "c: OnDidModifyMesh",
                                                  "a: OnDidModifyMesh", "c: OnDidModifyMesh"}));
    users.clear();
}

TEST_F(MeshUsers, AUserThatUnlinksItsSuccessorEndsTheWalkInsteadOfFollowingAnUnlinkedNode)
{
    MeshHandle mesh = MakeMesh();
    static std::vector<std::unique_ptr<MeshUser>> users;
    users.clear();
    for (const char* tag : {"a", "b", "c"})
    {
        users.push_back(MakeUser(tag));
        mesh->AddObjectUser(users.back()->node);
    }
    // Here `a` removes the node that the walk would visit next. That node no longer leads
    // anywhere, so the walk stops and `c` misses this one message. The list itself stays whole, as
    // the second walk shows by reaching `c`.
    s_OnMessage = [](RecordingComponent* receiver) {
        if (receiver->tag == "a")
            users[1]->node.RemoveFromList();
    };
    mesh->SetChannelsDirty(false, false);
    EXPECT_EQ(Events(), (std::vector<std::string>{"a: OnDidModifyMesh"}));
    Events().clear();
    // The handler has done its work; left in place, it would unlink `b` again when `a` hears the
    // next message.
    s_OnMessage = nullptr;
    mesh->SetChannelsDirty(false, false);
    EXPECT_EQ(Events(), (std::vector<std::string>{"a: OnDidModifyMesh", "c: OnDidModifyMesh"}));
    users.clear();
}

TEST_F(MeshUsers, UsersThatAreNotComponentsOrDoNotHandleTheMessageAreSkipped)
{
    MeshHandle mesh = MakeMesh();
    MeshHandle other = MakeMesh();
    // A mesh is an object but not a component, so there is nothing to send a message to. The
    // transform below is a component, but has no handler registered for the mesh messages.
    Mesh::UserNode notAComponent(other.get());
    Transform* transform = MakeComponent<Transform>();
    Mesh::UserNode deaf(transform);
    auto user = MakeUser("u");
    mesh->AddObjectUser(notAComponent);
    mesh->AddObjectUser(deaf);
    // Added last, so its message proves that the walk goes on past the two users it skips.
    mesh->AddObjectUser(user->node);
    mesh->SetChannelsDirty(true, true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"u: OnDidModifyMesh"}));
}

TEST_F(MeshUsers, OneFrameRenderersHearOfBoundsAndDeletionDirectly)
{
    const MeshServices services = {&RecordNotice};
    SetMeshServices(&services);
    gNotices.clear();
    // Two separate variables give two distinct addresses, which is all that tells the renderers
    // apart in the records.
    int first = 0, second = 0;
    Mesh::IntermediateNode a(FakeRenderer(first));
    Mesh::IntermediateNode b(FakeRenderer(second));
    MeshHandle mesh = MakeMesh();
    // Taken before the reset, because the handle is empty by the time the records are compared.
    Mesh* raw = mesh.get();
    mesh->AddIntermediateUser(a);
    mesh->AddIntermediateUser(b);

    // Data changes are for the user list only.
    mesh->SetChannelsDirty(true, true);
    EXPECT_TRUE(gNotices.empty());

    mesh->SetBounds(AABB(Vector3f::zero, Vector3f::one));
    mesh.reset();
    // Fatal on a mismatch, because the loop below indexes four records. Two renderers hear of two
    // events: the new bounds and the deletion.
    ASSERT_EQ(gNotices.size(), 4u);
    const NoticeRecord expected[] = {{&first, raw, kMeshNoticeBoundsChanged},
                                     {&second, raw, kMeshNoticeBoundsChanged},
                                     {&first, raw, kMeshNoticeDeleted},
                                     {&second, raw, kMeshNoticeDeleted}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(gNotices[i].renderer, expected[i].renderer) << i;
        EXPECT_EQ(gNotices[i].mesh, expected[i].mesh) << i;
        EXPECT_EQ(gNotices[i].notice, expected[i].notice) << i;
    }
    EXPECT_FALSE(a.IsInList());
    EXPECT_FALSE(b.IsInList());
}

TEST_F(MeshUsers, WithoutOneFrameRenderersANoticeIsLoggedOnce)
{
    int marker = 0;
    // The fixture has set the services to null, so there is no callback to take the notices for
    // this node.
    Mesh::IntermediateNode node(FakeRenderer(marker));
    MeshHandle mesh = MakeMesh();
    mesh->AddIntermediateUser(node);
    LogCapture log;
    mesh->SetBounds(AABB(Vector3f::zero, Vector3f::one));
    mesh->SetBounds(AABB(Vector3f::zero, Vector3f::one));
    mesh.reset();
    // Logged once per process: another test may have used it up already.
    EXPECT_LE(log.CountContaining("A mesh notice was not delivered: one-frame renderers are not built yet"), 1u);
    // Three notices go undelivered here, two for bounds and one for the deletion, and nothing
    // other than this one message may be logged for them.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message, "A mesh notice was not delivered: one-frame renderers are not built yet");
}

