// The scanner's vocabularies, longest-match rules, comments, directives and errors.
#include "ScanHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

using namespace Kesrel;

namespace
{
// ExpectKeyword replaces this marker with the state the scan started from, so one row can be run
// from several vocabularies: Pass is expected to end in kStateInitial when scanned alone and in
// kStateChannel after "Bind ".
const ScanState kSame = kStateCount; // the keyword leaves the vocabulary as it was

// One word, the token it must give and the vocabulary it must leave in force. The row holds plain
// pointers and owns no text, so generated strings have to outlive it; see ChannelVocabulary.
struct KeywordCase
{
    const char* text;
    const char* token; // as ScanToText prints it
    // The vocabulary in force once the whole text is scanned, or kSame.
    ScanState after;
};

// The vocabularies as the language defines them (not the scanner's own tables).
const KeywordCase kMain[] = {
    {"Shader", "SHADER", kSame}, {"SubShader", "SUBSHADER", kSame}, {"Category", "CATEGORY", kSame},
    {"Properties", "PROPERTIES", kSame}, {"Fallback", "FALLBACK", kSame}, {"Dependency", "DEPENDENCY", kSame},
    {"Tags", "TAGS", kSame}, {"LOD", "LOD", kSame}, {"Name", "NAME", kSame}, {"Pass", "PASS", kSame},
    {"GrabPass", "GRABPASS", kSame}, {"UsePass", "USEPASS", kSame}, {"Float", "FLOAT", kSame},
    {"Range", "RANGE", kSame}, {"Vector", "VECTOR", kSame}, {"Color", "COLOR", kSame},
    {"2D", "TEXDIM:2", kStateTexture}, {"3D", "TEXDIM:3", kStateTexture}, {"Cube", "TEXDIM:4", kStateTexture},
    {"Rect", "TEXDIM:2", kStateTexture}, {"Any", "TEXDIM:5", kStateTexture},
    {"On", "ON", kSame}, {"True", "ON", kSame}, {"Off", "OFF", kSame}, {"False", "OFF", kSame},
    {"Lighting", "LIGHTING", kSame}, {"SeparateSpecular", "SEPARATESPECULAR", kSame}, {"ZWrite", "ZWRITE", kSame},
    {"AlphaToMask", "ALPHATOMASK", kSame}, {"Cull", "CULL", kSame}, {"Offset", "OFFSET", kSame},
    {"Blend", "BLEND", kSame}, {"Material", "MATERIAL", kSame}, {"Ambient", "AMBIENT", kSame},
    {"Diffuse", "DIFFUSE", kSame}, {"Specular", "SPECULAR", kSame}, {"Emission", "EMISSION", kSame},
    {"Shininess", "SHININESS", kSame}, {"Matrix", "MATRIX", kSame}, {"BindChannels", "BINDCHANNELS", kSame},
    {"ZTest", "ZTEST", kStateCompare}, {"AlphaTest", "ALPHATEST", kStateCompare},
    {"ColorMask", "COLORMASK", kStateColorMask}, {"ColorMaterial", "COLORMATERIAL", kStateColorMaterial},
    {"Fog", "FOG", kStateFog}, {"SetTexture", "SETTEXTURE", kStateTexture}, {"Bind", "BIND", kStateChannel},
    {"Front", "CULLMODE:1", kSame}, {"Back", "CULLMODE:2", kSame},
    {"Zero", "BLENDFACTOR:0", kSame}, {"One", "BLENDFACTOR:1", kSame}, {"DstColor", "BLENDFACTOR:2", kSame},
    {"SrcColor", "BLENDFACTOR:3", kSame}, {"OneMinusDstColor", "BLENDFACTOR:4", kSame},
    {"SrcAlpha", "BLENDFACTOR:5", kSame}, {"OneMinusSrcColor", "BLENDFACTOR:6", kSame},
    {"DstAlpha", "BLENDFACTOR:7", kSame}, {"OneMinusDstAlpha", "BLENDFACTOR:8", kSame},
    {"SrcAlphaSaturate", "BLENDFACTOR:9", kSame}, {"OneMinusSrcAlpha", "BLENDFACTOR:10", kSame},
    {"ConstantColor", "BLENDFACTOR:11", kSame}, {"OneMinusConstantColor", "BLENDFACTOR:12", kSame},
    {"ConstantAlpha", "BLENDFACTOR:13", kSame}, {"OneMinusConstantAlpha", "BLENDFACTOR:14", kSame},
    {"Program", "PROGRAM", kSame}, {"SubProgram", "SUBPROGRAM", kSame}, {"Keywords", "KEYWORDS", kSame},
    {"ConstBuffer", "CONSTBUFFER", kSame}, {"BindCB", "BINDCB", kSame},
};

// One comparison word returns the scanner to the initial vocabulary, so after "ZTest LEqual" the
// word ZWrite is a keyword again. True shares value 4 with LEqual, while False and Off give the
// plain OFF token instead of a CMPFUNC.
const KeywordCase kCompare[] = {
    {"Never", "CMPFUNC:1", kStateInitial}, {"Less", "CMPFUNC:2", kStateInitial},
    {"Equal", "CMPFUNC:3", kStateInitial}, {"LEqual", "CMPFUNC:4", kStateInitial},
    {"Greater", "CMPFUNC:5", kStateInitial}, {"NotEqual", "CMPFUNC:6", kStateInitial},
    {"GEqual", "CMPFUNC:7", kStateInitial}, {"Always", "CMPFUNC:8", kStateInitial},
    {"True", "CMPFUNC:4", kStateInitial}, {"False", "OFF", kStateInitial}, {"Off", "OFF", kStateInitial},
};

// These words keep the vocabulary, apart from TexGen and the closing brace. The brace has a row
// because it changes the state, although its token is an ordinary character. Some words differ
// from the main table: One is ONE here but BLENDFACTOR:1 there.
const KeywordCase kTexture[] = {
    {"Bind", "BIND", kSame}, {"SetTexture", "SETTEXTURE", kSame}, {"ConstantColor", "CONSTANTCOLOR", kSame},
    {"Combine", "COMBINE", kSame}, {"Previous", "COMBSRC:0", kSame}, {"Texture", "COMBSRC:1", kSame},
    {"Constant", "COMBSRC:2", kSame}, {"Primary", "COMBSRC:3", kSame}, {"Previous Alpha", "COMBSRC:4", kSame},
    {"Texture Alpha", "COMBSRC:5", kSame}, {"Constant Alpha", "COMBSRC:6", kSame},
    {"Primary Alpha", "COMBSRC:7", kSame}, {"One", "ONE", kSame}, {"Quad", "QUAD", kSame},
    {"Double", "DOUBLE", kSame}, {"Lerp", "LERP", kSame}, {"Dot3", "DOT3", kSame}, {"Dot3RGBA", "DOT3RGBA", kSame},
    {"LightmapMode", "LIGHTMAPMODE", kSame}, {"Matrix", "MATRIX", kSame}, {"TexGen", "TEXGEN", kStateTexGen},
    {"2D", "TEXDIM:2", kSame}, {"3D", "TEXDIM:3", kSame}, {"Cube", "TEXDIM:4", kSame}, {"Rect", "TEXDIM:2", kSame},
    {"Any", "TEXDIM:5", kSame}, {"}", "'}'", kStateInitial},
};

// Off is a fog mode here, FOGMODE:0, and not the OFF token of the main table. A mode word does not
// end the vocabulary; the closing brace does.
const KeywordCase kFog[] = {
    {"Color", "COLOR", kSame}, {"Mode", "MODE", kSame}, {"Density", "DENSITY", kSame}, {"Range", "RANGE", kSame},
    {"Off", "FOGMODE:0", kSame}, {"Linear", "FOGMODE:1", kSame}, {"Exp", "FOGMODE:2", kSame},
    {"Exp2", "FOGMODE:3", kSame}, {"Global", "FOGMODE:-1", kSame}, {"}", "'}'", kStateInitial},
};

// Both words lead back to the initial vocabulary. Emission is a mode here, while the main table
// gives it the EMISSION token.
const KeywordCase kColorMaterial[] = {
    {"Emission", "COLORMATMODE:1", kStateInitial}, {"AmbientAndDiffuse", "COLORMATMODE:2", kStateInitial},
};

// A texgen mode goes back to the texture vocabulary, not the initial one, because TexGen was
// entered from there and the texture block is still open.
const KeywordCase kTexGen[] = {
    {"SphereMap", "TEXGENMODE:1", kStateTexture}, {"ObjectLinear", "TEXGENMODE:2", kStateTexture},
    {"EyeLinear", "TEXGENMODE:3", kStateTexture}, {"CubeReflect", "TEXGENMODE:4", kStateTexture},
    {"CubeNormal", "TEXGENMODE:5", kStateTexture},
};

// Builds the channel rows, generating the numbered names instead of listing them. Each row returns
// to the initial vocabulary, so a Bind takes one channel word. Color and Color0 share value 2, but
// TexCoord (4) and TexCoord0 (5) are distinct.
std::vector<KeywordCase> ChannelVocabulary()
{
    // Static, because the returned rows point into these strings and are used after the function
    // has returned.
    static std::vector<std::string> names;
    static std::vector<std::string> tokens;
    std::vector<KeywordCase> cases = {{"Vertex", "CHANNEL:1", kStateInitial}, {"Color", "CHANNEL:2", kStateInitial},
        {"Color0", "CHANNEL:2", kStateInitial}, {"Normal", "CHANNEL:3", kStateInitial},
        {"TexCoord", "CHANNEL:4", kStateInitial}};
    // Filled on the first call only. A later refill would add duplicate names and could reallocate
    // the vectors, leaving rows from an earlier call with dangling pointers.
    if (names.empty())
    {
        // TexCoord0 to TexCoord7 take the values 5 to 12, following plain TexCoord at 4.
        for (int i = 0; i < 8; ++i)
        {
            names.push_back("TexCoord" + std::to_string(i));
            tokens.push_back("CHANNEL:" + std::to_string(5 + i));
        }
        // Attr0 to Attr15 take the values 13 to 28, directly after TexCoord7 at 12.
        for (int i = 0; i < 16; ++i)
        {
            names.push_back("Attr" + std::to_string(i));
            tokens.push_back("CHANNEL:" + std::to_string(13 + i));
        }
    }
    // The pointers are taken only after both vectors are complete, since a push_back may move the
    // strings and change their c_str(). The same index in names and tokens belongs to one channel.
    for (size_t i = 0; i < names.size(); ++i)
        cases.push_back({names[i].c_str(), tokens[i].c_str(), kStateInitial});
    return cases;
}

// How a text reaches each vocabulary, and the tokens that took it there.
struct Entry
{
    ScanState state;
    // Ends in a space where it is not empty, so that the tested word does not join the word before
    // it.
    const char* prefix;
    // Also ends in a space, because the expected token is appended directly to it.
    const char* tokens;
};
// The tests use a ScanState as the index into this table, so the rows must stand in the numeric
// order of the states. TexGen needs two words in its prefix because it is a keyword in the texture
// vocabulary but not in the main one.
const Entry kEntries[] = {
    {kStateInitial, "", ""},
    {kStateCompare, "ZTest ", "ZTEST "},
    {kStateColorMask, "ColorMask ", "COLORMASK "},
    {kStateTexture, "SetTexture ", "SETTEXTURE "},
    {kStateFog, "Fog ", "FOG "},
    {kStateColorMaterial, "ColorMaterial ", "COLORMATERIAL "},
    {kStateTexGen, "SetTexture TexGen ", "SETTEXTURE TEXGEN "},
    {kStateChannel, "Bind ", "BIND "},
};

// Changes ASCII letters only, whatever the locale; 32 is the distance between the two cases.
// Digits, spaces and braces pass through, so the result suits "2D" and "Previous Alpha" too.
std::string Lowered(std::string s)
{
    for (char& c : s)
        c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    return s;
}
std::string Raised(std::string s)
{
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return s;
}

// Scans the state's prefix plus the keyword, then checks both the tokens and the final state. For
// LEqual in kStateCompare the text is "ZTest LEqual", the tokens must be "ZTEST CMPFUNC:4 END" and
// the scan must finish in kStateInitial.
void ExpectKeyword(ScanState state, const KeywordCase& keyword)
{
    const Entry& entry = kEntries[state];
    // Only the keyword changes case; the prefix keeps its spelling. For "}" the three spellings
    // are the same.
    for (const std::string& spelling : {std::string(keyword.text), Lowered(keyword.text), Raised(keyword.text)})
    {
        // Starts at a value that no row can expect, since kSame is resolved to the starting state
        // below. If the scan did not write the state, the second check would fail.
        ScanState after = kStateCount;
        const std::string tokens = ScanToText(entry.prefix + spelling, nullptr, nullptr, &after);
        EXPECT_EQ(tokens, std::string(entry.tokens) + keyword.token + " END") << "'" << spelling << "' in state " << state;
        EXPECT_EQ(after, keyword.after == kSame ? state : keyword.after) << "'" << spelling << "' in state " << state;
    }
}

// Names the main keywords that are plain text after TexGen and also after Bind; the test below
// uses it for both vocabularies. The lookup is case-sensitive, so the argument must be spelled as
// in kMain.
bool IsMainExcludedAfterTexGen(const char* text)
{
    static const std::set<std::string> excluded = {"SetTexture", "2D", "3D", "Cube", "Rect", "Any"};
    return excluded.count(text) != 0;
}
}

