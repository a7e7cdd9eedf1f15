# A fuzz target that runs the script runtime inside itself, on a staged class library and
# scripting API and a script assembly of its own (fuzz_script_source, compiled into
# fuzz/<fuzz_script_assembly_name>.dll), included from its <Name>Fuzzer.cmake. The fuzz build
# makes no managed assemblies of its own (the bindings generator does not link under coverage
# instrumentation): it takes those of the build it sits in (run-fuzzers makes it in
# <build>/fuzz-build), or of TOLVU_FUZZ_MANAGED_DIR. Without them the target reads nothing and
# says so.
set(TOLVU_FUZZ_MANAGED_DIR ${CMAKE_BINARY_DIR}/../Data/Managed CACHE PATH
  "The staged managed folder (class library and scripting API) the script fuzz targets load")
get_filename_component(fuzz_managed ${TOLVU_FUZZ_MANAGED_DIR} ABSOLUTE)
if(EXISTS ${fuzz_managed}/TolvuEngine.dll AND EXISTS ${fuzz_managed}/mscorlib.dll)
  set(fuzz_script_assembly ${CMAKE_BINARY_DIR}/fuzz/${fuzz_script_assembly_name}.dll)
  tolvu_add_managed_assembly(tolvu_fuzz_${name}_assembly OUTPUT ${fuzz_script_assembly}
    SOURCES ${fuzz_script_source}
    REFERENCES ${fuzz_managed}/TolvuEngine.dll)
  foreach(target fuzz_${name} fuzz_${name}_seeds)
    add_dependencies(${target} tolvu_fuzz_${name}_assembly)
    target_compile_definitions(${target} PRIVATE
      TOLVU_MANAGED_DIR="${fuzz_managed}" TOLVU_FUZZ_SCRIPT_ASSEMBLY="${fuzz_script_assembly}")
  endforeach()
else()
  message(WARNING "No staged managed folder at ${fuzz_managed}: fuzz_${name} reads nothing")
  target_compile_definitions(fuzz_${name} PRIVATE TOLVU_FUZZ_NO_SCRIPTS)
  target_compile_definitions(fuzz_${name}_seeds PRIVATE TOLVU_FUZZ_NO_SCRIPTS)
endif()
