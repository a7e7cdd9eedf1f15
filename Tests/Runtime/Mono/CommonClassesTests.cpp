/*
 * Checks what the manager offers once the engine assembly is loaded: the record of common managed
 * classes and methods, lookups by name, the native list binding, stack traces with source
 * positions, and the scripts' project folder. Each test goes through ReloadAssemblies first,
 * because that fills the record the later steps read. A required entry that isn't found stays null
 * and is logged but doesn't fail the reload, so the tests look at both the record and the log.
 */
#include "MonoTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

namespace
{
// Entries that are allowed to stay null with the current scripting API.
bool IsOptionalEntry(size_t offset)
{
    // Byte offsets rather than indices, so reordering the record's fields needs no change here.
    // The caller turns an index into an offset: on a 64-bit build entry 3 is asked for as 24.
    const size_t optional[] = {
        offsetof(CommonManagedClasses, raycastHit), offsetof(CommonManagedClasses, animationState),
        offsetof(CommonManagedClasses, collider), offsetof(CommonManagedClasses, www),
        offsetof(CommonManagedClasses, mesh), offsetof(CommonManagedClasses, collision),
        offsetof(CommonManagedClasses, contactPoint), offsetof(CommonManagedClasses, controllerColliderHit),
        offsetof(CommonManagedClasses, rpc), offsetof(CommonManagedClasses, hostData),
        offsetof(CommonManagedClasses, bitStream), offsetof(CommonManagedClasses, networkPlayer),
        offsetof(CommonManagedClasses, networkViewID), offsetof(CommonManagedClasses, networkMessageInfo),
        offsetof(CommonManagedClasses, beginGUI), offsetof(CommonManagedClasses, endGUI),
        offsetof(CommonManagedClasses, beginTabControlSearch), offsetof(CommonManagedClasses, endTabControlSearch),
        offsetof(CommonManagedClasses, beginWindows), offsetof(CommonManagedClasses, beginWindowsPass),
        offsetof(CommonManagedClasses, endWindows),
        offsetof(CommonManagedClasses, cullAllTerrains), offsetof(CommonManagedClasses, cullAllTerrainsShadowCaster),
        offsetof(CommonManagedClasses, cachedFile),
    };
    for (size_t o : optional)
        if (o == offset)
            return true;
    // A field not listed counts as required, so a new one is checked until it is added above.
    return false;
}
}

TEST(CommonClasses, EveryRequiredEntryOfTheScriptingApiIsFound)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    LogCapture log;
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
    // Each message becomes a failure of its own, so one run names everything that wasn't found.
    for (const LogCapture::Entry& e : log.Entries())
        ADD_FAILURE() << e.message;

    const CommonManagedClasses& common = manager->GetCommonClasses();
    // The cast below walks the record as an array of pointers. Adding or removing a field stops
    // the build here, as a reminder to change the loop's 79 too.
    static_assert(sizeof(CommonManagedClasses) == 79 * sizeof(void*), "the record holds 79 entries");
    const void* const* entries = reinterpret_cast<const void* const*>(&common);
    for (size_t i = 0; i < 79; ++i)
    {
        if (IsOptionalEntry(i * sizeof(void*)))
            continue;
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    }
    // Two fields of the record hold the same class.
    EXPECT_EQ(common.eventSecond, common.event);
    // From here on the checks show that entries hold the right class, not merely a non-null
    // pointer.
    EXPECT_STREQ(mono_class_get_name(common.string), "String");
    EXPECT_EQ(common.enumClass, mono_get_enum_class());
    // The last argument, false, leaves interfaces out, so only the chain of base classes counts.
    EXPECT_TRUE(mono_class_is_subclass_of(common.monoBehaviour, common.component, false));
    EXPECT_TRUE(mono_class_is_subclass_of(common.camera, common.component, false));
    EXPECT_TRUE(mono_class_is_subclass_of(common.renderTexture, common.object, false));
}

