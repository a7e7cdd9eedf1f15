/*
 * Tests how components are added, removed, destroyed, searched for and named. Typically a test
 * builds its scene with the fixture's Make, starts a LogCapture, clears the event list and then
 * makes the call, so the log and the events hold only what that call caused. Adding mostly refuses
 * through an error string, while the checked destruction logs its refusals. Destroyed objects are
 * followed by instance ID, and the callbacks of HookComponent call back into the destruction to
 * show how nested calls are answered.
 */
#include "ComponentRulesFixture.h"

#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/Pipeline.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
const char kTransformRefusal[] =
    "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game "
    "object instead. Destroying the transform component is not allowed.";
const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// Keeps the order of logging, so comparing with a Names list also checks which message came first.
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}
}

// --- Adding -------------------------------------------------------------------------------------

TEST_F(ComponentRulesTest, AddingAComponentAddsWhatItRequiresFirst)
{
    // Each entry gives the full component list after adding to an empty game object, in order:
    // HingeJoint needs a Rigidbody, which needs a Transform, so the Transform comes first.
    // AudioEchoFilter expects an empty list, because its required AudioBehaviour is abstract and
    // the call fails before anything is added.
    const std::pair<const char*, Names> cases[] = {
        {"MeshRenderer", {"Transform", "MeshRenderer"}},
        {"HingeJoint", {"Transform", "Rigidbody", "HingeJoint"}},
        {"GUILayer", {"Transform", "Camera", "GUILayer"}},
        {"AudioEchoFilter", {}},
        {"Pipeline", {"Pipeline"}},
    };
    for (const auto& [name, expected] : cases)
    {
        // A new game object for each case, since components left by an earlier one would already
        // meet the requirements.
        GameObject* gameObject = Make("go");
        std::string error;
        Component* added = AddComponent(*gameObject, Object::StringToClassID(name), nullptr, &error);
        EXPECT_EQ(ComponentNames(*gameObject), expected) << name;
        EXPECT_EQ(added != nullptr, !expected.empty()) << name;
        if (added != nullptr)
        {
            EXPECT_EQ(added->GetGameObjectPtr(), gameObject);
            EXPECT_TRUE(error.empty());
        }
    }
}

TEST_F(ComponentRulesTest, AnAddedComponentIsAwakeAndInItsListBeforeTheCallReturns)
{
    GameObject* gameObject = Make("go");
    Component* hook = AddComponent(*gameObject, HookComponent::kClassID, nullptr, nullptr);
    ASSERT_NE(hook, nullptr);
    // In the list (awake 8 on an active game object), then awoken as made from code.
    EXPECT_EQ(Events(), (Names{"go: Awake 8", "go: Awake 4"}));
    EXPECT_EQ(gameObject->GetComponentIndex(hook), 0);
}

