#pragma once

namespace Kesrel
{
// What the parser needs of the name tables that the shader property names and the shader
// tags and keywords keep. Until those tables are built, the stubs installed by default log
// once that they are missing.
struct ShaderNameFunctions
{
    // The property ID of a property name (interned when new).
    int (*propertyID)(const char* name);
    // The tag ID of a tag name or value, case-insensitively (registered when new).
    int (*tagID)(const char* name);
    // The index of a shader keyword (added when new).
    int (*keywordIndex)(const char* name);
};

// Null restores the stubs.
void SetShaderNameFunctions(const ShaderNameFunctions* functions);
const ShaderNameFunctions& GetShaderNameFunctions();
}
