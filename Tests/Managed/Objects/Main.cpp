// The object-link tests share one script runtime per process (it cannot be restarted).
#include "ObjectTestSupport.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>

MonoImage* ObjectTestImage()
{
    return OpenAssemblyImage(TOLVU_OBJECT_TEST_ASSEMBLY);
}

// A missing class is recorded as a non-fatal failure that prints its name. EXPECT is used because
// gtest's ASSERT cannot stand in a function that returns a value, so null still reaches the
// caller.
MonoClass* EngineClass(const char* name)
{
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetEngineImage(), "TolvuEngine", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    MonoClass* probes = AssemblyClass(TOLVU_OBJECT_TEST_ASSEMBLY, "TolvuObjectTests", "Probes");
    return CallStaticMethod(probes, method, argCount, args, exception);
}

// A null result also reads as false, so only a true answer shows that the probe returned a value.
bool CallProbeBool(const char* method, MonoObject* object)
{
    // An object argument is passed as the object pointer itself, while a value-type argument would
    // need the address of its value.
    void* args[] = {object};
    MonoObject* result = CallProbe(method, 1, args);
    return result && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

GameObject* MakeGameObject(const char* name)
{
    return CreateGameObject(name, "Transform", nullptr);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .tag = "objects"});
}
