// Image filter chains and full-screen blits, on the recording GL table.
#include "Common/LinkedClasses.h"
#include "Common/LogCapture.h"
#include "RecordingGLES.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What one filter was called with.
struct FilterCall
{
    int filter;
    Object* source;
    // Null means the screen: DoRender hands its final target, null included, to the last filter.
    Object* destination;
};
std::vector<FilterCall> g_FilterCalls;
// Eight slots, so Filter takes indices 0 to 7.
int g_Orders[8];
// The filter "objects" are never looked at: the address of the order slot names the filter.
Object* FilterObject(int i)
{
    return reinterpret_cast<Object*>(&g_Orders[i]);
}
int FilterIndex(Object* object)
{
    // Undoes FilterObject: subtracting the start of the array from the slot's address gives the
    // index back.
    return int(reinterpret_cast<int*>(object) - g_Orders);
}
void RecordFilter(Object* object, Object* source, Object* destination)
{
    g_FilterCalls.push_back({FilterIndex(object), source, destination});
}
int FilterOrder(Object* object)
{
    // Reads the slot at the time of the call, so the order is whatever the latest Filter call for
    // that index stored.
    return *reinterpret_cast<int*>(object);
}
// Two calls with the same index give equal members, so a test can remove a filter by building it
// again. Each call also overwrites the stored order.
ImageFilter Filter(int i, int order)
{
    g_Orders[i] = order;
    return ImageFilter{FilterObject(i), &RecordFilter, &FilterOrder};
}

// The texture coordinates of unit 0 and the positions of every immediate quad drawn.
struct QuadVertex
{
    float x, y, z, u, v;
};
std::vector<std::vector<QuadVertex>> g_Quads;
// The table that was installed before the watchers. Each watcher notes what it needs and then
// forwards here, so the recorded call list stays complete.
const GLESFunctions* g_Recording = nullptr;
const void* g_Positions = nullptr;
const void* g_TexCoords0 = nullptr;
int g_ActiveClientUnit = 0;

void GL_APIENTRY WatchVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    g_Positions = pointer;
    g_Recording->vertexPointer(size, type, stride, pointer);
}
void GL_APIENTRY WatchClientActiveTexture(GLenum unit)
{
    // The unit constants are consecutive, so the difference is the unit's index from 0.
    g_ActiveClientUnit = int(unit - GL_TEXTURE0);
    g_Recording->clientActiveTexture(unit);
}
void GL_APIENTRY WatchTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    // A multi-tap blit sets other coordinates for further units; without this test the last unit's
    // pointer would replace that of unit 0.
    if (g_ActiveClientUnit == 0)
        g_TexCoords0 = pointer;
    g_Recording->texCoordPointer(size, type, stride, pointer);
}
// Client arrays are read when the draw happens, so the vertices are copied here and not when the
// pointers are set. The indices are not examined: quads are taken to lie one after another from
// the start of the arrays. A count of 12 gives 8 vertices, read as 0 to 3 and 4 to 7.
void GL_APIENTRY WatchDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    // Quads go as two triangles a quad: four vertices each.
    const int vertices = count / 6 * 4;
    for (int q = 0; q < vertices / 4; ++q)
    {
        std::vector<QuadVertex> quad;
        for (int i = 0; i < 4; ++i)
        {
            const int n = q * 4 + i;
            // The step of 92 bytes is fixed here and the stride passed to the pointer calls is
            // ignored, so it must change together with the layout of the immediate vertices. The
            // pointer must be real memory, not an offset into a buffer object.
            const float* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(g_Positions) + n * 92);
            const float* t = reinterpret_cast<const float*>(static_cast<const uint8_t*>(g_TexCoords0) + n * 92);
            quad.push_back({p[0], p[1], p[2], t[0], t[1]});
        }
        g_Quads.push_back(quad);
    }
    g_Recording->drawElements(mode, count, type, indices);
}

// A file that can't be opened gives an empty string and no error here, so a wrong directory first
// shows when the shader is used.
std::string ReadShaderText(const char* fileName)
{
    std::ifstream in(std::string(TOLVU_BUILTIN_SHADERS_DIR) + "/" + fileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Kept outside the fixture because the lookup lambda in SetUp captures nothing.
Shader* g_BlitShader = nullptr;

// Three passes in one subshader let the quad count tell the cases apart: three for all passes, one
// for a single pass, and index 3 is the first that is out of range.
const char* const kThreePassShader = R"(Shader "Test/ThreePasses" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader {
    Pass { SetTexture [_MainTex] { combine texture } }
    Pass { SetTexture [_MainTex] { combine texture } }
    Pass { SetTexture [_MainTex] { combine texture } }
}
})";

