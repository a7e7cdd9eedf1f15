/*
 * Builds runtime shaders from parsed shader text and decides which sub-shaders can run.
 * ParseShader makes the tree, IntShader::Build fills the default properties and builds sub-shaders
 * and passes, then fallback sub-shaders are appended, unsupported ones dropped and vertex channels
 * resolved. Passes are reference counted because UsePass and fallbacks share them between shaders.
 * UpdateSubShaderSelection then picks a sub-shader per render path, and ApplyPass sets a pass's
 * state on the device. The device calls back into the passes through the stage services installed
 * here.
 */
#include "Runtime/Shaders/IntShader.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "External/kesrel/Library/ShaderParser.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>

namespace
{
// The default way to find another shader by name. The ID starts at 0, which callers read as "no
// shader to record".
IntShader* LookupInNameTable(const std::string& name, int* outShaderID)
{
    SInt32 id = 0;
    IntShader* shader = FindParsedShaderByName(name, &id);
    if (outShaderID)
        *outShaderID = id;
    return shader;
}
ShaderLookupFunction g_Lookup = &LookupInNameTable;

int TagID(const char* text)
{
    return GetShaderTagID(text);
}

// The loop stops at the end of the shorter text, and the last comparison then demands that both
// have ended: "Vertex" against "VertexLM" compares the terminator with 'L' and fails. The casts
// matter because toupper is undefined for negative values.
bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Tag values are IDs as well, so -1 is free to mean that the tag is absent.
int FindTag(const Kesrel::ParserTagMap& tags, int tagID)
{
    auto found = tags.find(tagID);
    return found != tags.end() ? found->second : -1;
}

// Passes with these light modes get milder treatment in SubShader::IsSupported: failing there does
// not sink the sub-shader.
bool IsShadowPass(const ShaderPass& pass)
{
    const int value = pass.GetTag(TagID("LIGHTMODE"));
    if (value == -1)
        return false;
    const char* name = GetShaderTagName(value);
    return EqualsNoCase(name, "SHADOWCASTER") || EqualsNoCase(name, "SHADOWCOLLECTOR");
}

// The device's combiner code reaches a pass's stages through the stage records it was
// given; this finds the pass that owns a record.
std::map<const ShaderTextureStage*, const ShaderPass*>& StageOwners()
{
    static auto* s_Owners = new std::map<const ShaderTextureStage*, const ShaderPass*>();
    return *s_Owners;
}

bool FindStage(const ShaderTextureStage& stage, const ShaderPass*& outPass, int& outIndex)
{
    // The map is ordered by the address where each pass's stage array starts. upper_bound finds
    // the first array starting after the record, so the one before it is the only candidate. For
    // the third record of an array, the distance from the start gives index 2.
    auto& owners = StageOwners();
    auto it = owners.upper_bound(&stage);
    if (it == owners.begin())
        return false;
    --it;
    const ptrdiff_t index = &stage - it->first;
    // Rejects a record that lies beyond the candidate's last stage and so belongs to no registered
    // pass.
    if (index < 0 || index >= it->second->GetStageCount())
        return false;
    outPass = it->second;
    outIndex = int(index);
    return true;
}

bool StageUsable(const ShaderTextureStage& stage, const PropertySheet* sheet)
{
    int dimension, texGen;
    LookupTexture(sheet, stage.texturePropertyID, dimension, texGen);
    // A dimension of -1 is accepted as it is; otherwise the device has to support that kind of
    // texture.
    return dimension == -1 || TexEnv::IsDimensionSupported(dimension);
}

// The unit is where the device wants the texture, while the index is the stage's place in its own
// pass. The two need not be equal, so the index is found from the record.
void ApplyStage(GfxDevice&, int unit, const ShaderTextureStage& stage, const PropertySheet* sheet)
{
    const ShaderPass* pass;
    int index;
    if (!FindStage(stage, pass, index))
        return;
    TexEnv& env = pass->GetStageTexEnv(index, sheet);
    TextureStageState state;
    TexEnv::PrepareTextureStage(env, stage.texturePropertyID, sheet, state);
    TexEnv::ApplyTextureStage(unit, state);
}

void StageConstantColor(const ShaderTextureStage& stage, const PropertySheet* sheet, float out[4])
{
    const ShaderPass* pass;
    int index;
    if (!FindStage(stage, pass, index))
    {
        // A record without an owner gives zeros, so the caller never reads an unset colour.
        std::fill(out, out + 4, 0.0f);
        return;
    }
    pass->GetStageConstantColor(index, sheet, out);
}

const TextureStageServices kStageServices = {&StageUsable, &ApplyStage, &StageConstantColor};

// The source array has an entry for every target, but only those marked in the mask count. Targets
// that are unbound in the first set leave the second set's bindings as they were.
void AddBoundTargets(const VertexChannelBindings& from, VertexChannelBindings& to)
{
    const int32_t* sources = from.GetSources();
    for (int target = 0; target < kTargetChannelCount; ++target)
        if (from.GetTargetMask() & (1u << target))
            to.Bind(sources[target], target);
}
}

