# The collision scripting tests run a script manager that loads their C# assembly beside the
# scripting API: its behaviours hear the physics messages, its static probes read what they got.
set(collision_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedCollisions)
file(GLOB collision_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Collisions/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_collision_test_assembly OUTPUT ${collision_test_managed}/CollisionTests.dll
  SOURCES ${collision_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_collision_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_COLLISION_TEST_ASSEMBLY="${collision_test_managed}/CollisionTests.dll")
