#pragma once
#include <cstdint>
#include <string>

// The process-wide tag registry (names and values share it, compared case-insensitively),
// the render queue names and the shader keyword table.

// The tag's ID, registering the text when new: the first text gets 0, the next 1, ...
int GetShaderTagID(const char* text);
inline int GetShaderTagID(const std::string& text)
{
    return GetShaderTagID(text.c_str());
}
// The text as first registered, or "<unknown tag>".
const char* GetShaderTagName(int id);

// "Background" 1000, "Geometry" 2000, "AlphaTest" 2450, "Transparent" 3000, "Overlay" 4000,
// in any letter case, each optionally followed by a signed offset ("Transparent+1").
// False (queue unchanged) when the text names no queue.
bool ParseQueueName(const std::string& text, int& outQueue);

enum ShaderLightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};
extern const char* const kLightModeNames[kLightModeCount];

enum RenderPath
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathDeferred = 3,
    kRenderPathCount = 4
};

// Built-in keywords have the indexes 0 ("SPOT") to 14 ("SOFTPARTICLES_ON"); new ones get
// the next index while the table has room, then 31, which no keyword owns.
int GetShaderKeywordIndex(const char* text);
void CleanupShaderKeywords();

// The global keyword set that renderers and lights switch: bit n for keyword index n.
uint32_t GetGlobalShaderKeywordMask();
void SetGlobalShaderKeyword(int index, bool enabled);
bool IsGlobalShaderKeywordEnabled(int index);

// Empties the tag registry (shutdown).
void CleanupShaderTags();

// The process-wide maximum LOD, 2147483647 until set.
int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLODValue(int lod);
