# The script-field tests run a script manager that loads the fixture assembly beside the
# scripting API, so that its serializable classes count as script classes.
set(field_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedScriptFields)
tolvu_add_managed_assembly(tolvu_field_test_assembly OUTPUT ${field_test_managed}/FieldTests.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/ScriptFields/Managed/FieldTests.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_field_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_FIELD_TEST_ASSEMBLY="${field_test_managed}/FieldTests.dll")
