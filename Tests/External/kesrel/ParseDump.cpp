/*
 * Turns a parse tree into indented text that tests compare with expected strings, and supplies the
 * name services the parser needs to number properties, tags and keywords. The parser's calls fill
 * three file-wide tables, and the dump reads the property and tag tables to turn IDs back into
 * names. A TestShaderNames object must therefore exist before parsing starts, and the dump must be
 * taken before another one is constructed, because construction empties the tables. DumpShader
 * walks the tree from properties to sub-shaders and passes, and leaves the state of a pass to
 * DumpState.
 */
#include "ParseDump.h"

#include <cstdio>
#include <utility>

using namespace Kesrel;

namespace
{
// An entry's position is its ID, so entries are appended and must not be reordered or removed
// while IDs are in use. The tables are file-wide because the name functions are static and carry
// no object.
std::vector<std::string> s_Properties;
std::vector<std::string> s_Tags;
std::vector<std::string> s_Keywords;

std::string Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    return out;
}

std::string Number(float f)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%g", f);
    return buffer;
}

std::string Hex(uint32_t value)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "0x%08x", value);
    return buffer;
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

std::string Value(const ParserValue& v)
{
    // A property ID of -1 marks a literal number; otherwise the number is ignored and the
    // reference is printed, as in [_Cutoff].
    return v.propertyID == -1 ? Number(v.value) : "[" + TestShaderNames::PropertyName(v.propertyID) + "]";
}

std::string Vector(const ParserVector& v)
{
    std::string components = "(" + Value(v.components[0]) + "," + Value(v.components[1]) + "," +
                             Value(v.components[2]) + "," + Value(v.components[3]) + ")";
    if (v.propertyID == -1)
        return components;
    std::string whole = "[" + TestShaderNames::PropertyName(v.propertyID) + "]";
    // Components left beside a whole reference are printed too, unless they all read 0, so a
    // leftover value shows up as [_Tint](1,0,0,0) rather than being hidden.
    return components == "(0,0,0,0)" ? whole : whole + components;
}

std::string Tags(const ParserTagMap& tags)
{
    std::string out = "{";
    for (const auto& tag : tags)
    {
        if (out.size() > 1)
            out += ' ';
        out += TestShaderNames::TagName(tag.first) + "=" + TestShaderNames::TagName(tag.second);
    }
    return out + "}";
}

// Prints target<-source for each target in the mask: {1<-0 5<-3} means that target 1 reads source
// 0 and target 5 reads source 3. A source of -1 prints as 13<--1.
std::string Channels(const VertexChannelBindings& bindings)
{
    std::string out = "{";
    for (int target = 0; target < kTargetChannelCount; ++target)
    {
        if (!(bindings.GetTargetMask() & (1u << target)))
            continue;
        if (out.size() > 1)
            out += ' ';
        out += std::to_string(target) + "<-" + std::to_string(bindings.GetSource(target));
    }
    return out + (bindings.IsValid() ? "}" : " invalid}");
}

// Renders each field to text under a fixed label. The number and order of entries must not depend
// on the state, since DumpState compares two such lists index by index, and the order here is the
// order of the state lines in the expected dumps.
std::vector<std::pair<std::string, std::string>> StateFields(const ParserState& s)
{
    return {
        {"name", Quoted(s.name)},
        {"ztest", std::to_string(s.depthTest)},
        {"alphatest", std::to_string(s.alphaTest)},
        {"alpharef", Value(s.alphaTestReference)},
        {"shininess", Value(s.shininess)},
        {"cull", std::to_string(s.cullMode)},
        {"zwrite", std::to_string(s.depthWrite)},
        {"lighting", std::to_string(s.lighting)},
        {"alphatomask", std::to_string(s.alphaToMask)},
        {"blend", std::to_string(s.blendSource) + " " + std::to_string(s.blendDestination) + " " +
                      std::to_string(s.alphaBlendSource) + " " + std::to_string(s.alphaBlendDestination)},
        {"colormask", std::to_string(s.colorMask)},
        {"color", Vector(s.color)},
        {"diffuse", Vector(s.diffuse)},
        {"ambient", Vector(s.ambient)},
        {"specular", Vector(s.specular)},
        {"emission", Vector(s.emission)},
        {"separatespecular", std::to_string(s.separateSpecular)},
        {"fogstart", Value(s.fogStart)},
        {"fogend", Value(s.fogEnd)},
        {"fogdensity", Value(s.fogDensity)},
        {"fogcolor", Vector(s.fogColor)},
        {"fogmode", std::to_string(s.fogMode)},
        {"offset", Number(s.depthOffsetFactor) + " " + Number(s.depthOffsetUnits)},
        {"colormaterial", std::to_string(s.colorMaterial)},
        {"channels", Channels(s.channelBindings)},
        {"tags", Tags(s.tags)},
        {"lod", std::to_string(s.lod)},
    };
}