// Runs each table from its own vocabulary, then the main table again from two others. There is no
// table for the ColorMask vocabulary, whose words are letter combinations; ColorMaskBits covers
// it.
TEST(ShaderScanner, EveryKeywordOfEveryVocabularyInAnyLetterCase)
{
    for (const KeywordCase& keyword : kMain)
        ExpectKeyword(kStateInitial, keyword);
    // The texgen and channel vocabularies keep most of the main one.
    for (const KeywordCase& keyword : kMain)
    {
        // Placed before both checks, so an excluded word is skipped for the channel vocabulary as
        // well.
        if (IsMainExcludedAfterTexGen(keyword.text))
            continue;
        ExpectKeyword(kStateTexGen, keyword);
        // After Bind, Color is CHANNEL:2 and returns to the initial vocabulary, so its main row
        // would fail here. ChannelVocabulary has the row that applies.
        if (strcmp(keyword.text, "Color") != 0)
            ExpectKeyword(kStateChannel, keyword);
    }
    for (const KeywordCase& keyword : kCompare)
        ExpectKeyword(kStateCompare, keyword);
    for (const KeywordCase& keyword : kTexture)
        ExpectKeyword(kStateTexture, keyword);
    for (const KeywordCase& keyword : kFog)
        ExpectKeyword(kStateFog, keyword);
    for (const KeywordCase& keyword : kColorMaterial)
        ExpectKeyword(kStateColorMaterial, keyword);
    for (const KeywordCase& keyword : kTexGen)
        ExpectKeyword(kStateTexGen, keyword);
    for (const KeywordCase& keyword : ChannelVocabulary())
        ExpectKeyword(kStateChannel, keyword);
}