TEST(CommonClasses, EachMissingRequiredClassIsReportedOnce)
{
    ScratchDataFolder data;
    // The engine assembly is known by its position at index 0, so one with another file name can
    // stand in for it.
    data.AddAssembly(TestManagedPath("PartialEngine.dll"), "PartialEngine.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"PartialEngine.dll"});
    LogCapture log;
    // Classes that are not found don't change the result; only the log and the null entries show
    // them.
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);

    const char* const required[] = {"Vector3", "GUIStyle", "Coroutine", "IDList", "Keyframe", "CacheIndex"};
    for (const char* name : required)
    {
        std::string text = std::string("Mono Class ") + name + " couldn't be found! This might lead to random crashes later on!";
        EXPECT_EQ(log.CountContaining(text), 1u) << name;
    }
    // The closing space keeps "Object" from matching a longer class name that begins the same way.
    for (const char* present : {"Mono Class Object ", "Mono Class Event ", "Mono Class MonoBehaviour "})
        EXPECT_EQ(log.CountContaining(present), 0u) << present;
    // Bare fragments, so a message mentioning one of these anywhere, as a class or as a method,
    // fails the check.
    for (const char* optional : {"RaycastHit", "WWW", "Mesh", "NetworkPlayer", "CachedFile", "BeginGUI", "Terrain"})
        EXPECT_EQ(log.CountContaining(optional), 0u) << optional;
    // A method that isn't found is reported together with its class.
    EXPECT_EQ(log.CountContaining("Mono Class SetupCoroutine and method InvokeMember couldn't be found! This might "
                                  "lead to random crashes later on!"),
              1u);
    EXPECT_EQ(log.CountContaining("Mono Class StackTraceUtility and method SetProjectFolder couldn't be found!"), 1u);
    EXPECT_EQ(manager->GetCommonClasses().vector3, nullptr);
    // The record goes on being filled after a miss: Vector3 is null, yet Event is bound.
    EXPECT_NE(manager->GetCommonClasses().event, nullptr);
}

TEST(CommonClasses, LookupsByNameAndAssembly)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    data.AddAssembly(StagedManagedPath("Assembly-CSharp.dll"), "Assembly-CSharp.dll");
    ScopedMonoManager manager(true); // FindMethodInEngineNamespaces reaches it through the context
    manager->SetAssemblyNames({"TolvuEngine.dll", "TolvuEditor.dll", "Assembly-CSharp.dll"});
    LogCapture log;
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);

    EXPECT_NE(manager->FindClass("GameStartup", "", "Assembly-CSharp.dll"), nullptr);
    // A lookup stays within the assembly it names and doesn't fall through to the one that has the
    // class.
    EXPECT_EQ(manager->FindClass("GameStartup", "", "TolvuEngine.dll"), nullptr);
    EXPECT_EQ(manager->FindClass("GameStartup", "", "TolvuEditor.dll"), nullptr); // listed, not loaded
    // Not one of ours: found among the runtime's loaded assemblies.
    EXPECT_NE(manager->FindClass("String", "System", "mscorlib"), nullptr);
    // The name matches with or without ".dll".
    EXPECT_NE(manager->FindClass("String", "System", "mscorlib.dll"), nullptr);
    EXPECT_EQ(manager->FindClass("String", "System", "NoSuchAssembly"), nullptr);

    EXPECT_NE(manager->FindClassInAnyAssembly("GameStartup", ""), nullptr);
    EXPECT_NE(FindMethodInEngineNamespaces("SetupCoroutine", "InvokeStatic"), nullptr);
    EXPECT_EQ(FindMethodInEngineNamespaces("SetupCoroutine", "NoSuchMethod"), nullptr);
    // None of the failed lookups above logs anything.
    EXPECT_EQ(log.Count(), 0u);

    // Passing true keeps a miss silent; without it, the same miss below logs one error.
    EXPECT_EQ(manager->GetEngineClass("NoSuchClass", true), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(manager->GetEngineClass("NoSuchClass"), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!");
}

TEST(CommonClasses, CreateIDListBindsTheNativeList)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    LogCapture log;
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
    // Only the address matters; the value is never read.
    int native = 0;
    // The list comes back as a garbage collector handle, which the caller has to free.
    uint32_t handle = manager->CreateIDList(&native, manager->GetCommonClasses().idList);
    ASSERT_NE(handle, 0u);
    MonoObject* list = mono_gchandle_get_target(handle);
    MonoClassField* field = mono_class_get_field_from_name(manager->GetCommonClasses().idList, "m_Ptr");
    // mono_field_get_value copies the field's content to this address, so the variable must be as
    // wide as the managed pointer.
    void* stored = nullptr;
    mono_field_get_value(list, field, &stored);
    EXPECT_EQ(stored, &native);
    // Freed after the last use of the list, which the collector may reclaim from then on.
    mono_gchandle_free(handle);
    EXPECT_EQ(log.Count(), 0u);
}

