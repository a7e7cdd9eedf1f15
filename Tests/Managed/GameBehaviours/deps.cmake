# The game's behaviours run in the script runtime with the game's script assembly loaded as
# the script assembly; the case tables of a C# test assembly beside it drive them.
set(game_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedGame)
file(GLOB game_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/GameBehaviours/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_game_test_assembly OUTPUT ${game_test_managed}/GameTests.dll
  SOURCES ${game_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} ${TOLVU_SCRIPTS_DLL} DEPENDS tolvu_managed_engine tolvu_managed_scripts)
add_dependencies(${name} tolvu_managed tolvu_game_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_SCRIPTS_DLL="${TOLVU_SCRIPTS_DLL}"
  TOLVU_GAME_TEST_ASSEMBLY="${game_test_managed}/GameTests.dll")
