// The script asset: its kinds, its method cache with the signature checks, and its stored form.
#include "ScriptLayerSupport.h"

#include "Common/StoredFormTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// Builds script assets from classes of the managed test assembly and checks what their method
// cache holds, which errors the build logs, and how the asset is stored. SetUp brings up the
// script manager and the message handler, Build names an asset and fills its cache, and TearDown
// destroys the built assets before it lets the manager go. A cache is an array of fixed entries
// followed by one entry per engine message, so the tests index it with the enum or through
// MessageEntry. The last test needs no managed class and runs without the fixture.
class ScriptMethodCache : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptTestManager();
        // A fatal failure here makes gtest skip the test body, yet TearDown still runs and
        // releases the manager.
        ASSERT_NE(ScriptTestsImage(), nullptr);
        // Message entries are laid out by the handler's indices, so it has to exist before a cache
        // is built or its message count is read.
        EnsureMessageHandler();
    }
    void TearDown() override
    {
        // The assets go first, while the manager their caches were built with is still held.
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
        ReleaseScriptTestManager();
    }

    // A null className stands for a class that is not in the assembly: the asset still gets an
    // identity, but BuildMethodCache receives a null class. The asset belongs to the fixture, so a
    // test must not destroy it itself.
    MonoScript* Build(const char* className, bool editor = false)
    {
        MonoScript* script = NewObject<MonoScript>();
        m_Scripts.push_back(script);
        script->SetClassIdentity(className ? className : "Missing", "TolvuScriptTests", "ScriptTests.dll");
        // The flag has to be set before the build, because the kind depends on it: PlainAsset
        // becomes a scriptable object without it and an editor scriptable object with it.
        script->SetEditorScript(editor);
        MonoClass* klass = className ? mono_class_from_name(ScriptTestsImage(), "TolvuScriptTests", className) : nullptr;
        script->BuildMethodCache(klass, mono_domain_get(), ScriptTestManager());
        return script;
    }

    // Message entries start right after the fixed ones, so the message with index 0 sits at
    // kScriptMethodCacheFixedCount and index 5 sits five entries later.
    static int MessageEntry(const MessageIdentifier& message)
    {
        return kScriptMethodCacheFixedCount + GetMessageHandler().MessageNameToIndex(message.messageName);
    }

    // Tells an overriding method from an inherited one. A null method gives a printable text, so a
    // failed comparison shows a name instead of passing null on to Mono.
    static const char* DeclaringClass(MonoMethod* method)
    {
        return method ? mono_class_get_name(mono_method_get_class(method)) : "(none)";
    }

    std::vector<MonoScript*> m_Scripts;
};
}

TEST_F(ScriptMethodCache, KindOfEachClass)
{
    struct Case
    {
        const char* className;
        bool editor;
        int kind;
        bool usable;
    };
    const Case cases[] = {
        {"PlainBehaviour", false, kScriptKindBehaviour, true},
        {"PlainAsset", false, kScriptKindScriptableObject, true},
        {"NotAScript", false, kScriptKindUnusable, false},
        {"PlainAsset", true, kScriptKindEditorScriptableObject, true},
        {"PlainBehaviour", true, kScriptKindUnusable, false}, // an editor script must be a scriptable object
        {nullptr, false, kScriptKindClassMissing, false},
        {"AbstractBehaviour", false, kScriptKindAbstract, false},
    };
    // Each row gets its own recorder, so a record is reported against the class that caused it.
    // Being unusable, abstract or missing is an answer and not an error, hence no row may log.
    for (const Case& c : cases)
    {
        LogRecorder log;
        MonoScript* script = Build(c.className, c.editor);
        EXPECT_EQ(script->GetScriptType(), c.kind) << (c.className ? c.className : "missing");
        // The cache is filled exactly for the usable kinds; for the others its size stays 0, so no
        // entry may be read.
        EXPECT_EQ(script->GetMethodCacheSize() != 0, c.usable) << (c.className ? c.className : "missing");
        EXPECT_TRUE(log.Records().empty()) << log.Messages();
    }
    // Before the first build the kind differs from "class missing", which is the result of a build
    // that found nothing.
    EXPECT_EQ(NewObject<MonoScript>()->GetScriptType(), kScriptKindUnbuilt);
}

