/*
 * Turns database requests into kit messages and back, and sends them for the client. Each public
 * client call fills a request struct, has the matching Write function put it into a BitStream, and
 * passes that to SendRequest. The Read functions take the same fields in the same order, so a
 * change to one side of a pair needs the same change in the other. They reset the request first
 * and fill it as they go, so after a false result it may be partly filled and must not be used.
 */
#include "Kits/Network/LightweightDatabase.h"

#include "Kits/Network/StringCompressor.h"

namespace
{
// More cells than any table keeps columns are refused.
constexpr uint16_t kMaxCells = uint16_t(DataTable::kMaxColumns);

// The flag goes first and the text follows only when it is set, so the reader knows whether to
// expect a string at all.
void WritePassword(BitStream& out, bool has, const std::string& password)
{
    out.Write(has);
    if (has)
        StringCompressor::Instance()->EncodeString(password, 0, &out);
}

bool ReadPassword(BitStream& in, bool& has, std::string& password)
{
    // With the flag clear nothing more is read, and password keeps the empty value the request was
    // reset to.
    return in.Read(has) && (!has || StringCompressor::Instance()->DecodeString(&password, 0, &in));
}

bool ReadHeader(BitStream& in, uint8_t expected)
{
    uint8_t identifier = 0;
    // A message of another kind is refused here, before its fields could be misread as this
    // request's.
    return in.Read(identifier) && identifier == expected;
}

// Nothing but the padding of the last byte may be left.
bool Finished(const BitStream& in)
{
    // Up to 7 spare bits pass, since a message need not end on a byte boundary; 8 or more mean at
    // least a whole byte that no field accounts for.
    return in.GetNumberOfUnreadBits() < 8;
}
}

void WriteDatabaseUpdate(BitStream& out, const DatabaseUpdateRequest& request)
{
    out.Write(uint8_t(kMsgDatabaseUpdateRow));
    out.Write(reinterpret_cast<const char*>(request.protocolVersion), 3);
    StringCompressor::Instance()->EncodeString(request.table, 0, &out);
    WritePassword(out, request.hasPassword, request.password);
    out.Write(request.updateMode);
    out.Write(request.hasRowID);
    // The row ID takes up space only when its flag is set; otherwise the cell count follows the
    // flag directly.
    if (request.hasRowID)
        out.Write(request.rowID);
    // The count travels as 16 bits, and ReadDatabaseUpdate refuses more than kMaxCells, so a
    // request has to stay within that limit to be accepted.
    out.Write(uint16_t(request.cells.size()));
    for (const DatabaseCellUpdate& cell : request.cells)
    {
        StringCompressor::Instance()->EncodeString(cell.columnName, 0, &out);
        // The type goes ahead of the value because the reader needs it to know how to decode what
        // follows.
        out.Write(uint8_t(cell.type));
        WriteCellValue(out, cell.type, cell.cell);
    }
}

// Carries no protocol version, unlike the update and the query, and always names a row.
void WriteDatabaseRemove(BitStream& out, const DatabaseRemoveRequest& request)
{
    out.Write(uint8_t(kMsgDatabaseRemoveRow));
    StringCompressor::Instance()->EncodeString(request.table, 0, &out);
    WritePassword(out, request.hasPassword, request.password);
    out.Write(request.rowID);
}

void WriteDatabaseQuery(BitStream& out, const DatabaseQueryRequest& request)
{
    out.Write(uint8_t(kMsgDatabaseQuery));
    out.Write(reinterpret_cast<const char*>(request.protocolVersion), 3);
    StringCompressor::Instance()->EncodeString(request.table, 0, &out);
    WritePassword(out, request.hasPassword, request.password);
}

bool ReadDatabaseUpdate(const unsigned char* data, unsigned length, DatabaseUpdateRequest& request)
{
    request = DatabaseUpdateRequest();
    BitStream in(data, length, false);
    uint16_t cellCount = 0;
    // The checks run in wire order and stop at the first failure. The row ID is read only if its
    // flag was, and the count is held to kMaxCells before the loop trusts it, so a short message
    // cannot ask for more cells than a table may have columns.
    if (!ReadHeader(in, kMsgDatabaseUpdateRow) || !in.Read(reinterpret_cast<char*>(request.protocolVersion), 3) ||
        !StringCompressor::Instance()->DecodeString(&request.table, 0, &in) ||
        !ReadPassword(in, request.hasPassword, request.password) || !in.Read(request.updateMode) ||
        !in.Read(request.hasRowID) || (request.hasRowID && !in.Read(request.rowID)) || !in.Read(cellCount) ||
        cellCount > kMaxCells)
        return false;
    for (uint16_t i = 0; i < cellCount; ++i)
    {
        // Made anew on each pass, so nothing carries over from the cell before, even after the
        // move below.
        DatabaseCellUpdate cell;
        uint8_t type = 0;
        // The number is checked while still a plain byte, so only values up to kBinary are ever
        // turned into a ColumnType.
        if (!StringCompressor::Instance()->DecodeString(&cell.columnName, 0, &in) || !in.Read(type) ||
            type > DataTable::kBinary)
            return false;
        cell.type = DataTable::ColumnType(type);
        if (!ReadCellValue(in, cell.type, cell.cell))
            return false;
        request.cells.push_back(std::move(cell));
    }
    return Finished(in);
}

