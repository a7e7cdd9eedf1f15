// A repaint of 100 labels of 20 characters through the native style (CalcSize, then Draw:
// the look, the snapped rect, the background, the cached text mesh and its placement)
// beside the floor, a plain loop drawing the same prepared text meshes and background quads
// with the same draw calls; goal at most 2 times. Drawn by Mesa's OpenGL ES in a headless
// context: the recording GL table keeps every call, which allocates, so the GL here is a
// real one. The counters "allocations" and "floor_allocations" are the heap allocations of
// one repaint of each, all of the process's: Mesa's software driver takes one block per
// draw call (200 a repaint, the floor's too); the style's goal is none beyond the floor's.
#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "GUI/GUIDrawingSupport.h"
#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const int kLabels = 100;
const int kLength = 20;

Font* g_Font = nullptr;
Font* LookUpFont(const char*)
{
    return g_Font;
}

struct Bench
{
    MesaContext* context = nullptr;
    NativeGUIStyle style;
    Texture2D* background = nullptr;
    std::vector<std::vector<UTF16>> labels;
    // The floor's prepared pieces: each label's rect, its text rect and its text mesh.
    std::vector<Rectf> rects, textRects;
    std::vector<TextMeshGenerator2*> meshes;
};

Bench& GetBench()
{
    static Bench* bench = [] {
        Bench* b = new Bench;
        b->context = new MesaContext(320, 480);
        if (!b->context->IsReady())
        {
            fprintf(stderr, "no OpenGL ES 1 context: %s\n", b->context->Error().c_str());
            exit(1);
        }
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        InitGraphicsCaps(GetGraphicsCaps());
        SetGfxDevice(new GfxDevice());
        InitShaderGlobals();
        SetBuiltinShaderLookup([](const char* name) { return LookUpShaderIn(TOLVU_BUILTIN_SHADERS_DIR, name); });

        g_Font = MakeGlyphFont();
        SetBuiltinFontLookup(&LookUpFont);
        SetDefaultGUIFont(nullptr);

        b->background = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        b->background->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
        b->background->UpdateImageData();
        NativeGUIStyle& style = b->style;
        style.normal.background = b->background->GetInstanceID();
        style.normal.textColor = ColorRGBA(1, 1, 1, 1);
        style.border = {3, 3, 3, 3};
        style.padding = {4, 4, 3, 3};
        style.alignment = 3;
        SetGUIClipRect(Rectf(0, 0, 320, 480));

        for (int i = 0; i < kLabels; ++i)
        {
            std::string text = "Label " + std::to_string(1000000 + i) + " of the list";
            b->labels.emplace_back(text.begin(), text.begin() + kLength);
            const GUIText16 label{b->labels.back().data(), kLength};
            const Vector2f size = style.CalcSize(label, nullptr);
            const Rectf rect(float(10 + (i % 2) * 150), float(4 * (i / 2) + 10), size.x, size.y);
            b->rects.push_back(rect);
            b->textRects.push_back(Rectf(rect.x + 4, rect.y + 3, rect.width - 8, rect.height - 6));
            b->meshes.push_back(style.GetGenerator(rect, label, nullptr));
        }
        return b;
    }();
    return *bench;
}

void StyleRepaint(Bench& b)
{
    for (int i = 0; i < kLabels; ++i)
    {
        const GUIText16 label{b.labels[size_t(i)].data(), kLength};
        const Vector2f size = b.style.CalcSize(label, nullptr);
        b.style.Draw(Rectf(b.rects[size_t(i)].x, b.rects[size_t(i)].y, size.x, size.y), label, nullptr, false,
                     false, false, false);
    }
    GetGLESFunctions().finish();
}

void PlainRepaint(Bench& b)
{
    const ColorRGBA white(1, 1, 1, 1);
    for (int i = 0; i < kLabels; ++i)
    {
        DrawClippedGUITexture(b.rects[size_t(i)], b.background, 3, 3, 3, 3, white);
        DrawGUIText(b.textRects[size_t(i)], *b.meshes[size_t(i)], g_Font, white);
    }
    GetGLESFunctions().finish();
}

void BM_StyledLabelsRepaint(benchmark::State& state)
{
    Bench& b = GetBench();
    // Warm: the materials, the clip texture and the meshes' buffers exist before timing.
    StyleRepaint(b);
    PlainRepaint(b);
    long styleAllocations = 0, plainAllocations = 0, runs = 0;
    RunSideBySide(
        state, double(kLabels),
        [&] {
            const long before = AllocationCount();
            StyleRepaint(b);
            styleAllocations += AllocationCount() - before;
            ++runs;
        },
        {{"floor", [&] {
              const long before = AllocationCount();
              PlainRepaint(b);
              plainAllocations += AllocationCount() - before;
          }}});
    state.counters["allocations"] = runs > 0 ? double(styleAllocations) / double(runs) : 0.0;
    state.counters["floor_allocations"] = runs > 0 ? double(plainAllocations) / double(runs) : 0.0;
}
BENCHMARK(BM_StyledLabelsRepaint)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace
