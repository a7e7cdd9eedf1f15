#pragma once
// What the GUI benchmarks that draw share: the built-in shaders read from a folder (the
// content folder's), and a font of fixed glyphs to stand for the built-in font.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Shaders/Shader.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

inline Shader* LookUpShaderIn(const char* folder, const char* name)
{
    static std::map<std::string, Shader*> shaders;
    Shader*& shader = shaders[name];
    if (shader == nullptr)
    {
        std::ifstream in(std::string(folder) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        shader->SetScript(text.str(), false);
    }
    return shader;
}

// Glyphs 7 wide and 9 high, spaces 4, lines 12 apart.
inline Font* MakeGlyphFont()
{
    Font* font = static_cast<Font*>(Object::CreateByClassID(ClassID(Font)));
    font->Reset();
    font->SetGridFont(false);
    font->SetLineSpacing(12);
    for (int c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = UInt32(c);
        info.uv = Rectf(float(c % 16) / 16, float(c / 16) / 8, 1.0f / 16, 1.0f / 8);
        info.vert = c == 32 ? Rectf() : Rectf(0, 0, 7, -9);
        info.width = c == 32 ? 4 : 7;
        font->GetCharacterRects().push_back(info);
    }
    font->Awake(0);
    return font;
}
