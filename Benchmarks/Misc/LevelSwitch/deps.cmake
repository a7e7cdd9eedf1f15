# The levels are built by the data builder at start.
target_link_libraries(${name} PRIVATE tolvu_databuilder)
