set(static_api_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/StaticApi)
tolvu_add_managed_assembly(tolvu_static_api_bench_assembly OUTPUT ${static_api_bench_managed}/StaticApiBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/StaticApi/Managed/StaticApiBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_static_api_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_STATIC_API_BENCH_ASSEMBLY="${static_api_bench_managed}/StaticApiBench.dll")