// A word outside the current vocabulary becomes an identifier, even if it is a keyword elsewhere.
// On fails after ZTest although Off is accepted there. Where 2D is not a keyword, its digit is
// scanned as a number and D is left as an identifier.
TEST(ShaderScanner, KeywordsOfOtherVocabulariesAreIdentifiers)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"ZTest On", "ZTEST ID:On END"},
        {"ZTest LEqual ZWrite", "ZTEST CMPFUNC:4 ZWRITE END"},
        // A bracketed name keeps the comparison vocabulary, which has no ZWrite.
        {"ZTest [_Z] ZWrite", "ZTEST BRACKETNAME:_Z ID:ZWrite END"},
        {"ColorMask Off", "COLORMASK ID:Off END"},
        {"SetTexture ZWrite Combine", "SETTEXTURE ID:ZWrite COMBINE END"},
        {"SetTexture Less", "SETTEXTURE ID:Less END"},
        {"Fog Linear", "FOG FOGMODE:1 END"},
        {"Linear", "ID:Linear END"},
        {"Fog Exp3", "FOG ID:Exp3 END"},
        {"SetTexture TexGen SetTexture", "SETTEXTURE TEXGEN ID:SetTexture END"},
        {"SetTexture TexGen Cube", "SETTEXTURE TEXGEN ID:Cube END"},
        {"SetTexture TexGen 2D", "SETTEXTURE TEXGEN NUMBER:2 ID:D END"},
        {"Bind Cube", "BIND ID:Cube END"},
        {"Bind SetTexture", "BIND ID:SetTexture END"},
        {"Bind TexCoord8 Attr16", "BIND ID:TexCoord8 ID:Attr16 END"},
        {"Vertex SphereMap Previous", "ID:Vertex ID:SphereMap ID:Previous END"},
        // The texture vocabulary lasts until a closing brace.
        {"2D \"white\" { } ZWrite", "TEXDIM:2 STRING:white '{' '}' ZWRITE END"},
        {"Fog { Color } Color", "FOG '{' COLOR '}' COLOR END"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanToText(c.text), c.tokens) << c.text;
}