TEST_F(ScriptMethodCache, EntriesOfAWellFormedScript)
{
    MonoScript* script = Build("PlainBehaviour");
    MonoMethod* const* cache = script->GetMethodCache();
    const size_t messages = size_t(GetMessageHandler().GetMessageCount());
    // With no messages registered, the size check below would say nothing about the message part
    // of the cache.
    ASSERT_GT(messages, 0u);
    ASSERT_EQ(script->GetMethodCacheSize(), kScriptMethodCacheFixedCount + messages);
    // The two arrays are paired by position: present[i] is the method name expected in entry
    // entries[i], so they have to be changed together.
    const char* const present[] = {"Update", "LateUpdate", "FixedUpdate", "Awake", "OnEnable", "OnDisable", "OnDestroy"};
    const int entries[] = {kUpdate, kLateUpdate, kFixedUpdate, kAwake, kOnEnable, kOnDisable, kOnDestroy};
    for (size_t i = 0; i < 7; ++i)
    {
        // This has to be fatal, since the next line hands the pointer to Mono to read its name.
        ASSERT_NE(cache[entries[i]], nullptr) << present[i];
        EXPECT_STREQ(mono_method_get_name(cache[entries[i]]), present[i]);
    }
    // A plain Start fills both Start entries; nothing else is there.
    EXPECT_NE(cache[kStartPlain], nullptr);
    EXPECT_NE(cache[kStart], nullptr);
    for (int entry : {int(kMainPlain), int(kMain), int(kRenderObject), int(kOnDisableInternal), int(kGUI),
                      int(kRenderImageFilter), int(kValidate)})
        EXPECT_EQ(cache[entry], nullptr) << entry;

    // Messages: no parameter, the bool, a base of the collider, the float and the int, any object.
    for (const MessageIdentifier* message :
         {&kBecameVisible, &kApplicationPause, &kTriggerEnter, &kJointBreak, &kLevelWasLoaded, &kParticleCollision})
        EXPECT_NE(cache[MessageEntry(*message)], nullptr) << message->messageName;
    // A message the class does not handle keeps its entry, as null, so the entries of the other
    // messages do not shift.
    EXPECT_EQ(cache[MessageEntry(kTriggerExit)], nullptr);
    // The map holds instance methods only; private and public alike.
    EXPECT_NE(script->FindMethod("LateUpdate"), nullptr);
    EXPECT_NE(script->FindMethod("Update"), nullptr);
    EXPECT_EQ(script->FindMethod("Static"), nullptr);
}

// A Start that is a coroutine fills kStart and leaves kStartPlain null, while a plain one fills
// both. Comparing the two entries therefore tells which sort of Start a script has.
TEST_F(ScriptMethodCache, CoroutineStartAndHiddenBaseMethods)
{
    MonoScript* coroutine = Build("CoroutineStart");
    EXPECT_EQ(coroutine->GetMethodCache()[kStartPlain], nullptr);
    EXPECT_NE(coroutine->GetMethodCache()[kStart], nullptr);

    MonoScript* derived = Build("DerivedScript");
    // The class's own Update wins over the one it hides, while FixedUpdate comes from the base
    // class, so the cache has to be built along the whole chain of script classes.
    EXPECT_STREQ(DeclaringClass(derived->GetMethodCache()[kUpdate]), "DerivedScript");
    EXPECT_STREQ(DeclaringClass(derived->GetMethodCache()[kFixedUpdate]), "BaseScript");
    // The walk stops below MonoBehaviour: none of its own methods are in the map.
    EXPECT_EQ(derived->FindMethod("get_useGUILayout"), nullptr);
}

