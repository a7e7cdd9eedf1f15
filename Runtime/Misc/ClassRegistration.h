#pragma once
#include "Runtime/BaseClasses/CoreClasses.h"

// Enters every engine class's callbacks into the class registry: each library's list,
// floor by floor. Called once at engine start-up, before Object::InitializeClasses.
void RegisterAllClasses();
void ClassRegistrationList();
