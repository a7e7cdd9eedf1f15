# Mesa's OpenGL ES through EGL, in the device tests' headless context; the GUI shaders from
# the content folder.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/MesaContext.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice)
target_link_libraries(${name} PRIVATE tolvu_host_egl)
target_compile_definitions(${name} PRIVATE TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
