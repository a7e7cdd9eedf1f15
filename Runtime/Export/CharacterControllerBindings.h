#pragma once
#include "Runtime/Mono/MonoIncludes.h"

// The managed ControllerColliderHit of an engine hit record (a ControllerColliderHit*),
// made without running its constructor; null (logged once) when the scripting API has no
// such class.
MonoObject* ConvertControllerColliderHit(void* record);
