set(animation_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedAnimation)
tolvu_add_managed_assembly(tolvu_animation_bench_assembly OUTPUT ${animation_bench_managed}/AnimationBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Animation/Managed/AnimationBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_animation_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_ANIMATION_BENCH_ASSEMBLY="${animation_bench_managed}/AnimationBench.dll")
