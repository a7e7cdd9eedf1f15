// The occlusion data's stream format, its decoded form and its four queries, with streams
// built by the test's own writer from the format; and streams that break the format.
#include "PvsStreamWriter.h"

#include "Runtime/Camera/PvsDataDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct Decoded
{
    PvsDataDecoder::DecodeResult result = PvsDataDecoder::kDamaged;
    size_t size = 0;
    std::unique_ptr<uint32_t[]> storage;
    const char* why = nullptr;
    PvsDataDecoder View() const { return PvsDataDecoder(storage.get()); }
};

Decoded Decode(const std::vector<uint8_t>& bytes)
{
    Decoded decoded;
    decoded.size = PvsDataDecoder::GetDecodedSize(bytes.data(), bytes.size());
    if (decoded.size == 0)
        return decoded;
    decoded.storage.reset(new uint32_t[(decoded.size + 3) / 4]);
    decoded.result = PvsDataDecoder::Decode(decoded.storage.get(), decoded.size, bytes.data(), bytes.size(), &decoded.why);
    return decoded;
}

// Two cells split at x = 0 (cell 0 left, cell 1 right) in the box (-10, -10, -10)..(10, 10, 10),
// four objects in three columns over two rows:
//   object 0 -> column 0, object 1 -> column 2, object 2 -> none, object 3 -> column 1
//   cell 0 -> row 1, cell 1 -> row 0, cell 2 -> none
//   row 0 sees columns 0 and 1; row 1 sees column 2.
// The object table numbers the scene objects 10, 11, 12, 13. The box tree splits at z = 0:
// object 0 on the near side (z <= 0) and object 1 on the far side.
std::vector<uint8_t> TwoCellStream(int version = 5)
{
    PvsStreamWriter w;
    w.Header(3, 2, 4, 3, 4, 3, 3, 16, version);
    w.IndexArray({1, 0, -1});
    w.IndexArray({0, 2, -1, 1});
    w.ObjectTable({10, 11, 12, 13});
    w.Matrix(3, 2, [](uint32_t column, uint32_t row) { return row == 0 ? column <= 1 : column == 2; });
    w.Bounds(-10, -10, -10, 10, 10, 10);
    // Cell tree: p.x + 0 <= 0 goes to node 1 (cell 0), else node 2 (cell 1).
    w.Inner(1, 2, 0, 0.0f);
    w.Leaf(0);
    w.Leaf(1);
    // Box tree: z + 0 <= 0 first (object 0), else object 1.
    w.Inner(1, 2, 2, 0.0f);
    w.Leaf(0);
    w.Leaf(1);
    return w.Bytes();
}

TEST(PvsDataDecoder, TheDecodedSizeIsTheHeaderAndEveryArrayOfTheStream)
{
    const std::vector<uint8_t> stream = TwoCellStream();
    // 4 x (4 + 3 + 4) words, 12 x (3 + 3) node bytes, ceil(6 / 8) matrix bytes.
    EXPECT_EQ(PvsDataDecoder::GetDecodedSize(stream.data(), stream.size()),
              sizeof(PvsDataDecoder::Header) + 44 + 72 + 1);
    const std::vector<uint8_t> other = TwoCellStream(4);
    EXPECT_EQ(PvsDataDecoder::GetDecodedSize(other.data(), other.size()), sizeof(PvsDataDecoder::Header));

    Decoded decoded = Decode(stream);
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder::Header& h = decoded.View().GetHeader();
    EXPECT_EQ(h.columns, 3u);
    EXPECT_EQ(h.rows, 2u);
    EXPECT_EQ(h.objectMapLength, 4u);
    EXPECT_EQ(h.cellCount, 3u);
    EXPECT_EQ(h.objectCount, 4u);
    EXPECT_EQ(h.cellTreeNodeCount, 3u);
    EXPECT_EQ(h.reservedCount, 7u);
    EXPECT_EQ(h.boxTreeNodeCount, 3u);
    EXPECT_EQ(h.boundsMax, Vector3f(10, 10, 10));
    // Row 0: bits 0 and 1; row 1: bit 2 + 3 = 5.
    EXPECT_EQ(decoded.View().GetMatrix()[0], 0x23);
    EXPECT_EQ(decoded.View().GetCellTree()[0].firstAndKind, 1u);
    EXPECT_EQ(decoded.View().GetCellTree()[1].firstAndKind >> 30, 3u);
    EXPECT_EQ(decoded.View().GetBoxTree()[0].firstAndKind, 1u | (2u << 30));
}

