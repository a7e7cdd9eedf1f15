/*
 * Turns shader text into a ParserShader tree by recursive descent with one token of lookahead.
 * ParseShaderText sets up the scanner, the active error set and a stack of render states, then
 * runs a Parser over them. Each nested block pushes a copy of the state above it, commands change
 * the top copy, and a pass or sub-shader takes what it needs from that copy before it is popped. A
 * syntax error is recorded and thrown as ParseFailure, which discards the whole tree, while
 * problems in program blocks are recorded and parsing goes on.
 */
#include "External/kesrel/Library/ShaderParser.h"
#include "External/kesrel/Library/ChannelBindingCommand.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "External/kesrel/Library/ShaderNameServices.h"
#include "External/kesrel/Library/ShaderScanner.h"
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cmath>
#include <vector>

namespace Kesrel
{
namespace
{
// Cleared when a parse starts, filled as soon as the name has been read, and left in place after
// the parse ends, whether it succeeded or failed.
std::string s_CurrentShaderName;

// Thrown to leave the descent at the first error; the parse has no recovery.
struct ParseFailure
{
};

// Stack entries a shift-reduce parser holds for each open construct that can nest: the shader
// ("Shader" STRING "{" properties items) and each Category ("Category" "{" commands items).
const size_t kShaderEntries = 5;
// Added on entering a Category and taken off at its closing brace, so siblings do not add up.
// Three nested categories stand at 5 + 3 * 4 = 17.
const size_t kCategoryEntries = 4;

// Converting a NaN or an out-of-range float to int is undefined in C++, so those cases are settled
// before the cast: NaN gives 0, 3e9 gives INT_MAX and -1.9 gives -1.
int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float this constant rounds up to 2147483648, the first value that no longer fits in an
    // int, so the comparison has to include equality.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// Whether a sub-program with this platform string is kept for the renderer kind.
bool AcceptsPlatform(int rendererKind, const std::string& platform)
{
    const char* word = nullptr;
    switch (rendererKind)
    {
    case 0: word = "opengl"; break;
    case 1: word = "d3d9"; break;
    case 2: word = "d3d11"; break;
    case 3: word = "ps3"; break;
    // This kind rejects every sub-program that names a platform. One without a platform string
    // does not get here and is still kept.
    case 5: return false;
    case 6: word = "xbox360"; break;
    case 8: word = "gles"; break;
    // Kinds without a word of their own keep everything, whatever the platform string says.
    default: return true;
    }
    // A case-sensitive substring test: for kind 2, "d3d11" passes and so does any longer string
    // containing it, while "d3d9" does not.
    return platform.find(word) != std::string::npos;
}

// Holds references to the scanner, errors, tree and state stack, so all of them must outlive it.
// The stack must already contain one state, because Top and PushParserState read its last element.
// Each Parse method starts with its construct's first token still unread and returns just after
// its last, except ParseStateCommand's helpers, which start after the keyword.
class Parser
{
public:
    // The name functions are looked up once here, so installing others during a parse does not
    // affect this parser.
    Parser(ShaderScanner& scanner, ShaderErrors& errors, int rendererKind, ParserShader& tree,
           std::vector<std::unique_ptr<ParserState>>& states)
        : m_Scanner(scanner), m_Errors(errors), m_RendererKind(rendererKind), m_Tree(tree), m_States(states),
          m_Names(GetShaderNameFunctions())
    {
    }

    void ParseShader()
    {
        m_StackEntries = kShaderEntries;
        Expect(kTokenShader);
        m_Tree.name = TakeText(kTokenString);
        // Published before the body is read, so that anything asking for the current shader name
        // while the body is being parsed gets the right one.
        s_CurrentShaderName = m_Tree.name;
        Expect('{');
        if (Peek() == kTokenProperties)
            ParseProperties();
        // Returns at the first token that cannot start an item. The Expect below then accepts a
        // closing brace and turns anything else into a syntax error.
        ParseItems();
        Expect('}');
        // Text after the shader's closing brace fails the parse, so one input holds exactly one
        // shader.
        if (Peek() != kTokenEnd)
            SyntaxError();
    }

private:
    // Tokens.
    int Peek()
    {
        // The scanner advances only when no token is held, so repeated calls return the same token
        // and leave m_Value as it was.
        if (m_Lookahead == kNoToken)
        {
            m_Lookahead = m_Scanner.Next(m_Value);
            // Bytes from 0x80 up come back negative: the end of the input for the grammar.
            if (m_Lookahead < 0)
                m_Lookahead = kTokenEnd;
        }
        return m_Lookahead;
    }
    // Only marks the token as used and does not read the next one. m_Value therefore still holds
    // the consumed token's data until the next Peek, and the Take methods depend on that.
    void Consume() { m_Lookahead = kNoToken; }
    void Expect(int token)
    {
        if (Peek() != token)
            SyntaxError();
        Consume();
    }
    // Moves the text out of m_Value, so the text of a token can be taken once. Callers that need
    // it across further tokens keep the returned string.
    std::string TakeText(int token)
    {
        if (Peek() != token)
            SyntaxError();
        Consume();
        return std::move(m_Value.text);
    }
    float TakeNumber()
    {
        if (Peek() != kTokenNumber)
            SyntaxError();
        Consume();
        return m_Value.number;
    }
    int TakeInteger(int token)
    {
        if (Peek() != token)
            SyntaxError();
        Consume();
        return m_Value.integer;
    }
    // The message goes to the active error set with the scanner's line, so the set must be
    // installed before parsing starts. The throw unwinds to ParseShaderText, and the half-built
    // nodes are released by their unique_ptrs on the way.
    [[noreturn]] void Fail(const char* message)
    {
        ShaderParseError(message);
        throw ParseFailure();
    }
    [[noreturn]] void SyntaxError() { Fail("syntax error"); }

