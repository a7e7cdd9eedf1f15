// A camera's GUI layer drawing 100 bordered GUITextures and 100 GUITexts of 20 characters
// (GUILayer::Render: the elements resolved, sorted by depth and drawn, each text laid out
// again) beside the floor, a plain loop writing the same quads and glyph quads into the
// dynamic buffer and drawing them with the same passes; the goal is at most 2 times
// ("x_floor"). Both draw through the device into the recording GL table, emptied before
// each frame (it keeps its records, so a warm frame allocates nothing of its own). The
// counter "allocations_per_frame" is the render's heap allocations on its own thread: a
// steady frame makes none.
#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "GUI/GUIDrawingSupport.h"
#include "RecordingGLES.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kElements = 100;
// Sets both where each label is cut and how large the floor's glyph arrays are, so the two always
// agree.
const int kLength = 20;
const float kWidth = 320, kHeight = 480;

Font* g_Font = nullptr;
// The name is ignored: any font asked for by name is g_Font, which stays null until GetBench has
// made it.
Font* LookUpFont(const char*)
{
    return g_Font;
}

ChannelBindingsView ViewOf(const VertexChannelBindings& bindings)
{
    return {bindings.GetSources(), bindings.GetTargetMask(), bindings.GetSourceMask(), bindings.IsValid()};
}

// The floor's prepared pieces: each texture's screen rect, borders and sheet; each text's
// glyph quads and placement.
struct PlainQuad
{
    Rectf rect;
    Texture2D* texture;
    // Shared by every fourth quad, since the boxes cycle through four textures.
    PropertySheet* sheet;
    ColorRGBA32 color;
};
struct PlainText
{
    // Trimmed to the counts the generator returned, so the floor copies and draws only glyphs that
    // were really written.
    std::vector<TextVertex> vertices;
    std::vector<uint16_t> indices;
    Matrix4x4f placed;
};

// Built once by GetBench and kept for the life of the process; LayerFrame uses the layer,
// PlainFrame the prepared quads and texts, and both the one GL table.
struct Bench
{
    RecordingGLES* gl = nullptr;
    GUILayer* layer = nullptr;
    Material* fontMaterial = nullptr;
    std::vector<PlainQuad> quads;
    std::vector<PlainText> texts;
};

