// GameObject and Component for scripts: tags, component lookups and additions, activation,
// messages, shortcuts, and destroyed receivers.
#include "ObjectTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

namespace
{
// Invokes a static method of GameObjectProbes, found by name and argument count. Without an
// exception pointer, a managed throw fails the test; with one, the throw is handed back, or null
// if there was none, so one variable can serve several calls. The result is null when the method
// is missing and for managed methods that return nothing or null.
MonoObject* Call(const char* method, std::initializer_list<void*> arguments, MonoObject** exception = nullptr)
{
    std::vector<void*> args(arguments);
    MonoImage* image = ObjectTestImage();
    MonoClass* probes = mono_class_from_name(image, "TolvuObjectTests", "GameObjectProbes");
    MonoMethod* m = probes ? mono_class_get_method_from_name(probes, method, int(args.size())) : nullptr;
    EXPECT_NE(m, nullptr) << method;
    // The failure is already recorded; returning here avoids invoking a null method.
    if (!m)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args.data(), &thrown);
    if (exception)
        *exception = thrown;
    else
        EXPECT_EQ(thrown, nullptr) << method << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
    return result;
}

// A null result counts as false, so an EXPECT_FALSE on it can't tell false from a missing value.
// Managed booleans are read as MonoBoolean, not as a C++ bool.
bool Bool(MonoObject* boxed)
{
    return boxed && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

// A null result becomes -12345, a value no test expects, so it fails a comparison instead of
// crashing in the unboxing.
int Int(MonoObject* boxed)
{
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : -12345;
}

MonoString* Str(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

// Gives the managed System.Type object, which is what a probe parameter of type Type needs in
// place of the class pointer.
MonoReflectionType* TypeOfClass(MonoClass* klass)
{
    return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
}

MonoReflectionType* EngineType(const char* name)
{
    return TypeOfClass(EngineClass(name));
}

// A misspelt class name is reported here, by name, before the null result can puzzle a later
// check.
MonoClass* TestClass(const char* name)
{
    MonoClass* klass = mono_class_from_name(ObjectTestImage(), "TolvuObjectTests", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

Transform* TransformOf(GameObject* go)
{
    return go->QueryComponent<Transform>();
}

// The child is not added to the fixture's list; only roots are recorded there, and the child hangs
// below one through its Transform.
GameObject* Child(GameObject* parent, const char* name)
{
    GameObject* child = MakeGameObject(name);
    TransformOf(child)->SetParent(TransformOf(parent));
    return child;
}

// The script of a test class, made once as the player's stored scripts are: registered with
// the manager and bound to the class.
void EnsureScript(const char* className)
{
    MonoClass* klass = TestClass(className);
    MonoManager& manager = GetMonoManager();
    // The manager lives as long as the process, so a class made known by an earlier test must not
    // be registered a second time.
    if (manager.FindScriptForClass(klass) != nullptr)
        return;
    MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript), 0, nullptr, kCreateDefault));
    // The instance ID is assigned before the script is registered and can be referred to.
    Object::AssignNewInstanceID(script);
    script->Reset();
    // The class name, namespace and assembly are set before registration, and the method cache
    // ties the script to the actual class afterwards.
    script->SetClassIdentity(className, "TolvuObjectTests", "ObjectTests.dll");
    manager.RegisterScript(script);
    script->BuildMethodCache(klass, mono_domain_get(), manager);
}

// Drives the managed GameObject and Component calls on real native objects. Tests make objects
// with Root and Child, pass their wrappers to the probes through Call, and compare with the native
// state; TearDown destroys the roots.
class ScriptedGameObject : public ::testing::Test
{
protected:
    // The tag lookup has to follow the registration of the default tags, or there would be no
    // Player tag to find.
    void SetUp() override
    {
        for (const char* name : {"ProbeScript", "OtherScript"})
            EnsureScript(name);
        RegisterDefaultTagsAndLayerMasks();
        m_Player = UInt32(StringToTag("Player"));
    }
    void TearDown() override
    {
        for (GameObject* go : m_Roots)
            DestroyObjectImmediateChecked(go);
    }
    // For objects that should live until TearDown. Tests that destroy their object themselves use
    // MakeGameObject directly, so it never gets into the list.
    GameObject* Root(const char* name)
    {
        m_Roots.push_back(MakeGameObject(name));
        return m_Roots.back();
    }
    // Adds the script through the managed AddComponent path rather than natively, so the result is
    // the script's own managed object.
    MonoObject* AddScript(GameObject* go, const char* className)
    {
        MonoObject* added = Call("Add", {NativeObjectToManaged(go), TypeOfClass(TestClass(className))});
        EXPECT_NE(added, nullptr) << className;
        return added;
    }
    std::vector<GameObject*> m_Roots;
    UInt32 m_Player = 0; // a built-in tag
};

TEST_F(ScriptedGameObject, ConstructorsMakeALinkedGameObjectWithATransform)
{
    MonoObject* named = Call("Create", {Str("Made")});
    MonoObject* unnamed = Call("Create", {nullptr});
    GameObject* a = dynamic_pptr_cast<GameObject>(ManagedWrapperToObject(named));
    GameObject* b = dynamic_pptr_cast<GameObject>(ManagedWrapperToObject(unnamed));
    // Checked before both go into m_Roots, since TearDown passes the entries on without a null
    // check.
    ASSERT_TRUE(a && b);
    // These objects were made by script code, so they are handed to the fixture for destruction.
    m_Roots = {a, b};
    EXPECT_STREQ(a->GetName(), "Made");
    EXPECT_STREQ(b->GetName(), "New Game Object");
    // Compares object identity: the native object must be linked to the very instance whose
    // constructor made it, not to a second wrapper.
    EXPECT_EQ(NativeObjectToManaged(a), named) << "the constructed object is the wrapper";
    EXPECT_NE(TransformOf(a), nullptr);
    EXPECT_TRUE(a->IsActive());
}

TEST_F(ScriptedGameObject, TagsAreCheckedByName)
{
    GameObject* go = Root("Hero");
    MonoObject* wrapper = NativeObjectToManaged(go);
    Call("SetTag", {wrapper, Str("Player")});
    // Checked natively as well, so a setter and getter that were wrong in the same way would not
    // pass.
    EXPECT_EQ(go->GetTag(), m_Player);
    EXPECT_TRUE(Bool(Call("CompareTag", {wrapper, Str("Player")})));
    EXPECT_FALSE(Bool(Call("CompareTag", {wrapper, Str("Untagged")})));
    EXPECT_EQ(ManagedText(Call("Tag", {wrapper})), "Player");
    EXPECT_EQ(ManagedWrapperToObject(Call("WithTag", {Str("Player")})), go);
    EXPECT_EQ(Int(Call("CountWithTag", {Str("Player")})), 1);

    // The four calls that take a tag name, each with an undefined one; all have to raise the same
    // exception with the same text.
    struct Row
    {
        const char* call;
        std::vector<void*> args;
    } unknown[] = {
        {"SetTag", {wrapper, Str("Nope")}},
        {"CompareTag", {wrapper, Str("Nope")}},
        {"WithTag", {Str("Nope")}},
        {"CountWithTag", {Str("Nope")}},
    };
    for (Row& row : unknown)
    {
        MonoObject* thrown = nullptr;
        MonoImage* image = ObjectTestImage();
        MonoClass* probes = mono_class_from_name(image, "TolvuObjectTests", "GameObjectProbes");
        MonoMethod* m = mono_class_get_method_from_name(probes, row.call, int(row.args.size()));
        // Invoked by hand because Call takes an initializer list, while the rows keep their
        // arguments in vectors.
        mono_runtime_invoke(m, nullptr, row.args.data(), &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "TolvuEngine.TolvuException") << row.call;
        EXPECT_EQ(ExceptionMessage(thrown), "Tag: Nope is not defined!") << row.call;
    }
    EXPECT_EQ(go->GetTag(), m_Player) << "a refused tag leaves the tag";

    // The native setter accepts a number that no tag has, a state scripts can't reach by name;
    // reading the tag back then has to raise.
    go->SetTag(12345);
    MonoObject* thrown = nullptr;
    Call("Tag", {wrapper}, &thrown);
    EXPECT_EQ(ExceptionMessage(thrown), "GameObject has undefined tag!");
}

TEST_F(ScriptedGameObject, CompareTagOfADestroyedReceiverRaisesNullReferenceButAnUnknownTagFirst)
{
    GameObject* go = MakeGameObject("Brief");
    // Both wrappers are fetched before the destruction, as there is no native object to ask
    // afterwards.
    MonoObject* wrapper = NativeObjectToManaged(go);
    MonoObject* transform = NativeObjectToManaged(TransformOf(go));
    DestroyObjectImmediateChecked(go);
    MonoObject* thrown = nullptr;
    Call("CompareTag", {wrapper, Str("Player")}, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    Call("CompareTagOfComponent", {transform, Str("Player")}, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    // The receiver is just as dead as in the call before, yet the tag error wins: the name is
    // checked before the receiver.
    Call("CompareTagOfComponent", {transform, Str("Nope")}, &thrown);
    EXPECT_EQ(ExceptionMessage(thrown), "Tag: Nope is not defined!");
}

TEST_F(ScriptedGameObject, GetComponentByEngineClassScriptClassInterfaceAndName)
{
    GameObject* go = Root("Holder");
    MonoObject* wrapper = NativeObjectToManaged(go);
    MonoObject* script = AddScript(go, "ProbeScript");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(mono_object_get_class(script), TestClass("ProbeScript"));
    MonoObject* transform = NativeObjectToManaged(TransformOf(go));
    EXPECT_EQ(Call("TransformOf", {wrapper}), transform);
    EXPECT_EQ(Call("ByType", {wrapper, EngineType("Transform")}), transform);
    // Transform is the first component of the object, and a base class matches whatever derives
    // from it.
    EXPECT_EQ(Call("ByType", {wrapper, EngineType("Component")}), transform) << "the first component deriving from it";
    EXPECT_EQ(Call("ScriptOf", {wrapper}), script);
    // An interface has no native class, so this can only be answered from the script's managed
    // class.
    EXPECT_EQ(Call("ByType", {wrapper, TypeOfClass(TestClass("IProbeInterface"))}), script);
    EXPECT_EQ(Call("ByType", {wrapper, EngineType("MonoBehaviour")}), script);
    // A script is present, but of another class: being some MonoBehaviour is not enough for a
    // match.
    EXPECT_EQ(Call("ByType", {wrapper, TypeOfClass(TestClass("OtherScript"))}), nullptr);
    EXPECT_EQ(Call("ByType", {wrapper, EngineType("Rigidbody")}), nullptr);
    // A null type gives null instead of raising; Call would fail the test on an exception.
    EXPECT_EQ(Call("ByType", {wrapper, nullptr}), nullptr);
    EXPECT_EQ(Call("ByName", {wrapper, Str("Transform")}), transform);
    EXPECT_EQ(Call("ByName", {wrapper, Str("ProbeScript")}), script);
    EXPECT_EQ(Call("ByName", {wrapper, Str("NoSuchThing")}), nullptr);
}

TEST_F(ScriptedGameObject, GetComponentsGivesArraysNeverNullForATypeAndTypedOnlyWhenAsked)
{
    GameObject* go = Root("Many");
    MonoObject* wrapper = NativeObjectToManaged(go);
    MonoArray* none = reinterpret_cast<MonoArray*>(Call("AllByType", {wrapper, EngineType("Rigidbody")}));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(mono_array_length(none), 0u);
    MonoArray* transforms = reinterpret_cast<MonoArray*>(Call("AllByType", {wrapper, EngineType("Transform")}));
    ASSERT_NE(transforms, nullptr);
    EXPECT_EQ(mono_array_length(transforms), 1u);
    // The array holds a Transform but its element type is Component, so a caller may not treat it
    // as an array of the type it searched for.
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(transforms))),
              EngineClass("Component"));
    // Null type and no match differ: the first gives null, the second an empty array.
    EXPECT_EQ(Call("AllByType", {wrapper, nullptr}), nullptr);
}

