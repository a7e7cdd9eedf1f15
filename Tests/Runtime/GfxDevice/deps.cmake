# Mesa's OpenGL ES through EGL for the driver tests; vertex inputs are bound through the
# shader language's channel bindings.
target_link_libraries(${name} PRIVATE tolvu_host_egl tolvu_kesrel)
