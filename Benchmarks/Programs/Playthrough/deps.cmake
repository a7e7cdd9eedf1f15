# The play-through benchmark runs the player on the game's bundle with the game's input scripts.
add_dependencies(${name} tolvu-player tolvu_bundle_data)
target_compile_definitions(${name} PRIVATE
  TOLVU_PLAYER="${CMAKE_BINARY_DIR}/bin/tolvu-player" TOLVU_GAME_BUNDLE="${TOLVU_BUNDLE_DIR}"
  TOLVU_GAME_INPUTS="${CMAKE_SOURCE_DIR}/Tests/Programs/PlayerRuns/Game")
