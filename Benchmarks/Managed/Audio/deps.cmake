set(audio_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedAudio)
tolvu_add_managed_assembly(tolvu_audio_bench_assembly OUTPUT ${audio_bench_managed}/AudioBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Audio/Managed/AudioBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_audio_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_AUDIO_BENCH_ASSEMBLY="${audio_bench_managed}/AudioBench.dll")
