// Graphics and MaterialPropertyBlock for scripts, drawing with Mesa's OpenGL ES into a 32 x 32
// framebuffer: property blocks fill their 192 bytes and drop what does not fit, one-frame
// meshes are queued with their layer, sub-mesh and a copy of their block, meshes drawn at once
// need a pass set up first, textures land in GUI space with the neutral tint, blits draw one
// quad a pass and lights set by hand close up their gaps. And the layouts of the argument
// structures on both sides.
#include "GraphicsScriptSupport.h"

#include "../../Runtime/GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Export/MaterialPropertyBlockBindings.h"
#include "Runtime/Export/ScriptPassState.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Tolvu::Material;

namespace
{
// Context size, viewport, GUI projection and the row flip in PixelAt all use this side, so the
// pixel positions in the texture cases hold for this value only.
const int kDrawSide = 32;

typedef std::array<int, 4> Pixel;

// The pixel at column x, row y from the top, as bytes r, g, b, a.
Pixel PixelAt(int x, int y)
{
    unsigned char bytes[4] = {};
    // glReadPixels counts rows from the bottom, so the row is flipped: row 12 from the top is read
    // at 32 - 1 - 12 = 19.
    GetGLESFunctions().readPixels(x, kDrawSide - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return Pixel{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Compares channel by channel without stopping, so one wrong pixel reports each channel that
// differs. The tolerance is in byte steps; 0 asks for the exact value.
void ExpectNear(const Pixel& actual, const Pixel& expected, int tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], tolerance) << "channel " << i;
}

// Reads the whole file through its stream buffer. A file that cannot be opened gives an empty
// string, and no failure is reported here.
std::string ReadShaderText(const char* fileName)
{
    std::ifstream in(std::string(TOLVU_BUILTIN_SHADERS_DIR) + "/" + fileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two passes let the blit counts tell all passes (2 quads) from a single one, and make 2 the first
// invalid pass number. _Color and _Glow are the values that the property block and Lerp cases read
// back.
const char* const kTwoPassShader = R"(Shader "Test/TwoPasses" {
Properties { _MainTex ("Base", 2D) = "white" {} _Color ("Main", Color) = (1,1,1,1) _Glow ("Glow", Float) = 0 }
SubShader {
    Pass { SetTexture [_MainTex] { combine texture } }
    Pass { SetTexture [_MainTex] { combine texture } }
}
})";

// Made at the first lookup and handed out again by later ones. It is not in m_Objects, so the
// TearDown of a case leaves it alive for the next.
Shader* g_GUITextureShader = nullptr;

class ScriptedDrawing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The context has to exist before anything that talks to GL. If it is not ready, this
        // returns with s_Device still null, and the assertion in SetUp keeps the case bodies from
        // running.
        s_Mesa = new MesaContext(kDrawSide, kDrawSide);
        if (!s_Mesa->IsReady())
            return;
        InitGraphicsCaps(GetGraphicsCaps());
        s_Device = new GfxDevice();
        SetGfxDevice(s_Device);
        InitShaderGlobals();
        InstallIntermediateRendererMeshNotices();
        // Answers a single name and gives null for any other. The shader is built from its source
        // file on the first request, so a run that draws no GUI texture need not read it.
        SetBuiltinShaderLookup([](const char* name) -> Shader* {
            if (std::string(name) != "Internal-GUITexture.shader")
                return nullptr;
            if (g_GUITextureShader == nullptr)
            {
                g_GUITextureShader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
                g_GUITextureShader->SetScript(ReadShaderText(name), false);
            }
            return g_GUITextureShader;
        });
    }

