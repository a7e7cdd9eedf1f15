#pragma once

// The side of the derivation matrix the class registration list sets up; every
// registered class ID is below it.
const unsigned kMaxClassIDOfRegistrationList = 200;

// Enters every engine class's callbacks into the class registry. Called once at engine
// start-up, before Object::InitializeClasses.
void RegisterAllClasses();
void ClassRegistrationList();
