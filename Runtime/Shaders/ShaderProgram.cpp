/*
 * Turns parsed program blocks into ShaderProgram objects and works out which vertex channels they
 * need. Build passes each parsed text to BuildSubProgram and the result to AddSubProgram, which
 * keeps it with its keyword mask or marks the block as failed. MergeChannelBindings and
 * BindTextureCoordinates later add the channels of the kept sub-programs to a set of bindings. The
 * set of texts already seen is shared by the whole process and decides whether a problem is
 * reported again.
 */
#include "Runtime/Shaders/ShaderProgram.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <set>
#include <string>

namespace
{
// Matched against the start of a text only, so a form with a prefix, such as "3.0-!!ARBvp1.0",
// needs its own entry.
const char* const kDeclinedHeaders[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL",
                                        "!!GLES",     "!!ATIfs1.0",     "vs_1_1",     "vs_2_0",         "vs_3_0",
                                        "ps_2_0",     "ps_3_0",         "vs_dx11",    "ps_dx11",        "vs_360",
                                        "ps_360",     "sce_vp_rsx",     "sce_fp_rsx"};

std::set<std::string>& SeenProgramTexts()
{
    static std::set<std::string> s_Texts;
    return s_Texts;
}

}

// A texGen of -1, which LookupTexture gives when there is no environment, takes the default branch
// and so binds a UV set: index 2 binds kTargetTexCoord0 + 2.
void BindByTexGen(VertexChannelBindings& bindings, int texGen, int index)
{
    switch (texGen)
    {
    case 2: break;
    case 1:
    case 4:
    case 5: bindings.Bind(kSourceNormal, kTargetNormal); break;
    default: bindings.Bind(kSourceUV, kTargetTexCoord0 + index); break;
    }
}

bool DeviceAcceptsProgramText(const std::string& text)
{
    for (const char* header : kDeclinedHeaders)
    {
        // Compares no more than the header's length, so what follows the header does not matter. A
        // text shorter than the header cannot match it, and an empty text is therefore accepted.
        if (text.compare(0, std::strlen(header), header) == 0)
        {
            if (std::strcmp(header, "!!ATIfs1.0") == 0)
                ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
            return false;
        }
    }
    return true;
}