// Every lookup for UsePass, fallbacks and dependencies goes through this function. Passing null
// brings back the name table.
void SetShaderLookupFunction(ShaderLookupFunction function)
{
    g_Lookup = function ? function : &LookupInNameTable;
}

// ShaderPass

ShaderPass::ShaderPass(Kind kind) : m_Kind(kind)
{
    // Done by each pass, so the device has the callbacks before the first combiners can be
    // created. Repeating it installs the same table.
    SetTextureStageServices(&kStageServices);
}

ShaderPass::~ShaderPass()
{
    // The entry is keyed by the array's address and must go while the array exists; a later array
    // could be placed at the same address. Passes without stages were never entered.
    if (!m_DeviceStages.empty())
        StageOwners().erase(m_DeviceStages.data());
    if (m_Combiners)
        GfxDevice::DeleteTextureCombiners(m_Combiners);
}

void ShaderPass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

int ShaderPass::GetTag(int tagID) const
{
    return FindTag(m_Tags, tagID);
}

// The new pass carries one reference, which passes to the sub-shader through AddPass.
ShaderPass* ShaderPass::Build(const Kesrel::ParserPass& parsed, ShaderErrors& errors)
{
    ShaderPass* pass = new ShaderPass(kNormalPass);
    pass->m_State.Build(parsed.state);
    pass->m_ChannelBindings = parsed.state.channelBindings;
    pass->m_Tags = parsed.state.tags;
    pass->m_Name = parsed.state.name;
    for (int slot = 0; slot < Kesrel::kProgramSlotCount; ++slot)
    {
        if (!parsed.programs[slot])
            continue;
        ShaderProgram* program = ShaderProgram::Build(*parsed.programs[slot], errors);
        // The state takes its own reference to a usable program, and the builder's is given up
        // below in either case. An unusable program only leaves a mark in the state, and the pass
        // is still built so that the support check can judge it.
        if (program->IsUsable())
        {
            program->Retain();
            pass->m_State.programs[slot] = program;
            program->MergeChannelBindings(pass->m_ChannelBindings);
        }
        else
        {
            pass->m_State.programUnsupported = 1;
        }
        program->Release();
    }
    const size_t count = parsed.textureStages.size();
    // Both arrays get their final size before any address is taken. The device records are found
    // by address later, so the second array must not be resized after this.
    pass->m_Stages.resize(count);
    pass->m_DeviceStages.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const Kesrel::ParserTextureStage& from = parsed.textureStages[i];
        TextureStage& to = pass->m_Stages[i];
        to.texturePropertyID = from.texturePropertyID;
        to.matrixPropertyID = from.matrixPropertyID;
        to.colorCombiner = from.colorCombiner;
        to.alphaCombiner = from.alphaCombiner;
        if (from.hasConstantColor)
        {
            to.constantColor = from.constantColor;
            to.hasConstantColor = 1;
        }
        // The device sees a reduced record with the texture, the combiners and the colour's
        // property. The matrix name stays in the pass's own stage and is applied in
        // GetStageTexEnv.
        ShaderTextureStage& device = pass->m_DeviceStages[i];
        device.texturePropertyID = to.texturePropertyID;
        device.colorCombiner = to.colorCombiner;
        device.alphaCombiner = to.alphaCombiner;
        device.constantColorPropertyID = to.constantColor.propertyID;
        device.hasConstantColor = to.hasConstantColor != 0;
    }
    // An empty array has no address of its own to serve as a key, so such a pass is left out.
    if (count)
        StageOwners()[pass->m_DeviceStages.data()] = pass;
    return pass;
}