    static void TearDownTestSuite()
    {
        // Taken down in reverse: the lookup goes first, the device is unregistered before it is
        // deleted, and the context goes last so that it still exists while the device is
        // destroyed.
        SetBuiltinShaderLookup(nullptr);
        SetGfxDevice(nullptr);
        delete s_Device;
        s_Device = nullptr;
        delete s_Mesa;
        s_Mesa = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the case body, so the bodies can use s_Device
        // without checking it.
        ASSERT_TRUE(s_Mesa->IsReady()) << s_Mesa->Error();
        m_Scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
        // Meshes drawn without a camera are queued in the scene registered here, which is the one
        // Queued() reads. A new scene for each case makes the counts start at zero.
        GetGlobalManagerTable().m_Managers[kSceneIndex] = m_Scene;
        // Every case starts as if no pass had been set up in this run.
        GetScriptPassState() = ScriptPassState();
        // The device is shared by the whole suite, so its state is invalidated for each case and
        // nothing left by the one before is relied on.
        s_Device->InvalidateState();
        const GLESFunctions& gl = GetGLESFunctions();
        gl.viewport(0, 0, kDrawSide, kDrawSide);
        // The blue ground is what the texture cases expect outside the drawn rectangle, and what
        // shows through where a texture is blended.
        gl.clearColor(0, 0, 1, 1);
        gl.clear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        // The queued renderers refer to meshes and materials in m_Objects, so the queue is emptied
        // before those are destroyed.
        m_Scene->ClearIntermediateRenderers();
        DestroyTestObjects(m_Objects);
        // The slot is emptied before the scene is destroyed, so the manager table does not hold a
        // pointer to a dead object.
        GetGlobalManagerTable().m_Managers[kSceneIndex] = nullptr;
        DestroySingleObject(m_Scene);
        m_Scene = nullptr;
    }

    // Notes the object for TearDown and returns it, so that it can wrap a creation. The instance
    // ID is stored and not the pointer, because DestroyTestObjects passes over IDs whose object is
    // already gone.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // Sub-mesh i holds i + 1 triangles over four vertices of a unit quad.
    Mesh* MakeMesh(int subMeshes)
    {
        Mesh* mesh = Keep(static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh))));
        const Vector3f positions[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        mesh->SetSubMeshCount(subMeshes);
        // The sub-meshes share a prefix of this list: sub-mesh 0 takes 3 indices, sub-mesh 1 takes
        // 6 (the whole quad) and sub-mesh 2 all 9. More than three sub-meshes would read past its
        // end.
        const uint16_t triangles[9] = {0, 1, 2, 0, 2, 3, 0, 1, 3};
        for (int i = 0; i < subMeshes; ++i)
            EXPECT_TRUE(mesh->SetIndices(triangles, 3 * (i + 1), i, kIndices16Bit));
        mesh->RecalculateBounds();
        return mesh;
    }

    // Each call makes a shader of its own, so two materials from here share the source text but
    // not the shader object. The shader is kept first and the material after it, so the material
    // is destroyed before its shader.
    Material* MakeMaterial(const char* source = kTwoPassShader)
    {
        Shader* shader = Keep(static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader))));
        shader->SetScript(source, false);
        Material* material = Keep(Material::CreateMaterial(*shader, 0));
        material->SetName("Drawn");
        return material;
    }

    // Two texels, dark red then green, drawn without filtering.
    Texture2D* MakeTexture()
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D))));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0));
        // 0.4 and 0.6 of 255 are 102 and 153, the bytes the pixel checks are worked out from.
        texture->SetPixel(0, 0, 0, ColorRGBA(0.4f, 0, 0, 1));
        texture->SetPixel(0, 1, 0, ColorRGBA(0, 0.6f, 0, 1));
        // With nearest filtering each texel fills its half of the rectangle with one flat colour,
        // so a single pixel read from a half is enough to check it.
        texture->SetFilterMode(kTexFilterNearest);
        texture->UpdateImageData();
        return texture;
    }

    Light* MakeLight(const char* name)
    {
        // Only the game object is kept, since its components are destroyed with it. The nullptr
        // ends the list of component names.
        GameObject* gameObject = Keep(CreateGameObject(name, "Transform", "Light", nullptr));
        return gameObject->QueryComponent<Light>();
    }

    // Calls the managed DrawProbes.Run, where the name selects the probe and a, b and c are its
    // objects. With an exception pointer given, the exception is stored there (null if none was
    // thrown) and does not fail the test; without one, a thrown exception is a failure.
    MonoObject* Run(const char* name, Object* a = nullptr, Object* b = nullptr, Object* c = nullptr,
                    MonoObject** exception = nullptr)
    {
        void* args[] = {NewManagedStringFromUtf8(name), NativeObjectToManaged(a), NativeObjectToManaged(b),
                        NativeObjectToManaged(c)};
        MonoObject* thrown = nullptr;
        MonoObject* result =
            CallStaticMethod(AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "DrawProbes"), "Run", 4,
                             args, &thrown);
        if (exception != nullptr)
            *exception = thrown;
        else
            EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }

    const Tolvu::Scene::IntermediateRenderers& Queued() const { return m_Scene->GetIntermediateRenderers(); }
    // An unchecked downcast, meant only for the entries of the one-frame queues that DrawMesh
    // fills.
    static IntermediateRenderer* AsIntermediate(BaseRenderer* renderer)
    {
        return static_cast<IntermediateRenderer*>(renderer);
    }

    // Pixel-space matrices with y growing downwards, as the GUI draws.
    static void LoadGUIMatrices()
    {
        Matrix4x4f projection, identity;
        // Bottom is 32 and top is 0, which turns y downwards: a GUI y of 8 lies 8 rows below the
        // top edge, the same way PixelAt counts.
        projection.SetOrtho(0, kDrawSide, kDrawSide, 0, -1, 100);
        identity.SetIdentity();
        s_Device->SetProjectionMatrix(projection);
        s_Device->SetViewMatrix(identity.GetPtr());
        s_Device->SetWorldMatrix(identity.GetPtr());
    }

    static MesaContext* s_Mesa;
    static GfxDevice* s_Device;
    // Owned by the case: made and registered in SetUp, unregistered and destroyed in TearDown.
    Tolvu::Scene* m_Scene = nullptr;
    std::vector<int> m_Objects;
};

