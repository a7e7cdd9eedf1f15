// The graphics scripting tests share one script runtime per process (it cannot be restarted).
#include "GraphicsScriptSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "Probes"), method,
                            argCount, args, exception);
}

void DestroyTestObjects(std::vector<int>& instanceIDs)
{
    for (auto it = instanceIDs.rbegin(); it != instanceIDs.rend(); ++it)
        if (Object* object = PPtr<Object>::FromInstanceID(*it))
        {
            if (object->GetClassID() == ClassID(GameObject))
                DestroyObjectImmediateChecked(object);
            else
                DestroySingleObject(object);
        }
    instanceIDs.clear();
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .tag = "graphics", .classInitialisation = true});
}