TEST(PvsDataDecoder, AnotherVersionDecodesToNothing)
{
    Decoded decoded = Decode(TwoCellStream(4));
    EXPECT_EQ(decoded.result, PvsDataDecoder::kOtherVersion);
}

TEST(PvsDataDecoder, ObjectsAndCellsWithoutAColumnOrRowSeeNothing)
{
    Decoded decoded = Decode(TwoCellStream());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder pvs = decoded.View();
    struct Case
    {
        int object, cell;
        bool visible;
    } cases[] = {
        {0, 1, true},  {3, 1, true},  {1, 1, false}, {1, 0, true},  {0, 0, false},
        {2, 0, false}, {2, 1, false},                   // object 2 has no column
        {0, 2, false}, {1, 2, false}, {3, 2, false},    // cell 2 has no row
        {4, 1, false}, {-1, 1, false}, {0, 3, false}, {0, -1, false},  // outside the maps
    };
    for (const Case& c : cases)
        EXPECT_EQ(pvs.IsObjectVisible(c.object, c.cell), c.visible) << c.object << " from " << c.cell;
}

TEST(PvsDataDecoder, VisibleObjectsComeInObjectOrderAndEveryObjectOutsideTheCells)
{
    Decoded decoded = Decode(TwoCellStream());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder pvs = decoded.View();
    struct Case
    {
        int cell;
        std::vector<int> objects;
    } cases[] = {
        {0, {11}}, {1, {10, 13}}, {2, {}}, {3, {10, 11, 12, 13}}, {-1, {10, 11, 12, 13}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(pvs.CountVisibleObjects(c.cell), int(c.objects.size())) << c.cell;
        std::vector<int> out(4, -7);
        out.resize(size_t(pvs.GetVisibleObjects(c.cell, out.data())));
        EXPECT_EQ(out, c.objects) << c.cell;
        std::vector<int> all(4, -7);
        all.resize(size_t(pvs.GetVisibleObjectsWithRoomForAll(c.cell, all.data())));
        EXPECT_EQ(all, c.objects) << c.cell;
    }
}

TEST(PvsDataDecoder, FindCellIncludesTheBoundsAndNothingBeyond)
{
    Decoded decoded = Decode(TwoCellStream());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder pvs = decoded.View();
    EXPECT_EQ(pvs.FindCell(Vector3f(-5, 0, 0)), 0);
    EXPECT_EQ(pvs.FindCell(Vector3f(0, 0, 0)), 0) << "on the split: p + d <= 0 is the first child";
    EXPECT_EQ(pvs.FindCell(Vector3f(5, 0, 0)), 1);
    EXPECT_EQ(pvs.FindCell(Vector3f(10, 10, 10)), 1) << "the maximum bound is inside";
    EXPECT_EQ(pvs.FindCell(Vector3f(-10, -10, -10)), 0);
    EXPECT_EQ(pvs.FindCell(Vector3f(10.001f, 0, 0)), -1);
    EXPECT_EQ(pvs.FindCell(Vector3f(0, -10.001f, 0)), -1);
}

TEST(PvsDataDecoder, BoxesAreVisibleThroughTheBoxTreeAndOutsideTheBounds)
{
    Decoded decoded = Decode(TwoCellStream());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder pvs = decoded.View();
    // From cell 1 object 0 (near side) is visible, object 1 (far side) is not; from cell 0
    // the other way round.
    struct Case
    {
        int cell;
        Vector3f min, max;
        bool visible;
    } cases[] = {
        {1, {-1, -1, -3}, {1, 1, -1}, true},   // near side only
        {1, {-1, -1, 1}, {1, 1, 3}, false},    // far side only
        {0, {-1, -1, -3}, {1, 1, -1}, false},
        {0, {-1, -1, 1}, {1, 1, 3}, true},
        {0, {-1, -1, -1}, {1, 1, 1}, true},    // across the split: the second child is visited too
        {1, {-1, -1, -1}, {1, 1, 1}, true},    // across: the first child answers
        {2, {-1, -1, -1}, {1, 1, 1}, false},   // a cell without a row sees neither
        {1, {-1, -1, 1}, {1, 1, 10.5f}, true}, // reaches outside the bounds
        {1, {-11, -1, 1}, {1, 1, 3}, true},
        {3, {-1, -1, 1}, {1, 1, 3}, true},     // no such cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(pvs.IsBoxVisible(c.cell, c.min, c.max), c.visible)
            << "cell " << c.cell << " box z " << c.min.z << ".." << c.max.z;
}

TEST(PvsDataDecoder, AnEmptyMatrixReadsNoCodeTrees)
{
    // rows x columns = 0: the bounds follow the object table directly.
    PvsStreamWriter w;
    w.Header(0, 4, 1, 1, 1, 1, 0);
    w.IndexArray({0});
    w.IndexArray({0});
    w.ObjectTable({5});
    w.Bounds(-1, -2, -3, 4, 5, 6);
    w.Leaf(0);
    Decoded decoded = Decode(w.Bytes());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder pvs = decoded.View();
    EXPECT_EQ(pvs.GetHeader().boundsMin, Vector3f(-1, -2, -3));
    EXPECT_EQ(pvs.GetHeader().boundsMax, Vector3f(4, 5, 6));
    EXPECT_EQ(pvs.FindCell(Vector3f(0, 0, 0)), 0);
    EXPECT_FALSE(pvs.IsObjectVisible(0, 0));
    EXPECT_TRUE(pvs.IsBoxVisible(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1))) << "no box tree";
}

TEST(PvsDataDecoder, QuadtreeSquaresRightOfOrBelowTheMatrixReadNoBits)
{
    // Two columns, three rows: the root square has side 4. Its symbol says "decode" (2) for
    // every quarter; the two right quarters lie wholly right of the matrix and read nothing,
    // the lower left one reads one 2 x 2 symbol of which only row 2 is inside.
    PvsStreamWriter w;
    w.Header(2, 3, 2, 3, 2, 1, 0);
    w.IndexArray({0, 1, 2});
    w.IndexArray({0, 1});
    w.ObjectTable({0, 1});
    for (int i = 0; i < 3; ++i)
        w.FullCodeTree();
    w.Symbol(2 + 2 * 3 + 2 * 9 + 2 * 27);
    w.Symbol(2 | 4 | 8);  // lower left, at (0, 2): (1, 2) set; (0, 3) and (1, 3) lie outside
    w.Symbol(1 | 8);      // upper left, at (0, 0): (0, 0) and (1, 1) set
    w.Bounds(0, 0, 0, 1, 1, 1);
    w.Leaf(2);
    Decoded decoded = Decode(w.Bytes());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder pvs = decoded.View();
    // Bits x + 2 y: 0, 3 and 5.
    EXPECT_EQ(pvs.GetMatrix()[0], 0x29);
    EXPECT_EQ(pvs.GetHeader().boundsMax, Vector3f(1, 1, 1)) << "the bounds come right after the quadtree";
    EXPECT_EQ(pvs.FindCell(Vector3f(0.5f, 0.5f, 0.5f)), 2);
}

TEST(PvsDataDecoder, AFilledQuarterSetsOnlyTheBitsInsideTheMatrix)
{
    // Three columns, three rows (side 4): the lower right quarter is filled (digit 1), the
    // others empty; of its 2 x 2 cells only (2, 2) is inside.
    PvsStreamWriter w;
    w.Header(3, 3, 3, 3, 3, 1, 0);
    w.IndexArray({0, 1, 2});
    w.IndexArray({0, 1, 2});
    w.ObjectTable({0, 1, 2});
    for (int i = 0; i < 3; ++i)
        w.FullCodeTree();
    w.Symbol(1);
    w.Bounds(0, 0, 0, 1, 1, 1);
    w.Leaf(0);
    Decoded decoded = Decode(w.Bytes());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const uint8_t* bits = decoded.View().GetMatrix();
    // Bit 2 + 3 x 2 = 8: byte 1, bit 0; nothing else, and nothing past the two bytes.
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 1);
    EXPECT_TRUE(decoded.View().IsObjectVisible(2, 2));
}

