# The headless player draws and captures frames on Mesa's OpenGL ES through EGL.
target_link_libraries(${name} PRIVATE tolvu_host_egl tolvu_player_app)
# It runs the engine's demo content, built when it runs.
add_dependencies(${name} tolvu-build-data tolvu-player tolvu_managed)