// Appends one identifier character to each keyword and expects a single identifier with its
// spelling kept, since the longest match wins. ColorMaterial is left out because its vocabulary
// skips unmatched text: "Emissionx" still yields the keyword there.
TEST(ShaderScanner, AKeywordDirectlyFollowedByAnIdentifierCharacterLosesToTheLongerIdentifier)
{
    std::vector<std::pair<ScanState, std::vector<KeywordCase>>> vocabularies = {
        {kStateInitial, {std::begin(kMain), std::end(kMain)}},
        {kStateCompare, {std::begin(kCompare), std::end(kCompare)}},
        {kStateTexture, {std::begin(kTexture), std::end(kTexture)}},
        {kStateFog, {std::begin(kFog), std::end(kFog)}},
        {kStateTexGen, {std::begin(kTexGen), std::end(kTexGen)}},
        {kStateChannel, ChannelVocabulary()},
    };
    for (const auto& vocabulary : vocabularies)
    {
        // Held in lower case because keywords match in any letter case; the lookup below lowers
        // its text in the same way.
        std::set<std::string> words;
        for (const KeywordCase& keyword : vocabulary.second)
            words.insert(Lowered(keyword.text));
        const Entry& entry = kEntries[vocabulary.first];
        for (const KeywordCase& keyword : vocabulary.second)
        {
            const unsigned char first = keyword.text[0];
            // Words starting with a digit or brace cannot grow into an identifier, and neither can
            // words with a space. For them the keyword still wins and the suffix is left over, as
            // in "2Dx" and "Primary Alphas" below.
            if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) || strchr(keyword.text, ' '))
                continue;
            // A letter, a digit, an underscore and a hash sign each continue an identifier.
            for (const char* suffix : {"x", "7", "_", "#"})
            {
                const std::string text = std::string(keyword.text) + suffix;
                if (words.count(Lowered(text)))
                    continue; // "TexCoord" + "7" is a keyword of its own
                EXPECT_EQ(ScanToText(entry.prefix + text), std::string(entry.tokens) + "ID:" + text + " END")
                    << text << " in state " << vocabulary.first;
            }
        }
    }
    // Longer keywords beat their prefixes; a dimension beats the number it starts with.
    EXPECT_EQ(ScanToText("Fog Exp2 Exp"), "FOG FOGMODE:3 FOGMODE:2 END");
    EXPECT_EQ(ScanToText("2D"), "TEXDIM:2 END");
    EXPECT_EQ(ScanToText("2 D"), "NUMBER:2 ID:D END");
    // An identifier cannot start with a digit, so nothing longer than 2D competes and x becomes a
    // token of its own.
    EXPECT_EQ(ScanToText("2Dx"), "TEXDIM:2 ID:x END");
    EXPECT_EQ(ScanToText("3D5"), "TEXDIM:3 NUMBER:5 END");
    EXPECT_EQ(ScanToText("Pass{"), "PASS '{' END");
    EXPECT_EQ(ScanToText("SetTexture Dot3RGBA Dot3"), "SETTEXTURE DOT3RGBA DOT3 END");
    // TexCoord1 is 5 + 1 = 6. It also ends the channel vocabulary, so Attr15 is then scanned with
    // the main one and is just an identifier.
    EXPECT_EQ(ScanToText("Bind TexCoord1 Attr15"), "BIND CHANNEL:6 ID:Attr15 END");
    // Two-word keywords take exactly one space; otherwise the first word stands alone.
    EXPECT_EQ(ScanToText("SetTexture Combine Previous Alpha"), "SETTEXTURE COMBINE COMBSRC:4 END");
    EXPECT_EQ(ScanToText("SetTexture Combine Previous  Alpha"), "SETTEXTURE COMBINE COMBSRC:0 ID:Alpha END");
    EXPECT_EQ(ScanToText("SetTexture Previous\tAlpha"), "SETTEXTURE COMBSRC:0 ID:Alpha END");
    EXPECT_EQ(ScanToText("SetTexture texture ALPHA"), "SETTEXTURE COMBSRC:5 END");
    // The 13 characters of "Primary Alpha" beat the shorter "Primary", and no identifier can span
    // the space, so only the s remains.
    EXPECT_EQ(ScanToText("SetTexture Primary Alphas"), "SETTEXTURE COMBSRC:7 ID:s END");
    // Directives against identifiers.
    EXPECT_EQ(ScanToText("#linex #warning_ #error7 # #x"), "ID:#linex ID:#warning_ ID:#error7 ID:# ID:#x END");
}