TEST_F(ComponentRulesTest, RefusalsReportTheirReasonAndChangeNothing)
{
    // The scripts below differ in the state that makes AddComponent refuse them; none has a class
    // set, and each gets its own message.
    MonoScript* mismatched = NewObject<MonoScript>();
    mismatched->SetName("Mover");
    mismatched->SetScriptType(MonoScript::kScriptTypeClassNameDoesNotMatchFileName);
    MonoScript* compiling = NewObject<MonoScript>();
    compiling->SetName("Mover");
    compiling->SetScriptType(MonoScript::kScriptTypeNotInitialized);
    MonoScript* editor = NewObject<MonoScript>();
    editor->SetName("Tool");
    editor->SetScriptType(MonoScript::kScriptTypeNothingDerived);
    // The type is NothingDerived as well, but the expected message names the editor script: that
    // check comes first.
    editor->SetEditorScript(true);
    MonoScript* abstractScript = NewObject<MonoScript>();
    abstractScript->SetName("Base");
    abstractScript->SetScriptType(MonoScript::kScriptTypeClassIsAbstract);
    MonoScript* plain = NewObject<MonoScript>();
    plain->SetName("Helper");
    plain->SetScriptType(MonoScript::kScriptTypeScriptableObjectDerived);
    // Says it derives from MonoBehaviour, but its class is gone.
    MonoScript* unresolved = NewObject<MonoScript>();
    unresolved->SetName("Mover");
    // Type and class disagree here. The expected message puts the name in quotes, unlike the one
    // for Helper, so the two refusals can be told apart.
    unresolved->SetScriptType(MonoScript::kScriptTypeMonoBehaviourDerived);

    struct Case
    {
        int classID;
        MonoScript* script;
        const char* error;
    };
    const Case cases[] = {
        {ClassID(Texture2D), nullptr, "Can't add component because 'Texture2D' is not derived from Component."},
        {ClassID(BoxCollider), nullptr,
         "Can't add component 'BoxCollider' to Crate because such a component is already added to the game object!"},
        // A derived class counts as "such a component" too.
        {ClassID(Collider), nullptr,
         "Can't add component 'Collider' to Crate because such a component is already added to the game object!"},
        {ClassID(Behaviour), nullptr,
         "Cannot add component of type 'Behaviour' because it is abstract. Add component of type that is derived from "
         "'Behaviour' instead."},
        {ClassID(MonoBehaviour), nullptr, "Can't add script behaviour because the script couldn't be found."},
        {ClassID(MonoBehaviour), mismatched,
         "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {ClassID(MonoBehaviour), compiling,
         "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {ClassID(MonoBehaviour), editor,
         "Can't add script behaviour Tool because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        {ClassID(MonoBehaviour), abstractScript, "Can't add script behaviour Base. The script class can't be abstract!"},
        {ClassID(MonoBehaviour), plain, "Can't add script behaviour Helper. The script needs to derive from MonoBehaviour!"},
        {ClassID(MonoBehaviour), unresolved, "Can't add script behaviour 'Mover'. The script needs to derive from MonoBehaviour!"},
    };
    // The BoxCollider is there for the duplicate cases. It brings the Transform in, which
    // MeshRenderer then finds in place, so the list has three entries.
    GameObject* crate = Make("Crate", {"BoxCollider", "MeshRenderer"});
    const Names before = ComponentNames(*crate);
    ASSERT_EQ(before, (Names{"Transform", "BoxCollider", "MeshRenderer"}));
    for (const Case& c : cases)
    {
        // A new log and error string for each case, so a message can't carry over from the one
        // before.
        LogCapture log;
        std::string error;
        EXPECT_EQ(AddComponent(*crate, c.classID, c.script, &error), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.Count(), 0u) << "a refusal with an error string is not logged";
        EXPECT_EQ(ComponentNames(*crate), before);
        // Without an error string the refusal is only returned.
        EXPECT_EQ(AddComponent(*crate, c.classID, c.script, nullptr), nullptr);
    }
}

TEST_F(ComponentRulesTest, ARequirementOnAnAbstractClassIsLoggedWithItsConcreteClasses)
{
    GameObject* gameObject = Make("Speaker");
    LogCapture log;
    std::string error;
    // The error string is passed, yet this failure goes to the log, unlike the refusals in the
    // test above. The message offers two classes because AudioBehaviour itself can't be added.
    EXPECT_EQ(AddComponent(*gameObject, ClassID(AudioEchoFilter), nullptr, &error), nullptr);
    EXPECT_EQ(Messages(log), (Names{"Adding component failed. Add required component of type 'AudioListener' or "
                                    "'AudioSource' to the game object 'Speaker' first."}));
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    // The failed call leaves nothing behind, not even a Transform.
    EXPECT_TRUE(ComponentNames(*gameObject).empty());

    // With an audio behaviour in place the filter is accepted.
    ASSERT_NE(AddComponent(*gameObject, ClassID(AudioListener), nullptr, nullptr), nullptr);
    EXPECT_NE(AddComponent(*gameObject, ClassID(AudioEchoFilter), nullptr, nullptr), nullptr);
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "AudioListener", "AudioEchoFilter"}));
}