MesaContext* ScriptedDrawing::s_Mesa = nullptr;
GfxDevice* ScriptedDrawing::s_Device = nullptr;

// Gives -1 when there is no native block. No expected byte count is negative, so a missing block
// fails the comparison instead of passing as an empty one.
int UsedBytes(MonoObject* block)
{
    MaterialPropertyBlock* native = ManagedPropertyBlock(block);
    return native != nullptr ? native->GetUsedBytes() : -1;
}
} // namespace

// Records: float 12 bytes, vector or colour 24, matrix 72, in a buffer of 192.
TEST_F(ScriptedDrawing, PropertyBlocksFillTheirBytesAndDropWhatDoesNotFitSayingSoOnce)
{
    struct Case
    {
        const char* name;
        int usedBytes;
        size_t fullMessages;
    };
    // The third case fits exactly: 144 + 24 + 24 = 192. With 17 floats the last would need bytes
    // 192 to 203, so the count stays at 192 and the message comes once. The 12 bytes after
    // clearing are one float record.
    const Case cases[] = {
        {"block 16 floats", 16 * 12, 0},
        {"block 17 floats", 16 * 12, 1},
        {"block 2 matrices 2 floats vector", 2 * 72 + 2 * 12 + 24, 0},
        {"block then color and float", 192, 1},
        {"block cleared", 12, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A capture for each case, so that a message logged by one block is not counted for the
        // next.
        LogCapture log;
        EXPECT_EQ(UsedBytes(Run(c.name)), c.usedBytes);
        EXPECT_EQ(log.CountContaining("MaterialPropertyBlock is full (192 bytes)"), c.fullMessages);
    }
}

TEST_F(ScriptedDrawing, APropertyBlockRecordsItsValuesByPropertyID)
{
    MonoObject* block = Run("block 2 matrices 2 floats vector");
    const MaterialPropertyBlock* native = ManagedPropertyBlock(block);
    ASSERT_NE(native, nullptr);
    // The vector record, last: property ID, type 1, x y z w.
    const int32_t* vector = reinterpret_cast<const int32_t*>(native->GetBuffer() + 2 * 72 + 2 * 12);
    EXPECT_EQ(vector[0], FastPropertyName("_V").index);
    EXPECT_EQ(vector[1], 1);
    // Two 32-bit integers, the ID and the type, come before the values.
    const float* values = reinterpret_cast<const float*>(vector + 2);
    EXPECT_FLOAT_EQ(values[0], 1);
    EXPECT_FLOAT_EQ(values[3], 4);
    EXPECT_EQ(native->GetReferenceCount(), 1);
}

TEST_F(ScriptedDrawing, OneFrameMeshesKeepALayerASubMeshAndTheirShadowFlags)
{
    // With two sub-meshes, index 5 is out of range in the second call.
    Mesh* mesh = MakeMesh(2);
    Material* material = MakeMaterial();
    // Layer 40 is past the 32 layers and comes out as 0, while 7 and 9 are kept.
    Run("DrawMesh layer 40", mesh, material);
    Run("DrawMesh layer 7 submesh 5", mesh, material);
    Run("DrawMesh shadows off", mesh, material);
    // A null mesh is neither refused nor thrown for: it takes its place in the queue as a renderer
    // without a mesh, so the call after it has index 4.
    Run("DrawMesh null mesh", nullptr, material);
    Run("DrawMesh matrix layer 9", mesh, material);
    // Fatal, because the lines below index the queue up to entry 4.
    ASSERT_EQ(Queued().size(), 5u);
    IntermediateRenderer* first = AsIntermediate(Queued()[0]);
    EXPECT_EQ(first->GetLayer(), 0);
    EXPECT_EQ(first->GetMesh(), mesh);
    EXPECT_EQ(first->GetMaterial(0), material);
    EXPECT_FALSE(first->HasCustomProperties());
    const Vector3f position = first->GetTransformInfo().worldMatrix.GetPosition();
    EXPECT_FLOAT_EQ(position.x, 1);
    EXPECT_FLOAT_EQ(position.y, 2);
    EXPECT_FLOAT_EQ(position.z, 3);
    EXPECT_TRUE(first->GetCastShadows());
    EXPECT_TRUE(first->GetReceiveShadows());
    IntermediateRenderer* second = AsIntermediate(Queued()[1]);
    EXPECT_EQ(second->GetLayer(), 7);
    // An index past the end falls back to sub-mesh 0 for a queued mesh. DrawMeshNow treats it
    // differently and takes the last sub-mesh.
    EXPECT_EQ(second->GetSubMeshIndex(), 0);
    IntermediateRenderer* third = AsIntermediate(Queued()[2]);
    EXPECT_FALSE(third->GetCastShadows());
    EXPECT_FALSE(third->GetReceiveShadows());
    EXPECT_EQ(AsIntermediate(Queued()[3])->GetMesh(), nullptr);
    IntermediateRenderer* fifth = AsIntermediate(Queued()[4]);
    EXPECT_EQ(fifth->GetLayer(), 9);
    EXPECT_EQ(fifth->GetMesh(), mesh);
    EXPECT_EQ(fifth->GetMaterial(0), material);
    EXPECT_EQ(fifth->GetSubMeshIndex(), 0);
    EXPECT_FALSE(fifth->HasCustomProperties());
    EXPECT_FLOAT_EQ(fifth->GetTransformInfo().worldMatrix.GetPosition().x, 4);
    EXPECT_TRUE(fifth->GetCastShadows());
    EXPECT_TRUE(fifth->GetReceiveShadows());
}

// The block is copied at the call: what the script adds afterwards does not reach the draw.
TEST_F(ScriptedDrawing, AOneFrameMeshKeepsTheBlockAsItWasAtTheCall)
{
    Mesh* mesh = MakeMesh(2);
    Material* material = MakeMaterial();
    Run("DrawMesh block changed after", mesh, material);
    ASSERT_EQ(Queued().size(), 1u);
    IntermediateRenderer* renderer = AsIntermediate(Queued()[0]);
    // Index 1 is in range for a mesh of two sub-meshes and is kept as it is.
    EXPECT_EQ(renderer->GetSubMeshIndex(), 1);
    ASSERT_TRUE(renderer->HasCustomProperties());
    // Applying the renderer's copy writes its values into the material, where they can be read
    // back. The shader's default for _Color is white, so 0.25, 0.5 and 0.75 can only come from the
    // copied block.
    ASSERT_TRUE(renderer->ApplyCustomProperties(0));
    const ColorRGBA color = material->GetColor(FastPropertyName("_Color").index);
    EXPECT_FLOAT_EQ(color.r, 0.25f);
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 0.75f);
}

