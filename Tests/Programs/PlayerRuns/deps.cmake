# Player runs of small bundles: each subfolder holds the levels of one run (Levels/*.json)
# and its scripts (Scripts/*.cs); the scripts of every subfolder make one script assembly
# (so their class names are unique across subfolders), and each test builds its bundle
# with the data builder when it runs (Common/PlayerRun.h).
set(player_runs_managed ${CMAKE_BINARY_DIR}/tests/PlayerRuns)
# The game's scripts and the tween library live in the game's script assembly, so they join
# the runs' scripts.
file(GLOB player_runs_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Programs/PlayerRuns/*/Scripts/*.cs
  ${CMAKE_SOURCE_DIR}/Managed/Game/*.cs ${CMAKE_SOURCE_DIR}/Managed/Tween/*.cs)
tolvu_add_managed_assembly(tolvu_player_runs_scripts OUTPUT ${player_runs_managed}/Assembly-CSharp.dll
  SOURCES ${player_runs_scripts}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_player_runs_scripts tolvu-player tolvu-build-data tolvu-master-server)
target_compile_definitions(${name} PRIVATE
  TOLVU_PLAYER_RUNS_SCRIPTS="${player_runs_managed}/Assembly-CSharp.dll"
  TOLVU_PLAYER_RUNS_CONTENT="${CMAKE_CURRENT_SOURCE_DIR}/Programs/PlayerRuns")
# Captured frames are compared with reference PNGs as the device tests compare theirs.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/ReferenceImage.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice)
find_package(PNG REQUIRED)
target_link_libraries(${name} PRIVATE PNG::PNG)
# The chapter's runs play the default bundle, the game that scripts/play runs.
add_dependencies(${name} tolvu_bundle_data)
target_compile_definitions(${name} PRIVATE TOLVU_DEFAULT_BUNDLE="${TOLVU_BUNDLE_DIR}")
# The text milestone lays its glyph boxes out from the font file with FreeType.
find_package(Freetype REQUIRED)
target_link_libraries(${name} PRIVATE Freetype::Freetype)
target_compile_definitions(${name} PRIVATE TOLVU_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