TEST_F(ComponentRulesTest, ClassesThatAllowSeveralAreAddedAgain)
{
    GameObject* gameObject = Make("Rig", {"AudioSource", "HingeJoint"});
    // The second HingeJoint finds the Rigidbody of the first, so the list below has two joints and
    // one Rigidbody.
    EXPECT_NE(AddComponent(*gameObject, ClassID(AudioSource), nullptr, nullptr), nullptr);
    EXPECT_NE(AddComponent(*gameObject, ClassID(HingeJoint), nullptr, nullptr), nullptr);
    EXPECT_EQ(ComponentNames(*gameObject),
              (Names{"Transform", "AudioSource", "Rigidbody", "HingeJoint", "AudioSource", "HingeJoint"}));
}

TEST_F(ComponentRulesTest, ComponentsAreAddedByNameWithOrWithoutTheEngineNamespace)
{
    GameObject* gameObject = Make("Ball");
    std::string error;
    Component* body = AddComponentByName(*gameObject, "TolvuEngine.Rigidbody", &error);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetClassID(), ClassID(Rigidbody));
    EXPECT_NE(AddComponentByName(*gameObject, "SphereCollider", &error), nullptr);
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "Rigidbody", "SphereCollider"}));

    // The namespace is cut off before the lookup, which is why the message names 'Nothing' alone.
    EXPECT_EQ(AddComponentByName(*gameObject, "TolvuEngine.Nothing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'Nothing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(*gameObject, "Texture2D", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Texture2D' is not derived from Component.");
}

TEST_F(ComponentRulesTest, ACreatedGameObjectIsActiveAndNamedAndItsFailuresAreLogged)
{
    LogCapture log;
    // One bad name doesn't stop the rest: 'Nothing' and the second BoxCollider are each logged,
    // and the components around them are still added. The list of names ends at the null pointer.
    GameObject* gameObject = CreateGameObject("Player", "Transform", "MeshFilter", "Nothing", "BoxCollider",
                                              "BoxCollider", nullptr);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "Player");
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_LT(gameObject->GetInstanceID(), 0);
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "MeshFilter", "BoxCollider"}));
    EXPECT_EQ(Messages(log), (Names{"Can't add component because class 'Nothing' doesn't exist!",
                                    "Can't add component 'BoxCollider' to Player because such a component is already "
                                    "added to the game object!"}));

    GameObject* bare = CreateGameObject("New Game Object", "Transform", nullptr);
    EXPECT_EQ(ComponentNames(*bare), (Names{"Transform"}));
    std::vector<GameObject*> untagged;
    for (GameObjectList::Node& node : GetActiveGameObjectLists().untagged)
        untagged.push_back(node.GetData());
    // The comparison is exact, so the list holds these two alone, in the order they were made.
    EXPECT_EQ(untagged, (std::vector<GameObject*>{gameObject, bare}));
}

// --- Removing -----------------------------------------------------------------------------------

