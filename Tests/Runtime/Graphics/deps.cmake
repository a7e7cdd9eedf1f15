# The texture upload tests drive the device through the device tests' recording GL table,
# and through Mesa's OpenGL ES in the device tests' headless context.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/RecordingGLES.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/MesaContext.cpp)
target_link_libraries(${name} PRIVATE tolvu_host_egl)
