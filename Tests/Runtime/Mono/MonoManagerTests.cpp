/*
 * Tests how MonoManager maps engine class IDs to managed classes, keeps its set of script
 * references, reads and writes its stored form, and loads assemblies. The loading tests first put
 * DLLs in a scratch data folder, then give the manager its assembly names, and only then reload or
 * awake it, since the class table stays empty until an engine image is loaded. The stored form
 * tests compare against bytes built by hand, so a reader and a writer that were wrong in the same
 * way would still be caught. Each test has its own scoped manager because the context pointer and
 * the class ID tables are globals. Scripts are separate objects that the tests destroy themselves.
 */
#include "Common/StoredFormTestSupport.h"
#include "MonoTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using StoredFormTest::Bytes;
using StoredFormTest::Read;
using StoredFormTest::Write;



// Copies the value in the byte order of the machine running the test and adds no padding, so
// four-byte alignment holds only if the buffer was already aligned.
void AppendInt(Bytes& out, int32_t value)
{
    UInt8 raw[4];
    std::memcpy(raw, &value, 4);
    out.insert(out.end(), raw, raw + 4);
}

// Writes the unpadded length, the characters without a terminator, then zeros up to a multiple of
// four. "TolvuEngine.dll" has 15 characters, so it takes 4 + 15 + 1 = 20 bytes. The padding is
// measured on the whole buffer, not on the string, so offsets are right only if the buffer holds
// the record from its first byte.
void AppendString(Bytes& out, const std::string& text)
{
    AppendInt(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4)
        out.push_back(0);
}

// Looks the class up in the test support's engine image rather than through a manager, which gives
// the tests an independent value to compare with. A name that the image lacks gives null.
MonoClass* EngineClass(const char* name)
{
    return mono_class_from_name(EngineImage(), "TolvuEngine", name);
}

// Turns a null class into readable text, because building a std::string from a null pointer is
// undefined and would hide the real failure.
std::string ManagedName(MonoClass* klass)
{
    return klass ? mono_class_get_name(klass) : "(null)";
}

// The script is not registered with a manager here, and the caller has to destroy it.
MonoScript* NewScript(const std::string& className)
{
    MonoScript* script = NewObject<MonoScript>();
    script->SetClassIdentity(className, "", "Assembly-CSharp.dll");
    return script;
}

// Notes the IDs in the order they are visited and answers with a different one, for example 1005
// for 5. A transfer that stored the answer would therefore visibly change the references.
class Recorder : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags) override
    {
        seen.push_back(id);
        return id + 1000;
    }
    std::vector<SInt32> seen;
};
}

TEST(MonoManagerClass, IsTheRegisteredManagerOfIndexFive)
{
    EXPECT_EQ(MonoManager::GetClassIDStatic(), 116);
    EXPECT_EQ(Object::GetSuperClassID(116), ClassID(GlobalGameManager));
    EXPECT_EQ(Object::StringToClassID("MonoManager"), 116);
    {
        ScopedMonoManager manager;
        EXPECT_STREQ(manager->GetName(), "MonoManager");
        // A manager scoped without the flag does not become the context's manager; the block below
        // passes true to get that.
        EXPECT_EQ(GetMonoManagerPtr(), nullptr);
    }
    MonoManager* inContext;
    {
        ScopedMonoManager manager(true);
        inContext = manager.Get();
        EXPECT_EQ(GetMonoManagerPtr(), inContext);
        EXPECT_EQ(&GetMonoManager(), inContext);
        EXPECT_EQ(g_ClassIDToManagedClass != nullptr, true);
    }
    // Leaving the scope must clear the pointer and both global tables, or later code would reach
    // into a destroyed manager.
    EXPECT_EQ(GetMonoManagerPtr(), nullptr);
    EXPECT_EQ(g_ClassIDToManagedClass, nullptr);
    EXPECT_EQ(g_ClassIDToVTable, nullptr);
}

