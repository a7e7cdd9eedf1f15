/*
 * Unpacks a bit stream of level visibility into one flat block and answers queries straight from
 * that block. GetDecodedSize tells how much memory Decode needs; Decode then reads the stream
 * strictly in order: header, two index arrays, object table, code trees and matrix, bounds, two
 * node trees. FindCell walks one node tree from a point to a cell. The visibility queries turn a
 * cell into a matrix row and an object into a column through the index arrays, then test one bit;
 * IsBoxVisible walks the other node tree to find the objects to test.
 */
#include "Runtime/Camera/PvsDataDecoder.h"

#include <cstring>

namespace
{
// Bits are taken from each byte from its least significant bit, bytes in order; an n-bit
// value starts with its bit 0. A read past the end gives 0 and marks the reader.
class BitReader
{
public:
    BitReader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size), m_Bits(uint64_t(size) * 8), m_Position(0), m_Overrun(false) {}

    // After a failed read the position stays at the end, so later reads of one or more bits fail
    // as well, and a caller may check Overrun once after several reads. A count of 0 gives 0 and
    // marks nothing. Reading 3 and then 5 bits of the byte 0xB4 gives 4, then 22.
    uint32_t Read(int count)
    {
        if (count == 0)
            return 0;
        if (m_Position + uint64_t(count) > m_Bits)
        {
            m_Overrun = true;
            m_Position = m_Bits;
            return 0;
        }
        const size_t byte = size_t(m_Position >> 3);
        const int shift = int(m_Position & 7);
        uint64_t word = 0;
        // A 32-bit value may start at bit 7 of a byte and so reach over 39 bits, hence five bytes;
        // the size test keeps values near the end from reading beyond the stream.
        for (size_t i = 0; i < 5 && byte + i < m_Size; ++i)
            word |= uint64_t(m_Bytes[byte + i]) << (8 * i);
        m_Position += uint64_t(count);
        const uint64_t mask = count == 32 ? 0xFFFFFFFFull : ((1ull << count) - 1);
        return uint32_t((word >> shift) & mask);
    }

