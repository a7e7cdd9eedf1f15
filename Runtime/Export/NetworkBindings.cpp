// Internal calls of the networking scripting API: NetworkPlayer, NetworkViewID, NetworkView,
// BitStream and Ping over the network manager, views, packer and ping worker; Network and
// MasterServer over the network manager and the master server interface.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/NetworkBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptRPC.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

// Turns script calls on the networking types into calls on the native manager, network views,
// packer, ping records and master server interface. Each function is the native end of one managed
// extern; the table at the bottom pairs it with a name and a C# declaration, and the last line
// hands that table to the registry. The manager and the master server interface are fetched anew
// per call, and a missing one yields a neutral value or an error code, not an exception. Structs
// cross the boundary as raw memory, hence the size checks here. BitStream and Ping instead keep a
// native pointer inside the managed object.
static_assert(sizeof(ManagedNetworkPlayer) == 4, "NetworkPlayer is one 32-bit index");
static_assert(sizeof(NetworkViewID) == 12, "NetworkViewID is three 32-bit fields");
// The fields fill the struct without gaps: eight bytes before the sender, four for the player
// index and twelve for the view ID make 24. Moving or widening one on the native side alone would
// make scripts read the wrong bytes.
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, sender) == 8 &&
                  offsetof(NetworkMessageInfo, viewID) == 12,
              "NetworkMessageInfo: the time stamp at 0, the sender at 8, the view ID at 12");

namespace
{
// A plain managed class's one native pointer (BitStream, Ping), found by name once per class.
template<class T>
T** NativeField(MonoObject* object, std::atomic<int>& offsetCache)
{
    // The cache starts at -1, which no real offset can be, so a negative value means the field has
    // not been looked up. Relaxed order is enough because nothing else is published with the
    // number; two threads racing here compute and store the same offset.
    int offset = offsetCache.load(std::memory_order_relaxed);
    if (offset < 0)
    {
        // The lookup goes through the class of the object passed in, so a cache must be used with
        // objects of one managed class alone.
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), "m_Ptr");
        // The cache stays at -1 when the field is missing, so the next call searches again and
        // callers have to handle the null.
        if (field == nullptr)
            return nullptr;
        offset = int(mono_field_get_offset(field));
        offsetCache.store(offset, std::memory_order_relaxed);
    }
    // Mono counts a field's offset from the start of the object, header included, so it is added
    // to the object pointer itself. The result points into the managed object: writing through it
    // changes the field, and it should not be kept beyond the call.
    return reinterpret_cast<T**>(reinterpret_cast<char*>(object) + offset);
}

// BitStream and Ping need separate caches. With a shared one, the class used first would fix the
// offset for both, although their fields need not lie at the same place.
std::atomic<int> g_BitStreamOffset{-1};
std::atomic<int> g_PingOffset{-1};

// May return null, so callers test the result before use. Asking again on each call also means
// that no binding holds on to a pointer to a manager that has since gone.
NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}

// --- NetworkPlayer ------------------------------------------------------------------------------

int NetworkPlayer_Internal_GetPlayerIndex()
{
    // -1 is the answer without a manager, the same index that the view ID owner query further down
    // reports in that case.
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPlayerIndex() : -1;
}
// Needs no manager: the address comes from the free function of the network utilities, so it can
// be asked for at any time.
std::string NetworkPlayer_Internal_GetLocalIP() { return GetLocalIP(); }
int NetworkPlayer_Internal_GetLocalPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetLocalPort() : 0;
}
std::string NetworkPlayer_Internal_GetLocalGUID()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetLocalGUID() : std::string();
}
// The index is handed over exactly as the script gave it; no range check happens on this side. The
// port and GUID queries below work the same way.
std::string NetworkPlayer_Internal_GetIPAddress(int index)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPlayerIP(index) : std::string();
}
int NetworkPlayer_Internal_GetPort(int index)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPlayerPort(index) : 0;
}
std::string NetworkPlayer_Internal_GetGUID(int index)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPlayerGUID(index) : std::string();
}
std::string NetworkPlayer_Internal_GetExternalIP()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetExternalIP() : std::string();
}
int NetworkPlayer_Internal_GetExternalPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}

// --- NetworkViewID ------------------------------------------------------------------------------

NetworkViewID NetworkViewID_get_unassigned() { return NetworkViewID::Unassigned(); }
// The ID arrives by pointer because the managed declaration passes it by ref. Without a manager no
// ID counts as the caller's own.
bool NetworkViewID_INTERNAL_CALL_Internal_IsMine(NetworkViewID* id)
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->IsViewIDMine(*id);
}
void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(NetworkViewID* id, ManagedNetworkPlayer* player)
{
    NetworkManager* manager = Manager();
    // The managed side declares this parameter as out, so it has to be written on both paths; -1
    // is stored when there is no manager to ask.
    player->index = manager != nullptr ? manager->GetViewIDOwner(*id) : -1;
}
std::string NetworkViewID_INTERNAL_CALL_Internal_GetString(NetworkViewID* id) { return id->ToString(); }
// Compares the two values directly, so equality works without a manager, as does the text form
// above.
bool NetworkViewID_INTERNAL_CALL_Internal_Compare(NetworkViewID* lhs, NetworkViewID* rhs) { return *lhs == *rhs; }

// --- NetworkView --------------------------------------------------------------------------------

void NetworkView_Internal_RPC(StrictObject<NetworkView> view, MonoString* name, int mode, MonoArray* args)
{
    // Wraps the managed object[] so that the view can read the arguments. It is a local object, so
    // it lives just until this call returns.
    ManagedRPCArguments arguments(args);
    // The converted name is a temporary that dies at the end of this statement, so the pointer
    // from c_str is good for the duration of the RPC call and no longer.
    view->RPC(ManagedStringToStdString(name).c_str(), mode, arguments);
}
void NetworkView_Internal_RPC_Target(StrictObject<NetworkView> view, MonoString* name, ManagedNetworkPlayer target,
                                     MonoArray* args)
{
    ManagedRPCArguments arguments(args);
    // Addresses one player by index where the function above passes an RPC mode; the name and the
    // arguments are prepared in the same way.
    view->RPCToPlayer(ManagedStringToStdString(name).c_str(), target.index, arguments);
}
Component* NetworkView_get_observed(StrictObject<NetworkView> self) { return self->GetObserved(); }
void NetworkView_set_observed(StrictObject<NetworkView> self, LenientObject<Component> component)
{
    // Passes on the wrapper's raw pointer instead of going through it as is done with self, so the
    // decision about a null component is left to SetObserved.
    self->SetObserved(component.native);
}
int NetworkView_get_stateSynchronization(StrictObject<NetworkView> self) { return self->GetStateSynchronization(); }
void NetworkView_set_stateSynchronization(StrictObject<NetworkView> self, int mode)
{
    self->SetStateSynchronization(mode);
}
// The ID goes back through the out pointer instead of as a return value; twelve bytes are copied,
// the size asserted at the top.
void NetworkView_Internal_GetViewID(StrictObject<NetworkView> self, NetworkViewID* id) { *id = self->GetViewID(); }
void NetworkView_INTERNAL_CALL_Internal_SetViewID(StrictObject<NetworkView> self, NetworkViewID* id)
{
    self->SetViewID(*id);
}
int NetworkView_get_group(StrictObject<NetworkView> self) { return self->GetGroup(); }
void NetworkView_set_group(StrictObject<NetworkView> self, int group) { self->SetGroup(group); }
bool NetworkView_SetScope(StrictObject<NetworkView> self, ManagedNetworkPlayer player, bool relevancy)
{
    return self->SetScope(player.index, relevancy);
}
NetworkView* NetworkView_INTERNAL_CALL_Find(NetworkViewID* id)
{
    NetworkManager* manager = Manager();
    // Null has two possible sources for the script: there is no manager, or the manager's own
    // lookup returned it.
    return manager != nullptr ? manager->ViewIDToNetworkView(*id) : nullptr;
}

