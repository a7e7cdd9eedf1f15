#include "External/kesrel/Library/ShaderNameServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Kesrel
{
namespace
{
// Every reference then reads as property 0 and every tag as tag 0: a parse still completes,
// but what it built cannot be drawn with, which the log line says once.
int MissingPropertyID(const char*)
{
    static bool logged = false;
    if (!logged)
    {
        logged = true;
        ErrorString("Shader property names are not available yet: every property reference reads as ID 0");
    }
    return 0;
}

int MissingTagID(const char*)
{
    static bool logged = false;
    if (!logged)
    {
        logged = true;
        ErrorString("Shader tags are not available yet: every tag reads as ID 0");
    }
    return 0;
}

int MissingKeywordIndex(const char*)
{
    static bool logged = false;
    if (!logged)
    {
        logged = true;
        ErrorString("Shader keywords are not available yet: keyword lists set no bit");
    }
    return 32;
}

const ShaderNameFunctions kMissing = {MissingPropertyID, MissingTagID, MissingKeywordIndex};
const ShaderNameFunctions* s_Functions = &kMissing;
}

void SetShaderNameFunctions(const ShaderNameFunctions* functions)
{
    s_Functions = functions ? functions : &kMissing;
}

const ShaderNameFunctions& GetShaderNameFunctions()
{
    return *s_Functions;
}
}
