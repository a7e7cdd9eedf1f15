# The list of binding files is made by the build, not kept by hand: every
# Runtime/Export/<Name>Bindings.cpp ends with TOLVU_BINDING_TABLE(<Name>, rows), which defines
# Get<Name>Bindings(), and the list written here calls each of them. The list is compiled into
# the library that holds Runtime/Export and into the bindings generator; since it references
# every table, the linker cannot drop a binding file from a static library, and a file that
# lacks its table fails to link.
#
# Sets TOLVU_BINDING_FILES (the binding files) and TOLVU_BINDING_LIST (the generated list).
file(GLOB TOLVU_BINDING_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Runtime/Export/*Bindings.cpp)
list(SORT TOLVU_BINDING_FILES)
set(tolvu_binding_declarations "")
set(tolvu_binding_entries "")
foreach(tolvu_binding_file ${TOLVU_BINDING_FILES})
  get_filename_component(tolvu_binding_stem ${tolvu_binding_file} NAME_WE)
  string(APPEND tolvu_binding_declarations "const BindingTable& Get${tolvu_binding_stem}();\n")
  string(APPEND tolvu_binding_entries "        &Get${tolvu_binding_stem}(),\n")
endforeach()
set(TOLVU_BINDING_LIST ${CMAKE_BINARY_DIR}/Generated/BindingTableList.cpp)
file(CONFIGURE OUTPUT ${TOLVU_BINDING_LIST} @ONLY CONTENT
"// Made by the build from the binding files of Runtime/Export (Runtime/Export/BindingFiles.cmake).
#include \"Runtime/Export/BindingTableList.h\"

@tolvu_binding_declarations@
const std::vector<const BindingTable*>& GetAllBindingTables()
{
    static const std::vector<const BindingTable*> tables = {
@tolvu_binding_entries@    };
    return tables;
}
")