    ParserState& Top() { return *m_States.back(); }
    // The copy is what makes an inner block inherit the outer settings, and popping it is what
    // keeps inner changes from leaking out. The stack holds pointers, so a reference to a lower
    // state stays valid when the vector grows.
    void PushParserState() { m_States.push_back(std::make_unique<ParserState>(Top())); }
    void PopParserState() { m_States.pop_back(); }

    void MergeTags(ParserTagMap& into, const ParserTagMap& block)
    {
        // insert leaves an existing key alone, so the first value wins across blocks. Because
        // pushed states start with the outer tags, a value set in a Category also wins over one
        // given for the same tag in a SubShader inside it.
        for (const auto& tag : block)
            into.insert(tag);
    }

    // Shader body.
    void ParseProperties()
    {
        Expect(kTokenProperties);
        Expect('{');
        // An empty block is accepted. The first token that is not an identifier ends the loop and
        // must be the closing brace.
        while (Peek() == kTokenID)
            ParseProperty();
        Expect('}');
    }

    // Three or four numbers in parentheses, with the fourth defaulting to 1: "(1, 0.5, 0)" fills
    // the array with 1, 0.5, 0, 1. References in brackets are not accepted here, unlike in
    // ParseColorValue.
    void ParseVectorLiteral(float values[4])
    {
        Expect('(');
        values[0] = TakeNumber();
        Expect(',');
        values[1] = TakeNumber();
        Expect(',');
        values[2] = TakeNumber();
        if (Peek() == ',')
        {
            Consume();
            values[3] = TakeNumber();
        }
        else
            values[3] = 1.0f;
        Expect(')');
    }

    // Reads a name, then a description and type in parentheses, then "=" and the default. The type
    // token decides which form the default takes, and the property joins the tree only once it has
    // been read completely.
    void ParseProperty()
    {
        ParserProperty property;
        property.name = TakeText(kTokenID);
        Expect('(');
        property.description = TakeText(kTokenString);
        Expect(',');
        switch (Peek())
        {
        case kTokenColor:
        case kTokenVector:
            // The kind has to be read from the lookahead before Consume drops it.
            property.kind = Peek() == kTokenColor ? kPropertyColor : kPropertyVector;
            Consume();
            Expect(')');
            Expect('=');
            ParseVectorLiteral(property.values);
            break;
        case kTokenFloat:
            Consume();
            Expect(')');
            Expect('=');
            // A Float whose default is a parenthesised list is stored as a vector: "Float) = (1,
            // 2, 3)" becomes a vector property holding 1, 2, 3, 1.
            if (Peek() == '(')
            {
                property.kind = kPropertyVector;
                ParseVectorLiteral(property.values);
            }
            else
            {
                property.kind = kPropertyFloat;
                property.values[0] = TakeNumber();
            }
            break;
        case kTokenRange:
            Consume();
            property.kind = kPropertyRange;
            Expect('(');
            // The limits come first in the text but go to slots 1 and 2, leaving slot 0 for the
            // default: "Range(0, 10)) = 3" gives values 3, 0, 10.
            property.values[1] = TakeNumber();
            Expect(',');
            property.values[2] = TakeNumber();
            Expect(')');
            Expect(')');
            Expect('=');
            property.values[0] = TakeNumber();
            break;
        case kTokenTexDim:
            property.kind = kPropertyTexture;
            property.texture.dimension = TakeInteger(kTokenTexDim);
            Expect(')');
            Expect('=');
            property.texture.defaultName = TakeText(kTokenString);
            // The option block may be left out, in which case the defaults in ParserTextureInfo
            // stand.
            if (Peek() == '{')
                ParseTextureOptions(property.texture);
            break;
        default:
            SyntaxError();
        }
        m_Tree.properties.push_back(std::move(property));
    }

