/*
 * Builds mesh entries whose geometry is an OBJ or mesh JSON file and checks the stored mesh:
 * vertices, channels, sub-meshes, index order and bounds. WriteMeshContent lays out a level with
 * the entry and its geometry file, the build runs, and ReadBuiltMesh fetches the result, which the
 * test must destroy. The refusal tests run tables of bad entries through the same path and compare
 * the logged message, then check that no data folder was written.
 */
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <cstring>
#include <filesystem>

using nlohmann::json;
namespace fs = std::filesystem;

// Mesh entries whose geometry comes from an OBJ or mesh JSON file beside their source.
namespace
{
// One level whose shared assets hold the mesh entry, with the geometry file beside it.
void WriteMeshContent(const ContentFolder& folder, const json& mesh, const std::string& file, const std::string& text)
{
    folder.Write("Bundle.json", json::parse(R"({"levels": ["Levels/First.json"]})"));
    folder.Write("Levels/First.json", json{{"objects", json::array()}, {"assets", json::array({mesh})}});
    // With an empty name no geometry file is written, which the refusal cases use to refer to a
    // file that does not exist.
    if (!file.empty())
        folder.Write("Levels/" + file, text);
}

// The mesh after the preload data in the level's shared assets; destroyed by the caller.
Mesh* ReadBuiltMesh(const fs::path& bundle)
{
    std::unique_ptr<SerializedFile> shared = OpenDataFile(bundle / "Data/sharedassets0.assets");
    // A file that cannot be opened and an object that is not a mesh both end as null, so one check
    // in the test covers both.
    if (!shared)
        return nullptr;
    Object* object = nullptr;
    // Local ID 1 is the preload data, so the single asset of the level has 2.
    shared->ReadObject(2, 0, kCreateDefault, false, object);
    return dynamic_pptr_cast<Mesh>(object);
}

// Copies the stored indices of one sub-mesh into a vector, so that a test can compare them with a
// literal list.
std::vector<uint16_t> Indices(const Mesh& mesh, int subMesh)
{
    const SubMesh& range = mesh.GetSubMesh(subMesh);
    std::vector<uint16_t> indices(range.indexCount);
    // The indices are 16 bits wide, hence 2 bytes for each; indexCount counts indices, not bytes.
    std::memcpy(indices.data(), mesh.GetSubMeshIndexData(subMesh), indices.size() * 2);
    return indices;
}

// A square (a quad) in "Square", a triangle in "Roof", then a second face in "Square" again.
// The roof's second corner counts from the end (-2: position 4), and its third corner is
// a new triple; equal triples share their vertex.
const char* const kSquareObj = R"(# square and roof
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
g Square
f 1/1/1 2/2/1 3/3/1 4/4/1
usemtl Roof
f 1/1/1 -2/3/1 5/1/1
g Square
f 2/2/1 3/3/1 4/4/1
)";
}