    float ReadFloat()
    {
        const uint32_t bits = Read(32);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    bool Overrun() const { return m_Overrun; }
    uint64_t BitsLeft() const { return m_Bits - m_Position; }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    uint64_t m_Bits;
    uint64_t m_Position;
    bool m_Overrun;
};

typedef PvsDataDecoder::Header Header;
typedef PvsDataDecoder::Node Node;

// The top two bits of firstAndKind hold 0, 1 or 2 for a split axis, or 3 for a leaf; the other 30
// hold the first child's index.
const uint32_t kLeafKind = 3;
const uint32_t kChildMask = 0x3FFFFFFFu;
// Every node is at least its flag and its value.
const uint64_t kMinNodeBits = 33;
// Bounds (six words) and the two index widths and the object table width.
const uint64_t kFixedTailBits = 6 * 32 + 5 + 5 + 6;
// A decoded form larger than this is refused before anything is allocated.
const uint64_t kMaxDecodedSize = uint64_t(1) << 30;

struct Layout
{
    uint64_t cellToRow, objectToColumn, cellTree, boxTree, objectTable, matrix, end;
};

Layout MakeLayout(const Header& h)
{
    Layout layout;
    layout.cellToRow = sizeof(Header);
    layout.objectToColumn = layout.cellToRow + 4ull * h.cellCount;
    layout.cellTree = layout.objectToColumn + 4ull * h.objectMapLength;
    layout.boxTree = layout.cellTree + sizeof(Node) * uint64_t(h.cellTreeNodeCount);
    layout.objectTable = layout.boxTree + sizeof(Node) * uint64_t(h.boxTreeNodeCount);
    layout.matrix = layout.objectTable + 4ull * h.objectCount;
    // Rounded up to whole bytes: 3 rows of 5 columns are 15 bits and take 2 bytes. Rows follow
    // each other without padding.
    layout.end = layout.matrix + (uint64_t(h.rows) * h.columns + 7) / 8;
    return layout;
}

enum HeaderResult
{
    kHeaderRead,
    kHeaderOtherVersion,
    kHeaderDamaged
};

// Fields 1 to 11, with every count held against the bits that must follow for it.
HeaderResult ReadHeader(BitReader& reader, Header& h, const char** why)
{
    h = Header();
    reader.Read(32);
    const uint32_t version = reader.Read(16);
    if (reader.Overrun())
    {
        *why = "the stream ends inside its header";
        return kHeaderDamaged;
    }
    if (version != PvsDataDecoder::kVersion)
        return kHeaderOtherVersion;
    const int width = int(reader.Read(5));
    h.columns = reader.Read(width);
    h.rows = reader.Read(width);
    h.objectMapLength = reader.Read(width);
    h.cellCount = reader.Read(width);
    h.objectCount = reader.Read(32);
    h.cellTreeNodeCount = reader.Read(32);
    h.reservedCount = reader.Read(32);
    h.boxTreeNodeCount = reader.Read(32);
    if (reader.Overrun())
    {
        *why = "the stream ends inside its header";
        return kHeaderDamaged;
    }
    // Each index array entry takes at least its present bit, each node its flag and value.
    const uint64_t least = uint64_t(h.cellCount) + h.objectMapLength + kFixedTailBits +
                           kMinNodeBits * (uint64_t(h.cellTreeNodeCount) + h.boxTreeNodeCount);
    if (least > reader.BitsLeft() || h.objectCount > reader.BitsLeft())
    {
        *why = "its counts need more data than the stream holds";
        return kHeaderDamaged;
    }
    if (uint64_t(h.rows) * h.columns > uint64_t(PvsDataDecoder::kMaxMatrixBits))
    {
        *why = "its visibility matrix is too large";
        return kHeaderDamaged;
    }
    if (MakeLayout(h).end > kMaxDecodedSize)
    {
        *why = "its decoded form is too large";
        return kHeaderDamaged;
    }
    return kHeaderRead;
}

// An absent entry costs one bit and becomes -1, which the queries treat as outside the matrix.
// When data runs out, the rest keeps the zeros Decode put there; nothing is reported here, as the
// reader's mark stays set for Decode's later checks.
void ReadIndexArray(BitReader& reader, int32_t* out, uint32_t count)
{
    const int width = int(reader.Read(5));
    for (uint32_t i = 0; i < count && !reader.Overrun(); ++i)
        out[i] = reader.Read(1) != 0 ? int32_t(reader.Read(width)) : -1;
}

// Child indices are not checked here: the walks in FindCell and IsBoxVisible test each one before
// following it. A read past the end gives axis 0, so a false return without the reader's mark
// means a split on axis 3.
bool ReadTree(BitReader& reader, Node* nodes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Node& node = nodes[i];
        if (reader.Read(1) != 0)
        {
            node.firstAndKind = kLeafKind << 30;
            node.secondOrValue = reader.Read(32);
            node.split = 0.0f;
        }
        else
        {
            const uint32_t first = reader.Read(32) & kChildMask;
            node.secondOrValue = reader.Read(32);
            const uint32_t axis = reader.Read(2);
            node.split = reader.ReadFloat();
            // Kind 3 marks a leaf in memory: an inner node cannot split on it.
            if (axis == kLeafKind)
                return false;
            node.firstAndKind = first | (axis << 30);
        }
        if (reader.Overrun())
            return false;
    }
    return true;
}

// A prefix-code tree, its nodes in the order written (depth first), so every child comes
// after its parent and a symbol's walk always ends.
struct CodeTree
{
    struct CodeNode
    {
        uint16_t child[2];
        uint8_t symbol;
        bool inner;
    };

