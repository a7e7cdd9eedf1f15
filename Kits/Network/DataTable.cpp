/*
 * Holds a table in memory as a list of columns and a list of rows, and carries it through a
 * BitStream. Cells line up with columns by index and carry no type of their own, so the writer and
 * the reader both pick a value's encoding from its column, which is why the columns go out first.
 * Deserialize and DeserializeRows share ReadColumns for the header and ReadRow for the rows; the
 * first keeps the rows, the second hands them to a callback. Both leave the table empty when they
 * answer false.
 */
#include "Kits/Network/DataTable.h"

#include "Kits/Network/StringCompressor.h"

#include <algorithm>

DataTable::Cell DataTable::Cell::Number(double value)
{
    Cell cell;
    cell.isEmpty = false;
    cell.number = value;
    return cell;
}

DataTable::Cell DataTable::Cell::Text(const std::string& text)
{
    Cell cell;
    cell.isEmpty = false;
    cell.bytes = text;
    return cell;
}

DataTable::Cell DataTable::Cell::Bytes(const void* data, size_t size)
{
    Cell cell;
    cell.isEmpty = false;
    cell.bytes.assign(static_cast<const char*>(data), size);
    return cell;
}

int DataTable::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return int(i);
    return -1;
}

int DataTable::AddColumn(const std::string& name, ColumnType type)
{
    // A known name keeps its old type, whatever type is asked for here.
    const int existing = ColumnIndex(name);
    if (existing >= 0)
        return existing;
    m_Columns.push_back(Column{name, type});
    // Rows already there get an empty cell for the new column, so that cells keep matching columns
    // by index.
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return int(m_Columns.size()) - 1;
}

DataTable::Row& DataTable::AddRow(uint32_t rowID)
{
    m_Rows.emplace_back();
    m_Rows.back().rowID = rowID;
    m_Rows.back().cells.resize(m_Columns.size());
    // The reference points into m_Rows, so adding or removing rows later can leave it dangling.
    return m_Rows.back();
}

// AddRow does not look for duplicate identifiers; the first match in row order wins, here and in
// RemoveRow.
DataTable::Row* DataTable::FindRow(uint32_t rowID)
{
    for (Row& row : m_Rows)
        if (row.rowID == rowID)
            return &row;
    return nullptr;
}

bool DataTable::RemoveRow(uint32_t rowID)
{
    auto it = std::find_if(m_Rows.begin(), m_Rows.end(), [&](const Row& row) { return row.rowID == rowID; });
    if (it == m_Rows.end())
        return false;
    m_Rows.erase(it);
    return true;
}

void DataTable::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}

void WriteCellValue(BitStream& out, DataTable::ColumnType type, const DataTable::Cell& cell)
{
    switch (type)
    {
    case DataTable::kNumeric:
        out.Write(cell.number);
        break;
    case DataTable::kString:
        StringCompressor::Instance()->EncodeString(cell.bytes, 0, &out);
        break;
    case DataTable::kBinary:
        out.Write(uint32_t(cell.bytes.size()));
        out.Write(cell.bytes.data(), cell.bytes.size());
        break;
    }
}

bool ReadCellValue(BitStream& in, DataTable::ColumnType type, DataTable::Cell& cell)
{
    // Drops what a reused cell held before; when a read below fails, isEmpty stays true.
    cell = DataTable::Cell();
    switch (type)
    {
    case DataTable::kNumeric:
        if (!in.Read(cell.number))
            return false;
        break;
    case DataTable::kString:
        if (!StringCompressor::Instance()->DecodeString(&cell.bytes, 0, &in))
            return false;
        break;
    case DataTable::kBinary:
    {
        uint32_t size = 0;
        // The size is widened before it is turned into bits: 0x20000000 bytes times 8 would wrap
        // to 0 in 32 bits and pass. The check comes before the resize, so a false size allocates
        // nothing.
        if (!in.Read(size) || uint64_t(size) * 8 > in.GetNumberOfUnreadBits())
            return false;
        cell.bytes.resize(size);
        if (!in.Read(cell.bytes.data(), size))
            return false;
        break;
    }
    default:
        return false;
    }
    cell.isEmpty = false;
    return true;
}