TEST_F(ComponentRulesTest, AComponentOthersRequireCanOnlyGoWhenItIsNotTheLastOfItsKind)
{
    GameObject* gameObject = Make("Door", {"HingeJoint"});
    Rigidbody* body = gameObject->QueryComponent<Rigidbody>();
    // Starts with old text to show that the call replaces it.
    std::string error = "stale";
    EXPECT_FALSE(CanRemoveComponent(*body, error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");

    // Every dependent is named.
    ASSERT_NE(AddComponent(*gameObject, ClassID(HingeJoint), nullptr, nullptr), nullptr);
    ASSERT_NE(AddComponent(*gameObject, ClassID(ConstantForce), nullptr, nullptr), nullptr);
    EXPECT_FALSE(CanRemoveComponent(*body, error));
    // Dependents are listed per component in their order on the game object, so two HingeJoints
    // are named twice.
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint, HingeJoint, ConstantForce depends on it");

    // A second rigid body (past the uniqueness rule) makes either removable.
    ASSERT_NE(ProduceAndAddComponent(*gameObject, ClassID(Rigidbody), nullptr, nullptr), nullptr);
    // With two Rigidbodies one is left after the removal, which is enough for all three
    // dependents. A successful check also empties the error string.
    EXPECT_TRUE(CanRemoveComponent(*body, error));
    EXPECT_EQ(error, "");

    // The Transform is refused by a rule of its own, with a fixed message instead of a list of
    // dependents.
    EXPECT_FALSE(CanRemoveComponent(TransformOf(*gameObject), error));
    EXPECT_EQ(error, kTransformRefusal);

    // The check compares exact class IDs: the filter requires AudioBehaviour, not AudioSource.
    GameObject* speaker = Make("Speaker", {"AudioSource", "AudioEchoFilter"});
    EXPECT_TRUE(CanRemoveComponent(*speaker->QueryComponent<AudioSource>(), error));

    // A component that is on no game object is refused without a reason.
    Pipeline* loose = NewObject<Pipeline>();
    // An empty string goes with this refusal as well as with success, so callers have to look at
    // the returned value.
    EXPECT_FALSE(CanRemoveComponent(*loose, error));
    EXPECT_EQ(error, "");
}

TEST_F(ComponentRulesTest, ImmediateDestructionOfAComponentTellsItAndRemovesIt)
{
    GameObject* gameObject = Make("go", {"HookComponent", "Pipeline"});
    Component* hook = gameObject->QueryComponent<HookComponent>();
    Events().clear();
    LogCapture log;
    DestroyObjectImmediateChecked(hook);
    // Deactivate comes before WillDestroy, and mode 2 is the one for removing a single component;
    // destroying a whole game object uses 3.
    EXPECT_EQ(Events(), (Names{"go: Deactivate 2", "go: WillDestroy"}));
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Pipeline"}));
    EXPECT_EQ(log.Count(), 0u);

    // On an inactive game object there is nothing to deactivate.
    Component* second = AddComponent(*gameObject, HookComponent::kClassID, nullptr, nullptr);
    gameObject->Deactivate(kNormalDeactivate);
    // Cleared after deactivating, so the Deactivate event of that call isn't taken for one from
    // the destruction.
    Events().clear();
    const int secondID = second->GetInstanceID();
    DestroyObjectImmediateChecked(second);
    EXPECT_EQ(Events(), (Names{"go: WillDestroy"}));
    EXPECT_FALSE(IsAlive(secondID));

    // A component on no game object is told and destroyed.
    HookComponent* loose = NewObject<HookComponent>();
    const int looseID = loose->GetInstanceID();
    Events().clear();
    DestroyObjectImmediateChecked(loose);
    EXPECT_EQ(Events(), (Names{"(none): WillDestroy"}));
    EXPECT_FALSE(IsAlive(looseID));
    // Null is accepted silently while immediate destruction is allowed; the next test shows it
    // logged when it is not.
    DestroyObjectImmediateChecked(nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ComponentRulesTest, ImmediateDestructionRefusalsAreLoggedAndChangeNothing)
{
    GameObject* gameObject = Make("Door", {"HingeJoint"});
    Rigidbody* body = gameObject->QueryComponent<Rigidbody>();
    Transform* transform = &TransformOf(*gameObject);
    {
        // Each block has its own LogCapture, so its messages are counted apart from the others.
        LogCapture log;
        DestroyObjectImmediateChecked(transform);
        DestroyObjectImmediateChecked(body);
        EXPECT_EQ(Messages(log), (Names{kTransformRefusal, "Can't remove Rigidbody because HingeJoint depends on it"}));
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "Rigidbody", "HingeJoint"}));
    }
    {
        SetDisallowImmediateDestruction(true);
        LogCapture log;
        DestroyObjectImmediateChecked(gameObject);
        // The ban is checked before the pointer, so null is refused with the same message.
        DestroyObjectImmediateChecked(nullptr);
        // Lifted before the checks, since the following blocks need immediate destruction to work.
        SetDisallowImmediateDestruction(false);
        EXPECT_EQ(Messages(log), (Names{"Destroying object immediately is not permitted during physics trigger and "
                                        "contact callbacks. You must use Destroy instead.",
                                        "Destroying object immediately is not permitted during physics trigger and "
                                        "contact callbacks. You must use Destroy instead."}));
        EXPECT_TRUE(IsAlive(gameObject->GetInstanceID()));
    }
    {
        // The physics manager skips the dependency check.
        LogCapture log;
        const int bodyID = body->GetInstanceID();
        DestroyObjectImmediateChecked(body, true);
        EXPECT_FALSE(IsAlive(bodyID));
        // The joint stays behind without the Rigidbody it requires.
        EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "HingeJoint"}));
        EXPECT_EQ(log.Count(), 0u);
    }
    {
        // ProduceAndAddComponent doesn't apply the rules of AddComponent, which would refuse a
        // MonoBehaviour without a script.
        MonoBehaviour* script = static_cast<MonoBehaviour*>(ProduceAndAddComponent(*gameObject, ClassID(MonoBehaviour), nullptr, nullptr));
        ASSERT_NE(script, nullptr);
        script->SetIsDestroying(true);
        LogCapture log;
        DestroyObjectImmediateChecked(script);
        EXPECT_EQ(Messages(log), (Names{kMultipleTimes}));
        EXPECT_TRUE(IsAlive(script->GetInstanceID()));
        // The mark is taken off again so that the fixture's cleanup finds the behaviour in its
        // ordinary state.
        script->SetIsDestroying(false);
    }
}

