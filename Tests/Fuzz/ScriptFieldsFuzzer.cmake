# The script-field target runs the script runtime inside itself, on the staged class library
# and a script assembly of every field kind.
set(script_fields_fuzz_assembly ${CMAKE_BINARY_DIR}/fuzz/ScriptFieldsFuzz.dll)
tolvu_add_managed_assembly(tolvu_fuzz_script_fields_assembly OUTPUT ${script_fields_fuzz_assembly}
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldsFuzz.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
foreach(target fuzz_${name} fuzz_${name}_seeds)
  add_dependencies(${target} tolvu_managed tolvu_fuzz_script_fields_assembly)
  target_compile_definitions(${target} PRIVATE
    TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_FUZZ_SCRIPT_ASSEMBLY="${script_fields_fuzz_assembly}")
endforeach()
