/*
 * Checks the serialized form of a mesh in both directions against bytes that the tests compose
 * themselves. StoredMesh holds the stored rows as editable members, and its Write turns them into
 * bytes through Bytes, so the mesh's writer has an independent form to match and its reader can be
 * fed inconsistent ones. TriangleForm and MakeTriangleMesh must describe the same triangle,
 * because the plain byte comparison sets one against the other. The tests go from the type tree
 * through the plain and compressed forms to damaged input and to collision cooking after a read.
 */
#include "MeshTestSupport.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Common/LogCapture.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <functional>

namespace
{
// Little-endian pieces of a stored form, written from the format's byte table.
struct Bytes
{
    std::vector<uint8_t> data;
    void U8(uint8_t v) { data.push_back(v); }
    void U32(uint32_t v)
    {
        // Shifting puts the low byte first whatever the host's byte order: 0x04030201 becomes 1,
        // 2, 3, 4.
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // Pads relative to the start of `data`, so one Bytes must hold the whole form from its first
    // byte. Five bytes grow to eight; a size that is already a multiple of four gets nothing.
    void Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    void Raw(const std::vector<uint8_t>& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }
};

// A packed run of floats: item count, range, start, byte count, the packed bytes, then the bit
// width. The members are independent, so a test can give a count that the bytes don't support.
// Left at its defaults it still takes 20 bytes: four words and the padded bit width.
struct StoredFloatVector
{
    uint32_t items = 0;
    float range = 0, start = 0;
    std::vector<uint8_t> data;
    uint8_t bits = 0;
    void Write(Bytes& b) const
    {
        b.U32(items);
        b.F32(range);
        b.F32(start);
        b.U32(uint32_t(data.size()));
        b.Raw(data);
        // The packed bytes can end anywhere, and the bit width after them is a single byte, so
        // both need their own padding. Without either one, every later row would shift.
        b.Align();
        b.U8(bits);
        b.Align();
    }
};

// The integer variant has no range or start, because its values are stored as they are. Empty, it
// takes 12 bytes: two words and the padded bit width.
struct StoredIntVector
{
    uint32_t items = 0;
    std::vector<uint8_t> data;
    uint8_t bits = 0;
    void Write(Bytes& b) const
    {
        b.U32(items);
        b.U32(uint32_t(data.size()));
        b.Raw(data);
        b.Align();
        b.U8(bits);
        b.Align();
    }
};

// A mesh's stored form, composed row by row from the table rather than by the mesh's writer.
struct StoredMesh
{
    std::string name = "T";
    uint32_t use16 = 1;
    std::vector<std::array<uint32_t, 12>> subMeshes;  // six numbers, then the box's six floats' bits
    uint8_t compression = 0;
    std::vector<uint8_t> indexBuffer;
    std::vector<float> vertices, uv, uv1, tangents, normals, bindPoses;  // flat components
    std::vector<uint32_t> skinWords;                                    // 8 words a vertex
    StoredFloatVector packedFloats[5];  // vertices, UV, bind poses, normals, tangents
    StoredIntVector packedInts[5];      // weights, normal signs, tangent signs, bone indices, triangles
    float bounds[6] = {0, 0, 0, 0, 0, 0};
    std::vector<uint32_t> colors, collisionTriangles;
    uint32_t collisionVertexCount = 0, usage = 0;