// Covers the text that forms a number, then the exact float it becomes. A minus belongs to the
// number only when a digit, or a point and a digit, follows at once; a plus stays separate. There
// is no exponent, and a second point starts a new number, so "1.5.25" is 1.5 and 0.25.
TEST(ShaderScanner, Numbers)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"-1.5", "NUMBER:-1.5 END"},
        {"- 1.5", "'-' NUMBER:1.5 END"},
        {".25 -.25", "NUMBER:0.25 NUMBER:-0.25 END"},
        {"3.", "NUMBER:3 END"},
        {"+2", "'+' NUMBER:2 END"},
        {"1e5", "NUMBER:1 ID:e5 END"},
        {"1.5.25", "NUMBER:1.5 NUMBER:0.25 END"},
        {"-", "'-' END"},
        {"-.", "'-' '.' END"},
        {"007", "NUMBER:7 END"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanToText(c.text), c.tokens) << c.text;

    // Bit patterns from the digit-by-digit sum in double precision, rounded to float
    // (worked in Python: struct.pack('<f', sum)).
    struct Value
    {
        const char* text;
        // Comparing bits shows an error in the last place that printed decimals could hide. For
        // instance 16777217 is 2^24 + 1, which a float cannot hold, so it must round to 2^24, or
        // 0x4b800000.
        uint32_t bits;
    } values[] = {
        {"123.456", 0x42f6e979}, {"0.3", 0x3e99999a}, {"-.5", 0xbf000000},
        {"16777217", 0x4b800000}, {"0.123456789", 0x3dfcd6ea},
    };
    for (const Value& v : values)
    {
        const float f = ParseShaderNumber(v.text, strlen(v.text));
        uint32_t bits;
        // Copying the bytes reads the representation without breaking the aliasing rules, as a
        // pointer cast would.
        memcpy(&bits, &f, 4);
        EXPECT_EQ(bits, v.bits) << v.text;
    }
    // A sum past the float range is an infinity, not undefined behaviour.
    const std::string huge(60, '9');
    // Sixty nines are about 1e60, which fits a double but exceeds the float maximum of about
    // 3.4e38, so the overflow comes when the sum is narrowed.
    EXPECT_EQ(ParseShaderNumber(huge.data(), huge.size()), INFINITY);
    EXPECT_EQ(ParseShaderNumber(("-" + huge).data(), huge.size() + 1), -INFINITY);
}

