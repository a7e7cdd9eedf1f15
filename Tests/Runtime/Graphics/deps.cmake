# The texture upload tests drive the device through the device tests' recording GL table.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/RecordingGLES.cpp)
