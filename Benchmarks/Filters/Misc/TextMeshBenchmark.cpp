// Rebuilding a TextMesh of 100 characters beside TextQuadGenerator alone laying out the same
// text into reused buffers: the floor is the layout every text mesh needs; the component adds
// copying the vertices into its mesh and storing the indices. Goal: at most 1.5 times it.
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
const int kCharacters = 100;

void RegisterOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterLinkedClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
}

// Every code below 128 a 10 x 12 glyph advancing 10 pixels.
Font* MakeFont()
{
    Font* font = static_cast<Font*>(Object::CreateByClassID(ClassID(Font)));
    font->Reset();
    font->SetGridFont(false);
    for (int c = 0; c < 128; ++c)
    {
        CharacterInfo info;
        info.index = UInt32(c);
        info.width = 10;
        info.vert = Rectf(0, 0, 10, -12);
        info.uv = Rectf(0, 0, 0.1f, 0.1f);
        font->GetCharacterRects().push_back(info);
    }
    font->Awake(kDidLoadFromDisk);
    return font;
}

std::string Text(int variant)
{
    std::string text;
    for (int i = 0; i < kCharacters; ++i)
        text += char('A' + (i + variant) % 26);
    return text;
}

void BM_TextMeshRebuild(benchmark::State& state)
{
    RegisterOnce();
    Font* font = MakeFont();
    GameObject* gameObject = CreateGameObject("Text", "Transform", "MeshRenderer", "TextMesh", nullptr);
    TextMesh* text = gameObject->QueryComponent<TextMesh>();
    text->SetFont(PPtr<Font>(font));
    const std::string texts[2] = {Text(0), Text(1)};
    int flip = 0;

    TextQuadGenerator generator;
    generator.SetFont(font);
    generator.offsetZ = 0;
    generator.alignment = 0;
    generator.anchor = 0;
    generator.lineSpacing = 1;
    generator.characterSize = 0.1f;
    generator.tabSize = 4;
    generator.pixelCorrect = false;
    generator.fontSize = 0;
    generator.fontStyle = 0;
    std::vector<TextVertex> vertices(kCharacters * 4);
    std::vector<uint16_t> indices(kCharacters * 6);
    RunSideBySide(
        state, double(kCharacters),
        [&] {
            // A changed text each time, so that the setter rebuilds.
            flip ^= 1;
            text->SetText(texts[flip]);
            benchmark::ClobberMemory();
        },
        {{"generator", [&] {
              flip ^= 1;
              generator.SetText(texts[flip]);
              int vertexCount = 0, indexCount = 0;
              AABB bounds;
              generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
              benchmark::DoNotOptimize(vertices.data());
              benchmark::DoNotOptimize(bounds);
              benchmark::ClobberMemory();
          }}});
    DestroyObjectImmediateChecked(gameObject);
    DestroySingleObject(font);
}
BENCHMARK(BM_TextMeshRebuild)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace
