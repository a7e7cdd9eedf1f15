#pragma once
#include "Kits/Network/BitStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The kit's table of rows and cells, as the lightweight database keeps and sends it: named,
// typed columns and rows of cells, each row with its identifier. A cell may be empty.
class DataTable
{
public:
    enum ColumnType : uint8_t
    {
        kNumeric = 0,
        kString = 1,
        kBinary = 2
    };

    struct Cell
    {
        bool isEmpty = true;
        double number = 0;
        // Text or bytes.
        std::string bytes;

        static Cell Number(double value);
        static Cell Text(const std::string& text);
        static Cell Bytes(const void* data, size_t size);
    };

    struct Column
    {
        std::string name;
        ColumnType type = kNumeric;
    };

    struct Row
    {
        uint32_t rowID = 0;
        std::vector<Cell> cells;
    };

    // Far more than any table the engine keeps; a column count past it is refused.
    static constexpr size_t kMaxColumns = 64;

    const std::vector<Column>& GetColumns() const { return m_Columns; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    std::vector<Row>& GetRows() { return m_Rows; }
    // The column's index, or -1.
    int ColumnIndex(const std::string& name) const;
    // The index of the new column; an existing name answers its own index.
    int AddColumn(const std::string& name, ColumnType type);
    // A row with an empty cell for every column.
    Row& AddRow(uint32_t rowID);
    Row* FindRow(uint32_t rowID);
    bool RemoveRow(uint32_t rowID);
    void Clear();

    // Columns (16-bit count, then each name and type), rows (32-bit count, then each row's
    // identifier, its cells' presence bits in whole bytes, and the present values: numbers as
    // doubles, texts as strings, bytes as a 32-bit size and the bytes). Byte-aligned throughout.
    void Serialize(BitStream& out) const;
    // False (and the table empty) on anything malformed: counts past the limits or past the
    // stream's end, an unknown column type, a truncated cell.
    bool Deserialize(BitStream& in);
    // The same reading, keeping the columns but no rows: each row is handed to `visit` in
    // turn (one Row, refilled for each; its cells may be moved from) until it answers false.
    // False on what Deserialize refuses, or when `visit` stopped.
    bool DeserializeRows(BitStream& in, const std::function<bool(Row&)>& visit);

private:
    // The columns, and the row count once checked against what the stream can hold.
    bool ReadColumns(BitStream& in, uint32_t& rowCount);
    bool ReadRow(BitStream& in, Row& row) const;

    std::vector<Column> m_Columns;
    std::vector<Row> m_Rows;
};

// Writes and reads one typed cell value (no presence bit).
void WriteCellValue(BitStream& out, DataTable::ColumnType type, const DataTable::Cell& cell);
bool ReadCellValue(BitStream& in, DataTable::ColumnType type, DataTable::Cell& cell);
