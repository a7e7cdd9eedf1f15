#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// Triangle strips: a strip of n indices holds the n - 2 triangles (s[i], s[i+1], s[i+2]),
// every odd one with its first two corners swapped so that all keep one winding. A
// triangle with two equal corners draws nothing; such triangles join separate strips.

// The strip's triangles whose three corners differ; 0 below 3 indices.
int CountStripTriangles(const uint16_t* strip, int indexCount);
int CountStripTriangles(const uint32_t* strip, int indexCount);

// Appends the strip's drawn triangles to the list as a triangle list.
void StripToTriangleList(const uint16_t* strip, int indexCount, std::vector<uint32_t>& triangles);
void StripToTriangleList(const uint32_t* strip, int indexCount, std::vector<uint32_t>& triangles);

// One strip through every triangle of the list (index count / 3 triangles), each keeping
// its winding, separate strips joined by repeated indices. 1 with the strip in `strip`;
// 0, leaving `strip` as it was, when an edge is shared by three or more triangles.
int Stripify(const uint32_t* triangles, int indexCount, std::vector<uint32_t>& strip);

// Ranks 32-bit keys by radix sort: the rank array lists the keys' indices in sorted order,
// equal keys in the order of the ranks before the sort. Sorting the same number of keys
// again starts from the last ranks, so chained sorts order by several keys (the last sort
// the primary one); any other number starts from the identity.
class RadixRanker
{
public:
    void Sort(const uint32_t* keys, uint32_t count, bool isSigned);
    void Sort(const int32_t* keys, uint32_t count) { Sort(reinterpret_cast<const uint32_t*>(keys), count, true); }
    const uint32_t* GetRanks() const { return m_Ranks.data(); }
    uint32_t GetSize() const { return m_Size; }

private:
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Ranks2;
    std::vector<uint32_t> m_Keys;
    std::vector<uint32_t> m_Keys2;
    uint32_t m_Size = 0;
};

// A growable list of 32-bit values in a chain of blocks (the first 4096 bytes, each next one
// twice the last), copied into one array only when collapsed.
class IntChunkList
{
public:
    void Add(uint32_t value)
    {
        if (m_Last == nullptr || m_Last->used == m_Last->capacity)
            AddBlock();
        m_Last->values[m_Last->used++] = value;
        ++m_Count;
    }
    uint32_t GetCount() const { return m_Count; }
    // Every value in order, in one array (replacing an earlier collapsed one).
    const std::vector<uint32_t>& Collapse();

private:
    struct Block
    {
        std::unique_ptr<uint32_t[]> values;
        uint32_t capacity;
        uint32_t used;
    };
    void AddBlock();

    std::vector<Block> m_Blocks;
    Block* m_Last = nullptr;
    std::vector<uint32_t> m_Collapsed;
    uint32_t m_Count = 0;
};

// Each triangle's neighbour across each of its edges: edge 0 is (a, b), 1 (a, c), 2 (b, c).
// A link holds the neighbour's index in its low 30 bits and the neighbour's own edge number
// in the top two; kNoLink for none.
class TriangleAdjacency
{
public:
    enum : uint32_t
    {
        kNoLink = 0xFFFFFFFFu,
        kFaceMask = 0x3FFFFFFFu
    };
    struct Face
    {
        uint32_t v[3];
        uint32_t link[3];
    };

    // False when an edge is shared by three or more triangles, or a shared edge is not found
    // again in one of its triangles.
    template<class Index>
    bool Build(const Index* triangles, uint32_t triangleCount);

    uint32_t GetFaceCount() const { return uint32_t(m_Faces.size()); }
    const Face& GetFace(uint32_t face) const { return m_Faces[face]; }
    // The edge number of (u, v) in either order, 255 when the face has no such edge.
    uint32_t FindEdge(uint32_t face, uint32_t u, uint32_t v) const;
    // The face's corner that is neither u nor v.
    uint32_t OppositeVertex(uint32_t face, uint32_t u, uint32_t v) const;

private:
    bool LinkFaces();
    bool LinkPair(uint32_t f, uint32_t g, uint32_t u, uint32_t v);

    std::vector<Face> m_Faces;
    // (smaller vertex, larger vertex, face), three per face, while the links are built.
    std::vector<uint32_t> m_EdgeFirst, m_EdgeSecond, m_EdgeFace;
};

// Turns a triangle list into strips grown greedily across shared edges from the triangles
// with the fewest neighbours, joined into one.
class TriangleStripBuilder
{
public:
    struct Result
    {
        uint32_t stripCount = 0;
        std::vector<uint32_t> lengths;
        std::vector<uint32_t> indices;
    };

    bool SetTriangles(const uint16_t* triangles, uint32_t triangleCount);
    bool SetTriangles(const uint32_t* triangles, uint32_t triangleCount);
    // One strip after joining; false without adjacency.
    bool BuildStrips(Result& result);

private:
    struct Attempt
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> faces;
        uint32_t firstLength = 0;
        uint32_t total = 0;
    };
    uint32_t FollowStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                         uint32_t mark);
    bool IsTagged(uint32_t face, uint32_t mark) const { return m_Tags[face] != 0 || m_AttemptMarks[face] == mark; }
    uint32_t BuildBestStrip(uint32_t face);
    void JoinStrips(Result& result);

    bool m_HasAdjacency = false;
    TriangleAdjacency m_Adjacency;
    std::vector<uint8_t> m_Tags;
    // An attempt's own tags: the faces whose mark is the attempt's number (so no copy of
    // every tag is made per attempt).
    std::vector<uint32_t> m_AttemptMarks;
    uint32_t m_NextMark = 0;
    Attempt m_Attempts[3];
    IntChunkList m_Lengths;
    IntChunkList m_Indices;
    IntChunkList m_Joined;
    uint32_t m_StripCount = 0;
    uint32_t m_JoinedLength = 0;
};
