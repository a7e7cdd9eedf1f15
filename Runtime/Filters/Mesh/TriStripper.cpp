/*
 * Turns an indexed triangle list into one triangle strip, and counts or unpacks the triangles a
 * strip draws. Stripify drives the conversion: edges are sorted so that the two faces sharing one
 * come together, those faces are linked across it, strips are walked along the links, and the
 * strips are joined into one. The links must be built before the strips, and a list with an edge
 * used more than twice is refused. Tags, attempt marks and the growing index lists are builder
 * state that BuildStrips resets before it walks.
 */
#include "Runtime/Filters/Mesh/TriStripper.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace
{
// A triangle with a repeated corner has no area. JoinStrips makes such triangles on purpose, so
// counting and unpacking both leave them out.
template<class Index>
bool IsDrawn(const Index* s)
{
    return s[0] != s[1] && s[1] != s[2] && s[0] != s[2];
}

template<class Index>
int CountDrawn(const Index* strip, int indexCount)
{
    // A strip of n indices has n - 2 places for triangles, and fewer than three indices give 0. In
    // 0 1 2 2 3 3 3 4 5 the seven places hold two drawn triangles, 0 1 2 and 3 4 5.
    int count = 0;
    for (int i = 0; i + 2 < indexCount; ++i)
        count += IsDrawn(strip + i) ? 1 : 0;
    return count;
}

template<class Index>
void AppendDrawn(const Index* strip, int indexCount, std::vector<uint32_t>& triangles)
{
    // Triangles are added after what the vector already holds. The reserve is an upper bound, as
    // repeated corners are skipped.
    if (indexCount > 0)
        triangles.reserve(triangles.size() + 3 * size_t(indexCount));
    for (int i = 0; i + 2 < indexCount; ++i)
    {
        const Index* s = strip + i;
        if (!IsDrawn(s))
            continue;
        // Winding alternates along a strip, so an odd place exchanges its first two corners: 0 1 2
        // 3 gives 0 1 2 and 2 1 3. Parity follows the place in the strip, so skipped triangles
        // still count towards it.
        const bool odd = (i & 1) != 0;
        triangles.push_back(odd ? s[1] : s[0]);
        triangles.push_back(odd ? s[0] : s[1]);
        triangles.push_back(s[2]);
    }
}
}

int CountStripTriangles(const uint16_t* strip, int indexCount) { return CountDrawn(strip, indexCount); }
int CountStripTriangles(const uint32_t* strip, int indexCount) { return CountDrawn(strip, indexCount); }

void StripToTriangleList(const uint16_t* strip, int indexCount, std::vector<uint32_t>& triangles)
{
    AppendDrawn(strip, indexCount, triangles);
}

void StripToTriangleList(const uint32_t* strip, int indexCount, std::vector<uint32_t>& triangles)
{
    AppendDrawn(strip, indexCount, triangles);
}

// --- Radix ranks ---------------------------------------------------------------------------------

