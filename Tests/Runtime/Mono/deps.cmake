# The Mono tests host the runtime on the staged Data/Managed and a test assembly.
set(mono_test_managed ${CMAKE_BINARY_DIR}/tests/Managed)
tolvu_add_managed_assembly(tolvu_mono_test_assembly OUTPUT ${mono_test_managed}/MonoTests.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Mono/Managed/MonoTests.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
tolvu_add_managed_assembly(tolvu_mono_partial_engine OUTPUT ${mono_test_managed}/PartialEngine.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Mono/Managed/PartialEngine.cs)
add_dependencies(${name} tolvu_managed tolvu_mono_test_assembly tolvu_mono_partial_engine)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_MONO_TEST_MANAGED_DIR="${mono_test_managed}")
# Internal calls against the binding tests' own rows, good and deliberately wrong.
tolvu_add_managed_assembly(tolvu_mono_binding_tests OUTPUT ${mono_test_managed}/BindingTests.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Mono/Managed/BindingTests.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_mono_binding_tests)
# Script classes of the invocation, method-cache and behaviour tests.
tolvu_add_managed_assembly(tolvu_mono_script_tests OUTPUT ${mono_test_managed}/ScriptTests.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Mono/Managed/ScriptTests.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_mono_script_tests)
target_compile_definitions(${name} PRIVATE TOLVU_MONO_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Mono")
# Classes of the compile-ahead tests, in an assembly of their own so that no other test has
# run their static initializers.
tolvu_add_managed_assembly(tolvu_mono_compile_ahead_tests OUTPUT ${mono_test_managed}/CompileAheadTests.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Mono/Managed/CompileAheadTests.cs)
add_dependencies(${name} tolvu_mono_compile_ahead_tests)