// --- BitStream ----------------------------------------------------------------------------------

// The packer of the engine's current call, with the floats the script queued written
// first; null (NullReferenceException raised) otherwise.
DeltaStatePacker* Packer(MonoObject* self)
{
    // The null test on self has to come first, because NativeField reads the object's class. The
    // field itself can also hold null, which is the case when no native call is using the stream.
    DeltaStatePacker** field = self != nullptr ? NativeField<DeltaStatePacker>(self, g_BitStreamOffset) : nullptr;
    if (field == nullptr || *field == nullptr)
    {
        // The null returned after the raise is what makes the BitStream calls below skip their
        // work and leave the script's variable as it was.
        RaiseNullReferenceException();
        return nullptr;
    }
    // Flushing here keeps the stream in script order: if a script queues two floats and then
    // serializes an int, the floats must go into the packer before the int does. As every
    // BitStream call gets its packer from this function, even asking for isReading triggers the
    // flush.
    WriteQueuedScriptFloats(self);
    return *field;
}

bool BitStream_get_isReading(MonoObject* self)
{
    DeltaStatePacker* packer = Packer(self);
    return packer != nullptr && packer->IsReading();
}
// Not the plain opposite of isReading: without a packer both answer false, so a script cannot take
// one as the negation of the other.
bool BitStream_get_isWriting(MonoObject* self)
{
    DeltaStatePacker* packer = Packer(self);
    return packer != nullptr && !packer->IsReading();
}
void BitStream_Serializeb(MonoObject* self, int* value)
{
    if (DeltaStatePacker* packer = Packer(self))
    {
        // The managed side passes the flag as a 32-bit int, while the packer wants a bool. Any
        // nonzero value counts as true, and the write back brings it to 0 or 1: a 5 that is being
        // written goes out as true and leaves the script's int at 1.
        bool bit = *value != 0;
        packer->Serialize(bit);
        *value = bit ? 1 : 0;
    }
}
void BitStream_Serializec(MonoObject* self, char16_t* value)
{
    if (DeltaStatePacker* packer = Packer(self))
    {
        // One byte travels per character, the low one: U+00E9 goes out as 0xE9 and comes back
        // whole, while U+0141 keeps just 0x41. The cast to uint8_t on the way back matters where
        // char is signed, since 0xE9 would otherwise be widened as -23 and become 0xFFE9.
        char byte = char(*value & 0xFF);
        packer->Serialize(byte);
        *value = char16_t(uint8_t(byte));
    }
}
void BitStream_Serializes(MonoObject* self, int16_t* value)
{
    // The pointer's type picks the packer's overload, so int16_t here and int32_t in the next
    // function decide what is serialized. The script's variable is passed directly, with no local
    // copy as in the bool and char versions.
    if (DeltaStatePacker* packer = Packer(self))
        packer->Serialize(*value);
}
void BitStream_Serializei(MonoObject* self, int32_t* value)
{
    if (DeltaStatePacker* packer = Packer(self))
        packer->Serialize(*value);
}
void BitStream_Serializef(MonoObject* self, float* value, float maxDelta)
{
    // The maximum delta comes from the script and is passed through unchanged; the quaternion and
    // vector versions below do the same with their own value types.
    if (DeltaStatePacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
{
    if (DeltaStatePacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
{
    if (DeltaStatePacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID* value)
{
    // The ID is handed to the packer as a whole, so its three fields are not split up here.
    if (DeltaStatePacker* packer = Packer(self))
        packer->Serialize(*value);
}
void BitStream_Serialize(MonoObject* self, MonoString** value)
{
    // The packer is kept in a variable, not in the if as above, because it is asked again after
    // serializing whether this is a read.
    DeltaStatePacker* packer = Packer(self);
    if (packer == nullptr)
        return;
    // The script's current string is converted in both directions. When writing it is the payload;
    // when reading it is just the starting content of the text handed to the packer.
    std::string text = ManagedStringToStdString(*value);
    packer->Serialize(text);
    // A new managed string is made just for reading; when writing, the script keeps the string
    // object it passed. The store goes through the write barrier because the target may be a field
    // of a heap object, and a generational collector has to learn of a new reference placed there.
    if (packer->IsReading())
        mono_gc_wbarrier_generic_store(value, reinterpret_cast<MonoObject*>(NewManagedStringFromStdString(text)));
}

// --- Ping ---------------------------------------------------------------------------------------

PingTime* PingRecord(MonoObject* self)
{
    // Null when the field cannot be found or when DestroyPing has cleared it. The three getters
    // below then answer false, -1 and an empty string.
    PingTime** field = NativeField<PingTime>(self, g_PingOffset);
    return field != nullptr ? *field : nullptr;
}
void Ping_ctor(MonoObject* self, std::string address)
{
    PingTime** field = NativeField<PingTime>(self, g_PingOffset);
    // Leaves before anything is allocated: without the field there would be nowhere to keep the
    // pointer, and DestroyPing could not find the record to release it.
    if (field == nullptr)
        return;
    // The managed object owns this record through its pointer field until DestroyPing gives it up.
    // The pointer is stored before the ping is started, so the getters can already reach it while
    // the ping runs.
    PingTime* ping = new PingTime(address);
    *field = ping;
    // Without a manager nothing would ever finish this ping, so it is marked done at once; a
    // script that waits for isDone then does not loop for ever.
    if (NetworkManager* manager = Manager())
        manager->StartPing(ping);
    else
        ping->SetIsDone(true);
}
void Ping_DestroyPing(MonoObject* self)
{
    PingTime** field = NativeField<PingTime>(self, g_PingOffset);
    // Makes a repeated call harmless: the first one releases the record and clears the field, and
    // the second finds null and leaves without releasing twice. The record is given up with
    // Release and not with delete, so its lifetime is not decided here alone.
    if (field == nullptr || *field == nullptr)
        return;
    (*field)->Release();
    *field = nullptr;
}
bool Ping_get_isDone(MonoObject* self)
{
    // After DestroyPing this is false even for a ping that had finished before, so a script has to
    // read its results first.
    PingTime* ping = PingRecord(self);
    return ping != nullptr && ping->GetIsDone();
}
int Ping_get_time(MonoObject* self)
{
    PingTime* ping = PingRecord(self);
    // -1 is returned here when there is no record; otherwise the number is whatever the record
    // holds at this moment, finished or not.
    return ping != nullptr ? ping->GetTime() : -1;
}
std::string Ping_get_ip(MonoObject* self)
{
    PingTime* ping = PingRecord(self);
    return ping != nullptr ? ping->GetIP() : std::string();
}

// --- Network: server, connection and players ----------------------------------------------------

int Network_InitializeServer(int connections, int listenPort, bool useNat)
{
    // A missing manager is reported as a socket or thread failure, so the script gets an ordinary
    // connection error to handle. The connect calls below use the same code.
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, useNat)
                              : kConnectionSocketOrThreadFailure;
}
int Network_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    // The older form without a NAT argument goes through the current one with NAT switched off, so
    // both share one path and one set of error codes.
    return Network_InitializeServer(connections, listenPort, false);
}
void Network_InitializeSecurity()
{
    // Has no return value, so without a manager the request is dropped and the script is not told.
    // The other void calls on the manager behave the same way.
    if (NetworkManager* manager = Manager())
        manager->InitializeSecurity();
}
int Network_Internal_ConnectToSingleIP(std::string ip, int remotePort, int localPort, std::string password)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->Connect(ip, remotePort, localPort, password) : kConnectionSocketOrThreadFailure;
}
int Network_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int localPort, std::string password)
{
    NetworkManager* manager = Manager();
    // Tested before the array is converted, so no strings are copied when there is nobody to
    // connect with.
    if (manager == nullptr)
        return kConnectionSocketOrThreadFailure;
    std::vector<std::string> hosts;
    // A null array counts as an empty one. The manager is still called, with no hosts, and decides
    // what that means.
    const uintptr_t count = ips != nullptr ? mono_array_length(ips) : 0;
    hosts.reserve(count);
    // Copies the addresses in the script's order, so the position in the list given to the manager
    // matches the position in the array.
    for (uintptr_t i = 0; i < count; ++i)
        hosts.push_back(ManagedStringToStdString(mono_array_get(ips, MonoString*, i)));
    return manager->ConnectToHosts(hosts, remotePort, localPort, password);
}
int Network_Internal_ConnectToGuid(std::string guid, std::string password)
{
    NetworkManager* manager = Manager();
    // This test comes before the parsing, so without a manager the script sees the socket failure
    // even if its GUID text is malformed too.
    if (manager == nullptr)
        return kConnectionSocketOrThreadFailure;
    RakNetGUID server;
    // The text has to become a number before a connection can be tried. Text that does not parse
    // is logged and answered with the parameter error, which lets a script tell a mistyped GUID
    // from a failed connection; the manager is not called.
    if (!server.FromString(guid.c_str()))
    {
        ErrorString(Format("The GUID '%s' is not a GUID (an unsigned decimal 64-bit number); not connecting.",
                           guid.c_str()));
        return kConnectionIncorrectParameters;
    }
    return manager->ConnectToGuid(server, 0, password);
}
void Network_Disconnect(int timeout)
{
    if (NetworkManager* manager = Manager())
        manager->Disconnect(timeout, true);
}
void Network_CloseConnection(ManagedNetworkPlayer target, bool sendDisconnectionNotification)
{
    if (NetworkManager* manager = Manager())
        manager->CloseConnection(target.index, sendDisconnectionNotification);
}
MonoArray* Network_get_connections()
{
    NetworkManager* manager = Manager();
    // A missing manager gives an empty list and so an array of length 0, not null, which lets
    // scripts loop over the result without a test.
    const std::vector<int> players = manager != nullptr ? manager->GetConnectedPlayers() : std::vector<int>();
    // The elements are NetworkPlayer structs stored inline, not references. As such a struct is
    // one 32-bit index, asserted at the top, the loop can write plain int32_t values into the
    // slots: players 1 and 3 give two four-byte elements holding 1 and 3. A second field in the
    // struct would break this loop.
    MonoArray* array = mono_array_new(mono_domain_get(), GetMonoManager().GetCommonClasses().networkPlayer, players.size());
    for (size_t i = 0; i < players.size(); ++i)
        mono_array_set(array, int32_t, i, players[i]);
    return array;
}
int Network_Internal_GetPlayer() { return NetworkPlayer_Internal_GetPlayerIndex(); }
bool Network_get_isServer()
{
    NetworkManager* manager = Manager();
    // Server and client are two separate questions to the manager, and without one both are false,
    // which agrees with the disconnected peer type returned below.
    return manager != nullptr && manager->IsServer();
}
bool Network_get_isClient()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->IsClient();
}
int Network_get_peerType()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPeerType() : kNetworkDisconnected;
}
std::string Network_get_incomingPassword()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetIncomingPassword() : std::string();
}
void Network_set_incomingPassword(std::string password)
{
    if (NetworkManager* manager = Manager())
        manager->SetIncomingPassword(password);
}
int Network_get_maxConnections()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetMaxConnections() : 0;
}
void Network_set_maxConnections(int connections)
{
    if (NetworkManager* manager = Manager())
        manager->SetMaxConnections(connections);
}
int Network_get_logLevel()
{
    NetworkManager* manager = Manager();
    // What scripts call the log level is the manager's debug level; the number is passed both ways
    // without conversion.
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}
void Network_set_logLevel(int level)
{
    if (NetworkManager* manager = Manager())
        manager->SetDebugLevel(level);
}