TEST_F(ComponentRulesTest, AComponentThatAScriptDestroysWhileBeingToldIsNotDestroyedAgain)
{
    // There are two moments at which the component is told, and a nested destruction may come from
    // either.
    for (bool inDeactivate : {true, false})
    {
        GameObject* gameObject = Make("go", {"HookComponent"});
        HookComponent* hook = gameObject->QueryComponent<HookComponent>();
        const int hookID = hook->GetInstanceID();
        // Like a script's OnDisable, the hook runs once.
        if (inDeactivate)
            hook->onDeactivate = [hook] {
                // Cleared before the nested call, which could otherwise run this callback again
                // and again.
                hook->onDeactivate = nullptr;
                DestroyObjectImmediateChecked(hook);
            };
        else
            hook->onWillDestroy = [hook] {
                hook->onWillDestroy = nullptr;
                DestroyObjectImmediateChecked(hook);
            };
        LogCapture log;
        // The nested call completes the destruction. When control returns to the outer call the
        // component is gone, so it must neither touch it nor log anything.
        DestroyObjectImmediateChecked(hook);
        EXPECT_FALSE(IsAlive(hookID));
        EXPECT_TRUE(ComponentNames(*gameObject).empty());
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(ComponentRulesTest, DestroyingAGameObjectTwiceFromItsDeactivationIsRefused)
{
    GameObject* gameObject = Make("go", {"Transform", "HookComponent"});
    HookComponent* hook = gameObject->QueryComponent<HookComponent>();
    const int gameObjectID = gameObject->GetInstanceID();
    const int hookID = hook->GetInstanceID();
    const int transformID = TransformOf(*gameObject).GetInstanceID();
    int calls = 0;
    // Unlike in the test above, the callback isn't cleared: both nested calls are refused while
    // the game object is being destroyed, so it is not entered again and calls stays 1.
    hook->onDeactivate = [&calls, gameObject] {
        ++calls;
        DestroyObjectImmediateChecked(gameObject);
        // Its own components are refused too while the hierarchy goes.
        DestroyObjectImmediateChecked(gameObject->QueryComponent<HookComponent>());
    };
    LogCapture log;
    DestroyObjectImmediateChecked(gameObject);
    EXPECT_EQ(calls, 1);
    // One message is for the game object and one for its component.
    EXPECT_EQ(Messages(log), (Names{kMultipleTimes, kMultipleTimes}));
    // The refusals stop the nested calls alone; the outer destruction still runs to its end.
    for (int id : {gameObjectID, hookID, transformID})
        EXPECT_FALSE(IsAlive(id));
}

TEST_F(ComponentRulesTest, AHierarchyIsToldTopDownAndDeletedBottomUp)
{
    GameObject* root = Make("root", {"Transform", "HookComponent"});
    GameObject* a = Make("a", {"Transform", "HookComponent"});
    GameObject* b = Make("b", {"Transform", "HookComponent"});
    GameObject* a1 = Make("a1", {"Transform", "HookComponent"});
    GameObject* keeper = Make("keeper", {"Transform"});
    // keeper stands above the destroyed part and must survive it, with root taken out of its
    // children.
    TransformOf(*root).SetParent(&TransformOf(*keeper));
    TransformOf(*a).SetParent(&TransformOf(*root));
    TransformOf(*b).SetParent(&TransformOf(*root));
    TransformOf(*a1).SetParent(&TransformOf(*a));

    // All IDs are collected in advance, from components as well as game objects, because the
    // pointers are of no use afterwards.
    std::vector<int> ids;
    for (GameObject* gameObject : {root, a, b, a1})
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            ids.push_back(gameObject->GetComponentPtrAtIndex(i)->GetInstanceID());
    for (GameObject* gameObject : {root, a, b, a1})
        ids.push_back(gameObject->GetInstanceID());

    // While the hierarchy is told, every member is already inactive and being destroyed.
    std::vector<std::string> seen;
    root->QueryComponent<HookComponent>()->onWillDestroy = [&] {
        for (GameObject* gameObject : {root, a, b, a1})
            seen.push_back(std::string(gameObject->GetName()) + (gameObject->IsActive() ? " active" : " inactive") +
                           (gameObject->IsDestroying() ? " destroying" : ""));
    };
    Events().clear();
    DestroyObjectImmediateChecked(root);
    // Depth first: a and its child a1 are told before b, and each object gets both calls before
    // the next one gets its first.
    EXPECT_EQ(Events(), (Names{"root: Deactivate 3", "root: WillDestroy", "a: Deactivate 3", "a: WillDestroy",
                               "a1: Deactivate 3", "a1: WillDestroy", "b: Deactivate 3", "b: WillDestroy"}));
    // At the moment root's component hears WillDestroy, just root is inactive and marked; a, b and
    // a1 are still active and unmarked, as their turn comes later.
    EXPECT_EQ(seen, (Names{"root inactive destroying", "a active", "b active", "a1 active"}));
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(TransformOf(*keeper).GetChildrenCount(), 0);
}

TEST_F(ComponentRulesTest, DeletingAGameObjectAndItsComponentsTellsNobody)
{
    GameObject* gameObject = Make("go", {"HookComponent", "Pipeline"});
    std::vector<int> ids{gameObject->GetInstanceID()};
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        ids.push_back(gameObject->GetComponentPtrAtIndex(i)->GetInstanceID());
    Events().clear();
    // This is the plain deletion the fixture's TearDown uses: neither Deactivate nor WillDestroy
    // reaches the components.
    DeleteGameObjectAndComponents(*gameObject);
    EXPECT_TRUE(Events().empty());
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id));
}