ShaderPass* ShaderPass::BuildGrab(const Kesrel::ParserGrabPass& parsed)
{
    ShaderPass* pass = new ShaderPass(kGrabPass);
    pass->m_Name = parsed.name;
    pass->m_Tags = parsed.tags;
    return pass;
}

bool ShaderPass::IsSupported(const PropertySheet* properties)
{
    if (m_Kind == kGrabPass)
        return GetShaderDeviceSupport().RenderTexturesEnabled();
    // SubShader::Build replaces references with the passes they name, so a pass of this kind has
    // nothing to run.
    if (m_Kind == kUsePass)
        return false;
    // Without fixed-function hardware a pass must bring both a vertex and a fragment program.
    if (!GetShaderDeviceSupport().hasFixedFunction && (!m_State.HasVertexProgram() || !m_State.HasFragmentProgram()))
        return false;
    if (!m_State.IsSupported())
        return false;
    // Combiners that exist already prove that the device can run the stages, so a shared pass is
    // not tested twice.
    if (m_Combiners)
        return true;
    // Without a device nothing can be asked; the combiners are made when the pass is first
    // applied.
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return true;
    // Creating the combiners is itself the test: null means the device cannot express these
    // stages. A success is kept for ApplyPass.
    m_Combiners = device->CreateTextureCombiners(int(m_DeviceStages.size()), m_DeviceStages.data(), properties);
    return m_Combiners != nullptr;
}

int ShaderPass::ParseLightMode()
{
    int mode;
    const int value = GetTag(TagID("LIGHTMODE"));
    if (value == -1)
    {
        // An untagged pass is sorted by its lighting: lit passes count as vertex lit, others as
        // drawn in any case.
        mode = m_State.lighting ? kLightModeVertex : kLightModeAlways;
    }
    else
    {
        const char* text = GetShaderTagName(value);
        mode = -1;
        for (int i = 0; i < kLightModeCount; ++i)
            if (EqualsNoCase(text, kLightModeNames[i]))
                mode = i;
        // An unknown name is logged and then treated as always drawn, so the mode packed below is
        // never negative.
        if (mode == -1)
        {
            LogMessage(std::string("Invalid lightMode: ") + text, 0, "External/kesrel/Library/pass", 364, kError, 0, 0);
            mode = kLightModeAlways;
        }
    }
    uint32_t soft = 0;
    const int options = GetTag(TagID("REQUIREOPTIONS"));
    if (options != -1)
    {
        // The option is searched for inside the upper-cased text, so it may stand among others and
        // in any letter case.
        std::string upper = GetShaderTagName(options);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("SOFTVEGETATION") != std::string::npos)
            soft = 1;
    }
    // The mode sits in the upper 16 bits and the option in bit 0. Mode 3 with the option set gives
    // 3 * 65536 + 1 = 196609.
    m_Flags = uint32_t(mode) * 65536u + soft;
    return mode;
}

void ShaderPass::GetStageTexture(int stage, const PropertySheet* properties, int& outDimension, int& outTexGen) const
{
    LookupTexture(properties, m_Stages[stage].texturePropertyID, outDimension, outTexGen);
}