// Assemblies are opened from memory; their .mdb symbols are handed over beside them, so
// managed stack traces carry file and line.
TEST(CommonClasses, StackTracesOfLoadedAssembliesHaveFileAndLine)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    ScopedMonoManager manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    LogCapture log;
    ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);

    // The method doesn't exist, so InvokeStatic throws from inside the engine assembly and the
    // trace gets a frame with a source position there.
    void* args[] = {InvokeProbe("TypeOfObject", 0, nullptr), NewManagedStringFromUtf8("NoSuchMethod"), nullptr};
    MonoObject* exception = nullptr;
    // The target is null because the method is static. Passing &exception has the runtime hand the
    // exception back instead of leaving it unhandled.
    mono_runtime_invoke(manager->GetCommonClasses().invokeStatic, nullptr, args, &exception);
    ASSERT_NE(exception, nullptr);
    MonoObject* inner = nullptr;
    // The second argument receives an exception thrown by ToString itself.
    std::string text = ManagedStringToStdString(mono_object_to_string(exception, &inner));
    EXPECT_NE(text.find("MissingMethodException"), std::string::npos) << text;
    // The colon matters: a line number follows it, and without symbols the trace would not name
    // the source file.
    EXPECT_NE(text.find("EngineHelpers.cs:"), std::string::npos) << text;
}

namespace
{
// Reads the private state of the scripts' StackTraceUtility straight from its static field. Call
// it only after a successful reload, since the class and field are used without a null check.
std::string ProjectFolder(MonoManager& manager)
{
    MonoClass* utility = manager.GetEngineClass("StackTraceUtility");
    MonoClassField* field = mono_class_get_field_from_name(utility, "projectFolder");
    MonoString* value = nullptr;
    // Static fields are kept per domain, so the value is reached through the class's vtable in the
    // current one.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), utility), field, &value);
    return ManagedStringToStdString(value);
}
}

// The engine's current directory, with one '/' added, is the scripts' project folder;
// assembly paths are taken from it as well.
TEST(CommonClasses, ProjectFolderIsTheCurrentDirectory)
{
    ScratchDataFolder data;
    data.AddAssembly(StagedManagedPath("TolvuEngine.dll"), "TolvuEngine.dll");
    LogCapture log;
    {
        ScopedMonoManager manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        // A directory left set by an earlier test would change where the assembly is looked for
        // and what is expected below.
        ASSERT_EQ(GetCurrentDirectory(), "");
        ASSERT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
        EXPECT_EQ(ProjectFolder(*manager), "");
    }
    // Set between the two managers, because the folder is handed to the scripts during a reload.
    SetCurrentDirectory(data.Path());
    {
        ScopedMonoManager manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        // An EXPECT, unlike in the first block: returning here would leave the directory set for
        // later tests.
        EXPECT_EQ(manager->ReloadAssemblies(manager->GetAvailableAssemblies()), kAssembliesLoaded);
        EXPECT_EQ(ProjectFolder(*manager), data.Path() + "/");
    }
    SetCurrentDirectory("");
    EXPECT_EQ(log.Count(), 0u);
}