void RadixRanker::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    // Ranks left by a sort of another number of keys would name keys that are not there.
    if (count != m_Size)
    {
        m_Ranks.resize(count);
        m_Ranks2.resize(count);
        // Only a new count starts from the identity order. With the same count the last ranks
        // stay, and as each pass is stable, equal keys keep their earlier order; LinkFaces relies
        // on this to sort by several keys in turn.
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
        m_Size = count;
    }
    if (count == 0)
        return;

    // The keys travel with their ranks, so that every pass reads both in order.
    m_Keys.resize(count);
    m_Keys2.resize(count);
    // One read fills the counts for all four bytes. They do not depend on the keys' order, so they
    // stay right while the passes move the keys.
    uint32_t histograms[4][256] = {};
    bool ordered = true;
    uint32_t previous = keys[m_Ranks[0]];
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[m_Ranks[i]];
        m_Keys[i] = key;
        ++histograms[0][key & 0xFF];
        ++histograms[1][(key >> 8) & 0xFF];
        ++histograms[2][(key >> 16) & 0xFF];
        ++histograms[3][key >> 24];
        if (ordered)
        {
            const bool decreases = isSigned ? int32_t(key) < int32_t(previous) : key < previous;
            ordered = !decreases;
            previous = key;
        }
    }
    // Keys that already ascend under the current ranks need no pass, and the ranks are left as
    // they are.
    if (ordered)
        return;

    uint32_t offsets[256];
    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counters = histograms[pass];
        int first = 0;
        while (counters[first] == 0)
            ++first;
        // All keys share this byte, so the pass would move nothing. The search above ends because
        // count is not 0 here.
        if (counters[first] == count)
            continue;
        if (isSigned && pass == 3)
        {
            // Negative keys (top byte 128 to 255) come first.
            uint32_t negatives = 0;
            for (int i = 128; i < 256; ++i)
                negatives += counters[i];
            // With 3 negative keys, top byte 0 starts at place 3 and top byte 128 at place 0.
            // Within each half the bytes still ascend, since in two's complement a larger top byte
            // means a larger number there.
            offsets[0] = negatives;
            for (int i = 1; i < 128; ++i)
                offsets[i] = offsets[i - 1] + counters[i - 1];
            offsets[128] = 0;
            for (int i = 129; i < 256; ++i)
                offsets[i] = offsets[i - 1] + counters[i - 1];
        }
        else
        {
            offsets[0] = 0;
            for (int i = 1; i < 256; ++i)
                offsets[i] = offsets[i - 1] + counters[i - 1];
        }
        const int shift = pass * 8;
        const uint32_t* inKeys = m_Keys.data();
        const uint32_t* inRanks = m_Ranks.data();
        uint32_t* outKeys = m_Keys2.data();
        uint32_t* outRanks = m_Ranks2.data();
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t key = inKeys[i];
            // Taking the keys in their present order and advancing the offset after each keeps
            // equal bytes in order. Without that, a later pass would undo the earlier ones.
            const uint32_t at = offsets[(key >> shift) & 0xFF]++;
            outKeys[at] = key;
            outRanks[at] = inRanks[i];
        }
        // The output becomes the next pass's input, so m_Ranks holds the result however many
        // passes were skipped.
        m_Ranks.swap(m_Ranks2);
        m_Keys.swap(m_Keys2);
    }
}

// --- Chunked lists --------------------------------------------------------------------------------

void IntChunkList::AddBlock()
{
    // The first block holds 1024 values and each later one twice the one before, so growth does
    // not copy values already stored.
    const uint32_t capacity = m_Blocks.empty() ? 4096 / sizeof(uint32_t) : m_Blocks.back().capacity * 2;
    m_Blocks.push_back(Block{std::unique_ptr<uint32_t[]>(new uint32_t[capacity]), capacity, 0});
    // Set again after every push, because a growing m_Blocks may move its elements.
    m_Last = &m_Blocks.back();
}

// The answer refers to a member that the next Collapse rewrites, so a caller that needs it longer
// must copy it.
const std::vector<uint32_t>& IntChunkList::Collapse()
{
    m_Collapsed.clear();
    m_Collapsed.reserve(m_Count);
    for (const Block& block : m_Blocks)
        m_Collapsed.insert(m_Collapsed.end(), block.values.get(), block.values.get() + block.used);
    return m_Collapsed;
}

// --- Adjacency --------------------------------------------------------------------------------------