// --- Network: objects and the RPC buffer --------------------------------------------------------

void Network_Internal_AllocateViewID(NetworkViewID* id)
{
    // The out parameter is filled on both paths. Without a manager the script receives the
    // unassigned ID, which it can recognise by comparing with NetworkViewID.unassigned.
    NetworkManager* manager = Manager();
    *id = manager != nullptr ? manager->AllocateViewID() : NetworkViewID::Unassigned();
}
Object* Network_INTERNAL_CALL_Instantiate(StrictObject<Object> prefab, Vector3f* position, Quaternionf* rotation,
                                          int group)
{
    NetworkManager* manager = Manager();
    // Position and rotation come in by ref, hence the pointers that are followed here. The prefab
    // is dereferenced as well, while the result goes back as a pointer so that it can be null.
    return manager != nullptr ? manager->Instantiate(*prefab, *position, *rotation, group) : nullptr;
}
void Network_INTERNAL_CALL_Destroy(NetworkViewID* id)
{
    if (NetworkManager* manager = Manager())
        manager->DestroyByViewID(*id);
}
void Network_DestroyPlayerObjects(ManagedNetworkPlayer player)
{
    // Selects by the player's index, where the call above selects by a single view ID.
    if (NetworkManager* manager = Manager())
        manager->DestroyPlayerObjects(player.index);
}
void Network_SetLevelPrefix(int prefix)
{
    if (NetworkManager* manager = Manager())
        manager->SetLevelPrefix(prefix);
}
int Network_get_minimumAllocatableViewIDs()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetMinimumAllocatableViewIDs() : 0;
}
void Network_set_minimumAllocatableViewIDs(int count)
{
    if (NetworkManager* manager = Manager())
        manager->SetMinimumAllocatableViewIDs(count);
}
// The managed declaration names the last argument channelMask; it is the same 32-bit value. The
// player and the ID arrive by ref and all three filters go to the manager in one call, so how they
// combine is decided there.
void Network_INTERNAL_CALL_Internal_RemoveRPCs(ManagedNetworkPlayer* player, NetworkViewID* id, uint32_t groupMask)
{
    if (NetworkManager* manager = Manager())
        manager->RemoveRPCs(player->index, *id, groupMask);
}