// The static's initializer runs on the first call only, so warm-up, timing and repetitions all
// share one scene. Its order matters: classes are registered before any object is created by class
// ID, and the graphics device and shader lookup are in place before textures, materials and GUI
// components are made.
Bench& GetBench()
{
    static Bench* bench = [] {
        Bench* b = new Bench;
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        b->gl = new RecordingGLES();
        // The limits are set before InitGraphicsCaps, so that it finds them in the table if it
        // asks for them.
        b->gl->integers[GL_MAX_TEXTURE_UNITS] = 2;
        b->gl->integers[GL_MAX_TEXTURE_SIZE] = 2048;
        InitGraphicsCaps(GetGraphicsCaps());
        SetGfxDevice(new GfxDevice());
        InitShaderGlobals();
        SetBuiltinShaderLookup([](const char* name) { return LookUpShaderIn(TOLVU_BUILTIN_SHADERS_DIR, name); });
        RenderManager* manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = manager;
        manager->SetWindowRect(Rectf(0, 0, kWidth, kHeight));

        // The built-in font: fixed glyphs on a texture, drawn with the font shader.
        g_Font = MakeGlyphFont();
        Texture2D* glyphs = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        // The glyph font's uv cells are 1/16 by 1/8 of the sheet, so 128 x 64 gives each character
        // 8 x 8 texels. 'A' (65) is in column 1, row 4, with its cell starting at texel (8, 32).
        glyphs->InitTexture(128, 64, kTexFormatAlpha8, 0, 1);
        glyphs->UpdateImageData();
        g_Font->SetTexture(glyphs);
        b->fontMaterial = Material::CreateMaterial(*LookUpShaderIn(TOLVU_BUILTIN_SHADERS_DIR, "Font.shader"), 0);
        b->fontMaterial->GetProperties().SetTexture(FastPropertyName::Intern("_MainTex"), glyphs);
        g_Font->SetMaterial(b->fontMaterial);
        SetBuiltinFontLookup(&LookUpFont);

        GameObject* eye = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        Camera* camera = eye->QueryComponent<Camera>();
        std::string error;
        b->layer = static_cast<GUILayer*>(AddComponent(*eye, ClassID(GUILayer), nullptr, &error));
        manager->SetCurrentCamera(camera);
        // The floor's box rectangles and text placements are both worked out from this viewport,
        // which is why the window rect is set earlier.
        const Rectf viewport = camera->GetScreenViewportRect();

        // Four skin textures of 32 x 32 with 6-pixel borders, shared as a HUD's are.
        std::vector<Texture2D*> textures;
        for (int i = 0; i < 4; ++i)
        {
            Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
            t->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
            t->UpdateImageData();
            textures.push_back(t);
        }
        std::vector<PropertySheet*> sheets;
        Shader* textureShader = GetGUITextureMaterial()->GetShader();
        for (Texture2D* t : textures)
        {
            sheets.push_back(textureShader->MakeProperties());
            SetGUITextureScale(*sheets.back(), *t);
        }
        // The row is i / 2 in whole numbers, and rows are 9 apart while boxes are 24 high, so
        // neighbouring rows overlap. For i = 99, x is 165 and y is 451: the box ends at 315 and
        // 475, still inside 320 x 480.
        for (int i = 0; i < kElements; ++i)
        {
            // Rows of two 150 x 24 boxes, each with a text on it, at depths 0 ... 199.
            const float x = float(10 + (i % 2) * 155), y = float(10 + (i / 2) * 9);
            GameObject* boxObject = CreateGameObject("Box", "Transform", nullptr);
            // A box takes depth 2i and its text 2i + 1, so sorting by depth alternates textures
            // and texts. The floor's loop draws in the same alternation.
            boxObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, float(2 * i)));
            // With position and scale zero in x and y, the box's rectangle comes from the pixel
            // inset alone.
            boxObject->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 0));
            GUITexture* box = static_cast<GUITexture*>(AddComponent(*boxObject, ClassID(GUITexture), nullptr, &error));
            box->SetTexture(textures[size_t(i % 4)]);
            box->SetPixelInset(Rectf(x, y, 150, 24));
            box->SetBorders(6, 6, 6, 6);
            b->quads.push_back({box->CalculateScreenRect(viewport), textures[size_t(i % 4)], sheets[size_t(i % 4)],
                                ColorRGBA32(128, 128, 128, 128)});

            GameObject* textObject = CreateGameObject("Text", "Transform", nullptr);
            const Vector3f p((x + 4) / kWidth, (y + 18) / kHeight, float(2 * i + 1));
            textObject->QueryComponent<Transform>()->SetLocalPosition(p);
            GUIText* text = static_cast<GUIText*>(AddComponent(*textObject, ClassID(GUIText), nullptr, &error));
            std::string label = "Score " + std::to_string(1000000 + i) + " of the run";
            // "Score 1000000 of the run" has 24 characters and is cut to "Score 1000000 of the",
            // exactly 20. The seven-digit numbers keep every label the same length.
            text->SetText(label.substr(0, kLength));

            PlainText plain;
            TextQuadGenerator generator;
            text->SetupGenerator(generator, *g_Font);
            // Room for four vertices and six indices a character, 80 and 120 here. Generate gets
            // bare pointers and no capacity, so the arrays must be full size before the call and
            // are trimmed after it.
            plain.vertices.resize(4 * kLength);
            plain.indices.resize(6 * kLength);
            int vertexCount = 0, indexCount = 0;
            AABB bounds;
            generator.Generate(plain.vertices.data(), plain.indices.data(), vertexCount, indexCount, bounds);
            plain.vertices.resize(size_t(vertexCount));
            plain.indices.resize(size_t(indexCount));
            Matrix4x4f view, scale;
            // Turns the fractional position back into whole pixels. For the first text, 14 / 320
            // times a width of 320 gives 14, and adding a half before the floor absorbs a float
            // result slightly under it.
            view.SetTranslate(Vector3f(std::floor(viewport.width * p.x + 0.5f), std::floor(viewport.height * p.y + 0.5f), 0));
            scale.SetScale(Vector3f(1 / g_Font->GridPixelScale(), 1 / g_Font->GridPixelScale(), 1));
            // The scale applies to the vertices first and the translation after, so the offset
            // stays in screen pixels whatever the font's grid scale is.
            plain.placed = view * scale;
            b->texts.push_back(std::move(plain));
        }
        // Applied before the count below, which expects one box and one text for each of the 100
        // steps.
        GUILayer::ApplyPendingChanges();
        if (b->layer == nullptr || GUILayer::GetElements().size() != size_t(2 * kElements))
        {
            fprintf(stderr, "the GUI layer's elements were not made: %s\n", error.c_str());
            // Stops here because a layer with too few elements would be timed against a full floor
            // and give a meaningless ratio.
            exit(1);
        }
        return b;
    }();
    return *bench;
}