TEST(PvsDataDecoder, TheWriterRoundTripsAnIrregularMatrix)
{
    const uint32_t columns = 37, rows = 11;
    auto bit = [](uint32_t c, uint32_t r) { return ((c * 7 + r * 3) % 5) < 2 || (c > 20 && r < 4); };
    std::vector<int> cells, objects;
    for (uint32_t r = 0; r < rows; ++r)
        cells.push_back(int(r));
    for (uint32_t c = 0; c < columns; ++c)
        objects.push_back(int(c));
    PvsStreamWriter w;
    w.Header(columns, rows, columns, rows, columns, 1, 0);
    w.IndexArray(cells);
    w.IndexArray(objects);
    w.ObjectTable(objects);
    w.Matrix(columns, rows, bit);
    w.Bounds(0, 0, 0, 1, 1, 1);
    w.Leaf(0);
    Decoded decoded = Decode(w.Bytes());
    ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
    const PvsDataDecoder pvs = decoded.View();
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            ASSERT_EQ(pvs.IsObjectVisible(int(c), int(r)), bit(c, r)) << c << ", " << r;
}

// --- Streams that break the format ------------------------------------------------------

TEST(PvsDataDecoderHostile, EveryTruncationFailsTheDecode)
{
    const std::vector<uint8_t> stream = TwoCellStream();
    for (size_t length = 0; length < stream.size(); ++length)
    {
        // The last byte's unused bits are the only slack: the stream ends in its last node.
        std::vector<uint8_t> cut(stream.begin(), stream.begin() + long(length));
        Decoded decoded = Decode(cut);
        EXPECT_NE(decoded.result, PvsDataDecoder::kDecoded) << length;
    }
}

