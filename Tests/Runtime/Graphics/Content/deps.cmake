# Textures of a level the data builder makes from an image, loaded and uploaded headless
# in the device tests' context.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/MesaContext.cpp)
target_link_libraries(${name} PRIVATE tolvu_host_egl tolvu_databuilder)
target_compile_definitions(${name} PRIVATE TOLVU_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