    bool present;
    CodeNode nodes[PvsDataDecoder::kMaxCodeTreeNodes];

    // An inner node's first child follows it directly. A leaf closes its branch, and the innermost
    // waiting inner node takes the next node as its second child; the tree is complete when a leaf
    // is read and none waits. Flags 1, 0, 0 give a root at 0 with leaves 1 and 2, each leaf's
    // symbol following its flag.
    bool Read(BitReader& reader)
    {
        present = reader.Read(1) != 0;
        if (!present)
            return !reader.Overrun();
        // Inner nodes whose second child is still to come.
        uint16_t pending[PvsDataDecoder::kMaxCodeTreeNodes];
        int pendingCount = 0;
        int parent = -1, slot = 0;
        for (int count = 0;;)
        {
            if (count >= PvsDataDecoder::kMaxCodeTreeNodes)
                return false;
            const int index = count++;
            if (parent >= 0)
                nodes[parent].child[slot] = uint16_t(index);
            CodeNode& node = nodes[index];
            node.inner = reader.Read(1) != 0;
            node.child[0] = node.child[1] = 0;
            node.symbol = 0;
            if (reader.Overrun())
                return false;
            if (node.inner)
            {
                pending[pendingCount++] = uint16_t(index);
                parent = index;
                slot = 0;
                continue;
            }
            node.symbol = uint8_t(reader.Read(8));
            if (pendingCount == 0)
                return !reader.Overrun();
            parent = pending[--pendingCount];
            slot = 1;
        }
    }

    // A 1 bit takes the first child, a 0 bit the second. An absent tree gives 0 and a lone leaf
    // its symbol, both without using a bit. Past the end of the stream the reads give 0 and the
    // walk still reaches a leaf.
    uint32_t Decode(BitReader& reader) const
    {
        if (!present)
            return 0;
        int index = 0;
        while (nodes[index].inner)
            index = nodes[index].child[reader.Read(1) != 0 ? 0 : 1];
        return nodes[index].symbol;
    }
};

class MatrixDecoder
{
public:
    MatrixDecoder(BitReader& reader, const CodeTree* trees, uint8_t* bits, uint32_t columns, uint32_t rows)
        : m_Reader(reader), m_Trees(trees), m_Bits(bits), m_Columns(columns), m_Rows(rows)
    {
    }

    // Sets a square of the matrix from one symbol and, for quarters marked 2, from further symbols
    // read for those quarters in turn. A square that starts outside the matrix reads no symbol, so
    // the stream must hold none for it; reading one would shift everything after it.
    void DecodeSquare(uint64_t x, uint64_t y, uint64_t side)
    {
        if (m_Reader.Overrun() || x >= m_Columns || y >= m_Rows)
            return;
        uint32_t symbol = m_Trees[side == 2 ? 0 : side == 4 ? 1 : 2].Decode(m_Reader);
        if (side == 2)
        {
            if (symbol & 1)
                SetBit(x, y);
            if (symbol & 2)
                SetBit(x + 1, y);
            if (symbol & 4)
                SetBit(x, y + 1);
            if (symbol & 8)
                SetBit(x + 1, y + 1);
            return;
        }
        const uint64_t half = side / 2;
        // Lower right, lower left, upper right, upper left: one base-3 digit each.
        const uint64_t quarters[4][2] = {{x + half, y + half}, {x, y + half}, {x + half, y}, {x, y}};
        for (const uint64_t* quarter : quarters)
        {
            // Digit 0 leaves the quarter empty, 1 fills it, 2 descends. Symbol 7 is 1 + 2 x 3: the
            // lower right is filled, the lower left is decoded on its own, and the upper two stay
            // empty.
            const uint32_t digit = symbol % 3;
            symbol /= 3;
            if (digit == 1)
                Fill(quarter[0], quarter[1], half);
            else if (digit == 2)
                DecodeSquare(quarter[0], quarter[1], half);
        }
    }

private:
    // Bits outside the matrix are not part of the format and are never written.
    void SetBit(uint64_t x, uint64_t y)
    {
        if (x >= m_Columns || y >= m_Rows)
            return;
        const uint64_t bit = x + y * m_Columns;
        m_Bits[bit >> 3] |= uint8_t(1u << (bit & 7));
    }

