# The physics scripting tests host the runtime on the staged Data/Managed and call the probes
# of a C# test assembly.
set(physics_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedPhysics)
file(GLOB physics_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Physics/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_physics_test_assembly OUTPUT ${physics_test_managed}/PhysicsTests.dll
  SOURCES ${physics_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_physics_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_PHYSICS_TEST_ASSEMBLY="${physics_test_managed}/PhysicsTests.dll")
