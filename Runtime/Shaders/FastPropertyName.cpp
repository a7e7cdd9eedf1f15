/*
 * Turns shader property names into integer IDs and back. Intern looks in one process-wide registry
 * first; a new name is tried against the built-in vector, matrix and texture tables and otherwise
 * takes the next plain number. Built-in IDs carry a tag and a table position, so GetName reads
 * them straight from the tables, while plain IDs are searched for in the registry. One mutex
 * guards the registry and the counter. A static installer also hands these lookups to the shader
 * parser before main runs.
 */
#include "Runtime/Shaders/FastPropertyName.h"
#include "External/kesrel/Library/ShaderNameServices.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>
#include <map>
#include <mutex>

namespace ShaderPropertyIDs
{
// A name's position here becomes the low bits of its ID, so the order must match what indexes the
// built-in vectors. For example "glstate_light1_diffuse" is entry 1 and gets 0x40000001.
const char* const kBuiltinVectorNames[kBuiltinVectorCount] = {
    "glstate_light0_diffuse", "glstate_light1_diffuse", "glstate_light2_diffuse", "glstate_light3_diffuse",
    "glstate_light0_position", "glstate_light1_position", "glstate_light2_position", "glstate_light3_position",
    "glstate_light0_spotDirection", "glstate_light1_spotDirection", "glstate_light2_spotDirection",
    "glstate_light3_spotDirection", "glstate_light0_attenuation", "glstate_light1_attenuation",
    "glstate_light2_attenuation", "glstate_light3_attenuation", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0",
    "_LightColor0", "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "_LightPositionRange", "tolvu_Ambient", "tolvu_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1",
    "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "tolvu_LightShadowBias", "_LightSplitsNear",
    "_LightSplitsFar", "tolvu_Scale", "tolvu_SHAr", "tolvu_SHAg", "tolvu_SHAb", "tolvu_SHBr", "tolvu_SHBg",
    "tolvu_SHBb", "tolvu_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime", "tolvu_4LightPosX0", "tolvu_4LightPosY0",
    "tolvu_4LightPosZ0", "tolvu_4LightAtten0", "tolvu_LightColor0", "tolvu_LightColor1", "tolvu_LightColor2",
    "tolvu_LightColor3", "tolvu_LightmapST", "tolvu_FogStart", "tolvu_FogEnd", "tolvu_FogDensity", "tolvu_FogColor",
    "white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
    "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize",
    "tolvu_Lightmap_TexelSize", "tolvu_LightmapInd_TexelSize", "_FlareTexture_TexelSize", "_HaloFalloff_TexelSize",
    "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize"};

// The aliases must stay at the end, in the order of the matrices they stand for, because
// FindBuiltinMatrixParam maps them by arithmetic alone.
const char* const kBuiltinMatrixNames[kBuiltinMatrixNameCount] = {
    "_WorldToCamera", "_CameraToWorld", "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3",
    "tolvu_LightmapMatrix", "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix",
    "_LightMatrix0", "tolvu_World2Shadow", "tolvu_World2Shadow1", "tolvu_World2Shadow2", "tolvu_World2Shadow3"};

// IDs made from this table have both top bits set and so are negative as int: "white" is
// 0xC0000000. A negative ID is therefore valid unless it is exactly -1.
const char* const kBuiltinTextureNames[kBuiltinTextureCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap", "tolvu_Lightmap",
    "tolvu_LightmapInd", "_FlareTexture", "_HaloFalloff"};

namespace
{
// The keys are bare pointers, so they are ordered by their characters; the default order would
// compare addresses and miss equal names held elsewhere.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, int, NameLess> Registry;

// Made on first interning, so static initialisers of any module may intern.
Registry* g_Registry = nullptr;
// Cleanup leaves this counter alone, so a plain ID given out earlier never comes to mean another
// name. Plain IDs have to stay below 0x40000000, where the tags begin.
int g_NextIndex = 0;

// The main thread and the loading thread (reading materials) both intern names. Made on first
// use, for static initialisers, and kept for the life of the process.
std::mutex& RegistryMutex()
{
    static std::mutex* const mutex = new std::mutex();
    return *mutex;
}

bool FindIn(const char* const* table, int count, const char* name, int* outIndex)
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strcmp(table[i], name) == 0)
        {
            if (outIndex)
                *outIndex = i;
            return true;
        }
    }
    return false;
}

