// Meshes for scripts: channel arrays and their length checks, index lists and strips per
// sub-mesh, bone weights, a filter's own copy and combining; static batching over mesh
// renderers (batches cut by vertex count, mirrored and rooted objects, missing channels); and
// TextMesh, its rebuilds and its script properties.
#include "GraphicsScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Checks meshes, static batching and TextMesh as scripts use them. Small builders make the engine
// objects, a managed probe chosen by name works on up to two of them, and the outcome is read
// either as one line of text from the probe or straight from the engine objects. A scene is
// installed for the length of each test. Meshes that the scripts create are added by hand to the
// list of objects to destroy.
Font* g_DefaultFont = nullptr;

// Gives each test its own scene in the global manager table, and one list of instance IDs through
// which the test's objects are destroyed.
class ScriptedMeshes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
        GetGlobalManagerTable().m_Managers[kSceneIndex] = m_Scene;
    }

    void TearDown() override
    {
        // Order matters: the objects go while the scene is still in the manager table, then the
        // table entry is cleared, and only then is the scene destroyed, so the table never points
        // at a dead scene.
        DestroyTestObjects(m_Objects);
        GetGlobalManagerTable().m_Managers[kSceneIndex] = nullptr;
        DestroySingleObject(m_Scene);
        // The lookup would otherwise outlive the test and hand out a font that has just been
        // destroyed.
        SetBuiltinFontLookup(nullptr);
        g_DefaultFont = nullptr;
    }

    // Either object may be left out, and the probe then gets whatever wrapper stands for null. An
    // exception fails the test with the probe's name, but the result is still returned.
    MonoObject* Run(const char* name, Object* a = nullptr, Object* b = nullptr)
    {
        void* args[] = {NewManagedStringFromUtf8(name), NativeObjectToManaged(a), NativeObjectToManaged(b)};
        MonoObject* thrown = nullptr;
        MonoObject* result = CallStaticMethod(
            AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "MeshProbes"), "Run", 3, args, &thrown);
        EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }
    // For probes that answer with a string. Several values are joined into one line, so a single
    // comparison covers them all.
    std::string Text(const char* name, Object* a = nullptr, Object* b = nullptr) { return ManagedText(Run(name, a, b)); }

    // Records the object for cleanup and passes it through, so creation can be wrapped in one
    // expression. What is kept earlier is destroyed later.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // A flat strip of `count` vertices along x, at z = 0, listed (or stripped) in order.
    Mesh* MakeMesh(int count, bool normals = true, bool uv = true, bool strip = false, int subMeshes = 1)
    {
        Mesh* mesh = Keep(static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh))));
        mesh->Reset();
        mesh->SetName("Source");
        std::vector<Vector3f> positions, normalList;
        std::vector<Vector2f> uvs;
        for (int i = 0; i < count; ++i)
        {
            // The y values alternate between 0 and 1, so the first three vertices are (0, 0, 0),
            // (1, 1, 0) and (2, 0, 0) and form a real triangle.
            positions.push_back(Vector3f(float(i), float(i % 2), 0));
            normalList.push_back(Vector3f(0, 0, -1));
            uvs.push_back(Vector2f(0.25f, 0.75f));
        }
        // Positions come first because the other channels are checked against the vertex count.
        EXPECT_TRUE(mesh->SetVertices(positions.data(), count));
        if (normals)
            mesh->SetNormals(normalList.data(), count);
        if (uv)
            mesh->SetUV(uvs.data(), count);
        mesh->SetSubMeshCount(subMeshes);
        // Every sub-mesh uses the same first three vertices, however many there are. A mesh of
        // 40000 vertices is therefore large only in its vertex count, which is what the batch
        // limit looks at. The count has to be at least 3.
        const uint32_t indices[] = {0, 1, 2};
        for (int s = 0; s < subMeshes; ++s)
            EXPECT_TRUE(mesh->SetTriangles(indices, 3, s, strip));
        return mesh;
    }

    Tolvu::Material* MakeMaterial()
    {
        // The shader is kept before its material, so cleanup destroys the material first.
        Shader* shader = Keep(static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader))));
        shader->SetScript("Shader \"Tests/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }", false);
        return Keep(Tolvu::Material::CreateMaterial(*shader, 0));
    }

    // Puts the same material into each slot. The material may be null, and the number of slots may
    // differ from the mesh's sub-mesh count, which some tests rely on.
    GameObject* MakeObject(const char* name, Mesh* mesh, Tolvu::Material* material, Transform* parent = nullptr,
                           int materials = 1)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->QueryComponent<Transform>()->SetParent(parent);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
            renderer->SetMaterial(i, PPtr<Tolvu::Material>(material));
        return gameObject;
    }

    // A bare parent with neither mesh nor renderer, so it contributes no geometry to a batch
    // itself.
    GameObject* MakeRoot(const Vector3f& position)
    {
        GameObject* root = CreateGameObject("Root", "Transform", nullptr);
        m_Objects.push_back(root->GetInstanceID());
        root->QueryComponent<Transform>()->SetPosition(position);
        return root;
    }

    // These three dereference the component without a check, so they are meant for objects from
    // MakeObject.
    static MeshRenderer& RendererOf(GameObject* o) { return *o->QueryComponent<MeshRenderer>(); }
    static Mesh* MeshOf(GameObject* o) { return o->QueryComponent<MeshFilter>()->GetSharedMesh(); }
    static Transform* TransformOf(GameObject* o) { return o->QueryComponent<Transform>(); }

    Font* MakeGridFont(const char* name)
    {
        Font* font = Keep(static_cast<Font*>(Object::CreateByClassID(ClassID(Font))));
        font->Reset();
        font->SetName(name);
        font->SetGridFont(true);
        font->SetGridSize(16, 16);
        // Awake comes last, once the grid is set. The load flag matters: without it, Awake also
        // rebuilds the texts.
        font->Awake(kDidLoadFromDisk);
        return font;
    }

    // Glyph 'A' (and every other code) draws a 10 x 12 quad and advances 10 font pixels.
    Font* MakeListedFont(const char* name)
    {
        Font* font = Keep(static_cast<Font*>(Object::CreateByClassID(ClassID(Font))));
        font->Reset();
        font->SetName(name);
        font->SetGridFont(false);
        // Covers codes 0 to 127 with identical metrics. The height is negative because the quad
        // hangs down from the line's top, so text grows towards negative y.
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

    void InstallDefaultFont()
    {
        g_DefaultFont = MakeListedFont(kDefaultFontName);
        // The lambda captures nothing and reaches the font through the global. Any other file name
        // finds no font.
        SetBuiltinFontLookup([](const char* fileName) -> Font* {
            return std::string(fileName) == kDefaultFontName ? g_DefaultFont : nullptr;
        });
    }

    // Without a renderer the TextMesh still builds its own mesh. A null font is allowed and leaves
    // the text to the default font, if one is installed.
    TextMesh* MakeText(bool withRenderer, Font* font)
    {
        GameObject* gameObject = withRenderer ? CreateGameObject("Label", "Transform", "MeshRenderer", "TextMesh", nullptr)
                                              : CreateGameObject("Label", "Transform", "TextMesh", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        TextMesh* text = gameObject->QueryComponent<TextMesh>();
        text->SetFont(PPtr<Font>(font));
        return text;
    }

    static AABB BoundsOf(TextMesh* text) { return text->GetMesh()->GetBounds(); }

    Tolvu::Scene* m_Scene = nullptr;
    // Destroyed from the back. Meshes made by a script are therefore inserted at the front, so
    // that they outlive the objects still showing them.
    std::vector<int> m_Objects;
};

// The tail of the length-check message; the test puts the channel's name in front.
const char* const kOutOfBounds = " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
} // namespace

