target_link_libraries(${name} PRIVATE tolvu_kesrel)