TEST_F(ScriptMethodCache, EveryScriptErrorLeavesTheMethodOut)
{
    // The errors are logged while the cache is built, so the recorder has to exist before Build.
    LogRecorder log;
    MonoScript* script = Build("BadSignatures");
    // Held as a set because the order in which the methods are checked is not part of the rule.
    const std::set<std::string> expected = {
        "Script error: Update() can not take parameters.",
        "Script error: OnEnable() can not be a coroutine.",
        "Script error: OnDisable() can not be a coroutine.",
        "Script error: OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
        "Script error: OnSerializeNetworkView.\nThe function must have exactly 2 parameters.\nThe function will be "
        "ignored.",
        "Script error: OnNetworkInstantiate.\nThe function must have exactly 1 parameter.\nThe function will be ignored.",
        "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnBecameInvisible\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
        "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored.",
        "Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\nThe message will be ignored.",
        "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe message will be "
        "ignored.",
    };
    std::set<std::string> logged;
    for (const RecordedLog& record : log.Records())
    {
        logged.insert(record.message);
        EXPECT_EQ(record.mode, 0x804) << record.message;
        // The record carries the asset's instance ID, which ties the error to the script it is
        // about.
        EXPECT_EQ(record.instanceID, script->GetInstanceID()) << record.message;
    }
    EXPECT_EQ(logged, expected);
    // The set merges equal messages, so this count is what catches an error that is logged twice.
    EXPECT_EQ(log.Records().size(), expected.size());

    MonoMethod* const* cache = script->GetMethodCache();
    // A refused method leaves a null entry, so a caller that tests for null never invokes it with
    // arguments that do not fit. kMainPlain is null for another reason: the Main here is a
    // coroutine and fills kMain.
    for (int entry : {int(kUpdate), int(kOnEnable), int(kOnDisable), int(kRenderImageFilter), int(kSerializeNetView),
                      int(kNetworkInstantiate), int(kMainPlain)})
        EXPECT_EQ(cache[entry], nullptr) << entry;
    for (const MessageIdentifier* message :
         {&kBecameVisible, &kBecameInvisible, &kApplicationPause, &kTriggerEnter, &kCollisionEnter})
        EXPECT_EQ(cache[MessageEntry(*message)], nullptr) << message->messageName;
    // What passed stays: a coroutine Main and a plain LateUpdate.
    EXPECT_NE(cache[kMain], nullptr);
    EXPECT_NE(cache[kLateUpdate], nullptr);

    LogRecorder second;
    // BadImageEffect gets past the check on the number of parameters and fails the one on their
    // types, which has its own wording. A class that fails the count, as BadSignatures does, never
    // shows this text.
    MonoScript* effect = Build("BadImageEffect");
    ASSERT_EQ(second.Records().size(), 1u) << second.Messages();
    EXPECT_EQ(second.Records()[0].message, "Script error: OnRenderImage.\nThe function parameters have to of type: "
                                           "RenderTexture and RenderTexture\nThe function will be ignored.");
    // One parameter of type object fits any expected class.
    EXPECT_NE(effect->GetMethodCache()[kSerializeNetView], nullptr);
}

TEST_F(ScriptMethodCache, AnObjectParameterTakesTheMessagesOfNamedManagedTypes)
{
    LogRecorder log;
    MonoScript* script = Build("ObjectMessages");
    EXPECT_TRUE(log.Records().empty()) << log.Messages();
    MonoMethod* const* cache = script->GetMethodCache();
    for (const MessageIdentifier* message :
         {&kServerInitialized, &kPlayerConnected, &kPlayerDisconnected, &kDisconnectedFromServer, &kFailedToConnect,
          &kFailedToConnectToMasterServer, &kDisconnectedFromMasterServer, &kMasterServerEvent, &kTerrainChanged})
    {
        // These messages name their managed parameter type by a string. The check makes sure each
        // one really takes that path before its entry is looked at.
        ASSERT_NE(message->scriptParameterName, nullptr) << message->messageName;
        EXPECT_NE(cache[MessageEntry(*message)], nullptr) << message->messageName;
    }

    LogRecorder wrong;
    // The parameter type does not fit the named type, so the error quotes the expected name and
    // the entry stays null.
    MonoScript* refused = Build("WrongNamedMessage");
    ASSERT_EQ(wrong.Records().size(), 1u) << wrong.Messages();
    EXPECT_EQ(wrong.Records()[0].message, "Script error: OnPlayerConnected\nThis message parameter has to be of type: "
                                          "NetworkPlayer\nThe message will be ignored.");
    EXPECT_EQ(refused->GetMethodCache()[MessageEntry(kPlayerConnected)], nullptr);
}

