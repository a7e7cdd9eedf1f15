#include "Runtime/Network/NetworkView.h"

NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void NetworkView::SetScopeSlot(int slot, bool inScope)
{
    if (slot < 0)
        return;
    if (size_t(slot) >= m_Scope.size())
        m_Scope.resize(size_t(slot) + 1, true);
    m_Scope[size_t(slot)] = inScope;
}

bool NetworkView::IsSlotInScope(int slot) const
{
    return slot >= 0 && (size_t(slot) >= m_Scope.size() || m_Scope[size_t(slot)]);
}

void NetworkView::ClearInitialStateSlot(int slot)
{
    if (slot >= 0 && size_t(slot) < m_InitialState.size())
        m_InitialState[size_t(slot)] = false;
}

bool NetworkView::HasInitialStateSlot(int slot) const
{
    return slot >= 0 && size_t(slot) < m_InitialState.size() && m_InitialState[size_t(slot)];
}

void NetworkView::ForgetConnectionState()
{
    m_InitialState.clear();
    m_OwnerAddress = SystemAddress();
}

IMPLEMENT_CLASS(NetworkView)
