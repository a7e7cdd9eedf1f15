#include "Runtime/Misc/ShaderSetup.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

void InstallShaders()
{
    EngineServiceHooks& services = GetEngineServiceHooks();
    services.initializeShaderSide = &InitShaderGlobals;
    services.createDefaultShader = [] { Shader::GetDefault(); };
    services.cleanupShaderSide = &Shader::CleanupClass;
}