// Here the asset finds its class by its stored identity when it awakes, instead of being handed
// one by Build. A missing class is not final: the next ordinary awake looks again.
TEST_F(ScriptMethodCache, RebuildFindsTheClassThroughTheScriptManager)
{
    MonoScript* script = NewObject<MonoScript>();
    m_Scripts.push_back(script);
    script->SetClassIdentity("NoSuchClass", "TolvuEngine", "TolvuEngine.dll");
    script->Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(script->GetScriptType(), kScriptKindClassMissing);
    // Changing the identity does not rebuild anything by itself; the kind follows at the next
    // awake that is not skipped.
    script->SetClassIdentity("MonoBehaviour", "TolvuEngine", "TolvuEngine.dll");
    script->Awake(kDidLoadThreaded); // skipped: still as before
    EXPECT_EQ(script->GetScriptType(), kScriptKindClassMissing);
    script->Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(script->GetScriptType(), kScriptKindBehaviour);
    EXPECT_EQ(script->GetScriptFullClassName(), "TolvuEngine.MonoBehaviour");
}

// Writes an asset, reads it into a second one and writes that again, then compares the type tree
// with the layout of the bytes. The sizes are worked out by hand, so a new, removed or reordered
// field shows up here.
TEST(MonoScriptStoredForm, RoundTripAndTypeTree)
{
    MonoScript* script = NewObject<MonoScript>();
    script->SetName("Spinner");
    script->SetClassIdentity("Spinner", "Game.Logic", "Assembly-CSharp.dll");
    script->SetEditorScript(true);
    StoredFormTest::Bytes bytes = StoredFormTest::Write(*script);
    // Name, text and path (three strings), then class (7 chars), namespace (10) and assembly
    // (19), each a 4-byte length and its bytes padded to 4, then the one-byte flag unpadded.
    const size_t textAssetPart = (4 + 8) + 4 + 4;
    // The sum is 20 + 12 + 16 + 24 + 1 = 73 bytes. The flag is the last byte and nothing is padded
    // after it, which is why the next check can read it with back().
    EXPECT_EQ(bytes.size(), textAssetPart + (4 + 8) + (4 + 12) + (4 + 20) + 1);
    EXPECT_EQ(bytes.back(), 1);

    MonoScript* copy = NewObject<MonoScript>();
    // Read returns how many bytes it used; fewer than all would mean that reading and writing
    // disagree about a field.
    EXPECT_EQ(StoredFormTest::Read(*copy, bytes), bytes.size());
    EXPECT_EQ(copy->GetScriptClassName(), "Spinner");
    EXPECT_EQ(copy->GetNameSpace(), "Game.Logic");
    EXPECT_EQ(copy->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_TRUE(copy->IsEditorScript());
    // Writing the copy again also covers fields that the getters above do not show.
    EXPECT_EQ(StoredFormTest::Write(*copy), bytes);

    TypeTreeNode root;
    TypeTreeTransfer typeTree(root, 0);
    script->TransferTypeTree(typeTree);
    EXPECT_EQ(root.m_Type, "MonoScript");
    EXPECT_EQ(root.m_Version, 3);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    // Guards the iterator arithmetic below, which would step before the beginning with fewer than
    // four names.
    ASSERT_GE(names.size(), 4u);
    // The script's own fields come after those of its base, so the comparison counts from the end
    // and does not depend on how many fields the base has.
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"m_ClassName", "m_Namespace", "m_AssemblyName", "m_IsEditorScript"}));
    auto last = root.m_Children.end();
    --last;
    EXPECT_EQ(last->m_Type, "bool");
    // Just the one bit is tested here and below, so other flags on the same node do not fail the
    // test.
    EXPECT_EQ(last->m_MetaFlag & 1, 1);
    --last;
    EXPECT_EQ(last->m_Type, "string");
    EXPECT_EQ(last->m_MetaFlag & 16, 16);
    DestroySingleObject(script);
    DestroySingleObject(copy);
}