// root (active) -> inactive child -> active grandchild; each has a Transform.
TEST_F(ScriptedGameObject, InChildrenSearchesSkipInactiveObjectsButNotTheirChildren)
{
    GameObject* root = Root("Root");
    GameObject* child = Child(root, "Child");
    GameObject* grandchild = Child(child, "Grandchild");
    // Only the child's own state changes; the grandchild below it stays active, which the counts
    // depend on.
    child->Deactivate(0);
    MonoObject* wrapper = NativeObjectToManaged(root);
    bool no = false, yes = true;
    // Without inactive objects the root and the grandchild count, giving 2; including them adds
    // the child, giving 3.
    EXPECT_EQ(Int(Call("CountInChildren", {wrapper, EngineType("Transform"), &no})), 2);
    EXPECT_EQ(Int(Call("CountInChildren", {wrapper, EngineType("Transform"), &yes})), 3);
    EXPECT_EQ(Int(Call("CountInChildren", {wrapper, EngineType("Rigidbody"), &yes})), 0) << "empty, not null";
    // The object itself first; an inactive parent gives its active child's component.
    EXPECT_EQ(Call("InChildren", {wrapper, EngineType("Transform")}), NativeObjectToManaged(TransformOf(root)));
    root->Deactivate(0);
    // The root and the child are both inactive now, so the search has to pass through two skipped
    // objects to reach the grandchild.
    EXPECT_EQ(Call("InChildren", {wrapper, EngineType("Transform")}), NativeObjectToManaged(TransformOf(grandchild)));
}

