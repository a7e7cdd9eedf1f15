#include "Runtime/Export/InternalCallRegistry.h"

// One getter per binding file (defined in that file).
const BindingTable& GetUtilsBindings();

// The internal-call list: every binding file, in registration order.
const std::vector<const BindingTable*>& GetAllBindingTables()
{
    static const std::vector<const BindingTable*> tables = {
        &GetUtilsBindings(),
    };
    return tables;
}
