# The script-field target's assembly: a script class with a field of every kind.
set(fuzz_script_source ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldsFuzz.cs)
set(fuzz_script_assembly_name ScriptFieldsFuzz)
include(${CMAKE_CURRENT_SOURCE_DIR}/ScriptFuzzAssembly.cmake)