// --- Searching, broadcasting, display ------------------------------------------------------------

TEST_F(ComponentRulesTest, TagSearchesWalkTheActiveTaggedGameObjects)
{
    GameObject* first = Make("first");
    GameObject* inactive = Make("inactive");
    GameObject* second = Make("second");
    GameObject* other = Make("other");
    for (GameObject* gameObject : {first, inactive, second})
        gameObject->SetTag(7);
    other->SetTag(8);
    // Deactivated after it was tagged, so it has to drop out of the tagged objects that the
    // searches walk.
    inactive->Deactivate(kNormalDeactivate);

    EXPECT_EQ(FindGameObjectWithTag(7), first);
    EXPECT_EQ(FindGameObjectWithTag(8), other);
    EXPECT_EQ(FindGameObjectWithTag(9), nullptr);
    // Starts with an entry to show that results are appended and earlier content is kept.
    std::vector<GameObject*> found{other};
    FindGameObjectsWithTag(7, found);
    EXPECT_EQ(found, (std::vector<GameObject*>{other, first, second}));
}

TEST_F(ComponentRulesTest, TheMainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    GameObject* untaggedCamera = Make("untagged", {"Camera"});
    GameObject* disabled = Make("disabled", {"Camera"});
    GameObject* noCamera = Make("noCamera");
    GameObject* main = Make("main", {"Camera"});
    // The objects are tagged in this order so that the search has to pass over a disabled camera
    // and an object without one before it reaches main. The camera on untaggedCamera is left
    // without the tag and doesn't count.
    for (GameObject* gameObject : {disabled, noCamera, main})
        gameObject->SetTag(5);
    disabled->QueryComponent<Camera>()->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), main->QueryComponent<Camera>());
    EXPECT_NE(untaggedCamera->QueryComponent<Camera>(), nullptr);
}

