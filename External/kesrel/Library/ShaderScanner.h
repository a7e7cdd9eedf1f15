#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kesrel
{
// Token kinds. A character the language has no rule for comes back as itself, as a signed
// byte: 0 and negative kinds (bytes 0x80 to 0xFF) end the input for the parser.
enum Token : int
{
    kTokenEnd = 0,
    // Keywords.
    kTokenShader = 258,
    kTokenSubShader,
    kTokenCategory,
    kTokenProperties,
    kTokenFallback,
    kTokenDependency,
    kTokenTags,
    kTokenLOD,
    kTokenName,
    kTokenPass,
    kTokenGrabPass,
    kTokenUsePass,
    kTokenFloat,
    kTokenRange,
    kTokenVector,
    kTokenColor,
    kTokenOn,
    kTokenOff,
    kTokenLighting,
    kTokenSeparateSpecular,
    kTokenZWrite,
    kTokenAlphaToMask,
    kTokenCull,
    kTokenOffset,
    kTokenBlend,
    kTokenMaterial,
    kTokenAmbient,
    kTokenDiffuse,
    kTokenSpecular,
    kTokenEmission,
    kTokenShininess,
    kTokenMatrix,
    kTokenBindChannels,
    kTokenZTest,
    kTokenAlphaTest,
    kTokenColorMask,
    kTokenColorMaterial,
    kTokenFog,
    kTokenSetTexture,
    kTokenBind,
    kTokenProgram,
    kTokenSubProgram,
    kTokenKeywords,
    kTokenConstBuffer,
    kTokenBindCB,
    kTokenConstantColor,
    kTokenCombine,
    kTokenOne,
    kTokenQuad,
    kTokenDouble,
    kTokenLerp,
    kTokenDot3,
    kTokenDot3RGBA,
    kTokenLightmapMode,
    kTokenTexGen,
    kTokenMode,
    kTokenDensity,
    // Keywords that carry an integer value.
    kTokenTexDim,
    kTokenCullMode,
    kTokenBlendFactor,
    kTokenCmpFunc,
    kTokenTexGenMode,
    kTokenColorMaskBits,
    kTokenChannel,
    kTokenFogMode,
    kTokenCombSrc,
    kTokenColorMatMode,
    // Values.
    kTokenID,
    kTokenString,
    kTokenBracketName,
    kTokenNumber,
    kTokenLast
};

// The vocabularies that certain keywords switch to.
enum ScanState
{
    kStateInitial,
    kStateCompare,
    kStateColorMask,
    kStateTexture,
    kStateFog,
    kStateColorMaterial,
    kStateTexGen,
    kStateChannel,
    kStateCount
};

// The semantic value of the last token.
struct TokenValue
{
    int integer = 0;       // keywords that carry a value; the character of a single-character token
    float number = 0.0f;   // NUMBER
    std::string text;      // ID, STRING, BRACKETNAME
};

// Splits shader text into tokens by longest match among the rules of the current
// vocabulary; on equal lengths the keyword wins over the identifier and number rules.
// One scanner is active at a time: its line is what ShaderParseError reports.
class ShaderScanner
{
public:
    ShaderScanner() = default;
    ~ShaderScanner();
    ShaderScanner(const ShaderScanner&) = delete;
    ShaderScanner& operator=(const ShaderScanner&) = delete;

    // Copies the text (any bytes) and starts at line 1 in the initial vocabulary.
    void Begin(const char* text, size_t length);
    // The next token's kind, its value left in `value`. kTokenEnd at the end of the text and
    // after a comment or directive error.
    int Next(TokenValue& value);
    // Frees the copy.
    void End();

    int GetLine() const { return m_Line; }
    ScanState GetState() const { return m_State; }

private:
    int ReadChar();
    void AdvanceLine(int count = 1);
    bool SkipBlockComment();
    void ScanLineDirective();
    bool ScanMessageDirective(bool warning);
    size_t MatchKeyword(ScanState state, size_t& keyword) const;
    size_t MatchNumber(size_t at) const;
    size_t MatchIdentifier(size_t at) const;
    size_t MatchBracketName(size_t at) const;
    size_t MatchColorMask(size_t at) const;

    char* m_Buffer = nullptr;
    size_t m_Length = 0;
    size_t m_Position = 0;
    int m_Line = 1;
    ScanState m_State = kStateInitial;
    bool m_Finished = false;
};

// The line of the scanner that runs now; 0 when none does.
int GetScannerLine();

// The value of a NUMBER's text: decimal digits with an optional sign and fraction, added up
// in double precision and stored as a float.
float ParseShaderNumber(const char* text, size_t length);

// Name of a token kind for messages and dumps ("SHADER", "ID", "'{'").
std::string GetTokenName(int token);
}
