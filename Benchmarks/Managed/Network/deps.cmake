# The scripts whose state is packed, in an assembly of their own loaded as the script assembly.
set(network_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedNetwork)
tolvu_add_managed_assembly(tolvu_network_bench_assembly OUTPUT ${network_bench_managed}/NetworkBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Network/Managed/NetworkBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_network_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_NETWORK_BENCH_ASSEMBLY="${network_bench_managed}/NetworkBench.dll")