bool ReadDatabaseRemove(const unsigned char* data, unsigned length, DatabaseRemoveRequest& request)
{
    request = DatabaseRemoveRequest();
    BitStream in(data, length, false);
    // Finished comes last in the chain, because the unread bits mean something only once every
    // field has been taken.
    return ReadHeader(in, kMsgDatabaseRemoveRow) && StringCompressor::Instance()->DecodeString(&request.table, 0, &in) &&
           ReadPassword(in, request.hasPassword, request.password) && in.Read(request.rowID) && Finished(in);
}

bool ReadDatabaseQuery(const unsigned char* data, unsigned length, DatabaseQueryRequest& request)
{
    request = DatabaseQueryRequest();
    BitStream in(data, length, false);
    return ReadHeader(in, kMsgDatabaseQuery) && in.Read(reinterpret_cast<char*>(request.protocolVersion), 3) &&
           StringCompressor::Instance()->DecodeString(&request.table, 0, &in) &&
           ReadPassword(in, request.hasPassword, request.password) && Finished(in);
}

// The one way out for all three requests. They share ordered channel 0, so an update followed by a
// query to the same target arrives in that order.
bool LightweightDatabaseClient::SendRequest(const BitStream& stream, const SystemAddress& target, bool broadcast)
{
    if (m_Peer == nullptr)
        return false;
    return m_Peer->Send(&stream, kPriorityHigh, kReliableOrdered, 0, target, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const uint8_t protocolVersion[3], const char* tableName,
                                          const char* updatePassword, uint8_t updateMode, bool hasRowID, uint32_t rowID,
                                          const DatabaseCellUpdate* cells, unsigned cellCount,
                                          const SystemAddress& target, bool broadcast)
{
    // Everything is copied into the request and written out before sending, so the caller's
    // strings and cells need to last only for this call. protocolVersion must point at 3 bytes and
    // cells at cellCount entries.
    DatabaseUpdateRequest request;
    for (int i = 0; i < 3; ++i)
        request.protocolVersion[i] = protocolVersion[i];
    request.table = tableName != nullptr ? tableName : "";
    // A null and an empty password mean the same: the flag is cleared and no text is sent.
    request.hasPassword = updatePassword != nullptr && updatePassword[0] != '\0';
    if (request.hasPassword)
        request.password = updatePassword;
    request.updateMode = updateMode;
    request.hasRowID = hasRowID;
    // Stored either way, but the writer leaves it out when hasRowID is false, so the caller may
    // then pass any number.
    request.rowID = rowID;
    request.cells.assign(cells, cells + cellCount);
    BitStream out;
    WriteDatabaseUpdate(out, request);
    return SendRequest(out, target, broadcast);
}

// A true result says only that the peer took the message for sending; whether the row was removed
// is not known here.
bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, uint32_t rowID,
                                          const SystemAddress& target, bool broadcast)
{
    DatabaseRemoveRequest request;
    request.table = tableName != nullptr ? tableName : "";
    request.hasPassword = removePassword != nullptr && removePassword[0] != '\0';
    if (request.hasPassword)
        request.password = removePassword;
    request.rowID = rowID;
    BitStream out;
    WriteDatabaseRemove(out, request);
    return SendRequest(out, target, broadcast);
}

bool LightweightDatabaseClient::QueryTable(const uint8_t protocolVersion[3], const char* tableName,
                                           const char* queryPassword, const SystemAddress& target, bool broadcast)
{
    DatabaseQueryRequest request;
    for (int i = 0; i < 3; ++i)
        request.protocolVersion[i] = protocolVersion[i];
    // A null table name is sent as an empty one rather than refused, here as in the other two
    // calls.
    request.table = tableName != nullptr ? tableName : "";
    request.hasPassword = queryPassword != nullptr && queryPassword[0] != '\0';
    if (request.hasPassword)
        request.password = queryPassword;
    BitStream out;
    WriteDatabaseQuery(out, request);
    return SendRequest(out, target, broadcast);
}
