/*
 * Pins down the serialized layout of the math types by sending one record through three transfers:
 * one that describes its fields as a type tree, one that writes bytes and one that reads them
 * back. All three run the same Transfer method, so its order of calls decides both the tree's
 * children and the byte order. A change that breaks these expectations also changes how existing
 * data is read.
 */
#include "MathTestHelpers.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <cstring>
#include <string>
#include <vector>

// The math types' stored forms: field names, type names and byte order as files hold them.
namespace
{
// Holds one field of each type under test, 33 floats in all.
struct MathRecord
{
    Vector3f v;
    Quaternionf q;
    Rectf r;
    Matrix4x4f m;
    AABB box;

    static const char* GetTypeString() { return "MathRecord"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
        transfer.Transfer(q, "q");
        transfer.Transfer(r, "r");
        transfer.Transfer(m, "m");
        transfer.Transfer(box, "box");
    }
};

// Lists the direct children only, as "name:type" with a space after each, which is why the
// expected strings end in a space.
std::string ChildList(const TypeTreeNode& node)
{
    std::string s;
    for (const TypeTreeNode& child : node.m_Children)
        s += child.m_Name + ":" + child.m_Type + " ";
    return s;
}

MathRecord SampleRecord()
{
    MathRecord record;
    record.v = Vector3f(1, 2, 3);
    record.q = Quaternionf(0.1f, 0.2f, 0.3f, 0.4f);
    record.r = Rectf(5, 6, 7, 8);
    // Each element's value gives away its memory index. Stored position k = 6 is e12, row 1 of
    // column 2, so it must hold 100 + 2 * 4 + 1 = 109.
    for (int i = 0; i < 16; ++i)
        record.m[i] = 100.0f + i;
    record.box = AABB(Vector3f(9, 10, 11), Vector3f(12, 13, 14));
    return record;
}
}

TEST(MathStoredForm, TypeTree)
{
    MathRecord record;
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0, &record, sizeof(record));
    transfer.Transfer(record, "Base");

    EXPECT_EQ(ChildList(root), "v:Vector3f q:Quaternionf r:Rectf m:Matrix4x4f box:AABB ");
    EXPECT_EQ(ChildList(*root.FindChild("v")), "x:float y:float z:float ");
    EXPECT_EQ(ChildList(*root.FindChild("q")), "x:float y:float z:float w:float ");
    EXPECT_EQ(ChildList(*root.FindChild("r")), "x:float y:float width:float height:float ");
    // The version is part of the stored form too: Rectf carries 2, while the matrix stays at 1.
    EXPECT_EQ(root.FindChild("r")->m_Version, 2);
    EXPECT_EQ(root.FindChild("m")->m_Version, 1);
    EXPECT_EQ(ChildList(*root.FindChild("m")),
              "e00:float e01:float e02:float e03:float e10:float e11:float e12:float e13:float "
              "e20:float e21:float e22:float e23:float e30:float e31:float e32:float e33:float ");
    EXPECT_EQ(ChildList(*root.FindChild("box")), "m_Center:Vector3f m_Extent:Vector3f ");
    EXPECT_EQ(root.FindChild("m")->m_ByteSize, 64);
    // The sum has no padding in it, and the byte count of the written record below must agree:
    // 132.
    EXPECT_EQ(root.m_ByteSize, 12 + 16 + 16 + 64 + 24);
}

TEST(MathStoredForm, BinaryRoundTripStoresMatricesRowByRow)
{
    MathRecord record = SampleRecord();
    std::vector<UInt8> bytes;
    {
        MemoryCacher cache(bytes, false);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Init(cache);
        record.Transfer(transfer);
        transfer.GetCachedWriter().CompleteWriting();
    }
    ASSERT_EQ(bytes.size(), 132u);
    std::vector<float> floats(33);
    std::memcpy(floats.data(), bytes.data(), bytes.size());
    // The last entry, 100, is e00, the first matrix element, at float index 11.
    const float expectedHead[12] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 100};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(floats[i], expectedHead[i]);
    // e00, e01, e02, e03, e10 ... are memory indices 0, 4, 8, 12, 1 ...
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(floats[11 + k], 100.0f + (k % 4) * 4 + k / 4) << k;
    // The matrix takes floats 11 to 26, so the box starts at 27 with its centre and ends at 32
    // with the extent's z.
    EXPECT_EQ(floats[27], 9.0f);
    EXPECT_EQ(floats[32], 14.0f);

    MathRecord back;
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    back.Transfer(transfer);
    EXPECT_EQ(back.v, record.v);
    EXPECT_EQ(back.q, record.q);
    EXPECT_EQ(back.r, record.r);
    // Comparing raw memory shows that reading undoes the row-by-row order and puts each element
    // back in its column-major place.
    EXPECT_EQ(std::memcmp(back.m.m_Data, record.m.m_Data, 64), 0);
    EXPECT_EQ(back.box, record.box);
}