template<class Index>
bool TriangleAdjacency::Build(const Index* triangles, uint32_t triangleCount)
{
    m_Faces.resize(triangleCount);
    m_EdgeFirst.resize(size_t(triangleCount) * 3);
    m_EdgeSecond.resize(size_t(triangleCount) * 3);
    m_EdgeFace.resize(size_t(triangleCount) * 3);
    for (uint32_t f = 0; f < triangleCount; ++f)
    {
        const uint32_t a = triangles[f * 3], b = triangles[f * 3 + 1], c = triangles[f * 3 + 2];
        m_Faces[f] = Face{{a, b, c}, {kNoLink, kNoLink, kNoLink}};
        // This order fixes the edge numbers 0, 1 and 2 that FindEdge answers and link is indexed
        // by. Edge e lacks corner 2 - e, which FollowStrip uses.
        const uint32_t pairs[3][2] = {{a, b}, {a, c}, {b, c}};
        for (int e = 0; e < 3; ++e)
        {
            const size_t i = size_t(f) * 3 + size_t(e);
            // Smaller vertex first, so that two faces running along an edge in opposite directions
            // give the same pair.
            m_EdgeFirst[i] = std::min(pairs[e][0], pairs[e][1]);
            m_EdgeSecond[i] = std::max(pairs[e][0], pairs[e][1]);
            m_EdgeFace[i] = f;
        }
    }
    const bool linked = LinkFaces();
    // Assigning empty vectors gives the memory back, which clear() would not; only the linked
    // faces are needed from here on.
    m_EdgeFirst = std::vector<uint32_t>();
    m_EdgeSecond = std::vector<uint32_t>();
    m_EdgeFace = std::vector<uint32_t>();
    return linked;
}

template bool TriangleAdjacency::Build(const uint16_t*, uint32_t);
template bool TriangleAdjacency::Build(const uint32_t*, uint32_t);

namespace
{
// The edges in order of their second vertex by one counting pass (a radix sort whose digit
// is the whole vertex number), in face order within a vertex; then each vertex's few edges
// put in order of their first vertex, keeping face order among equals.
void SortEdgesByVertices(const uint32_t* first, const uint32_t* second, uint32_t count, uint32_t range,
                         uint32_t* ranks)
{
    // Counts are stored one place up, so that after the running sum starts[k] is where vertex k's
    // edges begin and starts[k + 1] where they end.
    std::vector<uint32_t> starts(size_t(range) + 1, 0);
    for (uint32_t i = 0; i < count; ++i)
        ++starts[size_t(second[i]) + 1];
    for (uint32_t k = 1; k <= range; ++k)
        starts[k] += starts[k - 1];
    // A separate cursor for each vertex, because starts is needed unchanged for the second step.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (uint32_t i = 0; i < count; ++i)
        ranks[next[second[i]]++] = i;
    const auto byFirst = [first](uint32_t a, uint32_t b) { return first[a] < first[b]; };
    for (uint32_t k = 0; k < range; ++k)
    {
        uint32_t* begin = ranks + starts[k];
        uint32_t* end = ranks + starts[k + 1];
        if (end - begin <= 1)
            continue;
        if (end - begin > 16)
        {
            // A vertex many triangles share (a fan's centre).
            std::stable_sort(begin, end, byFirst);
            continue;
        }
        for (uint32_t* i = begin + 1; i < end; ++i)
        {
            // Insertion sort for short runs; the strict comparison stops at equals and so keeps
            // face order.
            const uint32_t rank = *i;
            uint32_t* j = i;
            for (; j > begin && first[*(j - 1)] > first[rank]; --j)
                *j = *(j - 1);
            *j = rank;
        }
    }
}
}

