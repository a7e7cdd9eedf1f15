# The tween frame benchmark hosts the runtime with the game's script assembly (where the tween
# library lives) and a small assembly of its own: the plain movers and the launches.
set(tween_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedTween)
tolvu_add_managed_assembly(tolvu_tween_bench_assembly OUTPUT ${tween_bench_managed}/TweenBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Tween/Managed/TweenBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} ${TOLVU_SCRIPTS_DLL} DEPENDS tolvu_managed_engine tolvu_managed_scripts)
add_dependencies(${name} tolvu_managed tolvu_tween_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_SCRIPTS_DLL="${TOLVU_SCRIPTS_DLL}"
  TOLVU_TWEEN_BENCH_ASSEMBLY="${tween_bench_managed}/TweenBench.dll")
