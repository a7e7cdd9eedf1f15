// Fuzz target for the stored form of Font, as a file or a download delivers it: the bytes
// are read into a font through its binary transfer with every engine class registered, the
// font awakes as loading awakes it, then every glyph query and both text generators run over
// a string with tabs, line feeds, spaces and characters inside and outside the font, and the
// font is written back.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes the stored
// forms of a few valid fonts (the default grid, a grid with per-character advances, a font
// of glyph rectangles with kerning pairs and wide characters, a dynamic font with names) into
// the folder it is given.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void RegisterClasses()
{
    RegisterAllClasses();
    Object::InitializeClasses();
}

Font* NewFont()
{
    Font* font = static_cast<Font*>(Object::CreateByClassID(ClassID(Font)));
    font->Reset();
    return font;
}

std::vector<UInt8> WriteStoredForm(Font& font)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    font.TransferBinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

volatile float gSink = 0;
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RegisterClasses();
    std::vector<Font*> fonts;
    fonts.push_back(NewFont());
    Font* kerned = NewFont();
    kerned->GetPerCharacterKerning().push_back({65, 0.5f});
    kerned->GetPerCharacterKerning().push_back({9, 4.0f});
    kerned->SetAsciiStartOffset(32);
    kerned->SetGridSize(8, 12);
    fonts.push_back(kerned);
    Font* rects = NewFont();
    rects->SetGridFont(false);
    rects->SetFontSize(16);
    rects->SetLineSpacing(19);
    for (int c : {32, 65, 66, 86, 97, -1, 0x263A})
    {
        CharacterInfo info;
        info.index = UInt32(c);
        info.uv = Rectf(0.125f, 0.5f, 0.0625f, 0.125f);
        info.vert = Rectf(1, -2, 9, -12);
        info.width = 10;
        rects->GetCharacterRects().push_back(info);
    }
    rects->GetKerningValuesForWriting()[{65, 86}] = -1.0f;
    fonts.push_back(rects);
    Font* dynamic = NewFont();
    dynamic->SetConvertCase(Font::kDynamicFont);
    dynamic->AssignFontNames({"Helvetica"});
    fonts.push_back(dynamic);

    int written = 0;
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        const std::vector<UInt8> bytes = WriteStoredForm(*fonts[i]);
        const std::string path = std::string(argv[1]) + "/font-" + std::to_string(i);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            std::fclose(f);
        }
        DestroySingleObject(fonts[i]);
    }
    return written == int(fonts.size()) ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterClasses();
    // Refusals are logged; the run does not need to see them.
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<UInt8> bytes(data, data + size);
    Font* font = NewFont();
    {
        MemoryCacher cache(bytes, true);
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(cache, 0, bytes.size());
        font->TransferBinaryRead(transfer);
        transfer.GetCachedReader().End();
    }
    font->Awake(0);

    const UTF16 text[] = {'A', 'V', ' ', 'a', '\t', 'b', '\n', 0x263A, 0x0161, 0xFFFF, 0, ' ', ' ', 'W', '\n'};
    const int length = int(sizeof(text) / sizeof(text[0]));
    float sum = 0;
    for (UTF16 c : text)
    {
        Rectf vert, uv;
        bool flipped;
        font->GetGlyphRects(c, 0, 0, vert, uv, flipped);
        sum += vert.width + uv.height + font->GetAdvance(c) + float(font->ContainsGlyph(c));
    }
    sum += font->GetTabAdvance() + font->LineHeightForSize(24) + font->GridPixelScale();

    TextQuadGenerator quads;
    quads.SetFont(font);
    quads.SetText(text, size_t(length));
    quads.lineSpacing = 1;
    quads.tabSize = 4;
    quads.anchor = 4;
    quads.alignment = 1;
    quads.pixelCorrect = true;
    std::vector<TextVertex> vertices(size_t(4 * length));
    std::vector<uint16_t> indices(size_t(6 * length));
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    quads.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    sum += bounds.GetMax().x;

    for (float wrap : {0.0f, 7.0f})
        if (TextMeshGenerator2* g = TextMeshGenerator2::Get(text, length, font, 5, wrap, 16, 0, 0))
        {
            const Rectf rect(3, 4, 100, 50);
            for (int i = -1; i <= length + 1; ++i)
                sum += g->GetCursorPosition(rect, i).x;
            sum += float(g->GetCursorIndexAtPosition(rect, Vector2f(20, 30)));
        }
    TextMeshGenerator2::Flush();
    gSink = gSink + sum;

    WriteStoredForm(*font);
    DestroySingleObject(font);
    return 0;
}

#endif
