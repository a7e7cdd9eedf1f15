# The builder's script-field tests build levels with the scripts of a C# assembly of their
# own; the builder starts the script runtime inside the test program.
set(builder_fields_managed ${CMAKE_BINARY_DIR}/tests/ToolsScriptFields)
file(GLOB builder_fields_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tools/ScriptFields/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_builder_fields_scripts OUTPUT ${builder_fields_managed}/Assembly-CSharp.dll
  SOURCES ${builder_fields_scripts}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_builder_fields_scripts)
target_link_libraries(${name} PRIVATE tolvu_databuilder)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_BUILDER_FIELDS_SCRIPTS="${builder_fields_managed}/Assembly-CSharp.dll")