TexEnv& ShaderPass::GetStageTexEnv(int stage, const PropertySheet* properties) const
{
    TexEnv& env = LookupTexEnv(properties, m_Stages[stage].texturePropertyID, kTexDimAny);
    // The name is written into the environment that was found, not into a copy, so it stays there
    // for later users. A stage without a matrix of its own leaves it unchanged.
    if (m_Stages[stage].matrixPropertyID != -1)
        env.SetMatrixName(m_Stages[stage].matrixPropertyID);
    return env;
}

void ShaderPass::GetStageConstantColor(int stage, const PropertySheet* properties, float out[4]) const
{
    ResolveVectorValue(m_Stages[stage].constantColor, properties, out);
}

const VertexChannelBindings* ShaderPass::ApplyPass(const PropertySheet* properties)
{
    if (m_Kind == kGrabPass)
    {
        // A grab pass changes no render state and has no channel bindings, hence the null result.
        ApplyGrabPass();
        return nullptr;
    }
    m_State.Apply(properties);
    GfxDevice& device = GetGfxDevice();
    // Needed when the shader was built before there was a device, in which case IsSupported could
    // not create them.
    if (!m_Combiners)
        m_Combiners = device.CreateTextureCombiners(int(m_DeviceStages.size()), m_DeviceStages.data(), properties);
    device.SetTextureCombiners(m_Combiners, properties);
    return &m_ChannelBindings;
}

// Used when neither the pass nor its programs name any vertex channel. Positions are always bound;
// normals and colours only when the lighting state reads them.
void ShaderPass::ComputeDefaultChannelBindings(const PropertySheet* properties)
{
    m_ChannelBindings.Bind(kSourcePosition, kTargetVertex);
    if (m_State.lighting)
        m_ChannelBindings.Bind(kSourceNormal, kTargetNormal);
    if (m_State.colorMaterial != 0)
        m_ChannelBindings.Bind(kSourceColor, kTargetColor);
    for (int i = 0; i < GetStageCount(); ++i)
    {
        int dimension, texGen;
        GetStageTexture(i, properties, dimension, texGen);
        // The texture's coordinate generation decides which channel, if any, stage i needs.
        BindByTexGen(m_ChannelBindings, texGen, i);
    }
    // With a fragment program alone, the fixed-function stages do not tell the whole story, so the
    // program adds the coordinates it reads.
    if (m_State.HasFragmentProgram() && !m_State.HasVertexProgram())
        m_State.programs[2]->BindTextureCoordinates(m_ChannelBindings, properties);
}

void ShaderPass::ResolveChannelBindings(VertexChannelBindings& subShaderBindings, const PropertySheet* properties)
{
    // A pass shared by several shaders comes here once for each of them. After the first time its
    // mask is set, so it keeps the bindings worked out then.
    if (m_ChannelBindings.GetTargetMask() != 0)
    {
        if (m_State.HasVertexProgram())
        {
            // A vertex program names its channels itself, so the general texture coordinate has no
            // stage to feed.
            m_ChannelBindings.Unbind(kTargetTexCoord);
        }
        else
        {
            // The general target stands for all stages and is spread over them. With three stages
            // of which the second generates its coordinates, the source is bound to stages 0 and
            // 2. It is read before the general target is unbound, and unbinding makes a second run
            // harmless.
            const int source = m_ChannelBindings.GetSource(kTargetTexCoord);
            if (m_ChannelBindings.GetTargetMask() & (1u << kTargetTexCoord))
            {
                // Each stage whose texture (the material's, a built-in's or a global's) takes
                // its coordinates from the vertices.
                for (int i = 0; i < GetStageCount(); ++i)
                {
                    int dimension, texGen;
                    GetStageTexture(i, properties, dimension, texGen);
                    if (texGen == 0)
                        m_ChannelBindings.Bind(source, kTargetTexCoord0 + i);
                }
                m_ChannelBindings.Unbind(kTargetTexCoord);
            }
        }
    }
    else
    {
        ComputeDefaultChannelBindings(properties);
    }
    AddBoundTargets(m_ChannelBindings, subShaderBindings);
}

// SubShader