TEST_F(ScriptedDrawing, AOneFrameMeshForACameraGoesToItsListOnly)
{
    Mesh* mesh = MakeMesh(1);
    Material* material = MakeMaterial();
    GameObject* eye = Keep(CreateGameObject("Eye", "Transform", "Camera", nullptr));
    Camera* camera = eye->QueryComponent<Camera>();
    Run("DrawMesh camera", mesh, material, camera);
    // Both lists are checked, since a mesh queued in the scene as well would be drawn by other
    // cameras too.
    EXPECT_TRUE(Queued().empty());
    ASSERT_EQ(camera->GetIntermediateRenderers().size(), 1u);
    EXPECT_EQ(AsIntermediate(camera->GetIntermediateRenderers()[0])->GetLayer(), 3);
    // TearDown empties the scene's queue only, so the camera's list is emptied here, while the
    // mesh and material it refers to still live.
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
}

TEST_F(ScriptedDrawing, MeshesDrawnAtOnceNeedAPassSetUpFirst)
{
    Mesh* mesh = MakeMesh(3);
    Material* material = MakeMaterial();
    // Called twice because this message has to come at every refused call, unlike the one for a
    // full property block. Each round has its own capture, so a message given only once would
    // leave the second count at 0.
    for (int call = 0; call < 2; ++call)
    {
        LogCapture log;
        s_Device->ResetFrameStats();
        Run("DrawMeshNow", mesh, material);
        EXPECT_EQ(log.CountContaining("DrawMesh requires material.SetPass before!"), 1u);
        EXPECT_EQ(s_Device->GetFrameStats().draw.calls, 0);
    }
    // Refused before the mesh is looked at: no exception for a null mesh either.
    LogCapture log;
    Run("DrawMeshNow null", nullptr, material);
    EXPECT_EQ(log.CountContaining("DrawMesh requires material.SetPass before!"), 1u);
}

