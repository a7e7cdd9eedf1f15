#pragma once
#include "External/kesrel/Library/ParserTree.h"

#include <cstddef>
#include <memory>
#include <string>

class ShaderErrors;

namespace Kesrel
{
// Parses shader text into a tree; null when the text does not follow the grammar (the error set
// then holds "Parse error: syntax error" or "Parse error: memory exhausted" with its line). A
// tree comes back even when errors were added that do not stop the parse: the caller checks
// ShaderErrors::HasErrors. Sub-programs are kept for the renderer kind given.
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int rendererKind, ShaderErrors& errors);

// The name after "Shader" of the last parse; it stays set after the parse for the messages of
// the shader's building.
const std::string& GetCurrentShaderName();

// Entries the parser's stack may hold before the parse fails with "memory exhausted".
const size_t kParserStackLimit = 10000;
}