TEST_F(DataBuilderTest, ObjGeometryBecomesSubMeshesInTheEnginesHandedness)
{
    TemporaryFolder source, bundle;
    WriteMeshContent(ContentFolder(source.Path()),
                 {{"id", "Square"},
                  {"class", "Mesh"},
                  {"geometry", "Square.obj"},
                  {"fields", {{"m_Name", "Square"}, {"m_MeshUsageFlags", 4}}}},
                 "Square.obj", kSquareObj);
    LogCapture log;
    ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
    Mesh* mesh = ReadBuiltMesh(bundle.Path());
    ASSERT_NE(mesh, nullptr);
    // A build that succeeds may still have logged something, and this geometry must pass without a
    // message.
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entries()[0].message : "");
    EXPECT_STREQ(mesh->GetName(), "Square");
    EXPECT_EQ(mesh->GetMeshUsageFlags(), 4);
    EXPECT_EQ(mesh->GetMeshCompression(), 0);

    // Corners 1/1/1 2/2/1 3/3/1 4/4/1 4/3/1 5/1/1 in order of first use.
    ASSERT_EQ(mesh->GetVertexCount(), 6);
    EXPECT_EQ(mesh->GetVertices()[2], Vector3f(1, 1, 0));
    // The fifth position is 0 0 1 in the file. The conversion negates z for positions and normals
    // alike.
    EXPECT_EQ(mesh->GetVertices()[5], Vector3f(0, 0, -1));
    ASSERT_EQ(mesh->GetUV().size(), 6u);
    // Vertex 4 is the corner 4/3/1, position 4 with the third UV. Position 4 with its own UV is
    // vertex 3, so a position used with two UVs becomes two vertices.
    EXPECT_EQ(mesh->GetUV()[4], Vector2f(1, 1));
    ASSERT_EQ(mesh->GetNormals().size(), 6u);
    EXPECT_EQ(mesh->GetNormals()[0], Vector3f(0, 0, -1));

    // Fans (0 1 2) (0 2 3) and (1 2 3), each wound back.
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    // Negating z mirrors the mesh, and swapping two corners of each triangle restores its facing:
    // (0 1 2) is stored as 0 2 1. The face after the second "g Square" joins the first sub-mesh
    // instead of starting a third.
    EXPECT_EQ(Indices(*mesh, 0), std::vector<uint16_t>({0, 2, 1, 0, 3, 2, 1, 3, 2}));
    // The roof's corners are vertices 0, 4 and 5: 1/1/1 is already known, -2/3/1 is position 4 of
    // the five defined, and 5/1/1 is new. Wound back, they are 0 5 4.
    EXPECT_EQ(Indices(*mesh, 1), std::vector<uint16_t>({0, 5, 4}));
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 3u);
    // The index data is shared, so this sub-mesh begins after the first one's 9 indices of 2
    // bytes.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 18u);
    // Both sub-meshes' triangles are the collision triangles, over the first six vertices.
    EXPECT_EQ(std::vector<uint32_t>(mesh->GetCollisionTriangles().begin(), mesh->GetCollisionTriangles().end()),
              std::vector<uint32_t>({0, 2, 1, 0, 3, 2, 1, 3, 2, 0, 5, 4}));
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 6);

    // Bounds from the converted positions: (0, 0, -1) to (1, 1, 0).
    EXPECT_EQ(mesh->GetBounds().m_Center, Vector3f(0.5f, 0.5f, -0.5f));
    // The extent is half the size: the box is 1 wide on each axis.
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    // The roof uses (0, 0, 0), (0, 1, 0) and (0, 0, -1), so its own box is flat in x and centred
    // at x = 0, unlike the box of the whole mesh.
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.m_Center, Vector3f(0, 0.5f, -0.5f));
    DestroySingleObject(mesh);
}

