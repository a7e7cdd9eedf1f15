// The scene's culling through the level's occlusion data: static renderers by the viewer's
// cell, moving ones by the tree of boxes, and levels whose data is refused.
#include "PvsStreamWriter.h"
#include "RendererTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Camera/PvsDataDecoder.h"

#include <algorithm>

namespace
{
// Two cells split at x = 0 inside (-20, -20, -50)..(20, 20, 50): cell 0 (x <= 0) sees the
// scene's object 0 only, cell 1 sees objects 0 and 1. The box tree splits at z = -20: boxes
// beyond it (z <= -20) are judged as object 0, nearer ones as object 1.
std::vector<UInt8> OcclusionStream(int version = 5)
{
    PvsStreamWriter w;
    w.Header(2, 2, 2, 2, 2, 3, 3, 16, uint32_t(version));
    w.IndexArray({0, 1});
    w.IndexArray({0, 1});
    w.ObjectTable({0, 1});
    // Columns are objects and rows are cells. Row 1 is set throughout, so cell 1 sees both
    // objects; row 0 is set in column 0 alone, so cell 0 sees only object 0.
    w.Matrix(2, 2, [](uint32_t column, uint32_t row) { return row == 1 || column == 0; });
    w.Bounds(-20, -20, -50, 20, 20, 50);
    w.Inner(1, 2, 0, 0.0f);
    w.Leaf(0);
    w.Leaf(1);
    // The split is stored as the distance in z + 20 = 0, the negated coordinate: a box at z = -30
    // gives -10 and takes the first child, one at z = -10 gives 10 and takes the second.
    w.Inner(1, 2, 2, 20.0f);
    w.Leaf(0);
    w.Leaf(1);
    return w.Bytes();
}

// Passed as a plain function pointer, so the list to fill arrives through userData, which has to
// be the vector that Cull hands over.
void Record(void* userData, SceneNode& node, const Plane*, int, bool)
{
    static_cast<std::vector<SceneNode*>*>(userData)->push_back(&node);
}

class SceneOcclusion : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The array has no initializer. 1000 lies beyond the planes of Cull, so no layer distance
        // rejects a node that the tests expect occlusion to decide.
        std::fill(std::begin(m_FarDistances), std::end(m_FarDistances), 1000.0f);
        // Seen: A and B are the static renderers the data numbers, C and D move.
        m_A = &Make(Vector3f(-5, 0, -5));
        m_B = &Make(Vector3f(5, 0, -5));
        m_C = &Make(Vector3f(0, 0, -10));
        m_D = &Make(Vector3f(0, 0, -30));
        Renderer::ProcessPendingSceneUpdates();
    }

    void Load(const std::vector<UInt8>& data)
    {
        // The position in this list is the object number used by the stream: m_A is object 0 and
        // m_B object 1. m_C and m_D are left out, so they are judged by the box tree.
        m_Scene->SetPVSData(data, {PPtr<Renderer>(m_A), PPtr<Renderer>(m_B)});
    }

    std::vector<SceneNode*> Cull(const Vector3f& viewer, bool useOcclusion = true)
    {
        // A frustum holding everything here.
        Plane planes[6];
        // The planes stay fixed around the origin whatever the viewer is, so moving the viewer
        // changes only the cell it is looked up in.
        planes[0] = Plane(Vector3f(1, 0, 0), 500);
        planes[1] = Plane(Vector3f(-1, 0, 0), 500);
        planes[2] = Plane(Vector3f(0, 1, 0), 500);
        planes[3] = Plane(Vector3f(0, -1, 0), 500);
        planes[4] = Plane(Vector3f(0, 0, -1), 500);
        planes[5] = Plane(Vector3f(0, 0, 1), 500);
        std::vector<SceneNode*> seen;
        m_Scene->Cull(viewer, &Record, &seen, planes, ~0u, m_FarDistances, nullptr, useOcclusion, 1);
        return seen;
    }

    static bool Has(const std::vector<SceneNode*>& seen, Renderer* renderer)
    {
        return std::find(seen.begin(), seen.end(), &renderer->GetSceneNode()) != seen.end();
    }

    bool InStaticList(Renderer* renderer) const
    {
        for (const ListNode<SceneNode>& link : m_Scene->GetStaticNodes())
            if (link.GetData() == &renderer->GetSceneNode())
                return true;
        return false;
    }

    float m_FarDistances[32];
    BoxRenderer* m_A = nullptr;
    BoxRenderer* m_B = nullptr;
    BoxRenderer* m_C = nullptr;
    BoxRenderer* m_D = nullptr;
};

