// Writes the C# extern declarations of every internal call, and the hash of the rows, from
// the binding tables.
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Export/InternalCallRegistry.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <output.cs>\n", argv[0]);
        return 2;
    }
    std::ostringstream text;
    std::string error;
    if (!WriteManagedBindings(text, GetAllBindingTables(), error))
    {
        fprintf(stderr, "bindings: %s\n", error.c_str());
        return 1;
    }
    // Rewrite only on change, so the managed assembly is not rebuilt needlessly.
    std::ifstream existing(argv[1], std::ios::binary);
    std::ostringstream old;
    old << existing.rdbuf();
    if (existing && old.str() == text.str())
        return 0;
    existing.close();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text.str();
    return out ? 0 : 1;
}
