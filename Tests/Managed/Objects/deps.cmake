# The object-link tests host the runtime on the staged Data/Managed and call the probes of a
# C# test assembly.
set(object_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedObjects)
file(GLOB object_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Objects/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_object_test_assembly OUTPUT ${object_test_managed}/ObjectTests.dll
  SOURCES ${object_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_object_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_OBJECT_TEST_ASSEMBLY="${object_test_managed}/ObjectTests.dll")
