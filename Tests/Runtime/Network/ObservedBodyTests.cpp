// A view observing a Transform or a Rigidbody: what goes on the stream, in which order, and
// how the receiving side applies it (a Transform's three values at once, its rotation
// normalised, one change notification for all of them; a body's world-space pose and
// velocities), and that a message cut short changes nothing.
#include "Common/LogCapture.h"
#include "Common/PhysicsSceneTest.h"
#include "NetworkTestSupport.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/NetworkView.h"

#include "Kits/Network/BitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class ObservedBodyTest : public PhysicsSceneTest
{
protected:
    void SetUp() override
    {
        // The physics kit starts with the classes' initialisation.
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        PhysicsSceneTest::SetUp();
    }

    NetworkView& ViewOf(GameObject& object, Component& observed, int mode)
    {
        NetworkView& view = Add<NetworkView>(object);
        view.SetStateSynchronization(mode);
        view.SetViewID(NetworkViewID::Scene(1, 0));
        view.SetObserved(&observed);
        return view;
    }

    // The message's state after its header (27, the time, the ID, the view ID).
    static void SkipHeader(BitStream& stream, uint8_t expectedID)
    {
        uint8_t timestampID = 0, id = 0;
        uint64_t time = 0;
        NetworkViewID viewID;
        ASSERT_TRUE(stream.Read(timestampID) && stream.Read(time) && stream.Read(id) && viewID.Read(stream));
        EXPECT_EQ(timestampID, 27);
        EXPECT_EQ(id, expectedID);
        EXPECT_EQ(viewID, NetworkViewID::Scene(1, 0));
    }

    static void Unpack(NetworkView& receiver, BitStream& stream, uint8_t id)
    {
        NetworkMessageInfo info;
        info.viewID = NetworkViewID::Scene(1, 0);
        receiver.UnpackState(stream, info, id);
    }

    // Transform changes heard by the recorder, as "OnTransformChanged <mask>".
    static std::vector<std::string> Changes()
    {
        std::vector<std::string> changes;
        for (const std::string& line : NetworkMessageRecorder::Messages())
            if (line.rfind("OnTransformChanged", 0) == 0)
                changes.push_back(line);
        NetworkMessageRecorder::Messages().clear();
        return changes;
    }

    NetworkTestEnvironment m_Environment;
    LogCapture m_Log;
};

