#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

class IntShader;

class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
public:
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);

    // What the lookup by name needs of a shader: its source is parsed on first use
    // (a parse may still be pending), and the parsed form is what users draw with.
    bool IsParsePending() const { return m_ParsePending; }
    // Parses the source now when a parse is pending.
    void ParsePendingSource();
    // Null until the source was parsed into a usable shader.
    IntShader* GetParsedShader() const { return m_ParsedShader; }

protected:
    // Takes the shader out of the script mapper's name table.
    ~Shader() override;

private:
    bool m_ParsePending = false;
    IntShader* m_ParsedShader = nullptr;
};