    void Fill(uint64_t x, uint64_t y, uint64_t side)
    {
        if (x >= m_Columns || y >= m_Rows)
            return;
        const uint64_t xEnd = x + side < m_Columns ? x + side : m_Columns;
        const uint64_t yEnd = y + side < m_Rows ? y + side : m_Rows;
        // Single bits up to a byte boundary, then whole bytes, then the rest, so that neighbours
        // sharing the end bytes keep their bits. With 20 columns, row 1 of a 16-wide square at x 0
        // is bits 20 to 35: 20 to 23 singly, byte 3 at once, 32 to 35 singly.
        for (uint64_t row = y; row < yEnd; ++row)
        {
            uint64_t bit = x + row * m_Columns;
            const uint64_t end = xEnd + row * m_Columns;
            for (; bit < end && (bit & 7) != 0; ++bit)
                m_Bits[bit >> 3] |= uint8_t(1u << (bit & 7));
            if (end - bit >= 8)
            {
                std::memset(m_Bits + (bit >> 3), 0xFF, size_t((end - bit) >> 3));
                bit += (end - bit) & ~uint64_t(7);
            }
            for (; bit < end; ++bit)
                m_Bits[bit >> 3] |= uint8_t(1u << (bit & 7));
        }
    }

    BitReader& m_Reader;
    const CodeTree* m_Trees;
    uint8_t* m_Bits;
    uint64_t m_Columns;
    uint64_t m_Rows;
};

inline float Axis(const Vector3f& v, uint32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
}

// Returns 0 for a damaged header, and the size of a header alone for another version, for which
// Decode reports kOtherVersion and writes nothing.
size_t PvsDataDecoder::GetDecodedSize(const uint8_t* bytes, size_t size)
{
    BitReader reader(bytes, size);
    Header header;
    const char* why = nullptr;
    switch (ReadHeader(reader, header, &why))
    {
        case kHeaderOtherVersion:
            return sizeof(Header);
        case kHeaderDamaged:
            return 0;
        case kHeaderRead:
            break;
    }
    return size_t(MakeLayout(header).end);
}

