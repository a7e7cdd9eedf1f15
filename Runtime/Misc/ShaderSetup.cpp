#include "Runtime/Misc/ShaderSetup.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

void InstallShaders()
{
    EngineServiceHooks& services = GetEngineServiceHooks();
    services.initializeShaderSide = &InitShaderGlobals;
    services.createDefaultShader = [] { Shader::GetDefault(); };
    services.cleanupShaderSide = &Shader::CleanupClass;
    services.destroyMaterialPropertySheets = &Material::DestroyAllPropertySheets;
    // Renderers without a material draw with the default resources' own.
    SetBuiltinMaterialLookup(
        [](const char* fileName) { return GetBuiltinResourceManager().GetResource<Material>(fileName); });
    // Blits, halos and flares draw with the default resources' service shaders.
    SetBuiltinShaderLookup(
        [](const char* fileName) { return GetBuiltinResourceManager().GetResource<Shader>(fileName); });
}
