/*
 * Checks when behaviours join and leave their managers, in which order a manager calls them, and
 * how the enabled flag is stored. A test behaviour writes its calls, joins and departures to one
 * shared log, which the tests compare with the expected sequence. Attaching it to an active game
 * object or changing its enabled state leads to the join and leave hooks, and a manager's update
 * then walks the linked members. The managers must exist before a behaviour is attached and stay
 * until the game objects are cleaned up.
 */
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectTestUtility.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

#include <functional>

namespace
{
// Shared by all behaviours of a test: a plain name is an Update, "+" a join and "-" a departure.
// Cleared at the end of SetUp and at the start of Walk.
std::vector<std::string> gCalls;

// Joins the update manager under its key and records its calls; a test may give it
// something to do inside its Update.
class KeyedBehaviour : public Behaviour
{
public:
    static constexpr int kClassID = 191;
    static constexpr int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "KeyedBehaviour"; }
    static constexpr bool IsAbstractStatic() { return false; }
    KeyedBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode), m_Node(this) {}
    int GetClassID() const override { return kClassID; }

    void Update() override
    {
        // Logged before the action runs, so joins and departures that the action causes appear
        // after the name of their cause.
        gCalls.push_back(name);
        if (onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { gCalls.push_back("fixed " + name); }
    void LateUpdate() override { gCalls.push_back("late " + name); }
    void AddToManager() override
    {
        gCalls.push_back("+" + name);
        (manager != nullptr ? *manager : GetBehaviourManager()).AddBehaviour(m_Node, key);
    }
    // Unlinks through the node alone, so neither the key nor the manager is needed to leave.
    void RemoveFromManager() override
    {
        gCalls.push_back("-" + name);
        m_Node.RemoveFromList();
    }

    std::string name;
    // Read at the moment of joining; a later change has no effect until the behaviour leaves and
    // joins again.
    int key = 0;
    // The manager it joins; null: the behaviour manager.
    BaseBehaviourManager* manager = nullptr;
    std::function<void()> onUpdate;

private:
    // The link in the manager's list. It is built with a pointer to its behaviour and is a member,
    // so each behaviour can be in one list at a time.
    BehaviourListNode m_Node;
};

// Passed as a callback in SetUp. It enters the class with Behaviour as its base and with the
// factory that makes instances.
void RegisterKeyedBehaviourClass()
{
    Object::RegisterClass(KeyedBehaviour::kClassID, ClassID(Behaviour), "KeyedBehaviour", sizeof(KeyedBehaviour),
                          &ProduceObject<KeyedBehaviour>, false);
}

typedef std::vector<std::string> Calls;

class BehaviourTest : public GameObjectTest
{
protected:
    // Does not call the base SetUp: the registry is rebuilt here, and the test class has to be in
    // it before InitializeClasses.
    void SetUp() override
    {
        // As the game-object fixture does, with this class entered before initialisation.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClassIDCallbacks(KeyedBehaviour::kClassID, &RegisterKeyedBehaviourClass, nullptr, nullptr);
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        // Needed before any behaviour is attached, since joining asks for a manager at once.
        CreateBehaviourManagers();
        m_GameObject = MakeGameObject("go");
        m_GameObject->Activate();
        gCalls.clear();
    }
    void TearDown() override
    {
        // The managers go after the base clean-up, so that a node unlinked there still has a list
        // to leave.
        GameObjectTest::TearDown();
        DestroyBehaviourManagers();
    }

    // Sets name, key and manager before attaching, because attaching to an active object calls
    // AddToManager straight away, which reads all three. Without a game object given, the
    // fixture's active one is used.
    KeyedBehaviour* Add(const std::string& name, int key, GameObject* gameObject = nullptr,
                        BaseBehaviourManager* manager = nullptr)
    {
        KeyedBehaviour* b = MakeComponent<KeyedBehaviour>();
        b->name = name;
        b->key = key;
        b->manager = manager;
        (gameObject ? gameObject : m_GameObject)->AddComponentInternal(b);
        return b;
    }

    // Runs one pass of the behaviour manager and returns a copy of what it logged. Clearing first
    // drops the joins and departures of the set-up.
    Calls Walk()
    {
        gCalls.clear();
        GetBehaviourManager().Update();
        return gCalls;
    }

    GameObject* m_GameObject = nullptr;
};
}

TEST_F(BehaviourTest, MembersRunByKeyThenByOrderOfAdding)
{
    Add("five", 5);
    Add("minus", -1);
    Add("zero", 0);
    Add("five2", 5);
    EXPECT_EQ(gCalls, (Calls{"+five", "+minus", "+zero", "+five2"}));
    EXPECT_EQ(Walk(), (Calls{"minus", "zero", "five", "five2"}));
    // A second pass gives the same order, so walking leaves the lists as they were.
    EXPECT_EQ(Walk(), (Calls{"minus", "zero", "five", "five2"}));
}

TEST_F(BehaviourTest, AddedStateFollowsEnabledAndActive)
{
    GameObject* inactive = MakeGameObject("inactive");
    KeyedBehaviour* b = Add("b", 0, inactive);
    b->SetEnabled(false);
    b->SetEnabled(true);
    EXPECT_TRUE(gCalls.empty());  // inactive: only the flag
    EXPECT_FALSE(b->IsAddedToManager());
    inactive->Activate();
    EXPECT_EQ(gCalls, (Calls{"+b"}));
    // Already enabled and added: no second join is logged.
    b->SetEnabled(true);
    EXPECT_EQ(gCalls, (Calls{"+b"}));
    b->SetEnabled(false);
    b->SetEnabled(false);
    EXPECT_EQ(gCalls, (Calls{"+b", "-b"}));
    b->SetEnabled(true);
    // Deactivating makes the behaviour leave but keeps its enabled flag, so the flag alone does
    // not tell whether it is in a manager.
    inactive->Deactivate(0);
    EXPECT_EQ(gCalls, (Calls{"+b", "-b", "+b", "-b"}));
    EXPECT_TRUE(b->GetEnabled());
    EXPECT_TRUE(Walk().empty());
}

