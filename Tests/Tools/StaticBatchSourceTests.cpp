// Static batch groups of a level: the builder combines the group's meshes in world space
// into one mesh of the level's shared assets, which the filters name and whose sub-meshes
// the renderers draw; the group then draws as one indexed draw.
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "StoredReferenceReading.h"
#include "RecordingGLES.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

using nlohmann::json;

namespace
{
// A game object with a transform at the position and scale, a filter naming the mesh and
// a renderer with one material, joining the group when one is given.
json Member(const std::string& name, const json& position, const json& scale, const std::string& group)
{
    // Builds four descriptions in a fixed order: game object, transform, filter, renderer. The IDs
    // are the name itself and the name with /T, /F and /R, so names must differ within a level.
    // The component keys 4, 33 and 23 are class IDs, and each component refers back to the game
    // object. The order matters, because a test below reaches the transform as element 1.
    json object = {{"id", name},
                   {"class", "GameObject"},
                   {"fields",
                    {{"m_Name", name},
                     {"m_IsActive", 1},
                     {"m_Component",
                      {{4, {{"ref", name + "/T"}}}, {33, {{"ref", name + "/F"}}}, {23, {{"ref", name + "/R"}}}}}}}};
    // An ungrouped object gets no "staticBatch" key at all, rather than one with an empty name.
    if (!group.empty())
        object["staticBatch"] = group;
    return json::array(
        {object,
         {{"id", name + "/T"},
          {"class", "Transform"},
          {"fields", {{"m_GameObject", {{"ref", name}}}, {"m_LocalPosition", position}, {"m_LocalScale", scale}}}},
         {{"id", name + "/F"},
          {"class", "MeshFilter"},
          {"fields", {{"m_GameObject", {{"ref", name}}}, {"m_Mesh", {{"ref", "Quad"}}}}}},
         {{"id", name + "/R"},
          {"class", "MeshRenderer"},
          {"fields", {{"m_GameObject", {{"ref", name}}}, {"m_Materials", {{{"ref", "Grey"}}}}}}}});
}

// A unit quad in the xy plane, two triangles.
const json kQuad = {{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
                    {"normals", {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
                    {"subMeshes", {{{"triangles", {0, 2, 1, 1, 2, 3}}}}}};

// Writes a level whose assets are the mesh and then the material. That order fixes their path IDs
// in the shared assets file, 2 and 3 after the preload data, and the tests compare against those
// numbers. The mesh entry keeps the ID "Quad" whatever geometry is passed, since the filters from
// Member refer to it by that name.
void WriteLevel(const ContentFolder& content, const json& objects, const json& geometry)
{
    content.Write("Bundle.json", json::parse(R"({"levels": ["Level.json"]})"));
    content.Write("Quad.mesh.json", geometry.dump());
    content.Write("Level.json",
                  json{{"objects", objects},
                       {"assets",
                        {{{"id", "Quad"}, {"class", "Mesh"}, {"geometry", "Quad.mesh.json"}, {"fields", {{"m_Name", "Quad"}}}},
                         {{"id", "Grey"}, {"class", "Material"}, {"fields", {{"m_Name", "Grey"}}}}}}});
}

// Finds the object of the class at the zero-based position nth in table order, or gives 0 when
// there are too few.
SInt32 FindLocalID(SerializedFile& file, int classID, int nth = 0)
{
    // The class test comes first, so nth goes down only on objects of that class. With nth = 1 the
    // first match compares 1 with 0 and lowers it, and the second match compares 0 with 0 and is
    // returned.
    for (const ObjectInfo& info : file.GetObjectTable())
        if (info.classID == classID && nth-- == 0)
            return info.localID;
    return 0;
}
} // namespace

// Builds a level with two grouped quads and one loose quad, then checks three things in turn: the
// combined mesh in the shared assets, the references stored in the level, and the draw call that
// the batcher issues for the two sub-meshes.
TEST_F(DataBuilderTest, AStaticBatchGroupIsCombinedInWorldSpaceAndDrawsAsOneIndexedDraw)
{
    TemporaryFolder source, bundle;
    json objects = json::array();
    // Member returns an array, so its elements are pushed one by one; pushing the array itself
    // would nest it inside the object list.
    for (const json& o : Member("A", {10, 0, 0}, {1, 1, 1}, "walls"))
        objects.push_back(o);
    for (const json& o : Member("B", {0, 5, 0}, {2, 2, 2}, "walls"))
        objects.push_back(o);
    for (const json& o : Member("Loose", {0, 0, 0}, {1, 1, 1}, ""))
        objects.push_back(o);
    WriteLevel(ContentFolder(source.Path()), objects, kQuad);
    {
        LogCapture log;
        ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
    }

    // A device first, so that the meshes read get their vertex buffers.
    RecordingGLES gl;
    InitGraphicsCaps(GetGraphicsCaps());
    auto device = std::make_unique<GfxDevice>();
    // Only a raw pointer is handed over here. The unique_ptr still owns the device, so the pointer
    // is cleared again at the end of the test.
    SetGfxDevice(device.get());

    std::unique_ptr<SerializedFile> level = OpenDataFile(bundle / "Data/mainData");
    std::unique_ptr<SerializedFile> assets = OpenDataFile(bundle / "Data/sharedassets0.assets");
    ASSERT_TRUE(level && assets);
    int assetsFileID = 0;
    const std::vector<FileIdentifier>& externals = level->GetExternalReferences();
    // File IDs in stored references count the external files from 1, which is why the index is
    // raised by one. It also leaves 0 free to mean that the shared assets were not found.
    for (size_t i = 0; i < externals.size(); ++i)
        if (externals[i].pathName.find("sharedassets0.assets") != std::string::npos)
            assetsFileID = int(i) + 1;
    ASSERT_NE(assetsFileID, 0);

    // The combined mesh follows the assets: the preload data, the quad, the material, then it.
    const SInt32 combinedID = FindLocalID(*assets, ClassID(Mesh), 1);
    // Path IDs start at 1, so the preload data has 1, the quad 2, the material 3 and the combined
    // mesh 4.
    ASSERT_EQ(combinedID, 4);
    Object* read = nullptr;
    assets->ReadObject(combinedID, 0, kCreateDefault, false, read);
    Mesh* combined = dynamic_pptr_cast<Mesh>(read);
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(std::string(combined->GetName()), "Combined Mesh (walls)");
    // Two members of four vertices each make 8; the loose quad adds nothing. Each member keeps a
    // sub-mesh of its own, so that its renderer can still be drawn separately.
    ASSERT_EQ(combined->GetVertexCount(), 8);
    ASSERT_EQ(combined->GetSubMeshCount(), 2);
    // A's quad moved by (10, 0, 0); B's scaled by 2 and moved by (0, 5, 0).
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        // Members follow one another in level order, A in vertices 0 to 3 and B in 4 to 7. Scale
        // applies before the move: B's last corner (1, 1, 0) becomes (2, 2, 0) and then (2, 7, 0).
        EXPECT_EQ(combined->GetVertices()[i], quad[i] + Vector3f(10, 0, 0)) << i;
        EXPECT_EQ(combined->GetVertices()[4 + i], quad[i] * 2 + Vector3f(0, 5, 0)) << i;
    }

    // The batched filters name it; the loose one keeps the quad. The renderers store their
    // sub-mesh and no batch root.
    EncodingProvider provider;
    const int combinedInstance = assetsFileID * 100000 + combinedID;
    std::vector<int> filterMeshes, subsets, roots;
    // The nth filter and nth renderer belong to the same member, in the order A, B, Loose. Only
    // numbers are kept from each round, so both objects can be destroyed at its end.
    for (int n = 0; n < 3; ++n)
    {
        Object* filter = nullptr;
        level->ReadObject(FindLocalID(*level, ClassID(MeshFilter), n), 0, kCreateDefault, false, filter);
        ASSERT_NE(dynamic_pptr_cast<MeshFilter>(filter), nullptr);
        filterMeshes.push_back(static_cast<MeshFilter*>(filter)->GetSharedMesh().GetInstanceID());
        Object* renderer = nullptr;
        level->ReadObject(FindLocalID(*level, ClassID(MeshRenderer), n), 0, kCreateDefault, false, renderer);
        MeshRenderer* meshRenderer = dynamic_pptr_cast<MeshRenderer>(renderer);
        ASSERT_NE(meshRenderer, nullptr);
        // -1 stands for a renderer that stores no sub-mesh index, as expected of the loose one.
        subsets.push_back(meshRenderer->GetSubsetIndices().empty() ? -1 : int(meshRenderer->GetSubsetIndices()[0]));
        roots.push_back(meshRenderer->GetStaticBatchRoot().GetInstanceID());
        DestroySingleObject(filter);
        DestroySingleObject(renderer);
    }
    EXPECT_EQ(filterMeshes[0], combinedInstance);
    EXPECT_EQ(filterMeshes[1], combinedInstance);
    // Path ID 2 is the original quad.
    EXPECT_EQ(filterMeshes[2], assetsFileID * 100000 + 2);
    EXPECT_EQ(subsets, std::vector<int>({0, 1, -1}));
    EXPECT_EQ(roots, std::vector<int>({0, 0, 0}));

    // Two renderers of those sub-meshes draw once, over both ranges.
    std::vector<MeshRenderer*> renderers;
    DynamicBatcher batcher;
    VertexChannelBindings bindings;
    bindings.Bind(kSourcePosition, kTargetVertex);
    TransformInfo info = {};
    // The vertices are already in world space, so both renderers share an identity matrix; A's and
    // B's own transforms must not be applied a second time.
    info.worldMatrix.SetIdentity();
    for (int i = 0; i < 2; ++i)
    {
        // New renderers take the sub-mesh indices read from the level, but point straight at the
        // combined mesh. The ones read above are gone, and their references were only encoded
        // numbers.
        MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::CreateByClassID(ClassID(MeshRenderer)));
        renderer->SetMaterialCount(1);
        renderer->SetSubsetIndex(0, subsets[size_t(i)]);
        renderer->SetSharedMesh(combined);
        renderers.push_back(renderer);
    }
    // Drops the calls recorded so far, so that only the batch's own calls are counted.
    gl.Clear();
    for (MeshRenderer* renderer : renderers)
        batcher.Add(*renderer, renderer->GetSubsetIndex(0), &bindings, info, kNoScaleTransform);
    // The draw is counted only after the flush, which ends the batch.
    batcher.Flush();
    const auto draws = gl.Named("drawElements");
    ASSERT_EQ(draws.size(), 1u) << gl.Dump();
    // Six indices from each quad.
    EXPECT_EQ(draws[0].args.at(1), 12);
    const uint16_t* indices = static_cast<const uint16_t*>(draws[0].pointers.back());
    // B's indices are the quad's raised by the four vertices of A before it: 0, 2, 1 becomes 4, 6,
    // 5.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12), std::vector<uint16_t>({0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));

    // The renderers go before the mesh they point to, and the mesh before the device is withdrawn.
    for (MeshRenderer* renderer : renderers)
        DestroySingleObject(renderer);
    DestroySingleObject(combined);
    SetGfxDevice(nullptr);
}

TEST_F(DataBuilderTest, AStaticBatchGroupOfMoreThan65535VerticesIsRefusedNamingTheGroupAndObject)
{
    TemporaryFolder source, bundle;
    // 33000 vertices in two sub-meshes: the object brings them twice, 66000 in all.
    json geometry = {{"vertices", json::array()}, {"subMeshes", {{{"triangles", {0, 1, 2}}}, {{"triangles", {3, 4, 5}}}}}};
    // The positions repeat every 35 vertices and the triangles use only six of them, yet all 33000
    // count: the expected total leaves no room for merging duplicates or dropping unused vertices.
    for (int i = 0; i < 33000; ++i)
        geometry["vertices"].push_back({i % 7, i % 5, 0});
    json objects = json::array();
    for (const json& o : Member("A", {0, 0, 0}, {1, 1, 1}, "big"))
        objects.push_back(o);
    WriteLevel(ContentFolder(source.Path()), objects, geometry);
    LogCapture log;
    EXPECT_FALSE(Build(source.Path(), bundle.Path()));
    ASSERT_GE(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "static batch group \"big\": Level.json: object \"A\" (GameObject): the group would hold 66000 vertices, "
              "more than the 65535 one combined mesh can");
    // A refused build must leave no output folder behind.
    EXPECT_FALSE(std::filesystem::exists(bundle / "Data"));
}

TEST_F(DataBuilderTest, StaticBatchIsRefusedOutsideLevelGameObjects)
{
    TemporaryFolder source, bundle;
    // The empty group keeps the key off the game object, so the one set on the transform is the
    // only cause of the refusal.
    json objects = Member("A", {0, 0, 0}, {1, 1, 1}, "");
    objects[1]["staticBatch"] = "walls";  // the transform
    WriteLevel(ContentFolder(source.Path()), objects, kQuad);
    LogCapture log;
    EXPECT_FALSE(Build(source.Path(), bundle.Path()));
    ASSERT_GE(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Level.json: object \"A/T\": only game objects join a static batch group");
}