// Puts the watching functions between the code under test and the recording table, then builds the
// device, render buffer pool and viewports on top. Tests read g_FilterCalls for the order and
// targets of filters, g_Quads for the geometry drawn and gl for everything else sent to GL.
// Objects from MakeTarget and MakeMaterial are destroyed in TearDown.
class ImageFiltersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        // These answers have to be in place before InitGraphicsCaps asks for them. Two units are
        // enough for the two taps of the multi-tap test.
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        gl.integers[GL_MAX_RENDERBUFFER_SIZE_OES] = 1024;
        // Must be taken before the watching table is installed; afterwards this would be the
        // watchers themselves, and each would forward to itself without end.
        g_Recording = &GetGLESFunctions();
        // Starting from a copy means that the functions not replaced below go straight to the
        // recording ones.
        m_Watching = *g_Recording;
        m_Watching.vertexPointer = &WatchVertexPointer;
        m_Watching.texCoordPointer = &WatchTexCoordPointer;
        m_Watching.clientActiveTexture = &WatchClientActiveTexture;
        m_Watching.drawElements = &WatchDrawElements;
        InstallGLESFunctions(&m_Watching);
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        InitShaderGlobals();
        InitializeRenderBufferManager();
        // The temporaries taken by Prepare are expected to have this size, 320 by 480.
        SetCurrentCameraViewportFunction([](float& width, float& height) {
            width = 320;
            height = 480;
            return true;
        });
        SetScreenViewportFunction([](int out[4]) {
            out[0] = 0;
            out[1] = 0;
            out[2] = 320;
            out[3] = 480;
        });
        g_BlitShader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        g_BlitShader->SetScript(ReadShaderText("Internal-BlitCopy.shader"), false);
        SetBuiltinShaderLookup([](const char* name) {
            return std::string(name) == "Internal-BlitCopy.shader" ? g_BlitShader : nullptr;
        });
        // The two lists are globals and would otherwise carry over from the test before; clearing
        // gl drops the calls made by the setup itself.
        g_FilterCalls.clear();
        g_Quads.clear();
        gl.Clear();
    }
    void TearDown() override
    {
        // No target may still be active when the loop below destroys them.
        RenderTexture::SetActive(nullptr);
        for (int id : made)
            DestroySingleObject(FindLoadedObjectByInstanceID(id));
        CleanupRenderBufferManager();
        SetBuiltinShaderLookup(nullptr);
        SetCurrentCameraViewportFunction(nullptr);
        SetScreenViewportFunction(nullptr);
        SetGfxDevice(nullptr);
        // m_Watching dies with the fixture, so the recording table goes back in. The device is
        // destroyed after this, while gl still exists.
        InstallGLESFunctions(g_Recording);
    }

    RenderTexture* MakeTarget(int width, int height)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
        // Noted at once, so that TearDown destroys the texture even when a failed ASSERT ends the
        // test early.
        made.push_back(texture->GetInstanceID());
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return texture;
    }
    Material* MakeMaterial(const char* text)
    {
        Material* material = Material::CreateMaterialFromString(text, 0);
        made.push_back(material->GetInstanceID());
        return material;
    }

    // Declared first and so destroyed last: the device, which goes before it, can still make GL
    // calls.
    RecordingGLES gl;
    GLESFunctions m_Watching;
    std::unique_ptr<GfxDevice> device;
    std::vector<int> made;
};

// The filter added second has the highest order and must run last, so the calls come as 0, 2, 1.
// Filters 0 and 2 share an order, which shows that the sorting is stable.
TEST_F(ImageFiltersTest, FiltersRunByOrderAndEqualOrdersKeepTheirAddingOrder)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(0, 0));
    filters.AddImageFilter(Filter(1, 5));
    filters.AddImageFilter(Filter(2, 0));
    filters.Prepare(false);
    filters.DoRender(nullptr, false);
    ASSERT_EQ(g_FilterCalls.size(), 3u);
    EXPECT_EQ(g_FilterCalls[0].filter, 0);
    EXPECT_EQ(g_FilterCalls[1].filter, 2);
    EXPECT_EQ(g_FilterCalls[2].filter, 1);

    // Removal matches all three members: another order function leaves the entry.
    filters.RemoveImageFilter(ImageFilter{FilterObject(1), &RecordFilter, nullptr});
    EXPECT_EQ(filters.GetFilters().size(), 3u);
    filters.RemoveImageFilter(Filter(1, 5));
    ASSERT_EQ(filters.GetFilters().size(), 2u);
    EXPECT_EQ(filters.GetFilters()[0].object, FilterObject(0));
    EXPECT_EQ(filters.GetFilters()[1].object, FilterObject(2));
}