::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b)
{
    if (std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Format("(%g, %g, %g) is not (%g, %g, %g)", a.x, a.y, a.z, b.x, b.y, b.z);
}

::testing::AssertionResult Near(const Quaternionf& a, const Quaternionf& b)
{
    if (std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f &&
        std::fabs(a.w - b.w) <= 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Format("(%g, %g, %g, %g) is not (%g, %g, %g, %g)", a.x, a.y, a.z, a.w,
                                                   b.x, b.y, b.z, b.w);
}
} // namespace

TEST_F(ObservedBodyTest, AReceivedTransformTakesItsThreeValuesAtOnceWithTheRotationNormalised)
{
    RegisterMessageHandler(NetworkMessageRecorder::kClassID, kTransformChanged, &NetworkMessageRecorder::Record,
                           kMessageDataInt);
    GameObject::BuildMessageHandlerTable();
    GameObject& sending = Make("sender");
    GameObject& receiving = Make("receiver");
    Transform& from = *sending.QueryComponent<Transform>();
    Transform& to = *receiving.QueryComponent<Transform>();
    NetworkView& sender = ViewOf(sending, from, kStateUnreliable);
    NetworkView& receiver = ViewOf(receiving, to, kStateUnreliable);
    Add<NetworkMessageRecorder>(receiving);
    receiving.SupportedMessagesChanged();

    struct Case
    {
        const char* what;
        Quaternionf sent;
        Quaternionf applied;
    };
    // (0, 0, 0, 2) has length 2; (0, 0, 0.000006, 0) is below 0.00001 and becomes the identity.
    const Case cases[] = {
        {"twice the identity", Quaternionf(0, 0, 0, 2), Quaternionf(0, 0, 0, 1)},
        {"a half turn of length 5", Quaternionf(0, 3, 0, 4), Quaternionf(0, 0.6f, 0, 0.8f)},
        {"almost nothing", Quaternionf(0, 0, 0.000006f, 0), Quaternionf(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        from.SetLocalPosition(Vector3f(1, 2, 3));
        from.SetLocalRotationWithoutNormalize(c.sent);
        from.SetLocalScale(Vector3f(2, 4, 8));
        BitStream stream;
        ASSERT_TRUE(sender.PackState(stream, nullptr, 0, nullptr, kMsgStateUpdate));
        SkipHeader(stream, kMsgStateUpdate);
        // Plain mode: position, rotation and scale, ten floats as they stand.
        const float expected[] = {1, 2, 3, c.sent.x, c.sent.y, c.sent.z, c.sent.w, 2, 4, 8};
        BitStream copy(stream.GetData(), stream.GetNumberOfBytesUsed(), true);
        copy.SetReadOffset(stream.GetReadOffset());
        for (float value : expected)
        {
            float read = -1;
            ASSERT_TRUE(copy.Read(read)) << c.what;
            EXPECT_EQ(read, value) << c.what;
        }
        EXPECT_EQ(copy.GetNumberOfUnreadBits(), 0u) << c.what;

        to.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
        Changes();
        Unpack(receiver, stream, kMsgStateUpdate);
        EXPECT_TRUE(Near(to.GetLocalPosition(), Vector3f(1, 2, 3))) << c.what;
        EXPECT_TRUE(Near(to.GetLocalRotation(), c.applied)) << c.what;
        EXPECT_TRUE(Near(to.GetLocalScale(), Vector3f(2, 4, 8))) << c.what;
        // Position 1, rotation 2 and scale 8, in one notification.
        EXPECT_EQ(Changes(), std::vector<std::string>{"OnTransformChanged 11"}) << c.what;
    }

    // Cut inside the scale: nothing moves and nobody hears of a change.
    from.SetLocalRotation(Quaternionf(0, 0, 0, 1));
    from.SetLocalPosition(Vector3f(5, 5, 5));
    BitStream stream;
    ASSERT_TRUE(sender.PackState(stream, nullptr, 0, nullptr, kMsgStateUpdate));
    BitStream cut(stream.GetData(), stream.GetNumberOfBytesUsed() - 2, true);
    SkipHeader(cut, kMsgStateUpdate);
    Changes();
    Unpack(receiver, cut, kMsgStateUpdate);
    EXPECT_TRUE(Near(to.GetLocalPosition(), Vector3f(1, 2, 3)));
    EXPECT_TRUE(Changes().empty());
    EXPECT_TRUE(m_Log.Contains("A truncated state update for view ID SceneID: 1 Level Prefix: 0 was refused."));
}

TEST_F(ObservedBodyTest, ABodySendsItsWorldPoseVelocityAndAngularVelocityInThatOrderAndTheReceiverTakesThem)
{
    GameObject& parent = Make("parent", Vector3f(10, 0, 0));
    GameObject& sending = Make("sender", Vector3f(1, 2, 3), parent.QueryComponent<Transform>());
    GameObject& receiving = Make("receiver");
    Rigidbody& from = Add<Rigidbody>(sending);
    Rigidbody& to = Add<Rigidbody>(receiving);
    from.SetUseGravity(false);
    to.SetUseGravity(false);
    const Quaternionf rotation(0, 0.6f, 0, 0.8f);
    from.SetRotation(rotation);
    from.SetVelocity(Vector3f(3, 0, -4));
    from.SetAngularVelocity(Vector3f(0.5f, -1, 2));
    // A Rigidbody is tested before the Transform on the same object.
    NetworkView& sender = ViewOf(sending, from, kStateReliableDeltaCompressed);
    NetworkView& receiver = ViewOf(receiving, to, kStateReliableDeltaCompressed);

    // The initial state against an empty record: each non-zero float is a 1 and its bits,
    // each zero a single 0; the position is the world one, under the parent.
    BitStream stream;
    std::vector<uint8_t> record;
    ASSERT_TRUE(sender.PackState(stream, nullptr, 0, &record, kMsgStateInitial));
    SkipHeader(stream, kMsgStateInitial);
    const float expected[] = {11, 2, 3, 0, 0.6f, 0, 0.8f, 3, 0, -4, 0.5f, -1, 2};
    BitStream copy(stream.GetData(), stream.GetNumberOfBytesUsed(), true);
    copy.SetReadOffset(stream.GetReadOffset());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        bool changed = false;
        ASSERT_TRUE(copy.Read(changed)) << i;
        EXPECT_EQ(changed, expected[i] != 0) << i;
        if (!changed)
            continue;
        float read = 0;
        ASSERT_TRUE(copy.Read(read)) << i;
        EXPECT_NEAR(read, expected[i], 1e-5f) << i;
    }
    EXPECT_LT(copy.GetNumberOfUnreadBits(), 8u);
    // Thirteen four-byte values recorded.
    EXPECT_EQ(record.size(), 13u * 4u);

    Unpack(receiver, stream, kMsgStateInitial);
    EXPECT_TRUE(Near(to.GetPosition(), Vector3f(11, 2, 3)));
    EXPECT_TRUE(Near(to.GetRotation(), rotation));
    EXPECT_TRUE(Near(to.GetVelocity(), Vector3f(3, 0, -4)));
    EXPECT_TRUE(Near(to.GetAngularVelocity(), Vector3f(0.5f, -1, 2)));

    // A regular update cut short leaves the body as it was.
    from.SetVelocity(Vector3f(-6, 1, 0));
    BitStream update;
    std::vector<uint8_t> next;
    ASSERT_TRUE(sender.PackState(update, record.data(), int(record.size()), &next, kMsgStateUpdate));
    BitStream cut(update.GetData(), update.GetNumberOfBytesUsed() - 3, true);
    SkipHeader(cut, kMsgStateUpdate);
    Unpack(receiver, cut, kMsgStateUpdate);
    EXPECT_TRUE(Near(to.GetVelocity(), Vector3f(3, 0, -4)));
    // Whole, only the velocity changes.
    SkipHeader(update, kMsgStateUpdate);
    Unpack(receiver, update, kMsgStateUpdate);
    EXPECT_TRUE(Near(to.GetVelocity(), Vector3f(-6, 1, 0)));
    EXPECT_TRUE(Near(to.GetPosition(), Vector3f(11, 2, 3)));
    EXPECT_TRUE(Near(to.GetAngularVelocity(), Vector3f(0.5f, -1, 2)));
}
