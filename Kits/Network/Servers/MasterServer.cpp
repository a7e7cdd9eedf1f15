/*
 * Keeps tables of game hosts in memory and answers queries for them. Handle is the entry point: it
 * stores the peer that Send uses, then dispatches on the first byte of the packet. A host
 * registers a row, gets its ID back, and may change or remove that row only from the address that
 * registered it; the rows go when that address disconnects. Each table caches its serialized
 * reply, and replyCurrent must be cleared whenever its rows change. In redirect mode new
 * connections are pointed elsewhere and the database messages are ignored.
 */
#include "Kits/Network/Servers/MasterServer.h"

#include "Kits/Network/MessageIdentifiers.h"

namespace
{
constexpr uint8_t kHostIdentifier = 200;
constexpr uint8_t kRedirect = 201;
constexpr uint8_t kText = 202;
// All three bytes must match exactly; updates and queries with another version are refused as
// malformed.
const uint8_t kProtocolVersion[3] = {2, 0, 0};

// The eight columns hosts fill, in the order the rows are sent, then the GUID the server adds.
const DataTable::Column kHostColumns[] = {
    {"NAT", DataTable::kNumeric},          {"Game name", DataTable::kString},
    {"Connected players", DataTable::kNumeric}, {"Player limit", DataTable::kNumeric},
    {"Password protected", DataTable::kNumeric}, {"IP address", DataTable::kBinary},
    {"Port", DataTable::kNumeric},         {"Comment", DataTable::kString}};
constexpr const char* kGuidColumn = "GUID";

bool VersionMatches(const uint8_t version[3])
{
    return version[0] == kProtocolVersion[0] && version[1] == kProtocolVersion[1] && version[2] == kProtocolVersion[2];
}

// Every cell must name a host column with its type.
bool CellsKnown(const DatabaseUpdateRequest& request, std::string& unknown)
{
    // AddRow and UpdateRow index row cells by ColumnIndex without checking the result, so this
    // must pass before either stores a cell. The GUID column is not among the host columns, so a
    // request that names it is refused and a host cannot set its own GUID.
    for (const DatabaseCellUpdate& cell : request.cells)
    {
        bool known = false;
        for (const DataTable::Column& column : kHostColumns)
            known |= cell.columnName == column.name && cell.type == column.type;
        if (!known)
        {
            unknown = cell.columnName;
            return false;
        }
    }
    return true;
}
}

void MasterServer::Handle(RakPeerInterface& peer, Packet& packet)
{
    m_Peer = &peer;
    const std::string from = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
    case kMsgNewIncomingConnection:
        Report("connection from %s", from.c_str());
        // The redirect and the text are independent: with both configured, a new connection gets
        // the redirect first and then the text.
        if (m_Settings.redirect)
        {
            BitStream out;
            out.Write(kRedirect);
            WriteSystemAddress(out, m_Settings.redirectMaster);
            WriteSystemAddress(out, m_Settings.redirectFacilitator);
            Send(out, packet.systemAddress);
            Report("redirected %s to %s", from.c_str(), m_Settings.redirectMaster.ToString().c_str());
        }
        if (!m_Settings.message.empty())
        {
            BitStream out;
            out.Write(kText);
            // The text goes out as a 32-bit byte count followed by the bytes, without a
            // terminator.
            out.Write(uint32_t(m_Settings.message.size()));
            out.Write(m_Settings.message.data(), m_Settings.message.size());
            Send(out, packet.systemAddress);
        }
        return;
    case kMsgDisconnectionNotification:
    case kMsgConnectionLost:
        Report("disconnection of %s", from.c_str());
        RemoveRowsOf(packet.systemAddress);
        return;
    case kMsgDatabaseUpdateRow:
        if (!m_Settings.redirect)
            UpdateRow(packet);
        return;
    case kMsgDatabaseRemoveRow:
        if (!m_Settings.redirect)
            RemoveRow(packet);
        return;
    case kMsgDatabaseQuery:
        if (!m_Settings.redirect)
            Query(packet);
        return;
    default:
        Report("refused message %d from %s", int(packet.data[0]), from.c_str());
        return;
    }
}

void MasterServer::Send(const BitStream& out, const SystemAddress& target)
{
    m_Peer->Send(&out, kPriorityHigh, kReliableOrdered, 0, target, false);
}

MasterServer::GameTable& MasterServer::TableOf(const std::string& name)
{
    // The lookup creates a missing table, so callers validate the request first and a malformed
    // one leaves no table behind. Code that changes rows without coming through here must clear
    // replyCurrent itself, as the removals do.
    GameTable& table = m_Tables[name];
    // Every caller may change the rows.
    table.replyCurrent = false;
    if (table.rows.GetColumns().empty())
    {
        for (const DataTable::Column& column : kHostColumns)
            table.rows.AddColumn(column.name, column.type);
        table.rows.AddColumn(kGuidColumn, DataTable::kString);
    }
    return table;
}

uint32_t MasterServer::AddRow(const DatabaseUpdateRequest& request, const SystemAddress& owner, const RakNetGUID& guid)
{
    GameTable& table = TableOf(request.table);
    // One counter serves all tables, so rows in different tables do not share an ID. If it starts
    // at 1, a row in one table gets 1 and the next, in another table, gets 2.
    const uint32_t rowID = m_NextRowID++;
    DataTable::Row& row = table.rows.AddRow(rowID);
    table.owners[rowID] = owner;
    // The GUID comes from the received packet, not from the request's cells.
    row.cells[size_t(table.rows.ColumnIndex(kGuidColumn))] = DataTable::Cell::Text(guid.ToString());
    for (const DatabaseCellUpdate& cell : request.cells)
        row.cells[size_t(table.rows.ColumnIndex(cell.columnName))] = cell.cell;
    return rowID;
}

