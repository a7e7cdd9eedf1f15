/*
 * Supplies the out-of-line members and registration macros of PlayerSettings, and finds the
 * current instance in the manager context under kPlayerSettingsIndex, by reference or by pointer.
 */
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

PlayerSettings::PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

PlayerSettings::~PlayerSettings() = default;

PlayerSettings& GetPlayerSettings() { return GetManagerFromContext<PlayerSettings>(kPlayerSettingsIndex); }
PlayerSettings* GetPlayerSettingsPtr() { return GetManagerPtrFromContext<PlayerSettings>(kPlayerSettingsIndex); }

IMPLEMENT_CLASS(PlayerSettings)
IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)
