#pragma once
#include "Kits/Network/DataTable.h"
#include "Kits/Network/RakPeerInterface.h"

#include <cstdint>
#include <string>
#include <vector>

// The kit's lightweight database: a server keeps tables of rows that its clients add,
// update, remove and query by table name. The client is a plug-in of the peer that talks to
// the server; the server side is a program of its own (the master server). Requests are
// the kit messages 75 (query), 76 (row update) and 77 (row removal); the answers are 78
// (the table), 79 (no such table) and 80 (incorrect password).

// One cell of a row update: the column it fills, the column's type and the value.
struct DatabaseCellUpdate
{
    std::string columnName;
    DataTable::ColumnType type = DataTable::kNumeric;
    DataTable::Cell cell;
};

struct DatabaseUpdateRequest
{
    uint8_t protocolVersion[3] = {};
    std::string table;
    bool hasPassword = false;
    std::string password;
    uint8_t updateMode = 0;
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<DatabaseCellUpdate> cells;
};

struct DatabaseRemoveRequest
{
    std::string table;
    bool hasPassword = false;
    std::string password;
    uint32_t rowID = 0;
};

struct DatabaseQueryRequest
{
    uint8_t protocolVersion[3] = {};
    std::string table;
    bool hasPassword = false;
    std::string password;
};

// The requests as the client writes them (the message byte first), and their readers,
// which refuse anything truncated, oversized or left over.
void WriteDatabaseUpdate(BitStream& out, const DatabaseUpdateRequest& request);
void WriteDatabaseRemove(BitStream& out, const DatabaseRemoveRequest& request);
void WriteDatabaseQuery(BitStream& out, const DatabaseQueryRequest& request);
bool ReadDatabaseUpdate(const unsigned char* data, unsigned length, DatabaseUpdateRequest& request);
bool ReadDatabaseRemove(const unsigned char* data, unsigned length, DatabaseRemoveRequest& request);
bool ReadDatabaseQuery(const unsigned char* data, unsigned length, DatabaseQueryRequest& request);

class LightweightDatabaseClient : public PluginInterface
{
public:
    // False when the plug-in is not attached or the message could not be sent.
    bool UpdateRow(const uint8_t protocolVersion[3], const char* tableName, const char* updatePassword,
                   uint8_t updateMode, bool hasRowID, uint32_t rowID, const DatabaseCellUpdate* cells, unsigned cellCount,
                   const SystemAddress& target, bool broadcast);
    bool RemoveRow(const char* tableName, const char* removePassword, uint32_t rowID, const SystemAddress& target,
                   bool broadcast);
    // All columns, no filters, every row.
    bool QueryTable(const uint8_t protocolVersion[3], const char* tableName, const char* queryPassword,
                    const SystemAddress& target, bool broadcast);
    bool IsAttached() const { return m_Peer != nullptr; }

private:
    bool SendRequest(const BitStream& stream, const SystemAddress& target, bool broadcast);
};