TEST_F(DataBuilderTest, MeshJsonGeometryKeepsItsChannelsAndMayBeStoredCompressed)
{
    // Four corners of a 2 x 2 square with each channel filled, so that a lost or reordered channel
    // shows. The bind pose is an identity matrix with a 5 at index 3, the end of the first row,
    // and the second vertex is shared equally by two bones.
    const json geometry = {
        {"vertices", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}},
        {"normals", {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
        {"uv", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"colors", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}}},
        {"boneWeights",
         {{{"weight", {1, 0, 0, 0}}, {"boneIndex", {0, 0, 0, 0}}},
          {{"weight", {0.5, 0.5, 0, 0}}, {"boneIndex", {0, 1, 0, 0}}},
          {{"weight", {1, 0, 0, 0}}, {"boneIndex", {1, 0, 0, 0}}},
          {{"weight", {1, 0, 0, 0}}, {"boneIndex", {1, 0, 0, 0}}}}},
        {"bindPoses", {{1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
        {"subMeshes", {{{"strip", {0, 1, 2, 3}}}, {{"triangles", {0, 1, 2}}}}}};
    // The same geometry is built plain and at compression level 1; where the stored precision
    // differs, the expected value below depends on the level.
    for (int level : {0, 1})
    {
        SCOPED_TRACE(level);
        TemporaryFolder source, bundle;
        WriteMeshContent(ContentFolder(source.Path()),
                     {{"id", "Quad"},
                      {"class", "Mesh"},
                      {"geometry", "Quad.mesh.json"},
                      {"fields", {{"m_Name", "Quad"}, {"m_MeshCompression", level}}}},
                     "Quad.mesh.json", geometry.dump());
        LogCapture log;
        ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
        Mesh* mesh = ReadBuiltMesh(bundle.Path());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entries()[0].message : "");
        EXPECT_EQ(mesh->GetMeshCompression(), level);
        ASSERT_EQ(mesh->GetVertexCount(), 4);
        // Positions span 2 in 20 bits when compressed; exact when plain.
        EXPECT_NEAR(mesh->GetVertices()[3].x, 2.0f, level ? 2.0 / 1048575 : 0.0);
        ASSERT_EQ(mesh->GetNormals().size(), 4u);
        EXPECT_EQ(mesh->GetNormals()[1], Vector3f(0, 0, -1));
        ASSERT_EQ(mesh->GetUV().size(), 4u);
        EXPECT_EQ(mesh->GetUV()[3], Vector2f(1, 1));
        ASSERT_EQ(mesh->GetColors().size(), 4u);
        // Colours given as fractions are stored as bytes: 1 becomes 255, and the alpha of 0 stays
        // 0.
        EXPECT_EQ(mesh->GetColors()[3], ColorRGBA32(255, 255, 255, 0));
        ASSERT_EQ(mesh->GetSkin().size(), 4u);
        // Compressed weights have 31 steps. 0.5 * 31 is 15.5, which is stored as 16 and reads back
        // as 16 / 31, about 0.516.
        EXPECT_FLOAT_EQ(mesh->GetSkin()[1].weight[1], level ? 16.0f / 31 : 0.5f);
        EXPECT_EQ(mesh->GetSkin()[2].boneIndex[0], 1);
        ASSERT_EQ(mesh->GetBindPose().size(), 1u);
        // Row 0, column 3 is index 3 of the sixteen numbers, which shows that they are read row by
        // row.
        EXPECT_EQ(mesh->GetBindPose()[0].Get(0, 3), 5.0f);
        ASSERT_EQ(mesh->GetSubMeshCount(), 2);
        EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 2u);
        // A strip of n indices makes n - 2 triangles, so the four here make two.
        EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);
        EXPECT_EQ(Indices(*mesh, 1), std::vector<uint16_t>({0, 1, 2}));
        EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(1, 1, 0));
        DestroySingleObject(mesh);
    }
}