TEST(ShaderScanner, StringsBracketNamesAndSingleCharacters)
{
    int line = 0;
    // The string reports the line it ends on, since the break inside it is counted first. X has no
    // suffix because ScanToText prints one where the line differs from that of the token before.
    EXPECT_EQ(ScanToText("\"two\nlines\" X", nullptr, &line), "STRING:two\nlines@2 ID:X END");
    EXPECT_EQ(line, 2);
    // No escapes: the backslash belongs to the string and the quote still closes it.
    EXPECT_EQ(ScanToText("\"a\\\" b"), "STRING:a\\ ID:b END");
    EXPECT_EQ(ScanToText("\"\""), "STRING: END");
    // A quote that never closes is a character of its own.
    EXPECT_EQ(ScanToText("\"open"), "'\"' ID:open END");
    EXPECT_EQ(ScanToText("[_MainTex] [#a1_]"), "BRACKETNAME:_MainTex BRACKETNAME:#a1_ END");
    // A bracket name is one whole identifier with the brackets directly around it. With a space
    // inside, a leading digit or no closing bracket, the opening bracket becomes a single
    // character and the rest is scanned as usual.
    EXPECT_EQ(ScanToText("[ _Main ]"), "'[' ID:_Main ']' END");
    EXPECT_EQ(ScanToText("[_Main Tex]"), "'[' ID:_Main ID:Tex ']' END");
    EXPECT_EQ(ScanToText("[9x]"), "'[' NUMBER:9 ID:x ']' END");
    EXPECT_EQ(ScanToText("[_open"), "'[' ID:_open END");
    EXPECT_EQ(ScanToText("{}(),=*+-!"), "'{' '}' '(' ')' ',' '=' '*' '+' '-' '!' END");
}

