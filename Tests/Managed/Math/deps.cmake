# The managed math tests host the runtime on the staged Data/Managed and run the cases of a
# C# test assembly.
set(math_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedMath)
file(GLOB math_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Math/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_math_test_assembly OUTPUT ${math_test_managed}/MathTests.dll
  SOURCES ${math_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_math_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_MATH_TEST_ASSEMBLY="${math_test_managed}/MathTests.dll")
