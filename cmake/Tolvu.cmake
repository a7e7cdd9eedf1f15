# Shared build helpers.

set(TOLVU_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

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
