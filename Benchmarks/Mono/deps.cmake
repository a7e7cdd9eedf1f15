set(mono_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/Managed)
tolvu_add_managed_assembly(tolvu_mono_bench_assembly OUTPUT ${mono_bench_managed}/MonoBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Mono/Managed/MonoBench.cs)
add_dependencies(${name} tolvu_managed tolvu_mono_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_MONO_BENCH_ASSEMBLY="${mono_bench_managed}/MonoBench.dll")
