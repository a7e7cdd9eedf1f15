# Shared build helpers.

set(TOLVU_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Log lines (and assertions) name their source relative to the tree: "Runtime/Misc/Player.cpp",
# whatever folder it was built in. The compiler cache, when its base_dir holds the tree and
# the build folder, hands the compiler paths relative to the build folder ("../Runtime/..."),
# so that spelling of the tree is mapped too; the absolute one only when the cache does not
# rewrite, so that every worktree gives the cache the same command line. A cache disabled by
# CCACHE_DISABLE when configuring rewrites nothing.
file(RELATIVE_PATH tolvu_tree_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" tolvu_tree_from_build "${tolvu_tree_from_build}")
set(tolvu_cache_rewrites OFF)
if(CCACHE_PROGRAM AND NOT "$ENV{CCACHE_DISABLE}")
  execute_process(COMMAND ${CCACHE_PROGRAM} --get-config base_dir
    OUTPUT_VARIABLE tolvu_cache_base OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(tolvu_cache_base)
    cmake_path(IS_PREFIX tolvu_cache_base ${CMAKE_SOURCE_DIR} NORMALIZE tolvu_base_has_tree)
    cmake_path(IS_PREFIX tolvu_cache_base ${CMAKE_BINARY_DIR} NORMALIZE tolvu_base_has_build)
    if(tolvu_base_has_tree AND tolvu_base_has_build)
      set(tolvu_cache_rewrites ON)
    endif()
  endif()
endif()
if(NOT tolvu_cache_rewrites)
  add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
endif()
if(tolvu_tree_from_build)
  add_compile_options(-fmacro-prefix-map=${tolvu_tree_from_build}/=)
endif()

# The fuzz programs need clang's libFuzzer and the address sanitizer; every object gets the
# fuzzing coverage, so that the targets that load through the whole engine are guided by it.
if(TOLVU_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TOLVU_BUILD_FUZZERS needs clang: configure with -C cmake/Fuzzing.cmake")
  endif()
  if(NOT TOLVU_SANITIZE OR TOLVU_TSAN)
    message(FATAL_ERROR "TOLVU_BUILD_FUZZERS needs -DTOLVU_SANITIZE=ON (and no TOLVU_TSAN)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(TOLVU_SANITIZER_FLAGS "")
if(TOLVU_SANITIZE)
  set(TOLVU_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(TOLVU_TSAN)
  set(TOLVU_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(TOLVU_SANITIZER_FLAGS)
  add_compile_options(${TOLVU_SANITIZER_FLAGS})
  add_link_options(${TOLVU_SANITIZER_FLAGS})
endif()

# What the sanitizers must not report: leaks and races of the script runtime and the system
# libraries, which are not the engine's. Every program the build runs (the bindings
# generator, the data builder) and every test runs with this environment.
set(TOLVU_SANITIZER_SUPPRESSIONS_DIR ${CMAKE_SOURCE_DIR}/Tests/Sanitizers)
# Cached, so that scripts/fuzz runs the fuzz programs with it too.
set(tolvu_environment "")
if(TOLVU_SANITIZE)
  # The leak checker of this clang crashes walking a GL driver thread's dynamic thread-local
  # blocks (a bogus block range), in any program that draws: it scans no thread-local storage,
  # which can only add reports (lsan.supp names the loader's per-thread records), never hide one.
  set(tolvu_environment
      "LSAN_OPTIONS=suppressions=${TOLVU_SANITIZER_SUPPRESSIONS_DIR}/lsan.supp:print_suppressions=0:use_tls=0")
elseif(TOLVU_TSAN)
  set(tolvu_environment "TSAN_OPTIONS=suppressions=${TOLVU_SANITIZER_SUPPRESSIONS_DIR}/tsan.supp:print_suppressions=0")
endif()
set(TOLVU_SANITIZER_ENVIRONMENT "${tolvu_environment}" CACHE INTERNAL "The sanitizers' settings for programs of the build")
# The prefix of a build-time command that runs a program of the build.
set(TOLVU_RUN_BUILT_PROGRAM ${CMAKE_COMMAND} -E env ${TOLVU_SANITIZER_ENVIRONMENT} --)

function(tolvu_target_defaults target)
  target_compile_options(${target} PRIVATE ${TOLVU_WARNINGS})
endfunction()

# Collects the C and C++ sources below the given folders (relative to the project root).
function(tolvu_glob_sources out)
  set(result "")
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
      list(APPEND result ${found})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# tolvu_add_engine_library(<name> [DIRS <folders...>] [FILES <files...>] [EXCLUDE <files...>]
#                          [EXCLUDE_DIRS <folders...>] [DEPS <libraries...>])
# One static library of the engine from the sources of its folders (relative to the
# project root), linking the floors beneath it publicly.
function(tolvu_add_engine_library name)
  cmake_parse_arguments(arg "" "" "DIRS;FILES;EXCLUDE;EXCLUDE_DIRS;DEPS" ${ARGN})
  tolvu_glob_sources(sources ${arg_DIRS})
  # Excluded folders may still give single files (FILES), so they go first.
  foreach(d ${arg_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${d}/")
  endforeach()
  foreach(f ${arg_FILES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  foreach(f ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  if(NOT sources)
    # A subsystem not built yet: an empty library keeps the floors in place.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/EmptyLibrary.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  tolvu_declare_floor(${name} DIRS ${arg_DIRS} FILES ${arg_FILES} EXCLUDE_DIRS ${arg_EXCLUDE_DIRS} DEPS ${arg_DEPS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  tolvu_target_defaults(${name})
endfunction()

# The application shell: the top of the engine, above the player it starts.
set(TOLVU_SHELL_SOURCES
  PlatformDependent/iPhonePlayer/AppController.cpp
  PlatformDependent/iPhonePlayer/EAGLView.cpp
  PlatformDependent/iPhonePlayer/EngineEntryPoints.cpp
  PlatformDependent/iPhonePlayer/FrameTimer.cpp
  PlatformDependent/iPhonePlayer/WindowSurface.cpp)

# tolvu_declare_floor(<library> [DIRS ...] [FILES ...] [EXCLUDE_DIRS ...] [DEPS ...])
# Records which sources a library holds and which libraries it stands on (called again,
# it adds to them), for the floor check: a source may include only headers of its own
# library and of the libraries beneath it.
function(tolvu_declare_floor name)
  cmake_parse_arguments(arg "" "" "DIRS;FILES;EXCLUDE_DIRS;DEPS" ${ARGN})
  get_property(names GLOBAL PROPERTY TOLVU_FLOOR_NAMES)
  if(NOT name IN_LIST names)
    set_property(GLOBAL APPEND PROPERTY TOLVU_FLOOR_NAMES ${name})
  endif()
  foreach(kind DIRS FILES EXCLUDE_DIRS)
    set_property(GLOBAL APPEND PROPERTY TOLVU_FLOOR_${kind}_${name} ${arg_${kind}})
  endforeach()
  foreach(d ${arg_DEPS})
    if(d MATCHES "^tolvu_")
      set_property(GLOBAL APPEND PROPERTY TOLVU_FLOOR_DEPS_${name} ${d})
    endif()
  endforeach()
endfunction()

# Writes the recorded floors as JSON for the floor check.
function(tolvu_write_floors path)
  get_property(names GLOBAL PROPERTY TOLVU_FLOOR_NAMES)
  set(entries "")
  foreach(name ${names})
    set(fields "")
    foreach(kind DIRS FILES EXCLUDE_DIRS DEPS)
      get_property(values GLOBAL PROPERTY TOLVU_FLOOR_${kind}_${name})
      set(quoted "")
      foreach(v ${values})
        list(APPEND quoted "\"${v}\"")
      endforeach()
      list(JOIN quoted ", " quoted)
      string(TOLOWER ${kind} key)
      list(APPEND fields "\"${key}\": [${quoted}]")
    endforeach()
    list(JOIN fields ", " fields)
    list(APPEND entries "\"${name}\": {${fields}}")
  endforeach()
  list(JOIN entries ",\n  " body)
  file(WRITE ${path} "{\n  ${body}\n}\n")
endfunction()

# tolvu_link_floor(<program> <library>)
# A test or benchmark program that exercises one library links that library (with the
# floors beneath it), or the whole engine: tolvu_engine. It registers the
# classes of what it links: TOLVU_LINKED_CLASSES_HEADER names the header of the library's
# class list and TOLVU_LINKED_CLASSES its registration function.
set(TOLVU_FLOOR_CLASSES
  "tolvu_core=Runtime/BaseClasses/CoreClasses.h,RegisterCoreClasses"
  "tolvu_platform=Runtime/Input/PlatformClasses.h,RegisterPlatformFloorClasses"
  "tolvu_script=Runtime/Mono/ScriptClasses.h,RegisterScriptFloorClasses"
  "tolvu_graphics=Runtime/Graphics/GraphicsClasses.h,RegisterGraphicsFloorClasses"
  "tolvu_shaders=Runtime/Shaders/ShaderClasses.h,RegisterShaderFloorClasses"
  "tolvu_meshdata=Runtime/Filters/Mesh/MeshDataClasses.h,RegisterMeshDataFloorClasses"
  "tolvu_physics=Runtime/Dynamics/PhysicsClasses.h,RegisterPhysicsFloorClasses"
  "tolvu_camera=Runtime/Camera/CameraClasses.h,RegisterCameraFloorClasses"
  "tolvu_meshes=Runtime/Filters/MeshClasses.h,RegisterMeshFloorClasses"
  "tolvu_gui=Runtime/GUI/GUIClasses.h,RegisterGUIFloorClasses"
  "tolvu_animation=Runtime/Animation/AnimationClasses.h,RegisterAnimationFloorClasses"
  "tolvu_network=Runtime/Network/NetworkClasses.h,RegisterNetworkFloorClasses"
  "tolvu_audio=Runtime/Audio/AudioClasses.h,RegisterAudioFloorClasses"
  "tolvu_engine=Runtime/Misc/ClassRegistration.h,RegisterAllClasses")
function(tolvu_link_floor program library)
  target_link_libraries(${program} PRIVATE ${library})
  foreach(entry ${TOLVU_FLOOR_CLASSES})
    string(REGEX MATCH "^([^=]*)=([^,]*),(.*)$" matched "${entry}")
    if(matched AND "${CMAKE_MATCH_1}" STREQUAL "${library}")
      target_compile_definitions(${program} PRIVATE
        TOLVU_LINKED_CLASSES_HEADER="${CMAKE_MATCH_2}" TOLVU_LINKED_CLASSES=${CMAKE_MATCH_3})
    endif()
  endforeach()
endfunction()

# The value of the longest prefix of rel in a table of "prefix=value" entries, else the default.
function(tolvu_longest_prefix rel table default out)
  set(best ${default})
  set(best_len 0)
  foreach(entry ${${table}})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 prefix)
    list(GET pair 1 value)
    string(LENGTH ${prefix} len)
    string(FIND "${rel}" "${prefix}" pos)
    if(pos EQUAL 0 AND len GREATER best_len)
      set(best ${value})
      set(best_len ${len})
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Definitions whose value is an absolute path differ between checkouts, so on the whole
# target they keep the compiler cache from sharing any object of it between checkouts.
# Each such definition moves to the sources that name its macro; it stays on the target when
# a header beside the sources names it, and is dropped when nothing does.
function(tolvu_scope_path_definitions target)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(sources ${target} SOURCES)
  if(NOT definitions OR NOT sources)
    return()
  endif()
  set(compiled "")
  set(headers "")
  foreach(src ${sources})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(src MATCHES "\\.(c|cc|cpp)$" AND EXISTS ${src})
      list(APPEND compiled ${src})
      get_filename_component(dir ${src} DIRECTORY)
      file(GLOB beside ${dir}/*.h)
      list(APPEND headers ${beside})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set(kept "")
  foreach(definition ${definitions})
    if(NOT definition MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=\"?/")
      list(APPEND kept "${definition}")
      continue()
    endif()
    set(macro ${CMAKE_MATCH_1})
    set(keep_on_target FALSE)
    foreach(header ${headers})
      file(STRINGS ${header} mentions REGEX "${macro}")
      if(mentions)
        set(keep_on_target TRUE)
      endif()
    endforeach()
    set(users "")
    foreach(src ${compiled})
      file(STRINGS ${src} mentions REGEX "${macro}")
      if(mentions)
        list(APPEND users ${src})
        # A source shared by programs that give the macro different values keeps it per program.
        get_source_file_property(given ${src} COMPILE_DEFINITIONS)
        if(given AND given MATCHES "(^|;)${macro}=" AND NOT "${definition}" IN_LIST given)
          set(keep_on_target TRUE)
        endif()
      endif()
    endforeach()
    if(keep_on_target)
      list(APPEND kept "${definition}")
    elseif(users)
      set_property(SOURCE ${users} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
endfunction()

# Test programs compile as a few batch sources (TOLVU_BATCH_TESTS, on by default): a test
# source is mostly the engine's and the test framework's headers, which each batch parses
# once, so a build compiles its tests in about a third of the time. The batches include their
# sources by their path below Tests/ (an include folder of every test program), so their text
# is the same in every checkout and the compiler cache shares them; sources with definitions
# of their own are batched with those that have the same ones, which the batch is given. Only
# the program's own folder's tests ("*Tests.cpp") are batched: a source property is the whole
# folder's, and support sources are shared by several programs. A test with options of its own, or
# TOLVU_SEPARATE_TEST, compiles alone, and so does every test of a program whose
# TOLVU_SEPARATE_TESTS property is on. The tests of one batched folder must not define the same
# name twice, even inside anonymous namespaces.
set(TOLVU_BATCH_TESTS ON CACHE BOOL "Compile each test program's sources in batches")
set(TOLVU_TEST_BATCH_SIZE 8 CACHE STRING "Test sources per batch")
function(tolvu_batch_test_sources target tests_root folder)
  get_target_property(separate ${target} TOLVU_SEPARATE_TESTS)
  if(NOT TOLVU_BATCH_TESTS OR separate)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(keys "")
  foreach(src ${sources})
    get_filename_component(dir ${src} DIRECTORY)
    if(NOT src MATCHES "Tests\\.cpp$" OR NOT dir STREQUAL "${tests_root}/${folder}")
      continue()
    endif()
    get_source_file_property(definitions ${src} COMPILE_DEFINITIONS)
    get_source_file_property(options ${src} COMPILE_OPTIONS)
    get_source_file_property(skip ${src} TOLVU_SEPARATE_TEST)
    if(options OR skip)
      continue()
    endif()
    if(NOT definitions)
      set(definitions "")
    endif()
    list(FIND keys "${definitions}" key)
    if(key EQUAL -1)
      list(LENGTH keys key)
      string(REPLACE ";" "\\;" escaped "${definitions}")
      list(APPEND keys "${escaped}")
      set(group_definitions_${key} "${definitions}")
    endif()
    list(APPEND group_${key} ${src})
  endforeach()
  # A batch is rewritten only when its text changes (file(CONFIGURE)), so a new configure
  # recompiles nothing that did not change; batches left from an earlier one are removed.
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/Batches/${target})
  set(written "")
  list(LENGTH keys group_count)
  set(batch 0)
  foreach(key RANGE ${group_count})
    list(LENGTH group_${key} count)
    if(count LESS 2)
      continue()
    endif()
    # As many batches as the size asks, of even sizes.
    math(EXPR batches "(${count} + ${TOLVU_TEST_BATCH_SIZE} - 1) / ${TOLVU_TEST_BATCH_SIZE}")
    math(EXPR per_batch "(${count} + ${batches} - 1) / ${batches}")
    set(index 0)
    set(text "")
    foreach(src ${group_${key}})
      file(RELATIVE_PATH rel ${tests_root} ${src})
      string(APPEND text "#include \"${rel}\"\n")
      set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR index "${index} + 1")
      math(EXPR left "${count} - ${index}")
      math(EXPR full "${index} % ${per_batch}")
      if(full EQUAL 0 OR left EQUAL 0)
        set(batch_file ${batch_dir}/batch_${batch}.cpp)
        file(CONFIGURE OUTPUT ${batch_file} CONTENT "${text}")
        list(APPEND written ${batch_file})
        target_sources(${target} PRIVATE ${batch_file})
        if(group_definitions_${key})
          set_source_files_properties(${batch_file} PROPERTIES COMPILE_DEFINITIONS "${group_definitions_${key}}")
        endif()
        # gcc takes an included source for a header and warns of every fixture type of its
        # anonymous namespace that a test class derives from.
        set_source_files_properties(${batch_file} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        set(text "")
        math(EXPR batch "${batch} + 1")
      endif()
    endforeach()
  endforeach()
  file(GLOB stale ${batch_dir}/batch_*.cpp)
  if(written)
    list(REMOVE_ITEM stale ${written})
  endif()
  if(stale)
    file(REMOVE ${stale})
  endif()
endfunction()