PvsDataDecoder::DecodeResult PvsDataDecoder::Decode(void* destination, size_t destinationSize, const uint8_t* bytes,
                                                    size_t size, const char** why)
{
    const char* reason = nullptr;
    if (why == nullptr)
        why = &reason;
    BitReader reader(bytes, size);
    Header header;
    const HeaderResult read = ReadHeader(reader, header, why);
    if (read == kHeaderOtherVersion)
        return kOtherVersion;
    if (read == kHeaderDamaged)
        return kDamaged;
    const Layout layout = MakeLayout(header);
    if (destination == nullptr || destinationSize < layout.end)
    {
        *why = "the decoded form has no room";
        return kDamaged;
    }
    uint8_t* base = static_cast<uint8_t*>(destination);
    header.cellToRowOffset = uint32_t(layout.cellToRow);
    header.objectToColumnOffset = uint32_t(layout.objectToColumn);
    header.cellTreeOffset = uint32_t(layout.cellTree);
    header.boxTreeOffset = uint32_t(layout.boxTree);
    header.objectTableOffset = uint32_t(layout.objectTable);
    header.matrixOffset = uint32_t(layout.matrix);
    // The matrix decoder only sets bits, so the area must start out zeroed.
    std::memset(base + sizeof(Header), 0, size_t(layout.end - sizeof(Header)));

    ReadIndexArray(reader, reinterpret_cast<int32_t*>(base + layout.cellToRow), header.cellCount);
    ReadIndexArray(reader, reinterpret_cast<int32_t*>(base + layout.objectToColumn), header.objectMapLength);
    const int width = int(reader.Read(6));
    if (width > 32)
    {
        *why = "its object table entries are wider than 32 bits";
        return kDamaged;
    }
    if (uint64_t(width) * header.objectCount > reader.BitsLeft())
    {
        *why = "the stream ends inside its object table";
        return kDamaged;
    }
    int32_t* objects = reinterpret_cast<int32_t*>(base + layout.objectTable);
    for (uint32_t i = 0; i < header.objectCount; ++i)
        objects[i] = int32_t(reader.Read(width));

    // For an empty matrix the stream goes straight on to the bounds; reading code trees here would
    // use up their bits.
    if (uint64_t(header.rows) * header.columns > 0)
    {
        CodeTree* trees = new CodeTree[3];
        bool treesRead = true;
        for (int i = 0; i < 3 && treesRead; ++i)
            treesRead = trees[i].Read(reader);
        if (!treesRead)
        {
            delete[] trees;
            *why = reader.Overrun() ? "the stream ends inside its code trees" : "a code tree has more than 512 nodes";
            return kDamaged;
        }
        uint64_t side = 2;
        const uint32_t largest = header.columns > header.rows ? header.columns : header.rows;
        // The smallest power of two that covers both dimensions, at least 2: 5 columns and 3 rows
        // decode as a square of side 8, the part outside being dropped.
        while (side < largest)
            side *= 2;
        MatrixDecoder matrix(reader, trees, base + layout.matrix, header.columns, header.rows);
        matrix.DecodeSquare(0, 0, side);
        delete[] trees;
    }

    header.boundsMin.x = reader.ReadFloat();
    header.boundsMin.y = reader.ReadFloat();
    header.boundsMin.z = reader.ReadFloat();
    header.boundsMax.x = reader.ReadFloat();
    header.boundsMax.y = reader.ReadFloat();
    header.boundsMax.z = reader.ReadFloat();
    // Also catches data that ran out in the index arrays or the matrix, since the mark stays set.
    if (reader.Overrun())
    {
        *why = "the stream ends before its bounds";
        return kDamaged;
    }
    if (!ReadTree(reader, reinterpret_cast<Node*>(base + layout.cellTree), header.cellTreeNodeCount) ||
        !ReadTree(reader, reinterpret_cast<Node*>(base + layout.boxTree), header.boxTreeNodeCount))
    {
        *why = reader.Overrun() ? "the stream ends inside its trees" : "a tree node splits on no axis";
        return kDamaged;
    }
    // Written last, so a decode that fails on the way leaves no header of its own in the block.
    std::memcpy(base, &header, sizeof(header));
    return kDecoded;
}

// Returns -1 outside the bounds, without a tree, or where the walk finds no valid child. A leaf's
// value is returned as stored; the queries that take a cell check its range themselves.
int PvsDataDecoder::FindCell(const Vector3f& p) const
{
    const Header& h = GetHeader();
    if (h.cellTreeNodeCount == 0)
        return -1;
    if (p.x < h.boundsMin.x || p.y < h.boundsMin.y || p.z < h.boundsMin.z || p.x > h.boundsMax.x ||
        p.y > h.boundsMax.y || p.z > h.boundsMax.z)
        return -1;
    const Node* nodes = GetCellTree();
    uint32_t index = 0;
    // A path through a tree visits each node at most once: a longer walk is a cycle.
    for (uint32_t steps = 0; steps < h.cellTreeNodeCount; ++steps)
    {
        const Node& node = nodes[index];
        const uint32_t kind = node.firstAndKind >> 30;
        if (kind == kLeafKind)
            return int(node.secondOrValue);
        // The split is the plane's position with its sign turned: with split -10, a coordinate of
        // 4 gives -6 and goes to the first child, 12 gives 2 and goes to the second. Index 0 is
        // the root, so as a child it means none.
        const uint32_t child = Axis(p, kind) + node.split <= 0.0f ? node.firstAndKind & kChildMask : node.secondOrValue;
        if (child == 0 || child >= h.cellTreeNodeCount)
            return -1;
        index = child;
    }
    return -1;
}