// --- Network: groups, queue, time and ping ------------------------------------------------------

bool Network_get_isMessageQueueRunning()
{
    NetworkManager* manager = Manager();
    // False without a manager, so a script cannot tell a paused queue from a missing manager by
    // this value alone.
    return manager != nullptr && manager->GetMessageQueueRunning();
}
void Network_set_isMessageQueueRunning(bool running)
{
    if (NetworkManager* manager = Manager())
        manager->SetMessageQueueRunning(running);
}
float Network_get_sendRate()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetSendRate() : 0.0f;
}
void Network_set_sendRate(float rate)
{
    if (NetworkManager* manager = Manager())
        manager->SetSendRate(rate);
}
void Network_Internal_SetSendingGlobal(int group, bool enabled)
{
    // Sets the group without naming a player; the next function does the same for one player's
    // index, through a separate manager call.
    if (NetworkManager* manager = Manager())
        manager->SetSendingGlobal(group, enabled);
}
void Network_Internal_SetSendingSpecific(ManagedNetworkPlayer player, int group, bool enabled)
{
    if (NetworkManager* manager = Manager())
        manager->SetSendingEnabled(player.index, group, enabled);
}
void Network_SetReceivingEnabled(ManagedNetworkPlayer player, int group, bool enabled)
{
    if (NetworkManager* manager = Manager())
        manager->SetReceivingEnabled(player.index, group, enabled);
}
void Network_Internal_GetTime(double* time)
{
    // The time is written through an out pointer as a double. The slot is filled with 0 when there
    // is no manager, so the script does not read an unset value.
    NetworkManager* manager = Manager();
    *time = manager != nullptr ? manager->GetTime() : 0.0;
}
int Network_GetLastPing(ManagedNetworkPlayer player)
{
    NetworkManager* manager = Manager();
    // -1 cannot be mistaken for a measured time, whereas 0 could be taken for a very fast
    // connection. The average below uses the same mark.
    return manager != nullptr ? manager->GetLastPing(player.index) : -1;
}
int Network_GetAveragePing(ManagedNetworkPlayer player)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetAveragePing(player.index) : -1;
}

// --- Network: NAT, proxy and connection tester --------------------------------------------------

// A text given for an address: a dotted address with or without ":port" (the port given
// replaces the current one), or a host name looked up ("localhost" 127.0.0.1); false when
// it names no IPv4 address.
bool ParseAddressText(const std::string& text, SystemAddress& address)
{
    // Parsing goes into a local first, so that the caller's address stays untouched when the text
    // turns out to be unusable.
    SystemAddress parsed;
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
    // The name localhost is swapped for its numeric address beforehand, so its result does not
    // depend on how the machine resolves that name. The comparison is exact, so another spelling
    // such as "LocalHost" goes to the resolver unchanged.
    const std::string resolved = ResolveHostName(host == "localhost" ? "127.0.0.1" : host.c_str());
    // An empty lookup result fails first; otherwise text such as ":8080" alone would be parsed.
    // With a port given, the resolved address and the suffix are joined again, so SetFromString
    // reads both from one string.
    if (resolved.empty() || !parsed.SetFromString(colon == std::string::npos ? resolved.c_str()
                                                                             : (resolved + text.substr(colon)).c_str()))
        return false;
    // Text without a port says nothing about it, so the port comes from the caller's address if
    // that counts as assigned, and is 0 if not. This has to happen before the assignment below
    // overwrites the old address.
    if (colon == std::string::npos)
        parsed.port = address.IsAssigned() ? address.port : 0;
    // The one place where the caller's address changes, reached after all checks have passed.
    address = parsed;
    return true;
}

