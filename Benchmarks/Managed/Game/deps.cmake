# The game frame benchmark hosts the runtime with the game's script assembly and a small
# assembly of its own, which builds the lever scene of the behaviour tests from that source.
set(game_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedGame)
tolvu_add_managed_assembly(tolvu_game_bench_assembly OUTPUT ${game_bench_managed}/GameBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Game/Managed/GameBench.cs
          ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Game/Managed/MenuBench.cs
          ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Game/Managed/CaptionBench.cs
          ${CMAKE_SOURCE_DIR}/Tests/Managed/GameBehaviours/Managed/LeverScene.cs
  REFERENCES ${TOLVU_ENGINE_DLL} ${TOLVU_SCRIPTS_DLL} DEPENDS tolvu_managed_engine tolvu_managed_scripts)
add_dependencies(${name} tolvu_managed tolvu_game_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_SCRIPTS_DLL="${TOLVU_SCRIPTS_DLL}"
  TOLVU_GAME_BENCH_ASSEMBLY="${game_bench_managed}/GameBench.dll")
# The caption draws through the device over the recording GL table, with the GUI shaders from
# the content folder, as the GUI benchmarks draw.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/RecordingGLES.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice)
target_compile_definitions(${name} PRIVATE TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
