# The raw Bullet baseline of the queries; the engine reaches Bullet only through the kit.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${name} PRIVATE PkgConfig::BENCH_BULLET)
# The same rays from a script, through the scripting API.
set(query_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/DynamicsQueries)
tolvu_add_managed_assembly(tolvu_query_bench_assembly OUTPUT ${query_bench_managed}/QueryBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Dynamics/Queries/Managed/QueryBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_query_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_QUERY_BENCH_ASSEMBLY="${query_bench_managed}/QueryBench.dll")