// Every engine class ID gets the managed class of its own name, else that of its nearest
// base that has one; class ID 0 is Object.
TEST(MonoManagerClass, ClassIDTableFallsBackToTheBaseClass)
{
    ScopedMonoManager manager;
    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(Object), all, false);
    int largest = 0;
    for (int id : all)
        largest = std::max(largest, id);
    // The table is indexed directly by class ID, so it needs one slot more than the largest ID: a
    // largest ID of 116 would need 117 slots.
    ASSERT_EQ(manager->GetClassIDTableSize(), size_t(largest) + 1);
    for (int id : all)
        EXPECT_EQ(manager->ClassIDToManagedClass(id), nullptr) << id; // no image yet

    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    LogCapture log;
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);

    // Pairs each class ID with the managed class expected after the fallback. MeshRenderer,
    // Texture3D and MonoManager are the rows that have to climb to a base; the others find a class
    // of their own name.
    struct Case
    {
        int classID;
        const char* managed;
    } cases[] = {
        {ClassID(Object), "Object"},          {ClassID(GameObject), "GameObject"},
        {ClassID(Component), "Component"},    {ClassID(Transform), "Transform"},
        {ClassID(BoxCollider), "BoxCollider"}, {ClassID(MeshRenderer), "Renderer"}, // a renderer has none of its own yet
        {ClassID(Behaviour), "Behaviour"},    {ClassID(MonoBehaviour), "MonoBehaviour"},
        {ClassID(Camera), "Camera"},          {ClassID(Cubemap), "Cubemap"},
        {ClassID(Texture3D), "Texture2D"},    // via Texture2D
        {ClassID(RenderTexture), "RenderTexture"}, {ClassID(MonoManager), "Object"}, // managers have none
    };
    for (const Case& c : cases)
    {
        MonoClass* klass = manager->ClassIDToManagedClass(c.classID);
        EXPECT_EQ(ManagedName(klass), c.managed) << c.classID;
        // The name alone could also match a class from another image, so the class pointer is
        // compared too.
        EXPECT_EQ(klass, EngineClass(c.managed)) << c.classID;
        // Must stop the test on null, since the next line reads the class out of the vtable.
        ASSERT_NE(manager->ClassIDToVTable(c.classID), nullptr) << c.classID;
        EXPECT_EQ(mono_vtable_class(manager->ClassIDToVTable(c.classID)), klass);
        // The global table has to agree with the manager's own lookup, even though this manager
        // was not made the context's one.
        EXPECT_EQ(g_ClassIDToManagedClass[c.classID], klass);
    }
    EXPECT_EQ(manager->GetCommonClasses().monoBehaviour, EngineClass("MonoBehaviour"));
    EXPECT_EQ(log.Count(), 0u);
}

TEST(MonoManagerClass, ClassIDTableSkipsClassesThatAreNoWrappers)
{
    ScratchDataFolder data;
    data.AddAssembly(TestManagedPath("PartialEngine.dll"), "PartialEngine.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"PartialEngine.dll"});
    LogCapture log;
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
    // PartialEngine's Camera does not derive from its Object: Camera takes Behaviour's class.
    EXPECT_EQ(ManagedName(manager->ClassIDToManagedClass(ClassID(Camera))), "Behaviour");
    // Behaviour exists in more than one engine assembly, so this checks that the fallback was
    // taken from the image this manager loaded.
    EXPECT_EQ(mono_class_get_image(manager->ClassIDToManagedClass(ClassID(Camera))), manager->GetEngineImage());
}

TEST(MonoManagerClass, MissingEngineAssemblyEmptiesTheClassIDTable)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    LogCapture log;
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
    // Shows that the table was filled first; otherwise the null checks at the end would pass
    // without anything having been emptied.
    ASSERT_NE(manager->ClassIDToManagedClass(ClassID(Object)), nullptr);
    data.Remove("Managed/TolvuEngine.dll");
    // The selection is built by hand so that it still asks for assembly 0 after its file is gone.
    AssemblySelection engineOnly(1);
    engineOnly.Set(0);
    EXPECT_EQ(manager->ReloadAssemblies(engineOnly), kEngineAssemblyMissing);
    EXPECT_EQ(manager->ClassIDToManagedClass(ClassID(Object)), nullptr);
    EXPECT_EQ(manager->ClassIDToVTable(ClassID(MonoBehaviour)), nullptr);
}