TEST(PvsDataDecoderHostile, CountsBeyondTheBitsLeftAreRefusedBeforeAnyAllocation)
{
    struct Case
    {
        uint32_t columns, rows, objectMap, cells, objects, cellNodes, boxNodes;
    } cases[] = {
        {1, 1, 1, 0x40000000u, 1, 1, 0},   // a billion cells
        {1, 1, 0x7FFFFFFFu, 1, 1, 1, 0},   // object map
        {1, 1, 1, 1, 0xFFFFFFFFu, 1, 0},   // object table
        {1, 1, 1, 1, 1, 0x10000000u, 0},   // cell tree nodes
        {1, 1, 1, 1, 1, 1, 0xFFFFFFFFu},   // box tree nodes
        {0x10000u, 0x10000u, 1, 1, 1, 1, 0},  // a 4-gigabit matrix
    };
    for (const Case& c : cases)
    {
        PvsStreamWriter w;
        w.Header(c.columns, c.rows, c.objectMap, c.cells, c.objects, c.cellNodes, c.boxNodes, 31);
        for (int i = 0; i < 64; ++i)
            w.Bits(0, 32);
        EXPECT_EQ(PvsDataDecoder::GetDecodedSize(w.Bytes().data(), w.Bytes().size()), 0u) << c.cells;
        const char* why = nullptr;
        std::vector<uint32_t> small(1024);
        EXPECT_EQ(PvsDataDecoder::Decode(small.data(), small.size() * 4, w.Bytes().data(), w.Bytes().size(), &why),
                  PvsDataDecoder::kDamaged);
        EXPECT_NE(why, nullptr);
    }
}

