/*
 * Registers this game as a row in the master server's table and fetches the list of other hosts.
 * Registration goes through the network manager's peer, while queries run on a peer owned here.
 * Both are asynchronous: RegisterHost and QueryHostList store their arguments, start a connection
 * if there is none and return, and ProcessPacket calls them again once the connection is accepted.
 * m_Connecting and m_QueryPending mark these waits, so they must be cleared before the repeated
 * call. NetworkUpdate must run regularly: it resends a changed row, handles the query peer's
 * packets and shuts that peer down when idle.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Kits/Network/MessageIdentifiers.h"

#include <climits>
#include <cstring>

namespace
{
const uint8_t kDatabaseProtocolVersion[3] = {2, 0, 0};
// Seconds on the clock behind Now(), like the idle limit below.
constexpr uint64_t kMinimumRegistrationInterval = 2;
constexpr uint64_t kQueryPeerIdleSeconds = 20;
constexpr int kHostColumnCount = 8;

// Host row columns, in the order the rows carry them.
enum HostColumn
{
    // These values index both kHostColumns and the row built in FillHostRow, so all three must
    // change together.
    kColumnNat,
    kColumnGameName,
    kColumnConnectedPlayers,
    kColumnPlayerLimit,
    kColumnPasswordProtected,
    kColumnIPAddress,
    kColumnPort,
    kColumnComment,
    // Has the value 8, one past the columns this side sends; it is found only in the rows of a
    // query reply.
    kColumnGuid
};

// The names and types label the row that is sent. For a received table ReadHostList compares the
// types alone, so a renamed column is still accepted there.
const DataTable::Column kHostColumns[kHostColumnCount] = {
    {"NAT", DataTable::kNumeric},          {"Game name", DataTable::kString},
    {"Connected players", DataTable::kNumeric}, {"Player limit", DataTable::kNumeric},
    {"Password protected", DataTable::kNumeric}, {"IP address", DataTable::kBinary},
    {"Port", DataTable::kNumeric},         {"Comment", DataTable::kString}};

// Integer division drops the remainder: a kit time of 1999 gives 1.
uint64_t KitSeconds()
{
    return GetKitTime() / 1000;
}

MasterServerInterface::Clock gClock = &KitSeconds;
// Read when the interface is constructed and when it is reset; setting it in between leaves the
// current address alone.
std::string gDefaultHost = "127.0.0.1";

uint64_t Now()
{
    return gClock();
}

// A host row's number as an int; false for one no int holds (NaN, infinite, out of range).
bool CellInt(const DataTable::Cell& cell, int& out)
{
    // Written as a negated range test because comparisons with NaN are false, so NaN is refused
    // too. The test must come before the cast, since casting a double that int cannot hold is
    // undefined. A fraction is cut off: 3.7 becomes 3.
    if (!(cell.number >= double(INT_MIN) && cell.number <= double(INT_MAX)))
        return false;
    out = int(cell.number);
    return true;
}

// A cell marked empty matches nothing, not even another empty one, so a row containing one counts
// as changed.
bool SameCell(const DatabaseCellUpdate& a, const DataTable::Cell& b)
{
    return !a.cell.isEmpty && !b.isEmpty && a.cell.number == b.number && a.cell.bytes == b.bytes;
}
}

void SetDefaultMasterServerHost(const std::string& host)
{
    gDefaultHost = host;
}

const std::string& GetDefaultMasterServerHost()
{
    return gDefaultHost;
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    GameManager* manager = GetGlobalManagerPtr(kMasterServerInterfaceIndex);
    // The class is checked before the downcast because the manager table hands out the base type.
    return manager != nullptr && manager->GetClassID() == ClassID(MasterServerInterface)
               ? static_cast<MasterServerInterface*>(manager)
               : nullptr;
}

void MasterServerInterface::SetClockForTests(Clock clock)
{
    gClock = clock != nullptr ? clock : &KitSeconds;
}

MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_MasterServer(gDefaultHost, kDefaultPort), m_LastQuery(Now())
{
    // The peer is created here but not started; ConnectQueryPeer starts it when a query needs it.
    m_QueryPeer = RakNetworkFactory::GetRakPeerInterface();
    for (int i = 0; i < kHostColumnCount; ++i)
    {
        // Name and type are set once; FillHostRow later replaces just the cell.
        m_HostRow[i].columnName = kHostColumns[i].name;
        m_HostRow[i].type = kHostColumns[i].type;
    }
}

MasterServerInterface::~MasterServerInterface()
{
    // The registration client is a member plugged into a peer that belongs to the network manager,
    // so it must be unplugged before it is destroyed. The query client likewise leaves its peer
    // before that peer goes.
    DetachRegistrationClient();
    m_QueryPeer->DetachPlugin(&m_QueryClient);
    RakNetworkFactory::DestroyRakPeerInterface(m_QueryPeer);
}

void MasterServerInterface::DetachRegistrationClient()
{
    if (!m_RegistrationClient.IsAttached())
        return;
    // Without a network manager there is no peer to ask, so the client is told directly that it is
    // detached.
    if (NetworkManager* network = GetNetworkManagerPtr())
        network->GetPeer().DetachPlugin(&m_RegistrationClient);
    else
        m_RegistrationClient.OnDetach();
}

// --- settings -----------------------------------------------------------------------------

bool MasterServerInterface::ResolveMasterServer()
{
    return m_MasterServer.Resolve("Cannot resolve master server address, you must be connected to the internet before "
                                  "using it or set the address to something accessible to you.");
}

// --- registration -------------------------------------------------------------------------

bool MasterServerInterface::IsConnected()
{
    // More than a question: when there is no connection this also starts one, so false can mean
    // that an attempt is under way and the caller should return and wait.
    if (!ResolveMasterServer())
        return false;
    RakPeerInterface& peer = GetNetworkManager().GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServer.GetAddress(), false, false))
        return true;
    // One attempt at a time: the registration resumes when it is accepted.
    if (!m_Connecting)
        ConnectToMasterServer();
    return false;
}

void MasterServerInterface::ConnectToMasterServer()
{
    RakPeerInterface& peer = GetNetworkManager().GetPeer();
    const std::string host = m_MasterServer.GetAddress().ToString(false);
    // Success means only that the attempt has begun; its outcome arrives later as a packet.
    if (!peer.Connect(host.c_str(), m_MasterServer.GetAddress().port, nullptr, 0, 0, 12, 500, 0))
    {
        NetworkError("Internal error while attempting to connect to master server\n");
        SendNetworkMessage(kFailedToConnectToMasterServer, kConnectionInternalDirectConnectFailed);
        return;
    }
    NetworkLog("Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterServer.GetAddress().port));
    // Set only after Connect accepted the request, so a refused one does not block the next try.
    m_Connecting = true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Calls that come too soon are dropped without a message. After a registration at second 100,
    // a call at 101 returns here and one at 102 goes on.
    if (m_Connecting || Now() < m_LastRegistration + kMinimumRegistrationInterval)
        return;
    NetworkManager& network = GetNetworkManager();
    // Each refusal below sends kMasterServerEvent with its own number: 0 for an empty type, 1 for
    // an empty name, 2 for a host that is not running.
    if (gameType.empty())
    {
        NetworkError("Empty game type given during host registration, aborting");
        SendNetworkMessage(kMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        NetworkError("Empty game name given during host registration, aborting");
        SendNetworkMessage(kMasterServerEvent, 1);
        return;
    }
    // A local port of 0 is taken to mean that no server is running.
    if (network.GetLocalPort() == 0)
    {
        NetworkError("It's not possible to register a host until it is running.");
        SendNetworkMessage(kMasterServerEvent, 2);
        return;
    }
    // Stored before the connection is checked, because ProcessPacket repeats this call from the
    // members when the connection is accepted.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    network.GetPeer().AttachPlugin(&m_RegistrationClient);
    if (!IsConnected())
        return;

    // The result is ignored: a registration sends its row whether or not a cell changed.
    FillHostRow(m_GameName, m_Comment);
    m_LastRegistration = Now();
    SendRowUpdate(false);
    NetworkLogFull("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, "
                   "%s, \"%s\"",
                   m_HostRow[kColumnNat].cell.number != 0 ? "" : "non-", m_GameName.c_str(),
                   int(m_HostRow[kColumnConnectedPlayers].cell.number), int(m_HostRow[kColumnPlayerLimit].cell.number),
                   m_HostRow[kColumnPasswordProtected].cell.number != 0 ? "password protected"
                                                                       : "not password protected",
                   m_Comment.c_str());
    // Turns on the periodic updates in NetworkUpdate and keeps the query peer from being shut down
    // as idle.
    m_Registered = true;
}

// Builds the row from the network manager's current state and tells whether it differs from the
// stored one. Callers use the result to avoid sending the same row twice.
bool MasterServerInterface::FillHostRow(const std::string& name, const std::string& comment)
{
    NetworkManager& network = GetNetworkManager();
    // A server that is not dedicated is a player itself. With 3 connected and a maximum of 8 the
    // row says 4 and 9; a dedicated server says 3 and 8.
    const int own = m_DedicatedServer ? 0 : 1;
    char slots[kMaxLocalAddresses][kAddressSlotBytes];
    const int addresses = GetIPs(slots);
    if (addresses == 0)
        NetworkError("Could not retreive internal IP address. Host registration failed.");
    // Filled by position, so the order must be that of HostColumn. The password itself is not
    // sent, only 1 or 0 for whether there is one. The address cell holds whole slots: two
    // addresses make 32 bytes.
    DataTable::Cell values[kHostColumnCount] = {
        DataTable::Cell::Number(network.GetUseNat() ? 1 : 0),
        DataTable::Cell::Text(name),
        DataTable::Cell::Number(double(network.GetConnectedPlayers().size() + size_t(own))),
        DataTable::Cell::Number(double(network.GetMaxConnections() + own)),
        DataTable::Cell::Number(network.GetIncomingPassword().empty() ? 0 : 1),
        DataTable::Cell::Bytes(slots, size_t(addresses) * kAddressSlotBytes),
        DataTable::Cell::Number(network.GetLocalPort()),
        DataTable::Cell::Text(comment)};
    bool changed = false;
    for (int i = 0; i < kHostColumnCount; ++i)
        changed |= !SameCell(m_HostRow[i], values[i]);
    if (!changed)
        return false;
    // The stored row is the baseline for the next comparison, and SendRowUpdate sends it from
    // here.
    for (int i = 0; i < kHostColumnCount; ++i)
        m_HostRow[i].cell = values[i];
    return true;
}

void MasterServerInterface::SendRowUpdate(bool withIdentifier)
{
    // A negative m_RowIdentifier means that the master server has not assigned one, so the row
    // goes out without it even if the caller asked for it.
    const bool hasIdentifier = withIdentifier && m_RowIdentifier >= 0;
    if (!m_RegistrationClient.UpdateRow(kDatabaseProtocolVersion, m_GameType.c_str(), nullptr, 1, hasIdentifier,
                                        hasIdentifier ? uint32_t(m_RowIdentifier) : 0, m_HostRow, kHostColumnCount,
                                        m_MasterServer.GetAddress(), false))
        NetworkError("Failed to send the host row to the master server at %s.", m_MasterServer.GetAddress().ToString().c_str());
}

void MasterServerInterface::SendHostUpdate()
{
    if (!IsConnected())
        return;
    // An unchanged row returns without moving m_LastRegistration. Once the interval has passed,
    // each NetworkUpdate therefore compares the row again, and the first change goes out at once.
    if (!FillHostRow(m_GameName, m_Comment))
        return;
    m_LastRegistration = Now();
    GetNetworkManager().GetPeer().AttachPlugin(&m_RegistrationClient);
    // Until the master server's identifier has arrived there is no row to name, so the row is sent
    // as a new one.
    if (m_RowIdentifier < 0)
    {
        SendRowUpdate(false);
        NetworkLog("Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        NetworkLog("Sent host update to master server with identifier %d", m_RowIdentifier);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* network = GetNetworkManagerPtr())
    {
        RakPeerInterface& peer = network->GetPeer();
        // The row can be removed only over a live connection and by its identifier. This must come
        // before the detach below, since the request goes through the registration client.
        if (m_MasterServer.GetAddress().IsAssigned() && peer.IsActive() && peer.IsConnected(m_MasterServer.GetAddress(), false, false) &&
            m_RowIdentifier >= 0)
            m_RegistrationClient.RemoveRow(m_GameType.c_str(), nullptr, uint32_t(m_RowIdentifier), m_MasterServer.GetAddress(),
                                           false);
        if (network->IsServer())
            DetachRegistrationClient();
    }
    // The local registration is forgotten even when no removal could be sent.
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// --- queries ------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Moved before the checks, so even a call that returns early keeps the query peer from being
    // shut down as idle.
    m_LastQuery = Now();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        NetworkError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept for two later uses: the repeated call after connecting, and the type written into each
    // host of the reply.
    m_GameType = gameType;
    if (!ResolveMasterServer())
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServer.GetAddress(), false, false))
    {
        SendQuery();
        return;
    }
    ConnectQueryPeer();
    m_QueryPending = true;
}

void MasterServerInterface::SendQuery()
{
    // Attached before each query because DisconnectQueryPeer takes the plugin off.
    m_QueryPeer->AttachPlugin(&m_QueryClient);
    if (!m_QueryClient.QueryTable(kDatabaseProtocolVersion, m_GameType.c_str(), nullptr, m_MasterServer.GetAddress(), false))
        NetworkError("Failed to send the host list query to the master server at %s.",
                     m_MasterServer.GetAddress().ToString().c_str());
}

void MasterServerInterface::ConnectQueryPeer()
{
    if (!m_QueryPeer->IsActive())
    {
        SocketDescriptor descriptor(0, nullptr);
        // One connection is enough, as this peer talks to the master server alone; port 0 in the
        // descriptor lets the system choose a local port.
        if (!m_QueryPeer->Startup(1, 30, &descriptor, 1))
        {
            SendNetworkMessage(kFailedToConnectToMasterServer, kConnectionSocketOrThreadFailure);
            return;
        }
    }
    m_QueryPeer->AttachPlugin(&m_QueryClient);
    const std::string host = m_MasterServer.GetAddress().ToString(false);
    if (m_QueryPeer->Connect(host.c_str(), m_MasterServer.GetAddress().port, nullptr, 0, 0, 12, 500, 0))
        return;
    // Tells a peer whose single slot is taken from other refusals. A full peer is only logged,
    // while the others also send a message to the scripts.
    if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
    {
        NetworkError("Internal error while connecting to master server. Too many connected peers.");
        return;
    }
    NetworkError("Internal error while attempting to connect to master server.");
    SendNetworkMessage(kFailedToConnectToMasterServer, kConnectionIncorrectParameters);
}

void MasterServerInterface::DisconnectQueryPeer()
{
    m_QueryPeer->Shutdown(200);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::Redirected(const SystemAddress& master)
{
    SetMasterServerAddress(master);
    ResetConnectionFlags();
    // The identifier names a row at the old master server and means nothing to the new one.
    m_RowIdentifier = -1;
    // Zero lifts the two-second rule, so the game can register with the new server right away.
    m_LastRegistration = 0;
}

// Clears the flags but keeps the game's type, name and comment, so a query or registration can be
// repeated from them.
void MasterServerInterface::ResetConnectionFlags()
{
    m_Connecting = false;
    m_QueryPending = false;
    m_Registered = false;
}

// --- packets ------------------------------------------------------------------------------

void MasterServerInterface::ProcessPacket(Packet& packet)
{
    // An empty packet has no identifier byte to switch on. ReadHostList also relies on this check
    // when it subtracts 1 from the length.
    if (packet.length == 0)
        return;
    const std::string sender = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
    case kMsgConnectionRequestAccepted:
        NetworkLog("Connected to master server at %s", sender.c_str());
        if (m_Connecting)
        {
            // Cleared first, because RegisterHost returns at once while it is set.
            m_Connecting = false;
            // Copies, because RegisterHost takes references and writes to these same members.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            // Cleared before the call for the same reason: QueryHostList returns early while a
            // query is pending.
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        return;
    case kMsgConnectionAttemptFailed:
        NetworkError("Failed to connect to master server at %s", sender.c_str());
        SendNetworkMessage(kFailedToConnectToMasterServer, kMsgConnectionAttemptFailed);
        // Lets the next QueryHostList start a new attempt instead of waiting for this one.
        m_QueryPending = false;
        return;
    case kMsgDisconnectionNotification:
        NetworkLog("Disconnected from master server");
        SendNetworkMessage(kDisconnectedFromMasterServer, kMsgDisconnectionNotification);
        m_QueryPending = false;
        return;
    case kMsgConnectionLost:
        NetworkError("Connection with master server lost");
        SendNetworkMessage(kDisconnectedFromMasterServer, kMsgConnectionLost);
        m_QueryPending = false;
        return;
    case kMsgConnectionBanned:
        NetworkError("Temporarily banned from the master server");
        SendNetworkMessage(kFailedToConnectToMasterServer, kMsgConnectionBanned);
        return;
    case kMsgDatabaseQueryReply:
        ReadHostList(packet);
        return;
    case kMsgDatabaseUnknownTable:
        NetworkError("Unkown game type");
        return;
    case kMsgDatabaseIncorrectPassword:
        NetworkError("Incorrect master server password");
        return;
    case kMsgMasterServerIdentifier:
    {
        BitStream in(packet.data, packet.length, false);
        uint32_t identifier = 0;
        // The first 8 bits are the message identifier. Values above 0x7FFFFFFF are refused because
        // they would turn negative as an int, and a negative m_RowIdentifier means none.
        if (!in.IgnoreBits(8) || !in.Read(identifier) || identifier > 0x7FFFFFFFu)
        {
            NetworkError("A malformed host identifier from the master server at %s was dropped.", sender.c_str());
            return;
        }
        NetworkLog("Received identifier %u from master server", identifier);
        SendNetworkMessage(kMasterServerEvent, 3);
        // From now on SendHostUpdate sends its row under this identifier, and UnregisterHost can
        // remove it.
        m_RowIdentifier = int(identifier);
        return;
    }
    case kMsgMasterServerRedirect:
        Redirect(packet);
        return;
    case kMsgMasterServerText:
    {
        BitStream in(packet.data, packet.length, false);
        uint32_t length = 0;
        // The claimed length is checked against the bits really present before memory is taken for
        // it. The product needs 64 bits: a length of 536870912 times 8 is 4294967296, which would
        // wrap to 0 in 32 bits and pass.
        if (!in.IgnoreBits(8) || !in.Read(length) || uint64_t(length) * 8 > in.GetNumberOfUnreadBits())
        {
            NetworkError("A malformed message from the master server at %s was dropped.", sender.c_str());
            return;
        }
        if (length > 0)
        {
            std::string text(length, '\0');
            in.Read(text.data(), length);
            NetworkWarning("Message from master server: %s", text.c_str());
        }
        return;
    }
    default:
        NetworkError("Unknown message from master server (%s) %d", sender.c_str(), int(packet.data[0]));
        return;
    }
}

void MasterServerInterface::Redirect(Packet& packet)
{
    SystemAddress master, facilitator;
    if (!ReadMasterServerRedirect(packet, master, facilitator))
        return;
    GetNetworkManager().ChangeFacilitator(facilitator);
    // Must come before the query below: it sets the new address and clears m_QueryPending, which
    // would otherwise make QueryHostList return early.
    Redirected(master);
    NetworkLog("Redirecting master server host list queries to %s", master.ToString().c_str());
    NetworkLog("Changing facilitator location to %s", facilitator.ToString().c_str());
    // The query peer has one connection slot and the old server may hold it, so the peer is shut
    // down; QueryHostList then starts it again for the new address.
    DisconnectQueryPeer();
    QueryHostList(m_GameType);
}

void MasterServerInterface::ReadHostList(Packet& packet)
{
    if (GetNetworkManager().GetDebugLevel() > 0)
        NetworkWarning("Incoming host list query response from master server.");
    // Skips the message identifier byte.
    BitStream in(packet.data + 1, packet.length - 1, false);
    // The old list goes before the reply is parsed, so a malformed reply leaves an empty list
    // rather than an outdated one.
    m_HostList.clear();
    // The rows carry the eight host columns in order, then the GUID.
    DataTable table;
    // Accepts a table with at least nine columns whose first eight have the expected types and
    // whose ninth is a string. Further columns are allowed.
    auto hostLayout = [&table] {
        const std::vector<DataTable::Column>& columns = table.GetColumns();
        // The size is tested first, so that a narrow table is refused before its ninth column is
        // looked at.
        bool layout = columns.size() > size_t(kColumnGuid) && columns[kColumnGuid].type == DataTable::kString;
        for (int i = 0; layout && i < kHostColumnCount; ++i)
            layout = columns[size_t(i)].type == kHostColumns[i].type;
        return layout;
    };
    // Each row becomes a host as it is read, its texts moved rather than copied; the rows
    // and address cells refused are reported, in order, once the whole table has read well,
    // as nothing is delivered from a table that does not. A refused address cell is its
    // size; a refused row, -1.
    std::vector<int> refusals;
    bool layoutChecked = false;
    const bool read = table.DeserializeRows(in, [&](DataTable::Row& row) {
        // Checked at the first row, before any cell is indexed by HostColumn, and skipped for the
        // rows after it.
        if (!layoutChecked && !hostLayout())
            return false;
        layoutChecked = true;
        std::vector<DataTable::Cell>& cells = row.cells;
        // A host is of no use without a name, an address, a port and a GUID. Returning true drops
        // this row but lets the rest of the table be read.
        if (cells[kColumnGameName].isEmpty || cells[kColumnIPAddress].isEmpty || cells[kColumnIPAddress].bytes.empty() ||
            cells[kColumnPort].isEmpty || cells[kColumnPort].number == 0 || cells[kColumnGuid].isEmpty)
        {
            refusals.push_back(-1);
            return true;
        }
        int nat, connected, limit, port;
        // The port is tested again after conversion: 0.5 is not 0 above, yet it becomes 0 here and
        // is refused, as is 70000.
        if (!CellInt(cells[kColumnNat], nat) || !CellInt(cells[kColumnConnectedPlayers], connected) ||
            !CellInt(cells[kColumnPlayerLimit], limit) || !CellInt(cells[kColumnPort], port) || port <= 0 ||
            port > 65535)
        {
            refusals.push_back(-1);
            return true;
        }
        // Added before the address cell is checked, so a host with a malformed one stays in the
        // list with no addresses.
        HostData& host = m_HostList.emplace_back();
        host.useNat = nat;
        host.gameType = m_GameType;
        host.gameName = std::move(cells[kColumnGameName].bytes);
        host.connectedPlayers = connected;
        host.playerLimit = limit;
        host.passwordProtected = cells[kColumnPasswordProtected].number != 0;
        host.port = port;
        // The comment is optional; an empty cell leaves the host's comment as constructed.
        if (!cells[kColumnComment].isEmpty)
            host.comment = std::move(cells[kColumnComment].bytes);
        host.guid = std::move(cells[kColumnGuid].bytes);
        const std::string& addresses = cells[kColumnIPAddress].bytes;
        // The cell must be whole slots: 40 bytes leave a remainder of 8, so the size 40 is noted
        // for the report below.
        if (addresses.size() % kAddressSlotBytes != 0)
        {
            refusals.push_back(int(addresses.size()));
            return true;
        }
        host.IP.reserve(addresses.size() / kAddressSlotBytes);
        for (size_t offset = 0; offset < addresses.size(); offset += kAddressSlotBytes)
        {
            // A slot without its NUL is its 16 bytes, never more.
            const char* slot = addresses.data() + offset;
            const size_t length = strnlen(slot, kAddressSlotBytes);
            // The first empty slot ends the list; slots after it are not read.
            if (length == 0)
                break;
            host.IP.emplace_back(slot, length);
        }
        return true;
    });
    // The layout is tested again because a table without rows never reaches the check in the
    // callback.
    if (!read || !hostLayout())
    {
        m_HostList.clear();
        NetworkError("Received malformed data in the host list from the master server\n");
        return;
    }
    for (int refusal : refusals)
    {
        if (refusal < 0)
            NetworkError("Received malformed data in the host list from the master server\n");
        else
            NetworkError("Malformed data inside IP information packet. Size was %d", refusal);
    }
    // Once per host, after the list is complete.
    SendNetworkMessageRepeated(kMasterServerEvent, 4, m_HostList.size());
}

// --- per frame and reset ------------------------------------------------------------------

void MasterServerInterface::NetworkUpdate()
{
    const uint64_t now = Now();
    // The comparison is strict: with a rate of 10 and a last registration at 100, the update is
    // due at 111. A rate of 0 turns the updates off.
    if (m_UpdateRate > 0 && m_Registered && now > m_LastRegistration + uint64_t(m_UpdateRate) && m_GameName.size() > 1 &&
        !m_Connecting)
        SendHostUpdate();

    if (!m_QueryPeer->IsActive())
        return;
    // The peer is kept while the game is registered or connecting. Otherwise, after a query at
    // 100, it is shut down at 121, and the next QueryHostList starts it again.
    if (!m_Registered && !m_Connecting && now > m_LastQuery + kQueryPeerIdleSeconds)
    {
        m_QueryPeer->Shutdown(50);
        return;
    }
    while (Packet* packet = m_QueryPeer->Receive())
    {
        ProcessPacket(*packet);
        // Released only after ProcessPacket returns, since the handlers read straight from the
        // packet's data.
        m_QueryPeer->DeallocatePacket(packet);
        // A handler may have shut the peer down, as Redirect does, and an inactive peer is not
        // asked for more packets.
        if (!m_QueryPeer->IsActive())
            break;
    }
}

void MasterServerInterface::ResetNetworkState()
{
    m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    // Takes the default host as it is now, so an address set for this session is dropped.
    m_MasterServer.Reset(gDefaultHost, kDefaultPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowIdentifier = -1;
    m_Connecting = false;
    m_QueryPending = false;
    m_Registered = false;
    // Seconds between row updates, as NetworkUpdate reads it. m_LastRegistration is not reset, so
    // the two-second rule holds across a reset.
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

IMPLEMENT_CLASS(MasterServerInterface)
