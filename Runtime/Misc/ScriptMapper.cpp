/*
 * Finds shaders by name and answers the shader or its parsed form. A lookup tries the name as
 * given, then its modern spelling from a fixed table of old names. Two maps back this: one from
 * shader to name, and one from name to instance ID that can be rebuilt from the first. Both have
 * to change together, which is why removal touches each of them.
 */
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"

// Matching is exact and the leading spaces are part of the old names: " Glossy" leads to
// "Specular", while "Glossy" without the space matches no row. The array size has to follow when
// rows are added.
const LegacyShaderName kLegacyShaderNames[36] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};

// --- NameToObjectMap ------------------------------------------------------------------------

Shader* NameToObjectMap::FindByName(const std::string& name) const
{
    // A shader counts as hidden when all three flags are set; one or two of them leave it visible.
    const int kHidden = kHideInHierarchy | kDontSave | kNotEditable;
    Shader* found = nullptr;
    std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range = m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator it = range.first; it != range.second; ++it)
    {
        // A stored ID may name something that is not a shader: it is passed over.
        Shader* shader = dynamic_pptr_cast<Shader>(static_cast<Object*>(PPtr<Object>::FromInstanceID(it->second)));
        if (shader == nullptr)
            continue;
        // A visible shader replaces whatever was found before, so the last visible one wins. A
        // hidden one is taken just while nothing has been found: hidden A, visible B, hidden C
        // gives B, and hidden A, hidden C gives A.
        if ((shader->GetHideFlags() & kHidden) != kHidden || found == nullptr)
            found = shader;
    }
    return found;
}

bool NameToObjectMap::Remove(SInt32 instanceID)
{
    const size_t before = m_NameToObject.size();
    // The map is keyed by name, so finding an ID means walking all of it. The iterator returned by
    // erase carries the walk on, as the erased one is no longer valid.
    for (NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second == instanceID)
            it = m_NameToObject.erase(it);
        else
            ++it;
    }
    m_ObjectToName.erase(PPtr<Shader>::FromInstanceID(instanceID));
    // Reports whether the name lookup lost an entry; removal from the other map alone gives false.
    return m_NameToObject.size() < before;
}

// Must run after m_ObjectToName changes as a whole, or searches by name keep using the former
// entries.
void NameToObjectMap::RebuildNameLookup()
{
    m_NameToObject.clear();
    for (ObjectToName::const_iterator it = m_ObjectToName.begin(); it != m_ObjectToName.end(); ++it)
        m_NameToObject.insert(std::make_pair(it->second, it->first.GetInstanceID()));
}

// --- ScriptMapper ------------------------------------------------------------------------------

ScriptMapper::ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

ScriptMapper::~ScriptMapper() = default;

// A shader that really bears an old name wins over the translation. Translation is a single step:
// the first matching row decides, and if its current name is not found either, the answer is null.
Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.FindByName(name))
        return shader;
    for (const LegacyShaderName& legacy : kLegacyShaderNames)
    {
        if (name == legacy.oldName)
            return m_Shaders.FindByName(legacy.currentName);
    }
    return nullptr;
}

bool ScriptMapper::RemoveShader(Shader& shader)
{
    return m_Shaders.Remove(shader.GetInstanceID());
}

IntShader* FindParsedShaderByName(const std::string& name, SInt32* outShaderID)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    if (shader == nullptr)
    {
        // Without a mapper or a match the ID is cleared, so the caller does not keep a stale
        // value.
        if (outShaderID != nullptr)
            *outShaderID = 0;
        return nullptr;
    }
    // Source still waiting is parsed here on first use, before the parsed form is read below.
    if (shader->IsParsePending())
        shader->ParsePendingSource();
    if (outShaderID != nullptr)
        *outShaderID = shader->GetInstanceID();
    return shader->GetParsedShader();
}

ScriptMapper& GetScriptMapper() { return GetManagerFromContext<ScriptMapper>(kScriptMapperIndex); }
// FindParsedShaderByName uses this form, so a missing mapper reads as a shader not found.
ScriptMapper* GetScriptMapperPtr() { return GetManagerPtrFromContext<ScriptMapper>(kScriptMapperIndex); }

IMPLEMENT_CLASS(ScriptMapper)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)
