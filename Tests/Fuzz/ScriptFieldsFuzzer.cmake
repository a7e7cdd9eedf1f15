# The script-field target runs the script runtime inside itself, on a staged class library
# and scripting API and a script assembly of every field kind. The fuzz build makes no managed
# assemblies of its own (the bindings generator does not link under coverage instrumentation):
# it takes those of the build it sits in (run-fuzzers makes it in <build>/fuzz-build), or of
# TOLVU_FUZZ_MANAGED_DIR. Without them the target reads nothing and says so.
set(TOLVU_FUZZ_MANAGED_DIR ${CMAKE_BINARY_DIR}/../Data/Managed CACHE PATH
  "The staged managed folder (class library and scripting API) the script-field fuzz target loads")
get_filename_component(script_fields_managed ${TOLVU_FUZZ_MANAGED_DIR} ABSOLUTE)
if(EXISTS ${script_fields_managed}/TolvuEngine.dll AND EXISTS ${script_fields_managed}/mscorlib.dll)
  set(script_fields_fuzz_assembly ${CMAKE_BINARY_DIR}/fuzz/ScriptFieldsFuzz.dll)
  tolvu_add_managed_assembly(tolvu_fuzz_script_fields_assembly OUTPUT ${script_fields_fuzz_assembly}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldsFuzz.cs
    REFERENCES ${script_fields_managed}/TolvuEngine.dll)
  foreach(target fuzz_${name} fuzz_${name}_seeds)
    add_dependencies(${target} tolvu_fuzz_script_fields_assembly)
    target_compile_definitions(${target} PRIVATE
      TOLVU_MANAGED_DIR="${script_fields_managed}" TOLVU_FUZZ_SCRIPT_ASSEMBLY="${script_fields_fuzz_assembly}")
  endforeach()
else()
  message(WARNING "No staged managed folder at ${script_fields_managed}: fuzz_script_fields reads nothing")
  target_compile_definitions(fuzz_${name} PRIVATE TOLVU_FUZZ_NO_SCRIPTS)
  target_compile_definitions(fuzz_${name}_seeds PRIVATE TOLVU_FUZZ_NO_SCRIPTS)
endif()
