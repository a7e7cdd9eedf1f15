# A fuzz target that runs the script runtime inside itself, on the build's staged class
# library and scripting API and a script assembly of its own (fuzz_script_source, compiled
# into fuzz/<fuzz_script_assembly_name>.dll), included from its <Name>Fuzzer.cmake for each
# of the target's programs.
set(fuzz_script_assembly ${CMAKE_BINARY_DIR}/fuzz/${fuzz_script_assembly_name}.dll)
tolvu_add_managed_assembly(tolvu_fuzz_${name}_assembly OUTPUT ${fuzz_script_assembly}
  SOURCES ${fuzz_script_source}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
foreach(target ${programs})
  add_dependencies(${target} tolvu_fuzz_${name}_assembly tolvu_managed)
  target_compile_definitions(${target} PRIVATE
    TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_FUZZ_SCRIPT_ASSEMBLY="${fuzz_script_assembly}")
endforeach()