    // Emits the rows in their fixed order. The bytes carry no field names, so a row that is moved
    // or left out makes everything after it read as something else. Nothing here checks that the
    // members agree with each other, which is what lets the damaged cases be written.
    std::vector<uint8_t> Write() const
    {
        Bytes b;
        b.U32(uint32_t(name.size()));
        for (char c : name)
            b.U8(uint8_t(c));
        // The characters are padded to a word: "T" takes four bytes of length, one character and
        // three zeros.
        b.Align();
        b.U32(use16);
        b.U32(uint32_t(subMeshes.size()));
        for (const auto& s : subMeshes)
            for (uint32_t word : s)
                b.U32(word);
        b.U8(compression);
        b.Align();
        b.U32(uint32_t(indexBuffer.size()));
        b.Raw(indexBuffer);
        b.Align();
        // Writes the number of elements, not of floats, and then every component: nine floats with
        // `per` 3 give a count of 3. The division drops a remainder while the loop still writes
        // it, so the vector must hold whole elements.
        auto floats = [&](const std::vector<float>& v, size_t per) {
            b.U32(uint32_t(v.size() / per));
            for (float f : v)
                b.F32(f);
        };
        floats(vertices, 3);
        b.U32(uint32_t(skinWords.size() / 8));
        for (uint32_t w : skinWords)
            b.U32(w);
        floats(bindPoses, 16);
        floats(uv, 2);
        floats(uv1, 2);
        floats(tangents, 4);
        floats(normals, 3);
        // All ten packed vectors are written even for a plain mesh, where they are empty, floats
        // before integers. The index in each array is the position in the row, so the tests pick a
        // field by number.
        for (const StoredFloatVector& v : packedFloats)
            v.Write(b);
        for (const StoredIntVector& v : packedInts)
            v.Write(b);
        for (float f : bounds)
            b.F32(f);
        b.U32(uint32_t(colors.size()));
        for (uint32_t c : colors)
            b.U32(c);
        b.U32(uint32_t(collisionTriangles.size()));
        for (uint32_t t : collisionTriangles)
            b.U32(t);
        b.U32(collisionVertexCount);
        b.U32(usage);
        return b.data;
    }
};

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The triangle (0,0,0) (1,0,0) (0,1,0) with indices 0 1 2 and colours (1,2,3,4) (5,6,7,8)
// (9,10,11,12), as the table stores it.
StoredMesh TriangleForm()
{
    StoredMesh m;
    // Words 0 and 1 are the start and the index count, and word 5 is the vertex count; the damaged
    // cases change these. The box is stored as centre (0.5, 0.5, 0) and extent (0.5, 0.5, 0), kept
    // as bit patterns because the row is an array of integers.
    m.subMeshes.push_back({0, 3, 0, 1, 0, 3, Bits(0.5f), Bits(0.5f), 0, Bits(0.5f), Bits(0.5f), 0});
    // Each 16-bit index takes two bytes, low byte first, so the three indices make six bytes and
    // the writer has to pad by two.
    m.indexBuffer = {0, 0, 1, 0, 2, 0};
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Elements 0 to 2 are the centre and 3 to 5 the extent. The triangle is flat, so both z values
    // stay 0.
    m.bounds[0] = m.bounds[1] = m.bounds[3] = m.bounds[4] = 0.5f;
    // Red sits in the low byte of the word, so 0x04030201 is written as 1, 2, 3, 4.
    m.colors = {0x04030201u, 0x08070605u, 0x0C0B0A09u};
    return m;
}

// Gives the tests the same triangle by two routes: built through the setters, or read from
// composed bytes.
class MeshStoredForm : public MeshTest
{
protected:
    // The triangle above, made through the setters.
    MeshHandle MakeTriangleMesh()
    {
        MeshHandle mesh = MakeMesh();
        mesh->SetName("T");
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        const uint16_t indices[3] = {0, 1, 2};
        // The setter takes float colours while the form stores bytes, so each component is a whole
        // number of 255ths and converts back to exactly that number.
        const ColorRGBA colors[3] = {ColorRGBA(1 / 255.f, 2 / 255.f, 3 / 255.f, 4 / 255.f),
                                     ColorRGBA(5 / 255.f, 6 / 255.f, 7 / 255.f, 8 / 255.f),
                                     ColorRGBA(9 / 255.f, 10 / 255.f, 11 / 255.f, 12 / 255.f)};
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't
        // be used in a function that returns a handle.
        EXPECT_TRUE(mesh->SetVertices(positions, 3));
        EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kIndices16Bit));
        EXPECT_TRUE(mesh->SetColors(colors, 3));
        return mesh;
    }

    // Reads the bytes into a fresh mesh; the log of the read lands in `log`.
    MeshHandle Read(const std::vector<uint8_t>& bytes)
    {
        MeshHandle mesh = MakeMesh();
        ReadObjectFromVector(mesh.get(), bytes);
        return mesh;
    }
};

