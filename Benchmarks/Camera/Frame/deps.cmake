# The level is built by the data builder from the project's default content; the engine starts
# on it through the player's wiring list and headless host.
target_link_libraries(${name} PRIVATE tolvu_player_app)
add_dependencies(${name} tolvu-build-data tolvu_managed)
target_compile_definitions(${name} PRIVATE TOLVU_DEFAULT_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content"
                                           TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}"
                                           TOLVU_DATA_BUILDER="$<TARGET_FILE:tolvu-build-data>")