TEST_F(DataBuilderTest, RefusesGeometryItCannotReadNamingTheLineAndWritesNothing)
{
    const json entry = {{"id", "Crate"}, {"class", "Mesh"}, {"geometry", "Crate.obj"}};
    // Replaces or adds one key of the good entry, leaving the rest as it is.
    auto with = [&](const char* key, json value) {
        json changed = entry;
        changed[key] = std::move(value);
        return changed;
    };
    const std::string where = "Levels/First.json: object \"Crate\", field \"geometry\": ";
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::string many;
    // Makes 65536 vertices, beyond the 65000 that the expected message allows. Each one ends in a
    // comma, and the last comma is cut off below because JSON does not accept it; otherwise the
    // case would fail as malformed.
    for (int i = 0; i < 65536; ++i)
        many += "[" + std::to_string(i) + ", 0, 0],";
    many = "{\"vertices\": [" + many.substr(0, many.size() - 1) + "]}";
    struct Case
    {
        const char* what;
        json entry;
        std::string file, text;
        // A beginning is enough because some messages end in text from the system or the JSON
        // library, such as the reason a file cannot be opened.
        std::string message;  // the refusal begins so
    };
    const Case cases[] = {
        {"another class", with("class", "BuilderTestAsset"), "", "",
         "Levels/First.json: object \"Crate\": only a Mesh takes its geometry from a file"},
        {"no mesh file", with("geometry", "Crate.png"), "", "",
         where + "\"geometry\" must name a .obj or .mesh.json file beside the source"},
        {"unreadable", entry, "", "", where + "the geometry \"Crate.obj\" cannot be read ("},
        {"outside the content", with("geometry", "../../Crate.obj"), "", "",
         where + "the geometry \"../../Crate.obj\" is outside the content folder"},
        {"a malformed statement", entry, "Crate.obj", "v 0 0 0\nv 1 2\n",
         where + "Crate.obj line 2: \"v\" takes 3 to 4 numbers, not 2"},
        {"not a number", entry, "Crate.obj", "v 0 0 zero\n", where + "Crate.obj line 1: \"zero\" is not a number"},
        {"an unknown statement", entry, "Crate.obj", triangle + "curv 0 1\n",
         where + "Crate.obj line 4: \"curv\" is no statement the mesh reader knows"},
        {"an index out of range", entry, "Crate.obj", triangle + "f 1 2 9\n",
         where + "Crate.obj line 4: the position index 9 is out of range (3 are defined)"},
        {"an index of 0", entry, "Crate.obj", triangle + "f 0 1 2\n",
         where + "Crate.obj line 4: \"0\" is no position index"},
        {"a face of two corners", entry, "Crate.obj", triangle + "\n# edge\nf 1 2\n",
         where + "Crate.obj line 6: a face of 2 corners: a face needs at least 3"},
        {"corners of unequal channels", entry, "Crate.obj", triangle + "vt 0 0\nf 1/1 2/1 3\n",
         where + "Crate.obj line 5: the corner \"3\" gives other channels than the corners before it"},
        {"over 65535 vertices", with("geometry", "Crate.mesh.json"), "Crate.mesh.json", many,
         where + "Crate.mesh.json: \"vertices\": Mesh.vertices is too large. A mesh may not have more than 65000 "
                 "vertices."},
        {"channels of unequal length", with("geometry", "Crate.mesh.json"), "Crate.mesh.json",
         R"({"vertices": [[0,0,0], [1,0,0], [0,1,0]], "normals": [[0,0,1], [0,0,1]]})",
         where + "Crate.mesh.json: \"normals\": Mesh.normals is out of bounds. The supplied array needs to be the "
                 "same size as the Mesh.vertices array."},
        {"a triangle index out of range", with("geometry", "Crate.mesh.json"), "Crate.mesh.json",
         R"({"vertices": [[0,0,0], [1,0,0], [0,1,0]], "subMeshes": [{"triangles": [0, 1, 3]}]})",
         where + "Crate.mesh.json: \"subMeshes\"[0]: the index 3 (at 2) is out of range (3 vertices)"},
        {"malformed JSON", with("geometry", "Crate.mesh.json"), "Crate.mesh.json", "{\"vertices\": [",
         where + "Crate.mesh.json: [json.exception.parse_error"},
        {"an unknown key", with("geometry", "Crate.mesh.json"), "Crate.mesh.json", R"({"vertex": []})",
         where + "Crate.mesh.json: unknown key \"vertex\""},
        {"a compression level past 3", with("fields", {{"m_MeshCompression", 4}}), "Crate.obj", triangle,
         "Levels/First.json: object \"Crate\", field \"m_MeshCompression\": 0 stores the mesh plain, 1 to 3 "
         "compress it"},
        {"a field the geometry sets", with("fields", {{"m_Vertices", json::array()}}), "Crate.obj", triangle,
         "Levels/First.json: object \"Crate\" (Mesh), field \"m_Vertices\": the builder sets this field"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryFolder source, bundle;
        WriteMeshContent(ContentFolder(source.Path()), c.entry, c.file, c.text);
        LogCapture log;
        EXPECT_FALSE(Build(source.Path(), bundle.Path()));
        ASSERT_GE(log.Count(), 1u);
        // The refusal is expected to be the last message, whatever was logged before it.
        const std::string& message = log.Entries().back().message;
        // A message shorter than the expected beginning gives a shorter piece and simply compares
        // unequal.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_FALSE(fs::exists(bundle / "Data"));
    }
}

// Normals from the faces (in place of none) and the list made one strip: (0, 1, 2), (2, 1, 3)
// face +z ((2, 0, 0) x (0, 2, 0)) and become the strip (3, 2, 1, 0).
TEST_F(DataBuilderTest, MeshEntriesMayRecalculateNormalsAndOptimizeIntoStrips)
{
    // The square gives no normals and lists its two triangles separately, so both normals and
    // strip in the result must come from the two requested steps.
    const json geometry = {{"vertices", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}},
                           {"subMeshes", {{{"triangles", {0, 1, 2, 2, 1, 3}}}}}};
    TemporaryFolder source, bundle;
    WriteMeshContent(ContentFolder(source.Path()),
                 {{"id", "Quad"},
                  {"class", "Mesh"},
                  {"geometry", "Quad.mesh.json"},
                  {"recalculateNormals", true},
                  {"optimize", true},
                  {"fields", {{"m_Name", "Quad"}}}},
                 "Quad.mesh.json", geometry.dump());
    LogCapture log;
    ASSERT_TRUE(Build(source.Path(), bundle.Path())) << (log.Count() ? log.Entries()[0].message : "");
    Mesh* mesh = ReadBuiltMesh(bundle.Path());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetNormals().size(), 4u);
    for (const Vector3f& normal : mesh->GetNormals())
        EXPECT_EQ(normal, Vector3f(0, 0, 1));
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 2u);
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);
    // The strip 3 2 1 0 holds (3, 2, 1), which is (2, 1, 3) begun at another corner, and then (2,
    // 1, 0). Every second triangle of a strip is turned round, which makes that (1, 2, 0), the
    // same as (0, 1, 2). Both keep their facing.
    EXPECT_EQ(Indices(*mesh, 0), std::vector<uint16_t>({3, 2, 1, 0}));
    DestroySingleObject(mesh);

    // Without the two steps the list and the absence of normals stay.
    TemporaryFolder plainSource, plainBundle;
    // "optimize" is given as false and "recalculateNormals" is left out, which covers both ways of
    // not asking for a step.
    WriteMeshContent(ContentFolder(plainSource.Path()),
                 {{"id", "Quad"}, {"class", "Mesh"}, {"geometry", "Quad.mesh.json"}, {"optimize", false}},
                 "Quad.mesh.json", geometry.dump());
    ASSERT_TRUE(Build(plainSource.Path(), plainBundle.Path()));
    mesh = ReadBuiltMesh(plainBundle.Path());
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->GetNormals().empty());
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 0u);
    EXPECT_EQ(Indices(*mesh, 0), std::vector<uint16_t>({0, 1, 2, 2, 1, 3}));
    DestroySingleObject(mesh);
}