// --- Channels ----------------------------------------------------------------------------------

TEST_F(ScriptedMeshes, ANewMeshHasNoVerticesAndEmptyChannels)
{
    EXPECT_EQ(Text("new mesh"), "0 0 0 0 0 0 0 0 0 0");
}

TEST_F(ScriptedMeshes, AChannelOfTheWrongLengthIsRefusedAndNullClearsIt)
{
    LogCapture log;
    // Three kept, the third still (1, 0, 0); null then empties the channel.
    EXPECT_EQ(Text("normals short"), "3 True 0");
    EXPECT_EQ(log.CountContaining(std::string("Mesh.normals") + kOutOfBounds), 1u);
    // Only the wrong length is reported; clearing the channel with null must add no message.
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ScriptedMeshes, NullTangentsOrVerticesRaiseNullReference)
{
    EXPECT_EQ(Text("tangents null"), "NullReferenceException NullReferenceException");
}

TEST_F(ScriptedMeshes, SixtyFiveThousandFiveHundredThirtyFiveVerticesAreTheMost)
{
    LogCapture log;
    EXPECT_EQ(Text("vertex limit"), "65535 65535");
    // The 65000 is part of the message text to match. The count that the mesh accepts and keeps is
    // 65535.
    EXPECT_EQ(log.CountContaining("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), 1u);
}

TEST_F(ScriptedMeshes, ChannelsRoundTrip)
{
    EXPECT_EQ(Text("uv1 is uv2"), "True True");
    // Stored as bytes: 0.5 is 128 (rounded), above 1 is 255, below 0 is 0, 0.2 is 51.
    EXPECT_EQ(Text("colors"), "128 255 0 51");
    EXPECT_EQ(Text("bind poses"), "3 5 0");
    EXPECT_EQ(Text("bone weights"), "2 0.5 2 3");
    EXPECT_EQ(Text("bounds"), "(1.0, 2.0, 3.0) (1.0, 2.0, 3.0)");
}

// --- Indices -----------------------------------------------------------------------------------

TEST_F(ScriptedMeshes, RefusedTrianglesLeaveEverySubMesh)
{
    LogCapture log;
    // Seven indices don't make whole triangles. The refusal must come before the sub-meshes are
    // touched, so both lists are still there afterwards.
    EXPECT_EQ(Text("triangles 7"), "2 0,1,2 3,4,5");
    EXPECT_EQ(log.CountContaining("Failed setting triangles. The number of supplied triangle indices must be a multiple "
                                  "of 3."),
              1u);
    // Accepted ones leave one sub-mesh.
    EXPECT_EQ(Text("triangles 6"), "1 0,1,2,2,1,6");
}

TEST_F(ScriptedMeshes, StripsAreKeptAsGivenAndReadAsLists)
{
    LogCapture log;
    // Seven indices are fine for a strip, which needs no multiple of three, and they come back in
    // the same order.
    EXPECT_EQ(Text("strip 7"), "0,1,2,3,4,5,6");
    // Four triangles of a six-index strip.
    EXPECT_EQ(Text("strip 6 as list"), "12 6");
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ScriptedMeshes, ASubMeshPastTheLastGivesAnEmptyArray)
{
    LogCapture log;
    // A list sub-mesh has no strip: empty without a message.
    EXPECT_EQ(Text("GetTriangles 1"), "0 0");
    EXPECT_EQ(log.CountContaining("Failed getting triangles. Submesh index is out of bounds."), 1u);
    // The total is 1, so the strip request on the list sub-mesh stayed silent and only the bad
    // sub-mesh index was reported.
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ScriptedMeshes, BoneWeightsCompareApproximatelyWithEqualsSignButExactlyWithEquals)
{
    EXPECT_EQ(Text("bone weight equality"), "True False False False True False True");
}

// --- Filters and combining ---------------------------------------------------------------------

TEST_F(ScriptedMeshes, AFiltersOwnMeshIsOneCopyNamedAfterTheShared)
{
    Mesh* shared = MakeMesh(3);
    shared->SetName("Box");
    GameObject* gameObject = MakeObject("Holder", shared, nullptr);
    MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    EXPECT_EQ(Text("filter mesh", filter), "True Box Instance True True Box");
    // The script's read has replaced the filter's shared mesh, so this now gives the copy and not
    // "Box".
    Mesh* copy = filter->GetSharedMesh();
    // Goes to the front of the list, so the copy is destroyed after the game object that uses it.
    m_Objects.insert(m_Objects.begin(), copy->GetInstanceID());
    EXPECT_NE(copy, shared);
    EXPECT_EQ(copy->GetVertexCount(), 3);
    // The renderer was handed the copy too.
    EXPECT_EQ(RendererOf(gameObject).GetSharedMesh().GetInstanceID(), copy->GetInstanceID());
}

TEST_F(ScriptedMeshes, CombiningSkipsNullMeshesAndRefusesItselfAsInput)
{
    Mesh* source = MakeMesh(3);
    EXPECT_EQ(Text("combine skips null", source), "6 10 1");

    // Four vertices against the source's three: an answer of 4 shows the receiver unchanged, where
    // 3 or 7 would mean it had been overwritten or combined.
    Mesh* receiver = MakeMesh(4);
    LogCapture log;
    EXPECT_EQ(Text("combine into itself", receiver, source), "4");
    EXPECT_EQ(log.CountContaining("Output mesh can't be the same as one of the input meshes!"), 1u);
}

// --- Static batching ---------------------------------------------------------------------------

TEST_F(ScriptedMeshes, BatchesAreCutAt64000VerticesAndALoneMeshStaysAsItIs)
{
    Tolvu::Material* material = MakeMaterial();
    {
        // 40000 + 30000 = 70000 vertices, which is over the limit, so the batch is cut between A
        // and B. Each is then alone in its batch, and a batch of one is not combined.
        GameObject* root = MakeRoot(Vector3f(0, 0, 0));
        GameObject* a = MakeObject("A", MakeMesh(40000), material, TransformOf(root));
        GameObject* b = MakeObject("B", MakeMesh(30000), material, TransformOf(root));
        RendererOf(b).SetLightmapIndex(1);
        Run("batch these", nullptr, root);
        EXPECT_FALSE(RendererOf(a).IsStaticBatched());
        EXPECT_FALSE(RendererOf(b).IsStaticBatched());
    }
    GameObject* root = MakeRoot(Vector3f(0, 0, 0));
    // Lightmap indices fix the order among equal materials.
    GameObject* first = MakeObject("First", MakeMesh(30000), material, TransformOf(root));
    GameObject* second = MakeObject("Second", MakeMesh(30000), material, TransformOf(root));
    GameObject* third = MakeObject("Third", MakeMesh(10000), material, TransformOf(root));
    RendererOf(first).SetLightmapIndex(0);
    RendererOf(second).SetLightmapIndex(1);
    RendererOf(third).SetLightmapIndex(2);
    // The first two make 60000 and fit. The third would bring the batch to 70000, so it starts a
    // new one, where it is alone and keeps its own mesh.
    Run("batch these", nullptr, root);
    Mesh* combined = MeshOf(first);
    m_Objects.insert(m_Objects.begin(), combined->GetInstanceID());
    EXPECT_EQ(combined, MeshOf(second));
    EXPECT_EQ(combined->GetVertexCount(), 60000);
    EXPECT_EQ(combined->GetSubMeshCount(), 2);
    // The combined mesh has one sub-mesh per source here, so the second object's only material
    // slot draws sub-mesh 1.
    EXPECT_EQ(RendererOf(second).GetSubsetIndex(0), 1);
    EXPECT_TRUE(RendererOf(first).IsStaticBatched());
    EXPECT_EQ(RendererOf(first).GetStaticBatchMeshID(), combined->GetInstanceID());
    EXPECT_FALSE(RendererOf(third).IsStaticBatched());
    EXPECT_EQ(MeshOf(third)->GetVertexCount(), 10000);
}

TEST_F(ScriptedMeshes, MoreMaterialsThanSubMeshesWarnAndGiveOneSubsetPerSubMesh)
{
    Tolvu::Material* material = MakeMaterial();
    GameObject* root = MakeRoot(Vector3f(0, 0, 0));
    // Two sub-meshes but three material slots. The extra material has nothing to draw, so it gets
    // a warning and no sub-mesh of its own.
    GameObject* rich = MakeObject("Rich", MakeMesh(3, true, true, false, 2), material, TransformOf(root), 3);
    GameObject* plain = MakeObject("Plain", MakeMesh(3), material, TransformOf(root));
    RendererOf(plain).SetLightmapIndex(1);
    LogCapture log;
    Run("batch", nullptr, root);
    Mesh* combined = MeshOf(rich);
    m_Objects.insert(m_Objects.begin(), combined->GetInstanceID());
    EXPECT_EQ(log.CountContaining("has 3 materials but its mesh has only 2 submeshes"), 1u);
    // Two sub-meshes from Rich and one from Plain. Plain therefore starts at 2, not at 3 as it
    // would if the materials were counted.
    EXPECT_EQ(combined->GetSubMeshCount(), 3);
    EXPECT_EQ(RendererOf(rich).GetSubsetIndex(0), 0);
    EXPECT_EQ(RendererOf(rich).GetSubsetIndex(1), 1);
    EXPECT_EQ(RendererOf(plain).GetSubsetIndex(0), 2);
}

TEST_F(ScriptedMeshes, AMirroredObjectContributesReversedListsOrStripsWithTheirFirstIndexDoubled)
{
    Tolvu::Material* material = MakeMaterial();
    // Each pass builds its own root and batches only what hangs under it, so the objects of the
    // first pass don't mix with those of the second.
    for (bool strips : {false, true})
    {
        SCOPED_TRACE(strips ? "strips" : "lists");
        GameObject* root = MakeRoot(Vector3f(0, 0, 0));
        GameObject* normal = MakeObject("Normal", MakeMesh(3, true, true, strips), material, TransformOf(root));
        GameObject* mirrored = MakeObject("Mirrored", MakeMesh(3, true, true, strips), material, TransformOf(root));
        // A negative scale on one axis turns the triangles' winding round, and the combined
        // indices have to turn it back.
        TransformOf(mirrored)->SetLocalScale(Vector3f(-1, 1, 1));
        RendererOf(mirrored).SetLightmapIndex(1);
        Run("batch", nullptr, root);
        Mesh* combined = MeshOf(normal);
        m_Objects.insert(m_Objects.begin(), combined->GetInstanceID());
        ASSERT_EQ(combined->GetSubMeshCount(), 2);
        std::vector<uint32_t> indices;
        if (strips)
        {
            combined->GetSubMeshTriangleStrip(indices, 1);
            // The mirrored object's vertices start at 3, so its strip 0, 1, 2 becomes 3, 4, 5.
            // Strip triangles alternate their winding, and doubling the first index adds one empty
            // triangle, which moves the real one to the opposite parity.
            EXPECT_EQ(indices, (std::vector<uint32_t>{3, 3, 4, 5}));
            combined->GetSubMeshTriangleStrip(indices, 0);
            EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
        }
        else
        {
            combined->GetSubMeshTriangles(indices, 1);
            // A list needs no extra index: 3, 4, 5 read backwards has the opposite winding.
            EXPECT_EQ(indices, (std::vector<uint32_t>{5, 4, 3}));
            combined->GetSubMeshTriangles(indices, 0);
            EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
        }
    }
}

TEST_F(ScriptedMeshes, WithARootEveryVertexIsInTheRootsSpace)
{
    Tolvu::Material* material = MakeMaterial();
    GameObject* root = MakeRoot(Vector3f(100, 0, 0));
    GameObject* a = MakeObject("A", MakeMesh(3), material, TransformOf(root));
    GameObject* b = MakeObject("B", MakeMesh(3), material, TransformOf(root));
    // Positions are in world space. With the root at x = 100, 105 becomes 5 and 90 becomes -10 in
    // the root's space.
    TransformOf(a)->SetPosition(Vector3f(105, 1, 0));
    TransformOf(b)->SetPosition(Vector3f(90, 0, 2));
    RendererOf(b).SetLightmapIndex(1);
    Run("batch", nullptr, root);
    Mesh* combined = MeshOf(a);
    m_Objects.insert(m_Objects.begin(), combined->GetInstanceID());
    ASSERT_EQ(combined->GetVertexCount(), 6);
    // Vertex 1 of each source is (1, 1, 0); A sits at (5, 1, 0) and B at (-10, 0, 2) from the root.
    EXPECT_EQ(combined->GetVertices()[1], Vector3f(6, 2, 0));
    // Index 4 is B's vertex 1, since A's three vertices come first: (1, 1, 0) + (-10, 0, 2) = (-9,
    // 1, 2).
    EXPECT_EQ(combined->GetVertices()[4], Vector3f(-9, 1, 2));
    EXPECT_EQ(RendererOf(a).GetStaticBatchRoot().GetInstanceID(), TransformOf(root)->GetInstanceID());
    EXPECT_EQ(RendererOf(b).GetStaticBatchRoot().GetInstanceID(), TransformOf(root)->GetInstanceID());
    EXPECT_EQ(combined->GetName(), std::string("Combined Mesh (root: Root)"));
}

TEST_F(ScriptedMeshes, MissingNormalsAreUpAndMissingLightmapCoordinatesAreZeroWithAnError)
{
    Tolvu::Material* material = MakeMaterial();
    GameObject* root = MakeRoot(Vector3f(0, 0, 0));
    GameObject* bare = MakeObject("Bare", MakeMesh(3, false, false), material, TransformOf(root));
    GameObject* full = MakeObject("Full", MakeMesh(3), material, TransformOf(root));
    // Puts the bare mesh first, so combined vertices 0 to 2 are its own and 3 to 5 belong to the
    // full one. The index checks below depend on this.
    RendererOf(bare).SetLightmapIndex(0);
    RendererOf(full).SetLightmapIndex(1);
    // A lightmap tiling asks for the second coordinates: the full mesh's uv scaled and moved.
    RendererOf(full).SetLightmapTilingOffset(Vector4f(2, 4, 0.5f, 0.25f));
    LogCapture log;
    Run("batch", nullptr, root);
    Mesh* combined = MeshOf(bare);
    m_Objects.insert(m_Objects.begin(), combined->GetInstanceID());
    ASSERT_EQ(combined->GetVertexCount(), 6);
    // One mesh with normals is enough for the combined mesh to have the channel, so the bare
    // mesh's part has to be filled in.
    EXPECT_EQ(combined->GetNormals()[0], Vector3f(0, 1, 0));
    EXPECT_EQ(combined->GetNormals()[3], Vector3f(0, 0, -1));
    EXPECT_EQ(log.CountContaining("has no texture coordinates for its lightmap"), 1u);
    ASSERT_EQ(combined->GetUV1().size(), 6u);
    EXPECT_EQ(combined->GetUV1()[0], Vector2f(0, 0));
    // (0.25, 0.75) * (2, 4) + (0.5, 0.25).
    EXPECT_EQ(combined->GetUV1()[3], Vector2f(1, 3.25f));
    // The plain texture coordinates are zero for the bare mesh too, and the full mesh's are copied
    // without the lightmap tiling.
    EXPECT_EQ(combined->GetUV()[0], Vector2f(0, 0));
    EXPECT_EQ(combined->GetUV()[3], Vector2f(0.25f, 0.75f));
}

TEST_F(ScriptedMeshes, ASecondRunCombinesNothing)
{
    Tolvu::Material* material = MakeMaterial();
    GameObject* root = MakeRoot(Vector3f(0, 0, 0));
    GameObject* a = MakeObject("A", MakeMesh(3), material, TransformOf(root));
    GameObject* b = MakeObject("B", MakeMesh(3), material, TransformOf(root));
    RendererOf(b).SetLightmapIndex(1);
    Run("batch", nullptr, root);
    Mesh* combined = MeshOf(a);
    m_Objects.insert(m_Objects.begin(), combined->GetInstanceID());
    // Both objects are already batched, so they have to be left out this time. The mesh stays the
    // same object with 6 vertices.
    Run("batch", nullptr, root);
    EXPECT_EQ(MeshOf(a), combined);
    EXPECT_EQ(MeshOf(b), combined);
    EXPECT_EQ(combined->GetVertexCount(), 6);
}

// Sorted with the objects that have no renderer instead of stopping the run.
TEST_F(ScriptedMeshes, ARendererWithoutMaterialIsBatchedAllTheSame)
{
    GameObject* root = MakeRoot(Vector3f(0, 0, 0));
    // Has a renderer whose only material slot is null. It must still share a combined mesh with B,
    // and without a message.
    GameObject* a = MakeObject("A", MakeMesh(3), nullptr, TransformOf(root));
    GameObject* b = MakeObject("B", MakeMesh(3), MakeMaterial(), TransformOf(root));
    LogCapture log;
    Run("batch", nullptr, root);
    Mesh* combined = MeshOf(a);
    m_Objects.insert(m_Objects.begin(), combined->GetInstanceID());
    EXPECT_EQ(MeshOf(b), combined);
    EXPECT_EQ(log.Count(), 0u);
}

// --- TextMesh ----------------------------------------------------------------------------------

TEST_F(ScriptedMeshes, AGridFontGivesOneUnitACellAndOtherFontsATenthOfTheirPixels)
{
    TextMesh* grid = MakeText(true, MakeGridFont("Grid"));
    grid->SetText("AB");
    // Two cells of one unit from the origin down one unit (upper-left anchor).
    AABB box = BoundsOf(grid);
    // The extent is half the size: two cells are 2 units wide, so both the extent and the centre
    // are 1 in x. Each character has a quad of four vertices, 8 in all.
    EXPECT_FLOAT_EQ(box.m_Extent.x, 1);
    EXPECT_FLOAT_EQ(box.m_Center.x, 1);
    EXPECT_EQ(grid->GetMesh()->GetVertexCount(), 8);

    TextMesh* listed = MakeText(true, MakeListedFont("Listed"));
    listed->SetText("AB");
    // Two advances of 10 pixels at a tenth of a unit each: 2 units wide; each quad 10 x 12
    // pixels, so 1 x 1.2 units.
    box = BoundsOf(listed);
    EXPECT_FLOAT_EQ(box.m_Extent.x, 1);
    // Starting from 0 is enough, because the text hangs right and down from its origin: x is never
    // below 0 and y never above it.
    float lowest = 0, rightmost = 0;
    for (const Vector3f& v : listed->GetMesh()->GetVertices())
    {
        lowest = std::min(lowest, v.y);
        rightmost = std::max(rightmost, v.x);
    }
    EXPECT_FLOAT_EQ(lowest, -1.2f);
    EXPECT_FLOAT_EQ(rightmost, 2);
    std::vector<uint32_t> indices;
    listed->GetMesh()->GetSubMeshTriangles(indices, 0);
    // Two quads of two triangles, three indices each.
    EXPECT_EQ(indices.size(), 12u);
}

TEST_F(ScriptedMeshes, TheSameTextAgainDoesNotRebuild)
{
    TextMesh* text = MakeText(true, MakeGridFont("Grid"));
    Run("text same", text);
    // Taken after the probe, which leaves "AB" as the text. Setting the same string natively must
    // then cost no rebuild.
    const int rebuilds = text->GetRebuildCount();
    text->SetText("AB");
    EXPECT_EQ(text->GetRebuildCount(), rebuilds);
    Run("characterSize", text);
    // Exactly one more rebuild. The two cells are now 4 units wide together, which gives the
    // extent of 2 below.
    EXPECT_EQ(text->GetRebuildCount(), rebuilds + 1);
    // Character size 2: each grid cell is two units.
    EXPECT_FLOAT_EQ(BoundsOf(text).m_Extent.x, 2);
}

TEST_F(ScriptedMeshes, ARendererAddedToAnActiveTextShowsItAtOnce)
{
    TextMesh* text = MakeText(false, MakeGridFont("Grid"));
    text->SetText("SCORE");
    std::string error;
    // The text is set before the renderer exists. Adding the renderer has to hand it the text's
    // mesh straight away, with no further change to the text.
    Component* added = AddComponent(*text->GetGameObjectPtr(), ClassID(MeshRenderer), nullptr, &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(static_cast<MeshRenderer*>(added)->GetSharedMesh().GetInstanceID(), text->GetMesh()->GetInstanceID());
}

TEST_F(ScriptedMeshes, AnEmptyTextHasNoVerticesAndAZeroBoxAtItsOffset)
{
    TextMesh* text = MakeText(true, MakeGridFont("Grid"));
    // A real character first, so the empty string has old vertices to remove and an old box to
    // reset.
    text->SetText("A");
    text->SetOffsetZ(-2);
    text->SetText("");
    EXPECT_EQ(text->GetMesh()->GetVertexCount(), 0);
    const AABB box = BoundsOf(text);
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, -2));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(ScriptedMeshes, AFontsAwakeRebuildsEveryText)
{
    Font* font = MakeGridFont("Grid");
    TextMesh* first = MakeText(true, font);
    TextMesh* second = MakeText(true, font);
    // Counted after both texts have their font, so building them isn't included. Only the
    // differences matter.
    const int before = first->GetRebuildCount(), secondBefore = second->GetRebuildCount();
    // Without the load flag, Awake stands for a changed font, and each text using it must rebuild
    // once.
    font->Awake(0);
    EXPECT_EQ(first->GetRebuildCount(), before + 1);
    EXPECT_EQ(second->GetRebuildCount(), secondBefore + 1);
    // Loading a font leaves the texts to their own awake.
    font->Awake(kDidLoadFromDisk);
    EXPECT_EQ(first->GetRebuildCount(), before + 1);
}

TEST_F(ScriptedMeshes, TextPropertiesForScripts)
{
    // Installed before the text is made, because the text gets a null font and must find the
    // default one.
    InstallDefaultFont();
    TextMesh* text = MakeText(true, nullptr);
    // A null string from a script is stored as an empty one, so neither side ever reads null.
    EXPECT_EQ(Text("text null", text), "\"\"");
    EXPECT_EQ(text->GetText(), "");
    // The low 16 bits, signed.
    EXPECT_EQ(Text("anchor", text), "4 -1 2");
    // Null gives the default font, a real font replaces it, and null again goes back to the
    // default.
    EXPECT_EQ(Text("font null", text, MakeGridFont("Grid")), "Arial.ttf Grid Arial.ttf");
    EXPECT_EQ(Text("text fields", text), "12 Bold -0.5 1.5 2");
    // Read natively as well, to show that the script's values reached the engine object and were
    // not just echoed by the managed side.
    EXPECT_EQ(text->GetFontSize(), 12);
    EXPECT_FLOAT_EQ(text->GetOffsetZ(), -0.5f);
}