    // Options may come in any order, and a repeated one overwrites the earlier value.
    void ParseTextureOptions(ParserTextureInfo& texture)
    {
        Expect('{');
        for (;;)
        {
            switch (Peek())
            {
            // These two tokens are accepted and dropped, and nothing about them reaches the tree.
            case kTokenTexDim:
            case kTokenLightmapMode:
                Consume();
                break;
            case kTokenTexGen:
                Consume();
                texture.texGenMode = TakeInteger(kTokenTexGenMode);
                break;
            case kTokenMatrix:
                Consume();
                texture.matrixName = TakeText(kTokenBracketName);
                break;
            case '}':
                Consume();
                return;
            default:
                SyntaxError();
            }
        }
    }

    // Shared by the shader body and by Category, and mutually recursive with ParseCategory. An
    // unknown token is left unread for the caller, which requires a closing brace there.
    void ParseItems()
    {
        for (;;)
        {
            switch (Peek())
            {
            case kTokenCategory: ParseCategory(); break;
            case kTokenSubShader: ParseSubShader(); break;
            case kTokenFallback: ParseFallback(); break;
            case kTokenDependency: ParseDependency(); break;
            default: return;
            }
        }
    }

    void ParseCategory()
    {
        Expect(kTokenCategory);
        Expect('{');
        // Only categories nest without bound: their depth stands in for the parser stack.
        m_StackEntries += kCategoryEntries;
        // Tested before the state is pushed and before the descent goes deeper, so the limit also
        // bounds this parser's own recursion.
        if (m_StackEntries > kParserStackLimit)
            Fail("memory exhausted");
        PushParserState();
        // State commands must come before the items. One that follows an item ends ParseItems and
        // then fails at the closing brace.
        while (IsStateCommand(Peek()))
            ParseStateCommand();
        ParseItems();
        Expect('}');
        PopParserState();
        m_StackEntries -= kCategoryEntries;
    }

    void ParseSubShader()
    {
        Expect(kTokenSubShader);
        Expect('{');
        PushParserState();
        std::unique_ptr<ParserSubShader> subShader(new ParserSubShader());
        // The closing brace is accepted only straight after a pass. An empty sub-shader, or one
        // with a state command behind its last pass, is therefore a syntax error.
        bool endsWithPass = false;
        for (;;)
        {
            const int token = Peek();
            // State commands may stand between passes, and each one affects only the passes that
            // follow it, since a pass copies the state when it opens.
            if (IsStateCommand(token))
            {
                ParseStateCommand();
                endsWithPass = false;
            }
            else if (token == kTokenPass || token == kTokenGrabPass || token == kTokenUsePass)
            {
                ParsePass(*subShader);
                endsWithPass = true;
            }
            else if (token == '}' && endsWithPass)
                break;
            else
                SyntaxError();
        }
        Consume();
        // Tags and LOD are read at the closing brace, so they include values inherited from a
        // Category and values set between passes. What a pass set for itself went with its own
        // popped copy. Both lines must run before the pop.
        subShader->tags = Top().tags;
        subShader->lod = Top().lod;
        PopParserState();
        m_Tree.subShaders.push_back(std::move(subShader));
    }

    void ParsePass(ParserSubShader& subShader)
    {
        switch (Peek())
        {
        case kTokenUsePass:
            // A UsePass is just a string with no block, so it neither pushes a state nor records
            // the one in force.
            Consume();
            subShader.passes.push_back(std::unique_ptr<ParserBasePass>(new ParserUsePass(TakeText(kTokenString))));
            return;
        case kTokenGrabPass:
            ParseGrabPass(subShader);
            return;
        default:
            break;
        }
        Expect(kTokenPass);
        Expect('{');
        PushParserState();
        // Each pass starts with empty slots. A program block read outside a pass is dropped here
        // and does not reach the pass.
        for (std::unique_ptr<ParserSubProgramList>& slot : m_ProgramSlots)
            slot.reset();
        std::vector<ParserTextureStage> stages;
        // The order inside a pass is fixed: state commands, program blocks among them, come first
        // and texture stages after. Either group may be empty.
        while (IsStateCommand(Peek()))
            ParseStateCommand();
        while (Peek() == kTokenSetTexture)
            ParseTextureStage(stages);
        Expect('}');
        std::unique_ptr<ParserPass> pass(new ParserPass());
        // Copies the finished state into the pass, because the pop below destroys the original.
        pass->state = Top();
        pass->textureStages = std::move(stages);
        // Moving empties the parser's slots as well. Slot 0 is null throughout, since ParseProgram
        // stores nothing there.
        for (int slot = 0; slot < kProgramSlotCount; ++slot)
            pass->programs[slot] = std::move(m_ProgramSlots[slot]);
        PopParserState();
        subShader.passes.push_back(std::move(pass));
    }

