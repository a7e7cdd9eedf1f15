# Mesa's OpenGL ES through EGL.
target_link_libraries(${name} PRIVATE tolvu_host_egl)
