// The GUI scripting tests share one script runtime per process (it cannot be restarted); its
// manager loads the test assembly as a script assembly.
#include "GUIScriptSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <sstream>
#include <string>

namespace
{
// ScriptAssemblyClass and ScriptAssemblyScript get this with the bare class name, so a probe or
// test behaviour has to be declared in this managed namespace to be found.
const char* const kNamespace = "TolvuGUITests";
}

// Hands a managed exception back through the out pointer without judging it, unlike
// CallProbeClass, which fails the test.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), method, argCount, args, exception);
}

MonoScript* GUITestScript(const char* className)
{
    return ScriptAssemblyScript(kNamespace, className);
}

MonoObject* CallProbeClass(const char* className, const char* method, int argCount, void** args)
{
    MonoObject* exception = nullptr;
    MonoObject* value = CallStaticMethod(ScriptAssemblyClass(kNamespace, className), method, argCount, args, &exception);
    // EXPECT rather than ASSERT: the failure is recorded and the caller still gets value, so it
    // must not rely on the result after a throw.
    EXPECT_EQ(exception, nullptr) << className << "." << method;
    return value;
}

// Reading empties the managed log, so each call returns only the lines written since the previous
// one; a log of "a\nb\n" gives two entries, with no empty one at the end.
std::vector<std::string> TakeProbeLog()
{
    std::vector<std::string> lines;
    std::istringstream text(ManagedText(CallProbe("Log", 0, nullptr)));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    CallProbe("ClearLog", 0, nullptr);
    return lines;
}

void GUIBehaviourTest::SetUp()
{
    InstallGUIManager();
    InitGUIManager();
    // The log and GUI state live in the runtime that all tests share, so whatever an earlier test
    // left there is dropped before this one starts.
    CallProbe("ClearLog", 0, nullptr);
    CallProbe("ResetGUIState", 0, nullptr);
}

void GUIBehaviourTest::TearDown()
{
    // Looked up by instance ID instead of a kept pointer, so a test that has already destroyed its
    // object is passed over. The object goes while the GUI manager still exists.
    if (Object* object = PPtr<GameObject>::FromInstanceID(m_GameObject))
        DestroyObjectImmediateChecked(object);
    CleanupGUIManager();
    CallProbe("ResetGUIState", 0, nullptr);
}

MonoObject* GUIBehaviourTest::AddBehaviour(const char* objectName, const char* scriptClass)
{
    GameObject* gameObject = CreateGameObject(objectName, "Transform", nullptr);
    // Only the latest ID is remembered, so TearDown destroys one object per test.
    m_GameObject = gameObject->GetInstanceID();
    std::string error;
    Component* component = AddComponent(*gameObject, ClassID(MonoBehaviour), GUITestScript(scriptClass), &error);
    EXPECT_NE(component, nullptr) << error;
    return component ? static_cast<MonoBehaviour*>(component)->GetInstance() : nullptr;
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "gui", .scriptAssembly = TOLVU_GUI_TEST_ASSEMBLY});
}
