# The device over the recording GL table, with the GUI and font shaders from the content folder.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/RecordingGLES.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice)
target_compile_definitions(${name} PRIVATE TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
