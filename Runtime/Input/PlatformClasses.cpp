#include "Runtime/Input/PlatformClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_TimeManager();
int RegisterClass_InputManager();

void RegisterPlatformClasses()
{
    RegisterClass_TimeManager();
    RegisterClass_InputManager();
}
