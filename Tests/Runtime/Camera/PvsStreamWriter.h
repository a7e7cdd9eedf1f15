#pragma once
// A small writer of occlusion data streams, written from the stored format and not from the
// decoder: bits go into each byte from its least significant bit, an n-bit value starts with
// its bit 0. Tests, the fuzz target's seeds and the culling benchmark build their streams
// with it.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

class PvsStreamWriter
{
public:
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (m_BitCount % 8 == 0)
                m_Bytes.push_back(0);
            if ((value >> i) & 1u)
                m_Bytes.back() |= uint8_t(1u << (m_BitCount % 8));
            ++m_BitCount;
        }
    }
    void Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Bits(bits, 32);
    }

    // Fields 1 to 11.
    void Header(uint32_t columns, uint32_t rows, uint32_t objectMapLength, uint32_t cellCount, uint32_t objectCount,
                uint32_t cellTreeNodes, uint32_t boxTreeNodes, int width = 16, uint32_t version = 5)
    {
        Bits(0xC0FFEE00u, 32);
        Bits(version, 16);
        Bits(uint32_t(width), 5);
        for (uint32_t count : {columns, rows, objectMapLength, cellCount})
            Bits(count, width);
        Bits(objectCount, 32);
        Bits(cellTreeNodes, 32);
        Bits(7, 32);  // reserved
        Bits(boxTreeNodes, 32);
    }

    // Entries of -1 are written absent.
    void IndexArray(const std::vector<int>& values, int width = 16)
    {
        Bits(uint32_t(width), 5);
        for (int value : values)
        {
            Bits(value >= 0 ? 1 : 0, 1);
            if (value >= 0)
                Bits(uint32_t(value), width);
        }
    }

    void ObjectTable(const std::vector<int>& indices, int width = 16)
    {
        Bits(uint32_t(width), 6);
        for (int index : indices)
            Bits(uint32_t(index), width);
    }

    void Bounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
    {
        for (float v : {minX, minY, minZ, maxX, maxY, maxZ})
            Float(v);
    }

    void Leaf(uint32_t value)
    {
        Bits(1, 1);
        Bits(value, 32);
    }
    void Inner(uint32_t first, uint32_t second, int axis, float split)
    {
        Bits(0, 1);
        Bits(first, 32);
        Bits(second, 32);
        Bits(uint32_t(axis), 2);
        Float(split);
    }

    // A present code tree of depth 8 whose leaf at depth-first position p has the symbol p:
    // a symbol's code is its eight bits from the highest, 0 leading to the first child
    // (written as 1) and 1 to the second (written as 0).
    void FullCodeTree()
    {
        Bits(1, 1);
        std::function<void(int, int)> node = [&](int depth, int symbol) {
            if (depth == 8)
            {
                Bits(0, 1);
                Bits(uint32_t(symbol), 8);
                return;
            }
            Bits(1, 1);
            node(depth + 1, symbol * 2);
            node(depth + 1, symbol * 2 + 1);
        };
        node(0, 0);
    }
    void Symbol(int symbol)
    {
        for (int i = 7; i >= 0; --i)
            Bits(((symbol >> i) & 1) != 0 ? 0 : 1, 1);
    }

    // Three full code trees and the quadtree of a matrix given as bit(column, row).
    void Matrix(uint32_t columns, uint32_t rows, const std::function<bool(uint32_t, uint32_t)>& bit)
    {
        for (int i = 0; i < 3; ++i)
            FullCodeTree();
        uint32_t side = 2;
        while (side < columns || side < rows)
            side *= 2;
        Square(columns, rows, bit, 0, 0, side);
    }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    size_t BitCount() const { return m_BitCount; }

private:
    // 0 all clear, 1 all set, 2 mixed (cells inside the matrix only).
    static int State(uint32_t columns, uint32_t rows, const std::function<bool(uint32_t, uint32_t)>& bit, uint64_t x,
                     uint64_t y, uint64_t side)
    {
        bool any = false, all = true;
        for (uint64_t row = y; row < y + side && row < rows; ++row)
            for (uint64_t column = x; column < x + side && column < columns; ++column)
            {
                const bool on = bit(uint32_t(column), uint32_t(row));
                any = any || on;
                all = all && on;
                if (any && !all)
                    return 2;
            }
        return !any ? 0 : all ? 1 : 2;
    }

    void Square(uint32_t columns, uint32_t rows, const std::function<bool(uint32_t, uint32_t)>& bit, uint64_t x,
                uint64_t y, uint64_t side)
    {
        if (x >= columns || y >= rows)
            return;
        auto at = [&](uint64_t cx, uint64_t cy) { return cx < columns && cy < rows && bit(uint32_t(cx), uint32_t(cy)); };
        if (side == 2)
        {
            Symbol((at(x, y) ? 1 : 0) | (at(x + 1, y) ? 2 : 0) | (at(x, y + 1) ? 4 : 0) | (at(x + 1, y + 1) ? 8 : 0));
            return;
        }
        const uint64_t half = side / 2;
        const uint64_t quarters[4][2] = {{x + half, y + half}, {x, y + half}, {x + half, y}, {x, y}};
        int states[4];
        int symbol = 0, scale = 1;
        for (int i = 0; i < 4; ++i)
        {
            const bool outside = quarters[i][0] >= columns || quarters[i][1] >= rows;
            states[i] = outside ? 0 : State(columns, rows, bit, quarters[i][0], quarters[i][1], half);
            symbol += states[i] * scale;
            scale *= 3;
        }
        Symbol(symbol);
        for (int i = 0; i < 4; ++i)
            if (states[i] == 2)
                Square(columns, rows, bit, quarters[i][0], quarters[i][1], half);
    }

    std::vector<uint8_t> m_Bytes;
    size_t m_BitCount = 0;
};