// A walk over a stored form, for rows whose place depends on what comes before.
struct Cursor
{
    // A reference, so the bytes must outlive the cursor and must not be resized while it is in
    // use.
    const std::vector<uint8_t>& data;
    size_t at = 0;
    uint32_t U32()
    {
        uint32_t v = 0;
        // `at()` is asked for the last of the four bytes, so a read past the end throws instead of
        // copying from outside the vector. Stepping back three then gives the first byte.
        std::memcpy(&v, &data.at(at + 3) - 3, 4);
        at += 4;
        return v;
    }
    void Skip(size_t n) { at += n; }
    void Align() { at = (at + 3) & ~size_t(3); }
};
}

TEST_F(MeshStoredForm, TheTypeTreeIsMeshVersion5WithItsEighteenFieldsAndFlags)
{
    MeshHandle mesh = MakeMesh();
    TypeTreeNode root;
    GenerateTypeTree(*mesh, &root);
    EXPECT_EQ(root.m_Type, "Mesh");
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Version, 5);

    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    const Field expected[] = {
        {"m_Name", "string", 1},
        {"m_Use16BitIndices", "int", 1},
        {"m_SubMeshes", "vector", 1},
        {"m_MeshCompression", "UInt8", kAlignBytesFlag},
        {"m_IndexBuffer", "vector", 1},
        {"m_Vertices", "vector", 1},
        {"m_Skin", "vector", 1},
        {"m_BindPose", "vector", 1},
        {"m_UV", "vector", 1},
        {"m_UV1", "vector", 1},
        {"m_Tangents", "vector", 1},
        {"m_Normals", "vector", 1 | kAlignBytesFlag},
        {"m_CompressedMesh", "CompressedMesh", 1},
        {"m_LocalAABB", "AABB", 1},
        {"m_Colors", "vector", 1},
        {"m_CollisionTriangles", "vector", 1},
        {"m_CollisionVertexCount", "int", 1},
        {"m_MeshUsageFlags", "int", 1},
    };
    // Fatal on a mismatch, because the loop below advances `child` once per expected field without
    // testing for the end of the list.
    ASSERT_EQ(root.m_Children.size(), std::size(expected));
    auto child = root.m_Children.begin();
    for (const Field& field : expected)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        // The masked flag tells of alignment somewhere below a node, not of the field's own flags,
        // so it is left out of the comparison.
        EXPECT_EQ(child->m_MetaFlag & ~kAnyChildUsesAlignBytesFlag, field.flags);
        ++child;
    }

    const TypeTreeNode* color = root.FindPath("m_Colors.Array.data");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->m_Type, "ColorRGBA");
    EXPECT_EQ(color->m_Version, 2);
    // The element carries the field's 1 and its own 0x2000; "rgba" its own 1 and both of those.
    EXPECT_EQ(color->m_MetaFlag, 0x2001u);
    ASSERT_EQ(color->m_Children.size(), 1u);
    EXPECT_EQ(color->m_Children.front().m_Name, "rgba");
    EXPECT_EQ(color->m_Children.front().m_Type, "UInt32");
    EXPECT_EQ(color->m_Children.front().m_MetaFlag, 0x2001u);

    const char* const influence[] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]",
                                     "boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    const TypeTreeNode* skin = root.FindPath("m_Skin.Array.data");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->m_Type, "BoneInfluence");
    ASSERT_EQ(skin->m_Children.size(), 8u);
    auto weight = skin->m_Children.begin();
    for (const char* name : influence)
        EXPECT_EQ((weight++)->m_Name, name);

    const char* const packed[] = {"m_Vertices", "m_UV", "m_BindPoses", "m_Normals", "m_Tangents",
                                  "m_Weights", "m_NormalSigns", "m_TangentSigns", "m_BoneIndices", "m_Triangles"};
    const TypeTreeNode* compressed = root.FindPath("m_CompressedMesh");
    ASSERT_EQ(compressed->m_Children.size(), 10u);
    auto vector = compressed->m_Children.begin();
    for (const char* name : packed)
    {
        EXPECT_EQ(vector->m_Name, name);
        EXPECT_EQ(vector->m_Type, "PackedBitVector");
        ++vector;
    }
    const TypeTreeNode* bitSize = root.FindPath("m_CompressedMesh.m_Vertices.m_BitSize");
    ASSERT_NE(bitSize, nullptr);
    // The bit width is one byte, and this flag is what pads it to a word, as StoredIntVector and
    // StoredFloatVector do with their last Align.
    EXPECT_NE(bitSize->m_MetaFlag & kAlignBytesFlag, 0u);
    // Three children for an integer vector, matching the item count, data and bit width that
    // StoredIntVector writes.
    EXPECT_EQ(root.FindPath("m_CompressedMesh.m_Triangles")->m_Children.size(), 3u);
}

