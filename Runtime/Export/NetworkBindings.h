/*
 * Pairs three native structs with the full names of their managed types; a rename on the script
 * side must be repeated here.
 */
#pragma once
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>

// The managed NetworkPlayer: one 32-bit player index.
struct ManagedNetworkPlayer
{
    int32_t index;
};

TOLVU_MANAGED_STRUCT(ManagedNetworkPlayer, "TolvuEngine.NetworkPlayer");
TOLVU_MANAGED_STRUCT(NetworkViewID, "TolvuEngine.NetworkViewID");
TOLVU_MANAGED_STRUCT(NetworkMessageInfo, "TolvuEngine.NetworkMessageInfo");
