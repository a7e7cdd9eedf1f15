# Mesa's OpenGL ES through EGL, for the mesh's own vertex buffer.
target_link_libraries(${name} PRIVATE tolvu_host_egl)
