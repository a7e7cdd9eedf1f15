# Object matrices are checked against the device tests' recording GL table.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/RecordingGLES.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice)
# The image filters blit with the built-in BlitCopy shader.
target_compile_definitions(${name} PRIVATE TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