    // Keeps its tags and name on the node itself and pushes no state, so it does not inherit the
    // tags of the enclosing sub-shader. A repeated name overwrites the earlier one, while repeated
    // tags keep their first value.
    void ParseGrabPass(ParserSubShader& subShader)
    {
        Expect(kTokenGrabPass);
        Expect('{');
        std::unique_ptr<ParserGrabPass> grab(new ParserGrabPass());
        for (;;)
        {
            const int token = Peek();
            if (token == kTokenTags)
            {
                Consume();
                MergeTags(grab->tags, ParseTagBlock());
            }
            else if (token == kTokenName)
            {
                Consume();
                grab->name = ToUpper(TakeText(kTokenString));
            }
            else if (token == '}')
                break;
            else
                SyntaxError();
        }
        Consume();
        subShader.passes.push_back(std::move(grab));
    }

    // The block after "Tags"; within it a repeated name keeps its last value.
    ParserTagMap ParseTagBlock()
    {
        Expect('{');
        ParserTagMap block;
        for (;;)
        {
            const int token = Peek();
            if (token == '}')
                break;
            if (token != kTokenID && token != kTokenString)
                SyntaxError();
            const std::string name = TakeText(token);
            Expect('=');
            // The value must be the same kind of token as the name: both quoted or both bare
            // identifiers. A mixed pair is a syntax error.
            const std::string value = TakeText(token);
            // Names and values go through the same tag table, so the map holds pairs of IDs and no
            // text.
            const int nameID = m_Names.tagID(name.c_str());
            block[nameID] = m_Names.tagID(value.c_str());
        }
        Consume();
        return block;
    }

    void ParseFallback()
    {
        Expect(kTokenFallback);
        if (Peek() == kTokenOff)
        {
            Consume();
            // Off sets only the flag, and a name read by an earlier Fallback stays in the tree.
            m_Tree.fallbackOff = true;
            return;
        }
        std::string name = TakeText(kTokenString);
        if (Peek() == ',')
        {
            Consume();
            TakeNumber(); // read and ignored
        }
        m_Tree.fallbackName = std::move(name);
    }

    void ParseDependency()
    {
        Expect(kTokenDependency);
        std::string name = TakeText(kTokenString);
        Expect('=');
        std::string shader = TakeText(kTokenString);
        // Entries keep the order of the text, and repeated names are all kept.
        m_Tree.dependencies.emplace_back(std::move(name), std::move(shader));
    }

    // Render-state commands.
    static bool IsStateCommand(int token)
    {
        // This list must match the cases of ParseStateCommand. A token listed here without a case
        // there fails as a syntax error, and a case there without an entry here is not reached.
        switch (token)
        {
        case kTokenName:
        case kTokenLOD:
        case kTokenTags:
        case kTokenBindChannels:
        case kTokenMaterial:
        case kTokenFog:
        case kTokenColor:
        case kTokenLighting:
        case kTokenSeparateSpecular:
        case kTokenZWrite:
        case kTokenAlphaToMask:
        case kTokenZTest:
        case kTokenAlphaTest:
        case kTokenColorMaterial:
        case kTokenColorMask:
        case kTokenCull:
        case kTokenBlend:
        case kTokenOffset:
        case kTokenProgram:
            return true;
        default:
            return false;
        }
    }

    // A bracketed name is stored as a property ID, and anything else must be a literal number.
    ParserValue ParseFloatValue()
    {
        if (Peek() == kTokenBracketName)
            return ParserValue::Reference(m_Names.propertyID(TakeText(kTokenBracketName).c_str()));
        return ParserValue::Literal(TakeNumber());
    }

    // Either one bracketed name for the whole vector, or a list whose components may each be a
    // literal or a reference. In "(1, [_Glow], 0)" the second component refers to a property, and
    // the missing fourth becomes the literal 1.
    ParserVector ParseColorValue()
    {
        ParserVector result;
        if (Peek() == kTokenBracketName)
        {
            result.propertyID = m_Names.propertyID(TakeText(kTokenBracketName).c_str());
            // The components keep their default values here, since the ID stands for the vector as
            // a whole.
            return result;
        }
        Expect('(');
        result.components[0] = ParseFloatValue();
        Expect(',');
        result.components[1] = ParseFloatValue();
        Expect(',');
        result.components[2] = ParseFloatValue();
        if (Peek() == ',')
        {
            Consume();
            result.components[3] = ParseFloatValue();
        }
        else
            result.components[3] = ParserValue::Literal(1.0f);
        Expect(')');
        return result;
    }

    uint8_t ParseOnOff()
    {
        if (Peek() == kTokenOn)
        {
            Consume();
            return 1;
        }
        Expect(kTokenOff);
        return 0;
    }