TEST(MonoManagerScripts, FindByClassNameIsCaseSensitiveAndDropsDestroyedScripts)
{
    ScopedMonoManager manager;
    MonoScript* player = NewScript("Player");
    MonoScript* enemy = NewScript("Enemy");
    MonoScript* doomed = NewScript("Doomed");
    manager->RegisterScript(player);
    manager->RegisterScript(enemy);
    manager->RegisterScript(doomed);
    manager->RegisterScript(player); // once only
    EXPECT_EQ(manager->GetScripts().size(), 3u);

    EXPECT_EQ(manager->FindScriptByClassName("Enemy"), enemy);
    EXPECT_EQ(manager->FindScriptByClassName("enemy"), nullptr);
    EXPECT_EQ(manager->FindScriptByClassName("ENEMY"), nullptr);

    // The ID has to be read before the script is destroyed, as it is needed afterwards to look for
    // the stale reference.
    int doomedID = doomed->GetInstanceID();
    DestroySingleObject(doomed);
    // This lookup comes before the counts below because searching is what drops dead references;
    // the set then goes from three entries to two.
    EXPECT_EQ(manager->FindScriptByClassName("Doomed"), nullptr);
    EXPECT_EQ(manager->GetScripts().count(PPtr<MonoScript>::FromInstanceID(doomedID)), 0u);
    EXPECT_EQ(manager->GetScripts().size(), 2u);

    MonoClass* objectClass = EngineClass("Object");
    // The class is set directly and does not match the script's name, so finding "Enemy" for
    // Object proves that the search compares classes and not names.
    enemy->SetClass(objectClass);
    EXPECT_EQ(manager->FindScriptForClass(objectClass), enemy);
    EXPECT_EQ(manager->FindScriptForClass(EngineClass("Component")), nullptr);

    // A null script is stored as a reference with ID 0 and stays in the set until a search meets
    // it. "Nobody" matches no script, so that search has no hit to stop at.
    manager->RegisterScript(nullptr);
    EXPECT_EQ(manager->GetScripts().count(PPtr<MonoScript>::FromInstanceID(0)), 1u);
    EXPECT_EQ(manager->FindScriptByClassName("Nobody"), nullptr);
    EXPECT_EQ(manager->GetScripts().count(PPtr<MonoScript>::FromInstanceID(0)), 0u); // unresolvable: dropped
    DestroySingleObject(player);
    DestroySingleObject(enemy);
}

// Checks the layout that describes the stored bytes: the script set comes before the assembly
// names, and each container holds an Array node with a size followed by its element type. The
// child counts are asserted first because front() and back() on an empty list are undefined.
TEST(MonoManagerStoredForm, TypeTree)
{
    ScopedMonoManager manager;
    TypeTreeNode root;
    TypeTreeTransfer typeTree(root, 0);
    manager->TransferTypeTree(typeTree);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "MonoManager");
    EXPECT_EQ(root.m_Version, 2);
    ASSERT_EQ(root.m_Children.size(), 2u);
    auto child = root.m_Children.begin();
    const TypeTreeNode& scripts = *child++;
    const TypeTreeNode& names = *child;
    EXPECT_EQ(scripts.m_Name, "m_Scripts");
    EXPECT_EQ(scripts.m_Type, "set");
    ASSERT_EQ(scripts.m_Children.size(), 1u);
    const TypeTreeNode& array = scripts.m_Children.front();
    EXPECT_EQ(array.m_Name, "Array");
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(array.m_Children.front().m_Name, "size");
    EXPECT_EQ(array.m_Children.front().m_Type, "SInt32");
    const TypeTreeNode& element = array.m_Children.back();
    EXPECT_EQ(element.m_Name, "data");
    EXPECT_EQ(element.m_Type, "PPtr<MonoScript>");
    ASSERT_EQ(element.m_Children.size(), 2u);
    EXPECT_EQ(element.m_Children.front().m_Name, "m_FileID");
    EXPECT_EQ(element.m_Children.back().m_Name, "m_PathID");

    EXPECT_EQ(names.m_Name, "m_AssemblyNames");
    EXPECT_EQ(names.m_Type, "vector");
    ASSERT_EQ(names.m_Children.size(), 1u);
    EXPECT_EQ(names.m_Children.front().m_Children.back().m_Type, "string");
}