TEST(PvsDataDecoderHostile, ADestinationSmallerThanTheDecodedSizeIsRefused)
{
    const std::vector<uint8_t> stream = TwoCellStream();
    const size_t size = PvsDataDecoder::GetDecodedSize(stream.data(), stream.size());
    std::vector<uint32_t> storage(size / 4 + 1, 0xABABABABu);
    EXPECT_EQ(PvsDataDecoder::Decode(storage.data(), size - 1, stream.data(), stream.size()), PvsDataDecoder::kDamaged);
    EXPECT_EQ(storage.back(), 0xABABABABu);
}

TEST(PvsDataDecoderHostile, ACodeTreeOfMoreThan512NodesFailsTheDecode)
{
    for (int leaves : {256, 257})
    {
        // A comb: each inner node has a leaf as first child; 2 leaves - 1 nodes in all.
        PvsStreamWriter w;
        w.Header(2, 2, 2, 2, 2, 1, 0);
        w.IndexArray({0, 1});
        w.IndexArray({0, 1});
        w.ObjectTable({0, 1});
        w.Bits(1, 1);
        for (int i = 0; i < leaves - 1; ++i)
        {
            w.Bits(1, 1);
            w.Bits(0, 1);
            w.Bits(uint32_t(i), 8);
        }
        w.Bits(0, 1);
        w.Bits(15, 8);
        w.Bits(0, 1);
        w.Bits(0, 1);
        // Tree 0 decodes the root 2 x 2 square: 255 ones lead to the last leaf (15).
        for (int i = 0; i < leaves - 1; ++i)
            w.Bits(0, 1);
        w.Bounds(0, 0, 0, 1, 1, 1);
        w.Leaf(0);
        Decoded decoded = Decode(w.Bytes());
        if (2 * leaves - 1 <= 512)
        {
            ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << decoded.why;
            EXPECT_EQ(decoded.View().GetMatrix()[0], 0x0F);
        }
        else
        {
            EXPECT_EQ(decoded.result, PvsDataDecoder::kDamaged);
            EXPECT_STREQ(decoded.why, "a code tree has more than 512 nodes");
        }
    }
}

TEST(PvsDataDecoderHostile, FieldsOutsideTheFormatFailTheDecode)
{
    // An object table 33 bits wide.
    {
        PvsStreamWriter w;
        w.Header(0, 0, 0, 0, 1, 0, 0);
        w.IndexArray({});
        w.IndexArray({});
        w.Bits(33, 6);
        for (int i = 0; i < 10; ++i)
            w.Bits(0, 32);
        EXPECT_EQ(Decode(w.Bytes()).result, PvsDataDecoder::kDamaged);
    }
    // An inner node split on axis 3.
    {
        PvsStreamWriter w;
        w.Header(0, 0, 0, 1, 0, 1, 0);
        w.IndexArray({0});
        w.IndexArray({});
        w.ObjectTable({});
        w.Bounds(0, 0, 0, 1, 1, 1);
        w.Inner(0, 0, 3, 0.0f);
        EXPECT_EQ(Decode(w.Bytes()).result, PvsDataDecoder::kDamaged);
    }
}