    void ParseStateCommand()
    {
        // Material and Fog push another state while this reference is held. It stays valid because
        // the stack stores pointers and those blocks pop only their own copy.
        ParserState& state = Top();
        const int token = Peek();
        // Consumed up front so that every case starts at its first argument. The copy in token is
        // what the switch works on.
        Consume();
        switch (token)
        {
        case kTokenName:
            state.name = ToUpper(TakeText(kTokenString));
            break;
        case kTokenLOD:
            // LOD is scanned as a float and cut towards zero, so 200.7 becomes 200.
            state.lod = TruncateToInt(TakeNumber());
            break;
        case kTokenTags:
            MergeTags(state.tags, ParseTagBlock());
            break;
        case kTokenBindChannels:
        {
            Expect('{');
            // Bindings are gathered in a local command and merged into the state after the closing
            // brace. The do loop requires at least one Bind, so an empty block fails.
            ChannelBindingCommand command;
            do
            {
                Expect(kTokenBind);
                const std::string source = TakeText(kTokenString);
                Expect(',');
                command.Add(source.c_str(), TakeInteger(kTokenChannel), &m_Errors);
            } while (Peek() != '}');
            Consume();
            command.MergeInto(state.channelBindings);
            break;
        }
        case kTokenMaterial:
            ParseMaterialBlock();
            break;
        case kTokenFog:
            ParseFogBlock();
            break;
        case kTokenColor:
            state.color = ParseColorValue();
            break;
        case kTokenLighting:
            state.lighting = ParseOnOff();
            break;
        case kTokenSeparateSpecular:
            state.separateSpecular = ParseOnOff();
            break;
        case kTokenZWrite:
            state.depthWrite = ParseOnOff();
            break;
        case kTokenAlphaToMask:
            state.alphaToMask = ParseOnOff();
            break;
        case kTokenZTest:
            // Off has its own token and is not one of the comparison functions, so it is checked
            // before TakeInteger, which would reject it.
            if (Peek() == kTokenOff)
            {
                Consume();
                state.depthTest = kCompareOff;
            }
            else
                state.depthTest = TakeInteger(kTokenCmpFunc);
            break;
        case kTokenAlphaTest:
            if (Peek() == kTokenOff)
            {
                Consume();
                state.alphaTest = kCompareOff; // the reference stays
            }
            else
            {
                state.alphaTest = TakeInteger(kTokenCmpFunc);
                state.alphaTestReference = ParseFloatValue();
            }
            break;
        case kTokenColorMaterial:
            state.colorMaterial = TakeInteger(kTokenColorMatMode);
            break;
        case kTokenColorMask:
            if (Peek() == kTokenOff)
            {
                Consume();
                state.colorMask = 0;
            }
            else
                state.colorMask = TakeInteger(kTokenColorMaskBits);
            break;
        case kTokenCull:
            if (Peek() == kTokenOff)
            {
                Consume();
                state.cullMode = 0;
            }
            else
                state.cullMode = TakeInteger(kTokenCullMode);
            break;
        case kTokenBlend:
            if (Peek() == kTokenOff)
            {
                Consume();
                // Off is stored as source factor 1 and destination factor 0, for colour and alpha
                // alike, so the state needs no separate flag for it.
                state.blendSource = state.alphaBlendSource = 1;
                state.blendDestination = state.alphaBlendDestination = 0;
            }
            else
            {
                const int source = TakeInteger(kTokenBlendFactor);
                const int destination = TakeInteger(kTokenBlendFactor);
                int alphaSource = source;
                int alphaDestination = destination;
                // A second pair after the comma sets the alpha factors. Without it alpha uses the
                // colour pair, which also replaces any separate alpha factors inherited from an
                // outer block.
                if (Peek() == ',')
                {
                    Consume();
                    alphaSource = TakeInteger(kTokenBlendFactor);
                    alphaDestination = TakeInteger(kTokenBlendFactor);
                }
                state.blendSource = source;
                state.blendDestination = destination;
                state.alphaBlendSource = alphaSource;
                state.alphaBlendDestination = alphaDestination;
            }
            break;
        case kTokenOffset:
        {
            const float factor = TakeNumber();
            Expect(',');
            state.depthOffsetFactor = factor;
            state.depthOffsetUnits = TakeNumber();
            break;
        }
        case kTokenProgram:
            // The program list goes into m_ProgramSlots and not into the state, so it is not
            // inherited by copying.
            ParseProgram();
            break;
        default:
            SyntaxError();
        }
    }

