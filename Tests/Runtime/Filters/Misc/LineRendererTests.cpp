/*
 * Checks a line's points, visibility and bounds as its setters change them, without drawing.
 * Setters take effect on the component at once, while the scene sees them when
 * Renderer::ProcessPendingSceneUpdates runs, so tests call it before asking whether the line is in
 * the scene. Refused calls are checked twice over: for their log message and for points left as
 * they were.
 */
#include "Common/LogCapture.h"
#include "Runtime/Filters/Mesh/MeshRendererTestSupport.h"

#include "Runtime/Filters/Misc/LineRenderer.h"

namespace
{
class LineRendererTest : public MeshRendererTest
{
protected:
    LineRenderer& MakeLine()
    {
        GameObject& gameObject = MakeObject("Line");
        std::string error;
        Component* component = AddComponent(gameObject, ClassID(LineRenderer), nullptr, &error);
        // Not an ASSERT, because those return without a value and do not compile in a function
        // that returns one.
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<LineRenderer*>(component);
    }

    // Returns a copy, so a test can keep it as a snapshot to compare with after a refused call.
    static std::vector<Vector3f> PointsOf(const LineRenderer& line)
    {
        std::vector<Vector3f> points;
        for (int i = 0; i < line.GetVertexCount(); ++i)
            points.push_back(line.GetPosition(i));
        return points;
    }
};

// The extent is half the size: centre 0.5 and extent 0.5 span 0 to 1.
void ExpectBox(const AABB& box, Vector3f centre, Vector3f extent)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(box.m_Center[i], centre[i], 1e-5f) << i;
        EXPECT_NEAR(box.m_Extent[i], extent[i], 1e-5f) << i;
    }
}
} // namespace

TEST_F(LineRendererTest, ANewLineHasTwoWhitePointsInWorldSpaceAndIsInTheScene)
{
    LineRenderer& line = MakeLine();
    EXPECT_EQ(line.GetRendererType(), kRendererLine);
    EXPECT_EQ(PointsOf(line), (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}));
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_EQ(line.GetParameters().startColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line.GetParameters().endColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line.GetParameters().startWidth, 1.0f);
    EXPECT_EQ(line.GetParameters().endWidth, 1.0f);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(line.IsInScene());
}

TEST_F(LineRendererTest, SetPositionOutsideThePointsIsRefusedAndChangesNothing)
{
    LineRenderer& line = MakeLine();
    line.SetPosition(1, Vector3f(4, 5, 6));
    const std::vector<Vector3f> before = PointsOf(line);
    // Two points allow indices 0 and 1, so 2 is the first one past the end.
    for (int index : {2, -1, 100})
    {
        LogCapture log;
        line.SetPosition(index, Vector3f(7, 8, 9));
        EXPECT_EQ(log.CountContaining("LineRenderer.SetPosition index out of bounds!"), 1u) << index;
        EXPECT_EQ(PointsOf(line), before) << index;
    }
    EXPECT_EQ(before[1], Vector3f(4, 5, 6));
}

TEST_F(LineRendererTest, OnePointHidesTheLineAndThreeShowItAgainWithTheNewPointAtTheOrigin)
{
    LineRenderer& line = MakeLine();
    line.SetPosition(1, Vector3f(1, 1, 1));
    Renderer::ProcessPendingSceneUpdates();
    ASSERT_TRUE(line.IsInScene());

    // The pending update is what takes the line out of the scene, so it has to run before
    // IsInScene is checked.
    line.SetVertexCount(1);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(line.GetVisible());
    EXPECT_FALSE(line.IsInScene());

    // Shrinking to one point discarded (1, 1, 1), and growing again must not bring the old value
    // back.
    line.SetVertexCount(3);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(line.GetVisible());
    EXPECT_TRUE(line.IsInScene());
    // The kept point is the first; the second (once (1, 1, 1)) and third are new.
    EXPECT_EQ(PointsOf(line), (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)}));
}

TEST_F(LineRendererTest, ANegativeVertexCountIsRefusedAndChangesNothing)
{
    LineRenderer& line = MakeLine();
    const std::vector<Vector3f> before = PointsOf(line);
    LogCapture log;
    line.SetVertexCount(-3);
    EXPECT_EQ(log.CountContaining("LineRenderer.SetVertexCount"), 1u);
    EXPECT_EQ(PointsOf(line), before);
    EXPECT_TRUE(line.GetVisible());
}

TEST_F(LineRendererTest, BoundsAreThePointsBoxInEitherSpace)
{
    LineRenderer& line = MakeLine();
    Transform& transform = TransformOf(line);
    transform.SetLocalPosition(Vector3f(1, 2, 3));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    line.SetWidth(10, 10);
    line.SetVertexCount(3);
    line.SetPosition(0, Vector3f(0, 0, 0));
    line.SetPosition(1, Vector3f(0, 0, 1));
    line.SetPosition(2, Vector3f(1, 0, 0));

    // World space: the points as they are, without the width.
    AABB box;
    line.GetWorldAABB(box);
    // x and z both run from 0 to 1 and y stays 0, whatever the transform and the width of 10.
    ExpectBox(box, Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0, 0.5f));
    line.GetLocalAABB(box);
    // Through the inverse: (p - (1, 2, 3)) / 2.
    ExpectBox(box, Vector3f(-0.25f, -1, -1.25f), Vector3f(0.25f, 0, 0.25f));

    // Local space follows the transform, scale included: 2 p + (1, 2, 3).
    line.SetUseWorldSpace(false);
    line.GetWorldAABB(box);
    // x runs from 1 to 3, y stays 2 and z runs from 3 to 5.
    ExpectBox(box, Vector3f(2, 2, 4), Vector3f(1, 0, 1));
    line.GetLocalAABB(box);
    ExpectBox(box, Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0, 0.5f));
}

TEST_F(LineRendererTest, ChangesReachTheSceneBoundsAtTheNextUpdate)
{
    LineRenderer& line = MakeLine();
    Renderer::ProcessPendingSceneUpdates();
    ASSERT_TRUE(line.IsInScene());
    // Moving a point does two things: it marks the bounds dirty and queues the line for the next
    // scene update, which clears both.
    line.SetPosition(1, Vector3f(0, 0, 9));
    EXPECT_TRUE(line.AreBoundsDirty());
    EXPECT_TRUE(line.IsPendingSceneUpdate());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(line.AreBoundsDirty());
    EXPECT_FALSE(line.IsPendingSceneUpdate());
}

TEST_F(LineRendererTest, NewWidthsWaitForTheNextSceneUpdateTheLineGets)
{
    LineRenderer& line = MakeLine();
    Renderer::ProcessPendingSceneUpdates();
    line.SetWidth(3, 4);
    EXPECT_EQ(line.GetParameters().startWidth, 3.0f);
    EXPECT_EQ(line.GetParameters().endWidth, 4.0f);
    EXPECT_TRUE(line.AreBoundsDirty());
    // SetWidth marks the bounds dirty but does not queue the line. The mark stays until something
    // else, here SetPosition, queues an update.
    EXPECT_FALSE(line.IsPendingSceneUpdate());
    line.SetPosition(0, Vector3f(0, 1, 0));
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(line.AreBoundsDirty());
}