bool TriangleAdjacency::LinkFaces()
{
    const uint32_t count = uint32_t(m_EdgeFace.size());
    if (count == 0)
        return true;
    // By second vertex, then first vertex, then face. The edges are made in face order, and
    // vertex numbers of a mesh are few: the second vertex is sorted in one pass whose digit
    // is the whole vertex number. Numbers spread far beyond the edges' count are sorted a
    // byte at a time, three chained sorts on one set of ranks.
    uint32_t largest = 0;
    for (uint32_t v : m_EdgeSecond)
        largest = std::max(largest, v);
    std::vector<uint32_t> ranks(count);
    // The counting table has largest + 1 entries, so its size must stay in proportion to the
    // edges.
    if (largest < std::max<uint32_t>(65536u, count * 4u))
    {
        SortEdgesByVertices(m_EdgeFirst.data(), m_EdgeSecond.data(), count, largest + 1, ranks.data());
    }
    else
    {
        RadixRanker ranker;
        // The least important key goes first: each later sort keeps the order of the earlier ones
        // among its equals.
        ranker.Sort(m_EdgeFace.data(), count, true);
        ranker.Sort(m_EdgeFirst.data(), count, true);
        ranker.Sort(m_EdgeSecond.data(), count, true);
        ranks.assign(ranker.GetRanks(), ranker.GetRanks() + count);
    }

    uint32_t u = m_EdgeFirst[ranks[0]], v = m_EdgeSecond[ranks[0]];
    uint32_t faces[2] = {m_EdgeFace[ranks[0]], 0};
    int collected = 1;
    for (uint32_t i = 1; i < count; ++i)
    {
        const uint32_t edge = ranks[i];
        if (m_EdgeFirst[edge] == u && m_EdgeSecond[edge] == v)
        {
            // A third use of one edge fits no pair of links, so the whole build fails. A triangle
            // with a repeated corner, such as 5 5 7, uses edge 5 7 twice by itself.
            if (collected == 2)
                return false;
            faces[collected++] = m_EdgeFace[edge];
            continue;
        }
        if (collected == 2 && !LinkPair(faces[0], faces[1], u, v))
            return false;
        u = m_EdgeFirst[edge];
        v = m_EdgeSecond[edge];
        faces[0] = m_EdgeFace[edge];
        collected = 1;
    }
    // The loop links a pair only when the next edge begins, so the last one is closed here. An
    // edge used once keeps kNoLink.
    return collected != 2 || LinkPair(faces[0], faces[1], u, v);
}

bool TriangleAdjacency::LinkPair(uint32_t f, uint32_t g, uint32_t u, uint32_t v)
{
    const uint32_t e = FindEdge(f, u, v);
    const uint32_t h = FindEdge(g, u, v);
    if (e == 255 || h == 255)
        return false;
    // The low 30 bits hold the neighbour's number and the top two the edge it is entered by, so
    // face numbers must stay below 2^30.
    m_Faces[f].link[e] = g | (h << 30);
    m_Faces[g].link[h] = f | (e << 30);
    return true;
}

uint32_t TriangleAdjacency::FindEdge(uint32_t face, uint32_t u, uint32_t v) const
{
    const uint32_t* c = m_Faces[face].v;
    if ((c[0] == u && c[1] == v) || (c[0] == v && c[1] == u))
        return 0;
    if ((c[0] == u && c[2] == v) || (c[0] == v && c[2] == u))
        return 1;
    if ((c[1] == u && c[2] == v) || (c[1] == v && c[2] == u))
        return 2;
    return 255;
}

// When the first two corners both lie on the edge the third is answered unchecked, so a triangle
// with a repeated corner may give one of the edge's own vertices.
uint32_t TriangleAdjacency::OppositeVertex(uint32_t face, uint32_t u, uint32_t v) const
{
    const uint32_t* c = m_Faces[face].v;
    if (c[0] != u && c[0] != v)
        return c[0];
    if (c[1] != u && c[1] != v)
        return c[1];
    return c[2];
}

// --- Strips ---------------------------------------------------------------------------------------------

bool TriangleStripBuilder::SetTriangles(const uint16_t* triangles, uint32_t triangleCount)
{
    m_HasAdjacency = m_Adjacency.Build(triangles, triangleCount);
    return m_HasAdjacency;
}

bool TriangleStripBuilder::SetTriangles(const uint32_t* triangles, uint32_t triangleCount)
{
    m_HasAdjacency = m_Adjacency.Build(triangles, triangleCount);
    return m_HasAdjacency;
}

