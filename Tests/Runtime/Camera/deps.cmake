# Object matrices and light set-up are checked against the device tests' recording GL table;
# the skybox frame is drawn on Mesa as the device tests draw theirs.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/RecordingGLES.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/MesaContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/ReferenceImage.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice)
find_package(PNG REQUIRED)
target_link_libraries(${name} PRIVATE tolvu_host_egl PNG::PNG)
# The image filters blit with the built-in BlitCopy shader; the skybox draws the built-in one.
target_compile_definitions(${name} PRIVATE TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
