# The rigid body, collider and material scripting tests host the runtime on the staged
# Data/Managed and call the probes of a C# test assembly.
set(rigidbody_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedRigidbodies)
file(GLOB rigidbody_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Rigidbodies/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_rigidbody_test_assembly OUTPUT ${rigidbody_test_managed}/RigidbodyTests.dll
  SOURCES ${rigidbody_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_rigidbody_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_RIGIDBODY_TEST_ASSEMBLY="${rigidbody_test_managed}/RigidbodyTests.dll")
