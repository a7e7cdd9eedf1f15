#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

// Drives every registered Animation: the normal list once per frame update, the physics list
// (animations that animate physics) once per fixed step. Joining and leaving a list is the
// Animation linking its own node, so it never allocates.
class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
public:
    typedef List<Animation> AnimationList;

    AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Updates the list that matches the time manager's step at its current time. An
    // Animation leaving its list during the pass is not visited; one joining waits.
    void Update();
    // The same at a given time and list, for tests and the update above.
    void UpdateList(AnimationList& list, double globalTime);

    AnimationList& GetNormalList() { return m_NormalList; }
    AnimationList& GetPhysicsList() { return m_PhysicsList; }

protected:
    ~AnimationManager() override;

private:
    AnimationList m_NormalList;
    AnimationList m_PhysicsList;
};

// The manager at context index 8, made there on first use when the level did not load one.
AnimationManager& GetAnimationManager();
AnimationManager* GetAnimationManagerPtr();

// Fills the player loop's animation entry with the manager's update.
void InstallAnimation();
