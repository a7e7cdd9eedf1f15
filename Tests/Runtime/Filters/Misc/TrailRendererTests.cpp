/*
 * Drives a trail frame by frame and checks the samples it keeps. A test moves the transform and
 * then calls Frame, which sets the clock and runs the pending scene updates; in these the trail
 * records its position, drops samples that are too old and decides whether it is visible. Drawing
 * is tested by calling Render directly and counting the recorded GL calls. Destruction takes two
 * steps: an update schedules a delayed call, and running the delayed call manager carries it out.
 */
#include "StripRendererTestSupport.h"

#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
class TrailRendererTest : public StripRendererTest
{
protected:
    // The trail has no samples yet; the first Frame records this position, whatever the minimum
    // distance.
    TrailRenderer& MakeTrail(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeObject("Trail");
        TransformOf(*gameObject.QueryComponent<Transform>()).SetLocalPosition(position);
        return Add<TrailRenderer>(gameObject);
    }

    // One frame at the given time: the scene updates run once.
    void Frame(double time)
    {
        // The clock has to be set before the updates run, because they stamp new samples and judge
        // the age of old ones by it.
        m_Time->SetTime(time);
        Renderer::ProcessPendingSceneUpdates();
    }
};
} // namespace

TEST_F(TrailRendererTest, DefaultsFadeTheTailOut)
{
    TrailRenderer& trail = MakeTrail();
    EXPECT_EQ(trail.GetRendererType(), kRendererTrail);
    EXPECT_EQ(trail.GetTime(), 5.0f);
    EXPECT_EQ(trail.GetMinVertexDistance(), 0.1f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(trail.GetColors().colors[i], ColorRGBA32(255, 255, 255, 255)) << i;
    EXPECT_EQ(trail.GetColors().colors[4], ColorRGBA32(255, 255, 255, 0));
    EXPECT_FALSE(trail.GetVisible());
}

// Distance is measured from the last sample, not from the last frame, so short moves add up.
// Samples are taken at 0, 0.12, 0.24 and 0.36.
TEST_F(TrailRendererTest, AnObjectMovingMoreThanHalfTheMinimumDistanceAFrameIsSampledEverySecondFrame)
{
    TrailRenderer& trail = MakeTrail();
    Transform& transform = TransformOf(trail);
    Frame(1.0);
    ASSERT_EQ(trail.GetPoints().size(), 1u);
    // 0.06 a frame against 0.1: one frame is too short, two are far enough.
    const size_t expected[6] = {1, 2, 2, 3, 3, 4};
    for (int frame = 1; frame <= 6; ++frame)
    {
        transform.SetLocalPosition(Vector3f(0.06f * float(frame), 0, 0));
        Frame(1.0 + 0.02 * frame);
        EXPECT_EQ(trail.GetPoints().size(), expected[frame - 1]) << frame;
    }
    // Newest first.
    EXPECT_FLOAT_EQ(trail.GetPoints().front().x, 0.36f);
    EXPECT_FLOAT_EQ(trail.GetPoints().back().x, 0.0f);
}

TEST_F(TrailRendererTest, AMoveOfExactlyTheMinimumDistanceIsNotYetFarEnough)
{
    TrailRenderer& trail = MakeTrail();
    Transform& transform = TransformOf(trail);
    Frame(1.0);
    transform.SetLocalPosition(Vector3f(0.1f, 0, 0));
    Frame(1.02);
    EXPECT_EQ(trail.GetPoints().size(), 1u);
    // The refused position did not become the new reference: this frame moves only 0.0001, but the
    // object is now 0.1001 from the sample at 0.
    transform.SetLocalPosition(Vector3f(0.1001f, 0, 0));
    Frame(1.04);
    EXPECT_EQ(trail.GetPoints().size(), 2u);
}

TEST_F(TrailRendererTest, AnObjectAtRestIsNotSampledAgain)
{
    TrailRenderer& trail = MakeTrail();
    Frame(1.0);
    // The last frame is at time 5, when the sample is 4 old and the trail time is 5, so the count
    // of one is not the result of a sample expiring and being replaced.
    for (int frame = 1; frame < 5; ++frame)
        Frame(1.0 + frame);
    EXPECT_EQ(trail.GetPoints().size(), 1u);
    // It keeps itself scheduled while resting.
    EXPECT_TRUE(trail.IsPendingSceneUpdate());
}

TEST_F(TrailRendererTest, ASampleLivesForTheTrailTimeAndGoesAtTheFirstUpdateAfterIt)
{
    TrailRenderer& trail = MakeTrail();
    Frame(10.0);
    ASSERT_EQ(trail.GetTimes().size(), 1u);
    EXPECT_EQ(trail.GetTimes().front(), 10.0f);
    // An age of exactly 5 still counts as alive; only a greater one removes the sample.
    Frame(15.0);
    EXPECT_EQ(trail.GetPoints().size(), 1u);
    Frame(15.01);
    // The object has not moved, and the update that removes its last sample does not record a new
    // one. Points and times shrink together.
    EXPECT_EQ(trail.GetPoints().size(), 0u);
    EXPECT_EQ(trail.GetTimes().size(), 0u);
}

TEST_F(TrailRendererTest, ATrailIsShownOnlyWithMoreThanTwoPoints)
{
    TrailRenderer& trail = MakeTrail();
    Transform& transform = TransformOf(trail);
    Frame(1.0);
    transform.SetLocalPosition(Vector3f(1, 0, 0));
    Frame(1.1);
    ASSERT_EQ(trail.GetPoints().size(), 2u);
    EXPECT_FALSE(trail.GetVisible());
    EXPECT_FALSE(trail.IsInScene());
    transform.SetLocalPosition(Vector3f(2, 0, 0));
    Frame(1.2);
    ASSERT_EQ(trail.GetPoints().size(), 3u);
    EXPECT_TRUE(trail.GetVisible());
    // Visibility is set during an update, so the test runs another one before it expects the
    // renderer in the scene.
    Frame(1.3);
    EXPECT_TRUE(trail.IsInScene());
}

TEST_F(TrailRendererTest, AnAutodestructTrailThatNeverMovesNeverDestroysItsObject)
{
    TrailRenderer& trail = MakeTrail();
    trail.SetAutodestruct(true);
    // The id is kept because it can still be looked up once the object is gone, which a pointer
    // could not.
    const int id = trail.GetGameObjectPtr()->GetInstanceID();
    // Twenty seconds go well past the trail time of 5, so the first sample's end alone must not
    // trigger the destruction.
    for (int frame = 0; frame < 20; ++frame)
        Frame(1.0 + frame);
    EXPECT_FALSE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    m_Calls->Update(DelayedCallManager::kPassFrame);
    Object* alive = PPtr<GameObject>::FromInstanceID(id);
    EXPECT_NE(alive, nullptr);
}

TEST_F(TrailRendererTest, AnAutodestructTrailThatWasShownAndShrinksToTwoPointsDestroysItsObject)
{
    TrailRenderer& trail = MakeTrail();
    trail.SetAutodestruct(true);
    Transform& transform = TransformOf(trail);
    const int id = trail.GetGameObjectPtr()->GetInstanceID();
    Frame(1.0);
    transform.SetLocalPosition(Vector3f(1, 0, 0));
    Frame(2.0);
    transform.SetLocalPosition(Vector3f(2, 0, 0));
    Frame(3.0);
    ASSERT_TRUE(trail.GetVisible());
    EXPECT_FALSE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    // The sample of time 1 dies after 6: two are left.
    Frame(6.5);
    ASSERT_EQ(trail.GetPoints().size(), 2u);
    EXPECT_TRUE(m_Calls->HasScheduledCall(PPtr<Object>::FromInstanceID(id), DestroyObjectDelayedCallback));
    // The update only scheduled the destruction; the object lives until this pass runs the call.
    m_Calls->Update(DelayedCallManager::kPassFrame);
    Object* alive = PPtr<GameObject>::FromInstanceID(id);
    EXPECT_EQ(alive, nullptr);
}

TEST_F(TrailRendererTest, AfterADrawTheBoundsAreTheSamplesGrownByTheLargerWidth)
{
    MakeCurrentCamera();
    TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 5));
    trail.SetStartWidth(0.5f);
    trail.SetEndWidth(2.0f);
    Transform& transform = TransformOf(trail);
    Frame(1.0);
    transform.SetLocalPosition(Vector3f(2, 0, 5));
    Frame(1.1);
    transform.SetLocalPosition(Vector3f(2, 4, 5));
    Frame(1.2);
    // Clearing the record here makes the count cover this Render alone.
    m_GL.Clear();
    trail.Render(0, PositionColorUV());
    EXPECT_EQ(m_GL.Count("drawArrays"), 1u) << m_GL.Dump();
    AABB box;
    trail.GetWorldAABB(box);
    // Samples (0, 0, 5), (2, 0, 5), (2, 4, 5): centre (1, 2, 5), extents (1, 2, 0) + 2.
    EXPECT_EQ(box.m_Center, Vector3f(1, 2, 5));
    // The larger width is added on all three axes, so even z, where the samples do not differ,
    // gets an extent of 2.
    EXPECT_EQ(box.m_Extent, Vector3f(3, 4, 2));
}

TEST_F(TrailRendererTest, FewerThanTwoSamplesDrawNothing)
{
    // A camera is present here too, so the missing draw is due to the single sample and not to the
    // lack of a camera.
    MakeCurrentCamera();
    TrailRenderer& trail = MakeTrail();
    Frame(1.0);
    ASSERT_EQ(trail.GetPoints().size(), 1u);
    m_GL.Clear();
    trail.Render(0, PositionColorUV());
    EXPECT_EQ(m_GL.Count("drawArrays"), 0u);
}