uint32_t TriangleStripBuilder::FollowStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip,
                                           uint32_t* faces, uint32_t mark)
{
    // Two vertices enter the first face and each face adds one, so the length is the number of
    // faces plus 2. The start face's own tag is not tested, which lets BuildBestStrip walk from it
    // twice.
    uint32_t length = 2;
    uint32_t faceCount = 0;
    strip[0] = oldest;
    strip[1] = middle;
    for (;;)
    {
        const uint32_t* c = m_Adjacency.GetFace(face).v;
        uint32_t newest, edge;
        if (c[0] != c[1] && c[0] != c[2] && c[1] != c[2] && (c[0] == oldest || c[1] == oldest || c[2] == oldest) &&
            (c[0] == middle || c[1] == middle || c[2] == middle) && oldest != middle)
        {
            // Three different corners: the newest is the third, and the edge (middle,
            // newest) the one without the oldest corner (edge 2 - its place).
            const uint32_t o = c[0] == oldest ? 0 : (c[1] == oldest ? 1 : 2);
            const uint32_t m = c[0] == middle ? 0 : (c[1] == middle ? 1 : 2);
            // The places add up to 3: with oldest at 0 and middle at 1 the newest is c[2], and the
            // strip leaves by edge 2.
            newest = c[3 - o - m];
            edge = 2 - o;
        }
        else
        {
            newest = m_Adjacency.OppositeVertex(face, oldest, middle);
            edge = m_Adjacency.FindEdge(face, middle, newest);
        }
        strip[length++] = newest;
        faces[faceCount++] = face;
        m_AttemptMarks[face] = mark;
        if (edge == 255)
            break;
        const uint32_t link = m_Adjacency.GetFace(face).link[edge];
        if (link == TriangleAdjacency::kNoLink)
            break;
        const uint32_t next = link & TriangleAdjacency::kFaceMask;
        // Stops at faces of finished strips and at those this attempt has passed, so a ring of
        // triangles cannot loop forever.
        if (IsTagged(next, mark))
            break;
        face = next;
        oldest = middle;
        middle = newest;
    }
    return length;
}

uint32_t TriangleStripBuilder::BuildBestStrip(uint32_t face)
{
    const uint32_t* v = m_Adjacency.GetFace(face).v;
    // The three starts leave the face by its three different edges.
    const uint32_t starts[3][2] = {{v[0], v[1]}, {v[2], v[0]}, {v[1], v[2]}};
    int best = 0;
    for (int j = 0; j < 3; ++j)
    {
        // Each attempt sees the builder's tags and its own.
        const uint32_t mark = ++m_NextMark;
        Attempt& attempt = m_Attempts[j];
        uint32_t* strip = attempt.strip.data();
        uint32_t* faces = attempt.faces.data();
        const uint32_t first = FollowStrip(face, starts[j][0], starts[j][1], strip, faces, mark);
        // Reversed, the first walk ends with the start face's three corners. The second walk
        // begins on them and writes them again, hence the 3 taken off the total: walks of 5 and 4
        // vertices give 6, covering 4 faces.
        std::reverse(strip, strip + first);
        std::reverse(faces, faces + (first - 2));
        // Back through the start face and on across its other side.
        const uint32_t second =
            FollowStrip(face, strip[first - 3], strip[first - 2], strip + (first - 3), faces + (first - 3), mark);
        attempt.firstLength = first;
        attempt.total = first + second - 3;
        if (attempt.total > m_Attempts[best].total || j == 0)
            best = j;
    }

    Attempt& winner = m_Attempts[best];
    const uint32_t total = winner.total;
    // Only the winner's faces are taken for good; those of the other two attempts stay free for
    // later strips.
    for (uint32_t k = 0; k + 2 < total; ++k)
        m_Tags[winner.faces[k]] = 1;

    uint32_t* strip = winner.strip.data();
    bool doubleFirst = false;
    // An odd first length leaves the start face drawn the wrong way round.
    if (winner.firstLength & 1)
    {
        if (total == 3 || total == 4)
        {
            // Here the start face is the first triangle. Exchanging its last two corners turns it
            // round, and a second triangle still shares the same edge.
            std::swap(strip[1], strip[2]);
        }
        else
        {
            std::reverse(strip, strip + total);
            // Reversed, the start face lies at place total - firstLength, which must be even. With
            // 5 and 6 that is 1, so the first index is doubled to move it to 2.
            doubleFirst = ((total - winner.firstLength) & 1) != 0;
        }
    }
    if (doubleFirst)
        m_Indices.Add(strip[0]);
    for (uint32_t k = 0; k < total; ++k)
        m_Indices.Add(strip[k]);
    m_Lengths.Add(total + (doubleFirst ? 1 : 0));
    // Faces used, not counting the triangle a doubled first index adds.
    return total - 2;
}

