# Mesa's OpenGL ES through EGL for the driver tests; the headless player for the frame test.
target_link_libraries(${name} PRIVATE tolvu_host_egl tolvu_player_app)