SubShader::~SubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

int SubShader::GetTag(int tagID) const
{
    return FindTag(m_Tags, tagID);
}

// Takes over the caller's reference. A pass that already belongs elsewhere must be retained before
// the call; InsertPassFront, in contrast, retains the pass itself.
void SubShader::AddPass(ShaderPass* pass)
{
    m_Passes.push_back(pass);
    ++m_PassCount;
}

void SubShader::InsertPassFront(ShaderPass* pass)
{
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_PassCount;
}

// Returns null when a UsePass finds no pass, and the sub-shader is then left out of the shader.
// IDs of shaders found by name are added to the list even in that case.
SubShader* SubShader::Build(const Kesrel::ParserSubShader& parsed, std::vector<int>& usedShaders, ShaderErrors& errors)
{
    SubShader* sub = new SubShader();
    sub->m_Passes.reserve(parsed.passes.size());
    for (const auto& base : parsed.passes)
    {
        switch (base->GetKind())
        {
        case Kesrel::ParserBasePass::kUsePass:
        {
            const std::string& reference = static_cast<const Kesrel::ParserUsePass&>(*base).reference;
            // Shader names may contain slashes, so the last one divides the parts:
            // "Effects/Glow/BASE" means pass "BASE" of shader "Effects/Glow". A slash in first
            // place leaves no shader name.
            const size_t slash = reference.rfind('/');
            if (slash == std::string::npos || slash == 0)
            {
                errors.Add("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false);
                break;
            }
            const std::string shaderName = reference.substr(0, slash);
            const std::string passName = reference.substr(slash + 1);
            int added = 0;
            // Names of 256 characters and more name no shader: the name part has room for 255.
            if (shaderName.size() <= 255)
            {
                int shaderID = 0;
                IntShader* shader = g_Lookup(shaderName, &shaderID);
                // Recorded before the pass is looked for, because this shader depends on the other
                // one even if the name does not match.
                if (shaderID != 0)
                    usedShaders.push_back(shaderID);
                if (shader && shader->GetSubShaderCount() > 0)
                {
                    // Only the first sub-shader is searched. Every pass of that name is shared, so
                    // one UsePass can add several.
                    const SubShader& first = shader->GetSubShader(0);
                    for (ShaderPass* pass : first.m_Passes)
                    {
                        if (pass->GetName() == passName)
                        {
                            pass->Retain();
                            sub->AddPass(pass);
                            ++added;
                        }
                    }
                }
            }
            if (added == 0)
            {
                // Deleting the sub-shader also releases the passes collected so far.
                delete sub;
                return nullptr;
            }
            break;
        }
        case Kesrel::ParserBasePass::kGrabPass:
            sub->AddPass(ShaderPass::BuildGrab(static_cast<const Kesrel::ParserGrabPass&>(*base)));
            break;
        case Kesrel::ParserBasePass::kPass:
            sub->AddPass(ShaderPass::Build(static_cast<const Kesrel::ParserPass&>(*base), errors));
            break;
        }
    }
    sub->m_Tags = parsed.tags;
    sub->m_LOD = parsed.lod;
    return sub;
}

// Prunes the pass list as well as answering. The pass count goes down along the way, so this
// should run once per sub-shader, as ResolveDependencies does.
bool SubShader::IsSupported(const PropertySheet* properties)
{
    const bool fixedFunction = GetShaderDeviceSupport().hasFixedFunction;
    bool lostPass = false;
    m_ShadowOnly = false;
    // The step is left to the body: after an erase the next pass has moved into position i.
    for (size_t i = 0; i < m_Passes.size();)
    {
        ShaderPass* pass = m_Passes[i];
        if (pass->IsSupported(properties))
        {
            ++i;
            continue;
        }
        if (IsShadowPass(*pass))
        {
            // An unsupported shadow pass stays in the list but no longer counts as a pass.
            --m_PassCount;
            ++i;
            continue;
        }
        // Without fixed-function hardware a failing pass is dropped and the sub-shader judged by
        // what remains. With it, one failing ordinary pass rejects the whole sub-shader, except
        // for the lightmap variant below, which is simply removed.
        if (!fixedFunction)
        {
            pass->Release();
            m_Passes.erase(m_Passes.begin() + i);
            --m_PassCount;
            lostPass = true;
            continue;
        }
        const int lightMode = pass->GetTag(TagID("LIGHTMODE"));
        if (lightMode != -1 && EqualsNoCase(GetShaderTagName(lightMode), "VertexLMRGBM"))
        {
            pass->Release();
            m_Passes.erase(m_Passes.begin() + i);
            --m_PassCount;
            continue;
        }
        return false;
    }
    // Reaching this point with no dropped pass means that every remaining one may stay. After a
    // loss the sub-shader survives only as a source of shadow passes: a shadow caster left alone
    // is kept, but a caster beside an ordinary pass is not enough.
    if (!lostPass)
        return true;
    if (m_Passes.empty())
        return false;
    for (ShaderPass* pass : m_Passes)
        if (!IsShadowPass(*pass))
            return false;
    m_ShadowOnly = true;
    return true;
}

SubShader* SubShader::CopyFrom(const SubShader& source)
{
    SubShader* copy = new SubShader();
    for (ShaderPass* pass : source.m_Passes)
    {
        pass->Retain();
        copy->m_Passes.push_back(pass);
    }
    // Counted afresh from the list, since the copy goes through IsSupported again in its new
    // shader. The render-path data is not copied because ComputeRenderPaths derives it.
    copy->m_PassCount = int(copy->m_Passes.size());
    copy->m_Tags = source.m_Tags;
    copy->m_ChannelBindings = source.m_ChannelBindings;
    copy->m_LOD = source.m_LOD;
    return copy;
}

// Takes a reference for the receiving sub-shader, as AddPass expects, so both may be deleted in
// any order.
void SubShader::CopyPassesNamed(const std::string& name, SubShader& to) const
{
    for (ShaderPass* pass : m_Passes)
    {
        if (pass->GetName() == name)
        {
            pass->Retain();
            to.AddPass(pass);
        }
    }
}

void SubShader::ComputeRenderPaths()
{
    // Bit n of the mask means that the sub-shader can serve render path n;
    // UpdateSubShaderSelection tests it as 1 << path.
    m_RenderPathMask = 0;
    m_ForwardAddShadowKeywords = false;
    m_HasForwardAdd = false;
    bool always = false;
    for (ShaderPass* pass : m_Passes)
    {
        switch (pass->ParseLightMode())
        {
        case kLightModeVertex: m_RenderPathMask |= 1; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_RenderPathMask |= 2; break;
        case kLightModeForwardBase: m_RenderPathMask |= 4; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_RenderPathMask |= 8; break;
        // An additive pass sets no path bit: without a base pass it does not make the sub-shader
        // usable for forward rendering.
        case kLightModeForwardAdd:
            m_HasForwardAdd = true;
            m_ForwardAddShadowKeywords |= pass->GetState().ProgramsUseShadowKeywords();
            break;
        case kLightModeAlways: always = true; break;
        default: break;
        }
    }
    // Passes that are always drawn decide only when no other pass named a path. 5 is 1 + 4, so
    // such a sub-shader serves paths 0 and 2. A base pass beside one gives just 4.
    if (m_RenderPathMask == 0 && always)
        m_RenderPathMask = 5;
}

void SubShader::ResolveChannelBindings(VertexChannelBindings& shaderBindings, const PropertySheet* properties)
{
    // Starting from an empty set makes a repeated call give the same result. The passes' targets
    // are gathered here first and then passed up to the shader.
    m_ChannelBindings = VertexChannelBindings();
    for (ShaderPass* pass : m_Passes)
        pass->ResolveChannelBindings(m_ChannelBindings, properties);
    AddBoundTargets(m_ChannelBindings, shaderBindings);
}

// IntShader

IntShader::IntShader() : m_DefaultProperties(new PropertySheet()) {}

IntShader::~IntShader()
{
    for (SubShader* sub : m_SubShaders)
        delete sub;
    delete m_DefaultProperties;
}

// The order matters: default properties come first because the support test and the channel
// bindings read them, and fallback sub-shaders join before unsupported ones are removed.
IntShader* IntShader::Build(const Kesrel::ParserShader& tree, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    shader->m_Name = tree.name;
    // A shader that names itself gets a warning-style entry and keeps an empty fallback name, so
    // ResolveFallback has nothing to look up.
    if (tree.fallbackName.empty() || tree.fallbackName != tree.name)
        shader->m_FallbackName = tree.fallbackName;
    else
        errors.Add("can't fallback to the same shader name '" + tree.name + "'", 0, true);
    shader->m_Dependencies = tree.dependencies;

    for (const Kesrel::ParserProperty& property : tree.properties)
    {
        const int id = FastPropertyName::Intern(property.name.c_str());
        switch (property.kind)
        {
        case Kesrel::kPropertyFloat:
        // A range is stored like a plain float; only the first parsed value is used.
        case Kesrel::kPropertyRange: shader->m_DefaultProperties->SetFloat(id, property.values[0]); break;
        case Kesrel::kPropertyTexture:
        {
            TexEnv* env = new TexEnv();
            env->InitFromParsedProperty(property.texture.matrixName.c_str(), property.texture.defaultName.c_str(),
                                        property.texture.dimension, property.texture.texGenMode);
            shader->m_DefaultProperties->AddTexEnv(id, env);
            break;
        }
        // The remaining kinds are stored as four components.
        default: shader->m_DefaultProperties->SetVector(id, property.values); break;
        }
    }
    for (const auto& parsed : tree.subShaders)
        if (SubShader* sub = SubShader::Build(*parsed, shader->m_UsedShaders, errors))
            shader->m_SubShaders.push_back(sub);
    shader->ResolveFallback();
    shader->ResolveDependencies();
    return shader;
}

void IntShader::ResolveFallback()
{
    if (m_FallbackName.empty())
        return;
    int shaderID = 0;
    IntShader* fallback = g_Lookup(m_FallbackName, &shaderID);
    if (shaderID != 0)
        m_UsedShaders.push_back(shaderID);
    if (fallback)
    {
        // Appended after the shader's own sub-shaders, which are therefore preferred. They are
        // copied because each shader deletes and prunes its own list. A fallback built here
        // already contains the sub-shaders of its own fallback.
        for (SubShader* sub : fallback->m_SubShaders)
            m_SubShaders.push_back(SubShader::CopyFrom(*sub));
    }
    else
    {
        // A missing fallback is only reported on the console; the shader can still work with its
        // own sub-shaders.
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", m_Name.c_str(),
                      m_FallbackName.c_str());
    }
}

