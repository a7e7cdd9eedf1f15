/*
 * Stores an object's name, turning null into the empty string first because strcmp and string
 * assignment both need a real string.
 */
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>

NamedObject::NamedObject(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name = name;
}

IMPLEMENT_CLASS(NamedObject)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
