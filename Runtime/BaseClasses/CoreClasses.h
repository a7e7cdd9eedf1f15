#pragma once

// The side of the derivation matrix the class registration sets up; every registered
// class ID is below it.
const unsigned kMaxClassIDOfRegistrationList = 200;

// Sizes the derivation matrix, then enters the object model's classes and the core
// managers into the class registry. Each library enters its own classes through its own
// list, so a program registers exactly the classes of the libraries it links;
// RegisterAllClasses enters every library's, this one first.
void RegisterCoreClasses();
