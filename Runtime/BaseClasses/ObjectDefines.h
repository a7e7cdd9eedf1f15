/*
 * Gives a class its identity, its factory and its registration code through a pair of macros, one
 * for the class body and one for the .cpp. RegisterClass_X passes X::RegisterClass and the
 * optional callbacks to RegisterClassIDCallbacks; X::RegisterClass then reports the ID, base ID,
 * name, size and factory to Object. Creation goes through Produce, which forwards to
 * ProduceObject. The abstract flag set in the class body decides there whether anything is built.
 */
#pragma once
#include <new>

// Declarations that every registered class puts at the top of its body:
//     class Camera : public Behaviour
//     {
//         REGISTER_DERIVED_CLASS(Camera, Behaviour)
//     public:
//         Camera(BaseAllocator* allocator, ObjectCreationMode mode);
//         ...
// and the definitions its .cpp adds with IMPLEMENT_CLASS(Camera) (or one of the
// variants below when the class has initialize or cleanup callbacks). The .cpp also
// gets RegisterClass_Camera (), which the class registration list calls.

#define TOLVU_REGISTER_CLASS_COMMON(Derived, BaseClass, Abstract)                  \
public:                                                                            \
    typedef BaseClass Super;                                                       \
    static constexpr int GetClassIDStatic() { return ClassID(Derived); }           \
    static const char* GetClassStringStatic() { return #Derived; }                 \
    static constexpr bool IsAbstractStatic() { return Abstract; }                  \
    static void RegisterClass();                                                   \
    static Object* Produce(BaseAllocator* allocator, ObjectCreationMode mode);     \
    int GetClassID() const override { return ClassID(Derived); }                   \
                                                                                   \
private:

// The expansion ends in a private section, so members that follow it stay private until the class
// writes its own access label.
#define REGISTER_DERIVED_CLASS(Derived, BaseClass) TOLVU_REGISTER_CLASS_COMMON(Derived, BaseClass, false)
#define REGISTER_DERIVED_ABSTRACT_CLASS(Derived, BaseClass) TOLVU_REGISTER_CLASS_COMMON(Derived, BaseClass, true)

// The factory: allocates the object through the allocator and constructs it.
// Abstract classes produce nothing and allocate nothing.
template<class T>
Object* ProduceObject(BaseAllocator* allocator, ObjectCreationMode mode)
{
    // The test has to be if constexpr: the discarded branch is not instantiated, so a class with
    // pure virtual functions still compiles although the other branch constructs a T.
    if constexpr (T::IsAbstractStatic())
    {
        return nullptr;
    }
    else
    {
        void* memory = allocator->Allocate(sizeof(T));
        if (memory == nullptr)
            return nullptr;
        // Placement new builds the object in the memory just obtained, and the constructor
        // receives the same allocator.
        return new (memory) T(allocator, mode);
    }
}

// RegisterClass climbs to the base first when Object does not know it yet, so a base is in place
// before any class that names its ID, whatever order the classes are listed in. For NamedObject,
// an unknown EditorExtension is registered first. Use it at namespace scope, since it also defines
// a free function.
#define IMPLEMENT_CLASS_FULL(Derived, InitializeCallback, CleanupCallback)                                   \
    Object* Derived::Produce(BaseAllocator* allocator, ObjectCreationMode mode)                              \
    {                                                                                                        \
        return ProduceObject<Derived>(allocator, mode);                                                      \
    }                                                                                                        \
    void Derived::RegisterClass()                                                                            \
    {                                                                                                        \
        if (Object::FindRTTIByClassID(Super::GetClassIDStatic()) == nullptr)                                 \
            Super::RegisterClass();                                                                          \
        Object::RegisterClass(ClassID(Derived), Super::GetClassIDStatic(), #Derived, sizeof(Derived),       \
                              &Derived::Produce, Derived::IsAbstractStatic());                               \
    }                                                                                                        \
    int RegisterClass_##Derived()                                                                            \
    {                                                                                                        \
        RegisterClassIDCallbacks(ClassID(Derived), &Derived::RegisterClass, InitializeCallback, CleanupCallback); \
        return ClassID(Derived);                                                                             \
    }

#define IMPLEMENT_CLASS(Derived) IMPLEMENT_CLASS_FULL(Derived, nullptr, nullptr)
// InitializeClass is named from the free function RegisterClass_X, so it must be accessible
// outside the class; the same holds for CleanupClass below.
#define IMPLEMENT_CLASS_HAS_INIT(Derived) IMPLEMENT_CLASS_FULL(Derived, &Derived::InitializeClass, nullptr)
#define IMPLEMENT_CLASS_HAS_CLEANUP(Derived) IMPLEMENT_CLASS_FULL(Derived, nullptr, &Derived::CleanupClass)
#define IMPLEMENT_CLASS_INIT_AND_CLEANUP(Derived) \
    IMPLEMENT_CLASS_FULL(Derived, &Derived::InitializeClass, &Derived::CleanupClass)
