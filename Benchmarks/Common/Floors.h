#pragma once
// Callees for floors that must make real calls. They are defined in their own translation
// unit and reached only through this abstract class, so a benchmark's compiler can neither
// inline nor devirtualize them (the project builds without link-time optimization).
class Object;

class FloorCallee
{
public:
    virtual ~FloorCallee();
    virtual void Update() = 0;                 // does nothing
    virtual int Increment(int value) = 0;      // value + 1
    virtual Object* Identity(Object* object) = 0;
};

// A new callee of its own allocation, as engine objects are; delete it when done.
FloorCallee* NewFloorCallee();
