#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"

MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_IsDestroying(false)
{
}

MonoClass* MonoBehaviour::GetClass() const
{
    MonoScript* script = m_Script;
    return script != nullptr ? script->GetClass() : nullptr;
}

IMPLEMENT_CLASS(MonoBehaviour)
