// Laying out 1,000 glyphs (lines of 50 characters, words of 6) beside a plain loop that fills
// the same 1,000 quads (four positions, four texture coordinates and six indices each) from a
// precomputed table of glyph rectangles and advances: the floor is what any text writer must
// do; the generators add the font lookups, the line measures and the anchor
// (TextQuadGenerator, goal at most 2 times the loop) and word wrap with the cursor positions
// and the mesh (a TextMeshGenerator2 build, at most 3 times). Then a hit among 150 cached
// 20-character labels beside building one label: at most a tenth of it, allocating nothing.
#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GUI/TextMeshGenerator2.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const int kGlyphs = 1000;

Font* MakeFont()
{
    static Font* font = nullptr;
    if (font != nullptr)
        return font;
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    font = static_cast<Font*>(Object::CreateByClassID(ClassID(Font)));
    font->Reset();
    font->SetGridFont(false);
    font->SetLineSpacing(19);
    for (int c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = UInt32(c);
        info.uv = Rectf(float(c % 16) / 16, float(c / 16) / 8, 1.0f / 16, 1.0f / 8);
        info.vert = c == 32 ? Rectf() : Rectf(1, -2, 8 + float(c % 3), -11);
        info.width = 9 + float(c % 3);
        font->GetCharacterRects().push_back(info);
    }
    font->Awake(0);
    return font;
}

// 1,000 code units: words of 5 letters and a space, a line feed every 50.
std::vector<UTF16> Text(int count)
{
    std::vector<UTF16> text;
    for (int i = 0; i < count; ++i)
        text.push_back(i % 50 == 49 ? UTF16('\n') : i % 6 == 5 ? UTF16(' ') : UTF16('a' + i % 26));
    return text;
}

struct GlyphEntry
{
    Rectf vert, uv;
    float advance;
};

// The floor: every quad from a table indexed by the code unit, lines by a fixed height.
void PlainQuads(const std::vector<UTF16>& text, const GlyphEntry* table, TextVertex* vertices, uint16_t* indices)
{
    float x = 0, y = 0;
    int v = 0, n = 0;
    for (UTF16 c : text)
    {
        if (c == '\n')
        {
            x = 0;
            y -= 19;
            continue;
        }
        const GlyphEntry& g = table[c & 127];
        vertices[v + 0] = {{x + g.vert.x, y + g.vert.y, 0}, {g.uv.x, g.uv.y + g.uv.height}};
        vertices[v + 1] = {{x + g.vert.x + g.vert.width, y + g.vert.y, 0}, {g.uv.x + g.uv.width, g.uv.y + g.uv.height}};
        vertices[v + 2] = {{x + g.vert.x + g.vert.width, y + g.vert.y + g.vert.height, 0}, {g.uv.x + g.uv.width, g.uv.y}};
        vertices[v + 3] = {{x + g.vert.x, y + g.vert.y + g.vert.height, 0}, {g.uv.x, g.uv.y}};
        const uint16_t q[6] = {uint16_t(v + 1), uint16_t(v + 2), uint16_t(v), uint16_t(v + 2), uint16_t(v + 3),
                               uint16_t(v)};
        for (int k = 0; k < 6; ++k)
            indices[n + k] = q[k];
        v += 4;
        n += 6;
        x += g.advance;
    }
}

std::vector<GlyphEntry> Table(Font& font)
{
    std::vector<GlyphEntry> table(128);
    for (int c = 0; c < 128; ++c)
    {
        bool flipped;
        font.GetGlyphRects(UInt16(c), 0, 0, table[size_t(c)].vert, table[size_t(c)].uv, flipped);
        table[size_t(c)].advance = font.GetAdvance(UInt16(c));
    }
    return table;
}

void BM_TextQuadGenerator(benchmark::State& state)
{
    Font* font = MakeFont();
    const std::vector<UTF16> text = Text(kGlyphs);
    const std::vector<GlyphEntry> table = Table(*font);
    std::vector<TextVertex> vertices(4 * kGlyphs);
    std::vector<uint16_t> indices(6 * kGlyphs);
    TextQuadGenerator generator;
    generator.SetFont(font);
    generator.SetText(text.data(), text.size());
    generator.lineSpacing = 1;
    generator.anchor = 4;
    RunSideBySide(
        state, double(kGlyphs),
        [&] {
            int vertexCount, indexCount;
            AABB bounds;
            generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        },
        {{"plain", [&] {
              PlainQuads(text, table.data(), vertices.data(), indices.data());
              benchmark::DoNotOptimize(vertices.data());
              benchmark::ClobberMemory();
          }}});
}
BENCHMARK(BM_TextQuadGenerator)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TextMeshGenerator2Build(benchmark::State& state)
{
    Font* font = MakeFont();
    const std::vector<UTF16> text = Text(kGlyphs);
    const std::vector<GlyphEntry> table = Table(*font);
    std::vector<TextVertex> vertices(4 * kGlyphs);
    std::vector<uint16_t> indices(6 * kGlyphs);
    RunSideBySide(
        state, double(kGlyphs),
        [&] {
            TextMeshGenerator2* g =
                TextMeshGenerator2::Get(text.data(), int(text.size()), font, 0, 400, 0, 0, 0);
            benchmark::DoNotOptimize(g);
            TextMeshGenerator2::Flush();
        },
        {{"plain", [&] {
              PlainQuads(text, table.data(), vertices.data(), indices.data());
              benchmark::DoNotOptimize(vertices.data());
              benchmark::ClobberMemory();
          }}});
}
BENCHMARK(BM_TextMeshGenerator2Build)->Repetitions(5)->ReportAggregatesOnly(true);

// 150 labels of 20 characters cached; a run finds each of them once, beside building as
// many fresh labels (each a miss, released again). allocations counts the hits' allocations
// per hit.
void BM_TextMeshGenerator2CacheHit(benchmark::State& state)
{
    const int kLabels = 150;
    Font* font = MakeFont();
    TextMeshGenerator2::Flush();
    std::vector<std::vector<UTF16>> labels;
    for (int i = 0; i < kLabels; ++i)
    {
        std::string label = "Label number " + std::to_string(1000000 + i);
        labels.emplace_back(label.begin(), label.begin() + 20);
        TextMeshGenerator2::Get(labels.back().data(), 20, font, 4, 0, 0, 0, 0);
    }
    const std::vector<UTF16> fresh = Text(20);
    long allocations = 0, hits = 0;
    RunSideBySide(
        state, double(kLabels),
        [&] {
            const long before = AllocationCount();
            for (int i = 0; i < kLabels; ++i)
            {
                TextMeshGenerator2* g = TextMeshGenerator2::Get(labels[size_t(i)].data(), 20, font, 4, 0, 0, 0, 0);
                benchmark::DoNotOptimize(g);
            }
            allocations += AllocationCount() - before;
            hits += kLabels;
        },
        {{"build", [&] {
              for (int i = 0; i < kLabels; ++i)
              {
                  TextMeshGenerator2* g = TextMeshGenerator2::Get(fresh.data(), 20, font, 4, 0, 0, 0, 0);
                  benchmark::DoNotOptimize(g);
                  // The miss built at the back goes again, so the next one builds anew.
                  TextMeshGenerator2::Release(g);
              }
          }}});
    state.counters["allocations"] = hits > 0 ? double(allocations) / double(hits) : 0.0;
    TextMeshGenerator2::Flush();
}
BENCHMARK(BM_TextMeshGenerator2CacheHit)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace
