# The scripting API target's assembly: the driver that turns the bytes into calls.
set(fuzz_script_source ${CMAKE_CURRENT_SOURCE_DIR}/ScriptApiFuzz.cs)
set(fuzz_script_assembly_name ScriptApiFuzz)
include(${CMAKE_CURRENT_SOURCE_DIR}/ScriptFuzzAssembly.cmake)