TEST_F(ScriptedGameObject, AddComponentLogsRefusalsWithModeFourAndAddsByName)
{
    GameObject* go = Root("Adder");
    MonoObject* wrapper = NativeObjectToManaged(go);
    LogCapture log;
    // Every game object here already has a Transform and may not have a second one, so the call
    // gives null and logs the reason.
    EXPECT_EQ(Call("Add", {wrapper, EngineType("Transform")}), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Can't add component 'Transform' to Adder because such a component is already added to the game object!");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeLog) << "an ordinary log message, not an error";
    // Still only the original Transform: a refused addition leaves nothing behind.
    EXPECT_EQ(go->GetComponentCount(), 1);
    // Emptied so that the next check sees only what AddByName logs.
    log.Clear();
    EXPECT_EQ(Call("AddByName", {wrapper, Str("NoSuchClass")}), nullptr);
    EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchClass' doesn't exist!"));
    MonoObject* script = Call("AddByName", {wrapper, Str("ProbeScript")});
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(mono_object_get_class(script), TestClass("ProbeScript"));
    EXPECT_EQ(Call("Add", {wrapper, nullptr}), nullptr);
}

// A class with no script yet gets one made from the class, named by its assembly.
TEST_F(ScriptedGameObject, AddComponentByTypeMakesTheScriptOfAnUnregisteredClass)
{
    MonoClass* klass = TestClass("UnregisteredScript");
    // The test is meaningful only while the manager has no script for this class, which is why
    // EnsureScript is not called for it.
    ASSERT_EQ(GetMonoManager().FindScriptForClass(klass), nullptr) << "no other test may register it";
    GameObject* go = Root("Fresh");
    MonoObject* added = AddScript(go, "UnregisteredScript");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(mono_object_get_class(added), klass);
    MonoScript* script = GetMonoManager().FindScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "UnregisteredScript");
    // A find at position 0 is a prefix test: the assembly's simple name must be followed by
    // further parts of its full name, whose content is not compared.
    EXPECT_EQ(script->GetAssemblyName().rfind("ObjectTests, ", 0), 0u) << script->GetAssemblyName();
    EXPECT_EQ(script->GetClass(), klass);
    EXPECT_NE(AddScript(go, "UnregisteredScript"), nullptr) << "the second add reuses the script";
    // The same pointer as before, so the second addition made no second script for the class.
    EXPECT_EQ(GetMonoManager().FindScriptForClass(klass), script);
}

