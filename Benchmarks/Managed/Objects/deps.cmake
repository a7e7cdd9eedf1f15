set(object_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedObjects)
tolvu_add_managed_assembly(tolvu_object_bench_assembly OUTPUT ${object_bench_managed}/ObjectBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Objects/Managed/ObjectBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_object_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_OBJECT_BENCH_ASSEMBLY="${object_bench_managed}/ObjectBench.dll")
