/*
 * Parses shader source into an IntShader, gives access to its passes and default properties, and
 * tells the materials using it when its LOD limit changes or it is destroyed. Parse replaces
 * m_ParsedShader, and PostParse then updates the subshader selection and finds the shadow passes,
 * so the two run as a pair. When the source cannot be used, the shader points at one error shader
 * shared by all; that is why m_ParsedShader is compared with g_ErrorShader before it is deleted.
 */
#include "Runtime/Shaders/Shader.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "External/kesrel/Library/ShaderParser.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

// Draws constant magenta with culling off, so both sides of a surface show it.
const char* const Shader::kErrorShaderText =
    "Shader \"Default\" {\n"
    "  SubShader {\n"
    "    Tags { \"ForceSupported\" = \"True\" }\n"
    "    Pass {\n"
    "      Cull Off\n"
    "      SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }\n"
    "    }\n"
    "  }\n"
    "}\n";

namespace
{
IntShader* g_ErrorShader = nullptr;
Shader* g_DefaultShader = nullptr;

bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // Equal only if both strings ended together: SHADOW does not match SHADOWCASTER.
    return *a == *b;
}

void MakeErrorShader()
{
    if (g_ErrorShader)
        return;
    InitShaderGlobals();
    ShaderErrors errors;
    std::unique_ptr<Kesrel::ParserShader> tree;
    const std::string text = Shader::kErrorShaderText;
    g_ErrorShader = ParseShader(text.c_str(), text.size(), tree, errors);
    if (errors.HasErrors() || !g_ErrorShader)
        ErrorString("Default Shader has errors! Something is wrong.");
    // Whatever the parse made is the error shader; an empty one still draws nothing wrong.
    if (!g_ErrorShader)
        g_ErrorShader = new IntShader();
    g_ErrorShader->UpdateSubShaderSelection();
}
}

Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    MakeErrorShader();
    m_ParsedShader = g_ErrorShader;
    // Mode 1 leaves the error shader in place, without a PostParse, until a later call parses the
    // text.
    if (mode != 1)
        PostParse();
    else
        m_ParsePending = true;
}

Shader::~Shader()
{
    if (m_ParsedShader != g_ErrorShader)
        delete m_ParsedShader;
    m_ParsedShader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        mapper->RemoveShader(*this);
    // ShaderDestroyed must not call RemoveUser on this shader, which would erase from the list
    // being walked.
    for (Material* material : m_Users)
        material->ShaderDestroyed(this);
    m_Users.clear();
    if (g_DefaultShader == this)
        g_DefaultShader = nullptr;
}

IntShader* Shader::GetErrorShader()
{
    MakeErrorShader();
    return g_ErrorShader;
}

void Shader::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    Parse(m_Script);
    PostParse();
}

bool Shader::SetScript(const std::string& text, bool keepAllBytes)
{
    m_Script = text;
    // Parse deletes the shader these passes were found in, so the pointers are dropped first.
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    Parse(m_Script);
    PostParse();
    return m_ParsedShader != g_ErrorShader;
}

void Shader::ParsePendingSource()
{
    if (!m_ParsePending)
        return;
    Parse(m_Script);
    PostParse();
}

void Shader::Parse(const std::string& text)
{
    m_ParsePending = false;
    // The old shader is gone before the new text is parsed, so a failure falls back to the error
    // shader and not to the previous source.
    if (m_ParsedShader != g_ErrorShader)
        delete m_ParsedShader;
    m_ParsedShader = nullptr;

    ShaderErrors errors;
    std::unique_ptr<Kesrel::ParserShader> tree;
    IntShader* shader = ParseShader(text.c_str(), text.size(), tree, errors);
    // A failed parse has no tree; the parser still holds the name it read, if any.
    m_ParsedName = tree ? tree->name : Kesrel::GetCurrentShaderName();
    tree.reset();
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;

    if (!shader)
    {
        ConsolePrintf("Unsupported: %s\n", m_ParsedName.c_str());
        m_ParsedShader = g_ErrorShader;
        return;
    }
    // Without fixed-function support, a first subshader with only shadow passes gets the error
    // shader's first pass in front, so that something other than shadows can be drawn. The counts
    // are tested before each index is used.
    if (!GetShaderDeviceSupport().hasFixedFunction && shader->GetSubShaderCount() > 0 &&
        shader->GetSubShader(0).IsShadowOnly() && g_ErrorShader->GetSubShaderCount() > 0 &&
        g_ErrorShader->GetSubShader(0).GetTotalPassCount() > 0)
    {
        ConsolePrintf("Unsupported: %s\n", m_ParsedName.c_str());
        shader->GetSubShader(0).InsertPassFront(g_ErrorShader->GetSubShader(0).GetPass(0));
    }
    // Text can parse and still yield no subshader; the empty result is deleted, and SetScript then
    // returns false.
    if (shader->GetSubShaderCount() == 0)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ParsedName.c_str());
        LogMessage(message, 0, __FILE__, __LINE__, kError, GetInstanceID(), 0);
        delete shader;
        m_ParsedShader = g_ErrorShader;
        return;
    }
    m_ParsedShader = shader;
}