void IntShader::ResolveDependencies()
{
    for (const auto& dependency : m_Dependencies)
    {
        int shaderID = 0;
        // Only the ID is of interest, to record the dependency; the shader found is not used here.
        g_Lookup(dependency.second, &shaderID);
        if (shaderID != 0)
            m_UsedShaders.push_back(shaderID);
        else
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n",
                          m_Name.c_str(), dependency.first.c_str(), dependency.second.c_str());
    }
    // Runs backwards so that erasing an entry does not move those still to be visited.
    for (int i = int(m_SubShaders.size()) - 1; i >= 0; --i)
    {
        if (!m_SubShaders[i]->IsSupported(m_DefaultProperties))
        {
            delete m_SubShaders[i];
            m_SubShaders.erase(m_SubShaders.begin() + i);
        }
    }
    // Done after the removal, so channels that only a dropped sub-shader reads are not requested
    // from the meshes.
    for (SubShader* sub : m_SubShaders)
        sub->ResolveChannelBindings(m_ChannelBindings, m_DefaultProperties);
}

// Depends on the current detail limits, so it has to run again when one changes. Build does not
// call it.
void IntShader::UpdateSubShaderSelection()
{
    for (SubShader* sub : m_SubShaders)
        sub->ComputeRenderPaths();
    // -1 means that this shader has no limit of its own and follows the global one.
    const int limit = m_MaximumLOD == -1 ? GetGlobalMaximumShaderLOD() : m_MaximumLOD;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_ActiveSubShader[path] = -1;
        for (int i = 0; i < int(m_SubShaders.size()); ++i)
        {
            // The first fit wins, so sub-shaders should be listed from best to simplest. With
            // details of 400 and 200 and a limit of 300, the second is chosen if it serves the
            // path.
            if (m_SubShaders[i]->GetLOD() <= limit && (m_SubShaders[i]->GetRenderPathMask() & (1 << path)))
            {
                m_ActiveSubShader[path] = i;
                break;
            }
        }
        // The lightmapped path keeps its choice whatever the others picked. For the rest, if path
        // 0 uses sub-shader 0 and a later path first fits sub-shader 1, the later path gets -1.
        if (path == kRenderPathVertexLitLightmapped)
            continue;
        // A path served only by a sub-shader after one an earlier path prefers is not used.
        for (int earlier = 0; earlier < path; ++earlier)
            if (m_ActiveSubShader[earlier] != -1 && m_ActiveSubShader[earlier] < m_ActiveSubShader[path])
                m_ActiveSubShader[path] = -1;
    }

    // Set back to the defaults on every run, and kept when there is no sub-shader or no tag.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    // Queue and projector tags are read from the first sub-shader only, even if another one is
    // active.
    const SubShader& first = *m_SubShaders[0];
    const int queue = first.GetTag(TagID("QUEUE"));
    if (queue != -1)
    {
        const std::string text = GetShaderTagName(queue);
        if (!ParseQueueName(text, m_RenderQueue))
            LogMessage("Undefined Queue: '" + text + "'", 0, "External/kesrel/Library/intshader", 183, kError, 0, 0);
    }
    const int ignore = first.GetTag(TagID("IGNOREPROJECTOR"));
    // Tag values are compared as IDs, so the text "true" is turned into one first.
    m_IgnoreProjector = ignore != -1 && ignore == TagID("true");
}

