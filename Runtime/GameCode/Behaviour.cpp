/*
 * Tracks whether each component should be receiving updates, and runs those updates in key order.
 * Awake, Deactivate and SetEnabled all lead to UpdateEnabledState, which calls the subclass's
 * AddToManager or RemoveFromManager only when the outcome changes. AddBehaviour puts a node on a
 * pending list, and CommonUpdate moves pending nodes to the active lists before it calls them. The
 * four managers are globals, so CreateBehaviourManagers has to run before a getter that returns a
 * reference is used.
 */
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;
ArmedCallThrewFunction gArmedCallThrew = nullptr;
}

Behaviour::Behaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Enabled(true), m_IsAddedToManager(false)
{
}

void Behaviour::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Passes false without asking IsActive, so the behaviour leaves its manager whatever the
    // object reports here. m_Enabled is untouched, so a later Awake on an active object adds it
    // back.
    UpdateEnabledState(false);
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool should = active && m_Enabled;
    // Repeated requests stop here: a second Awake on an enabled, active behaviour finds true equal
    // to true and does not add it twice.
    if (should == m_IsAddedToManager)
        return;
    // Set first: the subclass's call may reach this behaviour again.
    m_IsAddedToManager = should;
    if (should)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Stored before the update, which reads it. On an inactive object only this flag changes, and
    // the next Awake acts on it.
    m_Enabled = enabled;
    UpdateEnabledState(IsActive());
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void SetArmedCallThrewFunction(ArmedCallThrewFunction function)
{
    gArmedCallThrew = function;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Members still linked are detached without a call to them.
    for (auto& entry : m_Lists)
    {
        entry.second.first->clear();
        entry.second.second->clear();
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int key)
{
    // A new key starts with two null pointers. Both lists are made together, so testing the first
    // is enough.
    Lists& lists = m_Lists[key];
    if (!lists.first)
    {
        lists.first = std::make_unique<BehaviourList>();
        lists.second = std::make_unique<BehaviourList>();
    }
    // Adding an active member again moves it to the pending list, so it is never called twice in
    // one walk.
    node.RemoveFromList();
    lists.second->push_back(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
    {
        entry.second.first->AppendAll(*entry.second.second);
        if (!entry.second.second->empty())
            AssertString("listPair.second->empty()");
    }
}

void BaseBehaviourManager::CommonUpdate(void (Behaviour::*method)())
{
    // Done once, ahead of all keys: a member added under key 5 while key 0 is being walked still
    // waits for the next update.
    IntegrateLists();
    for (auto& entry : m_Lists)
    {
        // Map references and iterators survive insertions, so a callback may add a new key during
        // this loop.
        BehaviourList& active = *entry.second.first;
        // The walk takes every member over; each goes back to the active list just before
        // it is called, so a member unlinked meanwhile is simply never reached.
        BehaviourList walking;
        walking.swap(active);
        while (!walking.empty())
        {
            // Every node of the manager's lists came in through AddBehaviour.
            BehaviourListNode& node = static_cast<BehaviourListNode&>(active.MoveFrontToBack(walking));
            Behaviour* behaviour = node.GetData();
            MonoObject* instance = node.GetArmedInstance();
            BehaviourListNode::Thunk thunk = node.GetArmedThunk();
            if (thunk && behaviour->GetCachedScriptObject() == instance)
            {
                // Neither the node nor the behaviour is read after the call, which may
                // destroy them.
                MonoException* thrown = nullptr;
                thunk(instance, &thrown);
                if (thrown)
                    gArmedCallThrew(thrown, instance);
            }
            else
                (behaviour->*method)();
        }
    }
}

BehaviourManager& GetBehaviourManager()
{
    return *gBehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *gFixedBehaviourManager;
}

FixedBehaviourManager* GetFixedBehaviourManagerPtr() { return gFixedBehaviourManager; }

LateBehaviourManager& GetLateBehaviourManager()
{
    return *gLateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *gUpdateManager;
}

void CreateBehaviourManagers()
{
    // The four managers are created and destroyed together, so one pointer answers for all.
    if (gBehaviourManager != nullptr)
        return;
    gBehaviourManager = new BehaviourManager();
    gFixedBehaviourManager = new FixedBehaviourManager();
    gLateBehaviourManager = new LateBehaviourManager();
    gUpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    delete gBehaviourManager;
    delete gFixedBehaviourManager;
    delete gLateBehaviourManager;
    delete gUpdateManager;
    // Cleared so that CreateBehaviourManagers, which tests this pointer, can build a new set.
    gBehaviourManager = nullptr;
    gFixedBehaviourManager = nullptr;
    gLateBehaviourManager = nullptr;
    gUpdateManager = nullptr;
}

IMPLEMENT_CLASS_INIT_AND_CLEANUP(Behaviour)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