TEST_F(ScriptedGameObject, SetActiveRecursivelyRunsLeavesFirst)
{
    GameObject* root = Root("Top");
    GameObject* middle = Child(root, "Middle");
    GameObject* leaf = Child(middle, "Leaf");
    for (GameObject* go : {root, middle, leaf})
        AddScript(go, "ProbeScript");
    // Called for its effect: it drops the entries recorded so far, so the text read next holds
    // only the deactivation.
    Call("Orders", {});
    bool off = false;
    Call("SetActiveRecursively", {NativeObjectToManaged(root), &off});
    // Each object comes after its descendants: the leaf first and the root last.
    EXPECT_EQ(ManagedText(Call("Orders", {})), "Leaf,Middle,Top");
    EXPECT_FALSE(root->IsActive() || middle->IsActive() || leaf->IsActive());
    bool on = true;
    // The leaf is switched on while both objects above it are off, and it still reads as active:
    // the flag is the object's own and ignores its ancestors.
    Call("SetActive", {NativeObjectToManaged(leaf), &on});
    EXPECT_TRUE(Bool(Call("Active", {NativeObjectToManaged(leaf)})));
}

TEST_F(ScriptedGameObject, AComponentIsActiveWithItsGameObjectAndSwitchesIt)
{
    GameObject* go = Root("Switch");
    MonoObject* transform = NativeObjectToManaged(TransformOf(go));
    // Switched off natively, to show that the component reports its object's state and holds none
    // of its own.
    go->Deactivate(0);
    EXPECT_FALSE(Bool(Call("ComponentActive", {transform})));
    bool on = true;
    Call("SetComponentActive", {transform, &on});
    EXPECT_TRUE(go->IsActive());
    EXPECT_TRUE(Bool(Call("ComponentActive", {transform})));
}

