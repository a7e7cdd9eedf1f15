# The joint scripting tests run a script manager that loads their probe assembly beside the
# scripting API, so that its behaviour classes can be attached as scripts.
set(joint_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedJoints)
file(GLOB joint_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Joints/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_joint_test_assembly OUTPUT ${joint_test_managed}/JointTests.dll
  SOURCES ${joint_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_joint_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_JOINT_TEST_ASSEMBLY="${joint_test_managed}/JointTests.dll")
