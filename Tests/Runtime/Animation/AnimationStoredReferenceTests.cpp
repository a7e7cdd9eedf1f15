// A stored Animation whose clip references name an object of another class: the hardened
// loader reports them and reads them as null.
#include "Common/LinkedClasses.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kLevel = "level";

// Runs each test with a freshly registered set of classes, its own manager and a temporary folder
// as the current directory.
class AnimationStoredReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        m_PreviousDirectory = GetCurrentDirectory();
        // kLevel is a relative path, so the current directory decides where the level is written.
        // The previous one is saved first, as TearDown has to restore it.
        SetCurrentDirectory(m_Folder.Path());
        m_Manager.reset(new PathNamePersistentManager(0, 2));
    }
    void TearDown() override
    {
        UnloadAll();
        m_Manager.reset();
        // The directory is restored here because m_Folder is destroyed only after TearDown, and by
        // then the process should no longer be inside it.
        SetCurrentDirectory(m_PreviousDirectory);
    }

    // Maps an object's number within the level to its instance ID through the current manager, so
    // the result belongs to whichever manager m_Manager holds at the time.
    int ID(SInt32 localID) { return m_Manager->GetInstanceIDFromPathAndLocalID(kLevel, localID); }

    static void UnloadAll()
    {
        std::vector<int> ids;
        Object::FindAllDerivedInstanceIDs(ClassID(Object), &ids);
        // Components first, so that their game objects are still there when they go.
        for (int pass = 0; pass < 2; ++pass)
            for (int id : ids)
            {
                // Each ID is looked up again in both passes, because an object deleted earlier in
                // the loop must not be reached through an old pointer. IDs of zero and below are
                // passed over.
                Object* object = id > 0 ? FindLoadedObjectByInstanceID(id) : nullptr;
                // Pass 0 takes the objects that cast to Component, pass 1 those that do not.
                if (object && (pass == 1) == (dynamic_pptr_cast<Component>(object) == nullptr))
                {
                    LockObjectMap();
                    Object::DeleteWithAllocator(object);
                    UnlockObjectMap();
                }
            }
    }

    TemporaryFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::string m_PreviousDirectory;
};
} // namespace

TEST_F(AnimationStoredReferenceTest, ClipReferencesToAnotherClassAreReportedAndReadAsNull)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject), ID(1)));
    gameObject->Reset();
    gameObject->SetName("Dancer");
    Transform* transform = static_cast<Transform*>(Object::CreateByClassID(ClassID(Transform), ID(2)));
    transform->Reset();
    Animation* animation = static_cast<Animation*>(Object::CreateByClassID(ClassID(Animation), ID(3)));
    animation->Reset();
    gameObject->AddComponentInternal(transform);
    gameObject->AddComponentInternal(animation);
    // The reference is built from a bare instance ID, so a GameObject's ID can stand where a
    // clip's belongs and reach the file that way.
    animation->SetClip(PPtr<AnimationClip>::FromInstanceID(gameObject->GetInstanceID()));
    animation->SetClips({PPtr<AnimationClip>::FromInstanceID(transform->GetInstanceID())});
    animation->SetPlayAutomatically(true);
    ASSERT_TRUE(m_Manager->WriteFile(kLevel, {ID(1), ID(2), ID(3)}));
    // With the objects gone and a new manager in place, what is found below has to come from the
    // file.
    UnloadAll();
    m_Manager.reset(new PathNamePersistentManager(0, 2));

    LogCapture log;
    ASSERT_EQ(m_Manager->LoadFileCompletelyThreaded(kLevel, nullptr, nullptr, false), 0);
    // Loading and integrating are separate steps; the objects are looked up only after both.
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(log.CountContaining("a GameObject where a AnimationClip is expected; the reference is cleared."), 1u);
    EXPECT_EQ(log.CountContaining("a Transform where a AnimationClip is expected; the reference is cleared."), 1u);
    Animation* loaded = dynamic_pptr_cast<Animation>(FindLoadedObjectByInstanceID(ID(3)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClip(), nullptr);
    // The bad entry is cleared but not removed, so the list keeps its length of 1. Stopping here
    // on another count protects the [0] below.
    ASSERT_EQ(loaded->GetClipCount(), 1);
    EXPECT_EQ(static_cast<AnimationClip*>(loaded->GetClips()[0]), nullptr);
    // This field is stored after both clip references, so its true value also shows that clearing
    // them did not shift the reading of later fields.
    EXPECT_TRUE(loaded->GetPlayAutomatically());
    // Nothing to play: the Animation makes no state.
    EXPECT_EQ(loaded->GetState("Dancer"), nullptr);
    EXPECT_EQ(loaded->GetStateCount(), 0);
}
