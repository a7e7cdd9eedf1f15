set(math_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedMath)
tolvu_add_managed_assembly(tolvu_math_bench_assembly OUTPUT ${math_bench_managed}/MathBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Math/Managed/MathBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_math_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_MATH_BENCH_ASSEMBLY="${math_bench_managed}/MathBench.dll")
