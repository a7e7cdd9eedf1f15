set(field_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/FieldManaged)
tolvu_add_managed_assembly(tolvu_field_bench_assembly OUTPUT ${field_bench_managed}/FieldBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Mono/Fields/Managed/FieldBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_field_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_FIELD_BENCH_ASSEMBLY="${field_bench_managed}/FieldBench.dll")