// An object or cell out of range counts as hidden here, unlike in the listing and box queries,
// which treat an unknown cell as seeing everything. The casts turn negative indices into large
// ones, so one comparison covers both ends.
bool PvsDataDecoder::IsObjectVisible(int object, int cell) const
{
    const Header& h = GetHeader();
    if (uint32_t(object) >= h.objectMapLength || uint32_t(cell) >= h.cellCount)
        return false;
    const int32_t column = GetObjectToColumn()[object];
    const int32_t row = GetCellToRow()[cell];
    // -1 and anything else outside the matrix see nothing.
    if (uint32_t(column) >= h.columns || uint32_t(row) >= h.rows)
        return false;
    const uint64_t bit = uint64_t(uint32_t(column)) + uint64_t(uint32_t(row)) * h.columns;
    return (GetMatrix()[bit >> 3] >> (bit & 7)) & 1;
}

// Gives the number of entries GetVisibleObjects writes for the same cell, so it can size that
// call's output.
int PvsDataDecoder::CountVisibleObjects(int cell) const
{
    const Header& h = GetHeader();
    if (uint32_t(cell) >= h.cellCount)
        return int(h.objectCount);
    const int32_t row = GetCellToRow()[cell];
    if (uint32_t(row) >= h.rows)
        return 0;
    const uint64_t rowStart = uint64_t(uint32_t(row)) * h.columns;
    const int32_t* columns = GetObjectToColumn();
    const uint8_t* matrix = GetMatrix();
    const uint32_t count = h.objectCount < h.objectMapLength ? h.objectCount : h.objectMapLength;
    int visible = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t column = uint32_t(columns[i]);
        if (column < h.columns)
        {
            const uint64_t bit = rowStart + column;
            visible += (matrix[bit >> 3] >> (bit & 7)) & 1;
        }
    }
    return visible;
}

// With kRoomForEveryObject, out needs room for the whole object table and the loop does not branch
// on visibility. Without it, an unknown cell still needs that room, but a known one only as many
// entries as are visible.
template<bool kRoomForEveryObject>
int PvsDataDecoder::CollectVisibleObjects(int cell, int* out) const
{
    const Header& h = GetHeader();
    const int32_t* table = GetObjectTable();
    if (uint32_t(cell) >= h.cellCount)
    {
        // An empty table may come with no output array at all.
        if (h.objectCount != 0)
            std::memcpy(out, table, sizeof(int32_t) * h.objectCount);
        return int(h.objectCount);
    }
    const int32_t row = GetCellToRow()[cell];
    if (uint32_t(row) >= h.rows || h.columns == 0)
        return 0;
    // The row starts at a byte of the matrix plus a few bits; a row holds fewer than 2^26
    // bits, so its offsets fit 32 bits.
    const uint64_t rowStart = uint64_t(uint32_t(row)) * h.columns;
    // Row 1 of a 10-column matrix starts at bit 10: byte 1, shift 2. Column 7 is then bit 9
    // counted from that byte, which is byte 2, bit 1 of the matrix, or bit 17 overall.
    const uint8_t* rowBytes = GetMatrix() + (rowStart >> 3);
    const uint32_t rowShift = uint32_t(rowStart & 7);
    const uint32_t columnCount = h.columns;
    const int32_t* columns = GetObjectToColumn();
    const uint32_t count = h.objectCount < h.objectMapLength ? h.objectCount : h.objectMapLength;
    int written = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t column = uint32_t(columns[i]);
        const bool inside = column < columnCount;
        // An outside column reads column 0 instead, which exists because the column count is not 0
        // here, and the mask below then clears the result.
        const uint32_t bit = rowShift + (inside ? column : 0u);
        const int visible = int((rowBytes[bit >> 3] >> (bit & 7)) & unsigned(inside));
        if (kRoomForEveryObject)
        {
            // Written always, kept when visible: entry i lands at most at index i.
            out[written] = table[i];
            written += visible;
        }
        else if (visible)
        {
            out[written++] = table[i];
        }
    }
    return written;
}