namespace
{
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}
// The handler is a plain function pointer and can't capture, so the test's callback is reached
// through this global.
std::function<void(GameObject&)> gOnReceive;
// Handlers get the component as an Object. The cast holds because the test registers this handler
// for HookComponent alone. The name is recorded before the callback, which may change or destroy
// objects.
void Receive(Object* receiver, int, MessageData&)
{
    GameObject& gameObject = static_cast<Component*>(receiver)->GetGameObject();
    Received().push_back(gameObject.GetName());
    if (gOnReceive)
        gOnReceive(gameObject);
}
}

TEST_F(ComponentRulesTest, ABroadcastReachesTheActiveGameObjectsInIDOrderAndSeesTheirChanges)
{
    // SetUp has already built the handler table, so it is built again to take in this handler.
    RegisterMessageHandler(HookComponent::kClassID, kLayersChanged, &Receive, 0);
    GameObject::BuildMessageHandlerTable();
    // Made in this order, so their IDs descend: "d" has the lowest.
    GameObject* a = Make("a", {"HookComponent"});
    GameObject* b = Make("b", {"HookComponent"});
    GameObject* c = Make("c", {"HookComponent"});
    GameObject* d = Make("d", {"HookComponent"});
    GameObject* asleep = Make("asleep", {"HookComponent"});
    asleep->Deactivate(kNormalDeactivate);

    Received().clear();
    // "c" goes to sleep when "d" hears the message, "a" is woken; destroyed "b" is skipped.
    gOnReceive = [&](GameObject& receiver) {
        if (&receiver != d)
            return;
        c->Deactivate(kNormalDeactivate);
        DestroyObjectImmediateChecked(b);
        asleep->Activate();
    };
    MessageData data;
    SendMessageToAllActiveGameObjects(kLayersChanged, data);
    // The callback refers to locals of this test, so it is taken out before they go.
    gOnReceive = nullptr;
    // d is told first. By the time their turns come c is inactive and b destroyed, so both are
    // skipped. asleep becomes active during d's turn but isn't told, and a, with the highest ID,
    // is told last.
    EXPECT_EQ(Received(), (Names{"d", "a"}));
}

TEST_F(ComponentRulesTest, ObjectsAreDisplayedWithTheirEngineType)
{
    GameObject* cube = Make("Cube", {"BoxCollider"});
    EXPECT_EQ(ObjectToDisplayString(&TransformOf(*cube)), "Cube (TolvuEngine.Transform)");
    EXPECT_EQ(ObjectToDisplayString(cube), "Cube (TolvuEngine.GameObject)");
    EXPECT_EQ(ObjectToDisplayString(nullptr), "null");
    // Found through its base class Collider, but shown under its exact class.
    EXPECT_EQ(GetComponentDisplayName(*cube->QueryComponent<Collider>()), "BoxCollider");

    MonoScript* script = NewObject<MonoScript>();
    script->SetName("Mover");
    script->SetClassIdentity("Mover", "Game", "Assembly-CSharp.dll");
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(ProduceAndAddComponent(*cube, ClassID(MonoBehaviour), script, nullptr));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScript(), PPtr<MonoScript>(script));
    // There are two forms: the component's display name is the script's name with "(Script)",
    // while the object string shows the owner's name with the namespace and class.
    EXPECT_EQ(GetComponentDisplayName(*behaviour), "Mover (Script)");
    EXPECT_EQ(ObjectToDisplayString(behaviour), "Cube (Game.Mover)");
    // Without a script the display name falls back to the engine class.
    behaviour->SetScript(PPtr<MonoScript>());
    EXPECT_EQ(GetComponentDisplayName(*behaviour), "MonoBehaviour");
}