std::string Parameters(const char* kind, const std::vector<ParserProgramParameter>& parameters)
{
    std::string out;
    for (const ParserProgramParameter& p : parameters)
        out += std::string(" ") + kind + " " + p.name + " " + std::to_string(p.index) + " " + std::to_string(p.size);
    return out;
}

// A null list prints nothing, while an empty one still prints its header line; that tells a pass
// without the program from one whose Program block had no sub-programs.
void DumpSubPrograms(std::string& out, const char* kind, const ParserSubProgramList* list)
{
    if (!list)
        return;
    out += std::string("    program ") + kind + "\n";
    for (const auto& program : *list)
    {
        out += "      subprogram text " + Quoted(program->programText);
        if (program->keywordMask)
            out += " keywords " + Hex(program->keywordMask);
        if (program->channelBindings.GetTargetMask())
            out += " channels " + Channels(program->channelBindings);
        out += Parameters("vector", program->vectorParameters);
        out += Parameters("matrix", program->matrixParameters);
        out += Parameters("texture", program->textureParameters);
        for (const ParserConstantBuffer& buffer : program->constantBuffers)
            out += " cb " + Quoted(buffer.name) + " " + std::to_string(buffer.size) + " {" +
                   Parameters("vector", buffer.vectorParameters) + Parameters("matrix", buffer.matrixParameters) + " }";
        for (const auto& binding : program->constantBufferBindings)
            out += " bindcb " + Quoted(binding.first) + " " + std::to_string(binding.second);
        out += "\n";
    }
}
}

// The tables are emptied before the functions are installed, so IDs start at 0 for each object.
// The address of m_Functions is handed over, so this object has to stay in place until the
// destructor withdraws it.
TestShaderNames::TestShaderNames()
{
    s_Properties.clear();
    s_Tags.clear();
    s_Keywords.clear();
    m_Functions = {PropertyID, TagID, KeywordIndex};
    SetShaderNameFunctions(&m_Functions);
}

TestShaderNames::~TestShaderNames()
{
    SetShaderNameFunctions(nullptr);
}

std::string TestShaderNames::PropertyName(int id)
{
    // An ID without an entry becomes ? and the number, so -1 shows as ?-1 in the dump instead of
    // reading outside the table.
    return id >= 0 && size_t(id) < s_Properties.size() ? s_Properties[id] : "?" + std::to_string(id);
}

std::string TestShaderNames::TagName(int id)
{
    return id >= 0 && size_t(id) < s_Tags.size() ? s_Tags[id] : "?" + std::to_string(id);
}

// Returns the position of the exact spelling, adding it when absent: _A, _B, _A gives 0, 1, 0.
int TestShaderNames::PropertyID(const char* name)
{
    for (size_t i = 0; i < s_Properties.size(); ++i)
        if (s_Properties[i] == name)
            return int(i);
    s_Properties.push_back(name);
    return int(s_Properties.size() - 1);
}

int TestShaderNames::TagID(const char* name)
{
    // Both sides are folded, so QUEUE finds an entry stored as Queue and later prints with that
    // first spelling.
    for (size_t i = 0; i < s_Tags.size(); ++i)
        if (Lower(s_Tags[i]) == Lower(name))
            return int(i);
    s_Tags.push_back(name);
    return int(s_Tags.size() - 1);
}

// A text that names B, A and then C gets 0, 1 and 2, which is why C alone shows as the mask
// 0x00000004.
int TestShaderNames::KeywordIndex(const char* name)
{
    for (size_t i = 0; i < s_Keywords.size(); ++i)
        if (s_Keywords[i] == name)
            return int(i);
    s_Keywords.push_back(name);
    return int(s_Keywords.size() - 1);
}