TEST(MonoManagerStoredForm, RoundTripAndRepeatedReferences)
{
    MonoScript* a = NewScript("A");
    MonoScript* b = NewScript("B");
    // The set is written in ascending ID order, so the IDs are sorted here instead of relying on
    // the order of creation.
    int first = std::min(a->GetInstanceID(), b->GetInstanceID());
    int second = std::max(a->GetInstanceID(), b->GetInstanceID());

    // References stored as they are held (no file remapping): ID as m_FileID, 0 as m_PathID.
    Bytes stored;
    AppendInt(stored, 3);
    // With IDs 10 and 12 this stores 12, 10, 12: out of order and with a repeat. Reading must
    // collapse that to two entries, and writing must give 10, 12. At 8 bytes a reference, the
    // record shrinks from 76 to 68 bytes.
    for (int id : {second, first, second})
    {
        AppendInt(stored, id);
        AppendInt(stored, 0);
    }
    AppendInt(stored, 2);
    AppendString(stored, "TolvuEngine.dll");
    AppendString(stored, "Assembly-CSharp.dll");

    ScopedMonoManager loaded;
    // Read returns the bytes consumed, so equality means that nothing was left over, including the
    // padding after the last string.
    EXPECT_EQ(Read(*loaded, stored), stored.size());
    EXPECT_EQ(loaded->GetScripts().size(), 2u); // the repeated reference collapses
    EXPECT_EQ(loaded->GetAssemblyNames(), (std::vector<std::string>{"TolvuEngine.dll", "Assembly-CSharp.dll"}));

    Bytes expected;
    AppendInt(expected, 2);
    for (int id : {first, second})
    {
        AppendInt(expected, id);
        AppendInt(expected, 0);
    }
    AppendInt(expected, 2);
    AppendString(expected, "TolvuEngine.dll");
    AppendString(expected, "Assembly-CSharp.dll");
    Bytes written = Write(*loaded);
    EXPECT_EQ(written, expected);

    ScopedMonoManager again;
    EXPECT_EQ(Read(*again, written), written.size());
    EXPECT_EQ(again->GetScripts(), loaded->GetScripts());
    EXPECT_EQ(again->GetAssemblyNames(), loaded->GetAssemblyNames());
    // Neither script was registered with this manager, so the hit shows that a loaded reference
    // resolves to the live object by its ID.
    EXPECT_EQ(again->FindScriptByClassName("B"), b);

    // The remap kind visits every reference and leaves the set as it was.
    Recorder recorder;
    PPtrRemapTransfer remap(recorder, true);
    again->TransferPPtrRemap(remap);
    EXPECT_EQ(recorder.seen, (std::vector<SInt32>{first, second}));
    EXPECT_EQ(again->GetScripts(), loaded->GetScripts());

    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST(MonoManagerAwake, LoadsThePresentAssembliesFromTheCurrentDirectory)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    data.AddAssembly(StagedManagedPath("Assembly-CSharp.dll"), "Assembly-CSharp.dll");
    ScopedMonoManager manager;
    // TolvuEditor.dll and Optional.dll are listed but not in the folder; awaking must pass over
    // them without logging anything.
    manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll", "Optional.dll"});
    LogCapture log;
    manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(log.Count(), 0u);
    // Images keep the index of their assembly name. Assembly-CSharp.dll is name 2, so there are
    // three slots: the absent TolvuEditor.dll still takes slot 1, while the absent last name adds
    // none.
    ASSERT_EQ(manager->GetScriptImages().size(), 3u);
    EXPECT_NE(manager->GetScriptImages()[2], nullptr);
    EXPECT_NE(manager->FindClass("GameStartup", "", "Assembly-CSharp.dll"), nullptr);
}
