# The headless host and the frame capture of the player program.
target_link_libraries(${name} PRIVATE tolvu_player_app)
