# The embedded script runtime: Debian's Mono, Boehm-collector build. That collector
# never moves objects, which the engine's raw pointers into managed objects rely on.
find_path(TOLVU_MONO_INCLUDE_DIR mono/jit/jit.h PATHS /usr/include/mono-2.0 NO_DEFAULT_PATH REQUIRED)
find_library(TOLVU_MONO_LIBRARY NAMES monoboehm-2.0 REQUIRED)
find_program(TOLVU_MCS mcs REQUIRED)
set(TOLVU_MONO_CORLIB /usr/lib/mono/4.5/mscorlib.dll CACHE FILEPATH "Class library copied into Data/Managed")

# The staging bundle's managed folder in the build tree.
set(TOLVU_MANAGED_DIR ${CMAKE_BINARY_DIR}/Data/Managed)

# tolvu_add_managed_assembly(<target> OUTPUT <path.dll> SOURCES <.cs...> [REFERENCES <dll...>] [DEPENDS <targets...>]
#                            [UNSAFE])
# Compiles C# with mcs (debug symbols as .mdb beside the assembly); UNSAFE allows pointer code.
# Optimized: otherwise mcs sends every return through a local of its own, which the runtime
# clears and copies once more wherever it inlines a method returning a value type.
function(tolvu_add_managed_assembly target)
  cmake_parse_arguments(arg "UNSAFE" "OUTPUT" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  set(refs "")
  if(arg_UNSAFE)
    list(APPEND refs "-unsafe")
  endif()
  foreach(r ${arg_REFERENCES})
    list(APPEND refs "-r:${r}")
  endforeach()
  get_filename_component(outdir ${arg_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${arg_OUTPUT} ${arg_OUTPUT}.mdb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${TOLVU_MCS} -debug -optimize+ -sdk:4.5 -noconfig -nologo -target:library
            -out:${arg_OUTPUT} ${refs} ${arg_SOURCES}
    DEPENDS ${arg_SOURCES} ${arg_REFERENCES} ${arg_DEPENDS}
    COMMENT "Compiling managed assembly ${arg_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
