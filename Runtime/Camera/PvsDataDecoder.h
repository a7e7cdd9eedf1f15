#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

// The level's precomputed occlusion data: for each cell of a subdivision of the level's
// volume, which static renderers may be seen from it, and a tree of boxes that answers the
// same for moving renderers. The stored bit stream is decoded once, after loading, into one
// flat allocation that the culling queries read without allocating.
//
// The stream comes from a file, so nothing in it is trusted: every count is held against the
// bits left before anything is allocated, reads past the end fail the decode, and the tree
// walks stop at child indices outside their node array and at cycles.
class PvsDataDecoder
{
public:
    enum
    {
        kVersion = 5,
        kMaxCodeTreeNodes = 512,
        // A visibility matrix may not expand past this many bits (8 MiB).
        kMaxMatrixBits = 1 << 26
    };

    // A tree node as decoded: word 0 holds the first child in bits 0-29 and the kind in bits
    // 30-31 (0, 1, 2 = split axis, 3 = leaf); word 1 the second child or the leaf's value;
    // split the offset d of the plane p[axis] + d = 0.
    struct Node
    {
        uint32_t firstAndKind;
        uint32_t secondOrValue;
        float split;
    };

    struct Header
    {
        uint32_t cellToRowOffset;
        uint32_t objectToColumnOffset;
        uint32_t cellTreeOffset;
        uint32_t boxTreeOffset;
        uint32_t objectTableOffset;
        uint32_t matrixOffset;
        Vector3f boundsMin;
        Vector3f boundsMax;
        uint32_t columns;
        uint32_t rows;
        uint32_t objectMapLength;
        uint32_t cellCount;
        uint32_t objectCount;
        uint32_t cellTreeNodeCount;
        uint32_t reservedCount;
        uint32_t boxTreeNodeCount;
    };

    enum DecodeResult
    {
        kDecoded,
        kOtherVersion,  // not this format's version: no occlusion, nothing to report
        kDamaged        // the stream breaks the format or its limits
    };

    // Bytes to allocate for the decoded form: the header alone for another version, 0 for a
    // stream whose counts cannot be there (too short for what it announces, or too large).
    static size_t GetDecodedSize(const uint8_t* bytes, size_t size);
    // destination: GetDecodedSize bytes, aligned for 32-bit words. why (when given) names
    // what was refused.
    static DecodeResult Decode(void* destination, size_t destinationSize, const uint8_t* bytes, size_t size,
                               const char** why = nullptr);

    // A view of decoded data (which must outlive it).
    explicit PvsDataDecoder(const void* decoded) : m_Data(static_cast<const uint8_t*>(decoded)) {}

    // The cell of a point, -1 outside the bounds (the bounds themselves are inside) or when
    // the walk finds no cell.
    int FindCell(const Vector3f& p) const;
    bool IsObjectVisible(int object, int cell) const;
    // Outside the cells, every object counts as visible.
    int CountVisibleObjects(int cell) const;
    // Writes the scene object indices of the objects visible from the cell, in object order;
    // returns how many (CountVisibleObjects entries are enough).
    int GetVisibleObjects(int cell, int* out) const;
    // The same into room for every object of the table (object count entries), faster.
    int GetVisibleObjectsWithRoomForAll(int cell, int* out) const;
    bool IsBoxVisible(int cell, const Vector3f& min, const Vector3f& max) const;

    const Header& GetHeader() const { return *reinterpret_cast<const Header*>(m_Data); }
    const int32_t* GetCellToRow() const { return Array<int32_t>(GetHeader().cellToRowOffset); }
    const int32_t* GetObjectToColumn() const { return Array<int32_t>(GetHeader().objectToColumnOffset); }
    const int32_t* GetObjectTable() const { return Array<int32_t>(GetHeader().objectTableOffset); }
    const Node* GetCellTree() const { return Array<Node>(GetHeader().cellTreeOffset); }
    const Node* GetBoxTree() const { return Array<Node>(GetHeader().boxTreeOffset); }
    const uint8_t* GetMatrix() const { return m_Data + GetHeader().matrixOffset; }

private:
    template<bool kRoomForEveryObject>
    int CollectVisibleObjects(int cell, int* out) const;
    template<class T>
    const T* Array(uint32_t offset) const
    {
        return reinterpret_cast<const T*>(m_Data + offset);
    }

    const uint8_t* m_Data;
};
