/*
 * Supplies the pass-through constructor and the class registration of a thin base class.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

EditorExtension::EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(EditorExtension)
