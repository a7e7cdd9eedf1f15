# The project's default data, built by the data builder and run by the player loop.
target_link_libraries(${name} PRIVATE tolvu_databuilder)
target_compile_definitions(${name} PRIVATE TOLVU_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
