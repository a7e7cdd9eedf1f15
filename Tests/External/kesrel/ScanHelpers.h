/*
 * Renders scanner output and error sets as plain text for tests to compare. ScanToText installs
 * the caller's error set as the active one, pulls tokens until one of zero or below arrives, and
 * uninstalls the set before returning; ErrorsToText can then turn that same set into lines.
 */
#pragma once
#include "External/kesrel/Library/ShaderErrors.h"
#include "External/kesrel/Library/ShaderScanner.h"

#include <cstdio>
#include <string>

// The tokens of a text as one line: "SHADER STRING:name '{' TEXDIM:2 NUMBER:1.5 END", with
// "@n" after a token whose line differs from the previous one's.
inline std::string ScanToText(const std::string& text, ShaderErrors* errors = nullptr, int* lastLine = nullptr,
                              Kesrel::ScanState* lastState = nullptr)
{
    using namespace Kesrel;
    SetActiveShaderErrors(errors);
    ShaderScanner scanner;
    scanner.Begin(text.data(), text.size());
    std::string out;
    int line = 1;
    // The limit keeps a scanner that does not reach its end from hanging the test; text cut off
    // after 10000 tokens lacks the closing token.
    for (int guard = 0; guard < 10000; ++guard)
    {
        TokenValue value;
        const int token = scanner.Next(value);
        if (!out.empty())
            out += ' ';
        switch (token)
        {
        case kTokenID:
        case kTokenString:
        case kTokenBracketName:
            out += GetTokenName(token) + ":" + value.text;
            break;
        case kTokenNumber:
        {
            char buffer[32];
            snprintf(buffer, sizeof(buffer), "%g", value.number);
            out += std::string("NUMBER:") + buffer;
            break;
        }
        case kTokenTexDim:
        case kTokenCullMode:
        case kTokenBlendFactor:
        case kTokenCmpFunc:
        case kTokenTexGenMode:
        case kTokenColorMaskBits:
        case kTokenChannel:
        case kTokenFogMode:
        case kTokenCombSrc:
        case kTokenColorMatMode:
            out += GetTokenName(token) + ":" + std::to_string(value.integer);
            break;
        default:
            out += GetTokenName(token);
            break;
        }
        if (scanner.GetLine() != line)
        {
            line = scanner.GetLine();
            out += "@" + std::to_string(line);
        }
        if (token <= 0)
            break;
    }
    if (lastLine)
        *lastLine = scanner.GetLine();
    if (lastState)
        *lastState = scanner.GetState();
    scanner.End();
    // The active set outlives this call, so it is cleared here to leave no pointer to the caller's
    // object.
    SetActiveShaderErrors(nullptr);
    return out;
}

// Every entry as "line:W|E:message", in the set's order.
inline std::string ErrorsToText(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderErrors::Entry& entry : errors.GetEntries())
    {
        if (!out.empty())
            out += '\n';
        out += std::to_string(entry.line) + (entry.warning ? ":W:" : ":E:") + entry.message;
    }
    return out;
}
