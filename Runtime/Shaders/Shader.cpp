#include "Runtime/Shaders/Shader.h"
#include "Runtime/Misc/ScriptMapper.h"

Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

Shader::~Shader()
{
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        mapper->RemoveShader(*this);
}

void Shader::ParsePendingSource()
{
    // No shader-language parser is built in yet: the source stays unparsed.
    m_ParsePending = false;
}

IMPLEMENT_CLASS(Shader)
