#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <map>
#include <memory>
#include <utility>

class Behaviour;
typedef struct _MonoObject MonoObject;
typedef struct _MonoException MonoException;
typedef List<Behaviour> BehaviourList;

// A member's node in an update manager's lists. A script behaviour may arm it with the
// thunk its manager's method would call and the instance it would call it on: the walk then
// calls the thunk itself, skipping the method's dispatch and checks, for as long as the
// behaviour's instance is the armed one. The behaviour disarms the node before anything
// else that call depends on can change.
class BehaviourListNode : public ListNode<Behaviour>
{
public:
    typedef void (*Thunk)(MonoObject* instance, MonoException** thrown);
    explicit BehaviourListNode(Behaviour* data = nullptr) : ListNode<Behaviour>(data) {}

    void Arm(Thunk thunk, MonoObject* instance)
    {
        m_Thunk = thunk;
        m_Instance = instance;
    }
    void Disarm() { Arm(nullptr, nullptr); }
    Thunk GetArmedThunk() const { return m_Thunk; }
    MonoObject* GetArmedInstance() const { return m_Instance; }

private:
    Thunk m_Thunk = nullptr;
    MonoObject* m_Instance = nullptr;
};

// Reports an exception an armed call threw, with the instance it was called on (the
// behaviour may be gone by then). Set by whoever arms nodes, before arming one.
typedef void (*ArmedCallThrewFunction)(MonoException* thrown, MonoObject* instance);
void SetArmedCallThrewFunction(ArmedCallThrewFunction function);

// The base of every component that can be switched on and off. It turns "enabled and on
// an active game object" into exactly one AddToManager when that becomes true and one
// RemoveFromManager when it stops being true.
class Behaviour : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Behaviour, Component)
    DECLARE_OBJECT_SERIALIZE(Behaviour)
public:
    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(int awakeMode) override;
    void Deactivate(int mode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    // Each subclass registers itself where it needs to; the base joins nothing.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    bool GetEnabled() const { return m_Enabled; }
    bool IsAddedToManager() const { return m_IsAddedToManager; }
    void UpdateEnabledState(bool active);

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.TransferWithTypeString(m_Enabled, "m_Enabled", "UInt8", 0x101);
        transfer.Align();
    }

private:
    bool m_Enabled;
    bool m_IsAddedToManager;
};

// An ordered map from a key to the members of that key: the active list, walked by
// Update, and the pending list, where additions wait for the next walk. Removal is the
// member unlinking its own node; the manager is not involved.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    // Appends to the key's pending list; a node linked elsewhere is unlinked first.
    void AddBehaviour(BehaviourListNode& node, int key);
    // Moves every pending member, in order, to the end of its key's active list.
    void IntegrateLists();

protected:
    // Calls the method once on every member, keys in ascending order, or the member's armed
    // thunk in its place. Members removed during the walk that were not called yet are not
    // called; members added wait.
    void CommonUpdate(void (Behaviour::*method)());

private:
    typedef std::pair<std::unique_ptr<BehaviourList>, std::unique_ptr<BehaviourList>> Lists;  // active, pending
    std::map<int, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::Update); }
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::FixedUpdate); }
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::LateUpdate); }
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::Update); }
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
// Null before CreateBehaviourManagers (tools and tests that run no player loop).
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// The class-init and class-cleanup callbacks of Behaviour.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