bool TriangleStripBuilder::BuildStrips(Result& result)
{
    if (!m_HasAdjacency)
        return false;
    const uint32_t faceCount = m_Adjacency.GetFaceCount();
    m_Tags.assign(faceCount, 0);
    m_AttemptMarks.assign(faceCount, 0);
    m_NextMark = 0;
    for (Attempt& attempt : m_Attempts)
    {
        attempt.strip.resize(size_t(faceCount) + 5);
        attempt.faces.resize(size_t(faceCount) + 2);
    }
    m_Lengths = IntChunkList();
    m_Indices = IntChunkList();
    m_Joined = IntChunkList();
    m_StripCount = 0;
    m_JoinedLength = 0;

    std::vector<uint32_t> neighbours(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        const TriangleAdjacency::Face& face = m_Adjacency.GetFace(f);
        // Faces with the fewest neighbours start strips first, as they are the ones the fewest
        // walks can reach.
        for (uint32_t link : face.link)
            neighbours[f] += link != TriangleAdjacency::kNoLink ? 1 : 0;
    }
    RadixRanker ranker;
    ranker.Sort(neighbours.data(), faceCount, true);
    const uint32_t* order = ranker.GetRanks();

    uint32_t used = 0;
    for (uint32_t i = 0; i < faceCount && used < faceCount; ++i)
    {
        const uint32_t face = order[i];
        if (m_Tags[face] != 0)
            continue;
        used += BuildBestStrip(face);
        ++m_StripCount;
    }

    result.stripCount = m_StripCount;
    result.lengths = m_Lengths.Collapse();
    result.indices = m_Indices.Collapse();
    JoinStrips(result);
    return true;
}

void TriangleStripBuilder::JoinStrips(Result& result)
{
    const std::vector<uint32_t>& indices = result.indices;
    size_t start = 0;
    uint32_t last = 0;
    for (size_t k = 0; k < result.lengths.size(); ++k)
    {
        uint32_t length = result.lengths[k];
        size_t from = start;
        start += length;
        if (k > 0)
        {
            const uint32_t before = m_JoinedLength;
            // Repeating the last vertex and the next strip's first one makes only triangles with
            // repeated corners, so nothing is drawn between the strips.
            m_Joined.Add(last);
            m_Joined.Add(indices[from]);
            m_JoinedLength += 2;
            // Keep the next strip's first triangle on an even place.
            if (before & 1)
            {
                // A strip that begins with a doubled index can lose one copy instead of gaining a
                // third: either way its triangles shift by one place and keep their winding.
                if (length >= 2 && indices[from + 1] == indices[from])
                {
                    ++from;
                    --length;
                }
                else
                {
                    m_Joined.Add(indices[from]);
                    ++m_JoinedLength;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            m_Joined.Add(indices[from + i]);
        m_JoinedLength += length;
        if (length > 0)
            last = indices[from + length - 1];
    }
    result.stripCount = 1;
    result.lengths.assign(1, m_JoinedLength);
    result.indices = m_Joined.Collapse();
}

int Stripify(const uint32_t* triangles, int indexCount, std::vector<uint32_t>& strip)
{
    // Answers 1 with the strip replaced, or 0 with it untouched. One or two indices left over
    // after the last whole triangle are ignored.
    if (triangles == nullptr || indexCount < 3)
        return 0;
    try
    {
        TriangleStripBuilder builder;
        TriangleStripBuilder::Result result;
        if (!builder.SetTriangles(triangles, uint32_t(indexCount / 3)) || !builder.BuildStrips(result) ||
            result.stripCount != 1)
            return 0;
        strip.swap(result.indices);
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory is answered like a list that cannot be linked, and the caller's
        // strip is still as it was.
        return 0;
    }
}
