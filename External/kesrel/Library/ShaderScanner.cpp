/*
 * Turns shader text into tokens, one per call to Next, where the meaning of a word depends on what
 * came before it. Begin comes first: it copies the text, resets the line and state, and makes this
 * scanner the one whose line GetScannerLine reports. Next skips blanks and comments, then takes
 * the longest match among the current state's keywords and the value patterns. A matched keyword
 * may switch the state, so the following word is looked up in another vocabulary. The vocabularies
 * are built once and shared by all scanners. An unclosed block comment or an unterminated message
 * directive is reported and ends the scan.
 */
#include "External/kesrel/Library/ShaderScanner.h"
#include "External/kesrel/Library/ShaderErrors.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Kesrel
{
namespace
{
// States index the vocabulary table, so a negative number can't be taken for one of them.
const int kStay = -1;

struct Keyword
{
    // Matched without regard to case. It may hold a space, as "Previous Alpha" does, and then the
    // text needs exactly that one space.
    const char* text;
    // Either a token kind or a plain character such as '}'.
    int token;
    // Handed out as TokenValue's integer. It tells apart keywords that share a token: "Front" and
    // "Back" both give kTokenCullMode, with 1 and 2.
    int value;
    int nextState; // kStay keeps the vocabulary
};

// Main vocabulary entries that the texgen and channel vocabularies leave out.
enum MainExclusion
{
    // The values are bits, so AddMain can be given several at once.
    kInEvery = 0,
    kNotAfterTexGen = 1,   // also not after Bind
    kNotAfterBind = 2
};

struct MainKeyword
{
    Keyword keyword;
    int exclusion;
};

// Order matters only between entries of equal length that match the same text. Entries may be
// prefixes of others, such as "Color" and "ColorMask", since the longest match wins.
const MainKeyword kMainVocabulary[] = {
    {{"Shader", kTokenShader, 0, kStay}, kInEvery},
    {{"SubShader", kTokenSubShader, 0, kStay}, kInEvery},
    {{"Category", kTokenCategory, 0, kStay}, kInEvery},
    {{"Properties", kTokenProperties, 0, kStay}, kInEvery},
    {{"Fallback", kTokenFallback, 0, kStay}, kInEvery},
    {{"Dependency", kTokenDependency, 0, kStay}, kInEvery},
    {{"Tags", kTokenTags, 0, kStay}, kInEvery},
    {{"LOD", kTokenLOD, 0, kStay}, kInEvery},
    {{"Name", kTokenName, 0, kStay}, kInEvery},
    {{"Pass", kTokenPass, 0, kStay}, kInEvery},
    {{"GrabPass", kTokenGrabPass, 0, kStay}, kInEvery},
    {{"UsePass", kTokenUsePass, 0, kStay}, kInEvery},
    {{"Float", kTokenFloat, 0, kStay}, kInEvery},
    {{"Range", kTokenRange, 0, kStay}, kInEvery},
    {{"Vector", kTokenVector, 0, kStay}, kInEvery},
    {{"Color", kTokenColor, 0, kStay}, kNotAfterBind},
    {{"2D", kTokenTexDim, 2, kStateTexture}, kNotAfterTexGen},
    {{"3D", kTokenTexDim, 3, kStateTexture}, kNotAfterTexGen},
    {{"Cube", kTokenTexDim, 4, kStateTexture}, kNotAfterTexGen},
    {{"Rect", kTokenTexDim, 2, kStateTexture}, kNotAfterTexGen},
    {{"Any", kTokenTexDim, 5, kStateTexture}, kNotAfterTexGen},
    {{"On", kTokenOn, 0, kStay}, kInEvery},
    {{"True", kTokenOn, 0, kStay}, kInEvery},
    {{"Off", kTokenOff, 0, kStay}, kInEvery},
    {{"False", kTokenOff, 0, kStay}, kInEvery},
    {{"Lighting", kTokenLighting, 0, kStay}, kInEvery},
    {{"SeparateSpecular", kTokenSeparateSpecular, 0, kStay}, kInEvery},
    {{"ZWrite", kTokenZWrite, 0, kStay}, kInEvery},
    {{"AlphaToMask", kTokenAlphaToMask, 0, kStay}, kInEvery},
    {{"Cull", kTokenCull, 0, kStay}, kInEvery},
    {{"Offset", kTokenOffset, 0, kStay}, kInEvery},
    {{"Blend", kTokenBlend, 0, kStay}, kInEvery},
    {{"Material", kTokenMaterial, 0, kStay}, kInEvery},
    {{"Ambient", kTokenAmbient, 0, kStay}, kInEvery},
    {{"Diffuse", kTokenDiffuse, 0, kStay}, kInEvery},
    {{"Specular", kTokenSpecular, 0, kStay}, kInEvery},
    {{"Emission", kTokenEmission, 0, kStay}, kInEvery},
    {{"Shininess", kTokenShininess, 0, kStay}, kInEvery},
    {{"Matrix", kTokenMatrix, 0, kStay}, kInEvery},
    {{"BindChannels", kTokenBindChannels, 0, kStay}, kInEvery},
    {{"ZTest", kTokenZTest, 0, kStateCompare}, kInEvery},
    {{"AlphaTest", kTokenAlphaTest, 0, kStateCompare}, kInEvery},
    {{"ColorMask", kTokenColorMask, 0, kStateColorMask}, kInEvery},
    {{"ColorMaterial", kTokenColorMaterial, 0, kStateColorMaterial}, kInEvery},
    {{"Fog", kTokenFog, 0, kStateFog}, kInEvery},
    {{"SetTexture", kTokenSetTexture, 0, kStateTexture}, kNotAfterTexGen},
    {{"Bind", kTokenBind, 0, kStateChannel}, kInEvery},
    {{"Front", kTokenCullMode, 1, kStay}, kInEvery},
    {{"Back", kTokenCullMode, 2, kStay}, kInEvery},
    {{"Zero", kTokenBlendFactor, 0, kStay}, kInEvery},
    {{"One", kTokenBlendFactor, 1, kStay}, kInEvery},
    {{"DstColor", kTokenBlendFactor, 2, kStay}, kInEvery},
    {{"SrcColor", kTokenBlendFactor, 3, kStay}, kInEvery},
    {{"OneMinusDstColor", kTokenBlendFactor, 4, kStay}, kInEvery},
    {{"SrcAlpha", kTokenBlendFactor, 5, kStay}, kInEvery},
    {{"OneMinusSrcColor", kTokenBlendFactor, 6, kStay}, kInEvery},
    {{"DstAlpha", kTokenBlendFactor, 7, kStay}, kInEvery},
    {{"OneMinusDstAlpha", kTokenBlendFactor, 8, kStay}, kInEvery},
    {{"SrcAlphaSaturate", kTokenBlendFactor, 9, kStay}, kInEvery},
    {{"OneMinusSrcAlpha", kTokenBlendFactor, 10, kStay}, kInEvery},
    {{"ConstantColor", kTokenBlendFactor, 11, kStay}, kInEvery},
    {{"OneMinusConstantColor", kTokenBlendFactor, 12, kStay}, kInEvery},
    {{"ConstantAlpha", kTokenBlendFactor, 13, kStay}, kInEvery},
    {{"OneMinusConstantAlpha", kTokenBlendFactor, 14, kStay}, kInEvery},
    {{"Program", kTokenProgram, 0, kStay}, kInEvery},
    {{"SubProgram", kTokenSubProgram, 0, kStay}, kInEvery},
    {{"Keywords", kTokenKeywords, 0, kStay}, kInEvery},
    {{"ConstBuffer", kTokenConstBuffer, 0, kStay}, kInEvery},
    {{"BindCB", kTokenBindCB, 0, kStay}, kInEvery},
};

// Every word here leads back to the initial state, so the vocabulary serves a single comparison.
// "True" gives the same value as "LEqual", and "False" and "Off" both give kTokenOff.
const Keyword kCompareVocabulary[] = {
    {"Never", kTokenCmpFunc, 1, kStateInitial},
    {"Less", kTokenCmpFunc, 2, kStateInitial},
    {"Equal", kTokenCmpFunc, 3, kStateInitial},
    {"LEqual", kTokenCmpFunc, 4, kStateInitial},
    {"Greater", kTokenCmpFunc, 5, kStateInitial},
    {"NotEqual", kTokenCmpFunc, 6, kStateInitial},
    {"GEqual", kTokenCmpFunc, 7, kStateInitial},
    {"Always", kTokenCmpFunc, 8, kStateInitial},
    {"True", kTokenCmpFunc, 4, kStateInitial},
    {"False", kTokenOff, 0, kStateInitial},
    {"Off", kTokenOff, 0, kStateInitial},
};

// Stays in force until the first '}', which is listed as a keyword only so that it can restore the
// initial state. "One" is a token of its own here, not the blend factor of the main vocabulary.
// The sources with "Alpha" have the plain source's value plus 4: "Texture" is 1, "Texture Alpha"
// is 5.
const Keyword kTextureVocabulary[] = {
    {"Bind", kTokenBind, 0, kStay},
    {"SetTexture", kTokenSetTexture, 0, kStay},
    {"ConstantColor", kTokenConstantColor, 0, kStay},
    {"Combine", kTokenCombine, 0, kStay},
    {"Previous", kTokenCombSrc, 0, kStay},
    {"Texture", kTokenCombSrc, 1, kStay},
    {"Constant", kTokenCombSrc, 2, kStay},
    {"Primary", kTokenCombSrc, 3, kStay},
    {"Previous Alpha", kTokenCombSrc, 4, kStay},
    {"Texture Alpha", kTokenCombSrc, 5, kStay},
    {"Constant Alpha", kTokenCombSrc, 6, kStay},
    {"Primary Alpha", kTokenCombSrc, 7, kStay},
    {"One", kTokenOne, 0, kStay},
    {"Quad", kTokenQuad, 0, kStay},
    {"Double", kTokenDouble, 0, kStay},
    {"Lerp", kTokenLerp, 0, kStay},
    {"Dot3", kTokenDot3, 0, kStay},
    {"Dot3RGBA", kTokenDot3RGBA, 0, kStay},
    {"LightmapMode", kTokenLightmapMode, 0, kStay},
    {"Matrix", kTokenMatrix, 0, kStay},
    {"TexGen", kTokenTexGen, 0, kStateTexGen},
    {"2D", kTokenTexDim, 2, kStay},
    {"3D", kTokenTexDim, 3, kStay},
    {"Cube", kTokenTexDim, 4, kStay},
    {"Rect", kTokenTexDim, 2, kStay},
    {"Any", kTokenTexDim, 5, kStay},
    {"}", '}', '}', kStateInitial},
};

// As in the texture vocabulary, '}' restores the initial state. "Off" is a fog mode with value 0
// here, not kTokenOff.
const Keyword kFogVocabulary[] = {
    {"Color", kTokenColor, 0, kStay},
    {"Mode", kTokenMode, 0, kStay},
    {"Density", kTokenDensity, 0, kStay},
    {"Range", kTokenRange, 0, kStay},
    {"Off", kTokenFogMode, 0, kStay},
    {"Linear", kTokenFogMode, 1, kStay},
    {"Exp", kTokenFogMode, 2, kStay},
    {"Exp2", kTokenFogMode, 3, kStay},
    {"Global", kTokenFogMode, -1, kStay},
    {"}", '}', '}', kStateInitial},
};

// Every entry must name a real next state: Next stores it in this state without testing for kStay.
const Keyword kColorMaterialVocabulary[] = {
    {"Emission", kTokenColorMatMode, 1, kStateInitial},
    {"AmbientAndDiffuse", kTokenColorMatMode, 2, kStateInitial},
};

// Added on top of most of the main vocabulary. Each mode returns to the texture state, because
// TexGen is reached from there and the closing '}' is still to come.
const Keyword kTexGenVocabulary[] = {
    {"SphereMap", kTokenTexGenMode, 1, kStateTexture},
    {"ObjectLinear", kTokenTexGenMode, 2, kStateTexture},
    {"EyeLinear", kTokenTexGenMode, 3, kStateTexture},
    {"CubeReflect", kTokenTexGenMode, 4, kStateTexture},
    {"CubeNormal", kTokenTexGenMode, 5, kStateTexture},
};

// Also added on top of the main vocabulary, whose "Color" is left out: it would be added first and
// win the tie, giving kTokenColor instead of the channel. "TexCoord" (4) and "TexCoord0" (5) are
// different channels, while "Color" and "Color0" are the same one.
const Keyword kChannelVocabulary[] = {
    {"Vertex", kTokenChannel, 1, kStateInitial},
    {"Color", kTokenChannel, 2, kStateInitial},
    {"Color0", kTokenChannel, 2, kStateInitial},
    {"Normal", kTokenChannel, 3, kStateInitial},
    {"TexCoord", kTokenChannel, 4, kStateInitial},
    {"TexCoord0", kTokenChannel, 5, kStateInitial},
    {"TexCoord1", kTokenChannel, 6, kStateInitial},
    {"TexCoord2", kTokenChannel, 7, kStateInitial},
    {"TexCoord3", kTokenChannel, 8, kStateInitial},
    {"TexCoord4", kTokenChannel, 9, kStateInitial},
    {"TexCoord5", kTokenChannel, 10, kStateInitial},
    {"TexCoord6", kTokenChannel, 11, kStateInitial},
    {"TexCoord7", kTokenChannel, 12, kStateInitial},
    {"Attr0", kTokenChannel, 13, kStateInitial},
    {"Attr1", kTokenChannel, 14, kStateInitial},
    {"Attr2", kTokenChannel, 15, kStateInitial},
    {"Attr3", kTokenChannel, 16, kStateInitial},
    {"Attr4", kTokenChannel, 17, kStateInitial},
    {"Attr5", kTokenChannel, 18, kStateInitial},
    {"Attr6", kTokenChannel, 19, kStateInitial},
    {"Attr7", kTokenChannel, 20, kStateInitial},
    {"Attr8", kTokenChannel, 21, kStateInitial},
    {"Attr9", kTokenChannel, 22, kStateInitial},
    {"Attr10", kTokenChannel, 23, kStateInitial},
    {"Attr11", kTokenChannel, 24, kStateInitial},
    {"Attr12", kTokenChannel, 25, kStateInitial},
    {"Attr13", kTokenChannel, 26, kStateInitial},
    {"Attr14", kTokenChannel, 27, kStateInitial},
    {"Attr15", kTokenChannel, 28, kStateInitial},
};

// Folds ASCII letters only and ignores the locale, so bytes from 128 up compare exactly.
inline unsigned char Lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
inline bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
inline bool IsIdentifierStart(unsigned char c)
{
    // Because '#' counts as a letter, directive words also match as identifiers, and Next has to
    // settle which of the two wins.
    return IsLetter(c) || c == '_' || c == '#';
}
inline bool IsIdentifierPart(unsigned char c)
{
    return IsIdentifierStart(c) || IsDigit(c);
}

struct CompiledKeyword
{
    Keyword keyword;
    // Kept so that matching need not measure the text again.
    size_t length;
};

// Each vocabulary's keywords in priority order, bucketed by their lower-cased first byte.
struct Vocabularies
{
    // MatchKeyword hands out positions within a bucket, which hold because nothing is added after
    // construction.
    std::vector<CompiledKeyword> buckets[kStateCount][256];

    void Add(ScanState state, const Keyword& keyword)
    {
        CompiledKeyword compiled = {keyword, strlen(keyword.text)};
        buckets[state][Lower(static_cast<unsigned char>(keyword.text[0]))].push_back(compiled);
    }
    template <size_t N>
    void AddAll(ScanState state, const Keyword (&keywords)[N])
    {
        for (const Keyword& keyword : keywords)
            Add(state, keyword);
    }
    // Adds the main entries that share no bit with the excluded set; 0 excludes nothing.
    void AddMain(ScanState state, int excluded)
    {
        for (const MainKeyword& entry : kMainVocabulary)
            if ((entry.exclusion & excluded) == 0)
                Add(state, entry.keyword);
    }

    // Where two calls fill the same state, the earlier one wins ties. The colour mask state gets
    // no keywords, so its buckets stay empty and only the value patterns and single characters
    // apply there.
    Vocabularies()
    {
        AddMain(kStateInitial, 0);
        AddAll(kStateCompare, kCompareVocabulary);
        AddAll(kStateTexture, kTextureVocabulary);
        AddAll(kStateFog, kFogVocabulary);
        AddAll(kStateColorMaterial, kColorMaterialVocabulary);
        AddMain(kStateTexGen, kNotAfterTexGen);
        AddAll(kStateTexGen, kTexGenVocabulary);
        AddMain(kStateChannel, kNotAfterTexGen | kNotAfterBind);
        AddAll(kStateChannel, kChannelVocabulary);
    }
};

// Built on the first call and constant afterwards, so references into it stay valid for as long as
// scanning goes on.
const Vocabularies& GetVocabularies()
{
    static const Vocabularies vocabularies;
    return vocabularies;
}

// The scanner that called Begin last, not owned. Its own End clears it, so the pointer doesn't
// outlive the scanner.
const ShaderScanner* s_ActiveScanner = nullptr;

// Ends the process with exit code 2. Begin relies on it not returning and goes on without checking
// the buffer again.
[[noreturn]] void ScannerFatalError(const char* message)
{
    fprintf(stderr, "%s\n", message);
    exit(2);
}

// The length is tested first, so a keyword cut short by the end of the text doesn't match and
// nothing past the end is read.
inline bool MatchesAt(const char* at, size_t available, const char* keyword, size_t length)
{
    if (available < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(static_cast<unsigned char>(at[i])) != Lower(static_cast<unsigned char>(keyword[i])))
            return false;
    return true;
}
}

ShaderScanner::~ShaderScanner()
{
    End();
}

// Can be called again for a new text; the earlier buffer is released first. The text is copied, so
// the caller's memory need not last beyond this call.
void ShaderScanner::Begin(const char* text, size_t length)
{
    End();
    // Keeps length + 2 from wrapping: a length of SIZE_MAX - 1 would ask malloc for 0 bytes.
    if (length > SIZE_MAX - 2)
        ScannerFatalError("bad buffer in yy_scan_bytes()");
    m_Buffer = static_cast<char*>(malloc(length + 2));
    if (!m_Buffer)
        ScannerFatalError("out of dynamic memory in yy_scan_bytes()");
    // An empty text may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length)
        memcpy(m_Buffer, text, length);
    // The two zero bytes lie beyond m_Length, so they are not scanned as characters.
    m_Buffer[length] = 0;
    m_Buffer[length + 1] = 0;
    m_Length = length;
    m_Position = 0;
    m_Line = 1;
    m_State = kStateInitial;
    m_Finished = false;
    s_ActiveScanner = this;
}

// Harmless when repeated, since freeing null does nothing. With length and position both 0, Next
// then gives kTokenEnd.
void ShaderScanner::End()
{
    free(m_Buffer);
    m_Buffer = nullptr;
    m_Length = 0;
    m_Position = 0;
    // If another scanner has begun since, it stays the active one.
    if (s_ActiveScanner == this)
        s_ActiveScanner = nullptr;
}

// Gives 0 when no scanner is active. The line is that of the scan position, so after a string
// spanning lines it is the line where the string closes.
int GetScannerLine()
{
    return s_ActiveScanner ? s_ActiveScanner->GetLine() : 0;
}

// Reading past the end gives -1 and stays there.
int ShaderScanner::ReadChar()
{
    // Bytes come back as 0 to 255, so byte 0xFF can't be confused with the end. Line breaks are
    // not counted here; that is up to the caller.
    if (m_Position >= m_Length)
        return -1;
    return static_cast<unsigned char>(m_Buffer[m_Position++]);
}

void ShaderScanner::AdvanceLine(int count)
{
    // Wraps instead of overflowing on absurd "#line" values.
    m_Line = static_cast<int>(static_cast<unsigned>(m_Line) + static_cast<unsigned>(count));
}

// Returns the length of the longest keyword at the position, or 0, and then leaves the index
// untouched. The index is valid only for the bucket of this state and first byte. Only a longer
// candidate replaces the best, so the earlier entry wins a tie. Word ends are not checked:
// "Passes" matches "Pass" with 4, and it is the longer identifier that wins in Next.
size_t ShaderScanner::MatchKeyword(ScanState state, size_t& keyword) const
{
    const char* at = m_Buffer + m_Position;
    const size_t available = m_Length - m_Position;
    const std::vector<CompiledKeyword>& bucket = GetVocabularies().buckets[state][Lower(static_cast<unsigned char>(*at))];
    size_t best = 0;
    for (size_t i = 0; i < bucket.size(); ++i)
    {
        const CompiledKeyword& candidate = bucket[i];
        if (candidate.length > best && MatchesAt(at, available, candidate.keyword.text, candidate.length))
        {
            best = candidate.length;
            keyword = i;
        }
    }
    return best;
}

// Accepts digits with an optional point and fraction, or a point followed by digits, each with an
// optional minus. "5." gives 2, "-.5" gives 3 and a lone "-" gives 0. In "1.2.3" it stops after
// "1.2", leaving ".3" as the next number.
size_t ShaderScanner::MatchNumber(size_t at) const
{
    size_t i = at;
    if (i < m_Length && m_Buffer[i] == '-')
        ++i;
    size_t digits = i;
    while (i < m_Length && IsDigit(m_Buffer[i]))
        ++i;
    if (i > digits)
    {
        if (i < m_Length && m_Buffer[i] == '.')
        {
            ++i;
            while (i < m_Length && IsDigit(m_Buffer[i]))
                ++i;
        }
        return i - at;
    }
    // No digits before the point: at least one after it.
    if (i < m_Length && m_Buffer[i] == '.')
    {
        size_t fraction = ++i;
        while (i < m_Length && IsDigit(m_Buffer[i]))
            ++i;
        if (i > fraction)
            return i - at;
    }
    return 0;
}

size_t ShaderScanner::MatchIdentifier(size_t at) const
{
    // The bounds test lets MatchBracketName pass a position just past the end.
    if (at >= m_Length || !IsIdentifierStart(m_Buffer[at]))
        return 0;
    size_t i = at + 1;
    while (i < m_Length && IsIdentifierPart(m_Buffer[i]))
        ++i;
    return i - at;
}

// The caller has already seen the '['. The length includes both brackets: "[_Cull]" has a name of
// 5 and gives 7. Blanks inside are not accepted, so "[ _Cull ]" gives 0 and the '[' becomes a
// token by itself.
size_t ShaderScanner::MatchBracketName(size_t at) const
{
    size_t name = MatchIdentifier(at + 1);
    if (name == 0 || at + 1 + name >= m_Length || m_Buffer[at + 1 + name] != ']')
        return 0;
    return name + 2;
}

// Measures a run of mask letters and zeros in any order, repeats included.
size_t ShaderScanner::MatchColorMask(size_t at) const
{
    size_t i = at;
    while (i < m_Length)
    {
        unsigned char c = Lower(m_Buffer[i]);
        if (c != 'r' && c != 'g' && c != 'b' && c != 'a' && c != '0')
            break;
        ++i;
    }
    return i - at;
}

bool ShaderScanner::SkipBlockComment()
{
    int depth = 1;
    int c = ReadChar();
    for (;;)
    {
        if (c == '*')
        {
            do
                c = ReadChar();
            while (c == '*');
            if (c == '/')
            {
                if (--depth == 0)
                    return true;
                // The slash that closed a level may open the next one.
                c = ReadChar();
                if (c == '*')
                {
                    ++depth;
                    c = ReadChar();
                    continue;
                }
            }
            if (c <= 0)
                break;
            c = ReadChar(); // the character after is dropped unexamined
            continue;
        }
        if (c == '/')
        {
            c = ReadChar();
            if (c == '*')
            {
                ++depth;
                c = ReadChar();
                continue;
            }
            if (c <= 0)
                break;
            c = ReadChar();
            continue;
        }
        if (c == '\n')
        {
            AdvanceLine();
            c = ReadChar();
            continue;
        }
        if (c == '\r')
        {
            AdvanceLine();
            // Reading on consumes the LF of a CR LF pair, which therefore counts as one line,
            // while two CRs count as two.
            if (ReadChar() == '\r')
                AdvanceLine();
            c = ReadChar();
            continue;
        }
        if (c <= 0)
            break;
        c = ReadChar();
    }
    ShaderParseError("Block comment not closed (EOF in comment)");
    // Keeps later calls of Next at kTokenEnd until Begin starts a new scan.
    m_Finished = true;
    return false;
}

void ShaderScanner::ScanLineDirective()
{
    long long value = 0;
    int digits = 0;
    for (;;)
    {
        int c = ReadChar();
        if (c == ' ' || c == '\t')
            continue;
        if (c < '0' || c > '9')
            break;
        // Stops growing once the value reaches INT_MAX, so the 64-bit value can't overflow: at
        // most it becomes about ten times INT_MAX and is clamped below.
        if (value < INT_MAX)
            value = value * 10 + (c - '0');
        if (++digits == 255)
            break;
    }
    // Saturates rather than overflowing on a line number past the 32-bit range.
    m_Line = value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Takes the rest of the line, without leading blanks, as the message. It needs at least one
// character and a line break after it; otherwise an error is reported, the scan ends and the
// result is false.
bool ShaderScanner::ScanMessageDirective(bool warning)
{
    int c;
    do
        c = ReadChar();
    while (c == ' ' || c == '\t');
    std::string text;
    bool terminated = !(c == '\r' || c == '\n' || c <= 0);
    if (terminated)
    {
        text.push_back(static_cast<char>(c));
        for (;;)
        {
            c = ReadChar();
            if (c == '\r' || c == '\n')
                break;
            if (c <= 0)
            {
                terminated = false;
                break;
            }
            text.push_back(static_cast<char>(c));
        }
    }
    if (!terminated)
    {
        ShaderParseError(warning ? "#warning not terminated" : "#error not terminated");
        m_Finished = true;
        return false;
    }
    // With no active error set the message is dropped and scanning goes on. Even "#error" doesn't
    // stop the scan by itself.
    if (ShaderErrors* errors = GetActiveShaderErrors())
        errors->Add(text, m_Line, warning);
    return true;
}

// Sets only the member of value that belongs to the returned token; the others keep what they held
// before. A token is returned as soon as it is complete, while blanks, comments and directives
// loop on.
int ShaderScanner::Next(TokenValue& value)
{
    enum Rule
    {
        kRuleNone,
        kRuleKeyword,
        kRuleColorMask,
        kRuleBracketName,
        kRuleNumber,
        kRuleLine,
        kRuleWarning,
        kRuleError,
        kRuleIdentifier
    };

    while (!m_Finished && m_Position < m_Length)
    {
        const unsigned char c = static_cast<unsigned char>(m_Buffer[m_Position]);

        // Handled before all other rules, so blanks, quotes and comment marks mean nothing in this
        // state. Bytes are dropped until one of the two modes matches; if none does, the text runs
        // out and kTokenEnd follows.
        if (m_State == kStateColorMaterial)
        {
            size_t keyword = 0;
            if (size_t length = MatchKeyword(m_State, keyword))
            {
                const Keyword& matched = GetVocabularies().buckets[m_State][Lower(c)][keyword].keyword;
                m_Position += length;
                m_State = static_cast<ScanState>(matched.nextState);
                value.integer = matched.value;
                return matched.token;
            }
            ++m_Position; // anything else, line breaks too, is dropped uncounted
            continue;
        }

        // Rules that no keyword or value can start with.
        switch (c)
        {
        case ' ':
        case '\t':
            while (m_Position < m_Length && (m_Buffer[m_Position] == ' ' || m_Buffer[m_Position] == '\t'))
                ++m_Position;
            continue;
        case '\r':
        case '\n':
        {
            ++m_Position;
            // CR LF and LF CR are one line break each.
            const unsigned char other = c == '\r' ? '\n' : '\r';
            if (m_Position < m_Length && static_cast<unsigned char>(m_Buffer[m_Position]) == other)
                ++m_Position;
            AdvanceLine();
            continue;
        }
        case '/':
            if (m_Position + 1 < m_Length && m_Buffer[m_Position + 1] == '/')
            {
                m_Position += 2;
                // The line break itself is left for the next pass, which counts it.
                while (m_Position < m_Length && m_Buffer[m_Position] != '\n' && m_Buffer[m_Position] != '\r')
                    ++m_Position;
                continue;
            }
            if (m_Position + 1 < m_Length && m_Buffer[m_Position + 1] == '*')
            {
                m_Position += 2;
                if (!SkipBlockComment())
                    return kTokenEnd;
                continue;
            }
            break;
        // Strings have no escapes: the next quote closes them, whatever stands before it. They may
        // span lines, and their LFs are counted here because the scan jumps over them.
        case '"':
        {
            const char* start = m_Buffer + m_Position + 1;
            const char* close = static_cast<const char*>(memchr(start, '"', m_Length - m_Position - 1));
            if (!close)
                break; // a lone quote is a character
            value.text.assign(start, close - start);
            for (const char* p = start; p < close; ++p)
                if (*p == '\n')
                    AdvanceLine();
            m_Position = close - m_Buffer + 1;
            return kTokenString;
        }
        default:
            break;
        }

        // Longest match; on equal lengths the rule listed first.
        Rule rule = kRuleNone;
        size_t best = 0;
        size_t keyword = 0;
        if ((best = MatchKeyword(m_State, keyword)) != 0)
            rule = kRuleKeyword;
        // Only a strictly longer match takes over, so the order of the calls below sets the
        // priority. "Pass" ties at 4 and stays a keyword, and "2D" with 2 beats the number "2"
        // with 1.
        auto consider = [&](size_t length, Rule candidate) {
            if (length > best)
            {
                best = length;
                rule = candidate;
            }
        };
        // Must come before the number and identifier rules, since "0" ties with a number and "RGB"
        // with an identifier. "RGBX" is longer as an identifier and becomes one.
        if (m_State == kStateColorMask)
            consider(MatchColorMask(m_Position), kRuleColorMask);
        if (c == '[')
            consider(MatchBracketName(m_Position), kRuleBracketName);
        if (c == '-' || c == '.' || IsDigit(c))
            consider(MatchNumber(m_Position), kRuleNumber);
        // "#line" ties with the identifier of the same 5 characters and wins by coming first. In
        // "#line5" the identifier has 6, so no directive is seen.
        if (c == '#')
        {
            const char* at = m_Buffer + m_Position;
            const size_t available = m_Length - m_Position;
            if (MatchesAt(at, available, "#line", 5))
                consider(5, kRuleLine);
            else if (MatchesAt(at, available, "#warning", 8))
                consider(8, kRuleWarning);
            else if (MatchesAt(at, available, "#error", 6))
                consider(6, kRuleError);
        }
        if (IsIdentifierStart(c))
            consider(MatchIdentifier(m_Position), kRuleIdentifier);

        // Taken before the position moves, as the rules below read the matched text through it.
        const char* start = m_Buffer + m_Position;
        switch (rule)
        {
        case kRuleKeyword:
        {
            // Looked up before the state changes, because the index belongs to the bucket of the
            // old state.
            const Keyword& matched = GetVocabularies().buckets[m_State][Lower(c)][keyword].keyword;
            m_Position += best;
            if (matched.nextState != kStay)
                m_State = static_cast<ScanState>(matched.nextState);
            value.integer = matched.value;
            return matched.token;
        }
        case kRuleColorMask:
        {
            // "RGB" gives 8 + 4 + 2 = 14 and "0" gives 0. Repeated letters change nothing, as the
            // bits are ORed.
            int bits = 0;
            for (size_t i = 0; i < best; ++i)
            {
                switch (Lower(start[i]))
                {
                case 'r': bits |= 8; break;
                case 'g': bits |= 4; break;
                case 'b': bits |= 2; break;
                case 'a': bits |= 1; break;
                default: break;
                }
            }
            m_Position += best;
            m_State = kStateInitial;
            value.integer = bits;
            return kTokenColorMaskBits;
        }
        case kRuleBracketName:
            value.text.assign(start + 1, best - 2);
            m_Position += best;
            return kTokenBracketName;
        case kRuleNumber:
            value.number = ParseShaderNumber(start, best);
            m_Position += best;
            return kTokenNumber;
        case kRuleLine:
            // The position has to pass the directive word first, since the directive's reader
            // continues from there.
            m_Position += best;
            ScanLineDirective();
            continue;
        case kRuleWarning:
        case kRuleError:
            m_Position += best;
            if (!ScanMessageDirective(rule == kRuleWarning))
                return kTokenEnd;
            continue;
        case kRuleIdentifier:
            value.text.assign(start, best);
            m_Position += best;
            return kTokenID;
        case kRuleNone:
            break;
        }

        // Any other character stands for itself, as a signed byte.
        ++m_Position;
        // Bytes from 128 up become negative: 0xC3 gives -61. A '}' in the initial state comes out
        // here with the same token and value as the keyword form in the texture and fog
        // vocabularies.
        value.integer = static_cast<signed char>(c);
        return value.integer;
    }
    return kTokenEnd;
}

// Reads the digits itself, so the locale's decimal point plays no part. It stops at the first
// character that doesn't fit, and an empty text gives 0. A leading '+' is accepted although
// MatchNumber doesn't produce one. For "-2.5" the sum is 2 + 5 * 0.1 = 2.5, negated at the end.
float ParseShaderNumber(const char* text, size_t length)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    double sum = 0.0;
    for (; i < length && IsDigit(text[i]); ++i)
        sum = sum * 10.0 + (text[i] - '0');
    if (i < length && text[i] == '.')
    {
        // The factor is rounded again at each digit, so the last bits may differ from those of a
        // library conversion such as strtod.
        double factor = 0.1;
        for (++i; i < length && IsDigit(text[i]); ++i)
        {
            sum += (text[i] - '0') * factor;
            factor *= 0.1;
        }
    }
    if (negative)
        sum = -sum;
    // Values past the float range become infinities, as the hardware conversion gives them.
    if (std::fabs(sum) > FLT_MAX)
        return negative ? -INFINITY : INFINITY;
    return static_cast<float>(sum);
}

// Names a token for display: "END", the name of a token kind, or the character itself.
std::string GetTokenName(int token)
{
    static const char* const kNames[] = {
        "SHADER", "SUBSHADER", "CATEGORY", "PROPERTIES", "FALLBACK", "DEPENDENCY", "TAGS", "LOD", "NAME", "PASS",
        "GRABPASS", "USEPASS", "FLOAT", "RANGE", "VECTOR", "COLOR", "ON", "OFF", "LIGHTING", "SEPARATESPECULAR",
        "ZWRITE", "ALPHATOMASK", "CULL", "OFFSET", "BLEND", "MATERIAL", "AMBIENT", "DIFFUSE", "SPECULAR",
        "EMISSION", "SHININESS", "MATRIX", "BINDCHANNELS", "ZTEST", "ALPHATEST", "COLORMASK", "COLORMATERIAL",
        "FOG", "SETTEXTURE", "BIND", "PROGRAM", "SUBPROGRAM", "KEYWORDS", "CONSTBUFFER", "BINDCB",
        "CONSTANTCOLOR", "COMBINE", "ONE", "QUAD", "DOUBLE", "LERP", "DOT3", "DOT3RGBA", "LIGHTMAPMODE", "TEXGEN",
        "MODE", "DENSITY", "TEXDIM", "CULLMODE", "BLENDFACTOR", "CMPFUNC", "TEXGENMODE", "COLORMASKBITS",
        "CHANNEL", "FOGMODE", "COMBSRC", "COLORMATMODE", "ID", "STRING", "BRACKETNAME", "NUMBER"};
    // Checks only the number of names. Their order must follow the token enumeration by hand,
    // because the token's distance from kTokenShader is the index.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == kTokenLast - kTokenShader, "a name per token kind");
    if (token == kTokenEnd)
        return "END";
    if (token >= kTokenShader && token < kTokenLast)
        return kNames[token - kTokenShader];
    char buffer[16];
    // Printable characters are quoted, as in '}'. Blanks, control characters and negative bytes
    // are shown by number, so a space gives "char 32".
    if (token > ' ' && token < 127)
        snprintf(buffer, sizeof(buffer), "'%c'", token);
    else
        snprintf(buffer, sizeof(buffer), "char %d", token);
    return buffer;
}
}