bool Network_get_useNat()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->GetUseNat();
}
void Network_set_useNat(bool useNat)
{
    if (NetworkManager* manager = Manager())
        manager->SetUseNat(useNat);
}
std::string Network_get_natFacilitatorIP()
{
    NetworkManager* manager = Manager();
    // ToString gets true here but false in the tester, proxy and master server getters, so the
    // text is not formed with the same setting as theirs.
    return manager != nullptr ? manager->GetFacilitatorAddress(true).ToString(true) : std::string();
}
void Network_set_natFacilitatorIP(std::string text)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return;
    // Works on a copy of the current address, so nothing takes effect until the finished address
    // is handed to ChangeFacilitator at the end.
    SystemAddress address = manager->GetFacilitatorAddress(false);
    if (!address.IsAssigned())
        address.port = uint16_t(manager->GetFacilitatorPort());
    // A port inside the text wins over the one already in the copy. On failure the error is logged
    // and the facilitator in use stays as it is.
    if (!ParseAddressText(text, address))
    {
        ErrorString(Format("The facilitator address '%s' is no IPv4 address or host.", text.c_str()));
        return;
    }
    manager->ChangeFacilitator(address);
}
int Network_get_natFacilitatorPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetFacilitatorAddress(true).port : 0;
}
void Network_set_natFacilitatorPort(int port)
{
    // Changes the port alone through its own manager call, with no address copied and put back as
    // the connection tester's port setter does.
    if (NetworkManager* manager = Manager())
        manager->SetFacilitatorPort(port);
}
int Network_TestConnection(bool forceTest)
{
    NetworkManager* manager = Manager();
    // The first argument is what separates this from the NAT test below. Here the script chooses
    // whether to force a new test; the NAT variant passes true for that, so it is forced on every
    // call.
    return manager != nullptr ? manager->TestConnection(false, forceTest) : kTestError;
}
int Network_TestConnectionNAT()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->TestConnection(true, true) : kTestError;
}
std::string Network_get_connectionTesterIP()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetConnectionTesterAddress(true).ToString(false) : std::string();
}
void Network_set_connectionTesterIP(std::string text)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return;
    // Same steps as for the facilitator: copy the address, fill in the port if the copy is
    // unassigned, parse over it, and store it just when the text was usable.
    SystemAddress address = manager->GetConnectionTesterAddress(false);
    if (!address.IsAssigned())
        address.port = uint16_t(manager->GetConnectionTesterPort());
    if (!ParseAddressText(text, address))
    {
        ErrorString(Format("The connection tester address '%s' is no IPv4 address or host.", text.c_str()));
        return;
    }
    manager->SetConnectionTesterAddress(address);
}
int Network_get_connectionTesterPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetConnectionTesterPort() : 0;
}
void Network_set_connectionTesterPort(int port)
{
    NetworkManager* manager = Manager();
    // Ports outside 1 to 65535 are ignored without a message. The test has to come before the cast
    // to 16 bits further down, which would otherwise turn 70000 into 4464, a valid but quite
    // different port.
    if (manager == nullptr || port <= 0 || port > 65535)
        return;
    // There is no separate port setter in use here: the whole address is read, its port replaced,
    // and the whole address stored again, so the host part is carried along.
    SystemAddress address = manager->GetConnectionTesterAddress(true);
    address.port = uint16_t(port);
    manager->SetConnectionTesterAddress(address);
}
// Asks the network utilities and not the manager, so it gives an answer even before any manager
// exists.
bool Network_HavePublicAddress() { return HasPublicAddress(); }
std::string Network_get_proxyIP()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetProxyAddress(true).ToString(false) : std::string();
}
void Network_set_proxyIP(std::string text)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return;
    // The same copy, fill, parse and store sequence as the other address setters; a text that
    // fails leaves the proxy address as it was.
    SystemAddress address = manager->GetProxyAddress(false);
    if (!address.IsAssigned())
        address.port = uint16_t(manager->GetProxyPort());
    if (!ParseAddressText(text, address))
    {
        ErrorString(Format("The proxy address '%s' is no IPv4 address or host.", text.c_str()));
        return;
    }
    manager->SetProxyAddress(address);
}
int Network_get_proxyPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetProxyPort() : 0;
}
void Network_set_proxyPort(int port)
{
    if (NetworkManager* manager = Manager())
        manager->SetProxyPort(port);
}
bool Network_get_useProxy()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->GetUseProxy();
}
void Network_set_useProxy(bool useProxy)
{
    if (NetworkManager* manager = Manager())
        manager->SetUseProxy(useProxy);
}
std::string Network_get_proxyPassword()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetProxyPassword() : std::string();
}
void Network_set_proxyPassword(std::string password)
{
    if (NetworkManager* manager = Manager())
        manager->SetProxyPassword(password);
}

// --- MasterServer -------------------------------------------------------------------------------

MasterServerInterface* Master()
{
    // Counterpart of Manager for the functions below: it may be null, it is asked again in each
    // call, and callers test it.
    return GetMasterServerInterfacePtr();
}
std::string MasterServer_get_ipAddress()
{
    MasterServerInterface* master = Master();
    return master != nullptr ? master->GetMasterServerAddress().ToString(false) : std::string();
}
void MasterServer_set_ipAddress(std::string text)
{
    MasterServerInterface* master = Master();
    if (master == nullptr)
        return;
    // This address getter takes no flag, unlike the manager's. The result is still a copy, so
    // edits stay local until SetMasterServerAddress.
    SystemAddress address = master->GetMasterServerAddress();
    if (!address.IsAssigned())
        address.port = uint16_t(master->GetPort());
    // On failure the text is logged and the present master server address stays in force.
    if (!ParseAddressText(text, address))
    {
        ErrorString(Format("The master server address '%s' is no IPv4 address or host.", text.c_str()));
        return;
    }
    master->SetMasterServerAddress(address);
}
int MasterServer_get_port()
{
    MasterServerInterface* master = Master();
    return master != nullptr ? master->GetPort() : 0;
}
void MasterServer_set_port(int port)
{
    if (MasterServerInterface* master = Master())
        master->SetPort(port);
}
void MasterServer_RequestHostList(std::string gameType)
{
    // Nothing comes back from this call. The script reads the hosts with PollHostList, which
    // returns the list as it stands at that moment.
    if (MasterServerInterface* master = Master())
        master->QueryHostList(gameType);
}

// Reflection handles for the managed HostData class, kept so that polling does not search ten
// fields by name each time. The slots follow the order of the name list in HostDataLayout, and
// PollHostList fills its value array in that same order; the three must change together.
struct HostDataFields
{
    MonoClass* klass = nullptr;
    // A slot stays null when the managed class has no field of that name, and the copy loop in
    // PollHostList passes over it.
    MonoClassField* fields[10] = {};
};

const HostDataFields& HostDataLayout()
{
    static HostDataFields layout;
    // Filled on first use and kept after that. The test is on the class and not on a separate
    // flag, so if the class was not found the lookup runs again on the next call.
    if (layout.klass == nullptr)
    {
        layout.klass = GetMonoManager().GetEngineClass("HostData");
        // A name's position is its index in the value array of PollHostList: m_Port is entry 6
        // here, and the port's address is entry 6 there. Swapping two names without swapping the
        // values would put data into the wrong fields.
        const char* names[10] = {"m_Nat",  "m_GameType", "m_GameName",          "m_ConnectedPlayers", "m_PlayerLimit",
                                 "m_IP",   "m_Port",     "m_PasswordProtected", "m_Comment",          "m_GUID"};
        for (int i = 0; i < 10; ++i)
            layout.fields[i] = layout.klass != nullptr ? mono_class_get_field_from_name(layout.klass, names[i]) : nullptr;
    }
    return layout;
}

