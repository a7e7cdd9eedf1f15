/*
 * Hosts the script runtime for test programs and gives tests short ways to reach managed classes,
 * methods, strings and exceptions. RunManagedTests starts the runtime, prepares the engine classes
 * and has LoadScriptingAPI put a script manager into the global table, all before the first test.
 * The ScriptAssembly helpers read that manager, so they need a load that was given a script
 * assembly; the OpenAssemblyImage and AssemblyClass pair needs only the runtime's domain. Scripts
 * and images are cached for the life of the process, and most lookups report a miss as a test
 * failure and then return null.
 */
#include "Common/ManagedTestSupport.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace
{
// The data folders the loads made, removed once the tests are done.
// The file name of the script assembly the manager loaded.
std::string g_ScriptAssemblyName;
}

int RunManagedTests(int argc, char** argv, const ManagedTestStart& start)
{
    bool listing = false;
    // Checked before InitGoogleTest, which removes the flags it knows from argv. Comparing 18
    // characters, the length of the flag, also accepts a form with a value such as
    // "--gtest_list_tests=1".
    for (int i = 1; i < argc; ++i)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    // The runtime as the player starts it (float expressions evaluated in double, among others).
    if (!StartScriptRuntime({start.managedFolder}, start.managedFolder, GetAllBindingTables()))
    {
        fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    // The order matters: classes are registered before the managers are created from them, and the
    // handler table is built last so that it includes handlers registered during class
    // initialisation.
    if (start.engineClasses)
    {
        RegisterEngineClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        if (start.classInitialisation)
            Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
    }
    if (start.tag != nullptr && !LoadScriptingAPI(start.managedFolder, start.tag, start.scriptAssembly))
    {
        fprintf(stderr, start.scriptAssembly.empty() ? "the scripting API did not load\n"
                                                     : "the script assemblies did not load\n");
        return 1;
    }
    // No shutdown: the runtime's cleanup waits about two seconds, in every test's process.
    const int result = RUN_ALL_TESTS();
    if (start.afterTests)
        start.afterTests();
    return result;
}

bool LoadScriptingAPI(const std::string& managedFolder, const char* tag, const std::string& scriptAssembly)
{
    std::string pattern = std::string("/tmp/tolvu-") + tag + "-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name only after this
    // call.
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    const std::string folder = pattern;
    RemoveAtExit(folder);
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::create_directories(folder + "/Managed");
    for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
        std::filesystem::copy_file(managedFolder + "/" + name, folder + "/Managed/" + name, overwrite);
    std::vector<std::string> names = {"TolvuEngine.dll"};
    if (!scriptAssembly.empty())
    {
        // Kept for ScriptAssemblyScript, which gives each script its class identity by this file
        // name.
        g_ScriptAssemblyName = std::filesystem::path(scriptAssembly).filename().string();
        std::filesystem::copy_file(scriptAssembly, folder + "/Managed/" + g_ScriptAssemblyName, overwrite);
        // The second slot is the engine's own second assembly, absent here; scripts start at the third.
        names = {"TolvuEngine.dll", "EngineSecond.dll", g_ScriptAssemblyName};
    }
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    // The manager is entered in the global table before it loads, so code that looks it up during
    // the load finds this one.
    MonoManager* manager = NewObject<MonoManager>();
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    manager->SetAssemblyNames(names);
    const AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    // Restored before the result is examined, so a failed load also leaves the program in its
    // former folder.
    std::filesystem::current_path(previous);
    if (result != kAssembliesLoaded)
        return false;
    // With a script assembly the load counts only if the third slot holds an image; the absent
    // second one is not checked, so an empty slot there is no failure.
    return scriptAssembly.empty() || (manager->GetScriptImages().size() == 3 && manager->GetScriptImages()[2]);
}

MonoClass* ScriptAssemblyClass(const char* nameSpace, const char* name)
{
    const std::vector<MonoImage*>& images = GetMonoManager().GetScriptImages();
    // Index 2 is the script assembly's slot in the name list LoadScriptingAPI builds; with only
    // the scripting API loaded there is no such slot and the lookup fails the test.
    MonoClass* klass = images.size() > 2 ? mono_class_from_name(images[2], nameSpace, name) : nullptr;
    EXPECT_NE(klass, nullptr) << nameSpace << "." << name;
    return klass;
}

MonoScript* ScriptAssemblyScript(const char* nameSpace, const char* className)
{
    static std::map<std::string, MonoScript*> scripts;
    // A reference into the map: the first request inserts null, and the assignment below fills
    // that same entry, so later requests return the same script.
    MonoScript*& script = scripts[std::string(nameSpace) + "." + className];
    if (!script)
    {
        script = NewObject<MonoScript>();
        script->SetName(className);
        script->SetClassIdentity(className, nameSpace, g_ScriptAssemblyName);
        script->BuildMethodCache(ScriptAssemblyClass(nameSpace, className), mono_domain_get(), GetMonoManager());
        GetMonoManager().RegisterScript(script);
    }
    return script;
}

MonoImage* OpenAssemblyImage(const std::string& path)
{
    static std::map<std::string, MonoImage*> images;
    auto found = images.find(path);
    if (found != images.end())
        return found->second;
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    // A failed open is stored as null too, so asking again for that path returns null without
    // another attempt.
    return images[path] = assembly ? mono_assembly_get_image(assembly) : nullptr;
}

MonoClass* AssemblyClass(const std::string& path, const char* nameSpace, const char* name)
{
    MonoImage* image = OpenAssemblyImage(path);
    EXPECT_NE(image, nullptr) << path;
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, name) : nullptr;
    EXPECT_NE(klass, nullptr) << nameSpace << "." << name;
    return klass;
}