void MasterServer::UpdateRow(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    DatabaseUpdateRequest request;
    std::string unknown;
    if (!ReadDatabaseUpdate(packet.data, packet.length, request) || request.table.empty() ||
        !VersionMatches(request.protocolVersion))
    {
        Report("refused a malformed row update from %s", from.c_str());
        return;
    }
    if (!CellsKnown(request, unknown))
    {
        Report("refused a row update from %s: column \"%s\"", from.c_str(), unknown.c_str());
        return;
    }
    // An update without a row ID always adds a row, even if the sender already has one. The host
    // needs the ID sent back here for later updates and removals.
    if (!request.hasRowID)
    {
        const uint32_t rowID = AddRow(request, packet.systemAddress, packet.guid);
        Report("registered row %u in \"%s\" from %s", rowID, request.table.c_str(), from.c_str());
        BitStream out;
        out.Write(kHostIdentifier);
        out.Write(rowID);
        Send(out, packet.systemAddress);
        return;
    }
    GameTable& table = TableOf(request.table);
    auto owner = table.owners.find(request.rowID);
    DataTable::Row* row = table.rows.FindRow(request.rowID);
    // Ownership compares address and port, so the same machine on another port is refused.
    if (owner == table.owners.end() || row == nullptr || owner->second != packet.systemAddress)
    {
        Report("refused update of row %u in \"%s\" from %s", request.rowID, request.table.c_str(), from.c_str());
        return;
    }
    // Only the cells sent are replaced: an update carrying just "Connected players" leaves the
    // other columns as they were.
    for (const DatabaseCellUpdate& cell : request.cells)
        row->cells[size_t(table.rows.ColumnIndex(cell.columnName))] = cell.cell;
    Report("updated row %u in \"%s\" from %s", row->rowID, request.table.c_str(), from.c_str());
}

void MasterServer::RemoveRow(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    DatabaseRemoveRequest request;
    if (!ReadDatabaseRemove(packet.data, packet.length, request))
    {
        Report("refused a malformed row removal from %s", from.c_str());
        return;
    }
    // Uses find rather than TableOf, so that a removal naming an unknown table does not create it.
    // An unknown table, an unknown row and another host's row all end in the same refusal below.
    auto table = m_Tables.find(request.table);
    if (table != m_Tables.end())
    {
        auto owner = table->second.owners.find(request.rowID);
        if (owner != table->second.owners.end() && owner->second == packet.systemAddress)
        {
            table->second.owners.erase(owner);
            table->second.rows.RemoveRow(request.rowID);
            table->second.replyCurrent = false;
            Report("removed row %u in \"%s\"", request.rowID, request.table.c_str());
            return;
        }
    }
    Report("refused removal of row %u in \"%s\" from %s", request.rowID, request.table.c_str(), from.c_str());
}

void MasterServer::RemoveRowsOf(const SystemAddress& address)
{
    for (auto& [name, table] : m_Tables)
        for (auto it = table.owners.begin(); it != table.owners.end();)
        {
            // One address may own several rows in several tables, so the scan does not stop at a
            // match. The row is removed and reported while the iterator is still valid; erase then
            // gives the next one.
            if (it->second != address)
            {
                ++it;
                continue;
            }
            table.rows.RemoveRow(it->first);
            table.replyCurrent = false;
            Report("removed row %u in \"%s\"", it->first, name.c_str());
            it = table.owners.erase(it);
        }
}

void MasterServer::WriteQueryReply(const std::string& table, BitStream& out)
{
    auto found = m_Tables.find(table);
    if (found == m_Tables.end())
    {
        out.Write(uint8_t(kMsgDatabaseUnknownTable));
        return;
    }
    GameTable& rows = found->second;
    // Serializing happens only on the first query after a change; later queries copy the stored
    // bytes. The bit count is kept separately because the data need not end on a byte boundary:
    // 100 bits take 13 bytes, the last 4 bits being padding.
    if (!rows.replyCurrent)
    {
        BitStream serialized;
        rows.rows.Serialize(serialized);
        rows.reply.assign(serialized.GetData(), serialized.GetData() + serialized.GetNumberOfBytesUsed());
        rows.replyBits = serialized.GetNumberOfBitsUsed();
        rows.replyCurrent = true;
    }
    // The size is in bits: 8 for the message number, then the table.
    out.Reserve(8 + rows.replyBits);
    out.Write(uint8_t(kMsgDatabaseQueryReply));
    out.WriteBits(rows.reply.data(), rows.replyBits, false);
}

void MasterServer::Query(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    DatabaseQueryRequest request;
    if (!ReadDatabaseQuery(packet.data, packet.length, request) || !VersionMatches(request.protocolVersion))
    {
        Report("refused a malformed query from %s", from.c_str());
        return;
    }
    BitStream out;
    // An empty configured password leaves queries open. A wrong or absent password gets an answer,
    // unlike a malformed query, which is only reported.
    if (!m_Settings.password.empty() && (!request.hasPassword || request.password != m_Settings.password))
    {
        out.Write(uint8_t(kMsgDatabaseIncorrectPassword));
        Report("refused query of \"%s\" from %s: password", request.table.c_str(), from.c_str());
    }
    else
    {
        WriteQueryReply(request.table, out);
        // This second lookup serves only the report; the reply is already written.
        auto found = m_Tables.find(request.table);
        if (found == m_Tables.end())
            Report("no table \"%s\" for %s", request.table.c_str(), from.c_str());
        else
            Report("answered query of \"%s\" from %s with %zu rows", request.table.c_str(), from.c_str(),
                   found->second.rows.GetRows().size());
    }
    Send(out, packet.systemAddress);
}