TEST_F(DataBuilderTest, RefusesMeshStepsThatAreNotFlagsOrHaveNoGeometry)
{
    const std::string where = "Levels/First.json: object \"Quad\": ";
    // An entry and the whole message expected for it, as these texts have no part that depends on
    // the system.
    struct Case
    {
        json entry;
        std::string message;
    };
    // The number 1 does not pass for true: the flag must be a JSON boolean. The second entry has
    // no "geometry" key, so the step has nothing to work on even though Quad.obj lies beside the
    // source.
    const Case cases[] = {
        {{{"id", "Quad"}, {"class", "Mesh"}, {"geometry", "Quad.obj"}, {"optimize", 1}},
         where + "\"optimize\" must be true or false"},
        {{{"id", "Quad"}, {"class", "Mesh"}, {"recalculateNormals", true}},
         where + "\"recalculateNormals\" applies to a mesh whose geometry comes from a file (\"geometry\")"},
    };
    for (const Case& c : cases)
    {
        TemporaryFolder source, bundle;
        // The geometry file is valid in both cases, so the refusal can come only from the entry.
        WriteMeshContent(ContentFolder(source.Path()), c.entry, "Quad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        LogCapture log;
        EXPECT_FALSE(Build(source.Path(), bundle.Path())) << c.message;
        ASSERT_GE(log.Count(), 1u) << c.message;
        EXPECT_EQ(log.Entries().back().message, c.message);
        EXPECT_FALSE(fs::exists(bundle / "Data"));
    }
}