TEST_F(BehaviourTest, ChangesDuringAWalkNeitherSkipNorRepeatOthers)
{
    KeyedBehaviour* a = Add("a", 0);
    KeyedBehaviour* b = Add("b", 0);
    KeyedBehaviour* c = Add("c", 0);
    KeyedBehaviour* d = Add("d", 0);
    KeyedBehaviour* late = Add("late", 0);
    // Starts out of the list, so that enabling it from b's action is a join in the middle of the
    // walk.
    late->SetEnabled(false);
    // a disables itself, b disables the later c and enables late, d re-adds itself.
    a->onUpdate = [a] { a->SetEnabled(false); };
    b->onUpdate = [c, late] {
        c->SetEnabled(false);
        late->SetEnabled(true);
    };
    d->onUpdate = [d] {
        d->SetEnabled(false);
        d->SetEnabled(true);
    };
    // a's departure does not lose b; c leaves before its turn and is not called; late joins but
    // waits; d rejoins without running twice.
    EXPECT_EQ(Walk(), (Calls{"a", "-a", "b", "-c", "+late", "d", "-d", "+d"}));
    a->onUpdate = b->onUpdate = d->onUpdate = nullptr;
    // d comes last because it rejoined behind late; a and c are still disabled.
    EXPECT_EQ(Walk(), (Calls{"b", "late", "d"}));
}

TEST_F(BehaviourTest, MembersAddedOrRemovedDuringAWalkUnderOtherKeysWaitOrDropAtOnce)
{
    KeyedBehaviour* zero = Add("zero", 0);
    Add("ten", 10);
    KeyedBehaviour* twenty = Add("twenty", 20);
    KeyedBehaviour* lower = Add("lower", -5);
    KeyedBehaviour* higher = Add("higher", 15);
    lower->SetEnabled(false);
    higher->SetEnabled(false);
    // Joining a key below or above the running one waits for the next walk, even though
    // the walk has not reached the higher key yet; leaving one drops the call at once.
    zero->onUpdate = [=] {
        lower->SetEnabled(true);
        higher->SetEnabled(true);
        twenty->SetEnabled(false);
    };
    // "ten" still runs after the lists on both sides of it changed. "higher", at key 15, lies
    // ahead of the walk and waits all the same, while "twenty" is gone before its turn.
    EXPECT_EQ(Walk(), (Calls{"zero", "+lower", "+higher", "-twenty", "ten"}));
    zero->onUpdate = nullptr;
    // Now the order is by key: -5, 0, 10, 15.
    EXPECT_EQ(Walk(), (Calls{"lower", "zero", "ten", "higher"}));
}

TEST_F(BehaviourTest, EachManagerCallsItsOwnMethodOnItsOwnMembers)
{
    // This manager and the behaviour manager both call Update, so it is the name in the log that
    // shows whose members ran.
    Add("u", 0, nullptr, &GetUpdateManager());
    KeyedBehaviour* fixed = Add("f", 0, nullptr, &GetFixedBehaviourManager());
    Add("l", 0, nullptr, &GetLateBehaviourManager());
    Add("b", 0);
    struct Case
    {
        BaseBehaviourManager* manager;
        Calls calls;
    };
    const Case cases[] = {
        {&GetBehaviourManager(), {"b"}},
        {&GetFixedBehaviourManager(), {"fixed f"}},
        {&GetLateBehaviourManager(), {"late l"}},
        {&GetUpdateManager(), {"u"}},
    };
    for (const Case& c : cases)
    {
        gCalls.clear();
        c.manager->Update();
        EXPECT_EQ(gCalls, c.calls);
    }
    // The departure has to reach the fixed manager's list, although no manager is named in the
    // call.
    fixed->SetEnabled(false);
    gCalls.clear();
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(BehaviourTest, StoresTheEnabledFlagAfterTheComponentPart)
{
    KeyedBehaviour* b = Add("b", 0);
    b->SetEnabled(false);
    std::vector<UInt8> bytes;
    {
        // The inner scope ends the writer and its cache before the bytes are examined and read
        // back.
        MemoryCacher cache(bytes, false);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Init(cache);
        b->TransferBinaryWrite(transfer);
        transfer.GetCachedWriter().CompleteWriting();
    }
    // The component part, the flag, then padding to 4.
    ASSERT_EQ(bytes.size() % 4, 0u);
    // Four bytes for the flag with its padding leave at least four for the component part.
    ASSERT_GE(bytes.size(), 8u);
    const size_t flag = bytes.size() - 4;
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + flag, bytes.end()), (std::vector<UInt8>{0, 0, 0, 0}));
    // Changes the flag's byte and nothing else, so the data read back differs from what was
    // written in this one value.
    bytes[flag] = 1;
    KeyedBehaviour* copy = MakeComponent<KeyedBehaviour>();
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    copy->TransferBinaryRead(transfer);
    // The reader must also consume the three padding bytes, or whatever follows in a stream would
    // be read from the wrong place.
    EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
    EXPECT_TRUE(copy->GetEnabled());
    // The copy is attached to no game object, so reading an enabled flag does not make it join a
    // manager.
    EXPECT_FALSE(copy->IsAddedToManager());
}
