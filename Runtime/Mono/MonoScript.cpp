#include "Runtime/Mono/MonoScript.h"

MonoScript::MonoScript(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Class(nullptr), m_ScriptType(kScriptTypeMonoBehaviourDerived), m_IsEditorScript(false)
{
}

void MonoScript::SetClassIdentity(const std::string& className, const std::string& nameSpace,
                                  const std::string& assemblyName)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

IMPLEMENT_CLASS(MonoScript)
