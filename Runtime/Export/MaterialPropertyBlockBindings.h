#pragma once
#include "Runtime/Mono/MonoIncludes.h"

class MaterialPropertyBlock;

// The native block of a managed MaterialPropertyBlock (its one field after the object
// header); null for a block whose constructor has not run.
MaterialPropertyBlock* ManagedPropertyBlock(MonoObject* block);
