#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerHooks.h"

AnimationManager::AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

AnimationManager::~AnimationManager()
{
    m_NormalList.clear();
    m_PhysicsList.clear();
}

void AnimationManager::Update()
{
    TimeManager* time = GetTimeManagerPtr();
    const double t = time ? time->GetCurTimeDouble() : 0.0;
    const bool fixedStep = time && time->IsUsingFixedTimeStep();
    UpdateList(fixedStep ? m_PhysicsList : m_NormalList, t);
}

void AnimationManager::UpdateList(AnimationList& list, double globalTime)
{
    // Each node goes back to the list before its Animation updates: whoever leaves the list
    // meanwhile (destroyed, disabled) is no longer in the temporary one and is not visited.
    AnimationList pending;
    pending.swap(list);
    while (!pending.empty())
    {
        AnimationList::Node& node = pending.front();
        list.push_back(node);
        node->UpdateAnimation(globalTime);
    }
}

AnimationManager& GetAnimationManager()
{
    return GetManagerFromContext<AnimationManager>(kAnimationManagerIndex);
}

AnimationManager* GetAnimationManagerPtr()
{
    return GetManagerPtrFromContext<AnimationManager>(kAnimationManagerIndex);
}

void InstallAnimation()
{
    GetPlayerLoopHooks().updateAnimation = [] {
        if (AnimationManager* manager = GetAnimationManagerPtr())
            manager->Update();
    };
}

IMPLEMENT_CLASS(AnimationManager)