// Line counting must agree for each style of line end, inside comments as well as outside. In the
// overlapping case below the comment depth runs 1, 2, 1, 2, 1, 0; if the closing slash could not
// open a level, the last close would be left over as '*' and '/'.
TEST(ShaderScanner, LineBreaksAndComments)
{
    int line = 0;
    // CR LF, LF CR, CR and LF are one line each.
    EXPECT_EQ(ScanToText("a\r\nb\n\rc\rd\ne", nullptr, &line), "ID:a ID:b@2 ID:c@3 ID:d@4 ID:e@5 END");
    EXPECT_EQ(ScanToText("a\r\n\r\nb\n\r\nc"), "ID:a ID:b@3 ID:c@5 END");
    EXPECT_EQ(ScanToText("a // b c\nd"), "ID:a ID:d@2 END");
    EXPECT_EQ(ScanToText("a // b\r\nd"), "ID:a ID:d@2 END");
    EXPECT_EQ(ScanToText("a/b"), "ID:a '/' ID:b END");
    // Nested block comments end at the matching close; the word after is an identifier.
    EXPECT_EQ(ScanToText("/* one /* two */ still */ word"), "ID:word END");
    EXPECT_EQ(ScanToText("/* a\nb\r\nc */ word"), "ID:word@3 END");
    // Extra stars before the closing slash must not hide the close, and a word may follow it
    // without a space.
    EXPECT_EQ(ScanToText("/**/x /***/y /* ** */z"), "ID:x ID:y ID:z END");
    // The slash that closes a level opens the next one.
    EXPECT_EQ(ScanToText("/* /* */* */ */ w"), "ID:w END");
    // Bytes from 0x80 up are fine inside comments and strings.
    EXPECT_EQ(ScanToText("/* \xC3\xA9 */ \"\xC3\xA9\" // \xFF\nx"), "STRING:\xC3\xA9 ID:x@2 END");
}

TEST(ShaderScanner, UnclosedBlockCommentReportsItsLineAndEndsTheInput)
{
    for (const char* text : {"Shader /* one\ntwo\n", "Shader /* a /* b */ \n\n", "Shader /*\n\n*", "Shader /*\n\n/"})
    {
        ShaderErrors errors;
        int line = 0;
        EXPECT_EQ(ScanToText(text, &errors, &line), "SHADER END@3") << text;
        EXPECT_EQ(ErrorsToText(errors), "3:E:Parse error: Block comment not closed (EOF in comment)") << text;
        EXPECT_EQ(line, 3);
    }
    // A NUL inside the comment ends it the same way.
    ShaderErrors errors;
    // The explicit length of 10 keeps the NUL and the text behind it; a plain C string would stop
    // at the NUL. The x must not be scanned.
    EXPECT_EQ(ScanToText(std::string("/* a\0 */ x", 10), &errors), "END");
    EXPECT_EQ(ErrorsToText(errors), "1:E:Parse error: Block comment not closed (EOF in comment)");
}

TEST(ShaderScanner, Directives)
{
    {
        ShaderErrors errors;
        // The number applies to the line after the directive. The line feed that ends it is
        // consumed uncounted, so b is on 40 and not 41.
        EXPECT_EQ(ScanToText("a\n#line 40\nb\nc", &errors), "ID:a ID:b@40 ID:c@41 END");
        EXPECT_TRUE(errors.IsEmpty());
        // Spaces and tabs among the digits are skipped; the character after the digits is
        // consumed; no digits give line 0.
        EXPECT_EQ(ScanToText("#line 1 2\t;x"), "ID:x@12 END");
        EXPECT_EQ(ScanToText("#line\nx"), "ID:x@0 END");
        EXPECT_EQ(ScanToText("#LINE 7\nx"), "ID:x@7 END");
        // A line number past the 32-bit range stays at its largest value.
        EXPECT_EQ(ScanToText("#line 99999999999999999999\nx"), "ID:x@" + std::to_string(INT_MAX) + " END");
    }
    {
        ShaderErrors errors;
        // The line feed that ends a message is consumed without counting it.
        EXPECT_EQ(ScanToText("a\n#warning  look out \nb #error bad thing\r\nc", &errors), "ID:a ID:b@2 ID:c@3 END");
        EXPECT_EQ(ErrorsToText(errors), "2:E:bad thing\n2:W:look out ");
        EXPECT_TRUE(errors.HasErrors());
    }
    // A directive fails when it has no text, when it has only blanks, or when its text reaches the
    // end of the input without a line end. The scan then stops, so b is not seen, and even an
    // unfinished #warning is reported as an error.
    struct Failure
    {
        const char* text;
        const char* error;
    } failures[] = {
        {"a\n#error\nb", "2:E:Parse error: #error not terminated"},
        {"a\n#warning \t\r\nb", "2:E:Parse error: #warning not terminated"},
        {"a\n#warning text at the end", "2:E:Parse error: #warning not terminated"},
        {"a\n#error", "2:E:Parse error: #error not terminated"},
    };
    for (const Failure& failure : failures)
    {
        ShaderErrors errors;
        EXPECT_EQ(ScanToText(failure.text, &errors), "ID:a END@2") << failure.text;
        EXPECT_EQ(ErrorsToText(errors), failure.error) << failure.text;
    }
}