MonoArray* MasterServer_PollHostList()
{
    MasterServerInterface* master = Master();
    // Takes the list by value, so the loop below runs over its own copy. Without a master server
    // interface the copy is empty and the script gets an array of length 0.
    const std::vector<HostData> hosts = master != nullptr ? master->GetHostList() : std::vector<HostData>();
    const HostDataFields& layout = HostDataLayout();
    MonoDomain* domain = mono_domain_get();
    MonoArray* array = mono_array_new(domain, layout.klass, hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& host = hosts[i];
        MonoObject* record = mono_object_new(domain, layout.klass);
        // Runs the managed parameterless constructor. It has to come before the fields are set, or
        // defaults assigned there would overwrite the host's data.
        mono_runtime_object_init(record);
        // mono_field_set_value reads value types through a pointer and copies as many bytes as the
        // managed field has. The numbers therefore go into int locals first, instead of pointing
        // at native members that may be narrower. Any nonzero useNat becomes 1.
        int nat = host.useNat != 0 ? 1 : 0, players = host.connectedPlayers, limit = host.playerLimit, port = host.port;
        int password = host.passwordProtected ? 1 : 0;
        // A host can list several addresses, so this field gets a string array with one element
        // per address; a host with none gets an empty array, not null.
        MonoArray* ips = mono_array_new(domain, mono_get_string_class(), host.IP.size());
        for (size_t k = 0; k < host.IP.size(); ++k)
            mono_array_setref(ips, k, NewManagedStringFromStdString(host.IP[k]));
        // Value types are given by address, but strings and the array by the object pointer
        // itself, as mono_field_set_value expects for references. Mono scans native stacks
        // conservatively, so the new strings held here stay alive until they are stored in the
        // record.
        void* values[10] = {&nat,
                            NewManagedStringFromStdString(host.gameType),
                            NewManagedStringFromStdString(host.gameName),
                            &players,
                            &limit,
                            ips,
                            &port,
                            &password,
                            NewManagedStringFromStdString(host.comment),
                            NewManagedStringFromStdString(host.guid)};
        // A field missing from the managed class is skipped, and the remaining ones are still set.
        for (int f = 0; f < 10; ++f)
            if (layout.fields[f] != nullptr)
                mono_field_set_value(record, layout.fields[f], values[f]);
        // Uses the reference form of the array store, which tells the collector about the new
        // reference; the player array further up holds plain numbers and does not need it.
        mono_array_setref(array, i, record);
    }
    return array;
}
void MasterServer_RegisterHost(std::string gameType, std::string gameName, std::string comment)
{
    // The three texts go on in the order game type, game name, comment, the same order as in the
    // managed declaration. All are strings, so the compiler would not notice a swap.
    if (MasterServerInterface* master = Master())
        master->RegisterHost(gameType, gameName, comment);
}
void MasterServer_UnregisterHost()
{
    if (MasterServerInterface* master = Master())
        master->UnregisterHost();
}
void MasterServer_ClearHostList()
{
    // Drops what the interface has collected, so that a later PollHostList does not return hosts
    // from an earlier request.
    if (MasterServerInterface* master = Master())
        master->ClearHostList();
}
int MasterServer_get_updateRate()
{
    MasterServerInterface* master = Master();
    // 0 without an interface, so 0 does not by itself tell a script which rate is set.
    return master != nullptr ? master->GetUpdateRate() : 0;
}
void MasterServer_set_updateRate(int rate)
{
    if (MasterServerInterface* master = Master())
        master->SetUpdateRate(rate);
}
bool MasterServer_get_dedicatedServer()
{
    MasterServerInterface* master = Master();
    return master != nullptr && master->GetDedicatedServer();
}
void MasterServer_set_dedicatedServer(bool dedicated)
{
    if (MasterServerInterface* master = Master())
        master->SetDedicatedServer(dedicated);
}

