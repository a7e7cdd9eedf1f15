#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/NetworkViewID.h"

#include "Kits/Network/NetworkTypes.h"

#include <vector>

// Makes a game object networked. What the manager's player table keeps in step here: one
// scope bit and one initial-state bit per player slot, and the owner's address.
class NetworkView : public Behaviour
{
    REGISTER_DERIVED_CLASS(NetworkView, Behaviour)
public:
    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);

    // A player slot came into use: in scope, and it has had no initial state yet.
    void SetScopeSlot(int slot, bool inScope);
    bool IsSlotInScope(int slot) const;
    void ClearInitialStateSlot(int slot);
    bool HasInitialStateSlot(int slot) const;
    // After a disconnection: no slot has had an initial state, the owner is unknown.
    void ForgetConnectionState();

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id) { m_ViewID = id; }

private:
    NetworkViewID m_ViewID;
    std::vector<bool> m_Scope;
    std::vector<bool> m_InitialState;
    SystemAddress m_OwnerAddress;
};