TEST(ShaderScanner, HighBytesAndNulOutsideStringsAreCharactersThatEndTheInput)
{
    // A signed byte: 0x80 is -128, 0xFF is -1; the parser reads both as the end.
    EXPECT_EQ(ScanToText("a \x80"), "ID:a char -128");
    EXPECT_EQ(ScanToText("\xFF"), "char -1");
    // The identifier ends before the first high byte: 0xC3 is 195, and 195 - 256 = -61. The output
    // stops there without an END.
    EXPECT_EQ(ScanToText("Sha\xC3\xA9"), "ID:Sha char -61");
    // The length of 3 carries the NUL into the scanner, which reports it as END although y
    // follows.
    EXPECT_EQ(ScanToText(std::string("x\0y", 3)), "ID:x END");
}

// The letters add up in any order and case: A is 1, B is 2, and R with G is 12, so RGB gives 14. A
// 0 adds nothing. The longest match still decides, so RGBX is an identifier and 0.5 a number.
// After the mask, ZWrite is a keyword again.
TEST(ShaderScanner, ColorMaskBits)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"ColorMask RGB ZWrite", "COLORMASK COLORMASKBITS:14 ZWRITE END"},
        {"ColorMask 0", "COLORMASK COLORMASKBITS:0 END"},
        {"ColorMask RGBA", "COLORMASK COLORMASKBITS:15 END"},
        {"ColorMask GR", "COLORMASK COLORMASKBITS:12 END"},
        {"ColorMask a", "COLORMASK COLORMASKBITS:1 END"},
        {"ColorMask rgb0", "COLORMASK COLORMASKBITS:14 END"},
        {"ColorMask RGBX", "COLORMASK ID:RGBX END"},
        {"ColorMask 0.5", "COLORMASK NUMBER:0.5 END"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanToText(c.text), c.tokens) << c.text;
}

TEST(ShaderScanner, ColorMaterialSkipsEverythingElseUncounted)
{
    int line = 0;
    EXPECT_EQ(ScanToText("ColorMaterial\n\nAmbientAndDiffuse Lighting", nullptr, &line),
              "COLORMATERIAL COLORMATMODE:2 LIGHTING END");
    EXPECT_EQ(line, 1);
    // Skipped text forms no identifiers, so Emission matches inside the longer word. The x is then
    // scanned with the initial vocabulary.
    EXPECT_EQ(ScanToText("ColorMaterial Lighting [x] Emissionx"), "COLORMATERIAL COLORMATMODE:1 ID:x END");
    // With neither keyword present, the closing brace is skipped too and the scan runs to the end.
    EXPECT_EQ(ScanToText("ColorMaterial Off }"), "COLORMATERIAL END");
}

TEST(ShaderScanner, FatalBufferErrorEndsTheProcess)
{
    // The statement runs in a child process, so the exit does not stop the other tests. Begin has
    // to end the process before it reads the claimed SIZE_MAX bytes from an empty text. The
    // backslashes make the parentheses literal in the pattern matched against the error output.
    EXPECT_EXIT(
        {
            ShaderScanner scanner;
            scanner.Begin("", SIZE_MAX);
        },
        testing::ExitedWithCode(2), "bad buffer in yy_scan_bytes\\(\\)");
}

TEST(ShaderErrors, OrderedByLineThenMessageWithoutDuplicates)
{
    ShaderErrors errors;
    errors.Add("b", 2, false);
    errors.Add("a", 2, true);
    // The last argument makes the message survive Clear, as the check after it shows.
    errors.Add("z", 1, true, true);
    // The severity is not part of the comparison, so this warning does not replace the error
    // stored first and b is still printed with E.
    errors.Add("b", 2, true); // same line and message: nothing new
    EXPECT_EQ(ErrorsToText(errors), "1:W:z\n2:W:a\n2:E:b");
    EXPECT_TRUE(errors.HasErrors());
    errors.Clear();
    EXPECT_EQ(ErrorsToText(errors), "1:W:z");
    // What is left after Clear is a warning, and a warning alone does not count as an error.
    EXPECT_FALSE(errors.HasErrors());
}
