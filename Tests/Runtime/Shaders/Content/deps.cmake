# The built-in shaders are built into the default resources by the data builder.
target_link_libraries(${name} PRIVATE tolvu_databuilder)
target_compile_definitions(${name} PRIVATE TOLVU_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
