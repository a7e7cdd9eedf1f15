#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include "Kits/Network/NetworkTypes.h"

#include <cstdint>
#include <vector>

class BitStream;
class Component;
class NetworkManager;
class NetworkView;
class RakPeerInterface;
struct RPCParameters;

// What a script's state or RPC handler learns of a message.
struct NetworkMessageInfo
{
    double timestamp = -1.0;  // seconds; -1 when the message carried none
    int32_t sender = -1;      // player index; -1 when the sender is not in the player table
    NetworkViewID viewID;
};

// Who a call goes to; the buffered flag keeps it on the server for later players.
enum RPCMode
{
    kRPCModeServer = 0,
    kRPCModeOthers = 1,
    kRPCModeAll = 2,
    kRPCModePlayer = 3,
    kRPCModeBuffered = 4
};

// A call's arguments, written after the view ID and mode against the view's game object;
// false (with the reason logged) stops the call.
class RPCArguments
{
public:
    virtual ~RPCArguments() {}
    virtual bool Pack(NetworkView& view, const char* name, BitStream& stream) = 0;
};

// Reads a received call's arguments (the stream stands at their start) and runs it on the
// view's game object; the script layer installs it. Without one, calls are logged as
// having no receiver.
typedef bool (*RPCInvoker)(NetworkView& view, const char* name, BitStream& arguments, const NetworkMessageInfo& info);
void SetRPCInvoker(RPCInvoker invoker);
RPCInvoker GetRPCInvoker();

enum NetworkStateSynchronization
{
    kStateSynchronizationOff = 0,
    kStateReliableDeltaCompressed = 1,
    kStateUnreliable = 2
};

// Makes a game object networked: its view ID, the group its traffic belongs to, the
// observed component whose state it synchronises and how, the per-player-slot scope and
// initial-state bits, and the records of the last state sent and received for delta
// compression. The network manager drives all of its work.
class NetworkView : public Behaviour
{
    REGISTER_DERIVED_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE(NetworkView)
public:
    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);
    // Installs the script runtime's hook for the names of script RPC methods.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void Awake(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
        transfer.Transfer(m_Observed, "m_Observed");
        transfer.Transfer(m_ViewID, "m_ViewID");
    }

    int GetGroup() const { return m_Group; }
    // 0 to 31; other groups are refused with a logged error.
    void SetGroup(int group);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    Component* GetObserved() const;
    void SetObserved(Component* component);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // False, with a logged error, when the player is not in the table.
    bool SetScope(int player, bool relevant);
    // The manager's slot bookkeeping.
    void SetScopeSlot(int slot, bool inScope);
    bool IsSlotInScope(int slot) const;
    void ClearInitialStateSlot(int slot);
    bool HasInitialStateSlot(int slot) const;
    // After a disconnection: no slot has had an initial state, the owner is unknown.
    void ForgetConnectionState();

    // Sends the observed state to the players the target and broadcast name (see the
    // manager's send rate).
    void SendState(const SystemAddress& target, bool broadcast);
    // Writes a state message (127 or 128) into the stream; the packer's written flag.
    bool PackState(BitStream& stream, const uint8_t* previous, int previousLength, std::vector<uint8_t>* record,
                   uint8_t messageID);
    // Applies a received state message whose header was read already.
    void UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // --- remote procedure calls ---
    // Mode 0 to the server, 1 to the others, 2 to everybody (run here at once), plus 4 to
    // buffer it on the server; false when nothing was sent.
    bool RPC(const char* name, int mode, RPCArguments& arguments);
    // To one player; a client has the server relay a call to another client.
    bool RPCToPlayer(const char* name, int player, RPCArguments& arguments);
    // Runs a received call's arguments through the installed invoker.
    bool InvokeRPC(const char* name, BitStream& arguments, const NetworkMessageInfo& info);
    // Registers a script RPC name with the peer, now and whenever the peer is replaced.
    static void RegisterRPCName(const char* name);
    static void RegisterScriptRPCNames(RakPeerInterface& peer);
    // The one handler of every script RPC.
    static void ReceiveRPC(RPCParameters* parameters);

protected:
    ~NetworkView() override;

private:
    // Runs the observed component's packer: false with nothing packed when there is none
    // or its class cannot be synchronised; the packer's result in written / read ok.
    bool SerializeObserved(class DeltaStatePacker& packer, const NetworkMessageInfo& info, bool receiving);
    bool SlotInScopeForSending(int slot);
    bool CheckCanSendRPC(NetworkManager* manager, const char* name) const;

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    SystemAddress m_OwnerAddress;
    int m_Group = 0;
    int m_StateSynchronization = kStateReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    int m_LastSentLength = 0;
    std::vector<uint8_t> m_LastReceivedState;
    int m_LastReceivedLength = 0;
    std::vector<uint8_t> m_NewRecord;
    int m_NewRecordLength = 0;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    bool m_InManagerList = false;
};