TEST_F(ImageFiltersTest, OneFilterWritesStraightIntoTheFinalTarget)
{
    RenderTexture* final = MakeTarget(64, 64);
    ImageFilters filters;
    filters.AddImageFilter(Filter(0, 0));
    filters.Prepare(false);
    // Read between Prepare and DoRender, because DoRender gives the target back and forgets it.
    RenderTexture* first = filters.GetFirstTarget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 320);
    EXPECT_EQ(first->GetHeight(), 480);
    EXPECT_EQ(first->GetDepthFormat(), 2);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1u);
    filters.DoRender(final, false);
    ASSERT_EQ(g_FilterCalls.size(), 1u);
    EXPECT_EQ(g_FilterCalls[0].source, first);
    EXPECT_EQ(g_FilterCalls[0].destination, final);
    // Every temporary is back in the pool and the first target is forgotten.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    EXPECT_EQ(filters.GetFirstTarget(), nullptr);
}

// The chain swaps between two textures. With two filters it goes first, between, screen; with
// three it goes first, between, first, screen. However long the chain, a filter never reads the
// texture it writes.
TEST_F(ImageFiltersTest, TwoFiltersUseOneExtraTemporaryAndThreeReuseTheFirstTarget)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(0, 0));
    filters.AddImageFilter(Filter(1, 1));
    filters.Prepare(false);
    RenderTexture* first = filters.GetFirstTarget();
    filters.DoRender(nullptr, false);
    ASSERT_EQ(g_FilterCalls.size(), 2u);
    Object* between = g_FilterCalls[0].destination;
    ASSERT_NE(between, nullptr);
    EXPECT_NE(between, first);
    // The texture went back to the pool when DoRender ended, so this read relies on the pool
    // keeping it alive. Unlike the first target, it has no depth buffer.
    EXPECT_EQ(static_cast<RenderTexture*>(between)->GetDepthFormat(), 0);
    EXPECT_EQ(g_FilterCalls[0].source, first);
    EXPECT_EQ(g_FilterCalls[1].source, between);
    EXPECT_EQ(g_FilterCalls[1].destination, nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);

    // A third filter writes into the first target again: still two temporaries at most.
    g_FilterCalls.clear();
    filters.AddImageFilter(Filter(2, 2));
    filters.Prepare(false);
    first = filters.GetFirstTarget();
    filters.DoRender(nullptr, false);
    ASSERT_EQ(g_FilterCalls.size(), 3u);
    EXPECT_EQ(g_FilterCalls[1].destination, first);
    EXPECT_EQ(g_FilterCalls[2].source, first);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
}

TEST_F(ImageFiltersTest, AnEmptyChainTakesNoTargetUnlessForcedAndThenCopiesWithBlitCopy)
{
    ImageFilters filters;
    filters.Prepare(false);
    EXPECT_EQ(filters.GetFirstTarget(), nullptr);
    filters.DoRender(nullptr, false);
    EXPECT_TRUE(g_Quads.empty());

    // The same flag goes to Prepare and to DoRender: the first makes the target although there is
    // no filter, the second copies it out.
    filters.Prepare(true);
    RenderTexture* first = filters.GetFirstTarget();
    ASSERT_NE(first, nullptr);
    // Drops the calls made by Prepare, so that a bindTexture found below belongs to the copy.
    gl.Clear();
    filters.DoRender(nullptr, true);
    ASSERT_EQ(g_Quads.size(), 1u) << gl.Dump();
    // The first target's texture was bound to draw the quad into the screen.
    bool bound = false;
    for (const RecordingGLES::Call& call : gl.Named("bindTexture"))
        bound |= call.args.size() == 2 && call.args[1] == double(first->GetTextureID());
    EXPECT_TRUE(bound) << gl.Dump();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
}

TEST_F(ImageFiltersTest, BlitPassesAreAllTheFirstSubShadersOrOneOrRefused)
{
    Material* material = MakeMaterial(kThreePassShader);
    RenderTexture* target = MakeTarget(32, 32);
    ASSERT_EQ(material->GetPassCount(), 3);
    ImageFilters::Blit(nullptr, target, material, -1);
    EXPECT_EQ(g_Quads.size(), 3u);
    EXPECT_EQ(RenderTexture::GetActive(), target);

    g_Quads.clear();
    // This also leaves the screen active, so finding target active after the refused blit shows
    // that the refused blit set it.
    ImageFilters::Blit(nullptr, nullptr, material, 2);
    EXPECT_EQ(g_Quads.size(), 1u);

    g_Quads.clear();
    // A copy, not a reference, or the comparison at the end would check the matrix against itself.
    const Matrix4x4f projection = device->GetProjectionMatrix();
    // Starts capturing just before the bad pass number, so the one entry expected must come from
    // that blit.
    LogCapture log;
    ImageFilters::Blit(nullptr, target, material, 3);
    EXPECT_TRUE(g_Quads.empty());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Invalid pass number for Graphics.Blit");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    // The target was still made active and the matrices are as they were.
    EXPECT_EQ(RenderTexture::GetActive(), target);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device->GetProjectionMatrix()[i], projection[i]) << i;
}

