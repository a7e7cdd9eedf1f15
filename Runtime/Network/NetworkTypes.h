#pragma once
#include "Runtime/Utilities/GUID.h"

#include "Kits/Network/NetworkTypes.h"

#include <cstdint>
#include <string>

// The engine's own message numbers (the first byte of a packet, after the kit's).
enum NetworkMessageID : uint8_t
{
    kMsgStateUpdate = 127,
    kMsgStateInitial = 128,
    kMsgClientInit = 129,
    kMsgRemoveRPCs = 130,
    kMsgClientHello = 131,
    kMsgProxyConnectRequest = 132,
    kMsgRelayToServer = 133,
    kMsgRelayToClient = 134,
    kMsgRelayedMessage = 135,
    kMsgProxyInitialization = 136,
    kMsgMasterServerIdentifier = 200,
    kMsgMasterServerRedirect = 201,
    kMsgMasterServerText = 202
};

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2
};

// What connection calls answer and "OnFailedToConnect" carries; the kit's message
// numbers (15, 18, 21, 22, 23, 69, 71, 73) are codes too.
enum NetworkConnectionError
{
    kConnectionNoError = 0,
    kConnectionSocketOrThreadFailure = -2,
    kConnectionIncorrectParameters = -3,
    kConnectionEmptyTarget = -4,
    kConnectionInternalDirectConnectFailed = -5
};

// The engine's own remote procedure calls.
inline constexpr const char* kRPCNetworkInstantiate = "__RPCNetworkInstantiate";
inline constexpr const char* kRPCReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
inline constexpr const char* kRPCRequestViewIDBatch = "__RPCRequestViewIDBatch";
inline constexpr const char* kRPCNetworkDestroy = "__RPCNetworkDestroy";

// On a server that uses the relay proxy, the player that stands for the proxy's public
// endpoint in the address, port and GUID queries.
constexpr int kProxyPseudoPlayer = -2;

// The protocol version of the hello and the client initialisation.
constexpr int32_t kNetworkProtocolVersion = 1;

// One connected player of the manager's table (on a client: the server only).
struct NetworkPlayerEntry
{
    int playerIndex = -1;
    int slotIndex = -1;
    SystemAddress address;
    uint32_t receivingGroups = 0xFFFFFFFFu;
    uint32_t sendingGroups = 0xFFFFFFFFu;
    bool disconnected = false;
    bool proxied = false;
    std::string guid;
};