// Compares printed text, not values, so a difference that %g rounds away counts as no difference.
std::string DumpState(const ParserState& state, const char* indent, bool full)
{
    const ParserState defaults;
    const auto fields = StateFields(state);
    const auto base = StateFields(defaults);
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        if (full || fields[i].second != base[i].second)
            out += std::string(indent) + fields[i].first + " " + fields[i].second + "\n";
    return out;
}

std::string DumpShader(const ParserShader& shader, bool fullStates)
{
    static const char* const kKinds[] = {"Color", "Vector", "Float", "Range", "Texture"};
    std::string out = "shader " + Quoted(shader.name) + "\n";
    if (!shader.fallbackName.empty())
        out += "fallback " + Quoted(shader.fallbackName) + "\n";
    if (shader.fallbackOff)
        out += "fallback off\n";
    for (const ParserProperty& p : shader.properties)
    {
        // The kind is checked against the table's range, so an unknown value prints ? and then its
        // four numbers through the default branch.
        out += "property " + p.name + " " + Quoted(p.description) + " " +
               (p.kind >= 0 && p.kind <= 4 ? kKinds[p.kind] : "?");
        switch (p.kind)
        {
        case kPropertyFloat:
            out += " " + Number(p.values[0]);
            break;
        case kPropertyRange:
            out += " " + Number(p.values[0]) + " [" + Number(p.values[1]) + "," + Number(p.values[2]) + "]";
            break;
        case kPropertyTexture:
            out += " dim " + std::to_string(p.texture.dimension) + " default " + Quoted(p.texture.defaultName) +
                   " texgen " + std::to_string(p.texture.texGenMode) + " matrix " + Quoted(p.texture.matrixName);
            break;
        default:
            out += " (" + Number(p.values[0]) + "," + Number(p.values[1]) + "," + Number(p.values[2]) + "," +
                   Number(p.values[3]) + ")";
            break;
        }
        // The slots tested are ones the kind does not print: slot 3 for a range, slot 1 for a
        // float, slots 0 and 1 for a texture. Colors and vectors print all four.
        if (p.kind != kPropertyColor && p.kind != kPropertyVector &&
            (p.values[p.kind == kPropertyRange ? 3 : 1] != 0 || (p.kind == kPropertyTexture && p.values[0] != 0)))
            out += " (stray values)";
        out += "\n";
    }
    for (const auto& dependency : shader.dependencies)
        out += "dependency " + Quoted(dependency.first) + " = " + Quoted(dependency.second) + "\n";
    for (const auto& subShader : shader.subShaders)
    {
        out += "subshader lod " + std::to_string(subShader->lod) + " tags " + Tags(subShader->tags) + "\n";
        for (const auto& base : subShader->passes)
        {
            // GetKind decides which derived type the casts below may name, so a new pass kind
            // needs its own case or it prints nothing.
            switch (base->GetKind())
            {
            case ParserBasePass::kPass:
            {
                const ParserPass& pass = static_cast<const ParserPass&>(*base);
                out += "  pass\n";
                out += DumpState(pass.state, "    ", fullStates);
                for (const ParserTextureStage& stage : pass.textureStages)
                {
                    out += "    stage [" + TestShaderNames::PropertyName(stage.texturePropertyID) + "] color " +
                           Hex(stage.colorCombiner) + " alpha " + Hex(stage.alphaCombiner);
                    if (stage.matrixPropertyID != -1)
                        out += " matrix [" + TestShaderNames::PropertyName(stage.matrixPropertyID) + "]";
                    // A color present without its flag is printed with unset, so a disagreement
                    // between the two is visible in the dump.
                    if (stage.hasConstantColor || Vector(stage.constantColor) != "(0,0,0,0)")
                        out += " constant " + Vector(stage.constantColor) + (stage.hasConstantColor ? "" : " unset");
                    out += "\n";
                }
                if (pass.programs[0])
                    out += "    program slot 0 filled\n";
                DumpSubPrograms(out, "vp", pass.programs[kProgramVertex].get());
                DumpSubPrograms(out, "fp", pass.programs[kProgramFragment].get());
                break;
            }
            case ParserBasePass::kUsePass:
                out += "  usepass " + Quoted(static_cast<const ParserUsePass&>(*base).reference) + "\n";
                break;
            case ParserBasePass::kGrabPass:
            {
                const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*base);
                out += "  grabpass name " + Quoted(grab.name) + " tags " + Tags(grab.tags) + "\n";
                break;
            }
            }
        }
    }
    return out;
}
