#pragma once
#include "Kits/Network/DataTable.h"
#include "Kits/Network/LightweightDatabase.h"
#include "Kits/Network/Servers/ServerCommon.h"

#include <map>
#include <string>
#include <vector>

// The master server's work on each packet of its peer: hosts register rows under a game
// type, keep them current and remove them; any peer queries a game type's rows. A row
// belongs to the connection that made it and goes when that connection does. With a
// redirect it only tells every new connection where the master server and facilitator are.
class MasterServer
{
public:
    struct Settings
    {
        std::string password;
        std::string message;
        bool redirect = false;
        SystemAddress redirectMaster;
        SystemAddress redirectFacilitator;
    };

    explicit MasterServer(const Settings& settings) : m_Settings(settings) {}

    void Handle(RakPeerInterface& peer, Packet& packet);
    // A row as a first registration from the owner makes it; its identifier.
    uint32_t AddRow(const DatabaseUpdateRequest& request, const SystemAddress& owner, const RakNetGUID& guid);
    // The 78 reply a query of the table gets (79 without the table).
    void WriteQueryReply(const std::string& table, BitStream& out);

private:
    struct GameTable
    {
        DataTable rows;
        std::map<uint32_t, SystemAddress> owners;
        // The serialized rows, made again by the first query after a change: a table is
        // queried far more often than it changes.
        std::vector<unsigned char> reply;
        size_t replyBits = 0;
        bool replyCurrent = false;
    };

    void Send(const BitStream& out, const SystemAddress& target);
    GameTable& TableOf(const std::string& name);
    void UpdateRow(Packet& packet);
    void RemoveRow(Packet& packet);
    void RemoveRowsOf(const SystemAddress& address);
    void Query(Packet& packet);

    Settings m_Settings;
    RakPeerInterface* m_Peer = nullptr;
    std::map<std::string, GameTable> m_Tables;
    uint32_t m_NextRowID = 1;
};