TEST_F(ScriptedGameObject, FindByPath)
{
    GameObject* root = Root("Base");
    GameObject* arm = Child(root, "Arm");
    EXPECT_EQ(ManagedWrapperToObject(Call("Find", {Str("Base/Arm")})), arm);
    EXPECT_EQ(ManagedWrapperToObject(Call("Find", {Str("Base")})), root);
    // The first part of the path exists and the last does not; a partial match must not return the
    // parent.
    EXPECT_EQ(Call("Find", {Str("Base/Leg")}), nullptr);
}

TEST_F(ScriptedGameObject, MessagesReachScriptsOfTheObjectItsAncestorsOrItsDescendants)
{
    GameObject* root = Root("R");
    GameObject* child = Child(root, "C");
    GameObject* grandchild = Child(child, "G");
    MonoObject* scripts[3] = {AddScript(root, "ProbeScript"), AddScript(child, "ProbeScript"),
                              AddScript(grandchild, "ProbeScript")};
    MonoClassField* received = mono_class_get_field_from_name(TestClass("ProbeScript"), "received");
    // Reads the counters as one digit each for root, child and grandchild, so "120" means one, two
    // and none. This works while every count stays below ten.
    auto counts = [&] {
        std::string s;
        for (MonoObject* script : scripts)
        {
            int value = 0;
            mono_field_get_value(script, received, &value);
            s += std::to_string(value);
        }
        return s;
    };
    Call("Send", {NativeObjectToManaged(child), Str("Ping")});
    EXPECT_EQ(counts(), "010");
    Call("Upwards", {NativeObjectToManaged(child), Str("Ping")});
    // Upwards includes the object it starts from: the child goes from 1 to 2 and the root from 0
    // to 1.
    EXPECT_EQ(counts(), "120");
    Call("Broadcast", {NativeObjectToManaged(root), Str("Ping")});
    // The broadcast adds one to all three counters, the sender's included: 120 becomes 231.
    EXPECT_EQ(counts(), "231");
    child->Deactivate(0);
    // With the child inactive only the outer two digits rise, from 231 to 332.
    Call("Broadcast", {NativeObjectToManaged(root), Str("Ping")});
    EXPECT_EQ(counts(), "332") << "an inactive object is skipped, its children are not";
    // A message that nobody handles must not raise; Call would report the exception.
    Call("Send", {NativeObjectToManaged(root), Str("NobodyHasThis")});
}