void IntShader::SetMaximumLOD(int lod)
{
    // An unchanged limit skips the work. After a change of the global limit
    // UpdateSubShaderSelection must be called directly.
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    UpdateSubShaderSelection();
}

int IntShader::GetTag(int tagID, bool firstOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    // Either the first sub-shader alone answers, or the first one that has the tag. -1 means that
    // none was found.
    if (firstOnly)
        return m_SubShaders[0]->GetTag(tagID);
    for (const SubShader* sub : m_SubShaders)
    {
        const int value = sub->GetTag(tagID);
        if (value != -1)
            return value;
    }
    return -1;
}

// The tree goes to the caller through outTree and may be set even when the result is null. The
// caller owns the returned shader.
IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<Kesrel::ParserShader>& outTree,
                       ShaderErrors& errors)
{
    ShaderPropertyIDs::InstallShaderNameFunctions();
    errors.Clear();
    GfxDevice* device = GetGfxDevicePtr();
    // Text can be parsed before a device exists; it is then read as for OpenGL ES.
    const int renderer = device ? device->GetRenderer() : int(GfxDevice::kRendererOpenGLES);
    outTree = Kesrel::ParseShaderText(text, length, renderer, errors);
    // Checked before building, so only parse errors stop here. What the build adds to the list
    // does not by itself discard the shader.
    if (!outTree || errors.HasErrors())
        return nullptr;
    IntShader* shader = IntShader::Build(*outTree, errors);
    if (shader->GetSubShaderCount() == 0)
    {
        // A shader that switched its fallback off may end up with nothing to run without an error
        // entry; the result is null all the same.
        if (!outTree->fallbackOff)
            errors.Add("No subshaders can run on this graphics card", -1, true);
        delete shader;
        return nullptr;
    }
    return shader;
}