void DataTable::Serialize(BitStream& out) const
{
    out.Write(uint16_t(m_Columns.size()));
    for (const Column& column : m_Columns)
    {
        StringCompressor::Instance()->EncodeString(column.name, 0, &out);
        out.Write(uint8_t(column.type));
    }
    out.Write(uint32_t(m_Rows.size()));
    const size_t maskBytes = (m_Columns.size() + 7) / 8;
    for (const Row& row : m_Rows)
    {
        out.Write(row.rowID);
        // The presence bits fill whole bytes, so that every value stays byte-aligned.
        uint8_t mask[kMaxColumns / 8] = {};
        // Column 10 has its presence bit in byte 1 as 0x80 >> 2, or 0x20. A row with fewer cells
        // than columns counts the rest as empty.
        for (size_t c = 0; c < m_Columns.size(); ++c)
            if (c < row.cells.size() && !row.cells[c].isEmpty)
                mask[c / 8] |= uint8_t(0x80u >> (c % 8));
        out.WriteAlignedBytes(mask, maskBytes);
        for (size_t c = 0; c < m_Columns.size(); ++c)
            if ((mask[c / 8] & (0x80u >> (c % 8))) != 0)
                WriteCellValue(out, m_Columns[c].type, row.cells[c]);
    }
}

bool DataTable::ReadColumns(BitStream& in, uint32_t& rowCount)
{
    Clear();
    uint16_t columnCount = 0;
    // The limit keeps ReadRow's fixed mask array large enough: 64 columns need 8 bytes.
    if (!in.Read(columnCount) || columnCount > kMaxColumns)
        return false;
    for (uint16_t c = 0; c < columnCount; ++c)
    {
        Column column;
        uint8_t type = 0;
        if (!StringCompressor::Instance()->DecodeString(&column.name, 0, &in) || !in.Read(type) || type > kBinary)
        {
            Clear();
            return false;
        }
        column.type = ColumnType(type);
        m_Columns.push_back(std::move(column));
    }
    rowCount = 0;
    const size_t maskBytes = (size_t(columnCount) + 7) / 8;
    // Every row takes its identifier and its presence bytes at least: a count the stream
    // cannot hold is refused before anything is reserved.
    if (!in.Read(rowCount) || uint64_t(rowCount) * (4 + maskBytes) * 8 > in.GetNumberOfUnreadBits())
    {
        Clear();
        return false;
    }
    return true;
}

// Sets each cell of the row, filled or empty, so a Row used before carries nothing over. On
// failure the row is left half read, and both callers then clear the table.
bool DataTable::ReadRow(BitStream& in, Row& row) const
{
    const size_t maskBytes = (m_Columns.size() + 7) / 8;
    uint8_t mask[kMaxColumns / 8] = {};
    if (!in.Read(row.rowID) || !in.ReadAlignedBytes(mask, maskBytes))
        return false;
    row.cells.resize(m_Columns.size());
    for (size_t c = 0; c < m_Columns.size(); ++c)
    {
        if ((mask[c / 8] & (0x80u >> (c % 8))) != 0)
        {
            if (!ReadCellValue(in, m_Columns[c].type, row.cells[c]))
                return false;
        }
        else
            row.cells[c] = Cell();
    }
    return true;
}

bool DataTable::Deserialize(BitStream& in)
{
    uint32_t rowCount = 0;
    if (!ReadColumns(in, rowCount))
        return false;
    // ReadColumns has checked the count against the bits left in the stream, so the reservation is
    // bounded by them.
    m_Rows.reserve(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        m_Rows.emplace_back();
        if (!ReadRow(in, m_Rows.back()))
        {
            Clear();
            return false;
        }
    }
    return true;
}

bool DataTable::DeserializeRows(BitStream& in, const std::function<bool(Row&)>& visit)
{
    uint32_t rowCount = 0;
    if (!ReadColumns(in, rowCount))
        return false;
    Row row;
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        if (!ReadRow(in, row) || !visit(row))
        {
            // A stop asked for by visit ends here too, so the columns are gone as well.
            Clear();
            return false;
        }
    }
    return true;
}
