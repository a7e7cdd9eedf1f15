#pragma once
#include "Runtime/Export/InternalCallRegistry.h"

// Every binding file's table, in file-name order: the engine's internal calls, which the
// player starts the script runtime with (the build generates this list).
const std::vector<const BindingTable*>& GetAllBindingTables();