    // The block works on a copy of the state and hands back only its own fields.
    void ParseMaterialBlock()
    {
        Expect('{');
        PushParserState();
        ParserState& block = Top();
        for (;;)
        {
            const int token = Peek();
            if (token == '}')
                break;
            Consume();
            switch (token)
            {
            case kTokenAmbient: block.ambient = ParseColorValue(); break;
            case kTokenDiffuse: block.diffuse = ParseColorValue(); break;
            case kTokenSpecular: block.specular = ParseColorValue(); break;
            case kTokenEmission: block.emission = ParseColorValue(); break;
            case kTokenShininess: block.shininess = ParseFloatValue(); break;
            default: SyntaxError();
            }
        }
        Consume();
        // The push above guarantees at least two states, so this is the one the block was copied
        // from. Fields the block did not mention are written back with the value they already had.
        ParserState& enclosing = *m_States[m_States.size() - 2];
        enclosing.ambient = block.ambient;
        enclosing.diffuse = block.diffuse;
        enclosing.specular = block.specular;
        enclosing.emission = block.emission;
        enclosing.shininess = block.shininess;
        // Must come after the copies, because block refers to the state destroyed here.
        PopParserState();
    }

    // Follows the same scheme as ParseMaterialBlock, handing back only the five fog fields.
    void ParseFogBlock()
    {
        Expect('{');
        PushParserState();
        ParserState& block = Top();
        for (;;)
        {
            const int token = Peek();
            if (token == '}')
                break;
            Consume();
            switch (token)
            {
            // Inside this block the Color keyword sets the fog colour and leaves the state's own
            // colour alone.
            case kTokenColor: block.fogColor = ParseColorValue(); break;
            case kTokenMode: block.fogMode = TakeInteger(kTokenFogMode); break;
            case kTokenDensity: block.fogDensity = ParseFloatValue(); break;
            case kTokenRange:
            {
                const ParserValue start = ParseFloatValue();
                Expect(',');
                block.fogStart = start;
                block.fogEnd = ParseFloatValue();
                break;
            }
            default: SyntaxError();
            }
        }
        Consume();
        ParserState& enclosing = *m_States[m_States.size() - 2];
        enclosing.fogColor = block.fogColor;
        enclosing.fogMode = block.fogMode;
        enclosing.fogDensity = block.fogDensity;
        enclosing.fogStart = block.fogStart;
        enclosing.fogEnd = block.fogEnd;
        PopParserState();
    }

    // Texture stages.
    int ParseCombinerOperand()
    {
        // "one - source" is encoded by adding kCombinerOneMinus to the source number, so an
        // operand still fits in a single integer.
        if (Peek() == kTokenOne)
        {
            Consume();
            Expect('-');
            return TakeInteger(kTokenCombSrc) + kCombinerOneMinus;
        }
        return TakeInteger(kTokenCombSrc);
    }

    // Reads one combiner expression and packs it into a code with room for two operands and an
    // operation. Where the expression has a third source, that source is added to the operation's
    // base number. A single operand stays a replace with second operand 0.
    uint32_t ParseCombiner()
    {
        const int first = ParseCombinerOperand();
        int operation = kCombinerReplace;
        int second = 0;
        switch (Peek())
        {
        case '*':
        {
            Consume();
            // What follows the product decides the operation, so the multiplier is held back until
            // then. "a * b" is a modulate with b as second operand. In "a * b + c" b moves into
            // the operation number and c becomes the second operand.
            const int multiplier = ParseCombinerOperand();
            if (Peek() == '+')
            {
                Consume();
                // "+" followed directly by "-" is the signed form, as in "a * b +- c". The scanner
                // delivers two tokens, so the minus is looked for after the plus is consumed.
                if (Peek() == '-')
                {
                    Consume();
                    operation = kCombinerMultiplyAddSigned + multiplier;
                }
                else
                    operation = kCombinerMultiplyAdd + multiplier;
                second = ParseCombinerOperand();
            }
            else if (Peek() == '-')
            {
                Consume();
                operation = kCombinerMultiplySubtract + multiplier;
                second = ParseCombinerOperand();
            }
            else
            {
                operation = kCombinerModulate;
                second = multiplier;
            }
            break;
        }
        case '+':
            Consume();
            // The same two-token test as in the product case: "a +- b" is the signed add and "a +
            // b" the plain one.
            if (Peek() == '-')
            {
                Consume();
                operation = kCombinerAddSigned;
            }
            else
                operation = kCombinerAdd;
            second = ParseCombinerOperand();
            break;
        case '-':
            Consume();
            operation = kCombinerSubtract;
            second = ParseCombinerOperand();
            break;
        case kTokenDot3:
        case kTokenDot3RGBA:
            // The operation is chosen while the token is still the lookahead, before Consume.
            operation = Peek() == kTokenDot3 ? kCombinerDot3 : kCombinerDot3RGBA;
            Consume();
            second = ParseCombinerOperand();
            break;
        case kTokenLerp:
            Consume();
            Expect('(');
            // The source in parentheses is the blend factor and is added to the operation number.
            // It must be a plain source, since "one -" is not accepted here.
            operation = kCombinerLerp + TakeInteger(kTokenCombSrc);
            Expect(')');
            second = ParseCombinerOperand();
            break;
        default:
            break;
        }
        // An optional suffix multiplies the result: "a * b Double" gives scale 2 and Quad gives 4.
        uint32_t scale = 1;
        if (Peek() == kTokenDouble)
        {
            Consume();
            scale = 2;
        }
        else if (Peek() == kTokenQuad)
        {
            Consume();
            scale = 4;
        }
        return MakeCombinerCode(scale, first, operation, second);
    }

