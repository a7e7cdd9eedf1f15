# Mesh buffers need an OpenGL ES context: Mesa through EGL.
target_link_libraries(${name} PRIVATE tolvu_host_egl)
