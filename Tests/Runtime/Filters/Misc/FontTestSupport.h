#pragma once
#include "Runtime/BaseClasses/ObjectTestUtility.h"

#include "Runtime/Filters/Misc/Font.h"

// A static font of hand-made glyphs: every printable ASCII character but the space is a
// quad of (0, 0, w, -h) with advance w, at the UV rectangle of its code; the space advances
// spaceAdvance and has no quad.
inline void FillTestGlyphs(Font& font, float w, float h, float spaceAdvance, float lineSpacing)
{
    font.SetGridFont(false);
    font.SetLineSpacing(lineSpacing);
    std::vector<CharacterInfo>& rects = font.GetCharacterRects();
    rects.clear();
    for (int c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = UInt32(c);
        info.uv = Rectf(float(c) / 128, 0.5f, 1.0f / 128, 0.25f);
        info.vert = c == 32 ? Rectf() : Rectf(0, 0, w, -h);
        info.width = c == 32 ? spaceAdvance : w;
        rects.push_back(info);
    }
    font.Awake(0);
}
