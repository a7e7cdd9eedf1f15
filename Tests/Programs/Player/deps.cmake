# The headless host and the frame capture of the player program.
target_link_libraries(${name} PRIVATE tolvu_player_app)
# The tests of the default data run the game's bundle.
add_dependencies(${name} tolvu_bundle_data tolvu-build-data)
