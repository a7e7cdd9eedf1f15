/*
 * Checks the conversion of triangle lists into strips, the rank sort and growing integer list
 * beside it, and the mesh calls that produce or return strips. One list can have many correct
 * strips, so most tests do not fix the index order. They reduce strip and list to multisets of
 * triangles, each turned to a standard rotation, and compare those. This finds triangles that are
 * lost, doubled or wound the wrong way, and ignores the repeated indices that join strips.
 */
#include "MeshTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Filters/Mesh/TriStripper.h"

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>

namespace
{
typedef std::array<uint32_t, 3> Triangle;

// A triangle in a canonical rotation (smallest corner first), keeping its winding.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // The corners are only rotated, never swapped, so opposite windings stay different: (2, 0, 1)
    // becomes (0, 1, 2), but (2, 1, 0) becomes (0, 2, 1).
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

// The strip's drawn triangles, each with the winding the strip gives it, canonical.
std::multiset<Triangle> DrawnTriangles(const std::vector<uint32_t>& strip)
{
    // A multiset, so a triangle drawn twice does not pass for one drawn once.
    std::multiset<Triangle> drawn;
    // Adding to i instead of subtracting from the unsigned size keeps strips of fewer than three
    // indices from wrapping round.
    for (size_t i = 0; i + 2 < strip.size(); ++i)
    {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        // A skipped triangle still advances i, because the winding alternates with the position in
        // the strip and not with the number drawn.
        if (a == b || b == c || a == c)
            continue;
        // For the strip 3, 2, 1, 0 the odd triangle (2, 1, 0) is read as (1, 2, 0) and stored as
        // (0, 1, 2).
        drawn.insert((i & 1) ? Canonical(b, a, c) : Canonical(a, b, c));
    }
    return drawn;
}

std::multiset<Triangle> ListTriangles(const std::vector<uint32_t>& list)
{
    std::multiset<Triangle> triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        triangles.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return triangles;
}

// A w x h grid of quads, two triangles each, all wound alike; vertex (x, y) is y (w + 1) + x.
std::vector<uint32_t> Grid(int w, int h)
{
    std::vector<uint32_t> list;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // With w = 3 the first quad has v = 0, right = 1, up = 4, diagonal = 5 and gives (0,
            // 4, 1) and (1, 4, 5). The shared edge runs in opposite directions in the two, as like
            // winding requires.
            const uint32_t v = uint32_t(y * (w + 1) + x), right = v + 1, up = v + uint32_t(w + 1), diagonal = up + 1;
            list.insert(list.end(), {v, up, right, right, up, diagonal});
        }
    return list;
}
}

TEST(RadixRanker, SignedKeysRankNegativesFirstAndASortedInputLeavesTheRanks)
{
    const int32_t keys[3] = {3, -1, 2};
    RadixRanker ranker;
    ranker.Sort(keys, 3);
    // Ranks are positions in the input, ordered by key: -1 is at 1, 2 at 2 and 3 at 0.
    EXPECT_EQ(std::vector<uint32_t>(ranker.GetRanks(), ranker.GetRanks() + 3), (std::vector<uint32_t>{1, 2, 0}));
    ranker.Sort(keys, 3);
    EXPECT_EQ(std::vector<uint32_t>(ranker.GetRanks(), ranker.GetRanks() + 3), (std::vector<uint32_t>{1, 2, 0}));

    // Unsigned, the same bits put 0xFFFFFFFF last.
    RadixRanker plain;
    // A new ranker, because a used one starts from the ranks of its last sort.
    plain.Sort(reinterpret_cast<const uint32_t*>(keys), 3, false);
    EXPECT_EQ(std::vector<uint32_t>(plain.GetRanks(), plain.GetRanks() + 3), (std::vector<uint32_t>{2, 0, 1}));
}

