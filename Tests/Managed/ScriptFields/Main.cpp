// The script-field tests share one script runtime per process (it cannot be restarted); its
// manager loads the fixture assembly as a script assembly.
#include "FieldTestSupport.h"

#include "Common/ManagedTestSupport.h"

namespace
{
const char* const kNamespace = "TolvuFieldTests";
}

MonoClass* FieldTestClass(const char* name)
{
    return ScriptAssemblyClass(kNamespace, name);
}

MonoScript* FieldTestScript(const char* className)
{
    return ScriptAssemblyScript(kNamespace, className);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "fields",
                            .scriptAssembly = TOLVU_FIELD_TEST_ASSEMBLY});
}