MonoMethod* MethodWithParameters(MonoClass* klass, const char* method, std::initializer_list<const char*> types)
{
    // The iterator must start as null and be handed back unchanged between calls; Mono returns
    // null after the last method. A null klass ends the loop at once and falls through to the
    // failure below.
    void* iterator = nullptr;
    while (MonoMethod* m = klass ? mono_class_get_methods(klass, &iterator) : nullptr)
    {
        MonoMethodSignature* signature = mono_method_signature(m);
        // Equal counts are required before the types are compared, so the parameter walk below
        // never runs past the signature's end.
        if (strcmp(mono_method_get_name(m), method) != 0 || mono_signature_get_param_count(signature) != types.size())
            continue;
        void* parameters = nullptr;
        bool same = true;
        for (const char* type : types)
        {
            // Mono allocates each type name for the caller. The walk goes on after a mismatch so
            // that parameters and types stay in step, and each name is freed.
            char* name = mono_type_get_name(mono_signature_get_params(signature, &parameters));
            same = same && strcmp(name, type) == 0;
            mono_free(name);
        }
        if (same)
            return m;
    }
    ADD_FAILURE() << (klass ? mono_class_get_name(klass) : "<no class>") << "." << method;
    return nullptr;
}

MonoObject* CallStaticMethod(MonoClass* klass, const char* method, int argCount, void** args, MonoObject** exception)
{
    // Found by name and count alone, which cannot tell apart overloads with equally many
    // parameters; MethodWithParameters picks among those by type.
    MonoMethod* m = klass ? mono_class_get_method_from_name(klass, method, argCount) : nullptr;
    EXPECT_NE(m, nullptr) << method;
    if (!m)
        return nullptr;
    // Giving the invoke a place for the exception makes it return normally when the method throws,
    // so the test can look at what was thrown.
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args, &thrown);
    // A caller that passes exception gets null there when nothing was thrown, so an old value does
    // not linger. If the method was not found, the early return above leaves it untouched.
    if (exception)
        *exception = thrown;
    else
        EXPECT_EQ(thrown, nullptr) << method << " threw " << ExceptionClassName(thrown) << ": "
                                   << ExceptionMessage(thrown);
    return result;
}

std::string ManagedText(MonoObject* string)
{
    if (!string)
        return "<null>";
    // The UTF-8 copy is allocated by Mono and must be released with mono_free once its text has
    // been copied.
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(string));
    std::string text = utf8 ? utf8 : "";
    mono_free(utf8);
    return text;
}

std::string ExceptionClassName(MonoObject* exception)
{
    if (!exception)
        return "";
    MonoClass* klass = mono_object_get_class(exception);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}

std::string ExceptionMessage(MonoObject* exception)
{
    if (!exception)
        return "";
    // Looked up on System.Exception, the base that declares Message, so the same property serves
    // derived exception classes.
    MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* text = mono_property_get_value(property, exception, nullptr, nullptr);
    return text ? ManagedText(text) : std::string();
}

// Compares two sets in both directions: names used by the cases must be registered, and registered
// names of the chosen classes must be used by a case. Mismatches are expectations, not assertions,
// so one run lists them all.
std::map<std::string, int> ExpectCasesCoverTheRegisteredCalls(const std::set<std::string>& classes,
                                                             const std::vector<std::vector<const char*>>& cases)
{
    std::set<std::string> registered;
    std::map<std::string, int> perClass;
    for (const InternalCallName& call : ListInternalCalls(GetAllBindingTables()))
    {
        // The owner is the text before "::", so "TolvuEngine.A::B" belongs to "TolvuEngine.A", the
        // form the classes argument must use.
        const std::string owner = call.name.substr(0, call.name.find("::"));
        if (classes.count(owner) == 0)
            continue;
        EXPECT_NE(call.function, nullptr) << call.name;
        registered.insert(call.name);
        // Counts table entries, while registered keeps distinct names; a name listed twice adds
        // two here but needs only one case.
        ++perClass[owner];
    }
    std::set<std::string> covered;
    for (const std::vector<const char*>& calls : cases)
        for (const char* call : calls)
        {
            const std::string name = std::string("TolvuEngine.") + call;
            EXPECT_EQ(registered.count(name), 1u) << "not registered: " << name;
            covered.insert(name);
        }
    for (const std::string& name : registered)
        EXPECT_EQ(covered.count(name), 1u) << "no case goes through " << name;
    return perClass;
}
