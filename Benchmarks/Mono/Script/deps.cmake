set(script_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ScriptManaged)
tolvu_add_managed_assembly(tolvu_script_bench_assembly OUTPUT ${script_bench_managed}/ScriptBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Mono/Script/Managed/ScriptBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_script_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_SCRIPT_BENCH_ASSEMBLY="${script_bench_managed}/ScriptBench.dll")