// Mend: a search made by a message handler while another one runs gets its own list.
TEST_F(ScriptedGameObject, ASearchInsideAHandlerHasItsOwnList)
{
    GameObject* a = Root("TaggedA");
    GameObject* b = Root("TaggedB");
    // Two tagged objects, so both the search inside the handler and the one afterwards have a
    // known answer of 2.
    a->SetTag(m_Player);
    b->SetTag(m_Player);
    AddScript(a, "ProbeScript");
    Call("Send", {NativeObjectToManaged(a), Str("Nested")});
    MonoClassField* nested = mono_class_get_field_from_name(TestClass("ProbeScript"), "nestedCount");
    int count = 0;
    // nestedCount is static, so it is read through the class's vtable in the current domain and
    // not from the script added above.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), TestClass("ProbeScript")), nested, &count);
    EXPECT_EQ(count, 2);
    // Searching again after the handler has returned shows that the nested search left nothing
    // behind to spoil later ones.
    EXPECT_EQ(Int(Call("CountWithTag", {Str("Player")})), 2);
}

// Each shortcut (in the managed order) gives null without its component, and the component
// through a GameObject and through one of its components.
TEST_F(ScriptedGameObject, ShortcutsAnswerThroughTheClassRegistry)
{
    GameObject* go = Root("Shortcuts");
    MonoObject* wrapper = NativeObjectToManaged(go);
    MonoObject* transform = NativeObjectToManaged(TransformOf(go));
    for (int which = 0; which < 15; ++which)
    {
        // Shortcut 0 is the transform, the only one of the fifteen whose component the object has
        // so far.
        MonoObject* expected = which == 0 ? transform : nullptr;
        EXPECT_EQ(Call("Shortcut", {wrapper, &which}), expected) << which;
        EXPECT_EQ(Call("Shortcut", {transform, &which}), expected) << which;
    }
    std::string error;
    Component* collider = AddComponent(*go, ClassID(BoxCollider), nullptr, &error);
    ASSERT_NE(collider, nullptr) << error;
    // Shortcut 2 asks for the collider base class and has to find the BoxCollider added above.
    int colliderShortcut = 2;
    EXPECT_EQ(Call("Shortcut", {transform, &colliderShortcut}), NativeObjectToManaged(collider))
        << "a derived class answers its base's shortcut";
    EXPECT_EQ(mono_object_get_class(NativeObjectToManaged(collider)), EngineClass("BoxCollider"));
    EXPECT_EQ(ManagedWrapperToObject(Call("GameObjectOf", {transform})), go);
}

TEST_F(ScriptedGameObject, ADestroyedReceiverRaisesNullReferenceInEveryCall)
{
    // Not made with Root, because the test destroys it itself.
    GameObject* go = MakeGameObject("Gone");
    MonoObject* wrapper = NativeObjectToManaged(go);
    MonoObject* transform = NativeObjectToManaged(TransformOf(go));
    DestroyObjectImmediateChecked(go);
    // The rows keep the addresses of these two variables, so they have to live until the loop is
    // done.
    int zero = 0;
    bool flag = true;
    // One managed call on a dead receiver with arguments that would otherwise be valid, so the
    // receiver is the only thing left to complain about.
    struct Row
    {
        const char* call;
        std::vector<void*> args;
    } rows[] = {
        {"Tag", {wrapper}},
        {"SetTag", {wrapper, Str("Player")}},
        {"ByType", {wrapper, EngineType("Transform")}},
        {"ByName", {wrapper, Str("Transform")}},
        {"AllByType", {wrapper, EngineType("Transform")}},
        {"Add", {wrapper, EngineType("Rigidbody")}},
        {"AddByName", {wrapper, Str("Rigidbody")}},
        {"Active", {wrapper}},
        {"SetActive", {wrapper, &flag}},
        {"Send", {wrapper, Str("Ping")}},
        {"Broadcast", {wrapper, Str("Ping")}},
        {"Upwards", {wrapper, Str("Ping")}},
        {"Layer", {wrapper}},
        {"Shortcut", {wrapper, &zero}},
        {"Shortcut", {transform, &zero}},
        {"GameObjectOf", {transform}},
        {"InChildren", {wrapper, EngineType("Transform")}},
    };
    MonoClass* probes = mono_class_from_name(ObjectTestImage(), "TolvuObjectTests", "GameObjectProbes");
    for (Row& row : rows)
    {
        MonoMethod* m = mono_class_get_method_from_name(probes, row.call, int(row.args.size()));
        // A misspelt probe name stops the test here with the name, instead of invoking a null
        // method.
        ASSERT_NE(m, nullptr) << row.call;
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(m, nullptr, row.args.data(), &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException") << row.call;
    }
}
}