// Sub-mesh i holds i + 1 triangles: every sub-mesh in order for -1, the last for an index past it.
TEST_F(ScriptedDrawing, MeshesDrawnAtOnceDrawEverySubMeshOrTheOneOfTheIndex)
{
    Mesh* mesh = MakeMesh(3);
    Material* material = MakeMaterial();
    // Fatal, because without a pass every draw below would be refused. The one pass set here
    // serves all the draws that follow.
    ASSERT_TRUE(Unboxed<MonoBoolean>(Run("SetPass 0", nullptr, material)));
    struct Case
    {
        const char* name;
        int calls;
        int primitives;
    };
    // The mesh has sub-meshes 0 to 2. Index 5 is taken as 2, which gives one call of 3 triangles,
    // and index 1 gives one call of 2.
    const Case cases[] = {{"DrawMeshNow", 3, 1 + 2 + 3}, {"DrawMeshNow 5", 1, 3}, {"DrawMeshNow 1", 1, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Copied by value before the draw and compared afterwards: drawing a mesh at once must
        // leave the device's world matrix as it found it.
        const Matrix4x4f world = s_Device->GetWorldMatrix();
        s_Device->ResetFrameStats();
        Run(c.name, mesh, material);
        EXPECT_EQ(s_Device->GetFrameStats().draw.calls, c.calls);
        EXPECT_EQ(s_Device->GetFrameStats().draw.primitives, c.primitives);
        EXPECT_EQ(log.Count(), 0u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(s_Device->GetWorldMatrix().m_Data[i], world.m_Data[i]);
    }
    // With a pass set up, the call gets as far as the mesh and a null one throws. In the case
    // before, the missing pass was reported first and nothing was thrown.
    MonoObject* thrown = nullptr;
    Run("DrawMeshNow null", nullptr, material, nullptr, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
}

// The GUI texture pass doubles the tint: 128 of 255 twice is the texture itself.
TEST_F(ScriptedDrawing, ATextureDrawsWholeIntoItsGUIRectangleWithTheNeutralTint)
{
    Texture2D* texture = MakeTexture();
    LoadGUIMatrices();
    LogCapture log;
    Run("DrawTexture", nullptr, nullptr, texture);
    EXPECT_EQ(log.Count(), 0u);
    // The rectangle (8, 8, 16, 16): the red texel's half, then the green one's, each as it is
    // (102 and 153 times 2 128 / 255).
    ExpectNear(PixelAt(9, 12), Pixel{102, 0, 0, 255}, 1);
    // The rectangle covers columns and rows 8 to 23, red in columns 8 to 15 and green in 16 to 23.
    // 153 times 256 / 255 is 153.6, hence the tolerance of one step.
    ExpectNear(PixelAt(22, 20), Pixel{0, 153, 0, 255}, 1);
    // Columns 4 and 26 lie left and right of the rectangle and must still hold the exact clear
    // colour.
    ExpectNear(PixelAt(4, 12), Pixel{0, 0, 255, 255}, 0);
    ExpectNear(PixelAt(26, 20), Pixel{0, 0, 255, 255}, 0);
}

// Colour (0.25, 0.25, 0.25, 0.5) as bytes 63 and 127, doubled by the pass: red 102 times 2 63/255 and
// alpha 2 127/255 over the blue ground.
TEST_F(ScriptedDrawing, ATextureDrawnWithAColourIsTintedByIt)
{
    Texture2D* texture = MakeTexture();
    LoadGUIMatrices();
    Run("DrawTexture dark", nullptr, nullptr, texture);
    // 254 / 255, so the texture covers the ground almost wholly: red comes to about 50 and only 1
    // of the 255 steps of blue is left.
    const double alpha = 2 * 127 / 255.0;
    const double red = 2 * 63 / 255.0 * 102 * alpha;
    const double blue = (1 - alpha) * 255;
    const Pixel pixel = PixelAt(9, 12);
    EXPECT_NEAR(pixel[0], red, 2);
    EXPECT_NEAR(pixel[2], blue, 2);
    LogCapture log;
    // A null texture is logged and not thrown for; Run would fail the test on an exception.
    Run("DrawTexture null");
    EXPECT_EQ(log.CountContaining("DrawGUITexture: texture is null"), 1u);
}

TEST_F(ScriptedDrawing, BlitsDrawOneQuadAPassAndRefuseWhatTheyCannotDraw)
{
    Texture2D* texture = MakeTexture();
    Material* material = MakeMaterial();
    struct Case
    {
        const char* name;
        int quads;
        const char* message;
    };
    // Pass -1 draws both passes, 1 the second alone, and 2 is the first number past the end. A
    // null message means that nothing at all may be logged. A multi-tap blit without offsets still
    // draws its quad for each pass.
    const Case cases[] = {
        {"Blit -1", 2, nullptr},
        {"Blit 1", 1, nullptr},
        {"Blit 2", 0, "Invalid pass number for Graphics.Blit"},
        {"Blit null material", 0, "Graphics.Blit: material is null"},
        {"BlitMultiTap null material", 0, "Graphics.BlitMultiTap: material is null"},
        {"BlitMultiTap no offsets", 2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        s_Device->ResetFrameStats();
        Run(c.name, nullptr, material, texture);
        EXPECT_EQ(s_Device->GetFrameStats().draw.calls, c.quads);
        if (c.message != nullptr)
            EXPECT_EQ(log.CountContaining(c.message), 1u);
        else
            EXPECT_EQ(log.Count(), 0u);
    }
    // The blit sets the source as the material's main texture.
    EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex").index), texture);
}

// Device lights as Mesa holds them: the gap of the null element is closed up.
TEST_F(ScriptedDrawing, LightsSetByHandBecomeDeviceLightsInOrder)
{
    // Asks GL itself and not the device, so a light counts only once it has really been switched
    // on there.
    auto isEnabled = [](GLenum capability) { return glIsEnabled(capability) == GL_TRUE; };
    Light* first = MakeLight("First");
    Light* second = MakeLight("Second");
    // OpenGL ES 1 names eight lights, GL_LIGHT0 to GL_LIGHT7. At least three are needed to tell a
    // closed gap from an open one: had the null kept its place, GL_LIGHT1 would be off and
    // GL_LIGHT2 on.
    const int limit = std::min(GetGraphicsCaps().maxLights, 8);
    ASSERT_GE(limit, 3);
    Run("SetupVertexLights light,null,light", first, nullptr, second);
    EXPECT_TRUE(isEnabled(GL_LIGHT0));
    EXPECT_TRUE(isEnabled(GL_LIGHT1));
    for (int i = 2; i < limit; ++i)
        EXPECT_FALSE(isEnabled(GLenum(GL_LIGHT0 + i))) << i;
    // Two lights are still on from the call before, so this also shows that setting none switches
    // the old ones off.
    Run("SetupVertexLights null");
    for (int i = 0; i < limit; ++i)
        EXPECT_FALSE(isEnabled(GLenum(GL_LIGHT0 + i))) << i;
}

TEST_F(ScriptedDrawing, LerpClampsItsFactorAndARenderQueueSetByScriptOutlivesTheShader)
{
    Material* start = MakeMaterial();
    Material* end = MakeMaterial();
    Material* blended = MakeMaterial();
    const int color = FastPropertyName("_Color").index;
    const int glow = FastPropertyName("_Glow").index;
    // Start and end differ in each channel and in _Glow, so a missing clamp would show: factor 2
    // would give a glow of 1 + 2 * 2 = 5 and factor -1 a glow of -1, where 3 and 1 are expected.
    start->SetColor(color, ColorRGBA(0, 0, 0, 0));
    start->SetFloat(glow, 1);
    end->SetColor(color, ColorRGBA(1, 0.5f, 0.25f, 1));
    end->SetFloat(glow, 3);
    // The probe takes the material that receives the result second, between start and end.
    Run("Lerp 2", start, blended, end);
    EXPECT_EQ(blended->GetColor(color), ColorRGBA(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(blended->GetFloat(glow), 3);
    Run("Lerp -1", start, blended, end);
    EXPECT_EQ(blended->GetColor(color), ColorRGBA(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(blended->GetFloat(glow), 1);

    Shader* other = Keep(static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader))));
    other->SetScript(kTwoPassShader, false);
    // The shader is replaced after the queue is set, and the value read back is still the script's
    // 3000.
    EXPECT_EQ(Unboxed<int>(Run("renderQueue 3000 then shader", other, blended)), 3000);
    EXPECT_EQ(blended->GetShader(), other);
}

TEST_F(ScriptedDrawing, TheSameKeywordTwiceSetsOneBit)
{
    // Keywords that were already on are masked out below, so only what this case adds is looked
    // at.
    const uint32_t before = GetGlobalShaderKeywordMask();
    Run("EnableKeyword twice");
    const uint32_t added = GetGlobalShaderKeywordMask() & ~before;
    EXPECT_NE(added, 0u);
    // Clearing the lowest set bit leaves zero only if there was just one: 8 & 7 is 0, but 12 & 11
    // is 8. Zero itself would pass too, which the check before rules out.
    EXPECT_EQ(added & (added - 1), 0u) << "one bit";
    Run("DisableKeyword");
    // One disable undoes two enables: keywords are on or off and are not counted.
    EXPECT_EQ(GetGlobalShaderKeywordMask(), before);
}

// The body reads the managed structures at the offsets of the 64-bit layout.
TEST(GraphicsArgumentLayouts, TheManagedArgumentStructuresHaveTheNativeOffsets)
{
    struct Field
    {
        const char* structure;
        const char* field;
        int offset;
    };
    // Both mesh structures have submeshIndex at 36 and differ from 40 on: one goes on with the
    // 16-byte rotation, which puts position at 56, the other with the matrix. A field added or
    // moved on one side only shifts the offsets after it and fails here.
    const Field fields[] = {
        {"Internal_DrawMeshTRArguments", "properties", 0},
        {"Internal_DrawMeshTRArguments", "camera", 24},
        {"Internal_DrawMeshTRArguments", "layer", 32},
        {"Internal_DrawMeshTRArguments", "submeshIndex", 36},
        {"Internal_DrawMeshTRArguments", "rotation", 40},
        {"Internal_DrawMeshTRArguments", "position", 56},
        {"Internal_DrawMeshMatrixArguments", "submeshIndex", 36},
        {"Internal_DrawMeshMatrixArguments", "matrix", 40},
        {"InternalDrawTextureArguments", "screenRect", 0},
        {"InternalDrawTextureArguments", "texture", 16},
        {"InternalDrawTextureArguments", "sourceRect", 24},
        {"InternalDrawTextureArguments", "leftBorder", 40},
        {"InternalDrawTextureArguments", "bottomBorder", 52},
        {"InternalDrawTextureArguments", "color", 56},
        {"InternalDrawTextureArguments", "material", 64},
    };
    for (const Field& f : fields)
    {
        SCOPED_TRACE(std::string(f.structure) + "." + f.field);
        MonoClass* klass = GetMonoManager().GetEngineClass(f.structure);
        // Fatal, since a null class or field must not be handed on to Mono below.
        ASSERT_NE(klass, nullptr);
        MonoClassField* field = mono_class_get_field_from_name(klass, f.field);
        ASSERT_NE(field, nullptr);
        // Field offsets of a value type count the object header of its boxed form.
        EXPECT_EQ(int(mono_field_get_offset(field)) - int(sizeof(MonoObject)), f.offset);
    }
}
