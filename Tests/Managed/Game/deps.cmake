# Player runs of the game's scripts: one assembly of Managed/Game and the tween library with
# the driver scripts of every run (<Run>/Scripts/*.cs, class names unique across runs); each
# test builds its bundle from its run's levels (<Run>/Levels/*.json) over the game's own
# content (Common/PlayerRun.h, BuildGame).
set(game_runs_managed ${CMAKE_BINARY_DIR}/tests/GameRuns)
file(GLOB game_runs_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Managed/Game/*.cs ${CMAKE_SOURCE_DIR}/Managed/Tween/*.cs
  ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Game/*/Scripts/*.cs)
tolvu_add_managed_assembly(tolvu_game_runs_scripts OUTPUT ${game_runs_managed}/Assembly-CSharp.dll
  SOURCES ${game_runs_scripts}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_game_runs_scripts tolvu-player tolvu-build-data)
target_compile_definitions(${name} PRIVATE
  TOLVU_GAME_RUNS_SCRIPTS="${game_runs_managed}/Assembly-CSharp.dll"
  TOLVU_GAME_RUNS_CONTENT="${CMAKE_CURRENT_SOURCE_DIR}/Managed/Game"
  TOLVU_GAME_SCENES="${CMAKE_SOURCE_DIR}/Content/Game/Levels")
# Captured frames are compared with reference PNGs as the device tests compare theirs.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/ReferenceImage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Programs/PlayerRuns/CapturedFrame.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice
  ${CMAKE_CURRENT_SOURCE_DIR}/Programs/PlayerRuns)
find_package(PNG REQUIRED)
target_link_libraries(${name} PRIVATE PNG::PNG)
