# The controller and wheel scripting tests run a script manager that loads their C# assembly
# beside the scripting API: its behaviours are scripts, its static probes call the API.
set(controller_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedControllers)
file(GLOB controller_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Controllers/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_controller_test_assembly OUTPUT ${controller_test_managed}/ControllerTests.dll
  SOURCES ${controller_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_controller_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_CONTROLLER_TEST_ASSEMBLY="${controller_test_managed}/ControllerTests.dll")