void Shader::PostParse()
{
    if (!m_ParsedShader)
        return;
    m_ParsedShader->UpdateSubShaderSelection();
    m_ShadowCasterPass = FindPassWithLightMode("SHADOWCASTER");
    m_ShadowCollectorPass = FindPassWithLightMode("SHADOWCOLLECTOR");
}

ShaderPass* Shader::FindPassWithLightMode(const char* lightMode) const
{
    if (!m_ParsedShader)
        return nullptr;
    const int lightModeTag = GetShaderTagID("LIGHTMODE");
    // Goes through all the subshaders, not just the selected one, and the first match wins. A tag
    // value of -1 is skipped before its name is looked up.
    for (int s = 0; s < m_ParsedShader->GetSubShaderCount(); ++s)
    {
        const SubShader& sub = m_ParsedShader->GetSubShader(s);
        for (int p = 0; p < sub.GetTotalPassCount(); ++p)
        {
            const int value = sub.GetPass(p)->GetTag(lightModeTag);
            if (value != -1 && EqualsNoCase(GetShaderTagName(value), lightMode))
                return sub.GetPass(p);
        }
    }
    return nullptr;
}

bool Shader::IsSupported() const
{
    return m_ParsedShader != g_ErrorShader;
}

const VertexChannelBindings* Shader::SetPass(int subShader, int pass, const PropertySheet* properties)
{
    // Neither index is checked here, so both must be in range for the parsed shader.
    return m_ParsedShader->GetSubShader(subShader).GetPass(pass)->ApplyPass(properties);
}

PropertySheet* Shader::MakeProperties() const
{
    // The caller owns this copy, so values set in it do not change the shader's defaults.
    return new PropertySheet(m_ParsedShader->GetDefaultProperties());
}

int Shader::GetSubShaderWithTagValue(int tagNameID, int tagValueID) const
{
    for (int s = 0; s < m_ParsedShader->GetSubShaderCount(); ++s)
        if (m_ParsedShader->GetSubShader(s).GetTag(tagNameID) == tagValueID)
            return s;
    return -1;
}

void Shader::AddUser(Material* material)
{
    // One entry per material, so a queue refresh or the destructor reaches it once.
    if (std::find(m_Users.begin(), m_Users.end(), material) == m_Users.end())
        m_Users.push_back(material);
}

void Shader::RemoveUser(Material* material)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), material), m_Users.end());
}

int Shader::GetMaximumLOD() const
{
    return m_ParsedShader->GetMaximumLOD();
}

void Shader::SetMaximumLOD(int lod)
{
    // An unchanged limit returns early, as a refresh would turn queues that follow the shader into
    // custom ones for nothing.
    if (lod == m_ParsedShader->GetMaximumLOD())
        return;
    m_ParsedShader->SetMaximumLOD(lod);
    RefreshUsersQueues();
}

int Shader::GetGlobalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == GetGlobalMaximumShaderLOD())
        return;
    SetGlobalMaximumShaderLODValue(lod);
    std::vector<Object*> shaders;
    Object::FindAllDerivedObjects(ClassID(Shader), &shaders);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        // The selection is updated first, so that the queue handed to the users is read after it.
        if (shader->m_ParsedShader)
            shader->m_ParsedShader->UpdateSubShaderSelection();
        shader->RefreshUsersQueues();
    }
}

void Shader::RefreshUsersQueues()
{
    for (Material* material : m_Users)
        material->FollowShaderQueueAsCustom(m_ParsedShader->GetRenderQueue());
}

Shader* Shader::GetDefault()
{
    if (!g_DefaultShader)
    {
        // Creating a shader runs the constructor, which makes g_ErrorShader if needed, before it
        // is assigned below.
        g_DefaultShader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        g_DefaultShader->Reset();
        g_DefaultShader->m_ParsedShader = g_ErrorShader;
        g_DefaultShader->PostParse();
        g_DefaultShader->SetHideFlags(13);
    }
    return g_DefaultShader;
}

void Shader::CleanupClass()
{
    // Shaders must be destroyed before this: afterwards g_ErrorShader is null, and a destructor
    // still holding the freed pointer would delete it again.
    delete g_ErrorShader;
    g_ErrorShader = nullptr;
    CleanupShaderGlobals();
}

std::vector<PPtr<Shader>> GetShaderDependenciesForRemap(const Shader& shader, PPtr<Shader>& outFallback)
{
    std::vector<PPtr<Shader>> used;
    const IntShader* parsed = shader.GetParsedShader();
    if (!parsed)
        return used;
    for (int id : parsed->GetUsedShaders())
        used.push_back(PPtr<Shader>::FromInstanceID(id));
    // outFallback is left untouched when the shader names no fallback or there is no mapper.
    if (!parsed->GetFallbackName().empty())
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            outFallback = mapper->FindShader(parsed->GetFallbackName());
    return used;
}

IMPLEMENT_CLASS(Shader)
IMPLEMENT_OBJECT_SERIALIZE(Shader)
