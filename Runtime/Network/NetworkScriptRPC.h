#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Network/NetworkView.h"

class BitStream;
class DeltaStatePacker;
class GameObject;
class MonoBehaviour;

// Script calls' arguments: checked against the declaration of the receiving script method
// (found by name among the game object's scripts, carrying the RPC attribute), written in
// declaration order without tags, and read back on the receiving peer to invoke it.

// Writes the managed arguments for the first script that has the method; every other
// script with it only compares its declaration. False, with the reason logged.
bool PackRPC(GameObject& gameObject, const char* name, BitStream& stream, MonoArray* arguments);
// Reads the arguments (the stream stands at their start) and invokes the first script
// method that takes them; false when none did.
bool UnpackRPC(GameObject& gameObject, const char* name, BitStream& stream, const NetworkMessageInfo& info);

enum RPCMethodLookup
{
    kRPCMethodFound,
    kRPCMethodAbsent,
    kRPCMethodFailed
};
RPCMethodLookup FindRPCMethod(MonoBehaviour& behaviour, const char* name, MonoMethod** method);

// A managed argument array as a view's call arguments.
class ManagedRPCArguments : public RPCArguments
{
public:
    explicit ManagedRPCArguments(MonoArray* arguments) : m_Arguments(arguments) {}
    bool Pack(NetworkView& view, const char* name, BitStream& stream) override;

private:
    MonoArray* m_Arguments;
};

// Calls the script's OnNetworkInstantiate (none or one NetworkMessageInfo parameter) when it
// has one; a thrown exception is logged.
void NotifyNetworkInstantiate(MonoBehaviour& behaviour, const NetworkMessageInfo& info);

// Runs the script's OnSerializeNetworkView (a BitStream, and optionally the message info)
// over the packer: the one managed BitStream the engine keeps is bound to the packer for the
// call only. False when the script has no such method or it threw (logged).
bool SerializeScriptState(MonoBehaviour& behaviour, DeltaStatePacker& packer, const NetworkMessageInfo& info);
// The floats a writing script queued on the engine's BitStream go to its packer now: every
// other member of the stream calls this first, so values keep the script's order.
void WriteQueuedScriptFloats(MonoObject* stream);

// Installs the script layer as the views' receiver of calls and the instantiation notifier.
void InstallScriptRPCLayer();