TEST(RadixRanker, ChainedSortsOrderByTheLastKeyThenTheEarlierOnes)
{
    // Records (primary, secondary): (1, 5) (0, 7) (1, 2) (0, 7) (-300, 9) (70000, 0).
    const int32_t secondary[6] = {5, 7, 2, 7, 9, 0};
    const int32_t primary[6] = {1, 0, 1, 0, -300, 70000};
    RadixRanker ranker;
    // The less important key is sorted first. That gives 5, 2, 0, 1, 3, 4, and the second sort
    // keeps this order among equal primary keys, so record 2 comes before record 0. Records 1 and
    // 3 are equal in both keys and stay in input order.
    ranker.Sort(secondary, 6);
    ranker.Sort(primary, 6);
    EXPECT_EQ(std::vector<uint32_t>(ranker.GetRanks(), ranker.GetRanks() + 6),
              (std::vector<uint32_t>{4, 1, 3, 2, 0, 5}));
    // Fewer keys start from the identity, never from ranks of keys that are not there.
    const int32_t two[2] = {8, -8};
    ranker.Sort(two, 2);
    EXPECT_EQ(ranker.GetSize(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(ranker.GetRanks(), ranker.GetRanks() + 2), (std::vector<uint32_t>{1, 0}));
}

TEST(Stripify, TwoTrianglesOnAnEdgeBecomeOneStripOfFour)
{
    const uint32_t list[6] = {0, 1, 2, 2, 1, 3};
    std::vector<uint32_t> strip;
    // The second argument counts indices, not triangles, and 1 means success.
    ASSERT_EQ(Stripify(list, 6, strip), 1);
    // It draws (3, 2, 1) and, read as odd, (1, 2, 0): rotations of the two input triangles, in
    // reverse order.
    EXPECT_EQ(strip, (std::vector<uint32_t>{3, 2, 1, 0}));
}

TEST(Stripify, AShortStripWhoseFirstFollowIsOddSwapsItsMiddleEntries)
{
    // One triangle: attempt 0 follows (0, 1) to 2 (first length 3), back across (0, 1)
    // finds nothing; the strip (2, 1, 0) is turned round by swapping entries 1 and 2.
    const uint32_t one[3] = {0, 1, 2};
    std::vector<uint32_t> strip;
    ASSERT_EQ(Stripify(one, 3, strip), 1);
    // Left as (2, 1, 0), the strip would draw the triangle with the opposite winding; (2, 0, 1) is
    // a rotation of (0, 1, 2).
    EXPECT_EQ(strip, (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(DrawnTriangles(strip), ListTriangles({0, 1, 2}));
}

TEST(Stripify, AnEdgeOfThreeTrianglesFailsAndLeavesTheOutput)
{
    // All three triangles have the edge between 0 and 1, while a strip can only pass from one
    // triangle to one other across an edge.
    const uint32_t list[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    std::vector<uint32_t> strip = {7, 7};
    EXPECT_EQ(Stripify(list, 9, strip), 0);
    EXPECT_EQ(strip, (std::vector<uint32_t>{7, 7}));
}

TEST(Stripify, SeparateTrianglesAreJoinedWithRepeatedIndices)
{
    const std::vector<uint32_t> list = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<uint32_t> strip;
    ASSERT_EQ(Stripify(list.data(), int(list.size()), strip), 1);
    EXPECT_EQ(DrawnTriangles(strip), ListTriangles(list));
    // No vertex is shared, so the strip needs all 12 indices plus the repeats at the three joins.
    // A strip can therefore be longer than its list.
    EXPECT_GT(strip.size(), list.size());
}

// Grids with triangles left out at random and vertices renumbered at random, and soups of
// separate triangles: the strip draws exactly the input triangles, each with its winding.
TEST(Stripify, RandomMeshesGiveTheirOwnTrianglesWithTheirWinding)
{
    // The fixed seed gives the same number sequence in each run, though the order std::shuffle
    // makes of it can differ between standard libraries.
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round)
    {
        const int w = 1 + int(random() % 12), h = 1 + int(random() % 12);
        const std::vector<uint32_t> grid = Grid(w, h);
        std::vector<uint32_t> numbers(size_t((w + 1) * (h + 1)));
        for (size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = uint32_t(i);
        std::shuffle(numbers.begin(), numbers.end(), random);
        std::vector<uint32_t> list;
        // About a quarter of the triangles are left out, which makes holes and ragged borders
        // where strips must end.
        for (size_t t = 0; t < grid.size(); t += 3)
            if (random() % 4 != 0)
                for (int k = 0; k < 3; ++k)
                    list.push_back(numbers[grid[t + size_t(k)]]);
        // Some separate triangles past the grid's vertices.
        const uint32_t base = uint32_t(numbers.size());
        // None to four triangles, each with three vertex numbers of its own, so they share no edge
        // with the grid or with each other.
        const uint32_t separate = uint32_t(random() % 5);
        for (uint32_t s = 0; s < separate; ++s)
            list.insert(list.end(), {base + 3 * s, base + 3 * s + 2, base + 3 * s + 1});
        // A small grid can lose all its triangles; such a round has nothing to compare.
        if (list.empty())
            continue;

        std::vector<uint32_t> strip;
        ASSERT_EQ(Stripify(list.data(), int(list.size()), strip), 1) << round;
        EXPECT_EQ(DrawnTriangles(strip), ListTriangles(list)) << round;
    }
}

// A fan of 40 triangles about the vertex numbered highest, whose edges all meet there, and
// the same fan and a grid numbered far beyond their count (the byte-wise sorts).
TEST(Stripify, FansAndFarNumberedVerticesGiveTheirOwnTriangles)
{
    // The rim has the vertices 0 to 40, and each inner spoke is an edge of two neighbouring
    // triangles.
    std::vector<uint32_t> fan;
    for (uint32_t i = 0; i < 40; ++i)
        fan.insert(fan.end(), {1000, i, i + 1});
    std::vector<uint32_t> strip;
    ASSERT_EQ(Stripify(fan.data(), int(fan.size()), strip), 1);
    EXPECT_EQ(DrawnTriangles(strip), ListTriangles(fan));

    // The loop variable is a copy, so renumbering it leaves the fan itself as it was.
    for (std::vector<uint32_t> list : {fan, Grid(7, 5)})
    {
        // The largest result, 1000 x 977 + 3000000000 = 3000977000, still fits 32 bits, so
        // different vertices stay different. It is past the signed range, so a signed comparison
        // would order these numbers as negative.
        for (uint32_t& index : list)
            index = index * 977 + 3000000000u;
        // The strip still holds the previous result, so this also needs a success to replace the
        // output.
        ASSERT_EQ(Stripify(list.data(), int(list.size()), strip), 1);
        EXPECT_EQ(DrawnTriangles(strip), ListTriangles(list));
    }
}

TEST(Stripify, AGridStripIsShorterThanItsList)
{
    const std::vector<uint32_t> list = Grid(10, 10);
    std::vector<uint32_t> strip;
    ASSERT_EQ(Stripify(list.data(), int(list.size()), strip), 1);
    EXPECT_EQ(DrawnTriangles(strip), ListTriangles(list));
    // The list has 200 triangles and 600 indices, so the strip must stay below 400, or two indices
    // per triangle. Strips that are too short and need many joins would exceed that.
    EXPECT_LT(strip.size(), list.size() * 2 / 3);
}

TEST(IntChunkList, KeepsEveryValueInOrderAcrossGrowingBlocks)
{
    IntChunkList list;
    // The values are multiples of 7, so a value cannot be mistaken for its position.
    for (uint32_t i = 0; i < 5000; ++i)
        list.Add(i * 7);
    const std::vector<uint32_t>& all = list.Collapse();
    ASSERT_EQ(all.size(), 5000u);
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(all[i], i * 7);
    // Adding goes on after a Collapse, and the next one returns the earlier values together with
    // the new one.
    list.Add(1);
    EXPECT_EQ(list.Collapse().size(), 5001u);
}

namespace
{
// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class MeshStrips : public MeshTest
{
};
}

TEST_F(MeshStrips, OptimizeTurnsAListIntoAStripOfTheSameTriangles)
{
    MeshHandle mesh = MakeMesh();
    std::vector<Vector3f> positions;
    // Sixteen vertices row by row, in the numbering that Grid(3, 3) uses for its corners.
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 3; ++x)
            positions.push_back(Vector3f(float(x), float(y), 0));
    ASSERT_TRUE(mesh->SetVertices(positions.data(), int(positions.size())));
    const std::vector<uint32_t> list = Grid(3, 3);
    ASSERT_TRUE(mesh->SetTriangles(list.data(), int(list.size()), 0, false));
    std::vector<uint32_t> strip;
    mesh->GetSubMeshTriangleStrip(strip, 0);
    EXPECT_TRUE(strip.empty());

    mesh->Optimize();
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 2u);
    // Nine quads of two triangles each; the degenerate triangles at joins are not counted.
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 18u);
    mesh->GetSubMeshTriangleStrip(strip, 0);
    // The strip is returned with its repeated indices, so its length is the full index count.
    EXPECT_EQ(int(strip.size()), int(mesh->GetSubMesh(0).indexCount));
    EXPECT_EQ(DrawnTriangles(strip), ListTriangles(list));
    std::vector<uint32_t> triangles;
    // The strip is read back as a list whose triangles may come in another order or rotation,
    // hence the comparison as multisets.
    mesh->GetTriangles(triangles);
    EXPECT_EQ(ListTriangles(triangles), ListTriangles(list));
    // The collision triangles follow.
    EXPECT_EQ(ListTriangles(std::vector<uint32_t>(mesh->GetCollisionTriangles().begin(),
                                                  mesh->GetCollisionTriangles().end())),
              ListTriangles(list));
}

TEST_F(MeshStrips, OptimizeKeepsAListThatMakesNoStrip)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0),
                                   Vector3f(0, 0, 1)};
    ASSERT_TRUE(mesh->SetVertices(positions, 5));
    // Three triangles on the edge between 0 and 1, which Stripify refuses; the sub-mesh must then
    // keep its nine list indices.
    const uint32_t list[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    ASSERT_TRUE(mesh->SetTriangles(list, 9, 0, false));
    mesh->Optimize();
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 9u);
    EXPECT_TRUE(mesh->IsIndexDataDirty());
}

TEST_F(MeshStrips, AStripSubMeshGivesItsIndicesAndAListNone)
{
    MeshHandle mesh = MakeMesh();
    const std::vector<Vector3f> positions = QuadPositions();
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    mesh->SetSubMeshCount(2);
    // The repeated last index draws nothing but must be returned all the same.
    const uint32_t strip[5] = {0, 1, 2, 3, 3};
    const uint32_t list[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(strip, 5, 0, true));
    ASSERT_TRUE(mesh->SetTriangles(list, 3, 1, false));
    // The 9 must be gone afterwards, since the getter replaces what the vector held.
    std::vector<uint32_t> out = {9};
    mesh->GetSubMeshTriangleStrip(out, 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2, 3, 3}));
    mesh->GetSubMeshTriangleStrip(out, 1);
    EXPECT_TRUE(out.empty());
    // The capture starts after the valid calls, so the one message counted belongs to the index
    // out of range.
    LogCapture log;
    out = {9};
    // The valid sub-meshes are 0 and 1. An invalid one empties the output as well as logging, so a
    // caller finds no old indices there.
    mesh->GetSubMeshTriangleStrip(out, 2);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(log.CountContaining("Failed getting triangles. Submesh index is out of bounds."), 1u);
}