// The corners run bottom left, top left, top right, bottom right. Flipping the source changes v
// alone: corner 0 stays at y 0 but gets v 1, and corner 1 stays at y 1 but gets v 0.
TEST_F(ImageFiltersTest, TheQuadCoversTheUnitSquareAndAFlippedSourceHasVOneAtTheBottom)
{
    Material* material = MakeMaterial(kThreePassShader);
    RenderTexture* source = MakeTarget(16, 16);
    ImageFilters::Blit(source, nullptr, material, 0);
    ASSERT_EQ(g_Quads.size(), 1u);
    // (u 0, v 0) at (0, 0), (0, 1) at (0, 1), (1, 1) at (1, 1), (1, 0) at (1, 0), depth 0.1.
    const float upright[4][5] = {{0, 0, 0.1f, 0, 0}, {0, 1, 0.1f, 0, 1}, {1, 1, 0.1f, 1, 1}, {1, 0, 0.1f, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(g_Quads[0][i].x, upright[i][0]);
        EXPECT_FLOAT_EQ(g_Quads[0][i].y, upright[i][1]);
        EXPECT_FLOAT_EQ(g_Quads[0][i].z, upright[i][2]);
        EXPECT_FLOAT_EQ(g_Quads[0][i].u, upright[i][3]);
        EXPECT_FLOAT_EQ(g_Quads[0][i].v, upright[i][4]);
    }
    // The source was bound as "_MainTex".
    EXPECT_EQ(material->GetTexture(FastPropertyName::Intern("_MainTex")), source);

    g_Quads.clear();
    // A negative texel height is the mark of a flipped source; abs makes the result negative
    // whatever the sign was.
    source->SetTexelSize(source->GetTexelSizeX(), -std::abs(source->GetTexelSizeY()));
    ImageFilters::Blit(source, nullptr, material, 0);
    ASSERT_EQ(g_Quads.size(), 1u);
    EXPECT_FLOAT_EQ(g_Quads[0][0].y, 0.0f);
    EXPECT_FLOAT_EQ(g_Quads[0][0].v, 1.0f);
    EXPECT_FLOAT_EQ(g_Quads[0][1].y, 1.0f);
    EXPECT_FLOAT_EQ(g_Quads[0][1].v, 0.0f);
}

TEST_F(ImageFiltersTest, AMultiTapBlitOffsetsEachUnitAndMarksAFlippedSourceInBlurOffsets)
{
    Material* material = MakeMaterial(R"(Shader "Test/Taps" {
Properties { _MainTex ("Base", 2D) = "white" {} _BlurOffsets ("Offsets", Color) = (0,0,0,0) }
SubShader { Pass { SetTexture [_MainTex] { combine texture } } }
})");
    RenderTexture* source = MakeTarget(16, 32);
    source->SetTexelSize(source->GetTexelSizeX(), -std::abs(source->GetTexelSizeY()));
    // Offsets are in texels and are multiplied by the source's texel size. The height of -1/32
    // turns a y offset of 4 into -0.125, so it also points the other way. The second offset
    // belongs to unit 1, which the watchers don't keep.
    const Vector2f offsets[2] = {Vector2f(2, 4), Vector2f(-1, 0)};
    ImageFilters::BlitMultiTap(source, nullptr, material, 2, offsets);
    ASSERT_EQ(g_Quads.size(), 1u);
    // First corner (0, f) = (0, 1) plus (2/16, -4/32) on unit 0.
    EXPECT_FLOAT_EQ(g_Quads[0][0].u, 0.125f);
    EXPECT_FLOAT_EQ(g_Quads[0][0].v, 0.875f);
    const ColorRGBA blur = material->GetColor(FastPropertyName::Intern("_BlurOffsets"));
    // The material receives the first offset in texels, before any scaling, and alpha 1 for a
    // flipped source.
    EXPECT_FLOAT_EQ(blur.r, 2.0f);
    EXPECT_FLOAT_EQ(blur.g, 4.0f);
    EXPECT_FLOAT_EQ(blur.a, 1.0f);
}
}  // namespace
