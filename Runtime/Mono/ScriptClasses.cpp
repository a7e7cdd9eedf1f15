#include "Runtime/Mono/ScriptClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_MonoBehaviour();
int RegisterClass_MonoScript();
int RegisterClass_MonoManager();

void RegisterScriptClasses()
{
    RegisterClass_MonoBehaviour();
    RegisterClass_MonoScript();
    RegisterClass_MonoManager();
}