int PvsDataDecoder::GetVisibleObjects(int cell, int* out) const
{
    return CollectVisibleObjects<false>(cell, out);
}

int PvsDataDecoder::GetVisibleObjectsWithRoomForAll(int cell, int* out) const
{
    return CollectVisibleObjects<true>(cell, out);
}

// Answers true whenever it cannot tell: an unknown cell, no tree, a box reaching beyond the
// bounds, a child index out of range. False is given only once no leaf the walk reached holds an
// object visible from the cell.
bool PvsDataDecoder::IsBoxVisible(int cell, const Vector3f& min, const Vector3f& max) const
{
    const Header& h = GetHeader();
    if (uint32_t(cell) >= h.cellCount || h.boxTreeNodeCount == 0)
        return true;
    if (min.x < h.boundsMin.x || min.y < h.boundsMin.y || min.z < h.boundsMin.z || max.x > h.boundsMax.x ||
        max.y > h.boundsMax.y || max.z > h.boundsMax.z)
        return true;
    const Vector3f c(max.x * 0.5f + min.x * 0.5f, max.y * 0.5f + min.y * 0.5f, max.z * 0.5f + min.z * 0.5f);
    const Vector3f e(max.x - c.x, max.y - c.y, max.z - c.z);
    const Node* nodes = GetBoxTree();

    // Depth first, the first child before the second; the second child is a tail step, so
    // only nodes whose second child is still to be considered wait here. A walk deeper than
    // this, or longer than the node count (a cycle), ends as visible.
    enum
    {
        kMaxPending = 64
    };
    uint32_t pending[kMaxPending];
    int pendingCount = 0;
    uint32_t index = 0;
    uint32_t visits = 0;
    for (;;)
    {
        if (++visits > h.boxTreeNodeCount)
            return true;
        const Node& node = nodes[index];
        const uint32_t kind = node.firstAndKind >> 30;
        bool pop = false;
        uint32_t owner = index;
        if (kind == kLeafKind)
        {
            if (IsObjectVisible(int(node.secondOrValue), cell))
                return true;
            pop = true;
        }
        else
        {
            const uint32_t first = node.firstAndKind & kChildMask;
            // The same as min + split < 0: the box reaches the first child's side. Box 2 to 6 with
            // split -5 has c 4 and e 2: -1 < 2 takes the first child, and later -1 > -2 the
            // second. Box 2 to 4 gives -2 < 1 but not -2 > -1, so only the first.
            if (Axis(c, kind) + node.split < Axis(e, kind) && first != 0)
            {
                if (first >= h.boxTreeNodeCount || pendingCount == kMaxPending)
                    return true;
                pending[pendingCount++] = index;
                index = first;
                continue;
            }
        }
        // The second child of this node, or of the innermost node still waiting.
        for (;;)
        {
            // False only on the first turn for an inner node whose first child was passed over:
            // that node's own second child is tried before those waiting.
            if (pop)
            {
                if (pendingCount == 0)
                    return false;
                owner = pending[--pendingCount];
            }
            pop = true;
            const Node& waiting = nodes[owner];
            const uint32_t axis = waiting.firstAndKind >> 30;
            const uint32_t second = waiting.secondOrValue;
            if (Axis(c, axis) + waiting.split > -Axis(e, axis) && second != 0)
            {
                if (second >= h.boxTreeNodeCount)
                    return true;
                index = second;
                break;
            }
        }
    }
}
