#include "PhysicsTestSupport.h"

// A game object can be stored without a Transform (damaged or hand-made data); a body on it
// has no pose to follow, and waking it must not reach for the missing Transform.
TEST_F(PhysicsTest, ABodyOnAGameObjectWithoutATransformWakesWithoutFollowingIt)
{
    GameObject* bare = CreateGameObject("Bare", nullptr);
    m_GameObjects.push_back(bare->GetInstanceID());
    // Joined as loading joins stored components: without the requirement rules.
    Rigidbody* body = static_cast<Rigidbody*>(Object::CreateByClassID(ClassID(Rigidbody)));
    body->Reset();
    bare->AddComponentInternal(body);
    ASSERT_EQ(bare->QueryComponent<Transform>(), nullptr);
    body->Awake(kActivateAwakeFromLoad);
    body->FetchPoseFromTransform();
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(bare->QueryComponent<Transform>(), nullptr);
}