// A plain function with the signature the parser's table expects.
int PropertyIDForParser(const char* name)
{
    return FastPropertyName::Intern(name);
}

const Kesrel::ShaderNameFunctions kNameFunctions = {&PropertyIDForParser, &GetShaderTagID, &GetShaderKeywordIndex};
}

bool FindBuiltinVectorParam(const char* name, int* outIndex)
{
    return FindIn(kBuiltinVectorNames, kBuiltinVectorCount, name, outIndex);
}

bool FindBuiltinMatrixParam(const char* name, int* outIndex)
{
    int index;
    // The search uses a local index because an alias still has to be mapped. "tolvu_World2Shadow1"
    // is entry 13, which becomes 13 - 12 + 2 = 3, the entry of "_World2Shadow1".
    if (!FindIn(kBuiltinMatrixNames, kBuiltinMatrixNameCount, name, &index))
        return false;
    // The last four names are aliases of the shadow matrices 2 to 5.
    if (index >= kBuiltinMatrixCount)
        index = index - kBuiltinMatrixCount + 2;
    if (outIndex)
        *outIndex = index;
    return true;
}

bool FindBuiltinTextureParam(const char* name, int* outIndex)
{
    return FindIn(kBuiltinTextureNames, kBuiltinTextureCount, name, outIndex);
}

// Pointers that GetName returned for plain names end here, since they point at the copies freed
// below. Built-in names are string literals and stay valid.
void CleanupFastPropertyNames()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (!g_Registry)
        return;
    for (auto& entry : *g_Registry)
        delete[] entry.first;
    delete g_Registry;
    g_Registry = nullptr;
}

void InstallShaderNameFunctions()
{
    Kesrel::SetShaderNameFunctions(&kNameFunctions);
}

namespace
{
// The parser finds the real tables from the start, whichever module parses first.
struct NameFunctionsInstaller
{
    NameFunctionsInstaller() { InstallShaderNameFunctions(); }
} g_NameFunctionsInstaller;
}
}

using namespace ShaderPropertyIDs;

int FastPropertyName::Intern(const char* name)
{
    // Held over the search and the insertion, so two threads meeting the same new name get one ID.
    // The mutex is not recursive: nothing called below may intern or ask for a plain name.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (!g_Registry)
        g_Registry = new Registry;
    Registry::iterator found = g_Registry->find(name);
    if (found != g_Registry->end())
        return found->second;

    int id = -1;
    int index;
    // The tables are searched only on a name's first interning; after that the registry answers
    // for built-in names too. The tags are combined as unsigned because two of them do not fit a
    // positive int.
    if (FindBuiltinVectorParam(name, &index))
        id = index | kBuiltinVectorTag;
    else if (FindBuiltinMatrixParam(name, &index))
        id = int(unsigned(index) | kBuiltinMatrixTag);
    else if (FindBuiltinTextureParam(name, &index))
        id = int(unsigned(index) | kBuiltinTextureTag);
    else
        id = g_NextIndex++;

    // The registry keeps its own copy, terminator included, because the caller's string may be
    // gone by the next search.
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    g_Registry->insert(std::make_pair(copy, id));
    return id;
}

void FastPropertyName::Init(const char* name)
{
    index = Intern(name);
}

const char* FastPropertyName::GetName(int id)
{
    // This test has to come first: -1 has both top bits set and would otherwise be read as a
    // built-in texture far outside its table.
    if (id == -1)
        return "<noninit>";
    // 0x80000003 splits into the matrix tag and index 3. An alias comes back under the main name,
    // since its ID holds the mapped index.
    const unsigned tag = unsigned(id) & kPropertyTagMask;
    const int builtin = id & kPropertyIndexMask;
    if (tag == kBuiltinTextureTag)
        return kBuiltinTextureNames[builtin];
    if (tag == kBuiltinVectorTag)
        return kBuiltinVectorNames[builtin];
    if (tag == kBuiltinMatrixTag)
        return kBuiltinMatrixNames[builtin];
    // The registry is ordered by name, so finding an ID walks the whole map. That suits messages
    // and stored data rather than work done per draw.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (g_Registry)
    {
        for (const auto& entry : *g_Registry)
            if (entry.second == id)
                return entry.first;
    }
    return "<noninit>";
}