    void ParseTextureStage(std::vector<ParserTextureStage>& stages)
    {
        Expect(kTokenSetTexture);
        const std::string texture = TakeText(kTokenBracketName);
        // Without a block the stage keeps its default combiners and takes only the texture.
        ParserTextureStage stage;
        if (Peek() == '{')
        {
            Consume();
            for (;;)
            {
                const int token = Peek();
                if (token == '}')
                    break;
                Consume();
                switch (token)
                {
                case kTokenConstantColor:
                    stage.constantColor = ParseColorValue();
                    // The flag is needed because the colour alone does not show whether the stage
                    // set one.
                    stage.hasConstantColor = 1;
                    break;
                case kTokenCombine:
                {
                    const uint32_t color = ParseCombiner();
                    // One expression serves both channels. After a comma a second expression
                    // replaces it for alpha and carries the kCombinerAlphaOperands bits, which the
                    // shared one does not.
                    uint32_t alpha = color;
                    if (Peek() == ',')
                    {
                        Consume();
                        alpha = ParseCombiner() | kCombinerAlphaOperands;
                    }
                    stage.colorCombiner = color;
                    stage.alphaCombiner = alpha;
                    break;
                }
                case kTokenMatrix:
                    stage.matrixPropertyID = m_Names.propertyID(TakeText(kTokenBracketName).c_str());
                    break;
                default:
                    SyntaxError();
                }
            }
            Consume();
        }
        // Looked up after the block, so names used inside the block are interned before the
        // texture's own.
        stage.texturePropertyID = m_Names.propertyID(texture.c_str());
        stages.push_back(stage);
    }

    // Programs.
    void ParseProgram()
    {
        const std::string kind = TakeText(kTokenString);
        Expect('{');
        std::unique_ptr<ParserSubProgramList> list(new ParserSubProgramList());
        while (Peek() == kTokenSubProgram)
            ParseSubProgram(*list);
        Expect('}');
        // Only these two spellings name a slot, and the match is case-sensitive. Slot 0 marks any
        // other kind.
        const int slot = kind == "vp" ? kProgramVertex : kind == "fp" ? kProgramFragment : 0;
        if (slot == 0)
        {
            // Recorded without a throw, so the rest of the shader is still parsed. The list just
            // read is dropped on return.
            m_Errors.Add("Shader program had errors", m_Scanner.GetLine(), false);
            return;
        }
        if (m_ProgramSlots[slot])
            m_Errors.Add(Format("Shader program of type '%s' already exists", kind.c_str()), m_Scanner.GetLine(), false);
        // After a duplicate has been reported the later list still replaces the earlier one, which
        // is freed by the assignment.
        m_ProgramSlots[slot] = std::move(list);
    }