TEST_F(SceneOcclusion, AStaticRendererHiddenFromTheViewersCellIsCulled)
{
    Load(OcclusionStream());
    ASSERT_NE(m_Scene->GetDecodedPVS(), nullptr);
    const std::vector<SceneNode*> fromCell0 = Cull(Vector3f(-5, 0, 0));
    EXPECT_TRUE(InStaticList(m_A));
    EXPECT_TRUE(InStaticList(m_B));
    EXPECT_FALSE(InStaticList(m_C));
    EXPECT_TRUE(Has(fromCell0, m_A));
    EXPECT_FALSE(Has(fromCell0, m_B));
    const std::vector<SceneNode*> fromCell1 = Cull(Vector3f(5, 0, 0));
    EXPECT_TRUE(Has(fromCell1, m_A));
    EXPECT_TRUE(Has(fromCell1, m_B));
    EXPECT_EQ(m_A->GetSceneNode().pvsIndex, 0);
    EXPECT_EQ(m_B->GetSceneNode().pvsIndex, 1);
}

TEST_F(SceneOcclusion, AMovingRendererIsCulledByTheTreeOfBoxes)
{
    Load(OcclusionStream());
    const std::vector<SceneNode*> fromCell0 = Cull(Vector3f(-5, 0, 0));
    EXPECT_FALSE(Has(fromCell0, m_C)) << "judged as object 1, hidden from cell 0";
    EXPECT_TRUE(Has(fromCell0, m_D));
    const std::vector<SceneNode*> fromCell1 = Cull(Vector3f(5, 0, 0));
    EXPECT_TRUE(Has(fromCell1, m_C));
    EXPECT_TRUE(Has(fromCell1, m_D));
    // A box leaving the data's bounds is always visible.
    TransformOf(*m_C).SetLocalPosition(Vector3f(0, 0, 49.5f));
    // The box now spans z = 48.5 to 50.5, past the bound of 50. Inside the bounds it would count
    // as object 1 and be hidden from cell 0, where the next viewer stands.
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(Has(Cull(Vector3f(-5, 0, 0)), m_C));
}

TEST_F(SceneOcclusion, AViewerOutsideEveryCellOrWithoutOcclusionCullsByTheFrustumAlone)
{
    Load(OcclusionStream());
    // x = 50 lies outside the data's bounds of 20; the second viewer is in cell 0, which would
    // hide m_B and m_C if occlusion were on.
    for (const std::vector<SceneNode*>& seen : {Cull(Vector3f(50, 0, 0)), Cull(Vector3f(-5, 0, 0), false)})
    {
        EXPECT_EQ(seen.size(), 4u);
        for (BoxRenderer* r : {m_A, m_B, m_C, m_D})
            EXPECT_TRUE(Has(seen, r));
    }
}

TEST_F(SceneOcclusion, AStaticRendererRemovedAfterTheRebuildIsSkipped)
{
    Load(OcclusionStream());
    Cull(Vector3f(5, 0, 0));
    m_Scene->RemoveRenderer(*m_B);
    // Cell 1 sees object 1, so m_B can be absent here only because it was removed, not because it
    // is occluded.
    const std::vector<SceneNode*> seen = Cull(Vector3f(5, 0, 0));
    EXPECT_TRUE(Has(seen, m_A));
    EXPECT_FALSE(Has(seen, m_B));
}

TEST_F(SceneOcclusion, LoadingAgainPutsTheStaticRenderersBackWithTheMovingOnes)
{
    Load(OcclusionStream());
    Cull(Vector3f(5, 0, 0));
    ASSERT_TRUE(InStaticList(m_A));
    // Empty data with the same two renderers still listed: without a decoded stream they must lose
    // their numbers and leave the static list at once, before another culling.
    Load({});
    EXPECT_EQ(m_Scene->GetDecodedPVS(), nullptr);
    EXPECT_FALSE(InStaticList(m_A));
    EXPECT_TRUE(InDynamicList(*m_A));
    EXPECT_EQ(m_A->GetSceneNode().pvsIndex, -1);
    EXPECT_EQ(Cull(Vector3f(-5, 0, 0)).size(), 4u);
}

TEST_F(SceneOcclusion, ARefusedStreamIsLoggedOnceWithTheLevelAndTheLevelCullsWithoutOcclusion)
{
    std::vector<UInt8> damaged = OcclusionStream();
    // Cutting the last three bytes leaves the final leaf of the box tree incomplete, while the
    // version is still the accepted one.
    damaged.resize(damaged.size() - 3);
    LogCapture log;
    Load(damaged);
    EXPECT_EQ(m_Scene->GetDecodedPVS(), nullptr);
    // Stops the test here if nothing was logged, since the next lines read entry 0.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("The occlusion data of level '"), std::string::npos);
    EXPECT_NE(log.Entries()[0].message.find("the level is culled without occlusion"), std::string::npos);
    EXPECT_EQ(Cull(Vector3f(-5, 0, 0)).size(), 4u);
    EXPECT_EQ(log.Count(), 1u) << "culling says nothing more";
}

TEST_F(SceneOcclusion, DataOfAnotherVersionIsSilentlyNotUsed)
{
    LogCapture log;
    // The bytes differ from the accepted stream only in the version given to the header, so the
    // refusal and its silence come from that number alone.
    Load(OcclusionStream(4));
    EXPECT_EQ(m_Scene->GetDecodedPVS(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Cull(Vector3f(-5, 0, 0)).size(), 4u);
}
}