GpuProgram* CreateDeviceProgram(const std::string& text, ShaderErrors& errors)
{
    // The insertion fails for a text already in the set, so a repeat returns null without a
    // report. That null still makes AddSubProgram mark the block as failed.
    if (!SeenProgramTexts().insert(text).second)
        return nullptr;
    if (text == "!!error")
    {
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    // An empty text has nothing to quote and gets its own message; otherwise up to ten characters
    // are quoted, fewer when the text is shorter.
    if (text.empty())
        errors.Add("Empty program string", -1, false);
    else
        errors.Add("Unrecognized program string: " + text.substr(0, 10) + " ...", -1, false);
    return nullptr;
}

void ResetDeviceProgramTexts()
{
    SeenProgramTexts().clear();
}

ShaderSubProgram::~ShaderSubProgram()
{
    delete program;
}

ShaderProgram::~ShaderProgram()
{
    for (ShaderSubProgram* sub : m_SubPrograms)
        delete sub;
}

// The count starts at 1, so the caller of Build owes one Release, and each Retain owes another.
// The destructor is private, which leaves deletion to this method.
void ShaderProgram::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

ShaderSubProgram* ShaderProgram::BuildSubProgram(const Kesrel::ParserSubProgram& parsed, ShaderErrors& errors)
{
    if (!DeviceAcceptsProgramText(parsed.programText))
        return nullptr;
    ShaderSubProgram* sub = new ShaderSubProgram();
    sub->program = CreateDeviceProgram(parsed.programText, errors);
    sub->channelBindings = parsed.channelBindings;
    // Interning turns the name into the property ID that the lookups take, so they need no string
    // comparison.
    auto add = [](std::vector<ShaderSubProgram::Parameter>& to, const Kesrel::ParserProgramParameter& p) {
        to.push_back({p.index, FastPropertyName::Intern(p.name.c_str()), p.size});
    };
    for (const auto& p : parsed.matrixParameters)
        add(sub->matrixParams, p);
    for (const auto& p : parsed.vectorParameters)
        add(sub->vectorParams, p);
    // Parameters of the first constant buffer join the same lists, after those declared outside a
    // buffer.
    if (!parsed.constantBuffers.empty())
    {
        for (const auto& p : parsed.constantBuffers[0].matrixParameters)
            add(sub->matrixParams, p);
        for (const auto& p : parsed.constantBuffers[0].vectorParameters)
            add(sub->vectorParams, p);
    }
    for (const auto& p : parsed.textureParameters)
        add(sub->textureParams, p);
    if (sub->program && int(sub->textureParams.size()) > GetGraphicsCaps().maxTexUnits)
        sub->program->exceedsDeviceLimits = true;
    return sub;
}

ShaderProgram* ShaderProgram::Build(const Kesrel::ParserSubProgramList& parsed, ShaderErrors& errors)
{
    ShaderProgram* program = new ShaderProgram();
    program->m_SubPrograms.reserve(parsed.size());
    program->m_KeywordMasks.reserve(parsed.size());
    for (const auto& sub : parsed)
        program->AddSubProgram(BuildSubProgram(*sub, errors), sub->keywordMask);
    return program;
}

// Takes ownership of subProgram: it is stored for the destructor to delete, or deleted here. Null,
// meaning a declined text, changes nothing, so a block with only declined texts is neither failed
// nor usable. One failure makes the whole block unusable, whatever else was kept.
void ShaderProgram::AddSubProgram(ShaderSubProgram* subProgram, uint32_t keywordMask)
{
    if (!subProgram)
        return;
    m_HasSubProgram = true;
    if (subProgram->program && GetShaderDeviceSupport().gpuProgramsAvailable)
    {
        // Both vectors must grow together, because GetKeywordMask(i) belongs to sub-program i.
        m_SubPrograms.push_back(subProgram);
        m_KeywordMasks.push_back(keywordMask);
    }
    else
    {
        m_Failed = true;
        delete subProgram;
    }
}

void ShaderProgram::UpdateShadowKeywordFlag()
{
    // Keyword indices serve as bit positions in a 32-bit mask, so these three must be below 32.
    // One of the bits in one mask is enough to set the flag.
    static const uint32_t kShadowBits = (1u << GetShaderKeywordIndex("SHADOWS_DEPTH")) |
                                        (1u << GetShaderKeywordIndex("SHADOWS_CUBE")) |
                                        (1u << GetShaderKeywordIndex("SHADOWS_SCREEN"));
    m_UsesShadowKeywords = false;
    for (uint32_t mask : m_KeywordMasks)
        if (mask & kShadowBits)
            m_UsesShadowKeywords = true;
}

void ShaderProgram::MergeChannelBindings(VertexChannelBindings& passBindings)
{
    UpdateShadowKeywordFlag();
    for (ShaderSubProgram* sub : m_SubPrograms)
    {
        const int32_t* sources = sub->channelBindings.GetSources();
        // Sources are indexed by target, and only the targets in the mask count as bound.
        for (int target = 0; target < kTargetChannelCount; ++target)
            if (sub->channelBindings.GetTargetMask() & (1u << target))
                passBindings.Bind(sources[target], target);
    }
}

void ShaderProgram::BindTextureCoordinates(VertexChannelBindings& bindings, const PropertySheet* properties) const
{
    for (const ShaderSubProgram* sub : m_SubPrograms)
    {
        for (size_t i = 0; i < sub->textureParams.size(); ++i)
        {
            int dimension, texGen;
            // Looked up on each call, since the texgen mode comes from the environment the sheets
            // hold at that moment.
            LookupTexture(properties, sub->textureParams[i].propertyID, dimension, texGen);
            BindByTexGen(bindings, texGen, int(i));
        }
    }
}

// Sums bits in parallel: in pairs, then fours, then bytes, and the multiplication adds the four
// bytes into the top one. For 0xB (binary 1011) the pairs become 01 and 10, that is 1 and 2, and
// the result is 3. The largest sum, 32, fits in a byte.
int CountBits(uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return int((v * 0x01010101u) >> 24);
}