    void ParseSubProgram(ParserSubProgramList& list)
    {
        Expect(kTokenSubProgram);
        // A sub-program without a platform string is kept for every renderer kind.
        bool accepted = true;
        if (Peek() == kTokenString)
            accepted = AcceptsPlatform(m_RendererKind, TakeText(kTokenString));
        Expect('{');
        // A skipped sub-program is read into a scratch one that is dropped.
        std::unique_ptr<ParserSubProgram> program(new ParserSubProgram());
        for (;;)
        {
            const int token = Peek();
            if (token == '}')
                break;
            Consume();
            switch (token)
            {
            case kTokenString:
                // Consume has run already, but m_Value still belongs to this string because no
                // Peek came in between. A second string replaces the first.
                program->programText = std::move(m_Value.text);
                break;
            case kTokenBind:
            {
                const std::string source = TakeText(kTokenString);
                program->channelBindings.Bind(ParseVertexChannelName(source.c_str()), TakeInteger(kTokenChannel));
                break;
            }
            case kTokenFloat:
            case kTokenVector:
            case kTokenMatrix:
            {
                ParserProgramParameter parameter;
                parameter.index = TruncateToInt(TakeNumber());
                parameter.name = TakeText(kTokenBracketName);
                // Float has one component and Vector four. A matrix has four rows unless a number
                // follows its name, so "Matrix 0 [_M] 3" is stored with index 0 and size 3.
                parameter.size = token == kTokenFloat ? 1 : 4;
                if (token == kTokenMatrix && Peek() == kTokenNumber)
                    parameter.size = TruncateToInt(TakeNumber());
                // Position in the text decides the owner: parameters before the first constant
                // buffer belong to the program, and later ones to the most recently declared
                // buffer.
                const bool inBuffer = !program->constantBuffers.empty();
                if (token == kTokenMatrix)
                    (inBuffer ? program->constantBuffers.back().matrixParameters : program->matrixParameters).push_back(parameter);
                else
                    (inBuffer ? program->constantBuffers.back().vectorParameters : program->vectorParameters).push_back(parameter);
                break;
            }
            case kTokenSetTexture:
            {
                ParserProgramParameter parameter;
                // Without an explicit number the index is the count of textures read so far, so
                // the third texture gets 2.
                parameter.index = static_cast<int>(program->textureParameters.size());
                if (Peek() == kTokenNumber)
                    parameter.index = TruncateToInt(TakeNumber());
                parameter.name = TakeText(kTokenBracketName);
                parameter.size = TakeInteger(kTokenTexDim);
                program->textureParameters.push_back(parameter);
                break;
            }
            case kTokenKeywords:
            {
                Expect('{');
                uint32_t mask = 0;
                while (Peek() == kTokenString)
                {
                    const int index = m_Names.keywordIndex(TakeText(kTokenString).c_str());
                    // The mask has 32 bits and a shift by 32 or more is undefined, so an index
                    // outside 0 to 31 sets no bit. The default stub returns 32 and ends up here.
                    if (index >= 0 && index < 32)
                        mask |= 1u << index;
                }
                Expect('}');
                // Assigned rather than combined, so a second keyword block replaces the first.
                program->keywordMask = mask;
                break;
            }
            case kTokenConstBuffer:
            {
                ParserConstantBuffer buffer;
                buffer.name = TakeText(kTokenString);
                buffer.size = TruncateToInt(TakeNumber());
                // From here on this buffer is the last in the list and receives the float, vector
                // and matrix parameters that follow.
                program->constantBuffers.push_back(std::move(buffer));
                break;
            }
            case kTokenBindCB:
            {
                // Taken in a statement of its own because C++ does not fix the order in which
                // function arguments are evaluated, and the name must be read before the number.
                std::string name = TakeText(kTokenString);
                program->constantBufferBindings.emplace_back(std::move(name), TruncateToInt(TakeNumber()));
                break;
            }
            default:
                SyntaxError();
            }
        }
        Consume();
        // The platform test takes effect only here, so a skipped sub-program must still be well
        // formed, and the keywords it names have been looked up like any others.
        if (accepted)
            list.push_back(std::move(program));
    }

    // Cannot be mistaken for a held token, since Peek turns negative results into kTokenEnd.
    static const int kNoToken = INT_MIN;

    ShaderScanner& m_Scanner;
    ShaderErrors& m_Errors;
    int m_RendererKind;
    ParserShader& m_Tree;
    // Owned by ParseShaderText. The last element is the state in force, and each block pops what
    // it pushed unless a failure throws past it.
    std::vector<std::unique_ptr<ParserState>>& m_States;
    const ShaderNameFunctions& m_Names;
    // Filled by ParseProgram and handed to the pass at its closing brace.
    std::unique_ptr<ParserSubProgramList> m_ProgramSlots[kProgramSlotCount];
    int m_Lookahead = kNoToken;
    // Data of the last token scanned, overwritten when Peek fetches the next one.
    TokenValue m_Value;
    size_t m_StackEntries = 0;
};
}

// Returns null after a syntax error. A tree can also come back with errors recorded, as after an
// unknown or duplicate program kind, so callers should check the error set as well as the pointer.
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int rendererKind, ShaderErrors& errors)
{
    std::vector<std::unique_ptr<ParserState>> states;
    // The bottom state holds the defaults that the outermost blocks copy, and it must exist before
    // the parser runs.
    states.push_back(std::make_unique<ParserState>());
    s_CurrentShaderName.clear();
    // Remembered and put back at the end, so a set installed by the caller is active again after
    // this parse.
    ShaderErrors* previousErrors = GetActiveShaderErrors();
    SetActiveShaderErrors(&errors);
    std::unique_ptr<ParserShader> tree(new ParserShader());

    ShaderScanner scanner;
    scanner.Begin(text, length);
    bool failed = false;
    {
        // The inner scope destroys the parser, which refers to the scanner, before the scanner is
        // ended.
        Parser parser(scanner, errors, rendererKind, *tree, states);
        try
        {
            parser.ParseShader();
        }
        catch (const ParseFailure&)
        {
            // Only noted here, so that the cleanup below runs the same way on success and failure.
            failed = true;
        }
    }
    scanner.End();
    SetActiveShaderErrors(previousErrors);
    states.clear();

    if (failed)
        return nullptr;
    return tree;
}

// Returns a reference to shared storage that the next parse clears and refills, so copy the string
// to keep it. It is empty until a parse has read a name.
const std::string& GetCurrentShaderName()
{
    return s_CurrentShaderName;
}
}