// A decodable stream with the given cell and box trees over a 1 x 1 matrix whose one bit is set.
std::vector<uint8_t> StreamWithTrees(const std::function<void(PvsStreamWriter&)>& cellTree, uint32_t cellNodes,
                                     const std::function<void(PvsStreamWriter&)>& boxTree, uint32_t boxNodes)
{
    PvsStreamWriter w;
    w.Header(1, 1, 1, 1, 1, cellNodes, boxNodes);
    w.IndexArray({0});
    w.IndexArray({-1});
    w.ObjectTable({0});
    w.Matrix(1, 1, [](uint32_t, uint32_t) { return true; });
    w.Bounds(-10, -10, -10, 10, 10, 10);
    cellTree(w);
    boxTree(w);
    return w.Bytes();
}

TEST(PvsDataDecoderHostile, CellTreeWalksEndAtChildrenOutsideTheTreeAndAtCycles)
{
    // Each point's walk meets the fault.
    struct Case
    {
        const char* what;
        std::function<void(PvsStreamWriter&)> tree;
        uint32_t nodes;
        Vector3f point;
    } cases[] = {
        {"first child past the nodes", [](PvsStreamWriter& w) { w.Inner(5, 1, 0, 0.0f); w.Leaf(0); }, 2, {-1, 0, 0}},
        {"second child past the nodes", [](PvsStreamWriter& w) { w.Inner(1, 0xFFFFFFFFu, 0, 0.0f); w.Leaf(0); }, 2, {1, 0, 0}},
        {"a cycle", [](PvsStreamWriter& w) { w.Inner(1, 1, 0, 0.0f); w.Inner(2, 2, 1, 0.0f); w.Inner(1, 1, 2, 0.0f); }, 3, {1, 1, 1}},
        {"a child of 0", [](PvsStreamWriter& w) { w.Inner(0, 0, 0, 0.0f); }, 1, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Decoded decoded = Decode(StreamWithTrees(c.tree, c.nodes, [](PvsStreamWriter&) {}, 0));
        ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << c.what << ": " << decoded.why;
        EXPECT_EQ(decoded.View().FindCell(c.point), -1) << c.what;
    }
    // The sound half of the first two trees still finds its cell.
    Decoded decoded = Decode(StreamWithTrees(cases[0].tree, 2, [](PvsStreamWriter&) {}, 0));
    EXPECT_EQ(decoded.View().FindCell(Vector3f(1, 0, 0)), 0);
}

TEST(PvsDataDecoderHostile, BoxTreeWalksEndAsVisibleAtChildrenOutsideTheTreeAndAtCycles)
{
    // Object 0 has no column, so every leaf is invisible: only a walk that ends early can
    // answer visible.
    struct Case
    {
        const char* what;
        std::function<void(PvsStreamWriter&)> tree;
        uint32_t nodes;
        bool visible;
    } cases[] = {
        {"a sound tree", [](PvsStreamWriter& w) { w.Inner(1, 2, 0, 0.0f); w.Leaf(0); w.Leaf(0); }, 3, false},
        {"first child past the nodes", [](PvsStreamWriter& w) { w.Inner(9, 1, 0, 0.0f); w.Leaf(0); }, 2, true},
        {"second child past the nodes", [](PvsStreamWriter& w) { w.Inner(1, 9, 0, 0.0f); w.Leaf(0); }, 2, true},
        {"a cycle through both children", [](PvsStreamWriter& w) { w.Inner(1, 1, 0, 0.0f); w.Inner(1, 1, 1, 0.0f); }, 2, true},
        {"a first-child chain deeper than any tree of two nodes", [](PvsStreamWriter& w) { w.Inner(1, 0, 0, 0.0f); w.Inner(1, 0, 0, 0.0f); }, 2, true},
    };
    for (const Case& c : cases)
    {
        Decoded decoded = Decode(StreamWithTrees([](PvsStreamWriter& w) { w.Leaf(0); }, 1, c.tree, c.nodes));
        ASSERT_EQ(decoded.result, PvsDataDecoder::kDecoded) << c.what << ": " << decoded.why;
        EXPECT_EQ(decoded.View().IsBoxVisible(0, Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), c.visible) << c.what;
    }
}
}