// A short local name for the registry's macro, to keep the table readable; it is undefined right
// after the table so that it does not leak further.
#define ROW TOLVU_INTERNAL_CALL
// A type row opens a group, and the rows up to the next type row belong to it, so a new entry must
// go under its own type. A row gives the name the runtime looks up, the C# declaration and the
// function. A property's getter and setter carry the same declaration and differ in the get_ or
// set_ name. Instance methods receive the object as first native parameter though the declaration
// does not list it, and ref and out parameters arrive as pointers.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.NetworkPlayer", "public partial struct NetworkPlayer"),
    ROW("Internal_GetPlayerIndex", "private static extern int Internal_GetPlayerIndex()",
        NetworkPlayer_Internal_GetPlayerIndex),
    ROW("Internal_GetLocalIP", "private static extern string Internal_GetLocalIP()", NetworkPlayer_Internal_GetLocalIP),
    ROW("Internal_GetLocalPort", "private static extern int Internal_GetLocalPort()",
        NetworkPlayer_Internal_GetLocalPort),
    ROW("Internal_GetLocalGUID", "private static extern string Internal_GetLocalGUID()",
        NetworkPlayer_Internal_GetLocalGUID),
    ROW("Internal_GetIPAddress", "private static extern string Internal_GetIPAddress(int index)",
        NetworkPlayer_Internal_GetIPAddress),
    ROW("Internal_GetPort", "private static extern int Internal_GetPort(int index)", NetworkPlayer_Internal_GetPort),
    ROW("Internal_GetGUID", "private static extern string Internal_GetGUID(int index)", NetworkPlayer_Internal_GetGUID),
    ROW("Internal_GetExternalIP", "private static extern string Internal_GetExternalIP()",
        NetworkPlayer_Internal_GetExternalIP),
    ROW("Internal_GetExternalPort", "private static extern int Internal_GetExternalPort()",
        NetworkPlayer_Internal_GetExternalPort),

    TOLVU_BINDING_TYPE("TolvuEngine.NetworkViewID", "public partial struct NetworkViewID"),
    ROW("get_unassigned", "public static extern NetworkViewID unassigned", NetworkViewID_get_unassigned),
    ROW("INTERNAL_CALL_Internal_IsMine", "private static extern bool INTERNAL_CALL_Internal_IsMine(ref NetworkViewID value)",
        NetworkViewID_INTERNAL_CALL_Internal_IsMine),
    ROW("INTERNAL_CALL_Internal_GetOwner",
        "private static extern void INTERNAL_CALL_Internal_GetOwner(ref NetworkViewID value, out NetworkPlayer player)",
        NetworkViewID_INTERNAL_CALL_Internal_GetOwner),
    ROW("INTERNAL_CALL_Internal_GetString",
        "private static extern string INTERNAL_CALL_Internal_GetString(ref NetworkViewID value)",
        NetworkViewID_INTERNAL_CALL_Internal_GetString),
    ROW("INTERNAL_CALL_Internal_Compare",
        "private static extern bool INTERNAL_CALL_Internal_Compare(ref NetworkViewID lhs, ref NetworkViewID rhs)",
        NetworkViewID_INTERNAL_CALL_Internal_Compare),

    TOLVU_BINDING_TYPE("TolvuEngine.NetworkView", "public partial class NetworkView"),
    ROW("Internal_RPC", "private static extern void Internal_RPC(NetworkView view, string name, RPCMode mode, object[] args)",
        NetworkView_Internal_RPC),
    ROW("Internal_RPC_Target",
        "private static extern void Internal_RPC_Target(NetworkView view, string name, NetworkPlayer target, object[] args)",
        NetworkView_Internal_RPC_Target),
    ROW("get_observed", "public extern Component observed", NetworkView_get_observed),
    ROW("set_observed", "public extern Component observed", NetworkView_set_observed),
    ROW("get_stateSynchronization", "public extern NetworkStateSynchronization stateSynchronization",
        NetworkView_get_stateSynchronization),
    ROW("set_stateSynchronization", "public extern NetworkStateSynchronization stateSynchronization",
        NetworkView_set_stateSynchronization),
    ROW("Internal_GetViewID", "private extern void Internal_GetViewID(out NetworkViewID viewID)",
        NetworkView_Internal_GetViewID),
    ROW("INTERNAL_CALL_Internal_SetViewID",
        "private static extern void INTERNAL_CALL_Internal_SetViewID(NetworkView self, ref NetworkViewID viewID)",
        NetworkView_INTERNAL_CALL_Internal_SetViewID),
    ROW("get_group", "public extern int group", NetworkView_get_group),
    ROW("set_group", "public extern int group", NetworkView_set_group),
    ROW("SetScope", "public extern bool SetScope(NetworkPlayer player, bool relevancy)", NetworkView_SetScope),
    ROW("INTERNAL_CALL_Find", "private static extern NetworkView INTERNAL_CALL_Find(ref NetworkViewID viewID)",
        NetworkView_INTERNAL_CALL_Find),

    TOLVU_BINDING_TYPE("TolvuEngine.BitStream", "public sealed partial class BitStream"),
    ROW("get_isReading", "public extern bool isReading", BitStream_get_isReading),
    ROW("get_isWriting", "public extern bool isWriting", BitStream_get_isWriting),
    ROW("Serializeb", "private extern void Serializeb(ref int value)", BitStream_Serializeb),
    ROW("Serializec", "private extern void Serializec(ref char value)", BitStream_Serializec),
    ROW("Serializes", "private extern void Serializes(ref short value)", BitStream_Serializes),
    ROW("Serializei", "private extern void Serializei(ref int value)", BitStream_Serializei),
    ROW("Serializef", "private extern void Serializef(ref float value, float maximumDelta)", BitStream_Serializef),
    ROW("INTERNAL_CALL_Serializeq",
        "private static extern void INTERNAL_CALL_Serializeq(BitStream self, ref Quaternion value, float maximumDelta)",
        BitStream_INTERNAL_CALL_Serializeq),
    ROW("INTERNAL_CALL_Serializev",
        "private static extern void INTERNAL_CALL_Serializev(BitStream self, ref Vector3 value, float maximumDelta)",
        BitStream_INTERNAL_CALL_Serializev),
    ROW("INTERNAL_CALL_Serializen",
        "private static extern void INTERNAL_CALL_Serializen(BitStream self, ref NetworkViewID viewID)",
        BitStream_INTERNAL_CALL_Serializen),
    ROW("Serialize", "public extern void Serialize(ref string value)", BitStream_Serialize),

    TOLVU_BINDING_TYPE("TolvuEngine.Ping", "public sealed partial class Ping"),
    ROW(".ctor", "public extern Ping(string address)", Ping_ctor),
    ROW("DestroyPing", "public extern void DestroyPing()", Ping_DestroyPing),
    ROW("get_isDone", "public extern bool isDone", Ping_get_isDone),
    ROW("get_time", "public extern int time", Ping_get_time),
    ROW("get_ip", "public extern string ip", Ping_get_ip),

    TOLVU_BINDING_TYPE("TolvuEngine.Network", "public sealed partial class Network"),
    ROW("InitializeServer",
        "public static extern NetworkConnectionError InitializeServer(int connections, int listenPort, bool useNat)",
        Network_InitializeServer),
    ROW("Internal_InitializeServerDeprecated",
        "private static extern NetworkConnectionError Internal_InitializeServerDeprecated(int connections, int listenPort)",
        Network_Internal_InitializeServerDeprecated),
    ROW("InitializeSecurity", "public static extern void InitializeSecurity()", Network_InitializeSecurity),
    ROW("Internal_ConnectToSingleIP",
        "private static extern NetworkConnectionError Internal_ConnectToSingleIP(string IP, int remotePort, int localPort, "
        "string password)",
        Network_Internal_ConnectToSingleIP),
    ROW("Internal_ConnectToIPs",
        "private static extern NetworkConnectionError Internal_ConnectToIPs(string[] IP, int remotePort, int localPort, "
        "string password)",
        Network_Internal_ConnectToIPs),
    ROW("Internal_ConnectToGuid",
        "private static extern NetworkConnectionError Internal_ConnectToGuid(string guid, string password)",
        Network_Internal_ConnectToGuid),
    ROW("Disconnect", "public static extern void Disconnect(int timeout)", Network_Disconnect),
    ROW("CloseConnection", "public static extern void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification)",
        Network_CloseConnection),
    ROW("get_connections", "public static extern NetworkPlayer[] connections", Network_get_connections),
    ROW("Internal_GetPlayer", "private static extern int Internal_GetPlayer()", Network_Internal_GetPlayer),
    ROW("get_isServer", "public static extern bool isServer", Network_get_isServer),
    ROW("get_isClient", "public static extern bool isClient", Network_get_isClient),
    ROW("get_peerType", "public static extern NetworkPeerRole peerType", Network_get_peerType),
    ROW("get_incomingPassword", "public static extern string incomingPassword", Network_get_incomingPassword),
    ROW("set_incomingPassword", "public static extern string incomingPassword", Network_set_incomingPassword),
    ROW("get_maxConnections", "public static extern int maxConnections", Network_get_maxConnections),
    ROW("set_maxConnections", "public static extern int maxConnections", Network_set_maxConnections),
    ROW("get_logLevel", "public static extern NetworkLogLevel logLevel", Network_get_logLevel),
    ROW("set_logLevel", "public static extern NetworkLogLevel logLevel", Network_set_logLevel),
    ROW("Internal_AllocateViewID", "private static extern void Internal_AllocateViewID(out NetworkViewID viewID)",
        Network_Internal_AllocateViewID),
    ROW("INTERNAL_CALL_Instantiate",
        "private static extern Object INTERNAL_CALL_Instantiate(Object prefab, ref Vector3 position, ref Quaternion "
        "rotation, int group)",
        Network_INTERNAL_CALL_Instantiate),
    ROW("INTERNAL_CALL_Destroy", "private static extern void INTERNAL_CALL_Destroy(ref NetworkViewID viewID)",
        Network_INTERNAL_CALL_Destroy),
    ROW("DestroyPlayerObjects", "public static extern void DestroyPlayerObjects(NetworkPlayer playerID)",
        Network_DestroyPlayerObjects),
    ROW("SetLevelPrefix", "public static extern void SetLevelPrefix(int prefix)", Network_SetLevelPrefix),
    ROW("get_minimumAllocatableViewIDs", "public static extern int minimumAllocatableViewIDs",
        Network_get_minimumAllocatableViewIDs),
    ROW("set_minimumAllocatableViewIDs", "public static extern int minimumAllocatableViewIDs",
        Network_set_minimumAllocatableViewIDs),
    ROW("INTERNAL_CALL_Internal_RemoveRPCs",
        "private static extern void INTERNAL_CALL_Internal_RemoveRPCs(ref NetworkPlayer playerID, ref NetworkViewID viewID, "
        "uint channelMask)",
        Network_INTERNAL_CALL_Internal_RemoveRPCs),
    ROW("get_isMessageQueueRunning", "public static extern bool isMessageQueueRunning",
        Network_get_isMessageQueueRunning),
    ROW("set_isMessageQueueRunning", "public static extern bool isMessageQueueRunning",
        Network_set_isMessageQueueRunning),
    ROW("get_sendRate", "public static extern float sendRate", Network_get_sendRate),
    ROW("set_sendRate", "public static extern float sendRate", Network_set_sendRate),
    ROW("Internal_SetSendingGlobal", "private static extern void Internal_SetSendingGlobal(int group, bool enabled)",
        Network_Internal_SetSendingGlobal),
    ROW("Internal_SetSendingSpecific",
        "private static extern void Internal_SetSendingSpecific(NetworkPlayer player, int group, bool enabled)",
        Network_Internal_SetSendingSpecific),
    ROW("SetReceivingEnabled", "public static extern void SetReceivingEnabled(NetworkPlayer player, int group, bool enabled)",
        Network_SetReceivingEnabled),
    ROW("Internal_GetTime", "private static extern void Internal_GetTime(out double t)", Network_Internal_GetTime),
    ROW("GetLastPing", "public static extern int GetLastPing(NetworkPlayer player)", Network_GetLastPing),
    ROW("GetAveragePing", "public static extern int GetAveragePing(NetworkPlayer player)", Network_GetAveragePing),
    ROW("get_useNat", "public static extern bool useNat", Network_get_useNat),
    ROW("set_useNat", "public static extern bool useNat", Network_set_useNat),
    ROW("get_natFacilitatorIP", "public static extern string natFacilitatorIP", Network_get_natFacilitatorIP),
    ROW("set_natFacilitatorIP", "public static extern string natFacilitatorIP", Network_set_natFacilitatorIP),
    ROW("get_natFacilitatorPort", "public static extern int natFacilitatorPort", Network_get_natFacilitatorPort),
    ROW("set_natFacilitatorPort", "public static extern int natFacilitatorPort", Network_set_natFacilitatorPort),
    ROW("TestConnection", "public static extern TestResult TestConnection(bool forceTest)", Network_TestConnection),
    ROW("TestConnectionNAT", "public static extern TestResult TestConnectionNAT()", Network_TestConnectionNAT),
    ROW("get_connectionTesterIP", "public static extern string connectionTesterIP", Network_get_connectionTesterIP),
    ROW("set_connectionTesterIP", "public static extern string connectionTesterIP", Network_set_connectionTesterIP),
    ROW("get_connectionTesterPort", "public static extern int connectionTesterPort", Network_get_connectionTesterPort),
    ROW("set_connectionTesterPort", "public static extern int connectionTesterPort", Network_set_connectionTesterPort),
    ROW("HavePublicAddress", "public static extern bool HavePublicAddress()", Network_HavePublicAddress),
    ROW("get_proxyIP", "public static extern string proxyIP", Network_get_proxyIP),
    ROW("set_proxyIP", "public static extern string proxyIP", Network_set_proxyIP),
    ROW("get_proxyPort", "public static extern int proxyPort", Network_get_proxyPort),
    ROW("set_proxyPort", "public static extern int proxyPort", Network_set_proxyPort),
    ROW("get_useProxy", "public static extern bool useProxy", Network_get_useProxy),
    ROW("set_useProxy", "public static extern bool useProxy", Network_set_useProxy),
    ROW("get_proxyPassword", "public static extern string proxyPassword", Network_get_proxyPassword),
    ROW("set_proxyPassword", "public static extern string proxyPassword", Network_set_proxyPassword),

    TOLVU_BINDING_TYPE("TolvuEngine.MasterServer", "public sealed partial class MasterServer"),
    ROW("get_ipAddress", "public static extern string ipAddress", MasterServer_get_ipAddress),
    ROW("set_ipAddress", "public static extern string ipAddress", MasterServer_set_ipAddress),
    ROW("get_port", "public static extern int port", MasterServer_get_port),
    ROW("set_port", "public static extern int port", MasterServer_set_port),
    ROW("RequestHostList", "public static extern void RequestHostList(string gameTypeName)", MasterServer_RequestHostList),
    ROW("PollHostList", "public static extern HostData[] PollHostList()", MasterServer_PollHostList),
    ROW("RegisterHost", "public static extern void RegisterHost(string gameTypeName, string gameName, string comment)",
        MasterServer_RegisterHost),
    ROW("UnregisterHost", "public static extern void UnregisterHost()", MasterServer_UnregisterHost),
    ROW("ClearHostList", "public static extern void ClearHostList()", MasterServer_ClearHostList),
    ROW("get_updateRate", "public static extern int updateRate", MasterServer_get_updateRate),
    ROW("set_updateRate", "public static extern int updateRate", MasterServer_set_updateRate),
    ROW("get_dedicatedServer", "public static extern bool dedicatedServer", MasterServer_get_dedicatedServer),
    ROW("set_dedicatedServer", "public static extern bool dedicatedServer", MasterServer_set_dedicatedServer),
};
#undef ROW
}

// Stands outside the anonymous namespace but can still name kEntries, which is visible throughout
// this source file. A function that is written above but has no row in the table is not offered to
// scripts.
TOLVU_BINDING_TABLE(Network, kEntries)