TEST_F(ComponentRulesTest, ComponentLookupsByClassOrScriptAndResetAndAwake)
{
    GameObject* gameObject = Make("go", {"BoxCollider", "HookComponent"});
    // A search for a base class finds a derived component.
    EXPECT_EQ(FindComponentOfClassOrScript(*gameObject, ClassID(Collider), nullptr),
              gameObject->QueryComponent<Collider>());
    EXPECT_EQ(FindComponentOfClassOrScript(*gameObject, ClassID(MonoBehaviour), nullptr), nullptr);
    // No class was set on this script and the object carries no behaviour, so there is nothing to
    // match.
    MonoScript* unresolved = NewObject<MonoScript>();
    EXPECT_EQ(FindComponentOfClassOrScript(*gameObject, ClassID(MonoBehaviour), unresolved), nullptr);

    Events().clear();
    ResetAndAwakeObject(*gameObject->QueryComponent<HookComponent>());
    // One Awake with mode 0, not the 4 of a component made from code; the reset itself leaves no
    // event.
    EXPECT_EQ(Events(), (Names{"go: Awake 0"}));
}

TEST_F(ComponentRulesTest, ScriptBehavioursAreAddedAgainAndCountedByTheirScriptClass)
{
    // Class handles the script runtime never sees: without a script runtime manager no
    // managed query runs, so only their identity matters.
    static int mover;
    // Two separate variables give two distinct addresses, enough to serve as two classes.
    static int jumper;
    MonoScript* moverScript = NewObject<MonoScript>();
    moverScript->SetName("Mover");
    moverScript->SetClass(reinterpret_cast<MonoClass*>(&mover));
    moverScript->SetScriptType(MonoScript::kScriptTypeMonoBehaviourDerived);
    MonoScript* jumperScript = NewObject<MonoScript>();
    jumperScript->SetName("Jumper");
    jumperScript->SetClass(reinterpret_cast<MonoClass*>(&jumper));
    jumperScript->SetScriptType(MonoScript::kScriptTypeMonoBehaviourDerived);

    GameObject* gameObject = Make("Hero", {"Transform"});
    std::string error;
    Component* first = AddComponent(*gameObject, ClassID(MonoBehaviour), moverScript, &error);
    // The same script is accepted twice, so several behaviours of one script class may share a
    // game object.
    Component* second = AddComponent(*gameObject, ClassID(MonoBehaviour), moverScript, &error);
    Component* other = AddComponent(*gameObject, ClassID(MonoBehaviour), jumperScript, &error);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(other, nullptr);
    // All three appear as MonoBehaviour in the list below, so GetScript is what tells them apart.
    EXPECT_EQ(static_cast<MonoBehaviour*>(first)->GetScript(), PPtr<MonoScript>(moverScript));
    EXPECT_EQ(static_cast<MonoBehaviour*>(other)->GetScript(), PPtr<MonoScript>(jumperScript));
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "MonoBehaviour", "MonoBehaviour", "MonoBehaviour"}));

    // Nothing depends on a script here, so each can go; the display name is its script's.
    EXPECT_TRUE(CanRemoveComponent(*other, error));
    EXPECT_EQ(GetComponentDisplayName(*other), "Jumper (Script)");
    DestroyObjectImmediateChecked(second);
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "MonoBehaviour", "MonoBehaviour"}));

    // A component without requirements goes as freely as it came.
    Component* pipeline = AddComponent(*gameObject, ClassID(Pipeline), nullptr, &error);
    ASSERT_NE(pipeline, nullptr);
    // Pipeline isn't among the classes that allow several, so the second one is refused.
    EXPECT_EQ(AddComponent(*gameObject, ClassID(Pipeline), nullptr, &error), nullptr);
    EXPECT_TRUE(CanRemoveComponent(*pipeline, error));
    DestroyObjectImmediateChecked(pipeline);
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "MonoBehaviour", "MonoBehaviour"}));
}