TEST_F(MeshStoredForm, APlainMeshWritesTheBytesOfTheTable)
{
    MeshHandle mesh = MakeTriangleMesh();
    std::vector<UInt8> written;
    WriteObjectToVector(*mesh, &written);
    const std::vector<uint8_t> expected = TriangleForm().Write();
    // Compares every byte, but only as well as StoredMesh::Write is right. The two checks below
    // therefore look at chosen rows against literal bytes.
    ASSERT_EQ(written, expected);

    // The index row: count 6, the six bytes, two zero bytes; then the three positions.
    const size_t indexRow = 8 + 4 + 4 + 48 + 4;
    // The offset is 68: 8 for the padded name, 4 for the 16-bit switch, 4 for the sub-mesh count,
    // 48 for the sub-mesh's twelve words and 4 for the padded compression byte. The last word of
    // the slice is the position count, 3.
    const std::vector<uint8_t> row(written.begin() + indexRow, written.begin() + indexRow + 16);
    EXPECT_EQ(row, std::vector<uint8_t>({6, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    // Colour (1, 2, 3, 4) is the bytes 1, 2, 3, 4 after the colour count.
    const size_t colorRow = written.size() - 28;
    // Counted from the end: 16 bytes for the colour count and three colours, then 12 for the empty
    // collision triangle count, the collision vertex count and the usage flags.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + colorRow, written.begin() + colorRow + 8),
              std::vector<uint8_t>({3, 0, 0, 0, 1, 2, 3, 4}));
}

TEST_F(MeshStoredForm, APlainMeshReadsBackExactly)
{
    MeshHandle mesh = Read(TriangleForm().Write());
    ASSERT_EQ(mesh->GetVertexCount(), 3);
    EXPECT_EQ(mesh->GetVertices()[1], Vector3f(1, 0, 0));
    EXPECT_EQ(mesh->GetTotalIndexCount(), 3);
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 1u);
    ASSERT_EQ(mesh->GetColors().size(), 3u);
    EXPECT_EQ(mesh->GetColors()[0], ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(mesh->GetColors()[2], ColorRGBA32(9, 10, 11, 12));
    EXPECT_EQ(mesh->GetBounds().m_Center, Vector3f(0.5f, 0.5f, 0));
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
}

TEST_F(MeshStoredForm, ACompressedMeshKeepsOnlyBindPosesAndColoursPlainAndReadsBack)
{
    MeshHandle mesh = MakeTriangleMesh();
    // The second normal differs from the first only in the sign of z, and the third has two
    // nonzero components, so a lost sign and a coarse value both show up after the read.
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0.6f, 0, 0.8f)};
    const Vector2f uv[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    const Vector4f tangents[3] = {Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1)};
    BoneInfluence skin[3];
    skin[0].weight[0] = 1;
    skin[1].weight[0] = 0.5f;
    skin[1].weight[1] = 0.5f;
    skin[1].boneIndex[1] = 1;
    skin[2].weight[0] = 1;
    skin[2].boneIndex[0] = 1;
    Matrix4x4f pose = Matrix4x4f::identity;
    // Moves the pose away from identity, so a bind pose that was defaulted instead of read would
    // be noticed.
    pose.Get(0, 3) = 2;
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    ASSERT_TRUE(mesh->SetUV(uv, 3));
    ASSERT_TRUE(mesh->SetTangents(tangents, 3));
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    mesh->SetBindPoses(&pose, 1);
    mesh->SetMeshCompression(1);

    std::vector<UInt8> written;
    WriteObjectToVector(*mesh, &written);
    // Writing leaves the mesh as it was.
    EXPECT_EQ(mesh->GetVertexCount(), 3);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 6u);

    Cursor c{written};
    // Goes past the name, the switch, the sub-mesh count and the sub-mesh, 64 bytes in all, to the
    // compression byte. The next skip covers that byte and its padding.
    c.Skip(8 + 4 + 4 + 48);
    EXPECT_EQ(written[c.at], 1u);
    c.Skip(4);
    EXPECT_EQ(c.U32(), 0u) << "index buffer";
    EXPECT_EQ(c.U32(), 0u) << "vertices";
    EXPECT_EQ(c.U32(), 0u) << "skin";
    EXPECT_EQ(c.U32(), 1u) << "bind poses";
    // One bind pose is sixteen floats, 64 bytes. With the arrays around it empty, each of them is
    // just a zero count, so the following rows can be read word by word.
    c.Skip(64);
    EXPECT_EQ(c.U32(), 0u) << "uv";
    EXPECT_EQ(c.U32(), 0u) << "uv1";
    EXPECT_EQ(c.U32(), 0u) << "tangents";
    EXPECT_EQ(c.U32(), 0u) << "normals";
    // Items are components, not vertices: three positions of three floats make 9.
    EXPECT_EQ(c.U32(), 9u) << "packed positions";
    // The colours follow the packed record and the box, plain.
    EXPECT_EQ(std::vector<uint8_t>(written.end() - 28, written.end() - 12),
              std::vector<uint8_t>({3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    MeshHandle read = Read(written);
    ASSERT_EQ(read->GetVertexCount(), 3);
    // Positions span 1 with 20 bits: within 1 / (2^20 - 1).
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(read->GetVertices()[i][k], mesh->GetVertices()[i][k], 1.0 / 1048575);
    EXPECT_EQ(read->GetIndexBuffer().size(), 6u);
    EXPECT_EQ(std::memcmp(read->GetIndexBuffer().data(), mesh->GetIndexBuffer().data(), 6), 0);
    ASSERT_EQ(read->GetNormals().size(), 3u);
    EXPECT_EQ(read->GetNormals()[1], Vector3f(0, 0, -1));
    // The tolerance is one step of 8 bits across the range from -1 to 1, which is 2 / 255.
    EXPECT_NEAR(read->GetNormals()[2].x, 0.6f, 2.0f / 255);
    ASSERT_EQ(read->GetUV().size(), 3u);
    EXPECT_EQ(read->GetUV()[1], Vector2f(1, 0));
    ASSERT_EQ(read->GetTangents().size(), 3u);
    EXPECT_EQ(read->GetTangents()[1].w, -1.0f);
    ASSERT_EQ(read->GetSkin().size(), 3u);
    // Weights come back in 31sts. Half is 15.5 of them, which can't be stored, so the pair returns
    // as 15 and 16 and still adds up to exactly 1.
    EXPECT_FLOAT_EQ(read->GetSkin()[1].weight[0], 15.0f / 31);
    EXPECT_FLOAT_EQ(read->GetSkin()[1].weight[1], 16.0f / 31);
    EXPECT_EQ(read->GetSkin()[2].boneIndex[0], 1);
    ASSERT_EQ(read->GetBindPose().size(), 1u);
    EXPECT_EQ(read->GetBindPose()[0].Get(0, 3), 2.0f);
    EXPECT_EQ(read->GetColors()[1], ColorRGBA32(5, 6, 7, 8));
}

namespace
{
// One way to damage a good form. `mutate` gets a fresh TriangleForm, so a case changes just what
// it needs and doesn't see the changes of the others.
struct HostileCase
{
    const char* what;
    std::function<void(StoredMesh&)> mutate;
    const char* field;  // named in the refusal
};
}

TEST_F(MeshStoredForm, HostileStoredDataIsRefusedNamingTheFieldAndLeavesTheMeshEmpty)
{
    // Each case aims at one refusal and keeps the other rows from being refused first. The start
    // of 0xFFFFFFFE is chosen for wrap-around: adding the count of 3 gives 1 in 32 bits, so a
    // check by a plain 32-bit sum would let it pass.
    const HostileCase cases[] = {
        {"normals shorter than the positions", [](StoredMesh& m) { m.normals = {0, 0, 1, 0, 0, 1}; }, "m_Normals"},
        {"colours longer than the positions", [](StoredMesh& m) { m.colors.push_back(0); }, "m_Colors"},
        {"uv of one vertex", [](StoredMesh& m) { m.uv = {0, 0}; }, "m_UV"},
        {"skin of one vertex", [](StoredMesh& m) { m.skinWords.assign(8, 0); }, "m_Skin"},
        {"65536 vertices",
         [](StoredMesh& m) {
             m.vertices.assign(65536 * 3, 0.0f);
             // Three colours would not match 65536 positions either, so they are removed to leave
             // the vertex count as the thing refused.
             m.colors.clear();
         },
         "m_Vertices"},
        {"an index past the vertices", [](StoredMesh& m) { m.indexBuffer[4] = 3; }, "m_IndexBuffer"},
        {"an index past the vertices among many",
         [](StoredMesh& m) {
             // 27 indices: the ninth is 3, in the part read eight at a time.
             m.indexBuffer.assign(54, 0);
             m.indexBuffer[2 * 9] = 3;
             // The sub-mesh has to cover all 27 indices, or its row would no longer describe the
             // buffer. 27 is three groups of eight and three left over.
             m.subMeshes[0][1] = 27;
         },
         "m_IndexBuffer"},
        {"an odd index buffer", [](StoredMesh& m) { m.indexBuffer.push_back(0); }, "m_IndexBuffer"},
        {"a sub-mesh past the index buffer", [](StoredMesh& m) { m.subMeshes[0][1] = 4; }, "m_SubMeshes[0]"},
        {"a sub-mesh starting past it", [](StoredMesh& m) { m.subMeshes[0][0] = 0xFFFFFFFE; }, "m_SubMeshes[0]"},
        {"a sub-mesh vertex range past the vertices", [](StoredMesh& m) { m.subMeshes[0][5] = 4; }, "m_SubMeshes[0]"},
        {"a collision index past the vertices",
         [](StoredMesh& m) { m.collisionTriangles = {0, 1, 3}; },
         "m_CollisionTriangles"},
        {"a collision vertex count past the vertices",
         [](StoredMesh& m) { m.collisionVertexCount = 4; },
         "m_CollisionVertexCount"},
        {"packed positions without their bytes",
         [](StoredMesh& m) {
             m.compression = 1;
             m.packedFloats[0].items = 9;
             m.packedFloats[0].bits = 20;
             // Nine items of 20 bits are 180 bits, which need 23 bytes. One byte fewer is given.
             m.packedFloats[0].data.assign(22, 0);
             m.indexBuffer.clear();
             m.vertices.clear();
         },
         "m_CompressedMesh.m_Vertices"},
        {"packed indices of 33 bits",
         [](StoredMesh& m) {
             m.compression = 1;
             m.packedInts[4].items = 1;
             m.packedInts[4].bits = 33;
             // One item of 33 bits needs five bytes, so eight are enough and only the width is
             // wrong.
             m.packedInts[4].data.assign(8, 0);
         },
         "m_CompressedMesh.m_Triangles"},
        {"packed normals for fewer vertices",
         [](StoredMesh& m) {
             m.compression = 1;
             m.packedFloats[0].items = 9;
             m.packedFloats[0].bits = 8;
             m.packedFloats[0].data.assign(9, 0);
             // Normals are packed as two components each, with the sign of the third kept apart.
             // Four items are two normals, while nine position items are three vertices.
             m.packedFloats[3].items = 4;
             m.packedFloats[3].bits = 8;
             m.packedFloats[3].data.assign(4, 0);
         },
         "m_CompressedMesh.m_Normals"},
        {"zero-bit bind poses of four billion items",
         [](StoredMesh& m) {
             m.compression = 1;
             // At zero bits the items need no bytes, so a check of the data size alone would
             // accept this count. It is also a multiple of 16, so it makes whole matrices, and
             // only its size is left to refuse.
             m.packedFloats[2].items = 0xFFFFFFF0u;
         },
         "m_CompressedMesh.m_BindPoses"},
        {"packed normal signs not one a normal",
         [](StoredMesh& m) {
             m.compression = 1;
             m.packedFloats[0].items = 3;
             m.packedFloats[0].bits = 8;
             m.packedFloats[0].data.assign(3, 0);
             m.packedFloats[3].items = 2;
             m.packedFloats[3].bits = 8;
             m.packedFloats[3].data.assign(2, 0);
             // One vertex and one normal call for one sign. The signs have zero bits, so their
             // huge count again needs no data.
             m.packedInts[1].items = 200000;
         },
         "m_CompressedMesh.m_NormalSigns"},
        {"packed weights past the vertices",
         [](StoredMesh& m) {
             m.compression = 1;
             m.packedFloats[0].items = 3;
             m.packedFloats[0].bits = 8;
             m.packedFloats[0].data.assign(3, 0);
             m.packedInts[0].items = 2;
             m.packedInts[0].bits = 5;
             // The first 31 is the whole weight of the only vertex, so the second 31 would start a
             // vertex that doesn't exist.
             m.packedInts[0].data = {0xFF, 0x03};  // 31, then 31 from bit 5
             m.packedInts[3].items = 2;
             m.packedInts[3].bits = 1;
             m.packedInts[3].data = {0};
         },
         "m_CompressedMesh.m_Weights"},
        {"packed triangles naming a missing vertex",
         [](StoredMesh& m) {
             m.compression = 1;
             m.colors.clear();
             // With no packed positions there are no vertices, so the colours and the sub-mesh's
             // vertex count are emptied to agree with that. The single one-bit item then names
             // vertex 1.
             m.subMeshes[0][5] = 0;
             m.packedInts[4].items = 1;
             m.packedInts[4].bits = 1;
             m.packedInts[4].data = {1};
         },
         "m_IndexBuffer"},
    };
    for (const HostileCase& hostile : cases)
    {
        SCOPED_TRACE(hostile.what);
        StoredMesh form = TriangleForm();
        hostile.mutate(form);
        LogCapture log;
        MeshHandle mesh = Read(form.Write());
        // Exactly one message: the read stops at the first damaged field and reports it once.
        ASSERT_EQ(log.Count(), 1u) << (log.Count() ? log.Entries()[0].message : "");
        const std::string& message = log.Entries()[0].message;
        // `rfind` with position 0 matches only at the start of the message, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind("Mesh 'T' in 'MemoryStream' is damaged: ", 0), 0u) << message;
        // The colon ends the field name, so a message about "m_UV1" can't satisfy the case that
        // expects "m_UV".
        EXPECT_NE(message.find(std::string(hostile.field) + ":"), std::string::npos) << message;
        EXPECT_EQ(mesh->GetVertexCount(), 0);
        EXPECT_TRUE(mesh->GetIndexBuffer().empty());
        EXPECT_TRUE(mesh->GetColors().empty());
        EXPECT_TRUE(mesh->GetNormals().empty());
        EXPECT_TRUE(mesh->GetSkin().empty());
        // A refused mesh still has one sub-mesh, with no indices, so asking for sub-mesh 0 stays
        // valid.
        EXPECT_EQ(mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
        uint32_t missing = 0;
        EXPECT_EQ(mesh->GetUpdatedVBO(kPositionChannelMask, missing), nullptr);
    }
}

// Collision triangles read with a collision vertex count of 0 cook nothing; with 3 they do.
TEST_F(MeshStoredForm, StoredCollisionTrianglesWithoutCollisionVerticesCookNothing)
{
    StoredMesh form = TriangleForm();
    form.collisionTriangles = {0, 1, 2};
    for (uint32_t count : {0u, 3u})
    {
        // The triangles are the same in both rounds, so the difference in cooking comes from this
        // count alone.
        form.collisionVertexCount = count;
        MeshHandle mesh = Read(form.Write());
        ASSERT_EQ(mesh->GetCollisionTriangles().size(), 3u);
        MemoryStream stream;
        EXPECT_EQ(mesh->CookCollisionMesh(false, Matrix4x4f::identity, 1, stream), count != 0) << count;
        // A cook that returns false must also leave the stream empty, not hold a partial result.
        EXPECT_EQ(stream.GetWritePosition() != 0, count != 0) << count;
    }
}