void LayerFrame(Bench& b)
{
    b.gl->Clear();
    b.layer->Render();
}

// The same quads and glyph quads, written and drawn with the same passes, under one pixel
// matrix: what drawing them takes at the least.
void PlainFrame(Bench& b)
{
    b.gl->Clear();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    LoadPixelMatrix(Rectf(0, 0, kWidth, kHeight), device, true, false);
    Shader* textureShader = GetGUITextureMaterial()->GetShader();
    const int fontPasses = b.fontMaterial->GetPassCount();
    for (int i = 0; i < kElements; ++i)
    {
        const PlainQuad& q = b.quads[size_t(i)];
        void* vertices = nullptr;
        void* indices = nullptr;
        // A bordered quad is a 4 x 4 grid of 16 vertices; its nine cells take two triangles each,
        // hence 54 indices.
        if (vbo.GetChunk(kGUITextureChannelMask, 16, 54, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        {
            int indexCount = 0;
            // The 32s and 6s repeat the texture size and borders given in GetBench; change them
            // together, or the floor draws different quads from the layer.
            const int vertexCount = BuildNineSliceQuad(q.rect, 32, 32, Rectf(0, 0, 1, 1), 6, 6, 6, 6, q.color, true,
                                                       static_cast<GUITextureVertex*>(vertices),
                                                       static_cast<uint16_t*>(indices), indexCount);
            vbo.ReleaseChunk(vertexCount, indexCount);
            if (const VertexChannelBindings* bindings = textureShader->SetPass(0, 0, q.sheet))
                vbo.DrawChunk(ViewOf(*bindings), indexCount / 3);
        }
        const PlainText& t = b.texts[size_t(i)];
        const int vertexCount = int(t.vertices.size()), indexCount = int(t.indices.size());
        if (vbo.GetChunk(9, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        {
            // A raw copy, so TextVertex must have the very layout that the channel mask passed to
            // GetChunk gives the chunk.
            std::memcpy(vertices, t.vertices.data(), t.vertices.size() * sizeof(TextVertex));
            std::memcpy(indices, t.indices.data(), t.indices.size() * sizeof(uint16_t));
            vbo.ReleaseChunk(vertexCount, indexCount);
            device.SetViewMatrix(t.placed.GetPtr());
            // The glyphs are written once and the same chunk is drawn again for each pass.
            for (int pass = 0; pass < fontPasses; ++pass)
                if (const VertexChannelBindings* bindings = b.fontMaterial->SetPass(pass))
                    vbo.DrawChunk(ViewOf(*bindings), indexCount / 3);
        }
        // The boxes' rectangles are already in pixels, so the text's placement must be undone
        // before the next box is drawn.
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    }
}

void BM_GUILayerOf100TexturesAnd100Texts(benchmark::State& state)
{
    Bench& b = GetBench();
    // Warm-up rounds, so that first-use work and buffer growth fall outside the counts and timings
    // below.
    for (int i = 0; i < 3; ++i)
    {
        LayerFrame(b);
        PlainFrame(b);
    }
    LayerFrame(b);
    // Read before PlainFrame runs, because that begins by emptying the table.
    const double layerCalls = double(b.gl->CallCount());
    PlainFrame(b);
    const double plainCalls = double(b.gl->CallCount());
    long allocations = 0, runs = 0;
    RunSideBySide(
        state, 2.0 * kElements,
        [&] {
            // The counter is a running total, so the difference covers this frame alone, and the
            // floor's allocations are left out.
            const long before = ThreadAllocationCount();
            LayerFrame(b);
            allocations += ThreadAllocationCount() - before;
            ++runs;
        },
        {{"floor", [&] { PlainFrame(b); }}});
    // Averaged over the layer runs counted here, not over the benchmark's iterations; one
    // allocation in every four runs would show as 0.25.
    state.counters["allocations_per_frame"] = runs > 0 ? double(allocations) / double(runs) : 0.0;
    state.counters["gl_calls_per_frame"] = layerCalls;
    state.counters["floor_gl_calls_per_frame"] = plainCalls;
}
BENCHMARK(BM_GUILayerOf100TexturesAnd100Texts)->Repetitions(3)->ReportAggregatesOnly(true);
} // namespace
