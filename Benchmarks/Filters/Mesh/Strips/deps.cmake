# The peer stripifier (Debian's libmeshoptimizer-dev), when installed: benchmark only.
find_package(meshoptimizer CONFIG QUIET)
if(meshoptimizer_FOUND)
  target_link_libraries(${name} PRIVATE meshoptimizer::meshoptimizer)
  target_compile_definitions(${name} PRIVATE TOLVU_HAVE_MESHOPTIMIZER=1)
else()
  target_compile_definitions(${name} PRIVATE TOLVU_HAVE_MESHOPTIMIZER=0)
endif()
